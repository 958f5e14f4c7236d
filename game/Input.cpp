// Keys and mouse buttons: the menu choices, leaving a game, and the serve.
#include "MainUnit.h"
#include "media/Sprite.h"

namespace kloss {

namespace {

constexpr char kEsc = 27;

}  // namespace

void TForm1::FormKeyPress(char& key) {
  if (GameState != gsMenu) {
    GameState = gsMenu;  // any character leaves a game, a serve or a set-up's screens
    return;
  }
  switch (key) {
    case kEsc:
    case '9':
      DD.CloseWindow();
      break;
    case '1':
      RandomLevel = false;
      if (LevelIndex >= 0 && static_cast<size_t>(LevelIndex) < LevelFiles.size()) {
        InitieraNyttSpel(LevelFiles[static_cast<size_t>(LevelIndex)]);
      } else {
        // No level files: the same outcome as a missing file, never a random level.
        GameState = gsLoading;
        BrickCount = 0;
        BricksLeft = 0;
        LevelSetUpFailed();
      }
      break;
    case '2':
      RandomLevel = true;
      InitieraNyttSpel("");
      break;
    default:
      break;
  }
}

void TForm1::DDMouseUp(MouseButton button, int, int) {
  if (!DD.DisplayInitialized() || GameState != gsServing) return;
  BallDirection = button == MouseButton::Left ? static_cast<uint8_t>(dirUp + dirLeft)
                                              : static_cast<uint8_t>(dirUp + dirRight);
  const int32_t x = PointerBatX();
  BatX = x;
  BallX = x;
  BallSpeedX = 4;
  BallSpeedY = 5;
  GameState = gsPlaying;
}

}  // namespace kloss
