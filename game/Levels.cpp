// Level set-up with its waits, and the level list.
#include <string>

#include "LevelFile.h"
#include "MainUnit.h"
#include "SoundEffects.h"

namespace kloss {

namespace {

constexpr uint32_t kFirstScreenMs = 3000;
constexpr uint32_t kSecondScreenMs = 1000;
constexpr uint32_t kWaitSliceMs = 33;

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

void TForm1::PumpingDelay(uint32_t milliseconds) {
  const uint32_t start = DD.GetTickCount();
  // Unsigned difference: correct across the wrap of the millisecond counter. A window closed
  // meanwhile (a quit signal, say) ends the wait: the program is on its way out.
  do {
    DD.Sleep(kWaitSliceMs);
    DD.ProcessMessages();
  } while (DD.GetTickCount() - start <= milliseconds && !DD.WindowClosed());
}

}  // namespace kloss
