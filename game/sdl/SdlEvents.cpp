// Translating events: SDL's window, keyboard and mouse events become the game window's
// handlers; the message loop hands out events first and ticks only when idle.
#include <SDL.h>

#include <algorithm>

#include "sdl/ErrorBox.h"
#include "sdl/EventWait.h"
#include "sdl/SdlMedia.h"
#include "sdl/Typing.h"

namespace kloss {

void SdlMedia::Dispatch(const SDL_Event& event) {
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
          ConfinePointer(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          active_ = false;
          sound_.SetFocus(false);
          ConfinePointer(false);
          break;
        case SDL_WINDOWEVENT_MOVED:
          place_ = Point{event.window.data1, event.window.data2};
          if (active_) ConfinePointer(true);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (active_) ConfinePointer(true);
          mustSend_ = true;
          Repaint();
          break;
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

void SdlMedia::ProcessMessages() { HandleEvents(true); }

void SdlMedia::HandleEvents(bool pump) {
  // One pump for all waiting events: each pump asks the X server again.
  if (pump) SDL_PumpEvents();
  SDL_Event event;
  while (!closed_ && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) Dispatch(event);
}

void SdlMedia::WaitForEvents(uint32_t maxWait) {
  if (maxWait == 0) return;
  const int timeout = static_cast<int>(std::min<uint32_t>(maxWait, 1u << 30));
  const WaitResult waited = WaitOnDisplayConnection(window_, timeout);
  quiet_ = waited == WaitResult::TimedOut;
  if (waited != WaitResult::NotX11) return;
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, timeout) != 0) Dispatch(event);
}

void SdlMedia::RunOnce(uint32_t maxWait) {
  // The loop is idle, and may tick, only when no event waits; a slow frame cannot starve input.
  // Since a wait that timed out with nothing on the X connection there is nothing to pump: what
  // comes during a tick wakes the next wait at once.
  HandleEvents(!quiet_);
  if (closed_) return;
  if (timer_.Enabled() && active_) {
    if (const int lag = timer_.Poll(SDL_GetTicks())) {
      Guarded([&] { form_->DXTimerTimer(lag); }, window_);
      return;
    }
    maxWait = std::min(maxWait, timer_.Wait(SDL_GetTicks()));
  }
  // Sleep until the next event or the next tick: the loop must not spin a core.
  WaitForEvents(maxWait);
}

void SdlMedia::RunMessageLoop() {
  while (!closed_) RunOnce(UINT32_MAX);
}

}  // namespace kloss
