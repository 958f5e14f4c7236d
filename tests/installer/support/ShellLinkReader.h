#pragma once
// A reader of shell link (.lnk) bytes, written from the published layout, to check
// what the installer's link writer makes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ShellLink.h"

namespace insttest {

struct ShellLinkInfo {
  uint32_t HeaderSize = 0;
  std::string Clsid;  // "00021401-0000-0000-C000-000000000046"
  uint32_t LinkFlags = 0;  // inst::kLink* bits
  uint32_t FileAttributes = 0;
  uint32_t FileSize = 0;
  int32_t ShowCommand = 0;
  std::string LocalBasePath;
  std::string CommonPathSuffix;
  uint32_t DriveType = 0;
  std::string Name;
  std::string RelativePath;
  std::string WorkingDir;
  std::string Arguments;
  std::string IconLocation;
  bool TerminalBlock = false;  // the four zero bytes after the strings
};

// Parses link bytes; nullopt when they are not a well-formed link.
std::optional<ShellLinkInfo> ParseShellLink(const std::vector<uint8_t>& bytes);

}  // namespace insttest
