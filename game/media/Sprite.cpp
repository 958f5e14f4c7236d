/*
 * Turns an 8-bit palette bitmap into RGB565 pixels, row by row from the top, and gives sizes for
 * sprite pointers that may be null.
 */
#include "media/Sprite.h"

#include <array>

#include "media/Bitmap.h"

namespace kloss {

void Sprite::Load(const Bitmap& bitmap) {
  width_ = bitmap.Width();
  height_ = bitmap.Height();
  // Converting the palette once makes each pixel a single lookup.
  std::array<uint16_t, 256> converted{};
  // Dark colours can merge with the colour key: (7, 3, 7) shifts down to 0, just as black does.
  for (size_t i = 0; i < converted.size(); ++i) converted[i] = ToRgb565(bitmap.Colours()[i]);
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      pixels_[static_cast<size_t>(y) * width_ + x] = converted[bitmap.Index(x, y)];
}

Rect SpriteRect(const Sprite* sprite) { return Rect{0, 0, SpriteWidth(sprite), SpriteHeight(sprite)}; }
int SpriteWidth(const Sprite* sprite) { return sprite ? sprite->Width() : 0; }
int SpriteHeight(const Sprite* sprite) { return sprite ? sprite->Height() : 0; }

}  // namespace kloss
