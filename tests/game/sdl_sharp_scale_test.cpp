// Sharp scaling: each picture pixel a block of whole window pixels, a seam between two blocks at
// most one window pixel wide and blending only those two, nearest-neighbour at whole factors; and
// the scaled window right at any window size, however often the size changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "media/BackBuffer.h"
#include "sdl/Scaler.h"

namespace kloss::test {
namespace {

constexpr int kW = BackBuffer::kWidth;
constexpr int kH = BackBuffer::kHeight;

struct Expect {
  int32_t first, second;
  uint32_t weight;
};

// The first window pixels at the factors of common screens, worked out by hand from the rule: the
// picture enlarged by the whole factor at or above (2, 3, 5), sampled linearly at the window
// pixels' centres.
TEST(SharpScale, FirstWeightsAtCommonFactors) {
  struct Case {
    int out, in;
    std::vector<Expect> taps;
  };
  const std::vector<Case> cases = {
      // 1.6 (1366x768): 1280 enlarged pixels over 1024, samples at 0.125, 1.375, 2.625, ...
      {1024, 640, {{0, 0, 0}, {0, 1, 96}, {1, 1, 0}, {1, 2, 224}, {2, 3, 32}, {3, 3, 0}, {3, 4, 160}, {4, 4, 0}}},
      {768, 480, {{0, 0, 0}, {0, 1, 96}, {1, 1, 0}, {1, 2, 224}, {2, 3, 32}, {3, 3, 0}, {3, 4, 160}, {4, 4, 0}}},
      // 2.25 (1920x1080): 1920 over 1440, samples at 0.17, 1.5, 2.83, 4.17, ...
      {1440, 640, {{0, 0, 0}, {0, 0, 0}, {0, 1, 213}, {1, 1, 0}, {1, 2, 128}, {2, 2, 0}, {2, 3, 43}, {3, 3, 0}, {3, 3, 0}}},
      {1080, 480, {{0, 0, 0}, {0, 0, 0}, {0, 1, 213}, {1, 1, 0}, {1, 2, 128}, {2, 2, 0}, {2, 3, 43}, {3, 3, 0}, {3, 3, 0}}},
      // 4.5 (3840x2160): 3200 over 2880, samples at 0.06, 1.17, ..., 4.5, ...
      {2880, 640, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 128}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {2, 2, 0}}},
      // Whole factors: nearest-neighbour.
      {1280, 640, {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 2, 0}}},
      {1440, 480, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {2, 2, 0}}},
  };
  for (const Case& c : cases) {
    const std::vector<Scaler::Tap> taps = Scaler::Taps(c.out, c.in);
    ASSERT_EQ(taps.size(), static_cast<size_t>(c.out));
    for (size_t o = 0; o < c.taps.size(); ++o) {
      EXPECT_EQ(taps[o].First, c.taps[o].first) << c.out << "/" << c.in << " pixel " << o;
      EXPECT_EQ(taps[o].Second, c.taps[o].second) << c.out << "/" << c.in << " pixel " << o;
      EXPECT_EQ(taps[o].Weight, c.taps[o].weight) << c.out << "/" << c.in << " pixel " << o;
    }
  }
}

