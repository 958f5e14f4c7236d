#pragma once
// A recording stand-in for the window components: draws into a real back buffer,
// records text, sounds, presents and sleeps, and replays scripted window events.
// Text is only recorded unless DrawRealText() is called; then it is also drawn with the
// game's own text canvas, for golden frames.
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "media/BackBuffer.h"
#include "media/Media.h"
#include "media/Sprite.h"
#include "sdl/TextCanvas.h"

namespace kloss::test {

struct TextCall {
  int X, Y;
  std::string Text;
  std::string Face;
  int Height;
  bool Bold;
  Rgb Colour;
  BrushStyle Style;
  bool operator==(const TextCall&) const = default;
};

// A text written in the game's look: "Arial" bold, lime green, on no background.
inline TextCall GameText(int x, int y, std::string text, int height) {
  return {x, y, std::move(text), "Arial", height, true, Rgb{0, 255, 0}, BrushStyle::Clear};
}

// For test failure messages.
inline void PrintTo(const TextCall& t, std::ostream* out) {
  *out << "(" << t.X << ", " << t.Y << ") \"" << t.Text << "\" " << t.Face << " " << t.Height
       << (t.Bold ? " bold" : "") << " rgb(" << int{t.Colour.R} << "," << int{t.Colour.G} << "," << int{t.Colour.B}
       << ") " << (t.Style == BrushStyle::Clear ? "clear" : "solid");
}

class FakeCanvas : public Canvas {
 public:
  void SetBrushColor(Rgb c) override { brush = c; if (draw) draw->SetBrushColor(c); }
  void SetBrushStyle(BrushStyle s) override { style = s; if (draw) draw->SetBrushStyle(s); }
  void FillRect(const Rect& r) override { fills.push_back(r); if (draw) draw->FillRect(r); }
  void SetFontName(const std::string& f) override { face = f; if (draw) draw->SetFontName(f); }
  void SetFontHeight(int h) override { height = h; if (draw) draw->SetFontHeight(h); }
  void SetFontColor(Rgb c) override { colour = c; if (draw) draw->SetFontColor(c); }
  void SetFontBold(bool b) override { bold = b; if (draw) draw->SetFontBold(b); }
  void TextOut(int x, int y, const std::string& t) override {
    texts.push_back({x, y, t, face, height, bold, colour, style});
    if (draw) draw->TextOut(x, y, t);
  }
  Canvas* draw = nullptr;  // also draws here when set
  Rgb brush{}, colour{};
  BrushStyle style = BrushStyle::Solid;
  std::string face;
  int height = 0;
  bool bold = false;
  std::vector<Rect> fills;
  std::vector<TextCall> texts;
};

class FakeMedia : public Media {
 public:
  bool DisplayReady() override { return ready; }
  bool DisplayInitialized() const override { return initialized; }
  int DisplayWidth() const override { return 640; }
  int DisplayHeight() const override { return 480; }
  void FillBackBuffer(uint16_t colour) override { back.Fill(colour); }
  void DrawSprite(int x, int y, const Rect& src, const Sprite* s, bool t) override {
    back.DrawSprite(x, y, src, s, t);
  }
  Canvas& BackBufferCanvas() override { return canvas; }
  void ReleaseCanvas() override { ++releases; }
  void PresentFrame() override { ++presents; }
  Point PointerPosition() override { return pointer; }
  Sprite* CreateSprite() override { return new Sprite(); }
  void LoadSprite(Sprite* s, const Bitmap& b) override { s->Load(b); }
  void FreeSprite(Sprite* s) override { delete s; }
  void EnableFrameTimer() override { timerEnabled = true; }
  void AddSoundEffect(const std::string& file, const std::string& name) override {
    effects.push_back(file + "=" + name);
  }
  void InitializeSound() override { soundOn = true; }
  bool SoundInitialized() const override { return soundOn; }
  void PlaySoundEffect(const std::string& name, bool) override { sounds.push_back(name); }
  uint32_t GetTickCount() override { return clock; }
  void Sleep(uint32_t ms) override { clock += ms; slept += ms; }
  void ProcessMessages() override {
    while (!events.empty()) {
      auto e = std::move(events.front());
      events.pop_front();
      e();
    }
  }
  void CloseWindow() override { closed = true; }
  bool WindowClosed() const override { return closed; }
  std::string ProgramFolder() override { return folder; }
  uint32_t TimeOfDaySeed() override { return seed; }

  // From now on text is drawn into `back` as the game draws it; font problems land in `errors`.
  void DrawRealText() {
    realText = std::make_unique<TextCanvas>(back, [this](const std::string& m) { errors.push_back(m); });
    canvas.draw = realText.get();
  }

  // Queues a window event for the next ProcessMessages.
  void Post(std::function<void()> event) { events.push_back(std::move(event)); }

  BackBuffer back;
  FakeCanvas canvas;
  bool ready = true, initialized = true, timerEnabled = false, soundOn = true, closed = false;
  Point pointer{320, 240};
  uint32_t clock = 0, slept = 0, seed = 12345;
  int presents = 0, releases = 0;
  std::string folder = "./";
  std::vector<std::string> effects, sounds, errors;
  std::unique_ptr<TextCanvas> realText;
  std::deque<std::function<void()>> events;
};

}  // namespace kloss::test
