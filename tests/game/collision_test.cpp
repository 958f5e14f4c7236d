#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GameRig.h"

namespace kloss::test {
namespace {

using Sounds = std::vector<std::string>;

const Rect kBatFarAway{275, 415, 365, 416};

TEST(BounceDirection, CheckTableOfTheFourDiagonals) {
  // Rows: side byte 1..15; columns: directions 5, 6, 9, 10.
  const uint8_t expected[15][4] = {
      {6, 5, 10, 9},  {6, 7, 10, 11}, {5, 6, 9, 10},  {1, 2, 5, 6},   {5, 5, 9, 9},
      {6, 6, 10, 10}, {5, 6, 9, 10},  {9, 10, 13, 14}, {5, 5, 9, 9},  {6, 6, 10, 10},
      {5, 6, 9, 10},  {6, 5, 10, 9},  {5, 5, 9, 9},   {6, 6, 10, 10}, {5, 6, 9, 10},
  };
  const uint8_t directions[4] = {5, 6, 9, 10};
  for (int s = 1; s <= 15; ++s) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(BounceDirection(directions[i], static_cast<uint8_t>(s)), expected[s - 1][i])
          << "direction " << int(directions[i]) << " sides " << s;
    }
  }
}

TEST(BounceDirection, ArithmeticWrapsOnEightBits) {
  // Rules 3 and 5 subtract bits that are not there: 0 - 4 wraps, then rule 7 adds dirDown.
  EXPECT_EQ(BounceDirection(0, sideRight), 254);
  EXPECT_EQ(BounceDirection(0, sideTop), 255);
  EXPECT_EQ(BounceDirection(250, sideLeft), 254);
}

TEST(MoveBall, EachBitActsOnItsOwnWithEightBitSteps) {
  struct Case {
    uint8_t direction;
    int32_t speedX, speedY;
    int32_t x, y;
  } cases[] = {
      {5, 4, 5, 104, 95},   {6, 4, 5, 104, 105},  {9, 4, 5, 96, 95},   {10, 4, 5, 96, 105},
      {3, 4, 5, 100, 100},  {12, 4, 5, 100, 100}, {13, 4, 5, 100, 95}, {0, 4, 5, 100, 100},
      {7, 4, 5, 104, 100},  {14, 4, 5, 100, 105},
      {16, 4, 5, 100, 100}, {21, 4, 5, 104, 95},  {5, 0, 5, 100, 95},  {5, 260, 261, 104, 95},
  };
  for (const auto& c : cases) {
    int32_t x = 100, y = 100;
    MoveBall(x, y, c.direction, static_cast<uint8_t>(c.speedX), static_cast<uint8_t>(c.speedY));
    EXPECT_EQ(x, c.x) << "direction " << int(c.direction);
    EXPECT_EQ(y, c.y) << "direction " << int(c.direction);
  }
}

struct StepResult {
  bool inPlay;
  int32_t x, y, speedX;
  uint8_t direction;
};

StepResult Step(GameRig& rig, Rect bat) {
  TForm1& f = rig.form;
  const bool inPlay = f.CollisionStep(f.BallSurface, rig.media, bat, f.BallSpeedX, f.BallX, f.BallY, f.BallDirection);
  return {inPlay, f.BallX, f.BallY, f.BallSpeedX, f.BallDirection};
}

