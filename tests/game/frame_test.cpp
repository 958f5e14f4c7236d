/*
 * Draws single frames of the game through the test rig and compares the back buffer with stored
 * PNG images. FromBackBuffer turns the 16-bit pixels into an Image, and ExpectGolden either saves
 * it as the new golden or loads the stored one with ReadPng and counts the pixels that differ,
 * exactly outside the text bands and loosely inside them. The writer and reader are a matched pair
 * on top of zlib, so a change to the format in one needs the same change in the other. A test sets
 * the form's fields and the pointer first, since a tick reads them, then runs Tick and checks
 * fields, sounds, texts and pixels.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "GameRig.h"

namespace kloss::test {
namespace {

using Strings = std::vector<std::string>;

// Golden frames are PNG files (8-bit RGB) of the 640x480 back buffer, each RGB565 channel
// widened by repeating its top bits, so the 16-bit pixel is recovered exactly.
// Set KLOSS_UPDATE_GOLDEN=1 to write them anew from the current output.
const std::string kGoldenDir = std::string(KLOSS_SOURCE_DIR) + "/tests/game/golden/";

// Pixels are stored row by row, so (x, y) is at y * Width + x. At does no range check; callers
// keep x and y inside the image.
struct Image {
  int Width = 0, Height = 0;
  std::vector<Rgb> Pixels;
  Rgb At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

Image FromBackBuffer(const BackBuffer& back) {
  Image image{back.Width(), back.Height(), {}};
  for (int y = 0; y < back.Height(); ++y) {
    for (int x = 0; x < back.Width(); ++x) {
      const uint16_t p = back.At(x, y);
      // Repeating the top bits maps the ends of the range exactly: red 31 becomes 248 | 7 = 255
      // and 0 stays 0. Green has 6 bits, so 33 becomes 132 | 2 = 134, and shifting right by 2
      // gives 33 back.
      const int r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
      image.Pixels.push_back(Rgb{static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
                                 static_cast<uint8_t>(b << 3 | b >> 2)});
    }
  }
  return image;
}

// PNG stores its integers with the high byte first, whatever the byte order of the machine.
void PutBig32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

uint32_t GetBig32(const std::string& in, size_t at) {
  uint32_t v = 0;
  // The cast to uint8_t matters: where char is signed, a byte such as 0x89 would be sign-extended
  // and its ones would overwrite the bytes already gathered.
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(in[at + i]);
  return v;
}

// The length field counts the data alone, while the CRC covers the type and the data. `type` must
// hold at least 4 characters, as exactly 4 are copied.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutBig32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Eight bytes with no zero among them, so building the string from a plain literal keeps them all.
const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

// A minimal PNG writer: one IDAT, filter 0 on every row.
void WritePng(const std::string& path, const Image& image) {
  std::string raw;
  for (int y = 0; y < image.Height; ++y) {
    // Each row starts with its filter byte; 0 means the colour bytes follow unchanged.
    raw.push_back(0);
    for (int x = 0; x < image.Width; ++x) {
      const Rgb p = image.At(x, y);
      raw.push_back(static_cast<char>(p.R));
      raw.push_back(static_cast<char>(p.G));
      raw.push_back(static_cast<char>(p.B));
    }
  }
  // compressBound gives the worst-case size for the buffer. compress2 then sets packedSize to the
  // bytes really used, and the resize below cuts off the unused tail, which would otherwise end up
  // in the IDAT chunk.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  packed.resize(packedSize);
  std::string header;
  PutBig32(header, static_cast<uint32_t>(image.Width));
  PutBig32(header, static_cast<uint32_t>(image.Height));
  // The explicit length 5 is needed because the literal contains zero bytes; without it the string
  // would end after the second byte.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter set, no interlace
  std::string file = kPngSignature;
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", "");
  std::ofstream(path, std::ios::binary) << file;
}

// Reads back what WritePng writes (8-bit RGB, filter 0 rows); anything else is refused.
bool ReadPng(const std::string& path, Image& image) {
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.compare(0, 8, kPngSignature) != 0) return false;
  std::string packed;
  // A chunk takes 12 bytes besides its data: length, type and CRC, 4 each. An empty chunk such as
  // IEND therefore still needs 12 bytes left in the file.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = GetBig32(file, at);
    // The loop condition guarantees at + 12 <= file.size(), so this subtraction cannot wrap,
    // whereas adding a huge length to `at` might.
    if (length > file.size() - at - 12) return false;
    const std::string type = file.substr(at + 4, 4);
    if (type == "IHDR") {
      image.Width = static_cast<int>(GetBig32(file, at + 8));
      image.Height = static_cast<int>(GetBig32(file, at + 12));
      if (file.compare(at + 16, 5, std::string("\x08\x02\x00\x00\x00", 5)) != 0) return false;
    } else if (type == "IDAT") {
      // PNG allows the compressed stream to be split over several IDAT chunks, so they are joined
      // before unpacking.
      packed += file.substr(at + 8, length);
    }
    at += 12 + length;
  }
  // Refuses a file without an IHDR when the caller passes a fresh Image, whose sizes are 0. The
  // upper limit keeps the buffer below to about 50 MB.
  if (image.Width <= 0 || image.Height <= 0 || image.Width > 4096 || image.Height > 4096) return false;
  // Three bytes a pixel plus the filter byte: a 640 pixel row takes 1921 bytes.
  const size_t stride = static_cast<size_t>(image.Width) * 3 + 1;
  std::string raw(stride * image.Height, '\0');
  uLongf rawSize = static_cast<uLongf>(raw.size());
  // Both tests are needed: uncompress fails when the data is larger than the buffer, but succeeds
  // when it is smaller, and then only rawSize shows that rows are missing.
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK || rawSize != raw.size())
    return false;
  image.Pixels.clear();
  for (int y = 0; y < image.Height; ++y) {
    const size_t row = y * stride;
    if (raw[row] != 0) return false;
    for (int x = 0; x < image.Width; ++x) {
      const size_t p = row + 1 + static_cast<size_t>(x) * 3;
      image.Pixels.push_back(
          Rgb{static_cast<uint8_t>(raw[p]), static_cast<uint8_t>(raw[p + 1]), static_cast<uint8_t>(raw[p + 2])});
    }
  }
  return true;
}

// The tolerance is inclusive and applies to each channel by itself: with 64, the values 100 and
// 164 match, 100 and 165 do not.
bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance && std::abs(a.B - b.B) <= tolerance;
}

// Text tolerance: inside the band of each line of text, a pixel matches when the other image
// has a pixel within 1 pixel of it whose channels differ by at most 64. That absorbs what a
// different FreeType or font build changes (hinting nudges a stem by a pixel, anti-aliasing
// levels differ) but not a wrong text, colour, size or position. Everything else is exact.
bool MatchesNearby(const Image& a, const Image& b, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      // Neighbours outside the image are skipped, so a corner pixel has four candidates instead of
      // nine.
      if (nx < 0 || ny < 0 || nx >= b.Width || ny >= b.Height) continue;
      if (Near(a.At(x, y), b.At(nx, ny), 64)) return true;
    }
  }
  return false;
}

// Compares the back buffer with a golden frame; `textBands` are the rectangles that hold text.
void ExpectGolden(const BackBuffer& back, const std::string& name, const std::vector<Rect>& textBands) {
  const Image actual = FromBackBuffer(back);
  const std::string path = kGoldenDir + name + ".png";
  // In update mode nothing is compared, so a wrong frame passes and becomes the new reference.
  // Look at the written images before keeping them.
  if (const char* update = std::getenv("KLOSS_UPDATE_GOLDEN"); update && std::strcmp(update, "1") == 0) {
    WritePng(path, actual);
    return;
  }
  Image golden;
  // A failed ASSERT leaves only this function; the calling test goes on with its next statement.
  ASSERT_TRUE(ReadPng(path, golden)) << "no golden frame " << path;
  ASSERT_EQ(golden.Width, actual.Width);
  ASSERT_EQ(golden.Height, actual.Height);
  int exactMisses = 0, textMisses = 0;
  for (int y = 0; y < actual.Height; ++y) {
    for (int x = 0; x < actual.Width; ++x) {
      const bool inText = std::any_of(textBands.begin(), textBands.end(), [&](const Rect& r) {
        // Left and Top are inside the band, Right and Bottom are not, so a band ending at 640
        // still includes column 639.
        return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
      });
      if (!inText) {
        exactMisses += !(actual.At(x, y) == golden.At(x, y));
      } else {
        // Both directions are needed. Where a stroke is missing from the actual frame, its
        // background pixels may well find background nearby in the golden; only the golden's
        // stroke pixels then fail to find a partner. A pixel counts once even if both checks fail.
        textMisses += !MatchesNearby(actual, golden, x, y) || !MatchesNearby(golden, actual, x, y);
      }
    }
  }
  if (exactMisses || textMisses) {
    const std::string out = ::testing::TempDir() + name + "-actual.png";
    WritePng(out, actual);
    ADD_FAILURE() << name << ": " << exactMisses << " pixels differ outside text, " << textMisses
                  << " beyond the text tolerance; actual frame written to " << out;
  }
}

// The band of a line of text: its cell height and some room for overhang, to the right edge.
Rect TextBand(int x, int y, int cellHeight) { return Rect{x - 2, y - 2, 640, y + cellHeight + 4}; }

// googletest builds a new fixture for each test, so form state, recorded sounds and present counts
// start afresh.
struct FrameTest : ::testing::Test {
  GameRig rig;
  void SetUp() override {
    rig.media.DrawRealText();
    rig.form.LevelFiles = {"bana01.lvl", "bana02.lvl", "bana03.lvl"};
  }
  void Tick() { rig.form.DXTimerTimer(1); }
  // The positions must follow the menu lines at y 50, 70 and 100. The first band covers rows 48 to
  // 67 and the second 68 to 87, so they meet without a gap.
  std::vector<Rect> MenuBands() const { return {TextBand(10, 50, 14), TextBand(10, 70, 14), TextBand(10, 100, 14)}; }
  std::vector<Rect> CounterBand() const { return {TextBand(18, 450, 14)}; }
};

TEST_F(FrameTest, MenuWithThreeLevels) {
  rig.media.pointer = {10, 240};
  Tick();
  EXPECT_EQ(rig.form.BatX, 45);  // the bat follows the mouse in the menu too
  EXPECT_EQ(rig.media.canvas.texts, (std::vector<TextCall>{
                                        GameText(10, 50, "1. Starta ifrån bana 1  (Antal banor: 3)", 14),
                                        GameText(10, 70, "2. Generera en slumpad bana & spela", 14),
                                        GameText(10, 100, "9. Avsluta", 14),
                                    }));
  EXPECT_EQ(rig.media.presents, 1);
  EXPECT_TRUE(rig.media.errors.empty());
  // Logo centred at (199, 116), opaque.
  const Sprite* logo = rig.form.LogoSurface;
  // Screen pixel (199, 116) shows the sprite's pixel 0, its top left corner. The next check takes
  // column 241 of row 248 in rows of 242 pixels, so an image that is shifted or has the wrong row
  // length fails.
  EXPECT_EQ(rig.media.back.At(199, 116), logo->Pixels()[0]);
  EXPECT_EQ(rig.media.back.At(199 + 241, 116 + 248), logo->Pixels()[241 + 248 * 242]);
  ExpectGolden(rig.media.back, "menu", MenuBands());
}

TEST_F(FrameTest, MenuWithoutLevelsCountsZero) {
  rig.form.LevelFiles.clear();
  Tick();
  ASSERT_FALSE(rig.Texts().empty());
  EXPECT_EQ(rig.Texts()[0], "1. Starta ifrån bana 1  (Antal banor: 0)");
}

TEST_F(FrameTest, ServingFrame) {
  rig.SetGrid({"123123123123123", "000000000000000", "330000505000013"});
  rig.form.GameState = gsServing;
  rig.form.BallX = 500;  // not used: the ball rests on the bat
  rig.form.BallY = 100;
  rig.media.pointer = {200, 300};
  Tick();
  // Bricks are counted, not their strengths, and hidden ones count too: 15 in the first row and 6
  // in the third make 21.
  EXPECT_EQ(rig.Texts(), Strings{"Antal block kvar: 21"});
  EXPECT_EQ(rig.media.canvas.texts[0].X, 18);
  EXPECT_EQ(rig.media.canvas.texts[0].Y, 450);
  ExpectGolden(rig.media.back, "serving", CounterBand());
}

TEST_F(FrameTest, PlayingFrameWithHiddenAndVisibleBricks) {
  rig.SetGrid({"123123123123123", "000000000000000", "330000505000013", "000090000000000", "001230000032100"});
  rig.form.Bricks[2][6].Strength = 3;  // a hidden brick worn down to 3 shows
  rig.form.GameState = gsPlaying;
  rig.form.BallX = 300;
  rig.form.BallY = 300;
  rig.form.BallSpeedX = 4;
  rig.form.BallSpeedY = 5;
  rig.form.BallDirection = 5;
  rig.media.pointer = {420, 10};
  Tick();
  EXPECT_EQ(rig.form.BallX, 304);
  EXPECT_EQ(rig.form.BallY, 295);
  // 15 + 6 + 1 + 6 bricks. Changing the strength of one by hand above leaves the count alone, as
  // the brick is still there.
  EXPECT_EQ(rig.Texts(), Strings{"Antal block kvar: 28"});
  // The hidden brick of strength 5 is not drawn; the worn one is.
  const TBrick worn = BrickAt(2, 6, 3), hidden = BrickAt(2, 8, 5);
  // The middle of a 40 pixel wide brick: row 10, column 20 of its sprite.
  EXPECT_EQ(rig.media.back.At(worn.X + 20, worn.Y + 10), rig.form.Brick3Surface->Pixels()[10 * 40 + 20]);
  EXPECT_EQ(rig.media.back.At(hidden.X + 20, hidden.Y + 10), 0);
  ExpectGolden(rig.media.back, "playing", CounterBand());
}

TEST_F(FrameTest, LostBallDrawsTheMenuOnTheSameTick) {
  rig.SetGrid({"111000000000000"});
  rig.form.GameState = gsPlaying;
  rig.form.BallX = 200;
  rig.form.BallY = 482;
  rig.form.BallDirection = 6;
  // Same pointer as in MenuWithThreeLevels, because both tests compare with the golden "menu". In
  // update mode both also write it, so their menus must stay identical.
  rig.media.pointer = {10, 240};
  Tick();
  EXPECT_EQ(rig.media.sounds, Strings{kGameOverSound});
  EXPECT_EQ(rig.form.GameState, gsMenu);
  EXPECT_EQ(rig.form.BallX, 200);
  EXPECT_EQ(rig.form.BallY, 395);
  ExpectGolden(rig.media.back, "menu", MenuBands());
}

TEST_F(FrameTest, StatusScreen) {
  // LevelIndex counts from 0, so 2 is announced as level 3. The text is drawn by a direct call,
  // without a tick.
  rig.form.LevelIndex = 2;
  rig.form.ShowStatusText("Laddar nivå " + std::to_string(rig.form.LevelIndex + 1) + ", vänta...");
  EXPECT_TRUE(rig.media.errors.empty());
  ExpectGolden(rig.media.back, "status", {TextBand(20, 200, 48)});
}

TEST_F(FrameTest, BallBelowTheStripIsHidden) {
  rig.form.GameState = gsPlaying;
  rig.form.BallX = 300;
  rig.form.BallY = 465;
  // Direction 2 is down alone, so BallX stays at 300 and the checked columns surround the ball.
  rig.form.BallDirection = 2;
  rig.form.BallSpeedY = 5;
  rig.form.BricksLeft = 1;
  Tick();
  EXPECT_EQ(rig.form.BallY, 470);
  // The strip starts at y 430, so its row 40 lies on screen row 470. Finding the strip's own
  // pixels there shows that it covers the ball.
  const Sprite* strip = rig.form.BottomSurface;
  for (int x = 290; x < 310; ++x)
    EXPECT_EQ(rig.media.back.At(x, 470), strip->Pixels()[40 * 640 + x]) << x;
  Tick();
  EXPECT_EQ(rig.form.GameState, gsPlaying);  // 475: not lost yet
  Tick();
  EXPECT_EQ(rig.form.BallY, 480);
  EXPECT_EQ(rig.form.GameState, gsPlaying);
  // A tick tests for a lost ball before it moves the ball. The third tick moves it from 475 to
  // 480, and only this fourth one sees 480.
  Tick();
  EXPECT_EQ(rig.form.GameState, gsMenu);  // found lost at the first tick with BallY >= 480
}

TEST_F(FrameTest, BatClampsAndStates) {
  struct Case {
    int pointerX;
    int32_t state;
    int32_t batX;
  } cases[] = {{10, gsMenu, 45},    {630, gsMenu, 595},    {-40, gsServing, 45}, {700, gsServing, 595},
               {45, gsPlaying, 45}, {595, gsPlaying, 595}, {300, gsLoading, 300}};
  // One rig serves all the cases, so what a tick changes carries over; state and brick count are
  // therefore set again each time. The limits 45 and 595 are themselves reachable positions.
  for (const auto& c : cases) {
    rig.form.GameState = c.state;
    rig.form.BricksLeft = 1;
    rig.media.pointer = {c.pointerX, 0};
    Tick();
    EXPECT_EQ(rig.form.BatX, c.batX) << c.pointerX;
  }
}

TEST_F(FrameTest, LoadingIsBlackAndANotReadyDisplayFreezesEverything) {
  rig.form.GameState = gsLoading;
  // Starting from white proves that the black pixels come from the tick and not from an untouched
  // buffer.
  rig.media.back.Fill(0xFFFF);
  Tick();
  EXPECT_EQ(rig.media.presents, 1);
  EXPECT_TRUE(std::all_of(rig.media.back.Pixels(), rig.media.back.Pixels() + 640 * 480, [](uint16_t p) { return p == 0; }));

  rig.form.GameState = gsPlaying;
  rig.form.BallDirection = 5;
  rig.form.BallX = 4;
  // At x 4 the ball is beyond the wall line at 8, so a tick that ran the collision step would move
  // it and play a sound. The present count stays at 1 from the loading frame.
  rig.media.ready = false;
  rig.media.pointer = {500, 0};
  const int32_t batX = rig.form.BatX;
  Tick();
  EXPECT_EQ(rig.form.BatX, batX);
  EXPECT_EQ(rig.form.BallX, 4);
  EXPECT_TRUE(rig.media.sounds.empty());
  EXPECT_EQ(rig.media.presents, 1);
}

TEST_F(FrameTest, ParkedBallStillActsInTheMenu) {
  // A ball left on a wall line sounds every tick; one inside a brick wears it down while serving.
  rig.form.BallX = 5;
  rig.form.BallY = 395;
  rig.form.BallDirection = 0;
  Tick();
  Tick();
  EXPECT_EQ(rig.media.sounds, (Strings{kWallSound, kWallSound}));
  rig.media.sounds.clear();
  // The brick covers (15, 15) to (55, 35), and the ball at (30, 20) overlaps it. Strength 2 lasts
  // two ticks, so the third is silent. The second hit also shows that serving leaves the stored
  // ball position alone.
  rig.SetGrid({"200000000000000"});
  rig.form.GameState = gsServing;
  rig.form.BallX = 30;
  rig.form.BallY = 20;
  rig.form.BallDirection = 6;
  Tick();
  Tick();
  Tick();
  EXPECT_EQ(rig.media.sounds, (Strings{kBrickSound, kBrickSound}));
  EXPECT_EQ(rig.form.BricksLeft, 0);
  // Running out of bricks while serving does not end the level in these ticks; the state stays as
  // it was.
  EXPECT_EQ(rig.form.GameState, gsServing);
  EXPECT_EQ(rig.Texts().back(), "Antal block kvar: 0");
}

}  // namespace
}  // namespace kloss::test
