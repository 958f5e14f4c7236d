#pragma once
// The freedesktop menu entry written beside the .lnk so the desktop's menu shows it.
#include <string>

namespace inst {

// Type=Application with a quoted Exec and Path for a file target; Type=Link with
// URL for anything else (a mailto: link). targetIsFile tells which.
std::string DesktopEntryText(const std::string& name, const std::string& target,
                             const std::string& workingDir, bool targetIsFile);

// One argument quoted for an Exec line (always double-quoted, with the reserved
// characters escaped), then escaped again as a desktop-file string value.
std::string QuoteExecArgument(const std::string& arg);

}  // namespace inst
