#include "DesktopEntry.h"

#include <sys/stat.h>
#include <unistd.h>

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
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

TargetKind ClassifyTarget(const std::string& target) {
  if (target.empty() || target[0] != '/') return TargetKind::Url;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(target.c_str(), X_OK) == 0)
    return TargetKind::Program;
  return TargetKind::Document;
}

std::string FileUrl(const std::string& absolutePath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (char ch : absolutePath) {
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c) || c == '/') {
      url += ch;
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0xF];
    }
  }
  return url;
}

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
                             const std::string& workingDir, TargetKind kind, const std::string& icon) {
  // The menu needs a name to show; an empty one falls back to the target's.
  std::string shown = name.empty() ? BaseName(target) : name;
  if (shown.empty()) shown = target;
  std::string text = "[Desktop Entry]\nVersion=1.0\n";
  if (kind == TargetKind::Program) {
    text += "Type=Application\n";
    text += "Name=" + EscapeValue(shown) + "\n";
    text += "Exec=" + QuoteExecArgument(target) + "\n";
    if (!workingDir.empty()) text += "Path=" + EscapeValue(workingDir) + "\n";
  } else {
    text += "Type=Link\n";
    text += "Name=" + EscapeValue(shown) + "\n";
    text += "URL=" + EscapeValue(kind == TargetKind::Document ? FileUrl(target) : target) + "\n";
  }
  if (!icon.empty()) text += "Icon=" + EscapeValue(icon) + "\n";
  return text;
}

}  // namespace inst
