#include "sdl/EventWait.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <initializer_list>

namespace kloss {
namespace {

volatile std::sig_atomic_t signalled = 0;
int wakePipe[2] = {-1, -1};
pid_t gamePid = -1;

void OnQuitSignal(int) {
  // A forked child (SDL's box process) shares the handler and the pipe until it execs or ends:
  // its byte would wake the game with no quit to see. Only the game's own process acts.
  if (getpid() != gamePid) return;
  signalled = 1;
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(wakePipe[1], &byte, 1);
  errno = saved;
}

// Runs in every child the game forks: a signal sent to that child does what it does to any
// program, not what the game's handler would.
void DefaultActionsInChild() {
  for (int number : {SIGINT, SIGTERM}) {
    struct sigaction now {};
    if (sigaction(number, nullptr, &now) != 0 || now.sa_handler != OnQuitSignal) continue;
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(number, &plain, nullptr);
  }
}

}  // namespace

void CatchQuitSignals() {
  if (gamePid < 0) {
    gamePid = getpid();
    pthread_atfork(nullptr, nullptr, DefaultActionsInChild);
  }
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

int QuitWakeFd() { return wakePipe[0]; }

void ClearQuitWake() {
  char bytes[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

uint64_t NowMicros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

namespace {

// Woken by a quit signal (its byte, or the interrupted call), the display or the time; a
// negative `displayFd` is not watched. The byte is taken: the flag keeps the quit, and a byte
// left behind would wake every later wait.
int PollDisplayAndQuit(int displayFd, uint64_t timeout, bool& displayReady) {
  pollfd watched[2] = {{wakePipe[0], POLLIN, 0}, {displayFd, POLLIN, 0}};
  const timespec span{static_cast<time_t>(timeout / 1000000u), static_cast<long>(timeout % 1000000u) * 1000};
  const int ready = ppoll(watched, 2, &span, nullptr);
  if (ready > 0 && (watched[0].revents & POLLIN) != 0) ClearQuitWake();
  displayReady = ready > 0 && (watched[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
  return ready;
}

WaitResult WaitOnWayland(wl_display* display, uint64_t timeout, bool events) {
  bool readable = false;
  if (!events) {
    // A request still unsent (a frame's commit whose send would have blocked) goes first.
    wl_display_flush(display);
    return PollDisplayAndQuit(-1, timeout, readable) == 0 ? WaitResult::TimedOut : WaitResult::Woken;
  }
  // Events read but not dispatched (by a call of SDL's, say) would never wake the poll: SDL's
  // next pump dispatches them. What is read here goes to the queues for that pump too.
  if (wl_display_prepare_read(display) != 0) return WaitResult::Woken;
  wl_display_flush(display);
  const int ready = PollDisplayAndQuit(wl_display_get_fd(display), timeout, readable);
  if (readable)
    wl_display_read_events(display);
  else
    wl_display_cancel_read(display);
  return ready == 0 ? WaitResult::TimedOut : WaitResult::Woken;
}

}  // namespace

WaitResult WaitOnDisplayConnection(SDL_Window* window, uint64_t timeout, bool events) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      (info.subsystem != SDL_SYSWM_X11 && info.subsystem != SDL_SYSWM_WAYLAND))
    return WaitResult::NotX11;
  // SDL's own wait pumps twice around the same sleep. Nothing may be left read but unhandled,
  // in SDL's queue, in Xlib's or in xcb's beneath it (events that came with the reply to a
  // question asked since the last pump), or the sleep would keep it waiting: the loop may
  // sleep until the next event. Our requests go out first, for the same reason.
  if (QuitSignalled()) return WaitResult::Woken;
  if (events && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    return WaitResult::Woken;
  if (info.subsystem == SDL_SYSWM_WAYLAND) return WaitOnWayland(info.info.wl.display, timeout, events);
  Display* display = info.info.x11.display;
  if (!events) XFlush(display);
  if (events && XEventsQueued(display, QueuedAfterFlush) > 0) return WaitResult::Woken;
  bool readable = false;
  return PollDisplayAndQuit(events ? ConnectionNumber(display) : -1, timeout, readable) == 0
             ? WaitResult::TimedOut
             : WaitResult::Woken;
}

}  // namespace kloss
