// Level set-up with its status screens and waits, the level list, and the brick drawing.
#include <string>

#include "LevelFile.h"
#include "MainUnit.h"
#include "SoundEffects.h"
#include "media/Sprite.h"

namespace kloss {

namespace {

constexpr uint32_t kFirstScreenMs = 3000;
constexpr uint32_t kSecondScreenMs = 1000;
constexpr uint32_t kWaitSliceMs = 33;
constexpr int kStatusTextHeight = 48;

}  // namespace

void TForm1::FindLevelFiles() { LevelFiles = ListLevelFiles(DD.ProgramFolder()); }

void TForm1::InitieraNyttSpel(const std::string& fileName) {
  // A key handled during a wait may start another set-up or end the program; keep our own copy.
  const std::string name = fileName;
  GameState = gsLoading;
  BrickCount = 0;
  BricksLeft = 0;

  if (name.empty()) {
    ShowStatusText("Genererar nivå, vänta...");
    LevelCells cells{};
    for (auto& row : cells)
      for (auto& cell : row) cell = static_cast<uint8_t>(LevelRandom.Below(4));  // row by row, as drawn
    FillBricks(cells);
    PumpingDelay(kFirstScreenMs);
    ShowStatusText("Banan generad, initierar...");
  } else {
    // Read the whole file before touching the grid, so a bad file leaves the old level intact.
    // No folder, no level file: never a file of the same name in the current directory.
    const std::string folder = DD.ProgramFolder();
    const std::optional<LevelCells> cells = folder.empty() ? std::nullopt : ReadLevelFile(folder + name);
    if (!cells) {
      LevelSetUpFailed();
      return;
    }
    ShowStatusText("Laddar nivå " + std::to_string(static_cast<int64_t>(LevelIndex) + 1) + ", vänta...");
    FillBricks(*cells);
    PumpingDelay(kFirstScreenMs);
    ShowStatusText("Banan laddad, initierar...");
  }
  PumpingDelay(kSecondScreenMs);
  DD.PlaySoundEffect(kIntroSound, false);
  GameState = gsServing;
}

void TForm1::LevelSetUpFailed() {
  ShowStatusText("Fel vid laddning!");
  PumpingDelay(kFirstScreenMs);
  GameState = gsMenu;
}

void TForm1::FillBricks(const LevelCells& cells) {
  for (int r = 0; r < kBrickRows; ++r) {
    for (int c = 0; c < kBrickColumns; ++c) {
      const int32_t value = cells[r][c];
      Bricks[r][c] = BrickAt(r, c, value);
      if (value != 0) ++BrickCount;
    }
  }
  BricksLeft = BrickCount;
}

void TForm1::ShowStatusText(const std::string& text) {
  if (!DD.DisplayReady()) return;
  Canvas& canvas = DD.BackBufferCanvas();
  canvas.SetBrushColor(Rgb{0, 0, 0});
  canvas.SetBrushStyle(BrushStyle::Solid);
  canvas.FillRect(Rect{0, 0, DD.DisplayWidth(), DD.DisplayHeight()});
  SetTextStyle(canvas, kStatusTextHeight);
  canvas.TextOut(20, 200, text);
  DD.ReleaseCanvas();
  DD.PresentFrame();
}

void TForm1::PumpingDelay(uint32_t milliseconds) {
  const uint32_t start = DD.GetTickCount();
  // Unsigned difference: correct across the wrap of the millisecond counter.
  do {
    DD.Sleep(kWaitSliceMs);
    DD.ProcessMessages();
  } while (DD.GetTickCount() - start <= milliseconds);
}

void TForm1::DrawBricks(Media& display) {
  const Rect source = SpriteRect(Brick1Surface);
  for (const auto& row : Bricks) {
    for (const auto& brick : row) {
      const Sprite* sprite = nullptr;
      switch (brick.Strength) {
        case 1: sprite = Brick1Surface; break;
        case 2: sprite = Brick2Surface; break;
        case 3: sprite = Brick3Surface; break;
        default: continue;  // empty, or hidden until hits bring it down to 3
      }
      display.DrawSprite(brick.X, brick.Y, source, sprite, false);
    }
  }
}

}  // namespace kloss
