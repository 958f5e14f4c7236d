#pragma once
// The game's icon (assets/icon/klossbana-48.png), built into the program as raw RGBA pixels.
#include <cstdint>

struct SDL_Window;

namespace kloss {

namespace embedded {
extern const int kIconWidth;
extern const int kIconHeight;
extern const uint8_t kIconRgba[];  // rows top first, bytes R, G, B, A (straight alpha)
}  // namespace embedded

// Gives the window our icon, which the window manager shows in its task list and switcher.
// Returns false when SDL could not make the picture; the window then keeps the manager's own.
bool SetGameIcon(SDL_Window* window);

}  // namespace kloss
