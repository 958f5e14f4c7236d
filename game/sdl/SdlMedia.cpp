// The display's life cycle, the pointer, sprites, the frame timer's start and the system
// services; SDL's window, keyboard and mouse events become the game window's handlers, and the
// message loop hands out events first and ticks only when idle.
#include "sdl/SdlMedia.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "media/Sprite.h"
#include "sdl/ErrorBox.h"
#include "sdl/EventWait.h"
#include "sdl/FullScreen.h"
#include "sdl/Icon.h"
#include "sdl/ProgramFolder.h"
#include "sdl/Typing.h"

namespace kloss {
namespace {

// Where the wait is SDL's, how often a quit signal is looked for (ms).
constexpr uint64_t kSignalLook = 50;

}  // namespace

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
  window_ = screen_.Create(kApplicationTitle, screen);
  if (window_ != nullptr) SDL_GetWindowPosition(window_, &place_.X, &place_.Y);
  presenter_.SetWindow(window_);
  if (window_ == nullptr) {
    busy_ = false;
    ShowErrorBox(DisplayFailure(SdlReason("no window could be made")));
    return false;
  }
  SetGameIcon(window_);
  SDL_ShowCursor(SDL_DISABLE);
  SDL_RaiseWindow(window_);  // take the keyboard at once, also after an error box of the start-up
  // The picture goes to the window's own pixels (shared memory on X11), not through a GPU
  // context: nothing slow to set up, and a frame in play sends only the small areas that changed.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // On X11 the frames go through Present where the server offers it, each at a vertical blank.
  presenter_.UsePresent(loop_.Clock(), loop_.Margins());
  if (!screen_.Unusable().empty() || !presenter_.MakeSurface()) {
    // The window stays without a picture; keys still reach the game, so Esc still ends it.
    busy_ = false;
    const std::string why = screen_.Unusable().empty() ? presenter_.Unusable() : screen_.Unusable();
    ShowErrorBox(DisplayFailure(why), window_);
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
  if (!presenter_.Recover()) {
    busy_ = false;
    return;  // still lost; the next DisplayReady tries again
  }
  draw_.Cleared();
  back_.Fill(0);
  presenter_.SendWhole();
  Guarded([&] { form_->DDRestoreSurface(); }, window_);
  presenter_.MustSend();
  busy_ = false;
}

bool SdlMedia::DisplayReady() {
  if (!initialized_ || busy_) return false;
  // Window pixels that could not be had again count as still lost: each call retries.
  if (presenter_.NeedsRestore()) {
    presenter_.Lose();
    Restore();
  }
  return !presenter_.Lost();
}

void SdlMedia::PresentFrame() {
  presenter_.Drawn(draw_.Draw());
  if (!DisplayReady() || !active_) return;
  // Like a page flip, a frame waits until the last one has been taken, and only then picks its
  // blank: a frame that came too late for its own blank must not make the next one late too.
  const uint64_t asked = NowMicros();
  presenter_.WaitForPixmap();
  const uint64_t now = NowMicros();
  loop_.Waited(now - asked);
  const FrameLoop::Aim aim = loop_.AimFrame(now, Scene());
  presenter_.Present(aim.Target, now, aim.AtOnce);
  loop_.Presented();
}

FrameLoop::Scene SdlMedia::Scene() const {
  FrameLoop::Scene scene;
  const XPresent* blanks = presenter_.Blanks();
  scene.Blanks = blanks != nullptr;
  scene.CountOpen = blanks != nullptr && blanks->CountOpen();
  scene.Active = active_;
  scene.Composited = presenter_.Composited();
  if (const WaylandOutput* repaints = presenter_.Repaints()) {
    scene.AwaitsRepaint = repaints->AwaitsRepaint();
    scene.RepaintAskedAt = repaints->RepaintAskedAt();
    scene.Presentations = repaints->TellsPresentations();
  }
  return scene;
}

bool SdlMedia::Settled() {
  // The pointer must be over the window: moved elsewhere it sends us no events, yet the bat
  // follows it. A display that is not ready is left to the ticks, which restore it.
  if (!initialized_ || busy_ || presenter_.NeedsRestore() || window_ == nullptr || SDL_GetMouseFocus() != window_)
    return false;
  bool settled = false;
  Guarded([&] { settled = form_->TickChangesNothing(); }, window_);
  return settled;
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
  screen_.Forget();
  presenter_.SetWindow(nullptr);
  presenter_.Release();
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
  return ToGame(presenter_.Place(), x, y);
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

void SdlMedia::EnableFrameTimer() { loop_.Enable(NowMicros()); }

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

void SdlMedia::Dispatch(const SDL_Event& event) {
  // Whatever comes may change the game or its picture, except the pointer's moves (the game
  // asks where the pointer is) and the X events that SDL passes on besides its own.
  if (event.type != SDL_MOUSEMOTION && event.type != SDL_SYSWMEVENT) loop_.Happened();
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_TEXTINPUT:
      // Text follows the key press that typed it, so the modifiers held then decide.
      for (char c : TextCharacters(event.text.text, keyModifiers_)) {
        if (closed_) break;
        Guarded([&] { form_->FormKeyPress(c); }, window_);
      }
      break;
    case SDL_KEYDOWN: {
      keyModifiers_ = event.key.keysym.mod;
      char c = KeyCharacter(event.key.keysym.sym, event.key.keysym.mod);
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
      const Point p = ToGame(presenter_.Place(), event.button.x, event.button.y);
      Guarded([&] { form_->DDMouseUp(button, p.X, p.Y); }, window_);
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          FocusChanged();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          FocusChanged();
          break;
        case SDL_WINDOWEVENT_MOVED:
          place_ = Point{event.window.data1, event.window.data2};
          if (active_) ConfinePointer(true);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (active_) ConfinePointer(true);
          presenter_.Resized();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          presenter_.Exposed();
          break;
        default:
          break;
      }
      break;
    case SDL_SYSWMEVENT:
      if (screen_.Examine(*event.syswm.msg)) {
        loop_.Happened();
        FocusChanged();
      }
      break;
    default:
      break;
  }
}

void SdlMedia::FocusChanged() {
  active_ = focused_ || screen_.PointerFocus();
  if (active_) presenter_.FocusGained();
  sound_.SetFocus(active_);
  ConfinePointer(active_);
}

void SdlMedia::ProcessMessages() { HandleEvents(true); }

void SdlMedia::HandleEvents(bool pump) {
  if (QuitSignalled()) closed_ = true;
  // One pump for all waiting events: each pump asks the X server again.
  if (pump) SDL_PumpEvents();
  SDL_Event event;
  while (!closed_ && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) Dispatch(event);
}

void SdlMedia::WaitForEvents(uint64_t maxWait, bool events) {
  if (maxWait == 0) return;
  const WaitResult waited = WaitOnDisplayConnection(window_, maxWait, events);
  // Nothing to pump only when the connection was watched and stayed quiet.
  quiet_ = events && waited == WaitResult::TimedOut;
  if (waited != WaitResult::NotX11) return;
  // A quit signal does not end SDL's own wait: it is looked for at least every 50 ms.
  SDL_Event event;
  const uint64_t ms = std::min<uint64_t>((maxWait + 999) / 1000, kSignalLook);
  if (SDL_WaitEventTimeout(&event, static_cast<int>(ms)) != 0) Dispatch(event);
}

void SdlMedia::Tick(int lag) {
  Guarded([&] { form_->DXTimerTimer(lag); }, window_);
  loop_.Ticked(NowMicros());
}

void SdlMedia::RunOnce(uint32_t maxWait) {
  // The loop is idle, and may tick, only when no event waits; a slow frame cannot starve input.
  // Since a wait that timed out with nothing on the X connection there is nothing to pump: what
  // comes during a tick wakes the next wait at once.
  HandleEvents(!quiet_);
  if (closed_) return;
  const uint64_t now = NowMicros();
  presenter_.Service(now);
  if (WaylandOutput* repaints = presenter_.Repaints())
    for (const WaylandOutput::Presentation& p : repaints->TakePresentations())
      p.Time != 0 ? loop_.FrameShown(p.Target, p.CommittedAt, p.Time, p.Refresh) : loop_.FrameDiscarded();
  FrameLoop::Scene scene = Scene();
  scene.Settled = loop_.Enabled() && active_ && Settled();
  const FrameLoop::Step step = loop_.Next(now, scene);
  if (XPresent* blanks = presenter_.Blanks()) {
    if (step.AskBlank) blanks->Ask(loop_.Clock(), now);
    if (step.AskCountOf != 0) blanks->AskCount(step.AskCountOf);
  }
  if (step.Tick) {
    Tick(step.Lag);
    return;
  }
  uint64_t wait = maxWait == UINT32_MAX ? UINT64_MAX : uint64_t{maxWait} * 1000;
  if (step.Until != FrameLoop::kForever) wait = std::min(wait, step.Until > now ? step.Until - now : 0);
  // Present given up is tried again at its time, also while the loop rests.
  if (const uint64_t retry = presenter_.RetryAt(); retry != 0) wait = std::min(wait, retry > now ? retry - now : 0);
  // Sleep until the next event or the next tick: the loop must not spin a core. A sound device
  // that has been quiet for a while is put to rest first, so that nothing wakes in vain.
  const uint32_t ms = SDL_GetTicks();
  sound_.Rest(ms);
  wait = std::min<uint64_t>(wait, uint64_t{sound_.UntilRest(ms)} * 1000);
  WaitForEvents(wait, step.WakeOnEvents);
}

void SdlMedia::RunMessageLoop() {
  while (!closed_) RunOnce(UINT32_MAX);
}

}  // namespace kloss
