// The whole cost of one frame tick through the SDL window components (dummy video driver): the
// tick draws its frame, the frame is presented and whatever changed is scaled and sent. The menu
// repeats one picture; in play the ball moves on every tick.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "LevelFile.h"
#include "MainUnit.h"
#include "sdl/ErrorBox.h"
#include "sdl/SdlMedia.h"

namespace {

// The game window with its display set up and sprites loaded, on SDL's dummy video driver.
struct SdlGame {
  SdlGame() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    ok = SDL_Init(SDL_INIT_VIDEO) == 0;
    kloss::SetErrorBoxHandler([](const std::string&) {});  // no wave files here: the game runs silent
    media = std::make_unique<kloss::SdlMedia>();
    form = std::make_unique<kloss::TForm1>(*media);
    media->Attach(*form);
    kloss::Guarded([&] { form->FormCreate(); });
    ok = ok && media->SetUpDisplay() && media->DisplayReady();
  }
  ~SdlGame() {
    media->FinalizeDisplay();
    form.reset();
    media.reset();
    kloss::SetErrorBoxHandler({});
    SDL_Quit();
  }
  bool ok = false;
  std::unique_ptr<kloss::SdlMedia> media;
  std::unique_ptr<kloss::TForm1> form;
};

void BM_TickCostMenu(benchmark::State& state) {
  SdlGame game;
  if (!game.ok) state.SkipWithError(SDL_GetError());
  for (auto _ : state) game.form->DXTimerTimer(1);
}
BENCHMARK(BM_TickCostMenu)->Unit(benchmark::kMicrosecond);

void BM_TickCostPlay(benchmark::State& state) {
  SdlGame game;
  if (!game.ok) state.SkipWithError(SDL_GetError());
  kloss::TForm1& f = *game.form;
  kloss::LevelCells cells{};
  for (auto& row : cells) row.fill(2);
  f.FillBricks(cells);
  f.BallSpeedX = 4;
  f.BallSpeedY = 5;
  int step = 0;
  for (auto _ : state) {
    // The ball's flight below the bricks, over and again: it moves on every tick.
    f.GameState = kloss::gsPlaying;
    f.BallDirection = kloss::dirUp + kloss::dirRight;
    f.BallX = 100 + 4 * (step % 60);
    f.BallY = 380 - 5 * (step % 60);
    ++step;
    f.DXTimerTimer(1);
  }
  if (f.GameState != kloss::gsPlaying) state.SkipWithError("left play");
}
BENCHMARK(BM_TickCostPlay)->Unit(benchmark::kMicrosecond);

}  // namespace
