// Start-up, shut-down and the display's life-cycle events of the game window.
#include "MainUnit.h"

#include "SoundEffects.h"
#include "media/Sprite.h"
#include "media/SpriteBitmaps.h"

namespace kloss {

TForm1* Form1 = nullptr;

void TForm1::FormCreate() {
  LevelRandom.Seed(DD.TimeOfDaySeed());
  GameState = gsMenu;
  LevelIndex = 0;
  LevelFiles.clear();
  FindLevelFiles();
  RandomLevel = false;
  BallSpeedX = 4;
  BallSpeedY = 4;
  BallX = kStartColumn;
  BallY = kServeRow;
  BatX = kStartColumn;
  // The full-screen window already has its corner at (0, 0).
  BricksLeft = 0;
  // A file that fails ends the start-up here: later effects stay unregistered and the device
  // closed, so the game runs silent.
  for (const SoundEffectFile& effect : kSoundEffects) DD.AddSoundEffect(effect.File, effect.Name);
  DD.InitializeSound();
}

void TForm1::FormDestroy() {
  LevelFiles.clear();
  LevelFiles.shrink_to_fit();
}

void TForm1::DDInitialize() { DD.EnableFrameTimer(); }

void TForm1::DDInitializeSurface() {
  BatSurface = DD.CreateSprite();
  BallSurface = DD.CreateSprite();
  LogoSurface = DD.CreateSprite();
  Brick1Surface = DD.CreateSprite();
  Brick2Surface = DD.CreateSprite();
  Brick3Surface = DD.CreateSprite();
  BottomSurface = DD.CreateSprite();
}

void TForm1::DDRestoreSurface() {
  DD.LoadSprite(BatSurface, TheBat());
  DD.LoadSprite(BallSurface, Bollen());
  DD.LoadSprite(LogoSurface, Logo());
  DD.LoadSprite(Brick1Surface, StandardBrick());
  DD.LoadSprite(Brick2Surface, AndraBrick());
  DD.LoadSprite(Brick3Surface, TredjeBrick());
  DD.LoadSprite(BottomSurface, Bottom());
}

void TForm1::DDFinalizeSurface() {
  for (Sprite** sprite : {&BatSurface, &BallSurface, &LogoSurface, &Brick1Surface, &Brick2Surface, &Brick3Surface,
                          &BottomSurface}) {
    DD.FreeSprite(*sprite);
    *sprite = nullptr;
  }
}

}  // namespace kloss
