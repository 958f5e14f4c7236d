#pragma once
// The freedesktop menu entry written beside the .lnk so the desktop's menu shows it.
#include <string>

namespace inst {

// What a shortcut's target is, which decides how the menu entry starts it.
enum class TargetKind {
  Program,   // an executable regular file: run it (Type=Application, Exec and Path)
  Document,  // any other absolute path: open it with the desktop's default program
  Url,       // a URL (mailto:, http:) or any other text: Type=Link with the text
};

// Looks at the file system for an absolute target; anything else is a Url.
TargetKind ClassifyTarget(const std::string& target);

// Type=Application with a quoted Exec and Path for a Program; Type=Link with URL for
// the others (a Document's file:// URL). icon, when not empty, is an absolute path.
std::string DesktopEntryText(const std::string& name, const std::string& target,
                             const std::string& workingDir, TargetKind kind,
                             const std::string& icon = std::string());

// One argument quoted for an Exec line (always double-quoted, with the reserved
// characters escaped), then escaped again as a desktop-file string value.
std::string QuoteExecArgument(const std::string& arg);

// file:// followed by the absolute path with every byte outside the URL's unreserved
// characters and '/' percent-encoded.
std::string FileUrl(const std::string& absolutePath);

}  // namespace inst
