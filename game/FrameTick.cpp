// The frame tick: bat to the pointer, physics, lost ball and cleared level, one full frame
// (its screens are drawn in Screens.cpp).
#include <string>

#include "MainUnit.h"
#include "SoundEffects.h"
#include "media/Sprite.h"

namespace kloss {

int32_t TForm1::PointerBatX() {
  const int32_t half = SpriteWidth(BatSurface) / 2;
  int32_t x = DD.PointerPosition().X;
  if (x < half) x = half;
  if (x > DD.DisplayWidth() - half) x = DD.DisplayWidth() - half;
  return x;
}

Rect TForm1::BatTopEdge() const {
  const int32_t half = SpriteWidth(BatSurface) / 2;
  return Rect{BatX - half, kBatRow, BatX + half, kBatRow + 1};
}

void TForm1::DXTimerTimer(int) {
  if (!DD.DisplayReady()) return;

  BatX = PointerBatX();
  const Rect bat = BatTopEdge();

  // The physics runs in every state: a parked ball still meets walls, the bat and bricks.
  if (!CollisionStep(BallSurface, DD, bat, BallSpeedX, BallX, BallY, BallDirection)) {
    DD.PlaySoundEffect(kGameOverSound, false);
    GameState = gsMenu;
    BallY = kServeRow;
  }

  if (GameState == gsPlaying)
    MoveBall(BallX, BallY, BallDirection, static_cast<uint8_t>(BallSpeedX), static_cast<uint8_t>(BallSpeedY));

  if (BricksLeft == 0 && GameState == gsPlaying) {
    GameState = gsMenu;
    if (LevelIndex < static_cast<int32_t>(LevelFiles.size()) - 1 && !RandomLevel) {
      ++LevelIndex;
      BallX = kStartColumn;
      BallY = kServeRow;
      BatX = kStartColumn;
      InitieraNyttSpel(LevelFiles[static_cast<size_t>(LevelIndex)]);
    }
  }

  if (!DD.DisplayReady()) return;
  DD.FillBackBuffer(0);
  switch (GameState) {
    case gsMenu: DrawMenuScreen(); break;
    case gsServing: DrawServingScreen(); break;
    case gsPlaying: DrawPlayingScreen(); break;
    default: break;  // a set-up in progress shows black
  }
  DD.PresentFrame();
}

bool TForm1::TickChangesNothing() {
  // Play moves the ball; a state without a screen of its own is left to the tick. Sprites that
  // are not there (between the display's events) are left to it too.
  if ((GameState != gsMenu && GameState != gsServing) || BatSurface == nullptr || BallSurface == nullptr) return false;
  if (PointerBatX() != BatX) return false;
  return !BallTouchesAnything(BallSurface, BatTopEdge(), BallX, BallY);
}

}  // namespace kloss
