// The install script's meaning: each key the installer reads, with its default,
// through the same two reads the main window and the install dialog make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstallScript.h"
#include "Paths.h"
#include "TempDir.h"

namespace {

using insttest::EnvGuard;
using insttest::TempDir;
using insttest::WriteFile;

using Files = std::vector<std::pair<std::string, std::string>>;  // source, dest

// One row of the table: a script text and what the reader must make of it. The rows fill it by
// position, so the seven strings after the text must stay in this order; two swapped fields would
// still compile.
struct ScriptCase {
  const char* what;
  std::string text;  // no script file at all when "-"
  std::string name, background, folderName, info, shortcutName, shortcutFile, shortcutIcon;
  Files files;
};

// googletest finds this overload by argument-dependent lookup and prints the row's description in
// place of a dump of the struct's bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.what; }

const std::string kInfo = "Välj den katalog där du vill att programmet skall installeras i.";
// Asked of the library rather than spelled out, so the rows follow a change of the default link;
// DefaultTargetIsAMailtoLink checks its form separately.
const std::string kMail = inst::DefaultShortcutFile();

// Turns the entries into pairs, which compare with == and print by themselves. The order is kept,
// so the comparison also checks the order of the entries.
Files FilesOf(const inst::ScriptSetup& setup) {
  Files files;
  for (const inst::TCopyFile& f : setup.CopyFiles) files.emplace_back(f.Source, f.Dest);
  return files;
}

class ScriptMeaning : public testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptMeaning, ReadsKeysWithTheirDefaults) {
  const ScriptCase& c = GetParam();
  TempDir dir;
  const std::string path = dir / "Install.inf";
  // The "-" row leaves the path without a file, so the reader must answer with defaults instead of
  // failing.
  if (c.text != "-") WriteFile(path, c.text);
  const inst::InstallScript script = inst::ReadInstallScript(path);
  EXPECT_EQ(script.Start.Name, c.name);
  EXPECT_EQ(script.Start.Background, c.background);
  EXPECT_EQ(script.Setup.FolderName, c.folderName);
  EXPECT_EQ(script.Setup.Info, c.info);
  EXPECT_EQ(script.Setup.ShortcutName, c.shortcutName);
  EXPECT_EQ(script.Setup.ShortcutFile, c.shortcutFile);
  EXPECT_EQ(script.Setup.ShortcutIcon, c.shortcutIcon);
  EXPECT_EQ(FilesOf(script.Setup), c.files);
}

// Two rows deserve a trace. Name=A\B stays as written in Start, but FolderName, which falls back
// to it, becomes A/B: the fallback value also goes through the path conversion. The file keys b,
// a, c, d are out of alphabetical order on purpose, since a reader that sorted them would fail;
// b=x|y|z gives source x and destination y|z, and a line without a separator gives an empty
// destination.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptMeaning,
    testing::Values(
        ScriptCase{"no script: every default", "-", "Tegelbruk Installer", "", "Tegelbruk Installer", kInfo,
                   "Tegelbruk Installer", kMail, "", {}},
        ScriptCase{"the shipped example",
                   "[Init]\r\nName=Klossbana\r\nFolderName=Klossbana\r\nBackground=bakgrund.jpg\r\n\r\n"
                   "[ShortCut]\r\nName=Klossbana\r\nFile=Klossbana.exe\r\n\r\n"
                   "[Files]\r\n1=Klossbana.exe|Klossbana.exe\r\n2=bana01.lvl|bana01.lvl\r\n",
                   "Klossbana", "bakgrund.jpg", "Klossbana", kInfo, "Klossbana", "Klossbana.exe", "",
                   {{"Klossbana.exe", "Klossbana.exe"}, {"bana01.lvl", "bana01.lvl"}}},
        ScriptCase{"folder and menu names fall back to Name", "[Init]\nName=Kloss\n", "Kloss", "", "Kloss",
                   kInfo, "Kloss", kMail, "", {}},
        ScriptCase{"an empty Name empties both fall-backs", "[Init]\nName=\n", "", "", "", kInfo, "", kMail,
                   "", {}},
        ScriptCase{"present but empty values stay empty",
                   "[Init]\nFolderName=\nInfo=\n[ShortCut]\nName=\nFile=\nIcon=\n", "Tegelbruk Installer", "",
                   "", "", "", "", "", {}},
        ScriptCase{"names in another case", "[init]\nNAME=K\nbackground=b.BMP\n[SHORTCUT]\nfile=k\nICON=k.png\n",
                   "K", "b.BMP", "K", kInfo, "K", "k", "k.png", {}},
        ScriptCase{"backslashes of paths become '/', the name and the target keep theirs",
                   "[Init]\nName=A\\B\nBackground=bilder\\bakgrund.jpg\n[ShortCut]\nName=\\Spel\\\\Kloss\n"
                   "File=bin\\spel\nIcon=ikoner\\spel.png\n[Files]\n1=\\a\\\\b|\\\\c\\d\n",
                   "A\\B", "bilder/bakgrund.jpg", "A/B", kInfo, "Spel/Kloss", "bin\\spel", "ikoner/spel.png",
                   {{"a/b", "c/d"}}},
        ScriptCase{"files in line order, split at the first '|'",
                   "[Files]\nb=x|y|z\na=|only.dest\nc=only.source\nd=\n", "Tegelbruk Installer", "",
                   "Tegelbruk Installer", kInfo, "Tegelbruk Installer", kMail, "",
                   {{"x", "y|z"}, {"", "only.dest"}, {"only.source", ""}, {"", ""}}},
        ScriptCase{"info text kept whole", "[Init]\nInfo=Hej = hopp | och ;inte en kommentar\n",
                   "Tegelbruk Installer", "", "Tegelbruk Installer", "Hej = hopp | och ;inte en kommentar",
                   "Tegelbruk Installer", kMail, "", {}}));

