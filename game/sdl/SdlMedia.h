#pragma once
// The window components on SDL2: a borderless full-screen window showing the 640x480 back buffer
// scaled to the largest 4:3 area, the frame timer and message loop, the pointer and the sound.
// Frames are presented by a Presenter, which hears of the window events that concern the picture.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/BackBuffer.h"
#include "media/Media.h"
#include "sdl/DrawList.h"
#include "sdl/FrameLoop.h"
#include "sdl/FullScreen.h"
#include "sdl/Presenter.h"
#include "sdl/SdlSound.h"
#include "sdl/TextCanvas.h"

struct SDL_Window;
union SDL_Event;

namespace kloss {

class SdlMedia : public Media {
 public:
  // SDL's video subsystem must be running for the display; sound opens its own subsystem.
  SdlMedia();
  ~SdlMedia() override;
  SdlMedia(const SdlMedia&) = delete;
  SdlMedia& operator=(const SdlMedia&) = delete;

  // The window that receives the events; set before anything else.
  void Attach(WindowEvents& form) { form_ = &form; }

  // Display set-up, run when the window is first shown: the window and its pixels,
  // then DDInitialize, DDInitializeSurface and a restore that runs DDRestoreSurface. Returns
  // false (after the error box) when no window could be made.
  bool SetUpDisplay();
  // The message loop: ticks while the window is active, events between them, until closed.
  void RunMessageLoop();
  // Shut-down after the loop: DDFinalizeSurface, then the display goes, then the sound device.
  void FinalizeDisplay();

  // Media.
  bool DisplayReady() override;
  bool DisplayInitialized() const override { return initialized_; }
  int DisplayWidth() const override { return BackBuffer::kWidth; }
  int DisplayHeight() const override { return BackBuffer::kHeight; }
  // Drawing is recorded and done when the frame is presented, where it differs from the last.
  void FillBackBuffer(uint16_t colour) override { draw_.Fill(colour); }
  void DrawSprite(int x, int y, const Rect& source, const Sprite* sprite, bool transparent) override {
    draw_.DrawSprite(x, y, source, sprite, transparent);
  }
  Canvas& BackBufferCanvas() override { return draw_; }
  void ReleaseCanvas() override {}
  void PresentFrame() override;
  Point PointerPosition() override;
  Sprite* CreateSprite() override;
  void LoadSprite(Sprite* sprite, const Bitmap& bitmap) override;
  void FreeSprite(Sprite* sprite) override;
  void EnableFrameTimer() override;
  void AddSoundEffect(const std::string& fileName, const std::string& effectName) override {
    sound_.AddSoundEffect(fileName, effectName);
  }
  void InitializeSound() override { sound_.InitializeSound(); }
  bool SoundInitialized() const override { return sound_.SoundInitialized(); }
  void PlaySoundEffect(const std::string& effectName, bool wait) override {
    sound_.PlaySoundEffect(effectName, wait);
  }
  uint32_t GetTickCount() override;
  void Sleep(uint32_t milliseconds) override;
  void ProcessMessages() override;
  void CloseWindow() override { closed_ = true; }
  bool WindowClosed() const override { return closed_; }
  std::string ProgramFolder() override;
  uint32_t TimeOfDaySeed() override;

  // For tests and measurements.
  bool Closed() const { return closed_; }
  bool Active() const { return active_; }
  bool PointerConfined() const;
  // The link that names the running program; tests point it elsewhere.
  void SetProgramLink(const std::string& link) { programLink_ = link; }
  SdlSound& Sound() { return sound_; }
  const BackBuffer& Back() const { return back_; }
  // The window, its pixels and the frames sent; tests lose the pixels through it.
  Presenter& Picture() { return presenter_; }
  // When the last tick started, in ms of the monotonic clock.
  uint32_t LastTickTime() const { return loop_.LastTick(); }
  // Handles one window event as the message loop would (never a tick).
  void Dispatch(const SDL_Event& event);
  // Runs one pass of the message loop: the waiting events, then a due tick or a wait of at most
  // `maxWait` ms for the next event.
  void RunOnce(uint32_t maxWait);

 private:
  // Makes lost window pixels anew, clears the picture and has the window restore its surfaces.
  void Restore();
  // The window became active or stopped being so: the focus SDL reports, or one X gives it.
  void FocusChanged();
  // Keeps the pointer inside the window while it has the focus.
  void ConfinePointer(bool confine);
  void ReleaseDisplay();
  // Sleeps until an event comes or `maxWait` µs have passed; without `events`, until a quit
  // signal or the time only (where the wait is on the X connection).
  void WaitForEvents(uint64_t maxWait, bool events = true);
  // Runs one tick of the frame timer with its lag count.
  void Tick(int lag);
  // What the loop's timing needs to know of the display and the game now.
  FrameLoop::Scene Scene() const;
  // A tick now could change nothing, and whatever could change that comes as an event.
  bool Settled();
  // Hands the waiting events to the window, after asking the system for new ones when `pump`.
  void HandleEvents(bool pump);

  WindowEvents* form_ = nullptr;
  BackBuffer back_;
  TextCanvas canvas_;
  DrawList draw_{back_, canvas_};
  SdlSound sound_;
  FrameLoop loop_;  // when to tick, which blank to aim at, how long to sleep
  std::vector<std::unique_ptr<Sprite>> sprites_;

  SDL_Window* window_ = nullptr;
  FullScreenWindow screen_;
  Presenter presenter_{back_};
  bool initialized_ = false;
  bool busy_ = false;       // inside the display's own set-up, restore or finalisation
  bool active_ = true;      // the window has the focus; ticks and presents wait otherwise
  bool focused_ = true;     // ... as SDL reports it
  bool closed_ = false;
  Point place_;                // the window's top left on the screen, as the system last moved it
  uint16_t keyModifiers_ = 0;  // held at the last key press; its text input follows the same rule
  bool quiet_ = false;         // the last wait timed out with nothing on the X connection
  std::string programLink_ = "/proc/self/exe";
  bool folderErrorShown_ = false;
};

}  // namespace kloss
