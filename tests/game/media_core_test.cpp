// The SDL-free media core: bitmap reading, sprite conversion with its colour key and the
// back buffer's sprite clipping.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/BackBuffer.h"
#include "media/Bitmap.h"
#include "media/Sprite.h"
#include "media/SpriteBitmaps.h"

namespace kloss {
namespace {

// Appends v with its lowest byte first, the little-endian order BMP fields use, so 40 becomes 28
// 00 00 00 in hex. Put16 does the same for two bytes.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// A 3 x 2 8-bit BMP file: top row indices 1 2 3, bottom row 4 5 6, rows padded to 4 bytes.
std::vector<uint8_t> SmallBmp(bool fileHeader = true, int32_t height = 2) {
  std::vector<uint8_t> b;
  // Without this part the bytes start at the 40-byte info header, which is what a bare DIB looks
  // like.
  if (fileHeader) {
    b = {'B', 'M'};
    // The whole file size, 1086 bytes: both headers, 256 palette entries of 4 bytes and two padded
    // rows. The field written at the end of this block is the offset of the pixels, 1078.
    Put32(b, 14 + 40 + 1024 + 8);
    Put32(b, 0);
    Put32(b, 14 + 40 + 1024);
  }
  Put32(b, 40);
  Put32(b, 3);
  // The cast keeps the sign bits, so -2 is stored as 0xFFFFFFFE. A negative height marks rows
  // stored from the top down.
  Put32(b, static_cast<uint32_t>(height));
  Put16(b, 1);
  Put16(b, 8);
  // Compression, image size, two resolutions, colours used and important colours. Zero means
  // uncompressed and, for the colours used, the full 256 entries; the rejection test patches two
  // of these.
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  // Entry i holds blue i, green 2i and red 3i, cut to 8 bits, so a reader that swaps channels gets
  // another colour.
  for (int i = 0; i < 256; ++i) {  // blue, green, red, reserved
    b.push_back(static_cast<uint8_t>(i));
    b.push_back(static_cast<uint8_t>(i * 2));
    b.push_back(static_cast<uint8_t>(i * 3));
    b.push_back(0);
  }
  // The row order follows the sign of the height, so both variants describe the same picture. The
  // fourth byte of each row is padding and must not turn up as a pixel.
  const std::vector<uint8_t> rows = height > 0 ? std::vector<uint8_t>{4, 5, 6, 0, 1, 2, 3, 0}
                                               : std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0};
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

TEST(Bitmap, ReadsFileAndBareDibTopRowFirst) {
  for (const auto& bytes : {SmallBmp(true), SmallBmp(false), SmallBmp(true, -2)}) {
    const Bitmap bmp = Bitmap::FromBytes(bytes);
    ASSERT_EQ(bmp.Width(), 3);
    ASSERT_EQ(bmp.Height(), 2);
    EXPECT_EQ(bmp.Index(0, 0), 1);
    EXPECT_EQ(bmp.Index(2, 0), 3);
    EXPECT_EQ(bmp.Index(0, 1), 4);
    EXPECT_EQ(bmp.Index(2, 1), 6);
    // This pixel has index 2, whose entry is blue 2, green 4, red 6. Rgb lists red first.
    EXPECT_EQ(bmp.Colour(1, 0), (Rgb{6, 4, 2}));
  }
}

TEST(Bitmap, RejectsBadInputWithAClearError) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Damages one place of a good file: it either cuts the file at byte `at` or overwrites bytes
  // from there. Overwriting does not grow the file, so the value must fit before its end.
  auto patched = [](size_t at, std::vector<uint8_t> value, bool truncate = false) {
    auto b = SmallBmp();
    if (truncate) {
      b.resize(at);
    } else {
      std::copy(value.begin(), value.end(), b.begin() + static_cast<long>(at));
    }
    return b;
  };
  // Offsets count from the start of the file: 14 bytes of file header plus the field's place in
  // the info header. The values are little-endian, so {0x2C, 1, 0, 0} is 300 and {0, 0, 0, 0x40}
  // is a height of 1073741824. "Truncated rows" leaves 5 of the 8 pixel bytes.
  const std::vector<Case> cases = {
      {"empty", {}},
      {"file header only", patched(14, {}, true)},
      {"truncated palette", patched(14 + 40 + 500, {}, true)},
      {"truncated rows", patched(14 + 40 + 1024 + 5, {}, true)},
      {"24 bits per pixel", patched(14 + 14, {24, 0})},
      {"run-length compressed", patched(14 + 16, {1, 0, 0, 0})},
      {"zero width", patched(14 + 4, {0, 0, 0, 0})},
      {"huge height", patched(14 + 8, {0, 0, 0, 0x40})},
      {"header size 12", patched(14, {12, 0, 0, 0})},
      {"pixel offset past the end", patched(10, {0xFF, 0xFF, 0, 0})},
      {"300 colours", patched(14 + 32, {0x2C, 1, 0, 0})},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(Bitmap::FromBytes(c.bytes), BitmapError) << c.what;
  }
}

// Builds a bitmap one pixel high in which pixel i uses palette entry i + 1. More than 255 colours
// would wrap the 8-bit index.
Bitmap OneRow(const std::vector<Rgb>& colours) {
  Bitmap::Palette palette{};
  std::vector<uint8_t> indices;
  for (size_t i = 0; i < colours.size(); ++i) {
    palette[i + 1] = colours[i];
    indices.push_back(static_cast<uint8_t>(i + 1));
  }
  return Bitmap(static_cast<int>(colours.size()), 1, palette, indices);
}

TEST(Sprite, ConvertsToRgb565AndDarkColoursBecomeTheKey) {
  Sprite sprite;
  sprite.Load(OneRow({{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {7, 3, 7}, {8, 0, 0}, {0, 4, 0}}));
  ASSERT_EQ(sprite.Width(), 7);
  ASSERT_EQ(sprite.Height(), 1);
  // The conversion drops the low 3, 2 and 3 bits of red, green and blue. {7, 3, 7} loses
  // everything and becomes 0, while {8, 0, 0} keeps one red bit, 0x0800, and {0, 4, 0} one green
  // bit, 0x0020.
  const std::vector<uint16_t> want = {0xFFFF, 0xF800, 0x07E0, 0x001F, 0, 0x0800, 0x0020};
  EXPECT_EQ(std::vector<uint16_t>(sprite.Pixels(), sprite.Pixels() + 7), want);

  // Drawn transparent, the pixel that became 0 leaves the background; opaque, it is copied.
  BackBuffer back;
  // The fill must differ from every converted colour, or a skipped pixel could not be told from a
  // copied one.
  back.Fill(0x1234);
  back.DrawSprite(0, 0, SpriteRect(&sprite), &sprite, true);
  EXPECT_EQ(back.At(3, 0), 0x001F);
  EXPECT_EQ(back.At(4, 0), 0x1234);
  EXPECT_EQ(back.At(5, 0), 0x0800);
  back.DrawSprite(0, 0, SpriteRect(&sprite), &sprite, false);
  EXPECT_EQ(back.At(4, 0), 0);

  // Loading again replaces the content and the size.
  sprite.Load(OneRow({{10, 20, 30}}));
  EXPECT_EQ(sprite.Width(), 1);
}

// A sprite whose every pixel tells its own position, so a misplaced copy shows.
Sprite Numbered(int w, int h) {
  Bitmap::Palette palette{};
  // Blue 200 leaves 25 in the low five bits of each converted pixel, so none equals the key 0 or
  // the fill value 1 that the clipping tests count against.
  for (int i = 1; i < 256; ++i) palette[i] = Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(i), 200};
  std::vector<uint8_t> indices;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) indices.push_back(static_cast<uint8_t>(1 + y * w + x));
  Sprite s;
  s.Load(Bitmap(w, h, palette, indices));
  return s;
}

