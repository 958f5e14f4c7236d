#pragma once
// The message loop's timing: when the next tick runs, which blank its frame aims at and how long
// the loop may sleep meanwhile. It is fed the monotonic time (µs), the display's blank reports
// (through Clock and Margins) and what the media layer knows of the window and the game, and
// asked what to do next. No SDL, no X: the media layer does what it says.
#include <array>
#include <cstddef>
#include <cstdint>

#include "sdl/FramePacing.h"
#include "sdl/FrameTimer.h"

namespace kloss {

class FrameLoop {
 public:
  static constexpr uint64_t kForever = UINT64_MAX;

  // What the media layer knows at one pass of the loop.
  struct Scene {
    bool Blanks = false;      // the display reports its blanks (frames go through Present)
    bool CountOpen = false;   // a question about a blank's count has not been answered yet
    bool Active = true;       // the window has the focus; ticks run only then
    bool Composited = false;  // a compositor puts the window's frames on screen
    bool Settled = false;     // a tick now could change nothing: neither the game nor its picture
    // Where the compositor tells when it has repainted (Wayland's frame callbacks): a frame is
    // out that it has not repainted since `RepaintAskedAt`.
    bool AwaitsRepaint = false;
    uint64_t RepaintAskedAt = 0;
    // ... and it tells when each frame reached the screen (FrameShown): the ticks keep in step
    // with those presentations, each just before the repaint that shows its frame.
    bool Presentations = false;
  };

  // What to do next: ask the display first where told, then tick now, or sleep until `Until`
  // (never, at kForever) or, where `WakeOnEvents`, an event that comes first. While ticks come
  // events wait for the next one: it reads the pointer anyway, and its frame is the first that
  // can show what they did.
  struct Step {
    bool Tick = false;
    int Lag = 0;                // the tick's lag count
    uint64_t Until = kForever;  // when not ticking
    bool WakeOnEvents = true;
    bool AskBlank = false;      // ask to hear of the next blank
    uint64_t AskCountOf = 0;    // ask the display's count of this blank (0: not now)
  };

  // Where a frame sent now goes: at blank `Target` (0: at once, no blank to be had), or at once
  // all the same, counted for that blank.
  struct Aim {
    uint64_t Target = 0;
    bool AtOnce = false;
  };

  // The frame timer starts: the first tick is due at once.
  void Enable(uint64_t now);
  bool Enabled() const { return timer_.Enabled(); }

  // The next step at `now`. A step that ticks starts the tick: report its end with Ticked.
  Step Next(uint64_t now, const Scene& scene);
  // The running tick waited `micros` for the server to take the last frame (not its own time).
  void Waited(uint64_t micros) { waited_ += micros; }
  // A frame is about to be sent at `now`, by a tick or outside one (a set-up's status screen).
  Aim AimFrame(uint64_t now, const Scene& scene);
  // The frame was handed to the display (or left out as the picture on screen).
  void Presented() { presented_ = true; }
  // The running tick ended at `now`.
  void Ticked(uint64_t now);
  // An event reached the game or the picture (a key, a button, the focus, an expose): the
  // picture on screen may no longer be the game's.
  void Happened() {
    shown_ = false;
    if (inTick_) happenedInTick_ = true;
  }

  // Where the compositor tells of presentations: the frame committed at `committedAt` for
  // presentation `target` (0: none in particular) was shown at `time`, the screen refreshing
  // every `refresh` µs (0: unknown).
  void FrameShown(uint64_t target, uint64_t committedAt, uint64_t time, uint64_t refresh);
  // ... or never shown (a hidden surface): presentations are no clock until they come again.
  void FrameDiscarded() { clock_.Reset(); }
  // How long before a presentation the compositor takes the frames it shows there, as learnt
  // from the frames that made or missed the presentation they were meant for.
  int64_t RepaintLead() const;

  // Ticks are in step with the display's blanks at `now`.
  bool InStepWithBlanks(uint64_t now, const Scene& scene) const;
  // Sleeping until an event: no tick could change anything.
  bool Resting() const { return resting_; }
  // The display's blanks and the margin a tick keeps before its blank: the display's answers go
  // straight to them.
  BlankClock& Clock() { return clock_; }
  TickMargin& Margins() { return margin_; }
  const BlankClock& Clock() const { return clock_; }
  // Milliseconds (the monotonic clock's, wrapping at 2^32) at which the last tick started.
  uint32_t LastTick() const { return timer_.LastTick(); }

 private:
  // How long before its blank a tick starts; how long after it its frame may still be sent.
  int64_t Margin(const Scene& scene) const;
  uint64_t Grace(const Scene& scene) const;
  // How long before a blank a frame must reach the compositor to be shown there.
  int64_t CompositorLead() const;
  // Until when the compositor is busy with the frames sent to it before `now` (0: not at all).
  uint64_t CompositorBusyUntil(uint64_t now) const;
  // Frames go at once rather than queued for their blank.
  bool AtOnce(const Scene& scene) const;
  // Whether to ask the server's count of a coming blank now (0: not now), and when to look again.
  uint64_t CountToAsk(uint64_t now, uint64_t& lookAgain);
  static uint32_t Millis(uint64_t now) { return static_cast<uint32_t>(now / 1000); }

  FrameTimer timer_;      // the 15 ms rhythm where no blank is to be had
  BlankClock clock_;      // the display's blanks, where Present tells them
  TickMargin margin_;
  FramePacer pacer_;
  bool inTick_ = false;
  bool tickAtBlank_ = false;
  FramePacer::Plan tick_;  // the running tick's blank
  uint64_t tickStart_ = 0;
  uint64_t waited_ = 0;    // µs the running tick waited for the server to take the last frame
  uint64_t counted_ = 0;   // when the server's count was last asked for
  bool presented_ = false;  // the running tick handed its frame over
  bool happenedInTick_ = false;
  bool shown_ = false;      // the last tick's frame is on screen and nothing happened since
  bool resting_ = false;
  bool woken_ = false;      // back from a rest; the blanks are not yet known anew
  int64_t lead_ = -1;        // the compositor's repaint lead (µs; below 0: none learnt yet)
  int64_t leadFloor_ = 0;    // the largest lead a frame of late fell short of
  // When the last frames went at once to a compositor, the newest last; the last `toCompositor_`
  // count (none since a frame went otherwise).
  std::array<uint64_t, 8> sentToCompositor_{};
  size_t toCompositor_ = 0;
};

}  // namespace kloss
