#include "sdl/EventWait.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <initializer_list>

namespace kloss {
namespace {

volatile std::sig_atomic_t signalled = 0;
int wakePipe[2] = {-1, -1};

void OnQuitSignal(int) {
  signalled = 1;
  const int saved = errno;
  const char byte = 1;
  // The pipe is never read: one byte keeps every later wait awake, which is what a quit wants.
  [[maybe_unused]] const ssize_t n = write(wakePipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void CatchQuitSignals() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  for (int number : {SIGINT, SIGTERM}) {
    struct sigaction now {};
    if (sigaction(number, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
    struct sigaction mine {};
    mine.sa_handler = OnQuitSignal;
    sigemptyset(&mine.sa_mask);
    mine.sa_flags = SA_RESTART;
    sigaction(number, &mine, nullptr);
  }
}

bool QuitSignalled() { return signalled != 0; }

uint64_t NowMicros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

WaitResult WaitOnDisplayConnection(SDL_Window* window, uint64_t timeout) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return WaitResult::NotX11;
  // SDL's own wait pumps twice around the same sleep. Nothing may be left read but unhandled,
  // in SDL's queue or in Xlib's, or the sleep would keep it waiting.
  Display* display = info.info.x11.display;
  if (QuitSignalled() || SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 ||
      QLength(display) > 0)
    return WaitResult::Woken;
  pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
  const timespec span{static_cast<time_t>(timeout / 1000000u), static_cast<long>(timeout % 1000000u) * 1000};
  // Woken by the display, a quit signal (its byte, or the interrupted call) or the time.
  return ppoll(watched, wakePipe[0] >= 0 ? 2 : 1, &span, nullptr) == 0 ? WaitResult::TimedOut : WaitResult::Woken;
}

}  // namespace kloss
