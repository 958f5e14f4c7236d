// Presenting recorded frames: whatever a run of frames draws, the back buffer and the window's
// pixels equal what drawing each frame at once and scaling it whole gives, though repeated
// frames are not drawn and changed ones are compared only where their drawing differs.
#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "media/Sprite.h"
#include "media/SpriteBitmaps.h"
#include "sdl/SdlMedia.h"
#include "sdl_support.h"

namespace kloss::test {
namespace {

class QuietForm : public WindowEvents {
 public:
  void FormCreate() override {}
  void FormDestroy() override {}
  void DDInitialize() override {}
  void DDInitializeSurface() override {}
  void DDRestoreSurface() override {}
  void DDFinalizeSurface() override {}
  void FormKeyPress(char&) override {}
  void DDMouseUp(MouseButton, int, int) override {}
  void DXTimerTimer(int) override {}
};

// The same drawing calls for the media under test and for the reference.
struct Painter {
  std::function<void(uint16_t)> fill;
  std::function<void(int, int, const Sprite*, bool)> sprite;
  Canvas* canvas;
};

class PresentTest : public SdlTest {};

TEST_F(PresentTest, RecordedFramesShowWhatDrawingAtOnceShows) {
  SdlMedia media;
  QuietForm form;
  media.Attach(form);
  ASSERT_TRUE(media.SetUpDisplay());
  media.ProcessMessages();
  Sprite* bat = media.CreateSprite();
  Sprite* ball = media.CreateSprite();
  Sprite* brick = media.CreateSprite();
  Sprite* strip = media.CreateSprite();
  media.LoadSprite(bat, TheBat());
  media.LoadSprite(ball, Bollen());
  media.LoadSprite(brick, StandardBrick());
  media.LoadSprite(strip, Bottom());

  BackBuffer reference;
  TextCanvas referenceText(reference);
  Painter mine{[&](uint16_t c) { media.FillBackBuffer(c); },
               [&](int x, int y, const Sprite* s, bool t) { media.DrawSprite(x, y, SpriteRect(s), s, t); },
               &media.BackBufferCanvas()};
  Painter theirs{[&](uint16_t c) { reference.Fill(c); },
                 [&](int x, int y, const Sprite* s, bool t) { reference.DrawSprite(x, y, SpriteRect(s), s, t); },
                 &referenceText};

  // Frame k of a run: menu-like repeats, a ball in flight, bricks going, text changing, frames
  // without a fill on top of the last, a solid brush, the font height changed.
  auto frame = [&](Painter& p, int k) {
    const bool overlay = k % 11 == 10;
    if (!overlay) p.fill(k < 30 ? 0 : 0x0841);
    const int bricks = k < 8 ? 15 : 15 - (k - 8) / 3;
    for (int c = 0; c < bricks; ++c) p.sprite(15 + 40 * c, 15, brick, false);
    p.sprite(k < 5 ? 300 : 300 + 7 * k - 20 * (k / 6), 415, bat, true);
    p.sprite(k < 5 ? 320 : 100 + 9 * k, k < 5 ? 395 : 400 - 11 * k, ball, true);
    p.sprite(0, 430, strip, false);
    p.canvas->SetBrushStyle(k % 7 == 3 ? BrushStyle::Solid : BrushStyle::Clear);
    p.canvas->SetBrushColor(Rgb{10, 20, static_cast<uint8_t>(k * 5)});
    p.canvas->SetFontName("Arial");
    p.canvas->SetFontHeight(k < 20 ? 14 : 18);
    p.canvas->SetFontColor(Rgb{0, 255, 0});
    p.canvas->SetFontBold(true);
    p.canvas->TextOut(18, 450, "Antal block kvar: " + std::to_string(k < 5 ? 15 : bricks));
    if (k % 9 == 4) p.canvas->FillRect(Rect{500, 200 + k, 560, 260 + k});
  };

  SDL_Surface* surface = SDL_GetWindowSurface(media.Picture().Window());
  ASSERT_NE(surface, nullptr);
  Scaler scaler;
  scaler.Configure(FitPicture(surface->w, surface->h));
  std::vector<uint32_t> scaled(static_cast<size_t>(surface->w) * surface->h, 0);
  std::vector<uint32_t> expected(scaled.size());
  for (int k = 0; k < 45; ++k) {
    frame(mine, k);
    frame(theirs, k);
    media.PresentFrame();
    ASSERT_TRUE(std::equal(reference.Pixels(), reference.Pixels() + BackBuffer::kWidth * BackBuffer::kHeight,
                           media.Back().Pixels()))
        << "back buffer of frame " << k;
    scaler.Render(reference.Pixels(), Rect{0, 0, BackBuffer::kWidth, BackBuffer::kHeight}, scaled.data(), surface->w);
    ASSERT_EQ(SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGB888, scaled.data(), surface->w * 4,
                                surface->format->format, expected.data(), surface->w * 4),
              0);
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    for (int y = 0; y < surface->h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
      ASSERT_TRUE(std::equal(row, row + surface->w, expected.data() + static_cast<size_t>(y) * surface->w))
          << "window row " << y << " of frame " << k;
    }
  }
  EXPECT_EQ(media.Picture().FramesSkipped(), 2) << "frames 1 and 2 repeat frame 0";
  media.FinalizeDisplay();
}

}  // namespace
}  // namespace kloss::test
