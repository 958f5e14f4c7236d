#pragma once
// The install script's record of one file to copy, its line splitter and the defaults.
#include <cstddef>
#include <string>

namespace inst {

struct TCopyFile {
  std::string Source;  // relative to the installer's folder
  std::string Dest;    // relative to the install folder
};

inline constexpr const char* kScriptFileName = "Install.inf";
inline constexpr const char* kDefaultName = "Tegelbruk Installer";
inline constexpr const char* kDefaultInfo =
    "Välj den katalog där du vill att programmet skall installeras i.";
inline constexpr std::size_t kMaxFilesEntry = 260;

// "mailto:" followed by the maker's address (a build setting).
std::string DefaultShortcutFile();

// Takes a listed "key=source|dest" line: strips the key and '=', cuts the value to
// 260 characters, then splits at the first separator. On return entry holds the
// source; the result is the destination.
std::string SplitFilesEntry(std::string& entry, char separator);

}  // namespace inst
