#pragma once
// The game window: the whole game state and the handlers that drive it.
#include <cstdint>
#include <string>
#include <vector>

#include "BrickGrid.h"
#include "Random.h"
#include "media/Geometry.h"
#include "media/Media.h"

namespace kloss {

class Sprite;

// GameState values; 2 and 4 are not used.
constexpr int32_t gsMenu = 0;
constexpr int32_t gsPlaying = 1;
constexpr int32_t gsLoading = 3;
constexpr int32_t gsServing = 5;

// Bits of BallDirection. Changed only by adding and subtracting these values (mod 256).
constexpr uint8_t dirUp = 1;
constexpr uint8_t dirDown = 2;
constexpr uint8_t dirRight = 4;
constexpr uint8_t dirLeft = 8;

// Side bits returned by the brick test.
constexpr uint8_t sideTop = 1;
constexpr uint8_t sideBottom = 2;
constexpr uint8_t sideRight = 4;
constexpr uint8_t sideLeft = 8;

// Fixed places on the 640x480 display.
constexpr int32_t kStartColumn = 320;  // BallX and BatX at start and before the next level
constexpr int32_t kServeRow = 395;     // BallY then and after a loss; the ball's top edge while serving
constexpr int32_t kBatRow = 415;       // the bat's top edge

// Physics helpers that need no window state.
uint8_t BounceDirection(uint8_t direction, uint8_t sides);
void MoveBall(int32_t& BallX, int32_t& BallY, uint8_t direction, uint8_t stepX, uint8_t stepY);

class TForm1 : public WindowEvents {
 public:
  explicit TForm1(Media& dd) : DD(dd) {}

  // Window components ("DD", "DXTimer", "Ljudet", "SoundFX" live behind the media layer).
  Media& DD;

  // Sprite surfaces, owned through DD; empty outside DDInitializeSurface..DDFinalizeSurface.
  Sprite* BatSurface = nullptr;
  Sprite* BallSurface = nullptr;
  Sprite* LogoSurface = nullptr;
  Sprite* Brick1Surface = nullptr;
  Sprite* Brick2Surface = nullptr;
  Sprite* Brick3Surface = nullptr;
  Sprite* BottomSurface = nullptr;

  // Game state.
  int32_t BallSpeedX = 0;
  int32_t BallSpeedY = 0;
  uint8_t BallDirection = 0;
  int32_t BallX = 0;  // ball centre; BallX and BallY form one point
  int32_t BallY = 0;
  int32_t BatX = 0;
  BrickGrid Bricks{};
  int32_t BrickCount = 0;
  int32_t BricksLeft = 0;
  std::vector<std::string> LevelFiles;
  int32_t LevelIndex = 0;
  int32_t GameState = gsMenu;
  bool RandomLevel = false;
  Random LevelRandom;

  // Start-up, shut-down and display events.
  void FormCreate() override;
  void FormDestroy() override;
  void DDInitialize() override;
  void DDInitializeSurface() override;
  void DDRestoreSurface() override;
  void DDFinalizeSurface() override;

  // Ball movement and collision.
  bool CollisionStep(const Sprite* ballSurface, Media& display, Rect bat, int32_t& ballSpeedX,
                     int32_t& ballX, int32_t& ballY, uint8_t& ballDirection);
  uint8_t BrickHitSides(Rect ball, Rect brick) const;
  // The collision step would act on a ball at (ballX, ballY): a wall line, the loss line, the
  // bat or a brick it overlaps (even one it would not strike).
  bool BallTouchesAnything(const Sprite* ballSurface, Rect bat, int32_t ballX, int32_t ballY) const;

  // Levels.
  void FindLevelFiles();
  void InitieraNyttSpel(const std::string& fileName);
  void PumpingDelay(uint32_t milliseconds);
  // The one failure path of a set-up: error screen, wait, back to the menu.
  void LevelSetUpFailed();
  // Fills the whole grid with `cells` and counts its bricks into BrickCount and BricksLeft.
  void FillBricks(const LevelCells& cells);

  // Frame tick and input.
  // The pointer's x, kept half a bat from each edge: where the bat goes.
  int32_t PointerBatX();
  // The bat's top edge at BatX, one pixel high: what the ball bounces off.
  Rect BatTopEdge() const;
  void DXTimerTimer(int lagCount) override;
  // In the menu or waiting for a serve, the bat where the pointer puts it and the parked ball
  // touching nothing: a tick would draw the same frame from the same state.
  bool TickChangesNothing() override;
  void FormKeyPress(char& key) override;
  void DDMouseUp(MouseButton button, int x, int y) override;

  // Screens (Screens.cpp): one per game state for the tick, the set-up's status screen, and the
  // parts they share.
  void DrawMenuScreen();
  void DrawServingScreen();
  void DrawPlayingScreen();
  void ShowStatusText(const std::string& text);
  void DrawBricks(Media& display);
  void DrawBrickCounter();
};

// The one game window, while the program runs.
extern TForm1* Form1;

}  // namespace kloss
