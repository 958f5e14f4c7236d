// One collision step on a full grid of 105 bricks.
#include <benchmark/benchmark.h>

#include "../tests/game/GameRig.h"

namespace {

using kloss::test::GameRig;

// A full grid of nine-hit bricks (so it lasts the run), the ball at speed, the bat at the start column.
struct FullGridRig : GameRig {
  FullGridRig() {
    SetGrid(std::vector<std::string>(kloss::kBrickRows, std::string(kloss::kBrickColumns, '9')));
    form.BallSpeedX = 4;
    form.BallSpeedY = 5;
  }
  bool Step(int32_t ballX, int32_t ballY) {
    kloss::TForm1& f = form;
    f.BallX = ballX;
    f.BallY = ballY;
    f.BallDirection = kloss::dirUp + kloss::dirRight;
    return f.CollisionStep(f.BallSurface, media, f.BatTopEdge(), f.BallSpeedX, f.BallX, f.BallY, f.BallDirection);
  }
};

// Ball below the grid: every brick is tested and none is struck, the longest scan.
void BM_CollisionStepFullScan(benchmark::State& state) {
  FullGridRig rig;
  for (auto _ : state) benchmark::DoNotOptimize(rig.Step(320, 300));
}
BENCHMARK(BM_CollisionStepFullScan);

// Ball striking the last brick of the scan.
void BM_CollisionStepLastBrickHit(benchmark::State& state) {
  FullGridRig rig;
  kloss::TBrick& last = rig.form.Bricks[kloss::kBrickRows - 1][kloss::kBrickColumns - 1];
  int64_t ticks = 0;
  for (auto _ : state) {
    if (last.Strength < 2) {
      last.Strength = 9;
      rig.form.BricksLeft = rig.form.BrickCount;
    }
    benchmark::DoNotOptimize(rig.Step(595, 160));
    if (++ticks % 1024 == 0) rig.media.sounds.clear();
  }
}
BENCHMARK(BM_CollisionStepLastBrickHit);

}  // namespace
