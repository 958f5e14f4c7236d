#include "Script.h"

#ifndef KLOSS_MAKER_EMAIL
#define KLOSS_MAKER_EMAIL "klossbana@example.org"
#endif

namespace inst {
namespace {

// The first n characters of a UTF-8 text (continuation bytes go with their letter).
std::string FirstCharacters(const std::string& s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < s.size() && count < n; ++count) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(0, i);
}

}  // namespace

std::string DefaultShortcutFile() { return std::string("mailto:") + KLOSS_MAKER_EMAIL; }

std::string SplitFilesEntry(std::string& entry, char separator) {
  std::string dest;
  if (entry.empty()) return dest;
  size_t eq = entry.find('=');
  if (eq != std::string::npos) entry = FirstCharacters(entry.substr(eq + 1), kMaxFilesEntry);
  size_t sep = entry.find(separator);
  if (sep != std::string::npos) {
    dest = entry.substr(sep + 1);
    entry.resize(sep);
  }
  return dest;
}

}  // namespace inst
