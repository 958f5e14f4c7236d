#pragma once
// Sleeping until the window system has something for the game, and the quit signals that must
// end it whenever they come. Apart from the other SDL files, since the X headers it needs define
// names (DisplayWidth, ...) that the media layer uses.
#include <cstdint>

struct SDL_Window;

namespace kloss {

enum class WaitResult {
  NotX11,    // nothing done (neither X11 nor Wayland): the caller waits through SDL
  Woken,     // something may wait: data on the connection, an event already read, a signal
  TimedOut,  // the time passed with nothing for the game
};

// Sleeps on the X or Wayland connection of `window` until it is readable, a quit signal comes or
// `timeout` µs have passed; returns at once when an event is already read and waiting. Without
// `events`, the connection is not watched: only a quit signal or the time ends the sleep.
WaitResult WaitOnDisplayConnection(SDL_Window* window, uint64_t timeout, bool events = true);

// SIGINT and SIGTERM end the game as closing its window does. SDL would turn them into a quit
// event only inside a pump, which a quiet loop skips: a handler of our own marks them and wakes
// every wait, whenever they come. Signals the parent set to be ignored stay ignored. A child
// the game forks gets the default actions back.
void CatchQuitSignals();
bool QuitSignalled();

// The read end of the pipe a quit signal writes a byte to, for a poll of one's own (-1 before
// CatchQuitSignals, or without a pipe); whoever sees it readable takes the bytes with ClearQuitWake.
int QuitWakeFd();
void ClearQuitWake();

// The monotonic clock in microseconds: the X server's blank times are on the same clock.
uint64_t NowMicros();

}  // namespace kloss
