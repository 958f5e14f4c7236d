#include "DesktopEntry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "Utf.h"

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

// A control character the format has no escape for.
bool Unescapable(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F;
}

// Shown text (a name, a tooltip): whatever cannot stand in the entry is left out or read as
// code page 1252, so the user's text survives as far as it can.
std::string ShownText(const std::string& text) {
  std::string clean = RepairUtf8(text);
  clean.erase(std::remove_if(clean.begin(), clean.end(), Unescapable), clean.end());
  return clean;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The registered categories of the freedesktop menu, main ones first; the reserved ones
// (Screensaver, TrayIcon, Applet, Shell) are missing, since they need OnlyShowIn.
constexpr std::string_view kCategories[] = {
    "AudioVideo", "Audio", "Video", "Development", "Education", "Game", "Graphics", "Network", "Office",
    "Science", "Settings", "System", "Utility",
    "Building", "Debugger", "IDE", "GUIDesigner", "Profiling", "RevisionControl", "Translation", "Calendar",
    "ContactManagement", "Database", "Dictionary", "Chart", "Email", "Finance", "FlowChart", "PDA",
    "ProjectManagement", "Presentation", "Spreadsheet", "WordProcessor", "2DGraphics", "VectorGraphics",
    "RasterGraphics", "3DGraphics", "Scanning", "OCR", "Photography", "Publishing", "Viewer", "TextTools",
    "DesktopSettings", "HardwareSettings", "Printing", "PackageManager", "Dialup", "InstantMessaging", "Chat",
    "IRCClient", "Feed", "FileTransfer", "HamRadio", "News", "P2P", "RemoteAccess", "Telephony",
    "TelephonyTools", "VideoConference", "WebBrowser", "WebDevelopment", "Midi", "Mixer", "Sequencer", "Tuner",
    "TV", "AudioVideoEditing", "Player", "Recorder", "DiscBurning", "ActionGame", "AdventureGame",
    "ArcadeGame", "BoardGame", "BlocksGame", "CardGame", "KidsGame", "LogicGame", "RolePlaying", "Shooter",
    "Simulation", "SportsGame", "StrategyGame", "Art", "Construction", "Music", "Languages",
    "ArtificialIntelligence", "Astronomy", "Biology", "Chemistry", "ComputerScience", "DataVisualization",
    "Economy", "Electricity", "Geography", "Geology", "Geoscience", "History", "Humanities",
    "ImageProcessing", "Literature", "Maps", "Math", "NumericalAnalysis", "MedicalSoftware", "Physics",
    "Robotics", "Spirituality", "Sports", "ParallelComputing", "Amusement", "Archiving", "Compression",
    "Electronics", "Emulator", "Engineering", "FileTools", "FileManager", "TerminalEmulator", "Filesystem",
    "Monitor", "Security", "Accessibility", "Calculator", "Clock", "TextEditor", "Documentation", "Adult",
    "Core", "KDE", "GNOME", "XFCE", "GTK", "Qt", "Motif", "Java", "ConsoleOnly"};

bool Registered(std::string_view item) {
  for (std::string_view category : kCategories)
    if (item == category) return true;
  // Extensions: "X-" and letters, digits, '-', '_' or '.'.
  if (item.size() <= 2 || item.substr(0, 2) != "X-") return false;
  for (char c : item.substr(2))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  return true;
}

// A file name as one word of an sh script: bare where that is safe, else single-quoted; a '%'
// comes from printf's octal escape, so the script holds none.
std::string ShellWord(const std::string& name) {
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' || c == '+';
  });
  if (plain) return name;
  const bool percent = name.find('%') != std::string::npos;
  std::string word = percent ? "\"$(printf '" : "'";
  for (char c : name) {
    if (c == '\'') word += "'\\''";
    else if (percent && c == '\\') word += "\\\\";
    else if (c == '%') word += "\\045";
    else word += c;
  }
  word += percent ? "')\"" : "'";
  return word;
}

}  // namespace

TargetKind ClassifyTarget(const std::string& target) {
  if (target.empty() || target[0] != '/') return TargetKind::Url;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(target.c_str(), X_OK) == 0)
    return TargetKind::Program;
  return TargetKind::Document;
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

std::string CategoryList(const std::string& text) {
  std::vector<std::string_view> items;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t semi = rest.find(';');
    const std::string_view item = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    if (item.empty() || std::find(items.begin(), items.end(), item) != items.end()) continue;
    if (!Registered(item)) return std::string();
    items.push_back(item);
  }
  // Audio and Video stand only beside AudioVideo.
  const bool audioVideo = std::find(items.begin(), items.end(), "AudioVideo") != items.end();
  std::string list;
  for (std::string_view item : items) {
    if ((item == "Audio" || item == "Video") && !audioVideo) return std::string();
    list.append(item).append(";");
  }
  return list;
}

std::string WindowClassOf(const std::string& program) {
  // The class is Latin-1 text on X: a name outside printable ASCII would not read back
  // the same, so no class is promised for it.
  const std::string name = BaseName(program);
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E) return std::string();
  }
  return name;
}

bool EntryCanHold(const std::string& text) {
  Utf8Check check;
  for (char c : text) {
    if (Unescapable(c)) return false;
    check.Feed(static_cast<unsigned char>(c));
  }
  return check.Valid();
}

std::string DesktopEntryText(const MenuEntry& entry) {
  // The menu needs a name to show; an empty one falls back to the target's.
  std::string shown = ShownText(entry.Name);
  if (shown.empty()) shown = ShownText(BaseName(entry.Target));
  if (shown.empty()) shown = ShownText(entry.Target);
  const std::string name = EscapeValue(shown);
  std::string text = "[Desktop Entry]\nVersion=1.0\nType=Application\n";
  text += "Name=" + name + "\n";
  // The validators compare the two as written, ignoring the case of ASCII letters.
  const std::string comment = EscapeValue(ShownText(entry.Comment));
  if (!comment.empty() && !SameIgnoringAsciiCase(comment, name))
    text += "Comment=" + comment + "\n";
  if (entry.Kind == TargetKind::Program) {
    // Started by its name in its own folder: menus read "%%" in Exec differently (libqtxdg
    // leaves it doubled), so the line holds no '%', whatever the install path holds.
    const std::string folder = entry.WorkingDir.empty() ? entry.Target.substr(0, entry.Target.rfind('/') + 1)
                                                        : entry.WorkingDir;
    text += "Exec=sh -c " + QuoteExecArgument("exec ./" + ShellWord(BaseName(entry.Target))) + "\n";
    text += "Path=" + EscapeValue(folder) + "\n";
    const std::string windowClass = WindowClassOf(entry.Target);
    if (!windowClass.empty()) text += "StartupWMClass=" + EscapeValue(windowClass) + "\n";
  } else {
    // A '%' (a URL's escapes, a folder's name) is spelt out by sh, as for a program.
    if (entry.Target.find('%') == std::string::npos)
      text += "Exec=xdg-open " + QuoteExecArgument(entry.Target) + "\n";
    else
      text += "Exec=sh -c " + QuoteExecArgument("exec xdg-open " + ShellWord(entry.Target)) + "\n";
  }
  if (!entry.Icon.empty() && EntryCanHold(entry.Icon)) text += "Icon=" + EscapeValue(entry.Icon) + "\n";
  const std::string categories = CategoryList(entry.Categories);
  if (!categories.empty()) text += "Categories=" + categories + "\n";
  text += std::string(kOwnEntryMark) + "\n";
  return text;
}

}  // namespace inst
