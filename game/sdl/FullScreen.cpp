#include "sdl/FullScreen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

namespace kloss {
namespace {

// Marks a window that is not yet mapped full screen, as the window manager reads it when it maps
// the window; false where that cannot be done (no X11).
bool MarkFullScreenBeforeMapping(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(display, info.info.x11.window, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&fullScreen), 1);
  return true;
}

}  // namespace

SDL_Window* CreateFullScreenWindow(const char* title, const SDL_Rect& screen) {
  // On X11 SDL asks for full screen only once the window is mapped, then waits a tenth of a
  // second to see the window change, which a window made at the screen's size never does: the
  // game would start that much later. The same request, made as the window is mapped, costs
  // nothing. SDL then takes the window for an ordinary one of the screen's size, which it is.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && SDL_strcmp(driver, "x11") == 0) {
    SDL_Window* window = SDL_CreateWindow(title, screen.x, screen.y, screen.w, screen.h,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (window == nullptr) return nullptr;
    if (MarkFullScreenBeforeMapping(window)) {
      SDL_ShowWindow(window);
      return window;
    }
    SDL_DestroyWindow(window);
  }
  return SDL_CreateWindow(title, screen.x, screen.y, screen.w, screen.h,
                          SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
}

}  // namespace kloss
