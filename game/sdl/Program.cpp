#include "sdl/Program.h"

#include <SDL.h>

#include <string>

#include "MainUnit.h"
#include "sdl/ErrorBox.h"
#include "sdl/SdlMedia.h"

namespace kloss {

int RunProgram() {
  SDL_SetHint(SDL_HINT_APP_NAME, kApplicationTitle);
  // Losing the focus pauses the game; it must not minimise the window as well.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  const bool video = SDL_Init(SDL_INIT_VIDEO) == 0;
  const std::string videoError = video ? "" : SDL_GetError();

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
