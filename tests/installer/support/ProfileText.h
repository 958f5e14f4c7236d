#pragma once
// Helpers for the script reader's tests and fuzz target: the reader over text in
// memory, UTF-16LE file bytes and a strict UTF-8 check of what the reader returns.
#include <cstddef>
#include <string>
#include <vector>

namespace insttest {

// GetProfileString and GetProfileSection over the bytes of a script held in memory.
std::string ProfileStringFromText(const std::string& text, const std::string& section,
                                  const std::string& key, const std::string& def);
std::vector<std::string> ProfileSectionFromText(const std::string& text, const std::string& section);

// The bytes Notepad writes for "Unicode": the mark FF FE, then each unit low byte first.
inline std::string Utf16File(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

// True when s is UTF-8 without overlong forms, surrogates or code points past U+10FFFF.
inline bool IsValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0x80) need = 0;
    else if (b >= 0xC2 && b <= 0xDF) need = 1;
    else if (b == 0xE0) { need = 2; lo = 0xA0; }
    else if (b == 0xED) { need = 2; hi = 0x9F; }
    else if (b >= 0xE1 && b <= 0xEF) need = 2;
    else if (b == 0xF0) { need = 3; lo = 0x90; }
    else if (b >= 0xF1 && b <= 0xF3) need = 3;
    else if (b == 0xF4) { need = 3; hi = 0x8F; }
    else return false;
    ++i;
    for (std::size_t k = 0; k < need; ++k, ++i) {
      if (i >= s.size()) return false;
      auto c = static_cast<unsigned char>(s[i]);
      if (c < lo || c > hi) return false;
      lo = 0x80;
      hi = 0xBF;
    }
  }
  return true;
}

}  // namespace insttest
