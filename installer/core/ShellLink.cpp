#include "ShellLink.h"
namespace inst {
std::vector<uint8_t> ShellLinkBytes(const std::string&, const std::string&, const std::string&) { return {}; }
std::optional<ShellLinkInfo> ParseShellLink(const std::vector<uint8_t>&) { return std::nullopt; }
std::string RelativePathFrom(const std::string&, const std::string& target) { return target; }
}  // namespace inst
