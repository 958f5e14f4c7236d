#pragma once
// Windows shell link (.lnk) files in the published binary layout, written for the
// menu shortcut.
#include <cstdint>
#include <string>
#include <vector>

namespace inst {

inline constexpr uint32_t kLinkHasLinkInfo = 0x02;
inline constexpr uint32_t kLinkHasName = 0x04;
inline constexpr uint32_t kLinkHasRelativePath = 0x08;
inline constexpr uint32_t kLinkHasWorkingDir = 0x10;
inline constexpr uint32_t kLinkHasArguments = 0x20;
inline constexpr uint32_t kLinkHasIconLocation = 0x40;
inline constexpr uint32_t kLinkIsUnicode = 0x80;

// The bytes of a link to target with the given working directory and no arguments.
// linkFolder is where the .lnk lies; the relative path is worked out from it. A
// working directory and an icon location are written only when not empty.
std::vector<uint8_t> ShellLinkBytes(const std::string& target, const std::string& workingDir,
                                    const std::string& linkFolder,
                                    const std::string& iconLocation = std::string());

// The path of target relative to folder ("./x", "../a/x"), both absolute.
std::string RelativePathFrom(const std::string& folder, const std::string& target);

}  // namespace inst