TEST(ScriptMeaning, DefaultTargetIsAMailtoLink) {
  // With start position 0, rfind can match at the very beginning and nowhere else, so this is a
  // prefix test.
  EXPECT_EQ(kMail.rfind("mailto:", 0), 0u);
  EXPECT_NE(kMail.find('@'), std::string::npos);
}

// The menu's optional keys are read like [ShortCut] Name: absent or empty gives nothing.
TEST(ScriptMeaning, MenuCategoriesAndComment) {
  TempDir dir;
  const std::string path = dir / "Install.inf";
  // One key is in lower case and one in capitals, so the lookup must ignore case here too.
  WriteFile(path, "[ShortCut]\nName=K\ncategories=Game;ArcadeGame;\nCOMMENT=Slå sönder tegel\n");
  inst::ScriptSetup setup = inst::ReadScriptSetup(path, "K");
  EXPECT_EQ(setup.ShortcutCategories, "Game;ArcadeGame;");
  EXPECT_EQ(setup.ShortcutComment, "Slå sönder tegel");
  // The comment now stands under [Init]; it must not be picked up from there, or the last check
  // would see "fel avsnitt".
  WriteFile(path, "[ShortCut]\nName=K\nCategories=\n[Init]\nComment=fel avsnitt\n");
  setup = inst::ReadScriptSetup(path, "K");
  EXPECT_EQ(setup.ShortcutCategories, "");
  EXPECT_EQ(setup.ShortcutComment, "");
}

// The dialog's defaults come from what it shows as the program's name at that
// moment, not from a second reading of [Init] Name.
TEST(ScriptMeaning, SetupDefaultsComeFromTheShownName) {
  TempDir dir;
  // The script's name differs from the name passed in below, so the result shows which of the two
  // was used as the default.
  WriteFile(dir / "Install.inf", "[Init]\nName=Från skriptet\n");
  const inst::ScriptSetup setup = inst::ReadScriptSetup(dir / "Install.inf", "Visat namn");
  EXPECT_EQ(setup.FolderName, "Visat namn");
  EXPECT_EQ(setup.ShortcutName, "Visat namn");
}

// Each moment opens the file afresh: a change in between is seen by the second read.
TEST(ScriptMeaning, EachMomentReadsTheFileAfresh) {
  TempDir dir;
  const std::string path = dir / "Install.inf";
  WriteFile(path, "[Init]\nName=Före\nFolderName=Före\n");
  const inst::ScriptStart start = inst::ReadScriptStart(path);
  WriteFile(path, "[Init]\nName=Efter\nFolderName=Efter\n");
  // The earlier result keeps its own text after the file has been rewritten.
  EXPECT_EQ(start.Name, "Före");
  // FolderName is present in the second file, so the old name passed as the default must not win
  // over it.
  EXPECT_EQ(inst::ReadScriptSetup(path, start.Name).FolderName, "Efter");
}

// Names as a script would give them, and the folders expected from them.
struct FoldersCase {
  const char* what;
  std::string folderName, shortcutName;
  std::string installDir, menuDir;  // under the home folder
};

