#pragma once
// The application's error box: every error that escapes a handler or a tick ends up here.
#include <exception>
#include <functional>
#include <string>

struct SDL_Window;

namespace kloss {

inline constexpr const char* kApplicationTitle = "Klossbana";
// The program's name, before each message it writes to standard error.
inline constexpr const char* kProgramName = "klossbana";

// The message as the box shows it: a full stop is added when the last character sorts after
// "." (letters and digits), not after ")" or "!".
std::string ErrorBoxText(const std::string& message);

// SDL's last error, or `ours` where SDL set none (some of its failures set none).
std::string SdlReason(const std::string& ours);
// The box's words for a display that cannot be set up, never without a reason.
std::string DisplayFailure(const std::string& reason);

// Writes the box's text to standard error alone, after the program's name: "klossbana: text".
void ReportError(const std::string& message);

// Writes the text to standard error ("klossbana: text"), then shows the modal box (caption
// "Klossbana", error icon, OK) over `parent`, or reports to the handler set for tests. A quit
// signal ends the box; after one no box is shown.
void ShowErrorBox(const std::string& message, SDL_Window* parent = nullptr);

using ErrorBoxHandler = std::function<void(const std::string& text)>;
// Replaces the box, e.g. by a recorder in tests; an empty handler restores the box.
void SetErrorBoxHandler(ErrorBoxHandler handler);

// Runs one handler; any exception it lets out is shown in the error box and the program goes on.
template <typename Handler>
void Guarded(Handler&& handler, SDL_Window* parent = nullptr) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowErrorBox(e.what(), parent);
  } catch (...) {
    ShowErrorBox("Unknown error", parent);
  }
}

}  // namespace kloss
