#pragma once
// Presenting the back buffer in the window: where the picture lies, the window's pixels scaled
// from it, the picture on screen (to skip sending it again) and whether the window's pixels were
// lost. Only the areas that changed since the last frame are scaled and sent. Where the window's
// pixels are 0x00RRGGBB, as on every true-colour X display, the picture is scaled straight into
// them; otherwise into a copy of our own, converted as it is sent. Where the X server offers the
// Present extension the window's pixels are a pixmap of our own instead, shown at a chosen blank;
// on SDL's Wayland driver they are buffers of our own, shown as the compositor repaints.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/BackBuffer.h"
#include "media/Geometry.h"
#include "sdl/RowSet.h"
#include "sdl/Scaler.h"
#include "sdl/Viewport.h"
#include "sdl/WaylandOutput.h"
#include "sdl/XPresent.h"

struct SDL_Window;
struct SDL_Surface;

namespace kloss {

class Presenter {
 public:
  explicit Presenter(const BackBuffer& back) : back_(back) {}
  ~Presenter();

  // The window the picture goes to; null when there is none.
  void SetWindow(SDL_Window* window) { window_ = window; }
  SDL_Window* Window() const { return window_; }
  // Takes the window's pixels and fits the picture to them; false when they cannot be had, and
  // Unusable says why.
  bool MakeSurface();
  const std::string& Unusable() const { return unusable_; }
  // Drops the window's pixels, as the window goes.
  void Release();

  // The window's pixels were lost (or never had): the display must be restored before a frame.
  bool NeedsRestore() const { return lost_ || !made_; }
  bool Lost() const { return lost_; }
  // Marks the window's pixels lost, as a device reset does.
  void Lose() { lost_ = true; }
  // Makes lost pixels anew; false while they still cannot be had.
  bool Recover();
  // Sends the whole picture at once.
  void SendWhole() { Send({}); }
  // The next frame is sent whole, even if it equals the one on screen.
  void MustSend() { mustSend_ = true; }

  // The back buffer's rows drawn since the last send, that may differ from the picture shown.
  void Drawn(const RowSet& rows) { unsent_.Add(rows); }
  // Sends what differs from the picture on screen, or the whole of it when it must. Through
  // Present it is shown at blank `target`, or at once when that is 0 or `atOnce` (a clock that
  // turns early); `now` is the monotonic time in µs.
  void Present(uint64_t target = 0, uint64_t now = 0, bool atOnce = false);

  // Frames shown at a blank through the X Present extension, where the display offers it, the
  // blanks told to `clock` and late frames to `margin`. Asked before the window's pixels are
  // first made; where Present fails the old way serves until it is tried again.
  void UsePresent(BlankClock& clock, TickMargin& margin) {
    tryPresent_ = true;
    clock_ = &clock;
    margin_ = &margin;
  }
  XPresent* Blanks() const { return x_.get(); }
  // The window is composited (see XPresent::Composited): frames go at once, in time for the
  // compositor to show them at their blank.
  bool Composited() const { return x_ != nullptr && x_->Composited(); }
  // The window's buffers where SDL runs on Wayland: their frames follow the compositor's repaints.
  WaylandOutput* Repaints() const { return wl_.get(); }
  // When Service will try Present again (0: it will not), for a loop that sleeps till then.
  uint64_t RetryAt() const { return x_ == nullptr && made_ ? retryAt_ : 0; }
  // Waits until the server no longer reads the pixmap for the last frame (through Present).
  void WaitForPixmap() {
    if (x_ != nullptr) x_->WaitIdle(*clock_, *margin_);
  }
  // Reads the server's answers: blanks, frames shown and pixmaps idle; shows the picture again
  // after an expose that came while a frame was out. Gives up Present when the server refused
  // something (the window's pixels then count as lost, and come back the old way).
  void Service(uint64_t now);

