#pragma once
// Presenting the back buffer in the window: where the picture lies, the window's pixels scaled
// from it, the picture on screen (to skip sending it again) and whether the window's pixels were
// lost. Only the areas that changed since the last frame are scaled and sent. Where the window's
// pixels are 0x00RRGGBB, as on every true-colour X display, the picture is scaled straight into
// them; otherwise into a copy of our own, converted as it is sent.
#include <cstdint>
#include <vector>

#include "media/BackBuffer.h"
#include "media/Geometry.h"
#include "sdl/RowSet.h"
#include "sdl/Scaler.h"
#include "sdl/Viewport.h"

struct SDL_Window;
struct SDL_Surface;

namespace kloss {

class Presenter {
 public:
  explicit Presenter(const BackBuffer& back) : back_(back) {}

  // The window the picture goes to; null when there is none.
  void SetWindow(SDL_Window* window) { window_ = window; }
  SDL_Window* Window() const { return window_; }
  // Takes the window's pixels and fits the picture to them; false when they cannot be had.
  bool MakeSurface();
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
  // Sends what differs from the picture on screen, or the whole of it when it must.
  void Present();

  // Window events that concern the picture: it was uncovered or shown again, the window's size
  // changed, or the focus came back. Each sends the next frame whole.
  void Exposed();
  void Resized() { Exposed(); }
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
  // Locks the surface where it must be; false (and the pixels lost) when it cannot be.
  bool Lock(SDL_Surface* surface);
  // Converts our copy of the window's pixels into the surface where they differ in format, then
  // shows the areas.
  void CopyToWindow(SDL_Surface* surface, const std::vector<Rect>& areas);

  const BackBuffer& back_;
  SDL_Window* window_ = nullptr;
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
