/*
 * Copies what changed in the picture into shared-memory buffers and commits them to SDL's Wayland
 * surface. Open binds the compositor's globals, and Resize must then set up the picture and a
 * first buffer before anything is shown. Show records the changed areas and hands over to Service,
 * which picks a buffer, fills it and commits, or leaves the frame pending for a later Service
 * call. The static handlers run when the default queue is dispatched. They only update state: a
 * buffer is free again, a repaint has happened, a presentation was told.
 */
#include "sdl/WaylandOutput.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "presentation-time-client-protocol.h"
#include "sdl/EventWait.h"

namespace kloss {
namespace {

// Two buffers serve when the compositor gives each back at its next repaint; a third where it
// holds one longer. A frame never waits on more.
constexpr size_t kMostBuffers = 3;

struct Globals {
  wl_shm* Shm = nullptr;
  wp_presentation* Presentation = nullptr;
};

// Runs once for each global announced. The null checks keep the first of each kind, so a second
// announcement cannot leak the proxy already bound.
void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* globals = static_cast<Globals*>(data);
  if (globals->Shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0)
    globals->Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  if (globals->Presentation == nullptr && std::strcmp(interface, wp_presentation_interface.name) == 0)
    globals->Presentation =
        static_cast<wp_presentation*>(wl_registry_bind(registry, name, &wp_presentation_interface, 1));
}

// Does nothing, but must exist: libwayland aborts when an event arrives for a null listener entry.
void GlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {Global, GlobalRemoved};

// The compositor's shared memory and presentation feedback, asked for on a queue of our own
// (SDL's queue is SDL's to dispatch) and then moved to the default queue with the rest. The
// second round trip brings the clock of the presentation times to `listener`'s `data`.
Globals BindGlobals(wl_display* display, const wp_presentation_listener* listener, void* data) {
  wl_event_queue* queue = wl_display_create_queue(display);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  Globals globals;
  if (queue != nullptr && wrapper != nullptr) {
    // Only the wrapper changes queue, so the registry is born on ours and SDL's display proxy is
    // untouched. What is bound through the registry inherits that queue.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    if (globals.Presentation != nullptr) {
      // The listener must be in place before the round trip below dispatches the clock event, or
      // the event would be lost.
      wp_presentation_add_listener(globals.Presentation, listener, data);
      wl_display_roundtrip_queue(display, queue);
      // A null queue means the default one. Both proxies must leave our queue before it is
      // destroyed below.
      wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(globals.Presentation), nullptr);
    }
    if (globals.Shm != nullptr) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(globals.Shm), nullptr);
  }
  if (wrapper != nullptr) wl_proxy_wrapper_destroy(wrapper);
  if (queue != nullptr) wl_event_queue_destroy(queue);
  return globals;
}

// Whole microseconds, the rest cut off: 2 s and 500,000,999 ns give 2,500,000.
uint64_t Micros(const timespec& t) {
  return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

}  // namespace

// Owns the protocol object and the mapping. The destructor checks each, so MakeBuffer can drop a
// half-made one at any step.
struct WaylandOutput::Buffer {
  wl_buffer* Handle = nullptr;
  uint32_t* Pixels = nullptr;
  size_t Bytes = 0;
  size_t Number = 0;         // in the stale areas
  bool Held = false;         // the compositor has not given it back
  ~Buffer() {
    if (Handle != nullptr) wl_buffer_destroy(Handle);
    if (Pixels != nullptr) munmap(Pixels, Bytes);
  }
};

// One question about one commit. It keeps its own target and commit time, since the output's move
// on with later frames before the answer comes.
struct WaylandOutput::Feedback {
  WaylandOutput* Output = nullptr;
  struct wp_presentation_feedback* Handle = nullptr;
  uint64_t Target = 0;
  uint64_t CommittedAt = 0;
  ~Feedback() {
    if (Handle != nullptr) wp_presentation_feedback_destroy(Handle);
  }
};

std::unique_ptr<WaylandOutput> WaylandOutput::Open(SDL_Window* window, std::string& why) {
  why.clear();
  SDL_SysWMinfo info;
  // SDL reads the version to know which layout of the struct the caller was built with, so it must
  // be set before the call.
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND)
    return nullptr;
  static const wp_presentation_listener kPresentationListener = {ClockId};
  int clock = -1;
  const Globals globals = BindGlobals(info.info.wl.display, &kPresentationListener, &clock);
  if (globals.Shm == nullptr) {
    // No output exists yet to own it, so it is released here.
    if (globals.Presentation != nullptr) wp_presentation_destroy(globals.Presentation);
    why = "the Wayland compositor offers no shared memory (wl_shm) for the window's pixels";
    return nullptr;
  }
  std::unique_ptr<WaylandOutput> output(
      new WaylandOutput(info.info.wl.display, info.info.wl.surface, globals.Shm, globals.Presentation));
  output->window_ = window;
  output->clock_ = clock;
  // Until now the listener wrote to the local `clock`, which dies with this call; a later clock
  // event must land in the output instead.
  if (globals.Presentation != nullptr) wp_presentation_set_user_data(globals.Presentation, &output->clock_);
  return output;
}

