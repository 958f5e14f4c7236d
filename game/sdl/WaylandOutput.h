#pragma once
// Frames into a window on SDL's Wayland driver, which gives a window no pixels of its own
// without a GPU context: shared-memory buffers of ours, attached to SDL's surface. A frame is
// copied into a buffer the compositor does not hold, with whatever that buffer missed of the
// frames before, and committed with a frame callback, which tells when the compositor has
// repainted. Nothing here waits: a frame for which every buffer is held waits in our picture
// until one comes back. Where the compositor offers presentation feedback, each commit asks when
// its frame reached the screen. The objects live on the connection's default queue, so SDL's pump
// reads and dispatches their events with its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/Geometry.h"
#include "sdl/StaleAreas.h"

struct SDL_Window;
struct wl_buffer;
struct wl_callback;
struct wl_display;
struct wl_shm;
struct wl_output;
struct wl_surface;
struct wp_presentation;
struct wp_presentation_feedback;

namespace kloss {

class WaylandOutput {
 public:
  // The output of a window shown by SDL's Wayland driver; null where the window is on another
  // driver (`why` empty) or the compositor offers no shared memory (`why` says so).
  static std::unique_ptr<WaylandOutput> Open(SDL_Window* window, std::string& why);
  ~WaylandOutput();
  WaylandOutput(const WaylandOutput&) = delete;
  WaylandOutput& operator=(const WaylandOutput&) = delete;

  // A black picture of `width` by `height` pixels, the window's size in pixels; false when the
  // memory cannot be had.
  bool Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The picture, 0x00RRGGBB, `Width` pixels a row: frames are drawn into it, then shown.
  uint32_t* Pixels() { return picture_.data(); }
  // The window's size in pixels differs from the picture's.
  bool SizeChanged() const;

  // Shows the picture's `areas` (window pixels) that changed since the last frame, a frame meant
  // for presentation `target` (0: none in particular).
  void Show(const std::vector<Rect>& areas, uint64_t target = 0);
  // Commits a frame that waited for a buffer, once the compositor has given one back.
  void Service();
  // A frame is committed and the compositor has not repainted since: a frame now would only
  // replace it unseen. Since when (monotonic µs).
  bool AwaitsRepaint() const { return callback_ != nullptr; }
  uint64_t RepaintAskedAt() const { return askedAt_; }
  // Frames committed, and repaints the compositor told of.
  int Commits() const { return commits_; }
  int Repaints() const { return repaints_; }

  // The compositor tells when each frame reached the screen (wp_presentation, on a clock that
  // can be read here).
  bool TellsPresentations() const { return presentation_ != nullptr && clock_ >= 0; }
  // What it told of a committed frame: shown at `Time` (monotonic µs; 0: discarded, never
  // shown), the screen refreshing every `Refresh` µs (0: unknown).
  struct Presentation {
    uint64_t Target = 0;
    uint64_t CommittedAt = 0;
    uint64_t Time = 0;
    uint64_t Refresh = 0;
  };
  // The presentations told since the last call, oldest first.
  std::vector<Presentation> TakePresentations() { return std::move(told_); }

 private:
  struct Buffer;
  WaylandOutput(wl_display* display, wl_surface* surface, wl_shm* shm, wp_presentation* presentation);
  Buffer* FreeBuffer();
  std::unique_ptr<Buffer> MakeBuffer();
  void DropBuffers();
  static void Released(void* data, wl_buffer* buffer);
  static void Repainted(void* data, wl_callback* callback, uint32_t time);
  struct Feedback;
  void AskFeedback();
  static void ClockId(void* data, wp_presentation* presentation, uint32_t clock);
  static void SyncOutput(void* data, struct wp_presentation_feedback* feedback, wl_output* output);
  static void FramePresented(void* data, struct wp_presentation_feedback* feedback, uint32_t secondsHigh,
                             uint32_t secondsLow, uint32_t nanoseconds, uint32_t refresh, uint32_t seqHigh,
                             uint32_t seqLow, uint32_t flags);
  static void FrameDiscarded(void* data, struct wp_presentation_feedback* feedback);
  void Told(Feedback* feedback, uint64_t time, uint64_t refresh);

  SDL_Window* window_ = nullptr;
  wl_display* display_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_shm* shm_ = nullptr;
  wp_presentation* presentation_ = nullptr;
  int clock_ = -1;  // the clock of its times
  std::vector<std::unique_ptr<Buffer>> buffers_;
  StaleAreas stale_;  // what each buffer lacks of the picture
  std::vector<uint32_t> picture_;
  int width_ = 0;
  int height_ = 0;
  std::vector<Rect> damage_;  // changed since the last commit
  bool waiting_ = false;      // a frame waits for a free buffer
  uint64_t target_ = 0;       // ... meant for this presentation
  std::vector<std::unique_ptr<Feedback>> feedback_;  // asked, not yet told
  std::vector<Presentation> told_;
  wl_callback* callback_ = nullptr;
  uint64_t askedAt_ = 0;
  int commits_ = 0;
  int repaints_ = 0;
};

}  // namespace kloss
