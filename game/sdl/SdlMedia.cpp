#include "sdl/SdlMedia.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "media/Sprite.h"
#include "sdl/ErrorBox.h"

namespace kloss {
namespace {

constexpr int kPitch = BackBuffer::kWidth * static_cast<int>(sizeof(uint16_t));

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

bool SdlMedia::MakeTexture() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                               BackBuffer::kWidth, BackBuffer::kHeight);
  if (texture_ == nullptr) return false;
  const std::vector<uint16_t> black(static_cast<size_t>(BackBuffer::kWidth) * BackBuffer::kHeight, 0);
  SDL_UpdateTexture(texture_, nullptr, black.data(), kPitch);
  UpdateViewport();
  return true;
}

void SdlMedia::UpdateViewport() {
  if (renderer_ == nullptr) return;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
  viewport_ = FitPicture(w, h);
  if (texture_ != nullptr)
    SDL_SetTextureScaleMode(texture_, viewport_.WholeFactor() ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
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
  SDL_ShowCursor(SDL_DISABLE);
  SDL_RaiseWindow(window_);  // take the keyboard at once, also after an error box of the start-up
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr || !MakeTexture()) {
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
  if (lost_ && !MakeTexture()) {
    busy_ = false;
    return;  // still lost; the next DisplayReady tries again
  }
  lost_ = false;
  back_.Fill(0);
  Send();
  Guarded([&] { form_->DDRestoreSurface(); }, window_);
  mustSend_ = true;
  busy_ = false;
}

bool SdlMedia::DisplayReady() {
  if (!initialized_ || busy_) return false;
  // A texture that could not be made again counts as still lost: each call retries.
  if (lost_ || texture_ == nullptr) {
    lost_ = true;
    Restore();
  }
  return !lost_;
}

void SdlMedia::PresentFrame() {
  if (!DisplayReady() || !active_) return;
  // The menu and the status screens repeat one picture; sending it again costs far more than
  // comparing it.
  if (!mustSend_ && shown_.size() == static_cast<size_t>(BackBuffer::kWidth) * BackBuffer::kHeight &&
      std::memcmp(shown_.data(), back_.Pixels(), shown_.size() * sizeof(uint16_t)) == 0) {
    ++framesSkipped_;
    return;
  }
  Send();
}

void SdlMedia::Send() {
  if (texture_ == nullptr) return;
  SDL_UpdateTexture(texture_, nullptr, back_.Pixels(), kPitch);
  shown_.assign(back_.Pixels(), back_.Pixels() + static_cast<size_t>(BackBuffer::kWidth) * BackBuffer::kHeight);
  mustSend_ = false;
  ++framesSent_;
  Repaint();
}

void SdlMedia::Repaint() {
  if (renderer_ == nullptr || texture_ == nullptr) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect target{viewport_.X, viewport_.Y, viewport_.W, viewport_.H};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

Point SdlMedia::PointerPosition() {
  if (window_ == nullptr) return Point{};
  int gx = 0, gy = 0, wx = 0, wy = 0, ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(window_, &wx, &wy);
  SDL_GetWindowSize(window_, &ww, &wh);
  int x = gx - wx, y = gy - wy;
  // On scaled desktops the renderer's pixels and the window's points differ.
  if (renderer_ != nullptr && SDL_GetRendererOutputSize(renderer_, &ow, &oh) == 0 && ww > 0 && wh > 0) {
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
          UpdateViewport();
          mustSend_ = true;
          Repaint();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      lost_ = true;
      mustSend_ = true;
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
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

}  // namespace kloss
