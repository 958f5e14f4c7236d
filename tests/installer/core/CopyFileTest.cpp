/*
 * Runs inst::CopyFileReplacing on files in scratch folders and checks the target folder
 * afterwards. A successful copy must give the source's bytes and permission bits as a regular
 * file, even where a symbolic link stood. A failed copy must return false and leave the folder as
 * it was, so tests compare its listing as well as file contents: a forgotten temporary file would
 * show up there as an extra name. Write failures are produced through CopyHooks instead of a full
 * disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "CopyFile.h"
#include "TempDir.h"

namespace {

using insttest::Listing;
using insttest::ReadFile;
using insttest::TempDir;
using insttest::WriteFile;

// The second term makes neighbouring 4096-byte blocks differ: byte 0 is 0, while byte 4096 is 1. A
// lost or swapped block therefore changes the data, except for blocks a whole 1 MiB apart, where
// the pattern repeats.
std::string Pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7919 + i / 4096) & 0xFF);
  return s;
}

// Uses lstat so that a symbolic link reports its own type instead of that of the file it points
// to. If the call fails, the check is recorded and the zeroed mode 0 is returned.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

TEST(CopyFile, CopiesWholeWithModeBitsAndReplaces) {
  TempDir src, dst;
  const std::string data = Pattern(3 << 20);
  WriteFile(src / "game", data, 0755);
  WriteFile(src / "empty", "", 0640);
  // The old target is 0644 and the source 0755, so the mode checked below can only come from the
  // source.
  WriteFile(dst / "game", "old", 0644);

  ASSERT_TRUE(inst::CopyFileReplacing(src / "game", dst / "game"));
  ASSERT_TRUE(inst::CopyFileReplacing(src / "empty", dst / "empty"));
  EXPECT_EQ(ReadFile(dst / "game"), data);
  EXPECT_EQ(ModeOf(dst / "game") & 0777, 0755u);  // the game stays executable
  EXPECT_EQ(ReadFile(dst / "empty"), "");
  EXPECT_EQ(ModeOf(dst / "empty") & 0777, 0640u);
  EXPECT_EQ(Listing(dst.path()), "empty;game;");
}

TEST(CopyFile, FailuresLeaveTheOldTargetAndNoTemporaryFile) {
  TempDir src, dst;
  WriteFile(src / "new", Pattern(100000));
  // POSIX lets a rename replace a 0444 file in a writable folder, yet here the copy is expected to
  // refuse.
  WriteFile(dst / "readonly", "keep me", 0444);
  std::filesystem::create_directory(dst / "folder");

  struct Case {
    const char* what;
    std::string source, target;
  } cases[] = {
      {"missing source", src / "absent", dst / "readonly"},
      {"source is a folder", src.path(), dst / "x"},
      {"read-only target", src / "new", dst / "readonly"},
      {"target is a folder", src / "new", dst / "folder"},
      {"target names a folder with '/'", src / "new", dst.path() + "/"},
      {"missing target folder", src / "new", dst / "absent/new"},
      {"source is a pipe", src / "pipe", dst / "x"},
  };
  // The table holds only path strings, so the pipe may be made after it, but it must exist before
  // the loop. Otherwise its case would merely repeat the missing source.
  ASSERT_EQ(::mkfifo((src / "pipe").c_str(), 0644), 0);
  for (const Case& c : cases) {
    EXPECT_FALSE(inst::CopyFileReplacing(c.source, c.target)) << c.what;
    EXPECT_EQ(Listing(dst.path()), "folder;readonly;") << c.what;
  }
  EXPECT_EQ(ReadFile(dst / "readonly"), "keep me");
}

TEST(CopyFile, WriteFaultAfterNBytesLeavesNothingPartial) {
  TempDir src, dst;
  const std::string data = Pattern((2 << 20) + 12345);
  WriteFile(src / "big", data);
  WriteFile(dst / "big", "the earlier install");
  // The limits run from failure before the first byte to failure with one byte left to write.
  for (int64_t n : {int64_t{0}, int64_t{1}, int64_t{4096}, int64_t{1} << 20,
                    static_cast<int64_t>(data.size()) - 1}) {
    inst::CopyHooks hooks;
    hooks.FailAfterBytes = n;
    EXPECT_FALSE(inst::CopyFileReplacing(src / "big", dst / "big", hooks)) << n;
    EXPECT_EQ(ReadFile(dst / "big"), "the earlier install") << n;
    EXPECT_EQ(Listing(dst.path()), "big;") << n;
  }
  // A limit the file fits in is no failure.
  inst::CopyHooks enough;
  enough.FailAfterBytes = static_cast<int64_t>(data.size()) + 1;
  EXPECT_TRUE(inst::CopyFileReplacing(src / "big", dst / "big", enough));
  EXPECT_EQ(ReadFile(dst / "big"), data);
}

TEST(CopyFile, SymbolicLinkTargetIsReplacedNotWrittenThrough) {
  TempDir src, dst, elsewhere;
  WriteFile(src / "game", "new contents");
  WriteFile(elsewhere / "victim", "untouched");
  ASSERT_EQ(::symlink((elsewhere / "victim").c_str(), (dst / "game").c_str()), 0);
  // This link points to a file that does not exist. Writing through it would create that file,
  // which the last check rules out.
  ASSERT_EQ(::symlink((elsewhere / "nothing").c_str(), (dst / "dangling").c_str()), 0);

  ASSERT_TRUE(inst::CopyFileReplacing(src / "game", dst / "game"));
  ASSERT_TRUE(inst::CopyFileReplacing(src / "game", dst / "dangling"));
  EXPECT_TRUE(S_ISREG(ModeOf(dst / "game")));
  EXPECT_TRUE(S_ISREG(ModeOf(dst / "dangling")));
  EXPECT_EQ(ReadFile(dst / "game"), "new contents");
  EXPECT_EQ(ReadFile(elsewhere / "victim"), "untouched");
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "nothing"));
}

}  // namespace
