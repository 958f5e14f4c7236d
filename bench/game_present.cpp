// Scaling a frame into a 1920x1080 and a 3840x2160 window: a whole frame (after a state change)
// against a frame in play, where only the moved ball and the bat change.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "media/BackBuffer.h"
#include "sdl/Scaler.h"

namespace {

using kloss::BackBuffer;

struct Screen {
  explicit Screen(const benchmark::State& state)
      : width(static_cast<int>(state.range(0))),
        window(static_cast<size_t>(state.range(0) * state.range(1)), 0),
        picture(BackBuffer::kWidth * BackBuffer::kHeight, 0x18E3) {
    scaler.Configure(kloss::FitPicture(width, static_cast<int>(state.range(1))));
  }
  void Square(int x0, int y0, int size, uint16_t colour) {
    for (int y = y0; y < y0 + size; ++y)
      for (int x = x0; x < x0 + size; ++x) picture[static_cast<size_t>(y) * BackBuffer::kWidth + x] = colour;
  }
  int width;
  std::vector<uint32_t> window;
  std::vector<uint16_t> picture;
  kloss::Scaler scaler;
};

void BM_PresentWholeFrame(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) {
    s.scaler.Render(s.picture.data(), kloss::Rect{0, 0, BackBuffer::kWidth, BackBuffer::kHeight}, s.window.data(), s.width);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PresentWholeFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

void BM_PresentPlayFrame(benchmark::State& state) {
  Screen s(state);
  std::vector<uint16_t> shown = s.picture;
  int step = 0, ball = 100, bat = 200;
  for (auto _ : state) {
    // The ball moves 4 pixels, the bat 1: the last frame's squares are cleared, the new drawn.
    s.Square(ball, 200, 16, 0x18E3);
    s.Square(bat, 415, 15, 0x18E3);
    ball = 100 + 4 * (step % 100);
    bat = 200 + step % 50;
    s.Square(ball, 200, 16, 0xC618);
    s.Square(bat, 415, 15, 0x8410);
    // Only the rows drawn on are compared, as the recorded drawing tells the presenter.
    kloss::RowSet drawn;
    drawn.Add(200, 216);
    drawn.Add(415, 430);
    for (const kloss::Rect& area : kloss::ChangedAreas(s.picture.data(), shown.data(), drawn)) {
      s.scaler.Render(s.picture.data(), area, s.window.data(), s.width);
      for (int y = area.Top; y < area.Bottom; ++y) {
        const size_t row = static_cast<size_t>(y) * BackBuffer::kWidth;
        std::copy(s.picture.begin() + row + area.Left, s.picture.begin() + row + area.Right, shown.begin() + row + area.Left);
      }
    }
    ++step;
  }
}
BENCHMARK(BM_PresentPlayFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

}  // namespace
