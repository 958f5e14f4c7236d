// The screens the game draws: the menu, serving and playing frames of the tick, the status
// screens of the level set-up, and the bricks and counter they share.
#include "Screens.h"

#include <string>

#include "MainUnit.h"
#include "media/Sprite.h"

namespace kloss {

namespace {

constexpr int kStripY = 430;
constexpr int kSmallTextHeight = 14;  // the menu lines and the counter
constexpr int kStatusTextHeight = 48;

}  // namespace

// The brush goes back to Clear each time because ShowStatusText sets it Solid for its fill; text
// written with that brush would sit on a filled box.
void SetTextStyle(Canvas& canvas, int cellHeight) {
  canvas.SetBrushStyle(BrushStyle::Clear);
  canvas.SetFontName("Arial");
  canvas.SetFontHeight(cellHeight);
  canvas.SetFontColor(Rgb{0, 255, 0});
  canvas.SetFontBold(true);
}

void TForm1::DrawMenuScreen() {
  // Half the logo is taken off the middle of the display: a logo 200 pixels wide on a 640 display
  // starts at 320 - 100 = 220.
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

// Ball and bat are both centred on BatX, so they move together; kServeRow and kBatRow are top
// edges, so no half height comes off them.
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
  // Drawn opaque and after the ball, so a ball that sinks past row 430 goes behind the strip; the
  // counter, written at 450, has to come after it.
  DD.DrawSprite(0, kStripY, SpriteRect(BottomSurface), BottomSurface, false);
  DrawBrickCounter();
}

void TForm1::DrawBrickCounter() {
  Canvas& canvas = DD.BackBufferCanvas();
  SetTextStyle(canvas, kSmallTextHeight);
  canvas.TextOut(18, 450, "Antal block kvar: " + std::to_string(BricksLeft));
  DD.ReleaseCanvas();
}

void TForm1::DrawBricks(Media& display) {
  // The first brick's rectangle is the source for all three sprites, so they are expected to share
  // its size.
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

void TForm1::ShowStatusText(const std::string& text) {
  // Without a ready display the text is dropped and the caller simply carries on with its waits.
  if (!DD.DisplayReady()) return;
  Canvas& canvas = DD.BackBufferCanvas();
  canvas.SetBrushColor(Rgb{0, 0, 0});
  canvas.SetBrushStyle(BrushStyle::Solid);
  canvas.FillRect(Rect{0, 0, DD.DisplayWidth(), DD.DisplayHeight()});
  SetTextStyle(canvas, kStatusTextHeight);
  canvas.TextOut(20, 200, text);
  DD.ReleaseCanvas();
  // Presented at once, because the level set-up goes on to wait and the text must be visible
  // meanwhile.
  DD.PresentFrame();
}

}  // namespace kloss
