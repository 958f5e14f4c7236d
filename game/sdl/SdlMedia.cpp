#include "sdl/SdlMedia.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "media/Sprite.h"
#include "sdl/ErrorBox.h"
#include "sdl/Icon.h"

namespace kloss {
namespace {

constexpr size_t kPicturePixels = static_cast<size_t>(BackBuffer::kWidth) * BackBuffer::kHeight;


// The key-press event carries characters; a text event may hold several, in UTF-8.
std::vector<char> Characters(const char* utf8) {
  std::vector<char> out;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p != 0) {
    uint32_t cp = *p;
    int extra = cp < 0x80 ? 0 : cp < 0xE0 ? 1 : cp < 0xF0 ? 2 : 3;
    if (extra > 0) cp &= 0x3F >> extra;
    ++p;
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) cp = cp << 6 | (*p & 0x3F);
    // Latin-1 characters keep their code as the game's 8-bit text; others have no 8-bit form.
    out.push_back(static_cast<char>(cp < 0x100 ? cp : '?'));
  }
  return out;
}

}  // namespace

SdlMedia::SdlMedia() : canvas_(back_, [this](const std::string& m) { ShowErrorBox(m, window_); }) {}

SdlMedia::~SdlMedia() { ReleaseDisplay(); }

bool SdlMedia::MakeSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  frameW_ = surface->w;
  frameH_ = surface->h;
  viewport_ = FitPicture(frameW_, frameH_);
  scaler_.Configure(viewport_);
  frame_.assign(static_cast<size_t>(frameW_) * static_cast<size_t>(frameH_), 0);  // black bars
  return true;
}

bool SdlMedia::SetUpDisplay() {
  busy_ = true;
  window_ = SDL_CreateWindow(kApplicationTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, BackBuffer::kWidth,
                             BackBuffer::kHeight, SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
  if (window_ == nullptr) {
    busy_ = false;
    ShowErrorBox(std::string("Display cannot be set up: ") + SDL_GetError());
    return false;
  }
  SetGameIcon(window_);
  SDL_ShowCursor(SDL_DISABLE);
  SDL_RaiseWindow(window_);  // take the keyboard at once, also after an error box of the start-up
  // The picture goes to the window's own pixels (shared memory on X11), not through a GPU
  // context: nothing slow to set up, and a frame in play sends only the small areas that changed.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!MakeSurface()) {
    // The window stays without a picture; keys still reach the game, so Esc still ends it.
    busy_ = false;
    ShowErrorBox(std::string("Display cannot be set up: ") + SDL_GetError(), window_);
    return true;
  }
  initialized_ = true;
  Guarded([&] { form_->DDInitialize(); }, window_);
  Guarded([&] { form_->DDInitializeSurface(); }, window_);
  Restore();
  return true;
}

void SdlMedia::Restore() {
  busy_ = true;
  if (lost_ && !MakeSurface()) {
    busy_ = false;
    return;  // still lost; the next DisplayReady tries again
  }
  lost_ = false;
  back_.Fill(0);
  Send({});
  Guarded([&] { form_->DDRestoreSurface(); }, window_);
  mustSend_ = true;
  busy_ = false;
}

bool SdlMedia::DisplayReady() {
  if (!initialized_ || busy_) return false;
  // Window pixels that could not be had again count as still lost: each call retries.
  if (lost_ || frame_.empty()) {
    lost_ = true;
    Restore();
  }
  return !lost_;
}

void SdlMedia::PresentFrame() {
  if (!DisplayReady() || !active_) return;
  // The menu and the status screens repeat one picture, and a frame in play changes a few small
  // areas: only those are scaled and sent.
  std::vector<Rect> changed;
  if (!mustSend_ && shown_.size() == kPicturePixels) {
    changed = ChangedAreas(back_.Pixels(), shown_.data());
    if (changed.empty()) {
      ++framesSkipped_;
      return;
    }
  }
  Send(changed);
}

void SdlMedia::Send(const std::vector<Rect>& changed) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    lost_ = true;
    return;
  }
  if (surface->w != frameW_ || surface->h != frameH_) {
    if (!MakeSurface()) return;
    mustSend_ = true;
  }
  std::vector<Rect> areas;
  if (mustSend_ || changed.empty() || shown_.size() != kPicturePixels) {
    scaler_.Render(back_.Pixels(), Rect{0, 0, BackBuffer::kWidth, BackBuffer::kHeight}, frame_.data(), frameW_);
    shown_.assign(back_.Pixels(), back_.Pixels() + kPicturePixels);
    areas.push_back(Rect{0, 0, frameW_, frameH_});
  } else {
    for (const Rect& part : changed) {
      const Rect out = scaler_.Render(back_.Pixels(), part, frame_.data(), frameW_);
      if (!out.Empty()) areas.push_back(out);
      for (int32_t y = part.Top; y < part.Bottom; ++y) {
        const size_t row = static_cast<size_t>(y) * BackBuffer::kWidth;
        std::copy(back_.Pixels() + row + part.Left, back_.Pixels() + row + part.Right, shown_.data() + row + part.Left);
      }
    }
  }
  mustSend_ = false;
  ++framesSent_;
  CopyToWindow(surface, areas);
}

