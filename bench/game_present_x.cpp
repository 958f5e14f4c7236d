// Presenting frames in a real X window of 1920x1080 and 3840x2160 (on $DISPLAY): the window
// surface (XShmPutImage, then a round trip to the server) against the Present extension (the
// shared-memory pixmap shown at once), for a whole frame and for a frame in play. Times are wall
// clock per frame, so they hold the server round trips; CPU is the game thread's alone.
// "done" is the time until the server has finished with the frame: the surface's call returns
// only then, a Present frame is done once its pixmap is idle again.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "media/BackBuffer.h"
#include "sdl/FramePacing.h"
#include "sdl/Presenter.h"
#include "sdl/RowSet.h"

namespace {

using kloss::BackBuffer;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kBackground = 0x18E3;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// SDL's video started once for the whole program; empty, or why it cannot be had here.
const std::string& VideoProblem() {
  static const std::string problem = []() -> std::string {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return "no X display (DISPLAY is not set)";
    // X11 only: SDL's other drivers would be tried, and would speak, on the way to "not X11".
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("no display: ") + SDL_GetError();
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0)
      return std::string("not an X11 display: ") + (driver != nullptr ? driver : "none");
    // The window's own pixels (shared memory), as the game takes them, not a GPU texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return {};
  }();
  return problem;
}

// A borderless window of the asked size with the game's presenter on it, the window surface
// or Present, its first frame shown whole.
class XWindow {
 public:
  XWindow(benchmark::State& state, bool present) {
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    window_ = SDL_CreateWindow("game_present_x", 0, 0, width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    if (window_ == nullptr) {
      state.SkipWithError((std::string("no window: ") + SDL_GetError()).c_str());
      return;
    }
    presenter_.SetWindow(window_);
    if (present) presenter_.UsePresent(clock_, margin_);
    if (!presenter_.MakeSurface()) {
      state.SkipWithError("the window's pixels cannot be had");
      return;
    }
    if (present && presenter_.Blanks() == nullptr) {
      state.SkipWithError("the display offers no Present with shared-memory pixmaps");
      return;
    }
    // Without a window manager nothing resizes it; with one, a changed size would skew the figures.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w != width || h != height) {
      state.SkipWithError(("the window got " + std::to_string(w) + "x" + std::to_string(h)).c_str());
      return;
    }
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    back_.Fill(kBackground);
    presenter_.Present();
    presenter_.WaitForPixmap();
    ready_ = true;
  }
  ~XWindow() {
    presenter_.Release();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
  }
  XWindow(const XWindow&) = delete;
  XWindow& operator=(const XWindow&) = delete;

  bool Ready() const { return ready_; }
  BackBuffer& Back() { return back_; }
  kloss::Presenter& Presenter() { return presenter_; }

 private:
  SDL_Window* window_ = nullptr;
  BackBuffer back_;
  kloss::Presenter presenter_{back_};
  kloss::BlankClock clock_;
  kloss::TickMargin margin_;
  bool ready_ = false;
};

void Square(BackBuffer& back, int x0, int y0, int size, uint16_t colour) {
  for (int y = y0; y < y0 + size; ++y)
    for (int x = x0; x < x0 + size; ++x) back.Pixels()[static_cast<size_t>(y) * BackBuffer::kWidth + x] = colour;
}

// Times `present` per frame after `draw` (untimed) has changed the picture. Present frames go at
// once (target 0), and the pixmap is waited for between frames, untimed, as a frame at a blank
// finds it long idle; that wait still counts in "done".
template <typename Draw>
void TimeFrames(benchmark::State& state, Draw draw) {
  if (const std::string& problem = VideoProblem(); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  const bool present = state.range(0) != 0;
  XWindow w(state, present);
  if (!w.Ready()) return;
  double done = 0;
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    draw(w.Back(), w.Presenter(), step++);
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    w.Presenter().Present();
    const Clock::time_point sent = Clock::now();
    if (present) {
      state.PauseTiming();
      w.Presenter().WaitForPixmap();
      state.ResumeTiming();
    }
    const Clock::time_point idle = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(sent - start).count());
    done += Micros(idle - start);
  }
  state.counters["done_us"] = benchmark::Counter(done, benchmark::Counter::kAvgIterations);
  state.SetLabel(present ? "Present" : "window surface");
}

// A whole new picture: every row drawn and every pixel changed.
void BM_PresentXWholeFrame(benchmark::State& state) {
  TimeFrames(state, [](BackBuffer& back, kloss::Presenter& presenter, int step) {
    back.Fill(step % 2 == 0 ? 0xC618 : kBackground);
    presenter.Drawn(kloss::RowSet::All());
  });
}

// A frame in play: the ball moves 4 pixels and the bat 1, and only their rows are drawn on.
void BM_PresentXPlayFrame(benchmark::State& state) {
  int ball = 100, bat = 200;
  TimeFrames(state, [&](BackBuffer& back, kloss::Presenter& presenter, int step) {
    Square(back, ball, 200, 16, kBackground);
    Square(back, bat, 415, 15, kBackground);
    ball = 100 + 4 * (step % 100);
    bat = 200 + step % 50;
    Square(back, ball, 200, 16, 0xC618);
    Square(back, bat, 415, 15, 0x8410);
    kloss::RowSet drawn;
    drawn.Add(200, 216);
    drawn.Add(415, 430);
    presenter.Drawn(drawn);
  });
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"present", "w", "h"});
  for (int present : {0, 1}) {
    b->Args({present, 1920, 1080});
    b->Args({present, 3840, 2160});
  }
  b->UseManualTime()->Unit(benchmark::kMicrosecond);
}
// Registered only where there is an X display; elsewhere one line says they were skipped.
const bool kRegistered = [] {
  if (const std::string& problem = VideoProblem(); !problem.empty()) {
    std::fprintf(stderr, "game_present_x: skipped, %s\n", problem.c_str());
    return false;
  }
  benchmark::RegisterBenchmark("BM_PresentXWholeFrame", BM_PresentXWholeFrame)->Apply(Sizes);
  benchmark::RegisterBenchmark("BM_PresentXPlayFrame", BM_PresentXPlayFrame)->Apply(Sizes);
  return true;
}();

}  // namespace
