#pragma once
// Well-known folders by kind number (0..26), mapped onto freedesktop folders.
#include <cstdint>
#include <string>

namespace inst {

// The kinds the installer itself uses.
inline constexpr uint8_t kProgramsFolder = 2;       // where the menu folder is made
inline constexpr uint8_t kProgramFilesFolder = 21;  // the default parent of the install folder

// Sets path for kinds 0..26 (empty when the folder cannot be determined);
// any other kind leaves path as it was.
void GetSpecialFolder(uint8_t kind, std::string& path);

}  // namespace inst