void SdlMedia::CopyToWindow(SDL_Surface* surface, const std::vector<Rect>& areas) {
  if (areas.empty()) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  std::vector<SDL_Rect> rects;
  const int bytes = surface->format->BytesPerPixel;
  for (const Rect& a : areas) {
    const SDL_Rect r{a.Left, a.Top, a.Width(), a.Height()};
    SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, frame_.data() + static_cast<size_t>(r.y) * frameW_ + r.x,
                      frameW_ * 4, surface->format->format,
                      static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(r.y) * surface->pitch + r.x * bytes,
                      surface->pitch);
    rects.push_back(r);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

void SdlMedia::Repaint() {
  // Shows again what is on screen (never the back buffer, which may be half drawn).
  SDL_Surface* surface = window_ != nullptr ? SDL_GetWindowSurface(window_) : nullptr;
  if (surface == nullptr || frame_.empty()) return;
  if (surface->w != frameW_ || surface->h != frameH_) {
    if (!MakeSurface()) return;
    if (!shown_.empty())
      scaler_.Render(shown_.data(), Rect{0, 0, BackBuffer::kWidth, BackBuffer::kHeight}, frame_.data(), frameW_);
  }
  CopyToWindow(surface, {Rect{0, 0, frameW_, frameH_}});
}

Point SdlMedia::PointerPosition() {
  if (window_ == nullptr) return Point{};
  int gx = 0, gy = 0, wx = 0, wy = 0, ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(window_, &wx, &wy);
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetWindowSizeInPixels(window_, &ow, &oh);
  int x = gx - wx, y = gy - wy;
  // On scaled desktops the window's pixels and its points differ.
  if (ww > 0 && wh > 0 && ow > 0 && oh > 0) {
    x = static_cast<int>(int64_t{x} * ow / ww);
    y = static_cast<int>(int64_t{y} * oh / wh);
  }
  return ToGame(viewport_, x, y);
}

Sprite* SdlMedia::CreateSprite() {
  sprites_.push_back(std::make_unique<Sprite>());
  return sprites_.back().get();
}

void SdlMedia::LoadSprite(Sprite* sprite, const Bitmap& bitmap) {
  if (sprite != nullptr) sprite->Load(bitmap);
}

void SdlMedia::FreeSprite(Sprite* sprite) {
  std::erase_if(sprites_, [sprite](const std::unique_ptr<Sprite>& s) { return s.get() == sprite; });
}

void SdlMedia::EnableFrameTimer() { timer_.Enable(SDL_GetTicks()); }

uint32_t SdlMedia::GetTickCount() { return SDL_GetTicks(); }

void SdlMedia::Sleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

std::string SdlMedia::ProgramFolder() const {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return "./";
  path.resize(static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

uint32_t SdlMedia::TimeOfDaySeed() {
  // Milliseconds since local midnight, like the classic time-of-day seed.
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms);
}

void SdlMedia::Dispatch(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_TEXTINPUT:
      for (char c : Characters(event.text.text)) {
        if (closed_) break;
        Guarded([&] { form_->FormKeyPress(c); }, window_);
      }
      break;
    case SDL_KEYDOWN: {
      // Keys that type a control character, which text input does not report.
      char c = 0;
      switch (event.key.keysym.sym) {
        case SDLK_ESCAPE: c = 27; break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: c = 13; break;
        case SDLK_BACKSPACE: c = 8; break;
        case SDLK_TAB: c = 9; break;
        default: break;
      }
      if (c != 0 && !closed_) Guarded([&] { form_->FormKeyPress(c); }, window_);
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      MouseButton button;
      if (event.button.button == SDL_BUTTON_LEFT)
        button = MouseButton::Left;
      else if (event.button.button == SDL_BUTTON_RIGHT)
        button = MouseButton::Right;
      else if (event.button.button == SDL_BUTTON_MIDDLE)
        button = MouseButton::Middle;
      else
        break;
      if (closed_) break;
      const Point p = ToGame(viewport_, event.button.x, event.button.y);
      Guarded([&] { form_->DDMouseUp(button, p.X, p.Y); }, window_);
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          active_ = true;
          mustSend_ = true;
          sound_.SetFocus(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          active_ = false;
          sound_.SetFocus(false);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          mustSend_ = true;
          Repaint();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void SdlMedia::ProcessMessages() {
  SDL_Event event;
  while (!closed_ && SDL_PollEvent(&event)) Dispatch(event);
}

void SdlMedia::RunOnce(uint32_t maxWait) {
  // The loop is idle, and may tick, only when no event waits; a slow frame cannot starve input.
  ProcessMessages();
  if (closed_) return;
  if (timer_.Enabled() && active_) {
    if (const int lag = timer_.Poll(SDL_GetTicks())) {
      Guarded([&] { form_->DXTimerTimer(lag); }, window_);
      return;
    }
    maxWait = std::min(maxWait, timer_.Wait(SDL_GetTicks()));
  }
  // Sleep until the next event or the next tick: the loop must not spin a core.
  SDL_Event event;
  if (maxWait > 0 && SDL_WaitEventTimeout(&event, static_cast<int>(std::min<uint32_t>(maxWait, 1u << 30))) != 0)
    Dispatch(event);
}

void SdlMedia::RunMessageLoop() {
  while (!closed_) RunOnce(UINT32_MAX);
}

void SdlMedia::FinalizeDisplay() {
  busy_ = true;
  if (initialized_) Guarded([&] { form_->DDFinalizeSurface(); }, window_);
  ReleaseDisplay();
  busy_ = false;
}

void SdlMedia::ReleaseDisplay() {
  initialized_ = false;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  frame_.clear();
}

}  // namespace kloss
