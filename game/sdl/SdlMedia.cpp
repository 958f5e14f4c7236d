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
  // click the game out of the focus. Only the mouse is held; the desktop keeps its keys.
  if (window_ != nullptr) SDL_SetWindowMouseGrab(window_, confine ? SDL_TRUE : SDL_FALSE);
}

bool SdlMedia::PointerConfined() const {
  return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MOUSE_GRABBED) != 0;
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

std::string SdlMedia::ProgramFolder() {
  std::string error;
  const std::string folder = FolderOfProgram(programLink_, error);
  // Never the current directory instead: the game then plays without level files. One box says so.
  if (folder.empty() && !folderErrorShown_) {
    folderErrorShown_ = true;
    ShowErrorBox("Cannot find the program's own folder (" + error + "), so no level files are read", window_);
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
