#pragma once
#include <cstdint>
#include <vector>

#include "media/Geometry.h"

namespace kloss {

class Bitmap;

// A picture in the display's 16-bit RGB565 format; pixel value 0 is the colour key.
class Sprite {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  const uint16_t* Pixels() const { return pixels_.data(); }
  // Replaces the content with the bitmap converted to RGB565 (the load of a sprite).
  void Load(const Bitmap& bitmap);

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint16_t> pixels_;
};

// Sizes of a sprite; an empty sprite (null) has size 0.
Rect SpriteRect(const Sprite* sprite);
int SpriteWidth(const Sprite* sprite);
int SpriteHeight(const Sprite* sprite);

// Display pixel value of a colour.
constexpr uint16_t ToRgb565(Rgb c) {
  return static_cast<uint16_t>(((c.R >> 3) << 11) | ((c.G >> 2) << 5) | (c.B >> 3));
}

}  // namespace kloss
