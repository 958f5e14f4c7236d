#include "SpecialFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace inst {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (home.empty() || home[0] != '/') {
    home.clear();
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
      home = found->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

// folder/rest, empty when the folder is unknown.
std::string Under(const std::string& folder, const std::string& rest) {
  if (folder.empty()) return std::string();
  return folder.back() == '/' ? folder + rest : folder + '/' + rest;
}

// An XDG base directory: the variable when it holds an absolute path, else the default.
std::string BaseDir(const char* var, const char* defaultUnderHome) {
  std::string v = Env(var);
  if (!v.empty() && v[0] == '/') return v;
  return Under(HomeFolder(), defaultUnderHome);
}

std::string DataHome() { return BaseDir("XDG_DATA_HOME", ".local/share"); }
std::string ConfigHome() { return BaseDir("XDG_CONFIG_HOME", ".config"); }

// One entry of user-dirs.dirs: NAME="$HOME/sub" or NAME="/absolute". Empty if absent.
std::string UserDir(const std::string& name) {
  std::string file = Under(ConfigHome(), "user-dirs.dirs");
  if (file.empty()) return std::string();
  std::FILE* f = std::fopen(file.c_str(), "r");
  if (!f) return std::string();
  std::string result;
  char buf[4096];
  int lines = 0;
  // The file is small; a few thousand lines are more than any real one has.
  while (lines++ < 4096 && std::fgets(buf, sizeof buf, f)) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] == '#') continue;
    line.erase(0, i);
    if (line.compare(0, name.size() + 1, name + "=") != 0) continue;
    std::string raw = line.substr(name.size() + 1);
    if (raw.size() < 2 || raw.front() != '"') continue;
    std::size_t close = raw.rfind('"');
    if (close == 0) continue;
    raw = raw.substr(1, close - 1);
    std::string value;
    for (std::size_t k = 0; k < raw.size(); ++k) {
      if (raw[k] == '\\' && k + 1 < raw.size()) ++k;
      value += raw[k];
    }
    if (value == "$HOME" || value.compare(0, 6, "$HOME/") == 0) {
      std::string home = HomeFolder();
      if (home.empty()) continue;
      value = value.size() == 5 ? home : Under(home, value.substr(6));
    } else if (value.empty() || value[0] != '/') {
      continue;
    }
    result = value;  // the last assignment counts, as when the shell reads the file
  }
  std::fclose(f);
  return result;
}

std::string TempFolder() {
  std::string t = Env("TMPDIR");
  if (t.empty() || t[0] != '/') t = "/tmp";
  if (t.back() != '/') t += '/';
  return t;
}

// The folder of a kind 0..26 (empty when it has no counterpart); nullopt for any other kind.
std::optional<std::string> FolderOfKind(uint8_t kind) {
  switch (kind) {
    case 0: {
      std::string desktop = UserDir("XDG_DESKTOP_DIR");
      return desktop.empty() ? Under(HomeFolder(), "Desktop") : desktop;
    }
    case 1: return DataHome();
    case 2: return Under(DataHome(), "applications");
    case 3: return Under(ConfigHome(), "autostart");
    case 4: return UserDir("XDG_DOCUMENTS_DIR");
    case 5: return ConfigHome();
    case 6: return Under(DataHome(), "fonts");
    case 10: return BaseDir("XDG_CACHE_HOME", ".cache");
    case 12: return BaseDir("XDG_STATE_HOME", ".local/state");
    case 15: return UserDir("XDG_TEMPLATES_DIR");
    case 16: return DataHome();
    case 17: return "/usr";
    case 18: return "/usr/lib";
    case 19: return TempFolder();
    case 20: return "/";
    case 21: return Under(HomeFolder(), ".local/opt");
    case 22: return Under(HomeFolder(), ".local/lib");
    case 23: return "/etc";
    case 25: return "/usr/share/sounds";
    case 26: return "/usr/share/backgrounds";
    // Send To, Recent, Favorites, Cookies, Network and Printer Neighbourhood and the
    // driver search path have no counterpart here.
    case 7: case 8: case 9: case 11: case 13: case 14: case 24: return std::string();
    default: return std::nullopt;
  }
}

}  // namespace

void GetSpecialFolder(uint8_t kind, std::string& path) {
  if (std::optional<std::string> folder = FolderOfKind(kind)) path = std::move(*folder);
}

}  // namespace inst
