#pragma once
// Sleeping until the window system has something for the game. Apart from the other SDL files,
// since the X headers it needs define names (DisplayWidth, ...) that the media layer uses.
struct SDL_Window;

namespace kloss {

enum class WaitResult {
  NotX11,    // nothing done: the caller waits through SDL
  Woken,     // something may wait: data on the connection, an event already read, a signal
  TimedOut,  // the time passed with nothing for the game
};

// Sleeps on the X connection of `window` until it is readable or `timeout` ms have passed;
// returns at once when an event is already read and waiting.
WaitResult WaitOnDisplayConnection(SDL_Window* window, int timeout);

}  // namespace kloss
