#include "DesktopEntry.h"

namespace inst {
namespace {

// Escapes for a string value of a desktop entry (the file format's own layer).
std::string EscapeValue(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c == ' ' && i == 0) out += "\\s";  // a leading blank would be trimmed
    else out += c;
  }
  return out;
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of("/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string QuoteExecArgument(const std::string& arg) {
  // Inside double quotes ", `, $ and \ take a backslash; % is doubled since it
  // would start a field code.
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return EscapeValue(quoted);
}

std::string DesktopEntryText(const std::string& name, const std::string& target,
                             const std::string& workingDir, bool targetIsFile) {
  // The menu needs a name to show; an empty one falls back to the target's.
  std::string shown = name.empty() ? BaseName(target) : name;
  if (shown.empty()) shown = target;
  std::string text = "[Desktop Entry]\nVersion=1.0\n";
  if (targetIsFile) {
    text += "Type=Application\n";
    text += "Name=" + EscapeValue(shown) + "\n";
    text += "Exec=" + QuoteExecArgument(target) + "\n";
    if (!workingDir.empty()) text += "Path=" + EscapeValue(workingDir) + "\n";
  } else {
    text += "Type=Link\n";
    text += "Name=" + EscapeValue(shown) + "\n";
    text += "URL=" + EscapeValue(target) + "\n";
  }
  return text;
}

}  // namespace inst
