// The picture scaler: exact pixels at whole factors, sharp blocks with blended seams otherwise,
// black bars left alone, and a frame sent as its changed areas equal to the same frame sent whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "media/BackBuffer.h"
#include "sdl/Scaler.h"

namespace kloss::test {
namespace {

constexpr int kW = BackBuffer::kWidth;
constexpr int kH = BackBuffer::kHeight;
const Rect kWhole{0, 0, kW, kH};

struct Window {
  Window(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0xDEAD) {
    scaler.Configure(FitPicture(w, h));
  }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  int width, height;
  std::vector<uint32_t> pixels;
  Scaler scaler;
};

std::vector<uint16_t> Noise(uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint16_t> picture(static_cast<size_t>(kW) * kH);
  for (auto& p : picture) p = static_cast<uint16_t>(random());
  return picture;
}

TEST(Scaler, AWholeFactorRepeatsEachPixelExactly) {
  Window window(1280, 960);
  std::vector<uint16_t> picture = Noise(1);
  EXPECT_EQ(window.scaler.Render(picture.data(), kWhole, window.pixels.data(), window.width), (Rect{0, 0, 1280, 960}));
  // 0xF800 is pure red: 0x00FF0000 once expanded.
  picture[static_cast<size_t>(7) * kW + 5] = 0xF800;
  window.scaler.Render(picture.data(), Rect{5, 7, 6, 8}, window.pixels.data(), window.width);
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) EXPECT_EQ(window.At(10 + dx, 14 + dy), 0x00FF0000u);
}

TEST(Scaler, OtherFactorsSmoothButKeepFlatColoursAndTheBars) {
  Window window(1920, 1080);  // picture 1440x1080 at x 240, factor 2.25
  const std::vector<uint16_t> white(static_cast<size_t>(kW) * kH, 0xFFFF);
  EXPECT_EQ(window.scaler.Render(white.data(), kWhole, window.pixels.data(), window.width),
            (Rect{240, 0, 1680, 1080}));
  EXPECT_EQ(window.At(240, 0), 0x00FFFFFFu);
  EXPECT_EQ(window.At(1679, 1079), 0x00FFFFFFu);
  EXPECT_EQ(window.At(239, 500), 0xDEADu) << "left bar untouched";
  EXPECT_EQ(window.At(1680, 500), 0xDEADu) << "right bar untouched";

  // A black pixel in white stays a black block, its seams between black and white.
  std::vector<uint16_t> dot = white;
  dot[static_cast<size_t>(240) * kW + 320] = 0;
  window.scaler.Render(dot.data(), kWhole, window.pixels.data(), window.width);
  const uint32_t centre = window.At(240 + 320 * 9 / 4 + 1, 240 * 9 / 4 + 1);
  EXPECT_EQ(centre, 0u) << "the middle of the block is the picture's own black";
  EXPECT_GT(window.At(240 + 321 * 9 / 4 + 1, 240 * 9 / 4 + 1) & 0xFF, centre & 0xFF);
}

TEST(Scaler, ChangedAreasSentAloneGiveTheSameWindowAsTheWholeFrame) {
  for (const auto& size : {std::pair{1024, 768}, std::pair{1920, 1080}, std::pair{1280, 960}, std::pair{640, 480}}) {
    Window incremental(size.first, size.second), whole(size.first, size.second);
    const std::vector<uint16_t> before = Noise(2);
    std::vector<uint16_t> after = before;
    // A moved ball, a changed counter digit and one pixel at each corner.
    for (int y = 300; y < 316; ++y)
      for (int x = 100; x < 116; ++x) after[static_cast<size_t>(y) * kW + x] ^= 0x1234;
    for (int y = 450; y < 464; ++y)
      for (int x = 150; x < 160; ++x) after[static_cast<size_t>(y) * kW + x] = 0x07E0;
    for (auto [x, y] : {std::pair{0, 0}, std::pair{kW - 1, 0}, std::pair{0, kH - 1}, std::pair{kW - 1, kH - 1}})
      after[static_cast<size_t>(y) * kW + x] ^= 0xFFFF;

    incremental.scaler.Render(before.data(), kWhole, incremental.pixels.data(), incremental.width);
    const std::vector<Rect> areas = ChangedAreas(after.data(), before.data());
    ASSERT_FALSE(areas.empty());
    for (const Rect& area : areas) incremental.scaler.Render(after.data(), area, incremental.pixels.data(), incremental.width);
    whole.scaler.Render(after.data(), kWhole, whole.pixels.data(), whole.width);
    EXPECT_EQ(incremental.pixels, whole.pixels) << size.first << "x" << size.second;
  }
}

TEST(Scaler, AnUnchangedPictureHasNoChangedAreas) {
  const std::vector<uint16_t> picture = Noise(3);
  EXPECT_TRUE(ChangedAreas(picture.data(), picture.data()).empty());
}

}  // namespace
}  // namespace kloss::test

namespace kloss::test {
namespace {

// The scaled pixels of a noisy picture, whole and in parts, pinned by digest at the sizes the
// game meets: any change to the seams' weights shows.
TEST(Scaler, ScaledPixelsStayAsTheyWere) {
  struct Case {
    int w, h;
    uint64_t digest;
  };
  const std::vector<Case> cases = {
      {1024, 768, 9300153786624697727ull}, {1920, 1080, 4019877071463178852ull},
      {3840, 2160, 11221689025214527568ull}, {800, 450, 8074800312593860477ull},
      {1280, 960, 2138433050616800105ull}};
  const std::vector<uint16_t> picture = Noise(7);
  for (const auto& c : cases) {
    Window window(c.w, c.h);
    window.scaler.Render(picture.data(), kWhole, window.pixels.data(), c.w);
    const std::vector<uint32_t> whole = window.pixels;
    std::fill(window.pixels.begin(), window.pixels.end(), 0xDEAD);
    for (const Rect& part : {Rect{0, 0, 333, 17}, Rect{200, 100, 217, 116}, Rect{600, 400, 640, 480}})
      window.scaler.Render(picture.data(), part, window.pixels.data(), c.w);
    uint64_t digest = 14695981039346656037ull;
    const std::vector<uint32_t>& parts = window.pixels;
    for (const std::vector<uint32_t>* pixels : {&whole, &parts})
      for (uint32_t p : *pixels) digest = (digest ^ p) * 1099511628211ull;
    EXPECT_EQ(digest, c.digest) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace kloss::test