TEST(CollisionStep, WallsClampAndSound) {
  struct Case {
    int32_t x, y;
    uint8_t direction;
    int32_t wantX, wantY;
    uint8_t wantDirection;
    Sounds sounds;
  } cases[] = {
      {6, 200, 9, 8, 200, 5, {kWallSound}},                   // turns right, put on the wall line
      {8, 200, 5, 8, 200, 5, {kWallSound}},                   // already going right: sounds again
      {8, 200, 1, 8, 200, 1, {kWallSound}},                   // speed-0 ball parked on the line
      {6, 200, 2, 6, 200, 2, {kWallSound}},                   // no horizontal bit: not clamped
      {6, 200, 13, 8, 200, 9, {kWallSound}},                  // 13 - 8 + 4
      {634, 200, 6, 632, 200, 10, {kWallSound}},
      {632, 200, 9, 632, 200, 9, {kWallSound}},
      {634, 200, 12, 632, 200, 16, {kWallSound}},             // 12 - 4 + 8: no bit is "set"
      {300, 5, 5, 300, 8, 6, {kWallSound}},
      {300, 8, 6, 300, 8, 6, {kWallSound}},
      {300, 8, 0, 300, 8, 0, {kWallSound}},
      {4, 4, 9, 8, 8, 6, {kWallSound, kWallSound}},               // corner: two walls in one tick
      {636, 3, 5, 632, 8, 10, {kWallSound, kWallSound}},
      {9, 9, 9, 9, 9, 9, {}},
      {631, 200, 6, 631, 200, 6, {}},
  };
  for (const auto& c : cases) {
    GameRig rig;
    rig.form.BallX = c.x;
    rig.form.BallY = c.y;
    rig.form.BallDirection = c.direction;
    const StepResult r = Step(rig, kBatFarAway);
    EXPECT_TRUE(r.inPlay);
    EXPECT_EQ(r.x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(r.y, c.wantY) << c.x << "," << c.y;
    EXPECT_EQ(r.direction, c.wantDirection) << c.x << "," << c.y;
    EXPECT_EQ(rig.media.sounds, c.sounds) << c.x << "," << c.y;
  }
}

TEST(CollisionStep, LostBallSkipsBatAndBricks) {
  GameRig rig;
  rig.SetGrid({});
  // A brick record placed where the ball is, and the bat right under the ball.
  TBrick& b = rig.form.Bricks[0][0];
  b = TBrick{290, 470, 40, 20, 1, 1};
  rig.form.BricksLeft = 1;
  rig.form.BallX = 300;
  rig.form.BallY = 480;
  rig.form.BallDirection = 6;
  const StepResult r = Step(rig, Rect{255, 470, 345, 490});
  EXPECT_FALSE(r.inPlay);
  EXPECT_EQ(r.direction, 6);
  EXPECT_EQ(b.Strength, 1);
  EXPECT_EQ(rig.form.BricksLeft, 1);
  EXPECT_TRUE(rig.media.sounds.empty());

  // The walls are still tested first.
  rig.form.BallX = 4;
  rig.form.BallDirection = 10;
  EXPECT_FALSE(Step(rig, kBatFarAway).inPlay);
  EXPECT_EQ(rig.form.BallX, 8);
  EXPECT_EQ(rig.form.BallDirection, 6);
  EXPECT_EQ(rig.media.sounds, Sounds{kWallSound});
}

TEST(CollisionStep, BatZonesAtTheirBorders) {
  struct Case {
    int offset;
    int32_t changeGoingRight;
  } cases[] = {{0, -3},  {10, -3}, {11, -2}, {25, -2}, {26, -1}, {33, -1}, {34, 0},
               {55, 0},  {56, 1},  {63, 1},  {64, 2},  {79, 2},  {80, 3},  {90, 3}};
  const Rect bat{200, 415, 290, 416};
  for (const auto& c : cases) {
    for (const bool left : {false, true}) {
      GameRig rig;
      rig.form.BallX = bat.Left + c.offset;
      rig.form.BallY = 407;
      rig.form.BallSpeedX = 4;
      rig.form.BallSpeedY = 5;
      rig.form.BallDirection = left ? 10 : 6;
      const StepResult r = Step(rig, bat);
      EXPECT_EQ(r.speedX, 4 + (left ? -c.changeGoingRight : c.changeGoingRight)) << "offset " << c.offset;
      EXPECT_EQ(r.direction, left ? 9 : 5) << "offset " << c.offset;
      EXPECT_EQ(rig.media.sounds, Sounds{kBatSound});
    }
  }
}

TEST(CollisionStep, BatOffsetIsASignedByte) {
  // A wider bat rectangle reaches offsets the 90-pixel bat cannot: 91..127 and the
  // negative bytes change nothing, and 266 wraps to 10.
  const Rect bat{100, 415, 400, 416};
  const struct {
    int offset;
    int32_t speed;
  } cases[] = {{91, 4}, {127, 4}, {128, 4}, {200, 4}, {255, 4}, {256, 1}, {266, 1}, {267, 2}};
  for (const auto& c : cases) {
    GameRig rig;
    rig.form.BallX = bat.Left + c.offset;
    rig.form.BallY = 410;
    rig.form.BallSpeedX = 4;
    rig.form.BallDirection = 6;
    EXPECT_EQ(Step(rig, bat).speedX, c.speed) << "offset " << c.offset;
  }
}

TEST(CollisionStep, BatBandAndReversals) {
  const Rect bat{200, 415, 290, 416};
  struct Case {
    int32_t x, y, speedX;
    uint8_t direction;
    int32_t wantSpeedX;
    uint8_t wantDirection;
    Sounds sounds;
  } cases[] = {
      {200, 407, 4, 6, 1, 5, {kBatSound}},    // worked border: 4 - 3
      {200, 407, 2, 6, 1, 9, {kBatSound}},    // 2 - 3 = -1: turns left, speed 1
      {200, 407, 4, 10, 7, 9, {kBatSound}},   // going left, hit on the left end: faster
      {290, 416, 4, 10, 1, 9, {kBatSound}},   // right end, both ends included
      {290, 407, 2, 10, 1, 5, {kBatSound}},   // 2 - 3 = -1 going left: turns right
      {245, 410, 0, 6, 0, 5, {kBatSound}},    // middle zone keeps speed 0: straight up and down
      {245, 410, 4, 5, 4, 5, {kBatSound}},    // going up: only the sound
      {245, 406, 4, 6, 4, 6, {}},         // above the band
      {245, 417, 4, 6, 4, 6, {}},         // below the band
      {199, 410, 4, 6, 4, 6, {}},         // one pixel left of the bat: falls past
      {291, 410, 4, 6, 4, 6, {}},
  };
  for (const auto& c : cases) {
    GameRig rig;
    rig.form.BallX = c.x;
    rig.form.BallY = c.y;
    rig.form.BallSpeedX = c.speedX;
    rig.form.BallSpeedY = 5;
    rig.form.BallDirection = c.direction;
    const StepResult r = Step(rig, bat);
    EXPECT_EQ(r.speedX, c.wantSpeedX) << c.x << "," << c.y;
    EXPECT_EQ(r.direction, c.wantDirection) << c.x << "," << c.y;
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(rig.media.sounds, c.sounds) << c.x << "," << c.y;
  }
}

TEST(BrickHitSides, ZonesFollowTheSpeeds) {
  GameRig rig;
  const Rect brick{95, 135, 135, 155};
  struct Case {
    int32_t speedX, speedY;
    Rect ball;
    uint8_t sides;
  } cases[] = {
      {4, 5, {92, 152, 108, 168}, 10},     // the worked example: dx 0, dy 17
      {4, 5, {110, 130, 126, 146}, 1},     // dx 15, dy 0
      {4, 5, {131, 145, 147, 161}, 4},     // dx 36, dy 10
      {4, 5, {130, 140, 146, 156}, 1},     // dx 35 is one short of the right zone; dy 5
      {4, 5, {115, 145, 131, 161}, 0},     // dx 20, dy 10: in no zone
      {4, 5, {79, 135, 95, 151}, 0},       // touching the left edge is no overlap
      {20, 10, {115, 145, 131, 161}, 15},  // speeds large enough for both bits of each pair
  };
  for (const auto& c : cases) {
    rig.form.BallSpeedX = c.speedX;
    rig.form.BallSpeedY = c.speedY;
    EXPECT_EQ(rig.form.BrickHitSides(c.ball, brick), c.sides)
        << c.ball.Left << "," << c.ball.Top;
  }
}

TEST(CollisionStep, WorkedExample) {
  GameRig rig;
  rig.SetGrid({"000000000000000", "000000000000000", "000000000000000", "000000000000000",
               "000000000000000", "000000000000000", "002000000000000"});
  rig.form.BallX = 100;
  rig.form.BallY = 160;
  rig.form.BallSpeedX = 4;
  rig.form.BallSpeedY = 5;
  rig.form.BallDirection = 5;
  const StepResult r = Step(rig, kBatFarAway);
  EXPECT_TRUE(r.inPlay);
  EXPECT_EQ(r.direction, 6);
  EXPECT_EQ(rig.form.Bricks[6][2].Strength, 1);
  EXPECT_EQ(rig.form.BricksLeft, 1);
  EXPECT_EQ(rig.media.sounds, Sounds{kBrickSound});
}

TEST(CollisionStep, OnlyTheFirstStruckBrickInScanOrder) {
  struct Case {
    const char* what;
    int32_t x, y;
    int struckRow, struckColumn;
    uint8_t wantDirection;
  } cases[] = {
      {"same row: the left one", 55, 25, 0, 0, 5},        // sides 1 against direction 6
      {"two rows: the upper one", 20, 35, 0, 0, 10},      // sides 8 against direction 6
      {"no zone: scan goes on", 43, 33, 1, 0, 5},         // (0,0) has side byte 0
  };
  for (const auto& c : cases) {
    GameRig rig;
    rig.SetGrid({"330000000000000", "330000000000000"});
    rig.form.BallX = c.x;
    rig.form.BallY = c.y;
    rig.form.BallSpeedX = 4;
    rig.form.BallSpeedY = 5;
    rig.form.BallDirection = 6;
    const StepResult r = Step(rig, kBatFarAway);
    EXPECT_EQ(r.direction, c.wantDirection) << c.what;
    EXPECT_EQ(rig.media.sounds, Sounds{kBrickSound}) << c.what;
    for (int row = 0; row < 2; ++row) {
      for (int col = 0; col < 2; ++col) {
        const bool struck = row == c.struckRow && col == c.struckColumn;
        EXPECT_EQ(rig.form.Bricks[row][col].Strength, struck ? 2 : 3) << c.what << " " << row << "," << col;
      }
    }
  }
}

TEST(CollisionStep, ABallInsideABrickStrikesItEveryTick) {
  GameRig rig;
  rig.SetGrid({"300000000000000", "000000000000000", "000000000000000", "000000000000000",
               "000000000000000", "000000000000000", "000000000000000"});
  // Lower left corner, going down and right: side byte 10 keeps the direction.
  rig.form.BallX = 17;
  rig.form.BallY = 40;
  rig.form.BallSpeedX = 4;
  rig.form.BallSpeedY = 5;
  rig.form.BallDirection = 6;
  std::vector<int32_t> left;
  for (int i = 0; i < 4; ++i) {
    Step(rig, kBatFarAway);
    left.push_back(rig.form.BricksLeft);
    EXPECT_EQ(rig.form.BallDirection, 6);
  }
  EXPECT_EQ(left, (std::vector<int32_t>{1, 1, 0, 0}));
  EXPECT_EQ(rig.form.Bricks[0][0].Strength, 0);
  EXPECT_EQ(rig.media.sounds, (Sounds{kBrickSound, kBrickSound, kBrickSound}));
}

// Replays a few thousand ticks of collision and movement with a scripted bat and pins a
// digest of every state. A change to any rule of the physics changes the digest.
struct Replay {
  uint64_t digest = 1469598103934665603ull;  // FNV-1a
  std::vector<StepResult> first;
  int losses = 0;
  int32_t bricksLeft = 0;
  size_t sounds = 0;

  void Mix(uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      digest ^= (v >> (8 * i)) & 0xFF;
      digest *= 1099511628211ull;
    }
  }
};

