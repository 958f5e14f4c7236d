// Ball physics: walls, loss line, bat and bricks, then the move.
// The direction byte is only ever changed by adding and subtracting bit values (mod 256),
// so odd combinations such as 7 or 13 arise exactly as the game has always produced them.
#include "MainUnit.h"
#include "SoundEffects.h"
#include "media/Sprite.h"

namespace kloss {

namespace {

// Change of BallSpeedX for a hit at `offset` pixels from the bat's left end, for a ball
// travelling right; a ball travelling left gets the opposite sign.
int32_t BatDeflection(int8_t offset) {
  if (offset < 0) return 0;
  if (offset <= 10) return -3;
  if (offset <= 25) return -2;
  if (offset <= 33) return -1;
  if (offset <= 55) return 0;
  if (offset <= 63) return 1;
  if (offset <= 79) return 2;
  if (offset <= 90) return 3;
  return 0;
}

// The ball is on a wall line, where the collision step sounds the wall (turned or not).
bool OnWallLine(int32_t ballX, int32_t ballY, int32_t halfW, int32_t halfH, int32_t width) {
  return ballX <= halfW || ballX >= width - halfW || ballY <= halfH;
}

// The bat tests the ball's centre against a one-pixel-tall rectangle, both ends included.
bool OnBat(int32_t ballX, int32_t ballY, int32_t halfH, Rect bat) {
  return ballX >= bat.Left && ballX <= bat.Right && ballY + halfH >= bat.Top && ballY <= bat.Bottom;
}

bool Overlap(const Rect& a, const Rect& b) {
  return !(b.Left >= a.Right || a.Left >= b.Right || b.Top >= a.Bottom || a.Top >= b.Bottom);
}

}  // namespace

uint8_t BounceDirection(uint8_t direction, uint8_t sides) {
  const uint8_t d = direction;
  uint8_t result = d;
  // Each rule starts again from the incoming byte; a later rule overrides an earlier one.
  if ((d & dirUp) && !(sides & sideTop)) result = static_cast<uint8_t>(d - dirUp + dirDown);
  if ((d & dirDown) && !(sides & sideBottom)) result = static_cast<uint8_t>(d + dirUp - dirDown);
  if (sides == sideRight) result = static_cast<uint8_t>(d - dirLeft + dirRight);
  if (sides == sideLeft) result = static_cast<uint8_t>(d - dirRight + dirLeft);
  if (sides == sideTop) result = static_cast<uint8_t>(d - dirDown + dirUp);
  if (sides == sideBottom) result = static_cast<uint8_t>(d - dirUp + dirDown);
  if (!(result & (dirUp | dirDown))) result = static_cast<uint8_t>(result + dirDown);
  return result;
}

void MoveBall(int32_t& BallX, int32_t& BallY, uint8_t direction, uint8_t stepX, uint8_t stepY) {
  if (direction & dirUp) BallY -= stepY;
  if (direction & dirDown) BallY += stepY;
  if (direction & dirRight) BallX += stepX;
  if (direction & dirLeft) BallX -= stepX;
}

uint8_t TForm1::BrickHitSides(Rect ball, Rect brick) const {
  const Rect overlap = Intersect(ball, brick);
  if (overlap.Empty()) return 0;
  const int32_t dx = overlap.Left - brick.Left;
  const int32_t dy = overlap.Top - brick.Top;
  uint8_t sides = 0;
  if (dx >= kBrickWidth - BallSpeedX) sides = static_cast<uint8_t>(sides + sideRight);
  if (dx <= BallSpeedX) sides = static_cast<uint8_t>(sides + sideLeft);
  if (dy >= kBrickHeight - BallSpeedY) sides = static_cast<uint8_t>(sides + sideBottom);
  if (dy <= BallSpeedY) sides = static_cast<uint8_t>(sides + sideTop);
  return sides;
}

bool TForm1::CollisionStep(const Sprite* ballSurface, Media& display, Rect bat, int32_t& ballSpeedX,
                           int32_t& ballX, int32_t& ballY, uint8_t& ballDirection) {
  const int32_t halfW = SpriteWidth(ballSurface) / 2;
  const int32_t halfH = SpriteHeight(ballSurface) / 2;
  const int32_t width = display.DisplayWidth();
  const int32_t height = display.DisplayHeight();

  // Walls: a ball already turned away still sounds, so a parked ball on a wall line keeps sounding.
  if (ballX <= halfW) {
    if (ballDirection & dirLeft) {
      ballDirection = static_cast<uint8_t>(ballDirection - dirLeft + dirRight);
      ballX = halfW;
    }
    DD.PlaySoundEffect(kWallSound, false);
  }
  if (ballX >= width - halfW) {
    if (ballDirection & dirRight) {
      ballDirection = static_cast<uint8_t>(ballDirection - dirRight + dirLeft);
      ballX = width - halfW;
    }
    DD.PlaySoundEffect(kWallSound, false);
  }
  if (ballY <= halfH) {
    if (ballDirection & dirUp) {
      ballDirection = static_cast<uint8_t>(ballDirection - dirUp + dirDown);
      ballY = halfH;
    }
    DD.PlaySoundEffect(kWallSound, false);
  }

  if (ballY >= height) return false;  // no bottom wall: the ball is lost

  if (OnBat(ballX, ballY, halfH, bat)) {
    DD.PlaySoundEffect(kBatSound, false);
    if (ballDirection & dirDown) {
      ballDirection = static_cast<uint8_t>(ballDirection - dirDown + dirUp);
      const auto offset = static_cast<int8_t>(static_cast<uint8_t>(ballX - bat.Left));
      const int32_t change = BatDeflection(offset);
      ballSpeedX += (ballDirection & dirLeft) ? -change : change;
      if (ballSpeedX < 0) {
        if (ballDirection & dirLeft)
          ballDirection = static_cast<uint8_t>(ballDirection - dirLeft + dirRight);
        else
          ballDirection = static_cast<uint8_t>(ballDirection - dirRight + dirLeft);
        ballSpeedX = -ballSpeedX;
      }
    }
  }

  const Rect ballRect{ballX - halfW, ballY - halfH, ballX + halfW, ballY + halfH};
  for (auto& row : Bricks) {
    for (auto& brick : row) {
      if (brick.Strength == 0) continue;
      const Rect brickRect{brick.X, brick.Y, brick.X + brick.Width, brick.Y + brick.Height};
      // Cheap rejection first: most bricks are nowhere near the ball.
      if (!Overlap(ballRect, brickRect)) continue;
      const uint8_t sides = BrickHitSides(ballRect, brickRect);
      if (sides == 0) continue;
      DD.PlaySoundEffect(kBrickSound, false);
      --brick.Strength;
      if (brick.Strength == 0) --BricksLeft;
      ballDirection = BounceDirection(ballDirection, sides);
      return true;  // at most one brick per tick
    }
  }
  return true;
}

bool TForm1::BallTouchesAnything(const Sprite* ballSurface, Rect bat, int32_t ballX, int32_t ballY) const {
  const int32_t halfW = SpriteWidth(ballSurface) / 2;
  const int32_t halfH = SpriteHeight(ballSurface) / 2;
  if (OnWallLine(ballX, ballY, halfW, halfH, DD.DisplayWidth()) || ballY >= DD.DisplayHeight() ||
      OnBat(ballX, ballY, halfH, bat))
    return true;
  const Rect ballRect{ballX - halfW, ballY - halfH, ballX + halfW, ballY + halfH};
  for (const auto& row : Bricks)
    for (const auto& brick : row)
      if (brick.Strength != 0 && Overlap(ballRect, Rect{brick.X, brick.Y, brick.X + brick.Width, brick.Y + brick.Height}))
        return true;
  return false;
}

}  // namespace kloss
