#include "sdl/ErrorBox.h"

#include <SDL.h>

#include <cstdio>
#include <exception>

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

void ShowErrorBox(const std::string& message, SDL_Window* parent) {
  const std::string text = ErrorBoxText(message);
  if (Handler()) {
    Handler()(text);
    return;
  }
  // A confined pointer would reach only the game window, never the box's button.
  const SDL_Rect* area = parent != nullptr ? SDL_GetWindowMouseRect(parent) : nullptr;
  const SDL_Rect confined = area != nullptr ? *area : SDL_Rect{};
  if (area != nullptr) SDL_SetWindowMouseRect(parent, nullptr);
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kApplicationTitle, text.c_str(), parent) != 0)
    std::fprintf(stderr, "%s: %s\n", kApplicationTitle, text.c_str());
  // Give the keyboard back to the game; the window manager may leave it nowhere.
  if (parent != nullptr) SDL_RaiseWindow(parent);
  if (area != nullptr) SDL_SetWindowMouseRect(parent, &confined);
}

void SetErrorBoxHandler(ErrorBoxHandler handler) { Handler() = std::move(handler); }

}  // namespace kloss