// Over every window pixel of an axis: each one is a single picture pixel, the one its centre lies
// in, or lies on a seam (the boundary between two picture pixels crosses it) and blends exactly
// those two; no seam is wider than one window pixel and no picture pixel is skipped. At a whole
// factor each picture pixel is repeated factor times.
TEST(SharpScale, EveryWindowPixelIsOnePicturePixelOrASeamOfTwo) {
  struct Case {
    int out, in;
  };
  const std::vector<Case> cases = {{1024, 640}, {768, 480},  {1440, 640}, {1080, 480}, {2880, 640}, {2160, 480},
                                   {1280, 640}, {960, 480},  {1920, 640}, {1440, 480}, {640, 480},  {641, 640},
                                   {1001, 640}, {750, 480},  {1919, 640}, {4799, 480}, {7680, 640}};
  for (const Case& c : cases) {
    const std::string at = std::to_string(c.out) + "/" + std::to_string(c.in);
    const std::vector<Scaler::Tap> taps = Scaler::Taps(c.out, c.in);
    ASSERT_EQ(taps.size(), static_cast<size_t>(c.out)) << at;
    std::vector<int> blendsAtSeam(static_cast<size_t>(c.in), 0);
    const bool whole = c.out % c.in == 0;
    for (int o = 0; o < c.out; ++o) {
      const Scaler::Tap& t = taps[static_cast<size_t>(o)];
      ASSERT_GE(t.First, 0) << at << " pixel " << o;
      ASSERT_LT(t.Second, c.in) << at << " pixel " << o;
      // In units of 1 / in window pixels: window pixel o spans [o, o + 1) * in, picture pixel p
      // spans [p, p + 1) * out.
      const int64_t left = int64_t{o} * c.in, right = (int64_t{o} + 1) * c.in;
      if (t.Weight == 0) {
        ASSERT_EQ(t.Second, t.First) << at << " pixel " << o;
        // Its centre lies in that picture pixel.
        const int64_t centre2 = (2 * int64_t{o} + 1) * c.in;
        EXPECT_LE(2 * int64_t{t.First} * c.out, centre2) << at << " pixel " << o;
        EXPECT_LT(centre2, 2 * (int64_t{t.First} + 1) * c.out) << at << " pixel " << o;
        if (whole) {
          EXPECT_EQ(t.First, o / (c.out / c.in)) << at << " pixel " << o;
        }
      } else {
        EXPECT_FALSE(whole) << at << " pixel " << o << " blends at a whole factor";
        ASSERT_EQ(t.Second, t.First + 1) << at << " pixel " << o;
        // The boundary between the two lies inside the window pixel.
        const int64_t seam = (int64_t{t.First} + 1) * c.out;
        EXPECT_LT(left, seam) << at << " pixel " << o;
        EXPECT_LT(seam, right) << at << " pixel " << o;
        ++blendsAtSeam[static_cast<size_t>(t.First)];
      }
      if (o > 0) {
        const Scaler::Tap& before = taps[static_cast<size_t>(o) - 1];
        // Nothing skipped: each window pixel starts where the last one ended or one further.
        EXPECT_GE(t.First, before.First) << at << " pixel " << o;
        EXPECT_LE(t.First, before.Second + 1) << at << " pixel " << o;
      }
    }
    EXPECT_EQ(taps.front().First, 0) << at;
    EXPECT_EQ(taps.back().Second, c.in - 1) << at;
    for (int p = 0; p < c.in; ++p) EXPECT_LE(blendsAtSeam[static_cast<size_t>(p)], 1) << at << " seam after " << p;
  }
}

// Smaller windows than the picture (or one pixel): every sample inside the picture, in order.
TEST(SharpScale, SmallWindowsSampleInsideThePicture) {
  for (int out : {1, 2, 3, 7, 320, 333, 479, 639}) {
    for (int in : {kW, kH}) {
      const std::vector<Scaler::Tap> taps = Scaler::Taps(out, in);
      ASSERT_EQ(taps.size(), static_cast<size_t>(out));
      for (size_t o = 0; o < taps.size(); ++o) {
        EXPECT_GE(taps[o].First, 0) << out << "/" << in;
        EXPECT_LT(taps[o].Second, in) << out << "/" << in;
        EXPECT_TRUE(taps[o].Second == taps[o].First || taps[o].Second == taps[o].First + 1) << out << "/" << in;
        EXPECT_LE(taps[o].Weight, 255u);
        if (o > 0) {
          EXPECT_GE(taps[o].First, taps[o - 1].First) << out << "/" << in;
        }
      }
    }
  }
  EXPECT_TRUE(Scaler::Taps(0, kW).empty());
}

std::vector<uint16_t> Noise(uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint16_t> picture(static_cast<size_t>(kW) * kH);
  for (auto& p : picture) p = static_cast<uint16_t>(random());
  return picture;
}

uint32_t Channel(uint16_t c, int which) {
  const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return which == 0 ? (r << 3 | r >> 2) : which == 1 ? (g << 2 | g >> 4) : (b << 3 | b >> 2);
}

// The window as its taps say it should be, worked out per pixel in floating point, against the
// scaler's window: off the seams exactly the picture's pixel, on them within rounding; the bars
// untouched. Windows are exactly their size, so a write outside shows under the sanitizer.
void ExpectWindowRight(const std::vector<uint16_t>& picture, const std::vector<uint32_t>& window, int w, int h,
                       const std::string& at) {
  const Viewport v = FitPicture(w, h);
  const std::vector<Scaler::Tap> columns = Scaler::Taps(v.W, kW), rows = Scaler::Taps(v.H, kH);
  int wrong = 0;
  for (int y = 0; y < h && wrong < 5; ++y) {
    for (int x = 0; x < w && wrong < 5; ++x) {
      const uint32_t got = window[static_cast<size_t>(y) * w + x];
      if (x < v.X || x >= v.X + v.W || y < v.Y || y >= v.Y + v.H) {
        if (got != 0xDEADu) ++wrong, ADD_FAILURE() << at << ": bar pixel " << x << "," << y << " written";
        continue;
      }
      const Scaler::Tap& cx = columns[static_cast<size_t>(x - v.X)];
      const Scaler::Tap& cy = rows[static_cast<size_t>(y - v.Y)];
      const double wx = cx.Weight / 256.0, wy = cy.Weight / 256.0;
      auto at_ = [&](int32_t sx, int32_t sy) { return picture[static_cast<size_t>(sy) * kW + sx]; };
      for (int ch = 0; ch < 3; ++ch) {
        const double top = Channel(at_(cx.First, cy.First), ch) * (1 - wx) + Channel(at_(cx.Second, cy.First), ch) * wx;
        const double bottom = Channel(at_(cx.First, cy.Second), ch) * (1 - wx) + Channel(at_(cx.Second, cy.Second), ch) * wx;
        const double want = top * (1 - wy) + bottom * wy;
        const double have = (got >> (16 - 8 * ch)) & 0xFF;
        const double slack = cx.Weight == 0 && cy.Weight == 0 ? 0 : 2;
        if (std::abs(have - want) > slack) {
          ++wrong;
          ADD_FAILURE() << at << ": pixel " << x << "," << y << " channel " << ch << " is " << have << ", not " << want;
          break;
        }
      }
    }
  }
}

