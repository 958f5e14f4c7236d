#include "sdl/Program.h"

#include <SDL.h>

#include <string>

#include "MainUnit.h"
#include "sdl/ErrorBox.h"
#include "sdl/SdlMedia.h"

namespace kloss {
namespace {

// Starts SDL's video. Without a reachable display SDL falls back to an invisible driver; a game
// that nobody can see or steer would wait forever, so that counts as no display unless such a
// driver was asked for by name (as the tests do).
bool StartVideo(std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((asked == nullptr || *asked == '\0') && (driver == "offscreen" || driver == "dummy")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "no display is available";
    return false;
  }
  return true;
}

}  // namespace

int RunProgram() {
  SDL_SetHint(SDL_HINT_APP_NAME, kApplicationTitle);
  // Losing the focus pauses the game; it must not minimise the window as well.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  std::string videoError;
  const bool video = StartVideo(videoError);

  int status = 0;
  {
    SdlMedia media;
    TForm1 form(media);
    Form1 = &form;
    media.Attach(form);
    Guarded([&] { form.FormCreate(); });

    // Showing the window sets up the display. Without any window there is no event source,
    // so the program ends after the error box instead of waiting for nothing.
    bool shown = false;
    if (video)
      shown = media.SetUpDisplay();
    else
      ShowErrorBox("Display cannot be set up: " + videoError);
    if (shown)
      media.RunMessageLoop();
    else
      status = 1;

    Guarded([&] { form.FormDestroy(); });
    media.FinalizeDisplay();
    Form1 = nullptr;
  }  // the components go last: the sound device closes and the effects are freed
  SDL_Quit();
  return status;
}

}  // namespace kloss
