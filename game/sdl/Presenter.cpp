#include "sdl/Presenter.h"

#include <SDL.h>

#include <algorithm>

namespace kloss {
namespace {

constexpr size_t kPicturePixels = static_cast<size_t>(BackBuffer::kWidth) * BackBuffer::kHeight;
constexpr Rect kWholePicture{0, 0, BackBuffer::kWidth, BackBuffer::kHeight};

}  // namespace

bool Presenter::MakeSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  surface_ = surface;
  pixels_ = surface->pixels;
  frameW_ = surface->w;
  frameH_ = surface->h;
  viewport_ = FitPicture(frameW_, frameH_);
  scaler_.Configure(viewport_);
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
  frame_ = {};
  made_ = false;
}

bool Presenter::Recover() {
  if (lost_ && !MakeSurface()) return false;  // still lost; the next try makes them again
  lost_ = false;
  return true;
}

void Presenter::Present() {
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

void Presenter::Send(const std::vector<Rect>& changed) {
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
  std::vector<Rect> areas;
  if (mustSend_ || changed.empty() || shown_.size() != kPicturePixels) {
    Scale(surface, back_.Pixels(), kWholePicture);
    shown_.assign(back_.Pixels(), back_.Pixels() + kPicturePixels);
    areas.push_back(Rect{0, 0, frameW_, frameH_});
  } else {
    for (const Rect& part : changed) {
      const Rect out = Scale(surface, back_.Pixels(), part);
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
  CopyToWindow(surface, areas);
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
