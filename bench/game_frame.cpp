// One full playing frame drawn into the back buffer by the game's own screen: black fill, a
// full grid of 105 bricks, ball, bat and status strip, and the counter line.
#include <benchmark/benchmark.h>

#include "../tests/game/GameRig.h"

namespace {

using kloss::test::GameRig;

void BM_FullFrameIntoBackBuffer(benchmark::State& state) {
  GameRig rig;
  rig.PlayOnFullGrid();
  kloss::TForm1& f = rig.form;
  f.BatX = 345;
  f.BallY = 300;
  int frame = 0;
  for (auto _ : state) {
    f.BallX = 200 + frame % 200;
    // The count changes now and then during play, as it does when a brick goes.
    f.BricksLeft = 105 - frame / 50 % 105;
    rig.media.FillBackBuffer(0);
    f.DrawPlayingScreen();
    benchmark::DoNotOptimize(rig.media.back.Pixels());
    if (++frame % 1024 == 0) rig.media.canvas.texts.clear();
  }
}
BENCHMARK(BM_FullFrameIntoBackBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
