#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/Geometry.h"

namespace kloss {

class Sprite;

// The 640x480 RGB565 surface every frame is drawn into before it is presented.
class BackBuffer {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  BackBuffer();
  int Width() const { return kWidth; }
  int Height() const { return kHeight; }
  uint16_t* Pixels() { return pixels_.data(); }
  const uint16_t* Pixels() const { return pixels_.data(); }
  uint16_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * kWidth + x]; }

  void Fill(uint16_t colour);
  // Copies `source` of the sprite with its top-left corner at (x, y), clipped to both;
  // transparent skips pixels of value 0.
  void DrawSprite(int x, int y, const Rect& source, const Sprite* sprite, bool transparent);

 private:
  std::vector<uint16_t> pixels_;
};

}  // namespace kloss
