#pragma once
// What the keyboard types: the 8-bit characters that reach the game's key-press handler.
// Key presses and text input follow one rule on the modifiers held (ModifiersLetType).
#include <cstdint>
#include <vector>

namespace kloss {

// What a key may type with these SDL modifier bits held.
enum class TypingAllowed {
  Anything,           // no modifier, or only Shift, Caps Lock and Num Lock
  ControlCharacters,  // Ctrl: only Ctrl+A..Ctrl+Z and Ctrl+[
  Nothing,            // Alt, AltGr or the logo key: the keys belong to the desktop or other characters
};
TypingAllowed ModifiersLetType(uint16_t modifiers);

// The characters of a text-input event (UTF-8) typed with `modifiers` held at its key press.
// Latin-1 characters keep their code as the game's 8-bit text; any other character comes as
// '?'. Nothing unless the modifiers let anything be typed.
std::vector<char> TextCharacters(const char* utf8, uint16_t modifiers);

// The control character a key press types, which text input does not report: Esc 27,
// Enter 13, Backspace 8, Tab 9, Ctrl+A..Ctrl+Z 1..26 and Ctrl+[ 27. 0 for a key that types
// nothing here (letters without Ctrl, arrows, function keys, modifiers alone, a key that the
// modifiers held keep from typing).
char KeyCharacter(int32_t keycode, uint16_t modifiers);

}  // namespace kloss
