#include "SpecialFolders.h"
namespace inst {
void GetSpecialFolder(uint8_t kind, std::string& path) { if (kind <= 26) path.clear(); }
}  // namespace inst
