#include "CopyFile.h"
namespace inst {
bool CopyFileReplacing(const std::string&, const std::string&, const CopyHooks&) { return false; }
}  // namespace inst
