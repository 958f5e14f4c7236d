/*
 * Turns SDL key presses and UTF-8 text input into 8-bit characters; both paths ask the same
 * modifier check first.
 */
#include "sdl/Typing.h"

#include <SDL.h>

namespace kloss {

TypingAllowed ModifiersLetType(uint16_t modifiers) {
  // Tested before Ctrl, so Ctrl+Alt types nothing.
  if ((modifiers & (KMOD_ALT | KMOD_MODE | KMOD_GUI)) != 0) return TypingAllowed::Nothing;
  if ((modifiers & KMOD_CTRL) != 0) return TypingAllowed::ControlCharacters;
  return TypingAllowed::Anything;
}

std::vector<char> TextCharacters(const char* utf8, uint16_t modifiers) {
  std::vector<char> out;
  if (ModifiersLetType(modifiers) != TypingAllowed::Anything) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p != 0) {
    uint32_t cp = *p;
    int extra = cp < 0x80 ? 0 : cp < 0xE0 ? 1 : cp < 0xF0 ? 2 : 3;
    // Keeps the lead byte's payload bits: 0xC3 0xA9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    if (extra > 0) cp &= 0x3F >> extra;
    ++p;
    // A zero byte is no continuation byte, so a sequence cut short ends here without reading past
    // the terminator.
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) cp = cp << 6 | (*p & 0x3F);
    out.push_back(static_cast<char>(cp < 0x100 ? cp : '?'));
  }
  return out;
}

char KeyCharacter(int32_t keycode, uint16_t modifiers) {
  switch (ModifiersLetType(modifiers)) {
    case TypingAllowed::Nothing:
      return 0;
    case TypingAllowed::ControlCharacters:
      // SDL's letter keycodes are consecutive, so Ctrl+C gives 3.
      if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<char>(keycode - SDLK_a + 1);
      if (keycode == SDLK_LEFTBRACKET) return 27;
      return 0;
    case TypingAllowed::Anything:
      break;
  }
  switch (keycode) {
    case SDLK_ESCAPE: return 27;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    default: return 0;
  }
}

}  // namespace kloss
