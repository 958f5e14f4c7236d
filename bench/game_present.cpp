// Sending a frame to a 1920x1080 window: a whole frame (after a state change) against a frame
// in play, where only the moved ball, the bat and the counter change.
#include <benchmark/benchmark.h>

#include <vector>

#include "media/BackBuffer.h"
#include "sdl/Scaler.h"

namespace {

using kloss::BackBuffer;

struct Screen {
  Screen() : window(1920u * 1080u, 0), picture(BackBuffer::kWidth * BackBuffer::kHeight, 0x18E3) {
    scaler.Configure(kloss::FitPicture(1920, 1080));
  }
  void Square(int x0, int y0, int size, uint16_t colour) {
    for (int y = y0; y < y0 + size; ++y)
      for (int x = x0; x < x0 + size; ++x) picture[static_cast<size_t>(y) * BackBuffer::kWidth + x] = colour;
  }
  std::vector<uint32_t> window;
  std::vector<uint16_t> picture;
  kloss::Scaler scaler;
};

void BM_PresentWholeFrame(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    s.scaler.Render(s.picture.data(), kloss::Rect{0, 0, BackBuffer::kWidth, BackBuffer::kHeight}, s.window.data(), 1920);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PresentWholeFrame);

void BM_PresentPlayFrame(benchmark::State& state) {
  Screen s;
  std::vector<uint16_t> shown = s.picture;
  int step = 0;
  for (auto _ : state) {
    // The ball moves 4 pixels, the bat follows the mouse.
    s.picture = shown;
    s.Square(100 + 4 * (step % 100), 200, 16, 0xC618);
    s.Square(200 + (step % 50), 415, 15, 0x8410);
    for (const kloss::Rect& area : kloss::ChangedAreas(s.picture.data(), shown.data()))
      s.scaler.Render(s.picture.data(), area, s.window.data(), 1920);
    shown.swap(s.picture);
    ++step;
  }
}
BENCHMARK(BM_PresentPlayFrame);

}  // namespace
