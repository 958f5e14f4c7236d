/*
 * Checks how an installer script's file entries are split and how paths are joined, normalised and
 * traced back to the program's own folder. The splitting and script-path tests walk tables of
 * inputs with their expected results. The folder tests work on real files instead, because their
 * answers depend on /proc/self/exe, symbolic links and inode numbers. Script paths are first
 * brought to slash form and only then asked whether they climb, so both steps are tested as a
 * pair.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Paths.h"
#include "InstallScript.h"
#include "TempDir.h"

namespace {

struct SplitCase {
  std::string line;
  std::string source;
  // Empty both when the entry has no '|' and when nothing follows it, so the result alone does not
  // tell the two apart.
  std::string dest;
};

// Names the case in test listings by the start of its line.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << (c.line.size() > 20 ? c.line.substr(0, 20) + "..." : c.line);
}

class SplitFiles : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitFiles, GivesSourceAndDest) {
  const SplitCase& c = GetParam();
  inst::TCopyFile entry;
  entry.Source = c.line;
  // The call edits its first argument in place: Source goes in as the whole line and comes out as
  // the part before the bar, while the part after it is returned.
  entry.Dest = inst::SplitFilesEntry(entry.Source, '|');
  EXPECT_EQ(entry.Source, c.source) << c.line;
  EXPECT_EQ(entry.Dest, c.dest) << c.line;
}

// The key ends at the first '=' and the value splits at its first '|', so "1=a=b|c=d" gives "a=b"
// and "c=d"; spaces are kept. The value is cut at 260 characters with the bar counted: 250 of 's',
// the bar and 40 of 'd' leave 260 - 250 - 1 = 9 of 'd'.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitFiles,
    testing::Values(SplitCase{"1=a.exe|b.exe", "a.exe", "b.exe"},
                    SplitCase{"1=a.exe", "a.exe", ""},
                    SplitCase{"1=a|b|c", "a", "b|c"},
                    SplitCase{"1=a.exe|", "a.exe", ""},
                    SplitCase{"1=|b.exe", "", "b.exe"},
                    SplitCase{"1=", "", ""},
                    SplitCase{"", "", ""},
                    SplitCase{"1= a | b ", " a ", " b "},
                    SplitCase{"1=a=b|c=d", "a=b", "c=d"},
                    SplitCase{"no-equals|x", "no-equals", "x"},
                    // The cut applies to the value as a whole, before the split.
                    SplitCase{"1=" + std::string(300, 's'), std::string(260, 's'), ""},
                    SplitCase{"1=" + std::string(250, 's') + "|" + std::string(40, 'd'),
                              std::string(250, 's'), std::string(9, 'd')},
                    // Characters, not bytes: the texts are held as UTF-8.
                    SplitCase{"1=" + std::string(259, 's') + "åx", std::string(259, 's') + "å", ""},
                    // Without '=' nothing is cut.
                    SplitCase{std::string(300, 'n'), std::string(300, 'n'), ""}));

TEST(Paths, JoinLocaliseAndLocate) {
  EXPECT_EQ(inst::JoinPath("/home/u/.local/opt", "Klossbana"), "/home/u/.local/opt/Klossbana");
  // JoinPath puts in its '/' without looking at either side, so a folder that already ends in one
  // gets a double slash.
  EXPECT_EQ(inst::JoinPath("/", "Klossbana"), "//Klossbana");
  EXPECT_EQ(inst::JoinPath("", "Klossbana"), "/Klossbana");
  EXPECT_EQ(inst::JoinPath("/opt/", ""), "/opt//");
  EXPECT_EQ(inst::LocalPath("data\\levels\\bana01.lvl"), "data/levels/bana01.lvl");

  // readlink writes no terminating zero; the zeroed buffer and the size less one make sure there
  // is one.
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string expected(exe);
  expected.resize(expected.rfind('/'));
  const std::string folder = inst::ExecutableFolder();
  EXPECT_EQ(folder, expected);
  EXPECT_NE(folder.back(), '/');
  // Not the current directory: change it and ask again.
  char cwd[4096] = {};
  // The old directory is kept so that it can be restored for later tests. The check in between is
  // an EXPECT, which lets the restore run even when it fails.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(inst::ExecutableFolder(), folder);
  ASSERT_EQ(chdir(cwd), 0);
}

// Script paths relative to a folder read as Windows reads the folder joined to them: every
// run of separators is one, a leading one adds nothing; only ".." parts are refused.
TEST(Paths, ScriptRelativePaths) {
  struct Case {
    std::string script, relative;
    bool climbs;
  } cases[] = {
      {"game", "game", false},
      {"\\game", "game", false},
      {"\\\\game", "game", false},
      {"/game", "game", false},
      {"data\\\\levels\\bana01.lvl", "data/levels/bana01.lvl", false},
      {"data/\\levels", "data/levels", false},
      {"levels\\", "levels/", false},
      {"\\\\\\", "", false},
      {"", "", false},
      {"/etc/passwd", "etc/passwd", false},
      {".", ".", false},
      {"...", "...", false},
      {"..fine", "..fine", false},
      {"a..\\b..", "a../b..", false},
      {"..", "..", true},
      {"\\..", "..", true},
      {"..\\..\\.config\\autostart", "../../.config/autostart", true},
      {"a\\..\\b", "a/../b", true},
      {"a\\\\..\\\\", "a/../", true},
      {"/..", "..", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inst::ScriptRelativePath(c.script), c.relative) << c.script;
    // The check gets the normalised path, where '/' is the only separator left. A part must be
    // exactly ".." to count: "a../b.." passes, "a/../b" does not, even though it ends up inside
    // the folder.
    EXPECT_EQ(inst::HasParentPart(inst::ScriptRelativePath(c.script)), c.climbs) << c.script;
  }
  // A very long run of separators must collapse like a short one.
  EXPECT_EQ(inst::ScriptRelativePath(std::string(10000, '\\') + "x"), "x");
}

// Started through the dynamic loader, /proc/self/exe names the loader: the program's folder
// comes from the name it was started by, only when that is the very file the code runs from.
TEST(Paths, ProgramFolderOnlyFromTheProgramFile) {
  insttest::TempDir dir;
  std::filesystem::create_directories(dir / "start");
  std::filesystem::create_directories(dir / "pkg");
  insttest::WriteFile(dir / "pkg/installer", "program", 0755);
  insttest::WriteFile(dir / "loader", "loader", 0755);
  // Same file name as the real program but another inode, so a match by name alone would wrongly
  // accept the start folder.
  insttest::WriteFile(dir / "start/installer", "another program", 0755);
  // The expected folder for this link is pkg, where the program lies, not start, where the link
  // lies.
  std::filesystem::create_symlink(dir / "pkg/installer", dir / "start/link");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "pkg/installer").c_str(), &st), 0);
  // Device and inode together identify the file the code runs from, whatever path leads to it.
  const inst::FileId program{st.st_dev, st.st_ino};
  const std::string start = dir / "start";
  // An empty folder is the expected answer whenever no candidate can be tied to the program file;
  // a wrong folder is never an acceptable guess.
  struct Case {
    const char* what;
    std::string procExe, execFn, startDir, folder;
  } cases[] = {
      {"started directly", dir / "pkg/installer", "./installer", dir / "pkg", dir / "pkg"},
      {"loader, relative name", dir / "loader", "../pkg/installer", start, dir / "pkg"},
      {"loader, absolute name", dir / "loader", dir / "pkg/installer", "", dir / "pkg"},
      {"loader, name through a link", dir / "loader", "link", start, dir / "pkg"},
      {"loader, the name leads to another file", dir / "loader", "installer", start, ""},
      {"loader, relative name without a start folder", dir / "loader", "../pkg/installer", "", ""},
      {"loader, nothing there", dir / "loader", "saknas", start, ""},
      {"loader, no name", dir / "loader", "", start, ""},
      {"no /proc", "", "../pkg/installer", start, dir / "pkg"},
      {"no /proc, no name", "", "", start, ""},
      {"a relative /proc/self/exe", "pkg/installer", "", dir.path(), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inst::ProgramFolderOf(c.procExe, c.execFn, c.startDir, program), c.folder) << c.what;
  // Even a correct path gives no folder when there is no file identity to compare it with.
  EXPECT_EQ(inst::ProgramFolderOf(dir / "pkg/installer", "", "", inst::FileId{}), "") << "unknown program file";
}

}  // namespace
