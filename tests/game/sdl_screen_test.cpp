// The full-screen window's pure choices: its place on a screen of any size, and the visual it is
// made in on screens of every depth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdl/FullScreen.h"

namespace kloss {
namespace {

// Each side is limited to 16384 by itself and centred on its own axis. A width of 17000 leaves
// 616, so the window starts at 308; a height of 20001 leaves 3617, halved and rounded down to
// 1808. The screen's own origin is added on top, as for the one at 100, 50.
TEST(CoveringArea, TheScreenItselfOrTheLargestWindowCentredOnIt) {
  struct Case {
    Area screen;
    Area window;
  };
  const std::vector<Case> cases = {
      {{0, 0, 1024, 768}, {0, 0, 1024, 768}},
      {{0, 0, 640, 400}, {0, 0, 640, 400}},  // smaller than the picture: the window still covers it
      {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}},
      {{0, 0, 16384, 16384}, {0, 0, 16384, 16384}},
      {{0, 0, 17000, 1000}, {308, 0, 16384, 1000}},
      {{0, 0, 1000, 20001}, {0, 1808, 1000, 16384}},
      {{100, 50, 32768, 32768}, {100 + 8192, 50 + 8192, 16384, 16384}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CoveringArea(c.screen.X, c.screen.Y, c.screen.W, c.screen.H), c.window)
        << c.screen.W << "x" << c.screen.H << "+" << c.screen.X << "+" << c.screen.Y;
}

// The X protocol's numbers for these visual classes.
constexpr int kPseudoColor = 3, kTrueColor = 4, kDirectColor = 5;

VisualOffer Offer(uint32_t id, int depth, int bpp, int visualClass, uint32_t r, uint32_t g, uint32_t b) {
  VisualOffer v;
  v.Id = id;
  v.Depth = depth;
  v.BitsPerPixel = bpp;
  v.Class = visualClass;
  v.Red = r;
  v.Green = g;
  v.Blue = b;
  return v;
}

// Ten bits for each colour, where the 24-bit visuals have eight.
const VisualOffer kDeep = Offer(0x21, 30, 32, kTrueColor, 0x3FF00000, 0xFFC00, 0x3FF);
const VisualOffer kDeepDirect = Offer(0x22, 30, 32, kDirectColor, 0x3FF00000, 0xFFC00, 0x3FF);
// The same colour masks as kRgb; only the depth of 32 tells that eight more bits belong to the
// pixel.
const VisualOffer kArgb = Offer(0x60, 32, 32, kTrueColor, 0xFF0000, 0xFF00, 0xFF);
const VisualOffer kRgb = Offer(0x70, 24, 32, kTrueColor, 0xFF0000, 0xFF00, 0xFF);
const VisualOffer kRgbDirect = Offer(0x71, 24, 32, kDirectColor, 0xFF0000, 0xFF00, 0xFF);
const VisualOffer kBgr = Offer(0x72, 24, 32, kTrueColor, 0xFF, 0xFF00, 0xFF0000);
// Depth 24 like kRgb, but its pixels take three bytes instead of four, which is why it is never
// chosen.
const VisualOffer kPacked24 = Offer(0x73, 24, 24, kTrueColor, 0xFF0000, 0xFF00, 0xFF);
const VisualOffer k565 = Offer(0x80, 16, 16, kTrueColor, 0xF800, 0x7E0, 0x1F);
const VisualOffer kPalette = Offer(0x90, 8, 8, kPseudoColor, 0, 0, 0);

TEST(ChooseVisual, KeepsWhatSdlCanWriteAndElseTakesA24Then32BitTrueColorVisual) {
  struct Case {
    const char* screen;
    std::vector<VisualOffer> offers;
    uint32_t current;
    // The Id of the visual to use, or 0 when none will do.
    uint32_t chosen;
  };
  const std::vector<Case> cases = {
      {"24-bit, the usual", {kRgb, kArgb}, kRgb.Id, kRgb.Id},
      {"24-bit DirectColor default (SDL's pick for gamma)", {kRgbDirect, kRgb}, kRgbDirect.Id, kRgbDirect.Id},
      {"16-bit: SDL converts", {k565, kArgb}, k565.Id, k565.Id},
      {"24-bit BGR: SDL converts", {kBgr, kRgb}, kBgr.Id, kBgr.Id},
      {"30-bit with a 32-bit visual only", {kDeep, kDeepDirect, kArgb}, kDeep.Id, kArgb.Id},
      {"30-bit with both: 24 bits first", {kDeep, kArgb, kRgb}, kDeep.Id, kRgb.Id},
      {"30-bit, never a DirectColor one chosen", {kDeep, kRgbDirect, kArgb}, kDeep.Id, kArgb.Id},
      {"30-bit, never packed 24-bit pixels", {kDeep, kPacked24}, kDeep.Id, 0},
      {"30-bit and nothing else", {kDeep, kDeepDirect}, kDeep.Id, 0},
      {"8-bit with a TrueColor visual beside", {kPalette, kRgb}, kPalette.Id, kRgb.Id},
      {"8-bit only", {kPalette}, kPalette.Id, 0},
      {"a current visual not listed", {kArgb}, 0x1234, kArgb.Id},
  };
  // Being kept and being chosen follow different rules: a DirectColor or BGR visual stays if it is
  // the current one, but kRgbDirect is passed over when a replacement is sought. Depth decides
  // before list order, so kRgb wins although kArgb is listed ahead of it.
  for (const Case& c : cases) EXPECT_EQ(ChooseVisual(c.offers, c.current), c.chosen) << c.screen;
}

TEST(ChooseVisual, ThePictureLessScreenIsNamed) {
  // The depth and class named in brackets are those of the visual passed in, the screen's own.
  EXPECT_EQ(NoVisualText(kPalette), "the screen offers no TrueColor visual of 24 or 32 bits (its own is 8-bit PseudoColor)");
  EXPECT_EQ(NoVisualText(kDeep), "the screen offers no TrueColor visual of 24 or 32 bits (its own is 30-bit TrueColor)");
}

}  // namespace
}  // namespace kloss
