#include "sdl/Program.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MainUnit.h"
#include "sdl/ErrorBox.h"
#include "sdl/EventWait.h"
#include "sdl/SdlMedia.h"

namespace kloss {
namespace {

// SDL's drivers that show nothing: its offscreen one, and dummy video with or without evdev's
// input. Chosen where no display could be opened.
bool ShowsNothing(const std::string& driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// Why no driver could show anything, for someone who started the game over ssh, say.
std::string NoDisplayReason() {
  std::string named;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = SDL_getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    named += (named.empty() ? "" : " and ") + std::string(variable) + "=" + value;
  }
  return named.empty() ? "no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set)"
                       : "no display is available (" + named + " cannot be opened)";
}

// A video driver named in the environment that cannot start here (a Wayland session's setting
// where no Wayland display can be reached, say): SDL's other drivers are tried in SDL's own
// order, those that show nothing excepted, before the first driver's error is given.
bool StartAnotherVideoDriver(const std::string& asked) {
  std::vector<std::string> tried;
  for (size_t from = 0; from <= asked.size();) {
    const size_t to = std::min(asked.find(',', from), asked.size());
    tried.push_back(asked.substr(from, to - from));
    from = to + 1;
  }
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (ShowsNothing(name)) continue;
    const auto same = [&](const std::string& t) { return SDL_strcasecmp(t.c_str(), name.c_str()) == 0; };
    if (std::any_of(tried.begin(), tried.end(), same)) continue;
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  return false;
}

enum class Video { Started, Failed, NoDisplay };

// Starts SDL's video. Without a reachable display SDL falls back to an invisible driver; a game
// that nobody can see or steer would wait forever, so that counts as no display unless such a
// driver was asked for by name (as the tests do).
Video StartVideo(std::string& error) {
  const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const std::string asked = named != nullptr ? named : "";
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SdlReason("SDL's video could not be started");
    return !asked.empty() && StartAnotherVideoDriver(asked) ? Video::Started : Video::Failed;
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (asked.empty() && ShowsNothing(driver)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = NoDisplayReason();
    return Video::NoDisplay;
  }
  return Video::Started;
}

}  // namespace

int RunProgram() {
  SDL_SetHint(SDL_HINT_APP_NAME, kApplicationTitle);
  // SDL would hear a quit signal only inside a pump; the game's own handler wakes its waits.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  CatchQuitSignals();
  // Losing the focus pauses the game; it must not minimise the window as well.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  std::string videoError;
  const Video video = StartVideo(videoError);

  int status = 0;
  {
    SdlMedia media;
    TForm1 form(media);
    Form1 = &form;
    media.Attach(form);
    Guarded([&] { form.FormCreate(); });

    // Showing the window sets up the display. Without any window there is no event source,
    // so the program ends after the error box instead of waiting for nothing. A box needs a
    // display too: without one the text goes to standard error alone. A quit signal during a
    // box of the start-up ends the program before the window is shown.
    bool shown = false;
    if (video == Video::Started && !QuitSignalled())
      shown = media.SetUpDisplay();
    else if (video == Video::NoDisplay)
      ReportError(DisplayFailure(videoError));
    else if (video == Video::Failed)
      ShowErrorBox(DisplayFailure(videoError));
    if (shown)
      media.RunMessageLoop();
    else if (!QuitSignalled())
      status = 1;

    Guarded([&] { form.FormDestroy(); });
    media.FinalizeDisplay();
    Form1 = nullptr;
  }  // the components go last: the sound device closes and the effects are freed
  SDL_Quit();
  return status;
}

}  // namespace kloss