TEST(BackBuffer, DrawSpriteClipsAtEveryEdge) {
  const Sprite sprite = Numbered(10, 8);
  struct Case {
    const char* what;
    int x, y;
    Rect source;
    Rect drawn;        // back buffer pixels expected to change
    Point firstSource;  // sprite pixel that lands on drawn's top-left
  };
  // When the left or top is cut, the source start must move by the same amount: at x -3, columns 3
  // to 9 land on 0 to 6. When the source itself starts outside the sprite, the target moves
  // instead: from -4, four columns are missing and drawing begins at 20 + 4 = 24.
  const std::vector<Case> cases = {
      {"inside", 100, 50, {0, 0, 10, 8}, {100, 50, 110, 58}, {0, 0}},
      {"left edge", -3, 50, {0, 0, 10, 8}, {0, 50, 7, 58}, {3, 0}},
      {"top edge", 100, -5, {0, 0, 10, 8}, {100, 0, 110, 3}, {0, 5}},
      {"right edge", 636, 50, {0, 0, 10, 8}, {636, 50, 640, 58}, {0, 0}},
      {"bottom edge", 100, 476, {0, 0, 10, 8}, {100, 476, 110, 480}, {0, 0}},
      {"corner", -2, 475, {0, 0, 10, 8}, {0, 475, 8, 480}, {2, 0}},
      {"part of the sprite", 20, 20, {2, 3, 6, 5}, {20, 20, 24, 22}, {2, 3}},
      {"source larger than the sprite", 20, 20, {0, 0, 30, 30}, {20, 20, 30, 28}, {0, 0}},
      {"source left of the sprite", 20, 20, {-4, 0, 3, 2}, {24, 20, 27, 22}, {0, 0}},
  };
  for (const auto& c : cases) {
    BackBuffer back;
    back.Fill(1);
    back.DrawSprite(c.x, c.y, c.source, &sprite, false);
    int changed = 0;
    // The whole buffer is scanned, so a pixel written outside the expected rectangle raises the
    // count too.
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) changed += back.At(x, y) != 1;
    EXPECT_EQ(changed, c.drawn.Width() * c.drawn.Height()) << c.what;
    const int sx = c.firstSource.X, sy = c.firstSource.Y;
    EXPECT_EQ(back.At(c.drawn.Left, c.drawn.Top), sprite.Pixels()[sy * 10 + sx]) << c.what;
    // The sprite pixel expected at the bottom right of the drawn area. For "corner", lx is 8 - 1 -
    // 0 + 2 = 9 and ly is 480 - 1 - 475 + 0 = 4, which is pixel 49 in rows of 10.
    const int lx = c.drawn.Right - 1 - c.drawn.Left + sx, ly = c.drawn.Bottom - 1 - c.drawn.Top + sy;
    EXPECT_EQ(back.At(c.drawn.Right - 1, c.drawn.Bottom - 1), sprite.Pixels()[ly * 10 + lx]) << c.what;
  }
}