  // Window events that concern the picture: it was uncovered or shown again, the window's size
  // changed, or the focus came back. Each sends the next frame whole.
  void Exposed();
  void Resized() {
    resized_ = true;
    if (retryAt_ != 0 && x_ == nullptr && made_) RetryPresent();
    Exposed();
  }
  void FocusGained() { mustSend_ = true; }

  // Where the picture lies in the window.
  const Viewport& Place() const { return viewport_; }
  int FramesSent() const { return framesSent_; }
  int FramesSkipped() const { return framesSkipped_; }

 private:
  // Sends the changed areas of the picture, or the whole of it when `changed` is empty.
  void Send(const std::vector<Rect>& changed);
  // The system made the window's pixels anew since we took them (after a resize, say).
  bool Remade(const SDL_Surface* surface) const;
  // Scales the picture's `part` of `picture` into the window's pixels (or our copy of them);
  // returns the window rectangle written. The surface must be locked where it needs it.
  Rect Scale(SDL_Surface* surface, const uint16_t* picture, const Rect& part);
  // Fits the picture to window pixels of this size.
  void Fit(int width, int height);
  // The areas of the picture to send into the window's pixels at `pixels` (whole when `changed`
  // is empty or a whole frame must go), with the picture on screen brought up to date.
  std::vector<Rect> Render(const std::vector<Rect>& changed, uint32_t* pixels, int pitch);
  // Sends through Present, once the server is done with the last frame.
  void SendPresent(const std::vector<Rect>& changed);
  // Sends into the Wayland buffers, made anew where the window's size changed.
  void SendWayland(const std::vector<Rect>& changed);
  // Gives up Present for the old way: the window's pixels count as lost until made anew.
  void DropPresent();
  // Present is no longer used; it is tried again later, a few times.
  void GiveUpPresent();
  void RetryPresent();
  // A new pixmap where the window's size changed (a new one starts black); Dropped where none
  // could be made, and Present is given up.
  enum class Refit { Same, Remade, Dropped };
  Refit RefitPixmap();
  // Locks the surface where it must be; false (and the pixels lost) when it cannot be.
  bool Lock(SDL_Surface* surface);
  // Converts our copy of the window's pixels into the surface where they differ in format, then
  // shows the areas.
  void CopyToWindow(SDL_Surface* surface, const std::vector<Rect>& areas);

  const BackBuffer& back_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<XPresent> x_;  // the pixmap shown at blanks, where Present is used
  std::unique_ptr<WaylandOutput> wl_;  // the buffers, where the window is on Wayland
  bool wlTried_ = false;
  std::string wlRefused_;  // why the Wayland window's pixels cannot be had
  std::string unusable_;
  bool tryPresent_ = false;
  int presentFailures_ = 0;
  uint64_t retryAt_ = 0;         // when Present, given up, is tried again (0: never)
  BlankClock* clock_ = nullptr;
  TickMargin* margin_ = nullptr;
  bool exposed_ = false;         // shown again once the frame out comes back
  bool resized_ = false;         // the pixmap is made anew at the window's size before the next frame
  uint64_t target_ = 0;          // the blank the frame being sent aims at
  bool atOnce_ = false;          // ... but is shown at once
  uint64_t now_ = 0;
  Viewport viewport_;
  Scaler scaler_;
  std::vector<uint32_t> frame_;  // our copy of the window's pixels, 0x00RRGGBB, where they are not
  bool direct_ = false;          // the window's pixels are 0x00RRGGBB: scaled straight into them
  bool made_ = false;            // the window's pixels were had
  const SDL_Surface* surface_ = nullptr;  // the window's pixels as we took them
  const void* pixels_ = nullptr;
  int frameW_ = 0;
  int frameH_ = 0;
  RowSet unsent_;                // rows drawn since the last send that may differ from the picture on screen
  std::vector<uint16_t> shown_;  // the picture on screen, to skip sending it again
  bool lost_ = false;            // the window's pixels could not be had
  bool mustSend_ = true;         // send the next frame even if it equals the one on screen
  int framesSent_ = 0;
  int framesSkipped_ = 0;
};

}  // namespace kloss
