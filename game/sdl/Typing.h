#pragma once
// What the keyboard types: the 8-bit characters that reach the game's key-press handler.
#include <cstdint>
#include <vector>

namespace kloss {

// The characters of a text-input event (UTF-8). Latin-1 characters keep their code as the
// game's 8-bit text; any other character comes as '?'.
std::vector<char> TextCharacters(const char* utf8);

// The control character a key press types, which text input does not report: Esc 27,
// Enter 13, Backspace 8, Tab 9, Ctrl+A..Ctrl+Z 1..26 and Ctrl+[ 27. 0 for a key that types
// nothing here (letters without Ctrl, arrows, function keys, modifiers alone).
char KeyCharacter(int32_t keycode, uint16_t modifiers);

}  // namespace kloss
