#include "sdl/Icon.h"

#include <SDL.h>

namespace kloss {

bool SetGameIcon(SDL_Window* window) {
  if (window == nullptr) return false;
  // SDL reads the table in place; the window manager gets its own copy.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(embedded::kIconRgba),
                                                         embedded::kIconWidth, embedded::kIconHeight, 32,
                                                         embedded::kIconWidth * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return false;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
  return true;
}

}  // namespace kloss
