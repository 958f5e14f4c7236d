#pragma once
// Well-known folders by kind number (0..26), mapped onto freedesktop folders.
#include <cstdint>
#include <string>

namespace inst {

// Sets path for kinds 0..26 (empty when the folder cannot be determined);
// any other kind leaves path as it was.
void GetSpecialFolder(uint8_t kind, std::string& path);

}  // namespace inst
