// One collision step on a full grid of 105 bricks.
#include <benchmark/benchmark.h>

#include "../tests/game/GameRig.h"

namespace {

using kloss::test::GameRig;

const std::vector<std::string> kFullGrid(7, "999999999999999");

// Ball below the grid: every brick is tested and none is struck, the longest scan.
void BM_CollisionStepFullScan(benchmark::State& state) {
  GameRig rig;
  rig.SetGrid(kFullGrid);
  kloss::TForm1& f = rig.form;
  f.BallSpeedX = 4;
  f.BallSpeedY = 5;
  const kloss::Rect bat{275, 415, 365, 416};
  for (auto _ : state) {
    f.BallX = 320;
    f.BallY = 300;
    f.BallDirection = 5;
    benchmark::DoNotOptimize(
        f.CollisionStep(f.BallSurface, rig.media, bat, f.BallSpeedX, f.BallX, f.BallY, f.BallDirection));
  }
}
BENCHMARK(BM_CollisionStepFullScan);

// Ball striking the last brick of the scan (nine hits each, so the grid lasts the run).
void BM_CollisionStepLastBrickHit(benchmark::State& state) {
  GameRig rig;
  rig.SetGrid(kFullGrid);
  kloss::TForm1& f = rig.form;
  f.BallSpeedX = 4;
  f.BallSpeedY = 5;
  const kloss::Rect bat{275, 415, 365, 416};
  int64_t ticks = 0;
  for (auto _ : state) {
    f.BallX = 595;
    f.BallY = 160;
    f.BallDirection = 5;
    if (f.Bricks[6][14].Strength < 2) {
      f.Bricks[6][14].Strength = 9;
      f.BricksLeft = 105;
    }
    benchmark::DoNotOptimize(
        f.CollisionStep(f.BallSurface, rig.media, bat, f.BallSpeedX, f.BallX, f.BallY, f.BallDirection));
    if (++ticks % 1024 == 0) rig.media.sounds.clear();
  }
}
BENCHMARK(BM_CollisionStepLastBrickHit);

}  // namespace