Replay RunReplay(int ticks) {
  GameRig rig;
  TForm1& f = rig.form;
  rig.SetGrid({"123123123123123", "000000000000000", "310000505000013", "001230000032100",
               "000000090000000", "111111111111111", "000000000000000"});
  f.BallX = 320;
  f.BallY = 395;
  f.BallSpeedX = 4;
  f.BallSpeedY = 5;
  f.BallDirection = 9;
  Replay replay;
  for (int t = 0; t < ticks; ++t) {
    // The pointer, and so the bat, chases the ball with a wandering lag, so every zone of it gets hit.
    rig.media.pointer.X = f.BallX + ((t * 7) % 131) - 65;
    f.BatX = f.PointerBatX();
    if (!f.CollisionStep(f.BallSurface, rig.media, f.BatTopEdge(), f.BallSpeedX, f.BallX, f.BallY,
                         f.BallDirection)) {
      ++replay.losses;
      f.BallY = 395;
      f.BallX = f.BatX;
      f.BallSpeedX = 4;
      f.BallDirection = (t & 1) ? 9 : 5;
    }
    MoveBall(f.BallX, f.BallY, f.BallDirection, static_cast<uint8_t>(f.BallSpeedX),
             static_cast<uint8_t>(f.BallSpeedY));
    if (t < 110) replay.first.push_back({true, f.BallX, f.BallY, f.BallSpeedX, f.BallDirection});
    replay.Mix(static_cast<uint32_t>(f.BallX));
    replay.Mix(static_cast<uint32_t>(f.BallY));
    replay.Mix(static_cast<uint32_t>(f.BallSpeedX));
    replay.Mix(f.BallDirection);
    replay.Mix(static_cast<uint32_t>(f.BricksLeft));
  }
  replay.bricksLeft = f.BricksLeft;
  replay.sounds = rig.media.sounds.size();
  return replay;
}

