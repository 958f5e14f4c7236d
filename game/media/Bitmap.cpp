/*
 * Decodes an uncompressed 8-bit Windows bitmap, with or without its file header, into a palette
 * and one index byte per pixel, top row first. FromBytes checks sizes and offsets against the
 * input before it reads by them, then builds the result through the constructor, which checks the
 * pixel count again. Any mismatch throws BitmapError, so a partly decoded image is never returned.
 */
#include "media/Bitmap.h"

#include <algorithm>
#include <string>
#include <utility>

namespace kloss {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
// Far beyond any sprite; keeps a hostile header from asking for gigabytes.
constexpr int64_t kMaxSide = 16384;

// Little-endian and unchecked: the caller must have made sure that four bytes exist at `at`.
uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

Bitmap::Bitmap(int width, int height, const Palette& palette, std::vector<uint8_t> indices)
    : width_(width), height_(height), palette_(palette), indices_(std::move(indices)) {
  // Tests the member, since the parameter has been moved from; negative sides are refused before
  // the casts could turn them into huge sizes.
  if (width < 0 || height < 0 || indices_.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    throw BitmapError("Bitmap size does not match its pixels");
}

Bitmap Bitmap::FromBytes(std::span<const uint8_t> bytes) {
  size_t dib = 0;
  size_t pixelOffset = 0;  // 0: rows follow the palette directly
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    if (bytes.size() < kFileHeaderSize) throw BitmapError("Bitmap file header is truncated");
    dib = kFileHeaderSize;
    pixelOffset = U32(bytes, 10);
  }
  // Cannot wrap: dib is either 0 or a header length already known to fit.
  if (bytes.size() - dib < kInfoHeaderSize) throw BitmapError("Bitmap header is truncated");
  const auto info = bytes.subspan(dib);
  const uint32_t headerSize = U32(info, 0);
  const int64_t width = static_cast<int32_t>(U32(info, 4));
  // Widened to 64 bits so that negating the lowest 32-bit height below does not overflow.
  const int64_t rawHeight = static_cast<int32_t>(U32(info, 8));
  const uint16_t planes = U16(info, 12);
  const uint16_t bitCount = U16(info, 14);
  const uint32_t compression = U32(info, 16);
  const uint32_t coloursUsed = U32(info, 32);

  if (headerSize < kInfoHeaderSize || headerSize > info.size())
    throw BitmapError("Bitmap header size " + std::to_string(headerSize) + " is not supported");
  if (planes != 1 || bitCount != 8) throw BitmapError("Bitmap is not 8 bits per pixel");
  if (compression != 0) throw BitmapError("Compressed bitmaps are not supported");
  const bool topDown = rawHeight < 0;
  const int64_t height = topDown ? -rawHeight : rawHeight;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    throw BitmapError("Bitmap size " + std::to_string(width) + "x" + std::to_string(rawHeight) +
                      " is not supported");
  if (coloursUsed > 256) throw BitmapError("Bitmap palette has more than 256 colours");

  const size_t paletteEntries = coloursUsed == 0 ? 256 : coloursUsed;
  const size_t paletteAt = dib + headerSize;
  // The first test keeps the subtraction from wrapping, and dividing the remainder avoids a
  // product that could overflow.
  if (bytes.size() < paletteAt || (bytes.size() - paletteAt) / 4 < paletteEntries)
    throw BitmapError("Bitmap palette is truncated");
  Palette palette{};
  for (size_t i = 0; i < paletteEntries; ++i) {
    const size_t at = paletteAt + 4 * i;
    // Palette entries are stored blue, green, red and a fourth byte that is ignored.
    palette[i] = Rgb{bytes[at + 2], bytes[at + 1], bytes[at]};
  }

  // Rows are padded to a multiple of 4 bytes: width 5 gives (5 + 3) & ~3 = 8.
  const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
  const size_t rowsAt = pixelOffset != 0 ? pixelOffset : paletteAt + 4 * paletteEntries;
  if (rowsAt > bytes.size() || (bytes.size() - rowsAt) / stride < static_cast<size_t>(height))
    throw BitmapError("Bitmap pixel data is truncated");

  std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int64_t y = 0; y < height; ++y) {
    // A positive height means the bottom row is stored first: with height 3, y = 0 reads file row
    // 2.
    const int64_t fileRow = topDown ? y : height - 1 - y;
    const uint8_t* row = bytes.data() + rowsAt + static_cast<size_t>(fileRow) * stride;
    std::copy(row, row + width, indices.begin() + static_cast<ptrdiff_t>(y * width));
  }
  return Bitmap(static_cast<int>(width), static_cast<int>(height), palette, std::move(indices));
}

}  // namespace kloss
