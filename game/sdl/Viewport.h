#pragma once
// Where the back buffer's picture lies in the full-screen window: the largest 4:3 area, centred.
#include <cstdint>

#include "media/BackBuffer.h"
#include "media/Geometry.h"

namespace kloss {

struct Viewport {
  static constexpr int kPictureW = BackBuffer::kWidth;
  static constexpr int kPictureH = BackBuffer::kHeight;
  int X = 0, Y = 0, W = kPictureW, H = kPictureH;
  // At a whole scale factor every pixel is a plain copy; at any other the scaler blends only the
  // seams between enlarged pixels (see Scaler.cpp).
  bool WholeFactor() const {
    return W % kPictureW == 0 && H % kPictureH == 0 && W / kPictureW == H / kPictureH;
  }
};

inline Viewport FitPicture(int outputW, int outputH) {
  Viewport v;
  if (outputW <= 0 || outputH <= 0) return v;
  if (int64_t{outputW} * 3 <= int64_t{outputH} * 4) {
    v.W = outputW;
    v.H = static_cast<int>(int64_t{outputW} * 3 / 4);
  } else {
    v.H = outputH;
    v.W = static_cast<int>(int64_t{outputH} * 4 / 3);
  }
  v.X = (outputW - v.W) / 2;
  v.Y = (outputH - v.H) / 2;
  return v;
}

// A point of the output (window pixels) in the picture's game coordinates; outside the picture
// the result lies outside it the same way.
inline Point ToGame(const Viewport& v, int x, int y) {
  auto map = [](int64_t p, int64_t origin, int64_t size, int64_t game) {
    const int64_t n = (p - origin) * game;
    return static_cast<int32_t>(n >= 0 ? n / size : -((-n + size - 1) / size));  // floor
  };
  if (v.W <= 0 || v.H <= 0) return Point{x, y};
  return Point{map(x, v.X, v.W, Viewport::kPictureW), map(y, v.Y, v.H, Viewport::kPictureH)};
}

}  // namespace kloss