TEST(CollisionReplay, MatchesTheStoredDigest) {
  const Replay r = RunReplay(5000);
  // Ticks worked out by hand. Up-left at 4 and 5 per tick from (320, 395): after tick t the
  // ball is at (316 - 4t, 390 - 5t).
  ASSERT_EQ(r.first.size(), 110u);
  EXPECT_EQ(r.first[0].x, 316);
  EXPECT_EQ(r.first[0].y, 390);
  EXPECT_EQ(r.first[50].x, 116);
  EXPECT_EQ(r.first[50].y, 140);
  // Tick 51: ball rectangle (108,132)-(124,148) meets row 5 column 2 at dx 13, dy 17: side
  // byte 2, direction 9 becomes 10, then the move.
  EXPECT_EQ(r.first[51].direction, 10);
  EXPECT_EQ(r.first[51].x, 112);
  EXPECT_EQ(r.first[51].y, 145);
  // Tick 78: left wall at (8, 275) going down-left: direction 6, then the move.
  EXPECT_EQ(r.first[78].direction, 6);
  EXPECT_EQ(r.first[78].x, 12);
  EXPECT_EQ(r.first[78].y, 280);
  // Tick 105: the bat at 131 (left end 86) meets the ball at (116, 410): offset 30 going
  // right slows it by 1, and it turns up.
  EXPECT_EQ(r.first[105].direction, 5);
  EXPECT_EQ(r.first[105].speedX, 3);
  EXPECT_EQ(r.first[105].x, 119);
  EXPECT_EQ(r.first[105].y, 405);

  EXPECT_EQ(r.losses, 8);
  EXPECT_EQ(r.bricksLeft, 9);
  EXPECT_EQ(r.sounds, 140u);
  EXPECT_EQ(r.digest, 0x9067c999f2439d5bull) << std::hex << r.digest;
}

}  // namespace
}  // namespace kloss::test
