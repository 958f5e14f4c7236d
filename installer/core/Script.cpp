/*
 * Splits a listed file line into source and destination, and builds the default mailto shortcut.
 */
#include "Script.h"

#include "Utf.h"

#ifndef KLOSS_MAKER_EMAIL
#define KLOSS_MAKER_EMAIL "klossbana@example.org"
#endif

namespace inst {

std::string DefaultShortcutFile() { return std::string("mailto:") + KLOSS_MAKER_EMAIL; }

std::string SplitFilesEntry(std::string& entry, char separator) {
  std::string dest;
  if (entry.empty()) return dest;
  size_t eq = entry.find('=');
  // Cut before the split, so source, separator and destination share the limit; an entry without
  // '=' stays uncut.
  if (eq != std::string::npos) entry = Utf8Prefix(entry.substr(eq + 1), kMaxFilesEntry);
  size_t sep = entry.find(separator);
  if (sep != std::string::npos) {
    dest = entry.substr(sep + 1);
    entry.resize(sep);
  }
  return dest;
}

}  // namespace inst
