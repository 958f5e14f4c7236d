/*
 * Checks which folder each numbered kind leads to, given the environment and the user's
 * user-dirs.dirs file. Each test points HOME at a temporary folder, so the results do not depend
 * on the real user's settings. One test covers the defaults, the other the variables and file
 * entries that override them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

#include "SpecialFolders.h"
#include "TempDir.h"

namespace {

using insttest::EnvGuard;

// The starting text shows whether the call wrote to the path at all: a known kind without a folder
// gives an empty string, an unknown kind leaves "unchanged".
std::string Folder(uint8_t kind) {
  std::string path = "unchanged";
  inst::GetSpecialFolder(kind, path);
  return path;
}

TEST(SpecialFolders, DefaultsUnderHome) {
  insttest::TempDir home;
  EnvGuard env;
  env.Set("HOME", home.path().c_str());
  for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    env.Set(v, nullptr);
  env.Set("TMPDIR", nullptr);
  const std::string h = home.path();
  // The keys are int because a uint8_t would be printed as a character in the failure message.
  const std::map<int, std::string> expected = {
      {0, h + "/Desktop"},          {1, h + "/.local/share"},
      {2, h + "/.local/share/applications"}, {3, h + "/.config/autostart"},
      {4, ""},                      {5, h + "/.config"},
      {6, h + "/.local/share/fonts"}, {7, ""},
      {8, ""},                      {9, ""},
      {10, h + "/.cache"},          {11, ""},
      {12, h + "/.local/state"},    {13, ""},
      {14, ""},                     {15, ""},
      {16, h + "/.local/share"},    {17, "/usr"},
      {18, "/usr/lib"},             {19, "/tmp/"},
      {20, "/"},                    {21, h + "/.local/opt"},
      {22, h + "/.local/lib"},      {23, "/etc"},
      {24, ""},                     {25, "/usr/share/sounds"},
      {26, "/usr/share/backgrounds"}};
  for (const auto& [kind, path] : expected)
    EXPECT_EQ(Folder(static_cast<uint8_t>(kind)), path) << "kind " << kind;
  // 27 is the first number after the last known kind, and 255 the largest a uint8_t holds.
  for (int kind : {27, 100, 255})
    EXPECT_EQ(Folder(static_cast<uint8_t>(kind)), "unchanged") << "kind " << kind;
}

TEST(SpecialFolders, XdgVariablesAndUserDirs) {
  insttest::TempDir home;
  EnvGuard env;
  env.Set("HOME", (home.path() + "/").c_str());  // a trailing '/' is not doubled
  env.Set("XDG_DATA_HOME", (home / "data").c_str());
  env.Set("XDG_CONFIG_HOME", (home / "conf").c_str());
  env.Set("XDG_CACHE_HOME", "relative/ignored");
  env.Set("TMPDIR", "/var/tmp");
  std::filesystem::create_directories(home / "conf");
  // The file is placed in the folder XDG_CONFIG_HOME names, not in .config under HOME, so the
  // entries are found only if that variable is followed.
  insttest::WriteFile(home / "conf/user-dirs.dirs",
                      "# written by xdg-user-dirs-update\n"
                      "XDG_DESKTOP_DIR=\"$HOME/Skrivbord\"\n"
                      "XDG_DOCUMENTS_DIR=\"/srv/dok\\\"ument\"\n"
                      "XDG_TEMPLATES_DIR=\"$HOME/Mallar\"\n"
                      "XDG_TEMPLATES_DIR=\"$HOME/Mallar2\"\n"
                      "XDG_MUSIC_DIR=\"relative\"\n");
  const std::string h = home.path();
  EXPECT_EQ(Folder(0), h + "/Skrivbord");
  // In the file the quote stands after a backslash; reading the entry drops the backslash and does
  // not end the value there.
  EXPECT_EQ(Folder(4), "/srv/dok\"ument");
  // When a name is set twice, the later line wins.
  EXPECT_EQ(Folder(15), h + "/Mallar2");
  EXPECT_EQ(Folder(1), h + "/data");
  EXPECT_EQ(Folder(2), h + "/data/applications");
  EXPECT_EQ(Folder(3), h + "/conf/autostart");
  // A relative XDG_CACHE_HOME counts as not set, which gives the default under HOME.
  EXPECT_EQ(Folder(10), h + "/.cache");
  // TMPDIR was given without a final '/', and the result has one added.
  EXPECT_EQ(Folder(19), "/var/tmp/");
  EXPECT_EQ(Folder(21), h + "/.local/opt");
}

}  // namespace