// Takes over `shm` and `presentation`, which the destructor releases; the display and surface
// remain SDL's.
WaylandOutput::WaylandOutput(wl_display* display, wl_surface* surface, wl_shm* shm, wp_presentation* presentation)
    : display_(display), surface_(surface), shm_(shm), presentation_(presentation) {}

WaylandOutput::~WaylandOutput() {
  // The pending callback and feedback carry pointers into this object, so they go before it does.
  if (callback_ != nullptr) wl_callback_destroy(callback_);
  feedback_.clear();
  if (presentation_ != nullptr) wp_presentation_destroy(presentation_);
  DropBuffers();
  wl_shm_destroy(shm_);
  // Sends the destroy requests queued above.
  wl_display_flush(display_);
}

void WaylandOutput::ClockId(void* data, wp_presentation*, uint32_t clock) {
  // Times on a clock we cannot read are no use; any other is brought to the monotonic one.
  timespec t{};
  *static_cast<int*>(data) = clock_gettime(static_cast<clockid_t>(clock), &t) == 0 ? static_cast<int>(clock) : -1;
}

void WaylandOutput::DropBuffers() {
  // A buffer the compositor still holds may go: what it shows of it stays until the next commit.
  buffers_.clear();
  // Cleared together with the buffers, because each buffer's Number is an index into it and
  // numbering restarts at 0.
  stale_.Clear();
  // A frame still pending is dropped with the old size.
  waiting_ = false;
}

bool WaylandOutput::Resize(int width, int height) {
  DropBuffers();
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  picture_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
  damage_.clear();
  std::unique_ptr<Buffer> first = MakeBuffer();
  if (first == nullptr) return false;
  first->Number = stale_.AddBuffer();
  buffers_.push_back(std::move(first));
  return true;
}

bool WaylandOutput::SizeChanged() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  // A size of zero counts as no change, so the picture keeps its last usable size.
  return w > 0 && h > 0 && (w != width_ || h != height_);
}

std::unique_ptr<WaylandOutput::Buffer> WaylandOutput::MakeBuffer() {
  auto buffer = std::make_unique<Buffer>();
  // Four bytes a pixel with no padding: 640 by 480 gives a stride of 2560 and 1,228,800 bytes.
  const int32_t stride = width_ * 4;
  buffer->Bytes = static_cast<size_t>(stride) * static_cast<size_t>(height_);
  const int fd = memfd_create("klossbana-frame", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(buffer->Bytes)) != 0) {
    close(fd);
    return nullptr;
  }
  void* mapped = mmap(nullptr, buffer->Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  buffer->Pixels = static_cast<uint32_t*>(mapped);
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(buffer->Bytes));
  buffer->Handle = wl_shm_pool_create_buffer(pool, 0, width_, height_, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive, and the mapping outlives the descriptor, so neither
  // the pool nor `fd` is needed further.
  wl_shm_pool_destroy(pool);
  close(fd);
  if (buffer->Handle == nullptr) return nullptr;
  static const wl_buffer_listener kBufferListener = {Released};
  // The listener holds the Buffer's address, which stays the same when the owning pointer moves
  // into `buffers_`.
  wl_buffer_add_listener(buffer->Handle, &kBufferListener, buffer.get());
  return buffer;
}

// Takes the first buffer not held and makes another only when all are. Null means either that the
// limit is reached or that memory failed; Service treats both as "try later".
WaylandOutput::Buffer* WaylandOutput::FreeBuffer() {
  for (const auto& b : buffers_)
    if (!b->Held) return b.get();
  if (buffers_.size() >= kMostBuffers) return nullptr;
  std::unique_ptr<Buffer> more = MakeBuffer();
  if (more == nullptr) return nullptr;
  more->Number = stale_.AddBuffer();
  buffers_.push_back(std::move(more));
  return buffers_.back().get();
}

void WaylandOutput::Show(const std::vector<Rect>& areas, uint64_t target) {
  // Marked before Service picks a buffer, so that the one picked gets these areas too. If an
  // earlier frame is still pending, its damage stays and one commit carries both, under the newer
  // target.
  stale_.Changed(areas);
  damage_.insert(damage_.end(), areas.begin(), areas.end());
  waiting_ = true;
  target_ = target;
  Service();
}

