#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "media/Geometry.h"

namespace kloss {

// Raised for bytes that are not an 8-bit uncompressed palette bitmap.
class BitmapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An 8-bit palette picture (device-independent bitmap), the source a sprite is loaded from.
// Pixels are kept top row first, whatever the row order of the file.
class Bitmap {
 public:
  using Palette = std::array<Rgb, 256>;

  Bitmap() = default;
  Bitmap(int width, int height, const Palette& palette, std::vector<uint8_t> indices);

  // Reads a BMP file ("BM" file header first) or a bare DIB (40-byte info header, palette, rows).
  static Bitmap FromBytes(std::span<const uint8_t> bytes);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const Palette& Colours() const { return palette_; }
  uint8_t Index(int x, int y) const { return indices_[static_cast<size_t>(y) * width_ + x]; }
  Rgb Colour(int x, int y) const { return palette_[Index(x, y)]; }

 private:
  int width_ = 0;
  int height_ = 0;
  Palette palette_{};
  std::vector<uint8_t> indices_;
};

}  // namespace kloss
