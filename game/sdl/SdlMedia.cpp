// The display's life cycle, the pointer, sprites, the frame timer's start and the system
// services; events are translated in SdlEvents.cpp and frames presented in SdlPresent.cpp.
#include "sdl/SdlMedia.h"

#include <SDL.h>

#include <chrono>
#include <ctime>

#include "media/Sprite.h"
#include "sdl/ErrorBox.h"
#include "sdl/Icon.h"
#include "sdl/ProgramFolder.h"

namespace kloss {

SdlMedia::SdlMedia() : canvas_(back_, [this](const std::string& m) { ShowErrorBox(m, window_); }) {}

SdlMedia::~SdlMedia() { ReleaseDisplay(); }

bool SdlMedia::SetUpDisplay() {
  busy_ = true;
  // The window is made as large as the screen from the start: where no window manager makes it
  // full screen it still covers the screen, and SDL's idea of its place and size is true.
  SDL_Rect screen{static_cast<int>(SDL_WINDOWPOS_UNDEFINED), static_cast<int>(SDL_WINDOWPOS_UNDEFINED),
                  BackBuffer::kWidth, BackBuffer::kHeight};
  if (SDL_GetDisplayBounds(0, &screen) != 0)
    screen = SDL_Rect{static_cast<int>(SDL_WINDOWPOS_UNDEFINED), static_cast<int>(SDL_WINDOWPOS_UNDEFINED),
                      BackBuffer::kWidth, BackBuffer::kHeight};
  window_ = SDL_CreateWindow(kApplicationTitle, screen.x, screen.y, screen.w, screen.h,
                             SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
  if (window_ != nullptr) SDL_GetWindowPosition(window_, &place_.X, &place_.Y);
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

void SdlMedia::ConfinePointer(bool confine) {
  // Like the exclusive full screen of old: the pointer cannot wander onto another monitor and
  // click the game out of the focus. A confining rectangle (pointer barriers on X11) rather
  // than a grab: a screen locker or the desktop's overview can still take pointer and keyboard.
  // Set again after a move or resize, since the barriers lie where the window was.
  if (window_ == nullptr) return;
  int w = 0, h = 0, x = 0, y = 0;
  SDL_GetWindowSize(window_, &w, &h);
  // SDL lays the barriers where it believes the window is: a full-screen window at its display's
  // origin. A window left elsewhere (nobody made it full screen) would get barriers beside it
  // that trap the pointer away from the game; such a window leaves the pointer free.
  SDL_GetWindowPosition(window_, &x, &y);
  const bool placed = x == place_.X && y == place_.Y;
  const SDL_Rect whole{0, 0, w, h};
  SDL_SetWindowMouseRect(window_, confine && placed && w > 0 && h > 0 ? &whole : nullptr);
}

bool SdlMedia::PointerConfined() const { return window_ != nullptr && SDL_GetWindowMouseRect(window_) != nullptr; }

Point SdlMedia::PointerPosition() {
  if (window_ == nullptr) return Point{};
  int x = 0, y = 0, ww = 0, wh = 0, ow = 0, oh = 0;
  if (SDL_GetMouseFocus() == window_) {
    // Relative to the window as the events report it, whatever SDL thinks of its place.
    SDL_GetMouseState(&x, &y);
  } else {
    SDL_GetGlobalMouseState(&x, &y);
    x -= place_.X;
    y -= place_.Y;
  }
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetWindowSizeInPixels(window_, &ow, &oh);
  // On scaled desktops the window's pixels and its points differ.
  if (ww > 0 && wh > 0 && ow > 0 && oh > 0) {
    x = static_cast<int>(int64_t{x} * ow / ww);
    y = static_cast<int>(int64_t{y} * oh / wh);
  }
  return ToGame(viewport_, x, y);
}

Sprite* SdlMedia::CreateSprite() {
  draw_.SpritesChanged();
  sprites_.push_back(std::make_unique<Sprite>());
  return sprites_.back().get();
}

void SdlMedia::LoadSprite(Sprite* sprite, const Bitmap& bitmap) {
  draw_.SpritesChanged();
  if (sprite != nullptr) sprite->Load(bitmap);
}

void SdlMedia::FreeSprite(Sprite* sprite) {
  draw_.SpritesChanged();
  std::erase_if(sprites_, [sprite](const std::unique_ptr<Sprite>& s) { return s.get() == sprite; });
}

void SdlMedia::EnableFrameTimer() { timer_.Enable(SDL_GetTicks()); }

uint32_t SdlMedia::GetTickCount() { return SDL_GetTicks(); }

void SdlMedia::Sleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

std::string SdlMedia::ProgramFolder() {
  std::string error;
  const std::string folder = FolderOfProgram(programLink_, error);
  // Never the current directory instead: the game then plays without level files. One box says so.
  if (folder.empty() && !folderErrorShown_) {
    folderErrorShown_ = true;
    ShowErrorBox("Programmets egen mapp går inte att hitta (" + error + "), så inga banor läses in", window_);
  }
  return folder;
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

}  // namespace kloss
