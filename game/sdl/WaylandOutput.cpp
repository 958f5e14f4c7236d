#include "sdl/WaylandOutput.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "sdl/EventWait.h"

namespace kloss {
namespace {

// Two buffers serve when the compositor gives each back at its next repaint; a third where it
// holds one longer. A frame never waits on more.
constexpr size_t kMostBuffers = 3;

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto** shm = static_cast<wl_shm**>(data);
  if (*shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0)
    *shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}

void GlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {Global, GlobalRemoved};

// The compositor's shared memory, asked for on a queue of our own (SDL's queue is SDL's to
// dispatch) and then moved to the default queue with the rest.
wl_shm* BindSharedMemory(wl_display* display) {
  wl_event_queue* queue = wl_display_create_queue(display);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_shm* shm = nullptr;
  if (queue != nullptr && wrapper != nullptr) {
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_registry_add_listener(registry, &kRegistryListener, &shm);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    if (shm != nullptr) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(shm), nullptr);
  }
  if (wrapper != nullptr) wl_proxy_wrapper_destroy(wrapper);
  if (queue != nullptr) wl_event_queue_destroy(queue);
  return shm;
}

}  // namespace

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

std::unique_ptr<WaylandOutput> WaylandOutput::Open(SDL_Window* window, std::string& why) {
  why.clear();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND)
    return nullptr;
  wl_shm* shm = BindSharedMemory(info.info.wl.display);
  if (shm == nullptr) {
    why = "the Wayland compositor offers no shared memory (wl_shm) for the window's pixels";
    return nullptr;
  }
  std::unique_ptr<WaylandOutput> output(new WaylandOutput(info.info.wl.display, info.info.wl.surface, shm));
  output->window_ = window;
  return output;
}

WaylandOutput::WaylandOutput(wl_display* display, wl_surface* surface, wl_shm* shm)
    : display_(display), surface_(surface), shm_(shm) {}

WaylandOutput::~WaylandOutput() {
  if (callback_ != nullptr) wl_callback_destroy(callback_);
  DropBuffers();
  wl_shm_destroy(shm_);
  wl_display_flush(display_);
}

void WaylandOutput::DropBuffers() {
  // A buffer the compositor still holds may go: what it shows of it stays until the next commit.
  buffers_.clear();
  stale_.Clear();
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
  return w > 0 && h > 0 && (w != width_ || h != height_);
}

std::unique_ptr<WaylandOutput::Buffer> WaylandOutput::MakeBuffer() {
  auto buffer = std::make_unique<Buffer>();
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
  wl_shm_pool_destroy(pool);
  close(fd);
  if (buffer->Handle == nullptr) return nullptr;
  static const wl_buffer_listener kBufferListener = {Released};
  wl_buffer_add_listener(buffer->Handle, &kBufferListener, buffer.get());
  return buffer;
}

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

void WaylandOutput::Show(const std::vector<Rect>& areas) {
  stale_.Changed(areas);
  damage_.insert(damage_.end(), areas.begin(), areas.end());
  waiting_ = true;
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
  for (const Rect& r : stale_.Take(b->Number, Rect{0, 0, width_, height_})) copy(r);

  wl_surface_attach(surface_, b->Handle, 0, 0);
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    for (const Rect& r : damage_) wl_surface_damage_buffer(surface_, r.Left, r.Top, r.Width(), r.Height());
  } else {
    wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
  }
  damage_.clear();
  if (callback_ == nullptr) {
    static const wl_callback_listener kRepaintListener = {Repainted};
    callback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(callback_, &kRepaintListener, this);
    askedAt_ = NowMicros();
  }
  wl_surface_commit(surface_);
  // Never waits for the socket: what does not fit now goes with SDL's next pump.
  wl_display_flush(display_);
  b->Held = true;
  waiting_ = false;
  ++commits_;
}

void WaylandOutput::Released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->Held = false; }

void WaylandOutput::Repainted(void* data, wl_callback* callback, uint32_t) {
  auto* self = static_cast<WaylandOutput*>(data);
  wl_callback_destroy(callback);
  self->callback_ = nullptr;
  ++self->repaints_;
}

}  // namespace kloss
