#pragma once
// Making the game's window full screen. Apart from the other SDL files, since the X headers it
// needs define names (DisplayWidth, ...) that the media layer uses.
struct SDL_Window;
struct SDL_Rect;

namespace kloss {

// Makes and shows a borderless window covering `screen`, full screen by the window manager's
// leave. Null (SDL's error set) when no window could be made.
SDL_Window* CreateFullScreenWindow(const char* title, const SDL_Rect& screen);

}  // namespace kloss
