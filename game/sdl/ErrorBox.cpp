#include "sdl/ErrorBox.h"

#include <SDL.h>

#include <cstdio>
#include <exception>

#include "sdl/ModalCall.h"

namespace kloss {
namespace {

ErrorBoxHandler& Handler() {
  static ErrorBoxHandler handler;
  return handler;
}

}  // namespace

std::string ErrorBoxText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string SdlReason(const std::string& ours) {
  const char* sdl = SDL_GetError();
  return sdl != nullptr && *sdl != '\0' ? sdl : ours;
}

std::string DisplayFailure(const std::string& reason) {
  return "Display cannot be set up: " + (reason.empty() ? std::string("no reason was given") : reason);
}

void ReportError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, ErrorBoxText(message).c_str());
}

void ShowErrorBox(const std::string& message, SDL_Window* parent) {
  const std::string text = ErrorBoxText(message);
  // Whatever becomes of the box (no display, a box program that cannot show it, nobody there to
  // read it), the text is written where a terminal or a session's log keeps it.
  ReportError(message);
  if (Handler()) {
    Handler()(text);
    return;
  }
  // A confined pointer would reach only the game window, never the box's button.
  const SDL_Rect* area = parent != nullptr ? SDL_GetWindowMouseRect(parent) : nullptr;
  const SDL_Rect confined = area != nullptr ? *area : SDL_Rect{};
  if (area != nullptr) SDL_SetWindowMouseRect(parent, nullptr);
  // The box waits for its button in another process; a quit signal must not wait with it.
  const bool answered = CallUntilQuit(
      [&] { SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kApplicationTitle, text.c_str(), parent); });
  if (!answered) return;  // on the way out: nothing to give back
  // Give the keyboard back to the game; the window manager may leave it nowhere.
  if (parent != nullptr) SDL_RaiseWindow(parent);
  if (area != nullptr) SDL_SetWindowMouseRect(parent, &confined);
}

void SetErrorBoxHandler(ErrorBoxHandler handler) { Handler() = std::move(handler); }

}  // namespace kloss
