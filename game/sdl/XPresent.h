#pragma once
// Frames shown at a chosen vertical blank through the X Present extension: the picture is scaled
// into a shared-memory pixmap the window's size and presented with the changed areas as the
// update region. Its own connection to the display keeps the server's answers (blanks, frames
// shown, pixmaps idle) from waking the game's event loop: they are read at the next tick.
#include <cstdint>
#include <memory>
#include <vector>

#include "media/Geometry.h"
#include "sdl/FramePacing.h"

struct SDL_Window;
struct xcb_connection_t;

namespace kloss {

class XPresent {
 public:
  // Null where the window is no X11 window, or the display offers no Present, no MIT-SHM
  // pixmaps (a remote display) or no XFixes regions, or the window's pixels are not 32-bit
  // 0x00RRGGBB.
  static std::unique_ptr<XPresent> Open(SDL_Window* window);
  ~XPresent();
  XPresent(const XPresent&) = delete;
  XPresent& operator=(const XPresent&) = delete;

  // A pixmap the window's present size; false when it cannot be made (the old one is gone).
  // Open makes none: the first is made when the window's pixels are.
  bool MakePixmap();
  int Width() const { return width_; }
  int Height() const { return height_; }
  uint32_t* Pixels() const { return pixels_; }
  // The alpha every pixel must carry: a window of depth 32 (an ARGB visual, where the screen
  // has no 24-bit one) is see-through under a compositor where it is 0.
  uint32_t Opaque() const { return depth_ == 32 ? 0xFF000000u : 0; }
  // The window's size differs from the pixmap's (the server reported a new one).
  bool SizeChanged() const { return sizeChanged_; }

  // Shows `areas` of the pixmap in the window at blank `msc`, or at once when it is 0 or
  // `atOnce` (then `msc` only tells which blank the frame belongs to).
  void Show(const std::vector<Rect>& areas, uint64_t msc, bool atOnce = false);

  // The window is composited: a compositor owns the screen's selection _NET_WM_CM_S<n> and the
  // window (or the frame around it) is redirected. A frame copied into it at its blank reaches
  // the screen only when the compositor next shows one, a refresh later; sent at once in time,
  // at that blank. Followed as compositors start, stop or crash and redirect or unredirect.
  bool Composited() const { return owner_ != 0 && redirected_; }
  // The window may have been unredirected (it was exposed): looked at again soon.
  void LookAgain() { lookAt_ = 1; }
  // A frame sent is still being read from the pixmap. One that has not come back long after
  // its blank (a clock that stalled) no longer counts: the picture must not freeze for it.
  bool Busy(uint64_t now) const;
  // Waits until the last frame is no longer read from the pixmap (or no longer counts).
  void WaitIdle(BlankClock& clock, TickMargin& margin);
  // Asks to hear of the next blank, unless a question is open (or, while no frame goes out,
  // one was asked of late).
  void Ask(const BlankClock& clock, uint64_t now);
  // Something may have come: an answer due, a frame out. Reading otherwise costs a system call.
  bool Expecting(uint64_t now) const {
    return frameOut_ || countOpen_ || (askOpen_ && now >= askDue_) || (lookAt_ != 0 && now >= lookAt_) || Looking() ||
           now - polled_ > kLookAround;
  }
  // Asks for the server's count of blank `coming`, unless that question is open (see
  // BlankClock::Counted).
  void AskCount(uint64_t coming);
  bool CountOpen() const { return countOpen_; }
  // The blank asked for has not come 50 ms after it was due: the display's clock stalls.
  bool Stalled(const BlankClock& clock, uint64_t now) const;
  // Reads what the server has sent, never waiting: blanks go to `clock`, frames shown after
  // the blank they aimed at to `margin`. Looks again whether the window is composited when
  // that is due.
  void Poll(BlankClock& clock, TickMargin& margin, uint64_t now);
  // The server refused a request or the connection broke: frames must go another way.
  bool Failed() const { return failed_; }

  int SentFrames() const { return sentFrames_; }

 private:
  // How often the connection is read while frames go out, for news of the compositor.
  static constexpr uint64_t kLookAround = 250000;

  XPresent() = default;
  void FreePixmap();
  // Finds the screen's compositing selection and its owner, and asks to hear of new owners.
  void WatchCompositor();
  // Asks whether the window or one of its ancestors below the root is redirected. The answers
  // are taken as they come (ContinueLook), never waited for: a look is a few round trips.
  void LookForRedirection(uint64_t now);
  void ContinueLook(uint64_t now);
  void EndLook(bool redirected, uint64_t now);
  bool Looking() const { return treeAsked_ != 0 || !looks_.empty(); }
  // A new owner of the compositing selection (0: none).
  void OwnerChanged(uint32_t owner, uint64_t now);
  // Shared memory of `bytes`, mapped here and sent to be attached as `segment`; `attach` is
  // the request's sequence number, for its answer. False when the memory could not be had.
  bool ShareMemfd(size_t bytes, uint32_t segment, unsigned& attach);
  bool ShareSysV(size_t bytes, uint32_t segment, unsigned& attach);

  xcb_connection_t* connection_ = nullptr;
  uint8_t opcode_ = 0;  // the Present extension's, in its events
  uint32_t window_ = 0;
  uint32_t eventId_ = 0;
  uint32_t region_ = 0;
  uint8_t depth_ = 0;

  uint32_t pixmap_ = 0;
  bool passFd_ = false;   // MIT-SHM 1.2: memory passed as a file descriptor, freed with the last one
  uint32_t segment_ = 0;
  uint32_t* pixels_ = nullptr;
  size_t mapped_ = 0;     // bytes mapped from a memfd; 0 for a SysV segment
  int width_ = 0;
  int height_ = 0;
  bool sizeChanged_ = false;

  uint32_t serial_ = 0;        // of the last frame sent
  uint64_t frameTarget_ = 0;   // the blank it aimed at (0: at once)
  uint64_t frameSent_ = 0;
  bool frameOut_ = false;      // sent and its pixmap not idle yet
  uint32_t askSerial_ = 1;    // odd: the next blank
  uint64_t askSent_ = 0;
  uint64_t askDue_ = 0;  // the time of the blank it should come at
  bool askOpen_ = false;
  uint32_t countSerial_ = 0;  // even: the count of a blank to come
  uint64_t countComing_ = 0;
  bool countOpen_ = false;
  bool failed_ = false;
  int sentFrames_ = 0;
  uint64_t polled_ = 0;

  // The compositor.
  uint32_t root_ = 0;
  uint32_t selection_ = 0;      // the atom _NET_WM_CM_S<screen>
  uint32_t owner_ = 0;          // its owner; 0: no compositor
  uint8_t fixesEvent_ = 0;      // XFixes' first event number
  uint8_t compositeOpcode_ = 0; // 0: the server has no Composite, so nothing is redirected
  bool redirected_ = false;
  uint64_t lookAt_ = 0;         // when to look for redirection again (0: never, 1: at once)
  int quickLooks_ = 0;          // looks soon after a change, as a compositor redirects after it takes the selection
  // A look under way: the window whose parent is asked (and the request's sequence number), the
  // windows from ours up, then for each the pixmap named and the question of its geometry.
  uint32_t treeOf_ = 0;
  unsigned treeAsked_ = 0;
  std::vector<uint32_t> path_;
  struct Look {
    uint32_t Pixmap;
    unsigned Named;
    unsigned Geometry;
  };
  std::vector<Look> looks_;
};

}  // namespace kloss
