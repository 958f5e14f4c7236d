#include "sdl/EventWait.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

namespace kloss {

WaitResult WaitOnDisplayConnection(SDL_Window* window, int timeout) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return WaitResult::NotX11;
  // SDL's own wait pumps twice around the same sleep. Nothing may be left read but unhandled,
  // in SDL's queue or in Xlib's, or the sleep would keep it waiting.
  Display* display = info.info.x11.display;
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 || QLength(display) > 0)
    return WaitResult::Woken;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  // A signal ends the wait early too (-1); the next pump sees its quit event.
  return poll(&connection, 1, timeout) == 0 ? WaitResult::TimedOut : WaitResult::Woken;
}

}  // namespace kloss
