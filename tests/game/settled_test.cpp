// The question the loop asks before it skips ticks: "would a tick change nothing?". Where the
// game says yes, a tick must leave the state, the sounds and the picture exactly as they were,
// so that skipping it is exact; where a tick would change something, it must say no.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "GameRig.h"
#include "Random.h"

namespace kloss::test {
namespace {

// Everything of the game a tick may change, besides the picture and the sounds.
auto StateOf(const GameRig& rig) {
  const TForm1& f = rig.form;
  return std::make_tuple(f.BallSpeedX, f.BallSpeedY, f.BallDirection, f.BallX, f.BallY, f.BatX, rig.Strengths(),
                         f.BrickCount, f.BricksLeft, f.LevelIndex, f.GameState, f.RandomLevel);
}

struct Tick {
  decltype(StateOf(std::declval<const GameRig&>())) State;
  std::vector<uint16_t> Picture;
  std::vector<std::string> Texts;
  size_t Sounds;
  int Presents;
};

// Runs one tick and takes what it left.
Tick RunTick(GameRig& rig) {
  rig.media.canvas.texts.clear();
  rig.media.sounds.clear();
  const int presents = rig.media.presents;
  rig.form.DXTimerTimer(1);
  const uint16_t* p = rig.media.back.Pixels();
  return Tick{StateOf(rig), std::vector<uint16_t>(p, p + 640 * 480), rig.Texts(), rig.media.sounds.size(),
              rig.media.presents - presents};
}

// After one tick has shown the state: does the game call the next one idle, and is it?
struct Outcome {
  bool Said;     // TickChangesNothing
  bool Changed;  // the next tick changed the state, sounded, or drew another picture
};

Outcome Ask(GameRig& rig) {
  const Tick first = RunTick(rig);
  const bool said = rig.form.TickChangesNothing();
  const Tick second = RunTick(rig);
  const bool changed = second.State != first.State || second.Picture != first.Picture ||
                       second.Texts != first.Texts || second.Sounds != 0;
  EXPECT_EQ(second.Presents, 1) << "every tick presents";
  return Outcome{said, changed};
}

TEST(TickChangesNothing, SettledStatesAndTheOnesThatAreNot) {
  const std::vector<std::string> grid = {"111111111111111", "222222222222222", "333333333333333"};
  struct Case {
    const char* what;
    int32_t state;
    int32_t ballX, ballY;
    int pointerX;
    bool settled;
  };
  const std::vector<Case> cases = {
      {"menu, the ball at its start", gsMenu, 320, 395, 320, true},
      {"menu, the pointer beyond the bat's reach", gsMenu, 320, 395, 2, true},
      {"serving, the ball parked mid-field", gsServing, 200, 300, 500, true},
      {"serving, the ball parked at the serve row", gsServing, 320, 395, 320, true},
      {"menu, the ball lost on the left wall line", gsMenu, 8, 395, 320, false},
      {"menu, the ball on the right wall line", gsMenu, 632, 395, 320, false},
      {"serving, the ball against the top wall", gsServing, 300, 8, 320, false},
      {"serving, the ball parked in a brick", gsServing, 100, 40, 320, false},
      {"menu, the ball just below the grid", gsMenu, 100, 83, 320, true},
      {"serving, the ball in the bat's band, over the bat", gsServing, 320, 410, 320, false},
      {"serving, the ball in the bat's band, the bat away", gsServing, 100, 410, 500, true},
      {"playing", gsPlaying, 320, 300, 320, false},
      {"a set-up's black frame", gsLoading, 320, 300, 320, false},
  };
  for (const Case& c : cases) {
    GameRig rig;
    rig.SetGrid(grid);
    rig.form.GameState = c.state;
    rig.form.BallX = c.ballX;
    rig.form.BallY = c.ballY;
    rig.form.BallDirection = dirUp + dirRight;
    rig.media.pointer = Point{c.pointerX, 240};
    const Outcome o = Ask(rig);
    EXPECT_EQ(o.Said, c.settled) << c.what;
    EXPECT_FALSE(o.Said && o.Changed) << c.what << ": said settled, yet the tick changed something";
  }
}

TEST(TickChangesNothing, AMovedPointerALostBallOrNoSpritesAreNoRest) {
  GameRig rig;
  rig.form.GameState = gsMenu;
  RunTick(rig);
  EXPECT_TRUE(rig.form.TickChangesNothing());
  rig.media.pointer.X += 7;
  EXPECT_FALSE(rig.form.TickChangesNothing()) << "the bat would follow the pointer";
  RunTick(rig);
  EXPECT_TRUE(rig.form.TickChangesNothing());
  rig.form.BallY = 480;
  EXPECT_FALSE(rig.form.TickChangesNothing()) << "a ball left below the screen is lost at the next tick";
  rig.form.BallY = kServeRow;
  Sprite* bat = rig.form.BatSurface;
  rig.form.BatSurface = nullptr;
  EXPECT_FALSE(rig.form.TickChangesNothing()) << "without its sprites the game is left to the tick";
  rig.form.BatSurface = bat;
}

// Over many states a player can leave behind (any parked ball, grid, bat and pointer, in the
// menu and while serving): whenever the game says a tick would change nothing, it changes
// nothing. Most of them are settled, so the test is not empty.
TEST(TickChangesNothing, NeverWrongOverManyStates) {
  Random random;
  random.Seed(20270103);
  int settled = 0, total = 0;
  for (int i = 0; i < 3000; ++i) {
    GameRig rig;
    std::vector<std::string> rows;
    for (int r = 0; r < kBrickRows; ++r) {
      std::string row;
      for (int c = 0; c < kBrickColumns; ++c) row += static_cast<char>('0' + (random.Below(3) == 0 ? random.Below(10) : 0));
      rows.push_back(row);
    }
    rig.SetGrid(rows);
    rig.form.GameState = random.Below(2) == 0 ? gsMenu : gsServing;
    rig.form.BallX = static_cast<int32_t>(random.Below(660)) - 10;
    rig.form.BallY = static_cast<int32_t>(random.Below(500)) - 10;
    rig.form.BallDirection = static_cast<uint8_t>(random.Below(16));
    rig.form.BallSpeedX = static_cast<int32_t>(random.Below(8));
    rig.form.BallSpeedY = static_cast<int32_t>(random.Below(8));
    rig.media.pointer = Point{static_cast<int32_t>(random.Below(700)) - 30, 240};
    const Outcome o = Ask(rig);
    ++total;
    if (!o.Said) continue;
    ++settled;
    ASSERT_FALSE(o.Changed) << "state " << i << ": ball (" << rig.form.BallX << ", " << rig.form.BallY << ")";
  }
  EXPECT_GT(settled, total / 3);
}

}  // namespace
}  // namespace kloss::test