TEST(SharpScale, WindowsOfAnySizeAreRightAndNothingOutsideIsTouched) {
  const std::vector<uint16_t> picture = Noise(11);
  for (const auto& [w, h] : {std::pair{1366, 768}, std::pair{1920, 1080}, std::pair{1280, 960}, std::pair{1001, 751},
                             std::pair{641, 481}, std::pair{639, 479}, std::pair{320, 200}, std::pair{7, 5},
                             std::pair{1, 1}, std::pair{1, 480}, std::pair{640, 1}, std::pair{3, 2000}}) {
    Scaler scaler;
    scaler.Configure(FitPicture(w, h));
    std::vector<uint32_t> window(static_cast<size_t>(w) * h, 0xDEAD);
    scaler.Render(picture.data(), Rect{0, 0, kW, kH}, window.data(), w);
    ExpectWindowRight(picture, window, w, h, std::to_string(w) + "x" + std::to_string(h));
  }
}

// The window's size changing between frames, and a frame cut in two by a change: the scaler
// set up again gives what a new one gives, in the new window only.
TEST(SharpScale, ASizeChangeBetweenPartsOfAFrameGivesTheNewWindowWhole) {
  const std::vector<uint16_t> first = Noise(12), second = Noise(13);
  Scaler scaler;
  const std::vector<std::pair<int, int>> sizes = {{1920, 1080}, {1, 1}, {1366, 768}, {639, 479}, {3840, 2160}, {1001, 751}};
  for (size_t i = 0; i + 1 < sizes.size(); ++i) {
    const auto [w0, h0] = sizes[i];
    const auto [w1, h1] = sizes[i + 1];
    std::vector<uint32_t> before(static_cast<size_t>(w0) * h0, 0xDEAD), after(static_cast<size_t>(w1) * h1, 0xDEAD);
    scaler.Configure(FitPicture(w0, h0));
    scaler.Render(first.data(), Rect{0, 0, kW, kH}, before.data(), w0);
    scaler.Render(second.data(), Rect{0, 0, kW, 200}, before.data(), w0);  // half a frame, then the change
    scaler.Configure(FitPicture(w1, h1));
    scaler.Render(second.data(), Rect{0, 200, kW, kH}, after.data(), w1);
    scaler.Render(second.data(), Rect{0, 0, kW, 200}, after.data(), w1);
    ExpectWindowRight(second, after, w1, h1, std::to_string(w0) + "x" + std::to_string(h0) + " to " +
                                                 std::to_string(w1) + "x" + std::to_string(h1));
  }
}

// A window whose visual has alpha (a 32-bit one on a deep-colour screen) must be opaque, or a
// compositor shows the desktop through the game: every pixel written carries the alpha, seams
// too, and the colours are those of a window without alpha.
TEST(SharpScale, AnOpaqueWindowGetsItsAlphaInEveryPixelWritten) {
  const std::vector<uint16_t> picture = Noise(14);
  for (const auto& [w, h] : {std::pair{1366, 768}, std::pair{1920, 1080}, std::pair{1280, 960}, std::pair{7, 5}}) {
    Scaler plain, opaque;
    plain.Configure(FitPicture(w, h));
    opaque.Configure(FitPicture(w, h), 0xFF000000);
    std::vector<uint32_t> a(static_cast<size_t>(w) * h, 0), b(static_cast<size_t>(w) * h, 0);
    const Rect wrote = plain.Render(picture.data(), Rect{0, 0, kW, kH}, a.data(), w);
    opaque.Render(picture.data(), Rect{0, 0, kW, kH}, b.data(), w);
    int wrong = 0;
    for (int y = wrote.Top; y < wrote.Bottom && wrong == 0; ++y)
      for (int x = wrote.Left; x < wrote.Right && wrong == 0; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        if (b[i] != (a[i] | 0xFF000000)) {
          ++wrong;
          ADD_FAILURE() << w << "x" << h << ": pixel " << x << "," << y << " is " << std::hex << b[i];
        }
      }
  }
}

}  // namespace
}  // namespace kloss::test
