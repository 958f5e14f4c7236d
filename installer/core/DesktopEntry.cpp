#include "DesktopEntry.h"
namespace inst {
std::string DesktopEntryText(const std::string&, const std::string&, const std::string&, bool) { return {}; }
std::string QuoteExecArgument(const std::string& arg) { return arg; }
}  // namespace inst
