// The back buffer's text canvas: drawn headless with the system's "Arial" stand-in.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Screens.h"
#include "media/BackBuffer.h"
#include "media/Sprite.h"
#include "sdl/TextCanvas.h"

namespace kloss {
namespace {

// Scan takes each pixel of this value as untouched, so no colour drawn in these tests may convert
// to it.
constexpr uint16_t kBackground = 0x1234;
constexpr uint16_t kGreen = ToRgb565(Rgb{0, 255, 0});

// The box around all changed pixels, with right and bottom exclusive. It starts inside out, so an
// untouched buffer keeps right at -1, which the missing font test relies on.
struct Touched {
  int left = 640, top = 480, right = -1, bottom = -1, green = 0, kept = 0;
};

// The box and the green count cover the whole buffer, so drawing outside the cell shows up. The
// cell only limits `kept`, the background pixels left inside it; pass Rect{} when that count does
// not matter.
Touched Scan(const BackBuffer& back, Rect cell) {
  Touched t;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint16_t p = back.At(x, y);
      const bool inCell = x >= cell.Left && x < cell.Right && y >= cell.Top && y < cell.Bottom;
      if (p == kBackground) {
        t.kept += inCell;
        continue;
      }
      t.left = std::min(t.left, x);
      t.top = std::min(t.top, y);
      t.right = std::max(t.right, x + 1);
      t.bottom = std::max(t.bottom, y + 1);
      // Only an exact match counts, so edge pixels blended with the background are left out.
      t.green += p == kGreen;
    }
  return t;
}

TEST(TextCanvas, DrawsGreenTextInsideItsCellWithoutABox) {
  for (int height : {14, 48}) {
    BackBuffer back;
    back.Fill(kBackground);
    std::vector<std::string> errors;
    TextCanvas canvas(back, [&](const std::string& m) { errors.push_back(m); });
    SetTextStyle(canvas, height);
    // Capitals with a ring reach the top of the cell; g, j and y reach into the descent.
    canvas.TextOut(18, 200, "Åjgy Laddar nivå 1");
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    // The cell runs to the right edge of the buffer because the width of the text depends on the
    // font found.
    const Touched t = Scan(back, Rect{18, 200, 640, 200 + height});
    EXPECT_GE(t.left, 18) << height;
    EXPECT_GE(t.top, 200) << height;
    EXPECT_LE(t.bottom, 200 + height) << height;
    // For heights 14 and 48 the lowest changed row must reach at least 210 and 236; the check on
    // the top allows at most 203 and 212.
    EXPECT_GE(t.bottom, 200 + height * 3 / 4) << "descenders reach the lower part of the cell";
    EXPECT_LE(t.top, 200 + height / 4) << "the ring of Å reaches the upper part of the cell";
    EXPECT_GT(t.green, height) << "solid glyph pixels are pure green";
    EXPECT_GT(t.kept, 0) << "clear brush: the background shows between the letters";
  }
}

TEST(TextCanvas, SolidBrushBoxesTheTextAndFillsRectangles) {
  BackBuffer back;
  back.Fill(kBackground);
  TextCanvas canvas(back);
  SetTextStyle(canvas, 14);
  canvas.SetBrushStyle(BrushStyle::Solid);
  canvas.SetBrushColor(Rgb{0, 0, 255});
  canvas.TextOut(10, 10, "Hej");
  // A cell of height 14 from y 10 covers rows 10 to 23. These checks take its first and last row
  // and the first row below it.
  EXPECT_EQ(back.At(10, 10), ToRgb565(Rgb{0, 0, 255}));
  EXPECT_EQ(back.At(10, 23), ToRgb565(Rgb{0, 0, 255}));
  EXPECT_EQ(back.At(10, 24), kBackground);

  canvas.SetBrushColor(Rgb{0, 0, 0});
  // The rectangle reaches past all four edges, so it has to be clipped to the buffer.
  canvas.FillRect(Rect{-5, -5, 700, 500});
  EXPECT_EQ(Scan(back, Rect{}).right, 640);
  EXPECT_EQ(back.At(639, 479), 0);
  // A clear brush fills nothing.
  canvas.SetBrushStyle(BrushStyle::Clear);
  // The buffer is black by now, so white at (5, 5) would give away a fill.
  canvas.SetBrushColor(Rgb{255, 255, 255});
  canvas.FillRect(Rect{0, 0, 640, 480});
  EXPECT_EQ(back.At(5, 5), 0);
}

TEST(TextCanvas, TextPartlyOutsideTheBufferIsClipped) {
  BackBuffer back;
  back.Fill(kBackground);
  TextCanvas canvas(back);
  SetTextStyle(canvas, 48);
  // The first two points leave part of the text visible and the last two none of it. One canvas
  // takes them all, so each draw must leave it usable for the next.
  for (Point p : {Point{-30, -20}, Point{600, 460}, Point{5000, 5000}, Point{-5000, 10}}) canvas.TextOut(p.X, p.Y, "WWWW");
  EXPECT_GT(Scan(back, Rect{}).green, 0);
}

TEST(TextCanvas, MissingFontIsReportedOnceAndNothingIsDrawn) {
  BackBuffer back;
  back.Fill(kBackground);
  std::vector<std::string> errors;
  // The third argument replaces the font search; its empty path means that no font was found.
  TextCanvas canvas(back, [&](const std::string& m) { errors.push_back(m); },
                    [](const std::string&, bool) { return std::string(); });
  SetTextStyle(canvas, 14);
  canvas.TextOut(10, 10, "Antal block kvar: 3");
  // Another text on the same canvas, so a report for each draw would give two errors.
  canvas.TextOut(10, 10, "Antal block kvar: 2");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Arial"), std::string::npos);
  EXPECT_EQ(Scan(back, Rect{}).right, -1);
}

TEST(TextCanvas, FontconfigFindsAnArialStandInButNoGenericFallback) {
  EXPECT_NE(LocateFontWithFontconfig("Arial", true), "");
  // Fontconfig itself offers a default for a family it does not know; the function must return an
  // empty path instead.
  EXPECT_EQ(LocateFontWithFontconfig("No Such Face Klossbana", false), "");
}

// The package ships its font beside the program: a fitting file there wins over the system's copy;
// files of another weight or face, damaged fonts and a pipe named like a font are passed over.
TEST(TextCanvas, FontBesideTheProgramComesFirst) {
  // With no such folder the search falls through to the system, which gives the path the later
  // checks compare with.
  const std::string system = LocateFontPreferring("/nonexistent/", "Arial", true);
  ASSERT_NE(system, "");
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "klossbana-fonts";
  // Leftovers of an interrupted run would make mkfifo fail, since it refuses an existing name.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "a-damaged.ttf") << "not a font";
  // Opening a pipe for reading waits for a writer, so a search that opened it like a file would
  // hang here.
  ASSERT_EQ(mkfifo((folder / "b-pipe.ttf").c_str(), 0600), 0);
  EXPECT_EQ(LocateFontPreferring(folder.string(), "Arial", true), system);

  const std::filesystem::path shipped = folder / "c-shipped.TTF";
  // A copy of the system's font has the right face and weight, so only the path tells which one
  // was chosen. Its upper-case extension must be accepted too.
  std::filesystem::copy_file(system, shipped);
  EXPECT_EQ(LocateFontPreferring(folder.string(), "Arial", true), shipped.string());
  EXPECT_NE(LocateFontPreferring(folder.string(), "Arial", false), shipped.string());  // bold only
  EXPECT_EQ(LocateFontPreferring(folder.string(), "No Such Face Klossbana", true), "");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kloss
