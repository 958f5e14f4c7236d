#include "sdl/Presenter.h"

#include <SDL.h>

#include <algorithm>

#include "sdl/ErrorBox.h"
#include "sdl/EventWait.h"

namespace kloss {
namespace {

constexpr size_t kPicturePixels = static_cast<size_t>(BackBuffer::kWidth) * BackBuffer::kHeight;
constexpr Rect kWholePicture{0, 0, BackBuffer::kWidth, BackBuffer::kHeight};
// Present given up is tried again at the next window size or this long after, a few times: a
// server short of memory for a moment, a pixmap refused at one size, need not cost it for good.
constexpr uint64_t kRetryAfter = 3000000;
constexpr int kRetries = 3;

}  // namespace

Presenter::~Presenter() = default;

void Presenter::Fit(int width, int height) {
  frameW_ = width;
  frameH_ = height;
  viewport_ = FitPicture(frameW_, frameH_);
  scaler_.Configure(viewport_, x_ != nullptr ? x_->Opaque() : 0);
}

bool Presenter::MakeSurface() {
  if (tryPresent_) {
    tryPresent_ = false;
    x_ = XPresent::Open(window_);
  }
  if (x_ != nullptr) {
    resized_ = false;
    // A new pixmap starts black: the bars are never drawn again.
    if (x_->MakePixmap()) {
      Fit(x_->Width(), x_->Height());
      direct_ = true;
      frame_ = {};
      made_ = true;
      return true;
    }
    GiveUpPresent();  // the old way until it is tried again
  }
  // SDL's Wayland driver has no window pixels of its own (without a GPU context): ours instead.
  if (!wlTried_) {
    wlTried_ = true;
    wl_ = WaylandOutput::Open(window_, wlRefused_);
  }
  if (wl_ != nullptr) {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    if (!wl_->Resize(w, h)) {
      unusable_ = "no shared memory for the window's pixels";
      return false;
    }
    Fit(wl_->Width(), wl_->Height());
    direct_ = true;
    frame_ = {};
    made_ = true;
    return true;
  }
  if (!wlRefused_.empty()) {
    unusable_ = wlRefused_;  // and SDL's own pixels are none there
    return false;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    const char* driver = SDL_GetCurrentVideoDriver();
    unusable_ = SdlReason(std::string("SDL's ") + (driver != nullptr ? driver : "") +
                          " video driver gives the window no pixels to draw in");
    return false;
  }
  surface_ = surface;
  pixels_ = surface->pixels;
  Fit(surface->w, surface->h);
  direct_ = surface->format->format == SDL_PIXELFORMAT_RGB888 && surface->pitch % 4 == 0;
  if (direct_) {
    frame_ = {};
    if (SDL_FillRect(surface, nullptr, 0) != 0) return false;  // black bars
  } else {
    frame_.assign(static_cast<size_t>(frameW_) * static_cast<size_t>(frameH_), 0);
  }
  made_ = true;
  return true;
}

void Presenter::Release() {
  x_.reset();
  wl_.reset();
  wlTried_ = false;
  wlRefused_.clear();
  frame_ = {};
  made_ = false;
}

bool Presenter::Recover() {
  if (lost_ && !MakeSurface()) return false;  // still lost; the next try makes them again
  lost_ = false;
  return true;
}

void Presenter::Present(uint64_t target, uint64_t now, bool atOnce) {
  target_ = target;
  atOnce_ = atOnce;
  now_ = now;
  // The menu and the status screens repeat one picture, and a frame in play changes a few small
  // areas: only the rows its drawing can have changed are compared, and what differs is sent.
  std::vector<Rect> changed;
  if (!mustSend_ && shown_.size() == kPicturePixels) {
    if (!unsent_.Empty()) changed = ChangedAreas(back_.Pixels(), shown_.data(), unsent_);
    if (changed.empty()) {
      unsent_ = RowSet{};
      ++framesSkipped_;
      return;
    }
  }
  Send(changed);
}

std::vector<Rect> Presenter::Render(const std::vector<Rect>& changed, uint32_t* pixels, int pitch) {
  std::vector<Rect> areas;
  if (mustSend_ || changed.empty() || shown_.size() != kPicturePixels) {
    if (pixels != nullptr) scaler_.Render(back_.Pixels(), kWholePicture, pixels, pitch);
    shown_.assign(back_.Pixels(), back_.Pixels() + kPicturePixels);
    areas.push_back(Rect{0, 0, frameW_, frameH_});
  } else {
    for (const Rect& part : changed) {
      const Rect out = pixels != nullptr ? scaler_.Render(back_.Pixels(), part, pixels, pitch) : Rect{};
      if (!out.Empty()) areas.push_back(out);
      for (int32_t y = part.Top; y < part.Bottom; ++y) {
        const size_t row = static_cast<size_t>(y) * BackBuffer::kWidth;
        std::copy(back_.Pixels() + row + part.Left, back_.Pixels() + row + part.Right, shown_.data() + row + part.Left);
      }
    }
  }
  mustSend_ = false;
  unsent_ = RowSet{};
  ++framesSent_;
  return areas;
}

void Presenter::Send(const std::vector<Rect>& changed) {
  if (x_ != nullptr) {
    SendPresent(changed);
    return;
  }
  if (wl_ != nullptr) {
    SendWayland(changed);
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    lost_ = true;
    return;
  }
  if (Remade(surface)) {
    if (!MakeSurface()) return;
    mustSend_ = true;
  }
  if (!Lock(surface)) return;
  // Straight into the window's pixels, or into our copy, converted as it is sent.
  std::vector<Rect> areas = direct_ ? Render(changed, static_cast<uint32_t*>(surface->pixels), surface->pitch / 4)
                                    : Render(changed, frame_.data(), frameW_);
  CopyToWindow(surface, areas);
}

void Presenter::SendPresent(const std::vector<Rect>& changed) {
  // Like a page flip, the frame waits until the last one has been taken (at its blank).
  x_->WaitIdle(*clock_, *margin_);
  if (x_->Failed()) {
    DropPresent();
    return;
  }
  const Refit refit = RefitPixmap();
  if (refit == Refit::Dropped) return;
  if (refit == Refit::Remade) mustSend_ = true;
  if (mustSend_) exposed_ = false;  // the whole picture goes anyway
  const std::vector<Rect> areas = Render(changed, x_->Pixels(), x_->Width());
  x_->Show(areas, target_, atOnce_);
}

void Presenter::SendWayland(const std::vector<Rect>& changed) {
  resized_ = false;
  if (wl_->SizeChanged()) {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    if (!wl_->Resize(w, h)) {
      lost_ = true;
      return;
    }
    Fit(wl_->Width(), wl_->Height());
    mustSend_ = true;
  }
  wl_->Show(Render(changed, wl_->Pixels(), wl_->Width()), target_);
}

void Presenter::DropPresent() {
  GiveUpPresent();
  lost_ = true;
}

void Presenter::GiveUpPresent() {
  x_.reset();
  retryAt_ = ++presentFailures_ <= kRetries ? NowMicros() + kRetryAfter : 0;
}

void Presenter::RetryPresent() {
  // The window's pixels are made anew through Present, as after a loss.
  retryAt_ = 0;
  tryPresent_ = true;
  lost_ = true;
  if (clock_ != nullptr) clock_->Reset();
}

void Presenter::Service(uint64_t now) {
  if (wl_ != nullptr) wl_->Service();
  if (x_ == nullptr && retryAt_ != 0 && now >= retryAt_ && made_) RetryPresent();
  if (x_ == nullptr) return;
  if (x_->Expecting(now)) x_->Poll(*clock_, *margin_, now);
  if (x_->Failed()) {
    DropPresent();
    return;
  }
  if (x_->Stalled(*clock_, now)) clock_->Reset();
  // An expose (or a new size) while no frame comes to send the picture whole: it is shown
  // again from the picture on screen, never from the back buffer, which may be half drawn.
  if (!exposed_ || !made_ || lost_ || x_->Busy(now)) return;
  exposed_ = false;
  const Refit refit = RefitPixmap();
  if (refit == Refit::Dropped) return;
  if (refit == Refit::Remade && shown_.size() == kPicturePixels)
    scaler_.Render(shown_.data(), kWholePicture, x_->Pixels(), x_->Width());
  x_->Show({Rect{0, 0, frameW_, frameH_}}, 0);
}

Presenter::Refit Presenter::RefitPixmap() {
  if (!resized_ && !x_->SizeChanged()) return Refit::Same;
  resized_ = false;
  if (!x_->MakePixmap()) {
    DropPresent();
    return Refit::Dropped;
  }
  Fit(x_->Width(), x_->Height());
  return Refit::Remade;
}

bool Presenter::Remade(const SDL_Surface* surface) const {
  return surface != surface_ || surface->pixels != pixels_ || surface->w != frameW_ || surface->h != frameH_;
}

Rect Presenter::Scale(SDL_Surface* surface, const uint16_t* picture, const Rect& part) {
  if (direct_) return scaler_.Render(picture, part, static_cast<uint32_t*>(surface->pixels), surface->pitch / 4);
  return scaler_.Render(picture, part, frame_.data(), frameW_);
}

bool Presenter::Lock(SDL_Surface* surface) {
  // A window whose pixels cannot be written or shown counts as lost: the next frame makes them
  // anew, reloads the sprites and sends the whole picture.
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    lost_ = true;
    return false;
  }
  return true;
}

