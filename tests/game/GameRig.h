#pragma once
// A game window on the recording fake, with its sprites made and loaded by the real
// display events and the start values of a fresh game.
#include <cstdint>
#include <string>
#include <vector>

#include "FakeMedia.h"
#include "MainUnit.h"
#include "SoundEffects.h"
#include "media/Sprite.h"
#include "media/SpriteBitmaps.h"

namespace kloss::test {

struct GameRig {
  FakeMedia media;
  TForm1 form{media};

  GameRig() {
    form.BatSurface = Load(TheBat());
    form.BallSurface = Load(Bollen());
    form.LogoSurface = Load(Logo());
    form.Brick1Surface = Load(StandardBrick());
    form.Brick2Surface = Load(AndraBrick());
    form.Brick3Surface = Load(TredjeBrick());
    form.BottomSurface = Load(Bottom());
    form.GameState = gsMenu;
    form.BallSpeedX = 4;
    form.BallSpeedY = 4;
    form.BallX = kStartColumn;
    form.BallY = kServeRow;
    form.BatX = kStartColumn;
  }
  ~GameRig() {
    for (Sprite* s : {form.BatSurface, form.BallSurface, form.LogoSurface, form.Brick1Surface,
                      form.Brick2Surface, form.Brick3Surface, form.BottomSurface})
      media.FreeSprite(s);
  }
  GameRig(const GameRig&) = delete;
  GameRig& operator=(const GameRig&) = delete;

  Sprite* Load(const Bitmap& bitmap) {
    Sprite* sprite = media.CreateSprite();
    media.LoadSprite(sprite, bitmap);
    return sprite;
  }

  // Grid geometry for every cell, with the given strengths (a digit per cell; missing rows and
  // cells are empty).
  void SetGrid(const std::vector<std::string>& rows) {
    form.BrickCount = 0;
    for (int r = 0; r < kBrickRows; ++r) {
      for (int c = 0; c < kBrickColumns; ++c) {
        const bool given = r < static_cast<int>(rows.size()) && c < static_cast<int>(rows[r].size());
        const TBrick& b = form.Bricks[r][c] = BrickAt(r, c, given ? rows[r][c] - '0' : 0);
        if (b.Kind != 0) ++form.BrickCount;
      }
    }
    form.BricksLeft = form.BrickCount;
  }

  // In play on a full grid showing all three brick looks, with real text: the heaviest frame.
  void PlayOnFullGrid() {
    media.DrawRealText();
    SetGrid({"123123123123123", "231231231231231", "312312312312312", "123123123123123", "231231231231231",
             "312312312312312", "123123123123123"});
    form.GameState = gsPlaying;
  }

  // The grid's strengths as 7 lines of digits (values above 9 shown as '+').
  std::vector<std::string> Strengths() const {
    std::vector<std::string> rows;
    for (const auto& row : form.Bricks) {
      std::string line;
      for (const auto& b : row) line += b.Strength <= 9 ? static_cast<char>('0' + b.Strength) : '+';
      rows.push_back(line);
    }
    return rows;
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& t : media.canvas.texts) out.push_back(t.Text);
    return out;
  }

  void Key(char key) { form.FormKeyPress(key); }
  void PostKey(char key) {
    media.Post([this, key] {
      char k = key;
      form.FormKeyPress(k);
    });
  }
};

}  // namespace kloss::test
