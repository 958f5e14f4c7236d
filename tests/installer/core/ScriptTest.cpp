#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Paths.h"
#include "Script.h"

namespace {

struct SplitCase {
  std::string line;
  std::string source;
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
  entry.Dest = inst::SplitFilesEntry(entry.Source, '|');
  EXPECT_EQ(entry.Source, c.source) << c.line;
  EXPECT_EQ(entry.Dest, c.dest) << c.line;
}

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
  EXPECT_EQ(inst::JoinPath("/", "Klossbana"), "//Klossbana");
  EXPECT_EQ(inst::JoinPath("", "Klossbana"), "/Klossbana");
  EXPECT_EQ(inst::JoinPath("/opt/", ""), "/opt//");
  EXPECT_EQ(inst::LocalPath("data\\levels\\bana01.lvl"), "data/levels/bana01.lvl");

  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string expected(exe);
  expected.resize(expected.rfind('/'));
  const std::string folder = inst::ExecutableFolder();
  EXPECT_EQ(folder, expected);
  EXPECT_NE(folder.back(), '/');
  // Not the current directory: change it and ask again.
  char cwd[4096] = {};
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(inst::ExecutableFolder(), folder);
  ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
