/*
 * Builds shell links in memory and checks the fields that come back out of them. Most tests pass
 * the bytes straight to the tests' own parser and need no files. The last one writes links to a
 * temporary folder and lets lnkinfo read them, since a mistake shared by builder and parser would
 * go unnoticed between the two. Damaged input is tried as well, by cutting a good link short and
 * by spoiling a size field.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ShellLink.h"
#include "ShellLinkReader.h"
#include "RunCommand.h"
#include "TempDir.h"

namespace {

using insttest::TempDir;
using insttest::CommandResult;
using insttest::HaveTool;
using insttest::RunCommand;

std::vector<uint8_t> AsBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(ShellLink, HeaderAndStringsReadBack) {
  const std::vector<uint8_t> bytes =
      inst::ShellLinkBytes("/home/u/.local/opt/Klossbana/klossbana", "/home/u/.local/opt/Klossbana/",
                           "/home/u/.local/share/applications/Klossbana");
  // 76 is 0x4C, the header size checked below; a shorter result could not even hold the header.
  ASSERT_GE(bytes.size(), 76u);
  const auto info = insttest::ParseShellLink(bytes);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->HeaderSize, 0x4Cu);
  EXPECT_EQ(info->Clsid, "00021401-0000-0000-C000-000000000046");
  // Compared as a whole, so a flag too many fails as surely as a missing one.
  EXPECT_EQ(info->LinkFlags, inst::kLinkHasLinkInfo | inst::kLinkHasRelativePath |
                                 inst::kLinkHasWorkingDir | inst::kLinkIsUnicode);
  EXPECT_EQ(info->FileAttributes, 0x20u);
  EXPECT_EQ(info->FileSize, 0u);
  EXPECT_EQ(info->ShowCommand, 1);
  EXPECT_EQ(info->DriveType, 3u);
  EXPECT_EQ(info->LocalBasePath, "/home/u/.local/opt/Klossbana/klossbana");
  EXPECT_EQ(info->CommonPathSuffix, "");
  // The third argument counts as the folder to start from: Klossbana, applications and share are
  // climbed, three steps up to .local, and then the path goes down through opt.
  EXPECT_EQ(info->RelativePath, "../../../opt/Klossbana/klossbana");
  EXPECT_EQ(info->WorkingDir, "/home/u/.local/opt/Klossbana/");
  EXPECT_EQ(info->Arguments, "");
  EXPECT_TRUE(info->TerminalBlock);
  // Exactly the terminal block follows the strings.
  EXPECT_EQ(bytes[bytes.size() - 4] | bytes[bytes.size() - 3] | bytes[bytes.size() - 2] |
                bytes[bytes.size() - 1],
            0);
}

// The emoji lies above U+FFFF and so takes two UTF-16 units, which a conversion of one unit per
// character would break.
TEST(ShellLink, NonAsciiPathsAsUtf16AndUtf8) {
  const auto info = insttest::ParseShellLink(
      inst::ShellLinkBytes("/spel/Räksmörgås 🎮/spel", "/spel/Räksmörgås 🎮/", "/spel/Räksmörgås 🎮"));
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->LocalBasePath, "/spel/Räksmörgås 🎮/spel");
  EXPECT_EQ(info->RelativePath, "./spel");
  EXPECT_EQ(info->WorkingDir, "/spel/Räksmörgås 🎮/");
}

// Optional strings are left out when empty (an empty string is one that link readers refuse).
TEST(ShellLink, WorkingDirectoryAndIconOnlyWhenGiven) {
  const auto plain = insttest::ParseShellLink(inst::ShellLinkBytes("mailto:a@b.se", "", "/m"));
  ASSERT_TRUE(plain.has_value());
  // No working directory flag here: the flags tell a reader which strings follow, so a flag
  // without its string would make it misread what comes after.
  EXPECT_EQ(plain->LinkFlags, inst::kLinkHasLinkInfo | inst::kLinkHasRelativePath | inst::kLinkIsUnicode);
  EXPECT_EQ(plain->WorkingDir, "");
  EXPECT_TRUE(plain->TerminalBlock);
  const auto withIcon = insttest::ParseShellLink(inst::ShellLinkBytes("/t/x", "/t/", "/m", "/t/ikon.png"));
  ASSERT_TRUE(withIcon.has_value());
  EXPECT_TRUE(withIcon->LinkFlags & inst::kLinkHasIconLocation);
  EXPECT_EQ(withIcon->IconLocation, "/t/ikon.png");
  EXPECT_EQ(withIcon->WorkingDir, "/t/");
  EXPECT_TRUE(withIcon->TerminalBlock);
}

// The result starts with "./" when the target lies under the folder, else with one "../" for each
// folder part not shared. Empty parts from doubled slashes do not count, so "//a//b" equals
// "/a/b". A target that is no absolute path, such as a mailto address, comes back unchanged.
TEST(ShellLink, RelativePaths) {
  EXPECT_EQ(inst::RelativePathFrom("/a/b", "/a/b/c"), "./c");
  EXPECT_EQ(inst::RelativePathFrom("/a/b/", "/a/x/c"), "../x/c");
  EXPECT_EQ(inst::RelativePathFrom("//a//b", "/a/b/c/d"), "./c/d");
  EXPECT_EQ(inst::RelativePathFrom("/x", "/y"), "../y");
  EXPECT_EQ(inst::RelativePathFrom("/a", "mailto:a@b"), "mailto:a@b");
}

TEST(ShellLink, ParserRefusesDamagedBytes) {
  const std::vector<uint8_t> good = inst::ShellLinkBytes("/t/x", "/t/", "/m");
  // The longest piece tried lacks five bytes: the four of the terminal block and at least one
  // before them.
  for (std::size_t cut = 0; cut + 4 < good.size(); ++cut) {
    std::vector<uint8_t> shorter(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    const auto info = insttest::ParseShellLink(shorter);
    // A shortened link may still be parsed in part, but must then not claim to have its terminal
    // block.
    EXPECT_TRUE(!info || !info->TerminalBlock) << cut;
  }
  std::vector<uint8_t> bad = good;
  // The LinkInfo block starts right after the 76 header bytes, and its size is stored low byte
  // first. These two bytes make it at least 65535, far more than this small link holds.
  bad[76] = 0xFF;  // LinkInfo size past the end
  bad[77] = 0xFF;
  EXPECT_FALSE(insttest::ParseShellLink(bad).has_value());
  EXPECT_FALSE(insttest::ParseShellLink(AsBytes("not a link")).has_value());
}

TEST(ShellLink, LnkinfoReadsTargetAndWorkingDirectory) {
  // The tool is optional on a test machine, so its absence skips the test rather than failing it.
  if (!HaveTool("lnkinfo")) GTEST_SKIP() << "lnkinfo (liblnk-utils) is not installed";
  TempDir dir;
  const std::vector<uint8_t> mail = inst::ShellLinkBytes("mailto:a@b.se", "", dir.path());
  insttest::WriteFile(dir / "Kontakt.lnk", std::string(mail.begin(), mail.end()));
  const CommandResult mailRun = RunCommand("lnkinfo '" + (dir / "Kontakt.lnk") + "'");
  EXPECT_EQ(mailRun.status, 0) << mailRun.output;
  // The tabs are part of lnkinfo's own layout, so the search text has to match them exactly.
  EXPECT_NE(mailRun.output.find("Local path\t\t\t: mailto:a@b.se"), std::string::npos) << mailRun.output;
  const std::string target = dir / "Klossbana/klossbana";
  // Neither the target nor the menu folder is created; the relative path is worked out from the
  // names alone, one step up from menu and down into Klossbana.
  const std::vector<uint8_t> bytes = inst::ShellLinkBytes(target, dir / "Klossbana/", dir / "menu");
  insttest::WriteFile(dir / "Klossbana.lnk", std::string(bytes.begin(), bytes.end()));
  const CommandResult run = RunCommand("lnkinfo '" + (dir / "Klossbana.lnk") + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Local path\t\t\t: " + target), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Working directory\t\t: " + (dir / "Klossbana/")), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Relative path\t\t\t: ../Klossbana/klossbana"), std::string::npos)
      << run.output;
}

}  // namespace