void WaylandOutput::Service() {
  if (!waiting_) return;
  Buffer* b = FreeBuffer();
  if (b == nullptr) return;  // the picture keeps the frame until a buffer comes back
  const size_t w = static_cast<size_t>(width_);
  auto copy = [&](const Rect& r) {
    const Rect a{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, width_), std::min(r.Bottom, height_)};
    for (int32_t y = a.Top; y < a.Bottom; ++y)
      std::memcpy(b->Pixels + y * w + a.Left, picture_.data() + y * w + a.Left, static_cast<size_t>(a.Width()) * 4);
  };
  // With two buffers in turn, frame 3 goes into the buffer of frame 1, and so copies the areas of
  // frames 2 and 3.
  for (const Rect& r : stale_.Take(b->Number, Rect{0, 0, width_, height_})) copy(r);

  wl_surface_attach(surface_, b->Handle, 0, 0);
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    // Damage is counted from the last commit, not from what this buffer missed: in that example
    // only frame 3's areas are reported.
    for (const Rect& r : damage_) wl_surface_damage_buffer(surface_, r.Left, r.Top, r.Width(), r.Height());
  } else {
    wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
  }
  damage_.clear();
  // One callback at a time: while one is pending, `askedAt_` keeps the time of the older request.
  // The frame request and the feedback apply to the next commit, so both precede it.
  if (callback_ == nullptr) {
    static const wl_callback_listener kRepaintListener = {Repainted};
    callback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(callback_, &kRepaintListener, this);
    askedAt_ = NowMicros();
  }
  AskFeedback();
  wl_surface_commit(surface_);
  // Never waits for the socket: what does not fit now goes with SDL's next pump.
  wl_display_flush(display_);
  b->Held = true;
  waiting_ = false;
  ++commits_;
}

// Only marks the buffer free; a pending frame goes out at the next Service.
void WaylandOutput::Released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->Held = false; }

void WaylandOutput::AskFeedback() {
  if (!TellsPresentations()) return;
  // A compositor that stopped telling (a hidden surface may keep its feedback for good) is not
  // asked without end.
  constexpr size_t kMostOutstanding = 16;
  // The oldest question is destroyed unanswered, so that frame never shows up among the
  // presentations told.
  if (feedback_.size() >= kMostOutstanding) feedback_.erase(feedback_.begin());
  static const wp_presentation_feedback_listener kFeedbackListener = {SyncOutput, FramePresented, FrameDiscarded};
  auto feedback = std::make_unique<Feedback>();
  feedback->Output = this;
  feedback->Target = target_;
  feedback->CommittedAt = NowMicros();
  feedback->Handle = wp_presentation_feedback(presentation_, surface_);
  wp_presentation_feedback_add_listener(feedback->Handle, &kFeedbackListener, feedback.get());
  feedback_.push_back(std::move(feedback));
}

void WaylandOutput::SyncOutput(void*, struct wp_presentation_feedback*, wl_output*) {}

void WaylandOutput::FramePresented(void* data, struct wp_presentation_feedback*, uint32_t secondsHigh,
                                   uint32_t secondsLow, uint32_t nanoseconds, uint32_t refresh, uint32_t, uint32_t,
                                   uint32_t) {
  auto* feedback = static_cast<Feedback*>(data);
  WaylandOutput* self = feedback->Output;
  // The compositor's clock (Weston's software clock is the raw monotonic one) read beside ours.
  timespec theirs{}, ours{};
  clock_gettime(static_cast<clockid_t>(self->clock_), &theirs);
  clock_gettime(CLOCK_MONOTONIC, &ours);
  const uint64_t seconds = (uint64_t{secondsHigh} << 32) | secondsLow;
  const int64_t told = static_cast<int64_t>(seconds * 1000000u + nanoseconds / 1000u);
  // Moves the time by the difference between the clocks: told 5,000,000 with theirs at 5,004,000
  // and ours at 7,004,000 gives 7,000,000, 4 ms ago on both.
  const int64_t time = told - static_cast<int64_t>(Micros(theirs)) + static_cast<int64_t>(Micros(ours));
  // At least 1, since 0 stands for a discarded frame. The refresh comes in nanoseconds: 16,666,666
  // becomes 16,666 µs.
  self->Told(feedback, time > 0 ? static_cast<uint64_t>(time) : 1, refresh / 1000u);
}

void WaylandOutput::FrameDiscarded(void* data, struct wp_presentation_feedback*) {
  auto* feedback = static_cast<Feedback*>(data);
  feedback->Output->Told(feedback, 0, 0);
}

void WaylandOutput::Told(Feedback* feedback, uint64_t time, uint64_t refresh) {
  // Copied out first: the erase below destroys `feedback` and its handle, and neither may be used
  // afterwards.
  told_.push_back(Presentation{feedback->Target, feedback->CommittedAt, time, refresh});
  // A feedback object ends with its one event.
  std::erase_if(feedback_, [feedback](const std::unique_ptr<Feedback>& f) { return f.get() == feedback; });
}

void WaylandOutput::Repainted(void* data, wl_callback* callback, uint32_t) {
  auto* self = static_cast<WaylandOutput*>(data);
  wl_callback_destroy(callback);
  // Ends AwaitsRepaint and lets the next commit ask for a new callback.
  self->callback_ = nullptr;
  ++self->repaints_;
}

}  // namespace kloss
