#pragma once
// Scales the 640x480 RGB565 picture into 32-bit window pixels (0x00RRGGBB), sharp at any size:
// as if scaled nearest-neighbour by the next whole factor and then linearly down to the window,
// so each picture pixel stays a block of whole window pixels and only a seam between two blocks
// (at most one window pixel wide) blends the two. At a whole factor that is nearest-neighbour.
// Only the window pixels that depend on a changed part of the picture are made again, so a frame
// in play costs a few small rectangles, not the screen.
#include <cstdint>
#include <vector>

#include "media/BackBuffer.h"
#include "media/Geometry.h"
#include "sdl/RowSet.h"
#include "sdl/Viewport.h"

namespace kloss {

class Scaler {
 public:
  // Prepares the sampling tables for the picture's place in the window. `opaque` is set in every
  // pixel written: the alpha of a window whose visual has one (0xFF000000), else 0.
  void Configure(const Viewport& viewport, uint32_t opaque = 0);

  // Writes the window pixels that depend on the picture's `source` rectangle into `window`
  // (pitch in pixels, (0,0) at the window's top left) and returns the window rectangle written.
  Rect Render(const uint16_t* picture, const Rect& source, uint32_t* window, int pitch) const;

  // How one window pixel samples the picture along one axis.
  struct Tap {
    int32_t First = 0;   // first source pixel sampled
    int32_t Second = 0;  // the next source pixel on a seam, else the same as First
    uint32_t Weight = 0; // weight of the second, 0..255; 0 off the seams
  };
  // The taps of `out` window pixels over `in` picture pixels (both above 0).
  static std::vector<Tap> Taps(int out, int in);

 private:
  // The output span [first, last) whose taps touch source pixels [from, to).
  static void Span(const std::vector<Tap>& taps, int32_t from, int32_t to, int32_t& first, int32_t& last);

  Viewport viewport_;
  uint32_t opaque_ = 0;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  std::vector<uint16_t> columnWeights_;  // the columns' weights side by side, for four at once
  mutable std::vector<uint32_t> lines_;  // two source rows smoothed across, reused between calls
};

// The parts of the picture that differ between `now` and `shown`, as rectangles of whole
// bands of rows; empty when the pictures are the same. Only the bands that hold one of `rows`
// are compared: the caller knows the others to be the same.
std::vector<Rect> ChangedAreas(const uint16_t* now, const uint16_t* shown, const RowSet& rows = RowSet::All());

}  // namespace kloss
