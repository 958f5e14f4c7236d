// The chooser's folders by their bytes, and its path cleaning.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FolderList.h"
#include "TempDir.h"

namespace {

using insttest::TempDir;

// A name is any byte string here: "sp\xE5r" is Latin-1 and no valid UTF-8, and must come back
// unchanged beside its UTF-8 twin.
TEST(FolderList, ListsEveryFolderWhateverItsName) {
  TempDir dir;
  for (const char* name : {"sp\xE5r", "spår", "Spel", ".dold", "a b", "tom\x01"})
    ASSERT_EQ(::mkdir((dir / name).c_str(), 0755), 0) << name;
  insttest::WriteFile(dir / "fil", "x");
  // The three links differ in what they lead to: only the one ending at a folder belongs in the
  // list.
  std::filesystem::create_directory_symlink(dir / "Spel", dir / "länk");
  std::filesystem::create_symlink(dir / "fil", dir / "länk till fil");
  std::filesystem::create_symlink(dir / "saknas", dir / "bruten länk");
  std::vector<std::string> listed = inst::SubFolders(dir.path());
  std::sort(listed.begin(), listed.end());
  // The sort compares unsigned bytes, so UTF-8 "spår" (C3 after "sp") precedes the Latin-1 one
  // (E5). ".dold" is left out as hidden.
  EXPECT_EQ(listed, (std::vector<std::string>{"Spel", "a b", "länk", "spår", "sp\xE5r", "tom\x01"}));
  EXPECT_TRUE(inst::SubFolders(dir / "saknas").empty());
  EXPECT_TRUE(inst::SubFolders(dir / "fil").empty());
}

// The paths are cleaned as text and need not exist; ".." at the root stays at the root.
TEST(FolderList, CleansByName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/", "/"},
      {"//", "/"},
      {"/a/b/..", "/a"},
      {"/a/b/../..", "/"},
      {"/..", "/"},
      {"/a//b/./c/", "/a/b/c"},
      {"/sp\xE5r/../j\xF6rgen", "/j\xF6rgen"},
  };
  for (const auto& [path, clean] : cases) EXPECT_EQ(inst::CleanAbsolutePath(path), clean) << path;
}

TEST(FolderList, OpensOnlyWhatItMay) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "sp\xE5r").c_str(), 0755), 0);
  insttest::WriteFile(dir / "fil", "x");
  EXPECT_TRUE(inst::CanOpenFolder(dir / "sp\xE5r"));
  EXPECT_FALSE(inst::CanOpenFolder(dir / "fil"));
  EXPECT_FALSE(inst::CanOpenFolder(dir / "saknas"));
  EXPECT_FALSE(inst::IsFolderPath(""));
}

}  // namespace
