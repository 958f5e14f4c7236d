// One full frame tick on a full grid: bat, collision, move, and the whole frame drawn into
// the back buffer with real text.
#include <benchmark/benchmark.h>

#include "../tests/game/GameRig.h"

namespace {

using kloss::test::GameRig;

void BM_FrameTickPlayingFullGrid(benchmark::State& state) {
  GameRig rig;
  rig.PlayOnFullGrid();
  kloss::TForm1& f = rig.form;
  f.BallSpeedX = 4;
  f.BallSpeedY = 5;
  rig.media.pointer = {300, 400};
  for (auto _ : state) {
    f.BallX = 320;
    f.BallY = 300;
    f.BallDirection = 5;
    f.DXTimerTimer(1);
    benchmark::DoNotOptimize(rig.media.back.Pixels());
  }
  if (f.GameState != kloss::gsPlaying) state.SkipWithError("left play");
}
BENCHMARK(BM_FrameTickPlayingFullGrid)->Unit(benchmark::kMicrosecond);

void BM_FrameTickMenu(benchmark::State& state) {
  GameRig rig;
  rig.media.DrawRealText();
  rig.form.LevelFiles = {"a.lvl", "b.lvl", "c.lvl"};
  for (auto _ : state) {
    rig.form.DXTimerTimer(1);
    benchmark::DoNotOptimize(rig.media.back.Pixels());
  }
}
BENCHMARK(BM_FrameTickMenu)->Unit(benchmark::kMicrosecond);

}  // namespace
