#pragma once
#include <cstdint>

namespace kloss {

// Pixel rectangle: right and bottom lie outside it (10..20 covers pixels 10 to 19).
struct Rect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool Empty() const { return Left >= Right || Top >= Bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Intersection of two rectangles; Empty() when they only touch or lie apart.
inline Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{a.Left > b.Left ? a.Left : b.Left, a.Top > b.Top ? a.Top : b.Top,
         a.Right < b.Right ? a.Right : b.Right, a.Bottom < b.Bottom ? a.Bottom : b.Bottom};
  return r;
}

struct Point {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rgb {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

}  // namespace kloss
