#pragma once
// Sleeping until the window system has something for the game. Apart from the other SDL files,
// since the X headers it needs define names (DisplayWidth, ...) that the media layer uses.
struct SDL_Window;

namespace kloss {

// Sleeps on the X connection of `window` until it is readable or `timeout` ms have passed, and
// returns true; returns at once when an event is already read and waiting. False (without
// waiting) when the window is not on X11: the caller then waits through SDL.
bool WaitOnDisplayConnection(SDL_Window* window, int timeout);

}  // namespace kloss
