#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "DesktopEntry.h"
#include "ShellLinkReader.h"
#include "TempDir.h"

namespace {

using insttest::TempDir;

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a command on paths this test made (no outside text reaches the shell).
CommandResult RunCommand(const std::string& command) {
  CommandResult run;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return run;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.output.append(buf, n);
  int status = ::pclose(p);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool HaveTool(const char* name) {
  return RunCommand(std::string("command -v ") + name + " >/dev/null").status == 0;
}

std::vector<uint8_t> AsBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(ShellLink, HeaderAndStringsReadBack) {
  const std::vector<uint8_t> bytes =
      inst::ShellLinkBytes("/home/u/.local/opt/Klossbana/klossbana", "/home/u/.local/opt/Klossbana/",
                           "/home/u/.local/share/applications/Klossbana");
  ASSERT_GE(bytes.size(), 76u);
  const auto info = insttest::ParseShellLink(bytes);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->HeaderSize, 0x4Cu);
  EXPECT_EQ(info->Clsid, "00021401-0000-0000-C000-000000000046");
  EXPECT_EQ(info->LinkFlags, inst::kLinkHasLinkInfo | inst::kLinkHasRelativePath |
                                 inst::kLinkHasWorkingDir | inst::kLinkIsUnicode);
  EXPECT_EQ(info->FileAttributes, 0x20u);
  EXPECT_EQ(info->FileSize, 0u);
  EXPECT_EQ(info->ShowCommand, 1);
  EXPECT_EQ(info->DriveType, 3u);
  EXPECT_EQ(info->LocalBasePath, "/home/u/.local/opt/Klossbana/klossbana");
  EXPECT_EQ(info->CommonPathSuffix, "");
  EXPECT_EQ(info->RelativePath, "../../../opt/Klossbana/klossbana");
  EXPECT_EQ(info->WorkingDir, "/home/u/.local/opt/Klossbana/");
  EXPECT_EQ(info->Arguments, "");
  EXPECT_TRUE(info->TerminalBlock);
  // Exactly the terminal block follows the strings.
  EXPECT_EQ(bytes[bytes.size() - 4] | bytes[bytes.size() - 3] | bytes[bytes.size() - 2] |
                bytes[bytes.size() - 1],
            0);
}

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

TEST(ShellLink, RelativePaths) {
  EXPECT_EQ(inst::RelativePathFrom("/a/b", "/a/b/c"), "./c");
  EXPECT_EQ(inst::RelativePathFrom("/a/b/", "/a/x/c"), "../x/c");
  EXPECT_EQ(inst::RelativePathFrom("//a//b", "/a/b/c/d"), "./c/d");
  EXPECT_EQ(inst::RelativePathFrom("/x", "/y"), "../y");
  EXPECT_EQ(inst::RelativePathFrom("/a", "mailto:a@b"), "mailto:a@b");
}

TEST(ShellLink, ParserRefusesDamagedBytes) {
  const std::vector<uint8_t> good = inst::ShellLinkBytes("/t/x", "/t/", "/m");
  for (std::size_t cut = 0; cut + 4 < good.size(); ++cut) {
    std::vector<uint8_t> shorter(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    const auto info = insttest::ParseShellLink(shorter);
    EXPECT_TRUE(!info || !info->TerminalBlock) << cut;
  }
  std::vector<uint8_t> bad = good;
  bad[76] = 0xFF;  // LinkInfo size past the end
  bad[77] = 0xFF;
  EXPECT_FALSE(insttest::ParseShellLink(bad).has_value());
  EXPECT_FALSE(insttest::ParseShellLink(AsBytes("not a link")).has_value());
}

TEST(ShellLink, LnkinfoReadsTargetAndWorkingDirectory) {
  if (!HaveTool("lnkinfo")) GTEST_SKIP() << "lnkinfo (liblnk-utils) is not installed";
  TempDir dir;
  const std::vector<uint8_t> mail = inst::ShellLinkBytes("mailto:a@b.se", "", dir.path());
  insttest::WriteFile(dir / "Kontakt.lnk", std::string(mail.begin(), mail.end()));
  const CommandResult mailRun = RunCommand("lnkinfo '" + (dir / "Kontakt.lnk") + "'");
  EXPECT_EQ(mailRun.status, 0) << mailRun.output;
  EXPECT_NE(mailRun.output.find("Local path\t\t\t: mailto:a@b.se"), std::string::npos) << mailRun.output;
  const std::string target = dir / "Klossbana/klossbana";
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

TEST(DesktopEntry, TextForEachKindOfTarget) {
  using inst::TargetKind;
  EXPECT_EQ(inst::DesktopEntryText("Klossbana", "/opt/K/klossbana", "/opt/K/", TargetKind::Program),
            "[Desktop Entry]\nVersion=1.0\nType=Application\nName=Klossbana\n"
            "Exec=\"/opt/K/klossbana\"\nPath=/opt/K/\n");
  EXPECT_EQ(inst::DesktopEntryText("Läs mig", "/opt/K/läs mig.txt", "/opt/K/", TargetKind::Document),
            "[Desktop Entry]\nVersion=1.0\nType=Link\nName=Läs mig\n"
            "URL=file:///opt/K/l%C3%A4s%20mig.txt\n");
  EXPECT_EQ(inst::DesktopEntryText("Kontakt", "mailto:a@b.se", "", TargetKind::Url),
            "[Desktop Entry]\nVersion=1.0\nType=Link\nName=Kontakt\nURL=mailto:a@b.se\n");
  EXPECT_EQ(inst::DesktopEntryText("K", "/opt/K/k", "/opt/K/", TargetKind::Program, "/opt/K/k.png"),
            "[Desktop Entry]\nVersion=1.0\nType=Application\nName=K\nExec=\"/opt/K/k\"\nPath=/opt/K/\n"
            "Icon=/opt/K/k.png\n");
  // Quoted for Exec, then escaped as a string value: $ ` " \ take a backslash, % doubles.
  EXPECT_EQ(inst::QuoteExecArgument("/a b/$x`y\"z\\w%u;|&"),
            "\"/a b/\\\\$x\\\\`y\\\\\"z\\\\\\\\w%%u;|&\"");
  EXPECT_NE(inst::DesktopEntryText("", "/opt/K/spel", "/opt/K/", TargetKind::Program).find("Name=spel\n"),
            std::string::npos);
}

TEST(DesktopEntry, FileUrlsArePercentEncoded) {
  EXPECT_EQ(inst::FileUrl("/a/b-c_d.e~f/G9"), "file:///a/b-c_d.e~f/G9");
  EXPECT_EQ(inst::FileUrl("/spel:v2/100% #1?&=+;"), "file:///spel%3Av2/100%25%20%231%3F%26%3D%2B%3B");
  EXPECT_EQ(inst::FileUrl("/räk\\\n"), "file:///r%C3%A4k%5C%0A");
}

TEST(DesktopEntry, TargetKinds) {
  TempDir dir;
  insttest::WriteFile(dir / "program", "#!/bin/sh\n", 0755);
  insttest::WriteFile(dir / "readme.txt", "text", 0644);
  std::filesystem::create_directory(dir / "folder");
  ::mkfifo((dir / "pipe").c_str(), 0600);
  struct Case {
    std::string target;
    inst::TargetKind kind;
  } cases[] = {
      {dir / "program", inst::TargetKind::Program},
      {"/bin/sh", inst::TargetKind::Program},
      {dir / "readme.txt", inst::TargetKind::Document},
      {dir / "folder", inst::TargetKind::Document},
      {dir / "pipe", inst::TargetKind::Document},
      {dir / "absent", inst::TargetKind::Document},
      {"mailto:klossbana@example.org", inst::TargetKind::Url},
      {"http://example.org/", inst::TargetKind::Url},
      {"spel:v2", inst::TargetKind::Url},
      {"", inst::TargetKind::Url},
  };
  for (const Case& c : cases) EXPECT_EQ(inst::ClassifyTarget(c.target), c.kind) << c.target;
}

TEST(DesktopEntry, ValidatorAcceptsAwkwardNames) {
  if (!HaveTool("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed";
  TempDir dir;
  using inst::TargetKind;
  struct Case {
    std::string name, target, workingDir;
    TargetKind kind;
    std::string icon;
  } cases[] = {
      {"Klossbana", dir / "K/klossbana", dir / "K/", TargetKind::Program, dir / "K/klossbana-48.png"},
      {" Spel; med $konstiga \"tecken\" & % \\ åäö", dir / "a b/$x`y\"z\\w%u;|&", dir / "a b/",
       TargetKind::Program, ""},
      {"Läs mig", dir / "K/läs mig & 100%.txt", dir / "K/", TargetKind::Document, dir / "K/ikon med blank.png"},
      {"Kontakt", "mailto:klossbana@example.org", "", TargetKind::Url, ""},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string file = dir / ("entry" + std::to_string(i++) + ".desktop");
    insttest::WriteFile(file, inst::DesktopEntryText(c.name, c.target, c.workingDir, c.kind, c.icon));
    const CommandResult run = RunCommand("desktop-file-validate '" + file + "'");
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.output << insttest::ReadFile(file);
    EXPECT_EQ(run.output, "") << c.name << "\n" << insttest::ReadFile(file);
  }
}

}  // namespace