TEST(BackBuffer, DrawSpriteDrawsNothingWhenNothingIsLeft) {
  const Sprite sprite = Numbered(10, 8);
  const Sprite empty;
  struct Case {
    const char* what;
    int x, y;
    Rect source;
    const Sprite* sprite;
  };
  // The cases at 640, -10 and -8 are the first positions at which no column or row is left. The
  // far-off one sits at the limits of int, where adding the sprite's 8 rows to y would overflow.
  const std::vector<Case> cases = {
      {"no sprite", 10, 10, {0, 0, 10, 8}, nullptr},
      {"empty sprite", 10, 10, {0, 0, 10, 8}, &empty},
      {"x beyond the width", 641, 10, {0, 0, 10, 8}, &sprite},
      {"y beyond the height", 10, 481, {0, 0, 10, 8}, &sprite},
      {"x at the width", 640, 10, {0, 0, 10, 8}, &sprite},
      {"wholly left", -10, 10, {0, 0, 10, 8}, &sprite},
      {"wholly above", 10, -8, {0, 0, 10, 8}, &sprite},
      {"empty source", 10, 10, {5, 5, 5, 5}, &sprite},
      {"source outside the sprite", 10, 10, {20, 0, 30, 8}, &sprite},
      {"far-off position", -2147483647, 2147483647, {0, 0, 10, 8}, &sprite},
  };
  for (const auto& c : cases) {
    BackBuffer back;
    back.Fill(1);
    // Transparency cannot hide a wrong draw here, since no pixel of the numbered sprite is 0.
    back.DrawSprite(c.x, c.y, c.source, c.sprite, true);
    bool untouched = true;
    for (int y = 0; y < 480 && untouched; ++y)
      for (int x = 0; x < 640; ++x) untouched = untouched && back.At(x, y) == 1;
    EXPECT_TRUE(untouched) << c.what;
  }
}

// Their sizes are checked once, surface by surface, in startup_form_test.cpp.
TEST(SpriteBitmaps, TransparentSpritesHaveBlackSurrounds) {
  // The transparent sprites show their shape only: black corners, a visible middle.
  for (const Bitmap* b : {&TheBat(), &Bollen()}) {
    Sprite s;
    s.Load(*b);
    // 0 is the colour key, so a transparent draw leaves the background at this corner.
    EXPECT_EQ(s.Pixels()[0], 0);
    EXPECT_NE(s.Pixels()[(s.Height() / 2) * s.Width() + s.Width() / 2], 0);
  }
}

}  // namespace
}  // namespace kloss