// Lets a failing row be reported by its description, as for ScriptCase.
void PrintTo(const FoldersCase& c, std::ostream* os) { *os << c.what; }

class ScriptFolders : public testing::TestWithParam<FoldersCase> {};

TEST_P(ScriptFolders, JoinTheSpecialFoldersWithOneSlash) {
  const FoldersCase& c = GetParam();
  EnvGuard env;
  // Both variables are fixed so that the expected paths do not depend on the account running the
  // test. Without XDG_DATA_HOME the menu folder is placed under HOME's .local/share.
  env.Set("HOME", "/home/anna");
  env.Set("XDG_DATA_HOME", nullptr);
  inst::ScriptSetup setup;
  // ReadScriptSetup would have converted the names already; here the setup is filled by hand, so
  // the conversion must be done first. Spel\Kloss reaches DefaultFolders as Spel/Kloss.
  setup.FolderName = inst::ScriptRelativePath(c.folderName);
  setup.ShortcutName = inst::ScriptRelativePath(c.shortcutName);
  const inst::InstallFolders folders = inst::DefaultFolders(setup);
  EXPECT_EQ(folders.InstallParent, "/home/anna/.local/opt");
  EXPECT_EQ(folders.MenuParent, "/home/anna/.local/share/applications");
  EXPECT_EQ(folders.InstallDir, "/home/anna/" + c.installDir);
  EXPECT_EQ(folders.MenuDir, "/home/anna/" + c.menuDir);
}

// The folder is the parent, a slash and the name, with nothing trimmed: an empty name gives
// .local/opt/ with its final slash.
INSTANTIATE_TEST_SUITE_P(
    Names, ScriptFolders,
    testing::Values(
        FoldersCase{"plain", "Klossbana", "Kloss", ".local/opt/Klossbana", ".local/share/applications/Kloss"},
        FoldersCase{"empty names end in the separator", "", "", ".local/opt/", ".local/share/applications/"},
        FoldersCase{"backslashes separate", "Spel\\Kloss", "Spel\\Kloss", ".local/opt/Spel/Kloss",
                    ".local/share/applications/Spel/Kloss"}));

// FolderName under a parent: read as Windows joins it, refused (empty) when it has a ".."
// part, so no name leads out of the parent, whatever it holds.
TEST(ScriptFolders, FolderNameStaysInsideItsParent) {
  struct Case {
    std::string folderName, installDir;
  } cases[] = {
      {"..\\..\\.config\\autostart", ""},
      {"..", ""},
      {"\\..\\x", ""},
      {"a\\..\\b", ""},
      {"Klossbana\\..", ""},
      {"\\Klossbana", "/p/Klossbana"},
      {"\\\\Spel\\\\Kloss\\", "/p/Spel/Kloss/"},
      {"\\\\\\", "/p/"},
      {"...", "/p/..."},
      {".", "/p/."},
      {"/home/anna/.config/autostart", "/p/home/anna/.config/autostart"},
      {std::string(10000, 'k'), "/p/" + std::string(10000, 'k')},
      {std::string(5000, '\\') + "x", "/p/x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inst::InstallDirUnder("/p", inst::ScriptRelativePath(c.folderName)), c.installDir) << c.folderName;
  EnvGuard env;
  env.Set("HOME", "/home/anna");
  env.Set("XDG_DATA_HOME", nullptr);
  TempDir dir;
  WriteFile(dir / "Install.inf", "[Init]\nFolderName=..\\..\\.config\\autostart\n[ShortCut]\nName=\\Kloss\n");
  // The same rule through the full path from script to folders. The refused FolderName empties
  // InstallDir alone; the menu folder comes from the shortcut's name and is still worked out.
  const inst::InstallFolders folders = inst::DefaultFolders(inst::ReadScriptSetup(dir / "Install.inf", "K"));
  EXPECT_EQ(folders.InstallDir, "");
  EXPECT_EQ(folders.MenuDir, "/home/anna/.local/share/applications/Kloss");
}

TEST(ScriptFolders, ChosenParentKeepsItsOwnSlash) {
  // The parent's own slash is not trimmed before the separator is added, hence the double slash,
  // which Linux resolves like a single one.
  EXPECT_EQ(inst::InstallDirUnder("/", "Klossbana"), "//Klossbana");
  EXPECT_EQ(inst::InstallDirUnder("/media/usb", "Spel/Kloss"), "/media/usb/Spel/Kloss");
}

}  // namespace