void Presenter::CopyToWindow(SDL_Surface* surface, const std::vector<Rect>& areas) {
  bool copied = true;
  std::vector<SDL_Rect> rects;
  const int bytes = surface->format->BytesPerPixel;
  for (const Rect& a : areas) {
    const SDL_Rect r{a.Left, a.Top, a.Width(), a.Height()};
    if (!direct_ &&
        SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, frame_.data() + static_cast<size_t>(r.y) * frameW_ + r.x,
                          frameW_ * 4, surface->format->format,
                          static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(r.y) * surface->pitch +
                              r.x * bytes,
                          surface->pitch) != 0) {
      copied = false;
      break;
    }
    rects.push_back(r);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (!copied || (!rects.empty() && SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) != 0))
    lost_ = true;
}

void Presenter::Exposed() {
  mustSend_ = true;
  if (wl_ != nullptr) return;  // the compositor keeps the last buffer's picture itself
  if (x_ != nullptr) {
    // The pixmap holds the picture on screen (or the frame about to be): shown whole again as
    // soon as the server is done with the last frame. A window unredirected by its compositor
    // is exposed, having no pixels of its own until then.
    exposed_ = true;
    x_->LookAgain();
    return;
  }
  // Shows again what is on screen (never the back buffer, which may be half drawn).
  SDL_Surface* surface = window_ != nullptr ? SDL_GetWindowSurface(window_) : nullptr;
  if (surface == nullptr || !made_) return;
  const bool remade = Remade(surface);
  if (remade && !MakeSurface()) return;
  if (!Lock(surface)) return;
  // The system may have made the window's pixels anew, even at the same size: they are scaled
  // again from the picture on screen. Our own copy holds them whatever the system did.
  if ((direct_ || remade) && shown_.size() == kPicturePixels) Scale(surface, shown_.data(), kWholePicture);
  CopyToWindow(surface, {Rect{0, 0, frameW_, frameH_}});
}

}  // namespace kloss
