// The frame tick: bat to the pointer, physics, lost ball and cleared level, one full frame.
#include <string>

#include "MainUnit.h"
#include "SoundEffects.h"
#include "media/Sprite.h"

namespace kloss {

namespace {

constexpr int kStripY = 430;
constexpr int kSmallTextHeight = 14;  // the menu lines and the counter

}  // namespace

void SetTextStyle(Canvas& canvas, int cellHeight) {
  canvas.SetBrushStyle(BrushStyle::Clear);
  canvas.SetFontName("Arial");
  canvas.SetFontHeight(cellHeight);
  canvas.SetFontColor(Rgb{0, 255, 0});
  canvas.SetFontBold(true);
}

int32_t TForm1::PointerBatX() {
  const int32_t half = SpriteWidth(BatSurface) / 2;
  int32_t x = DD.PointerPosition().X;
  if (x < half) x = half;
  if (x > DD.DisplayWidth() - half) x = DD.DisplayWidth() - half;
  return x;
}

void TForm1::DXTimerTimer(int) {
  if (!DD.DisplayReady()) return;

  const int32_t batHalf = SpriteWidth(BatSurface) / 2;
  BatX = PointerBatX();
  const Rect bat{BatX - batHalf, kBatRow, BatX + batHalf, kBatRow + 1};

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

void TForm1::DrawMenuScreen() {
  DD.DrawSprite(DD.DisplayWidth() / 2 - SpriteWidth(LogoSurface) / 2,
                DD.DisplayHeight() / 2 - SpriteHeight(LogoSurface) / 2, SpriteRect(LogoSurface), LogoSurface,
                false);
  Canvas& canvas = DD.BackBufferCanvas();
  SetTextStyle(canvas, kSmallTextHeight);
  canvas.TextOut(10, 50, "1. Starta ifrån bana 1  (Antal banor: " + std::to_string(LevelFiles.size()) + ")");
  canvas.TextOut(10, 70, "2. Generera en slumpad bana & spela");
  canvas.TextOut(10, 100, "9. Avsluta");
  DD.ReleaseCanvas();
}

void TForm1::DrawServingScreen() {
  // The ball rests on the bat whatever its stored position.
  DD.DrawSprite(BatX - SpriteWidth(BallSurface) / 2, kServeRow, SpriteRect(BallSurface), BallSurface, true);
  DD.DrawSprite(BatX - SpriteWidth(BatSurface) / 2, kBatRow, SpriteRect(BatSurface), BatSurface, true);
  DrawBricks(DD);
  DD.DrawSprite(0, kStripY, SpriteRect(BottomSurface), BottomSurface, false);
  DrawBrickCounter();
}

void TForm1::DrawPlayingScreen() {
  DD.DrawSprite(BatX - SpriteWidth(BatSurface) / 2, kBatRow, SpriteRect(BatSurface), BatSurface, true);
  DrawBricks(DD);
  DD.DrawSprite(BallX - SpriteWidth(BallSurface) / 2, BallY - SpriteHeight(BallSurface) / 2,
                SpriteRect(BallSurface), BallSurface, true);
  DD.DrawSprite(0, kStripY, SpriteRect(BottomSurface), BottomSurface, false);
  DrawBrickCounter();
}

void TForm1::DrawBrickCounter() {
  Canvas& canvas = DD.BackBufferCanvas();
  SetTextStyle(canvas, kSmallTextHeight);
  canvas.TextOut(18, 450, "Antal block kvar: " + std::to_string(BricksLeft));
  DD.ReleaseCanvas();
}

}  // namespace kloss
