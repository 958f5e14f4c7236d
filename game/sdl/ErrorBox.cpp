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
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kApplicationTitle, text.c_str(), parent) != 0)
    std::fprintf(stderr, "%s: %s\n", kApplicationTitle, text.c_str());
  // Give the keyboard back to the game; the window manager may leave it nowhere.
  if (parent != nullptr) SDL_RaiseWindow(parent);
}

void SetErrorBoxHandler(ErrorBoxHandler handler) { Handler() = std::move(handler); }

}  // namespace kloss
