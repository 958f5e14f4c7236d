// One full playing frame drawn into the back buffer: black fill, a full grid of 105 bricks,
// ball, bat and status strip, and the counter line.
#include <benchmark/benchmark.h>

#include <string>

#include "media/BackBuffer.h"
#include "media/Sprite.h"
#include "media/SpriteBitmaps.h"
#include "sdl/TextCanvas.h"

namespace kloss {
namespace {

void BM_FullFrameIntoBackBuffer(benchmark::State& state) {
  BackBuffer back;
  TextCanvas canvas(back);
  Sprite bat, ball, bottom, bricks[3];
  bat.Load(TheBat());
  ball.Load(Bollen());
  bottom.Load(Bottom());
  bricks[0].Load(StandardBrick());
  bricks[1].Load(AndraBrick());
  bricks[2].Load(TredjeBrick());
  int frame = 0;
  for (auto _ : state) {
    back.Fill(0);
    back.DrawSprite(300, 415, SpriteRect(&bat), &bat, true);
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 15; ++c) back.DrawSprite(15 + 40 * c, 15 + 20 * r, SpriteRect(&bricks[0]), &bricks[(r + c) % 3], false);
    back.DrawSprite(200 + frame % 200, 300, SpriteRect(&ball), &ball, true);
    back.DrawSprite(0, 430, SpriteRect(&bottom), &bottom, false);
    canvas.SetBrushStyle(BrushStyle::Clear);
    canvas.SetFontName("Arial");
    canvas.SetFontHeight(14);
    canvas.SetFontColor(Rgb{0, 255, 0});
    canvas.SetFontBold(true);
    // The count changes now and then during play, as it does when a brick goes.
    canvas.TextOut(18, 450, "Antal block kvar: " + std::to_string(105 - frame / 50 % 105));
    benchmark::DoNotOptimize(back.Pixels());
    ++frame;
  }
}
BENCHMARK(BM_FullFrameIntoBackBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kloss
