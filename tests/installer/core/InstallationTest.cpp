#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Installation.h"
#include "ShellLink.h"
#include "TempDir.h"

namespace {

using insttest::Listing;
using insttest::ReadFile;
using insttest::TempDir;
using insttest::WriteFile;

using Box = std::pair<std::string, std::string>;  // text, caption

class RecordingUi : public inst::InstallUi {
 public:
  void ShowBox(const std::string& text, const std::string& caption) override {
    boxes.emplace_back(text, caption);
  }
  std::vector<Box> boxes;
};

const std::string kCopyPiece =
    "En eller flera av filerna kunde inte kopieras! Detta är inte bra, kanske är "
    "destinationsfilen skrivskyddad!\r\n";
const std::string kShortcutPiece = "Det gick inte att skapa en genväg på Start-Menyn!";
const std::string kMenuPiece = "Kunde inte skapa programmets katalog på Startmenyn\r\n";

Box Warning(const std::string& target) {
  return {"Det gick inte att installera filen: " + target, "Varning"};
}

// An installer folder with its files, an empty home for the install and the menu.
struct Rig {
  TempDir installer, home;
  inst::InstallRequest request;

  Rig() {
    WriteFile(installer / "klossbana", "#!/bin/sh\necho game\n", 0755);
    WriteFile(installer / "bana01.lvl", "level one");
    WriteFile(installer / "bana02.lvl", "level two");
    WriteFile(installer / "WallHit.wav", std::string(5000, 'w'));
    WriteFile(installer / "Welcome.wav", std::string(7000, 'v'));
    std::filesystem::create_directories(home / "opt");
    std::filesystem::create_directories(home / "applications");
    request.InstallerFolder = installer.path();
    request.InstallDir = home / "opt/Klossbana";
    request.MenuDir = home / "applications/Klossbana";
    request.ShortcutName = "Klossbana";
    request.ShortcutFile = "klossbana";
    request.CopyFiles = {{"klossbana", "klossbana"}, {"bana01.lvl", "bana01.lvl"},
                         {"bana02.lvl", "bana02.lvl"}};
  }
  std::string Target(const std::string& dest) const { return request.InstallDir + "/" + dest; }
  std::string Lnk() const { return request.MenuDir + "/Klossbana.lnk"; }
  std::string Desktop() const { return request.MenuDir + "/Klossbana.desktop"; }
};

std::optional<inst::ShellLinkInfo> ReadLink(const std::string& path) {
  const std::string bytes = ReadFile(path);
  return inst::ParseShellLink(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

TEST(Installation, AllGoodShowsNoBoxAndReplacesTheLink) {
  Rig rig;
  std::filesystem::create_directories(rig.request.InstallDir);
  std::filesystem::create_directories(rig.request.MenuDir);
  WriteFile(rig.Lnk(), "an old link");
  WriteFile(rig.Target("bana01.lvl"), "older level");  // not read-only: overwritten
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);

  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_FALSE(out.AnyFailure());
  EXPECT_TRUE(out.ShortcutMade);
  EXPECT_EQ(ReadFile(rig.Target("bana01.lvl")), "level one");
  EXPECT_EQ(ReadFile(rig.Target("klossbana")), ReadFile(rig.installer / "klossbana"));
  struct stat st {};
  ASSERT_EQ(::stat(rig.Target("klossbana").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(Listing(rig.request.InstallDir), "bana01.lvl;bana02.lvl;klossbana;");
  EXPECT_EQ(Listing(rig.request.MenuDir), "Klossbana.desktop;Klossbana.lnk;");

  const auto link = ReadLink(rig.Lnk());
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->LocalBasePath, rig.request.InstallDir + "/klossbana");
  EXPECT_EQ(link->WorkingDir, rig.request.InstallDir + "/");
  EXPECT_EQ(link->Arguments, "");
  const std::string desktop = ReadFile(rig.Desktop());
  EXPECT_NE(desktop.find("Type=Application\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("Exec=\"" + rig.request.InstallDir + "/klossbana\"\n"), std::string::npos);
  EXPECT_NE(desktop.find("Path=" + rig.request.InstallDir + "/\n"), std::string::npos);
}

TEST(Installation, EmptyListMakesFoldersAndMailtoShortcut) {
  Rig rig;
  rig.request.CopyFiles.clear();
  rig.request.ShortcutFile = "mailto:klossbana@example.org";
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_FALSE(out.AnyFailure());
  EXPECT_TRUE(std::filesystem::is_directory(rig.request.InstallDir));
  const auto link = ReadLink(rig.Lnk());
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->LocalBasePath, "mailto:klossbana@example.org");
  EXPECT_EQ(link->WorkingDir, "mailto:");
  const std::string desktop = ReadFile(rig.Desktop());
  EXPECT_NE(desktop.find("Type=Link\nName=Klossbana\nURL=mailto:klossbana@example.org\n"),
            std::string::npos)
      << desktop;
}

TEST(Installation, ReadOnlyTargetFailsAndKeepsTheOldFile) {
  Rig rig;
  std::filesystem::create_directories(rig.request.InstallDir);
  WriteFile(rig.Target("bana02.lvl"), "protected", 0444);
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  EXPECT_EQ(ui.boxes, (std::vector<Box>{Warning(rig.Target("bana02.lvl")),
                                        {kCopyPiece + kShortcutPiece, "Fel"}}));
  EXPECT_TRUE(out.CopyFailure);
  EXPECT_FALSE(out.ShortcutMade);
  EXPECT_EQ(ReadFile(rig.Target("bana02.lvl")), "protected");
  EXPECT_EQ(Listing(rig.request.InstallDir), "bana01.lvl;bana02.lvl;klossbana;");
  EXPECT_FALSE(std::filesystem::exists(rig.Lnk()));
}

TEST(Installation, TwoOfFiveFailInOrder) {
  Rig rig;
  rig.request.CopyFiles = {{"klossbana", "klossbana"},
                           {"bana01.lvl", "levels/bana01.lvl"},  // no such subfolder
                           {"bana02.lvl", "bana02.lvl"},
                           {"WallHit.wav", ""},  // the install folder itself
                           {"Welcome.wav", "Welcome.wav"}};
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  EXPECT_EQ(ui.boxes, (std::vector<Box>{Warning(rig.Target("levels/bana01.lvl")),
                                        Warning(rig.request.InstallDir + "/"),
                                        {kCopyPiece + kShortcutPiece, "Fel"}}));
  EXPECT_TRUE(out.AnyFailure());
  EXPECT_EQ(Listing(rig.request.InstallDir), "Welcome.wav;bana02.lvl;klossbana;");
}

TEST(Installation, ReadOnlyFileFromAnEarlierEntryIsNotReplaced) {
  Rig rig;
  WriteFile(rig.installer / "readme", "first", 0444);
  WriteFile(rig.installer / "readme2", "second");
  rig.request.CopyFiles = {{"readme", "readme"}, {"readme2", "readme"}, {"bana01.lvl", "bana01.lvl"}};
  RecordingUi ui;
  inst::RunInstallation(rig.request, ui);
  EXPECT_EQ(ui.boxes, (std::vector<Box>{Warning(rig.Target("readme")),
                                        {kCopyPiece + kShortcutPiece, "Fel"}}));
  EXPECT_EQ(ReadFile(rig.Target("readme")), "first");
  EXPECT_EQ(Listing(rig.request.InstallDir), "bana01.lvl;readme;");
}

TEST(Installation, MissingParentOfInstallDir) {
  Rig rig;
  rig.request.InstallDir = rig.home / "nowhere/opt/Klossbana";
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  const std::string folderPiece = "Det blev något fel när programmets katalog skulle skapas i " +
                                  rig.request.InstallDir + "\r\n";
  EXPECT_EQ(ui.boxes, (std::vector<Box>{Warning(rig.Target("klossbana")),
                                        Warning(rig.Target("bana01.lvl")),
                                        Warning(rig.Target("bana02.lvl")),
                                        {folderPiece + kCopyPiece + kShortcutPiece, "Fel"}}));
  EXPECT_TRUE(out.FolderFailure);
  EXPECT_FALSE(out.MenuFailure);
  EXPECT_FALSE(std::filesystem::exists(rig.home / "nowhere"));
}

TEST(Installation, MenuFolderFailureMeansNoShortcut) {
  Rig rig;
  rig.request.MenuDir = rig.home / "nowhere/Klossbana";
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  // The save cannot succeed without the folder, so the shortcut piece is reported too.
  EXPECT_EQ(ui.boxes, (std::vector<Box>{{kMenuPiece + kShortcutPiece, "Fel"}}));
  EXPECT_TRUE(out.MenuFailure);
  EXPECT_FALSE(out.ShortcutMade);
  EXPECT_EQ(Listing(rig.request.InstallDir), "bana01.lvl;bana02.lvl;klossbana;");
}

TEST(Installation, ShortcutThatCannotBeWrittenIsReported) {
  Rig rig;
  std::filesystem::create_directories(rig.request.MenuDir + "/Klossbana.lnk");  // a folder in the way
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  EXPECT_EQ(ui.boxes, (std::vector<Box>{{kShortcutPiece, "Fel"}}));
  EXPECT_FALSE(out.ShortcutMade);
  EXPECT_EQ(Listing(rig.request.MenuDir), "Klossbana.desktop;Klossbana.lnk;");
}

TEST(Installation, DestinationsLeavingTheInstallDirAreRefused) {
  Rig rig;
  const std::string homeName = std::filesystem::path(rig.home.path()).filename().string();
  WriteFile(rig.home / "secret", "secret");
  rig.request.CopyFiles = {{"bana01.lvl", "../x"},
                           {"bana01.lvl", "a/../../y"},
                           {"bana01.lvl", rig.home / "absolute"},
                           {"bana01.lvl", "..\\z"},
                           {"../" + homeName + "/secret", "ok.lvl"},
                           {"bana01.lvl", "..fine.lvl"}};
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  ASSERT_EQ(ui.boxes.size(), 6u);
  EXPECT_EQ(ui.boxes[0], Warning(rig.Target("../x")));
  EXPECT_EQ(ui.boxes[3], Warning(rig.Target("../z")));
  EXPECT_EQ(ui.boxes[4], Warning(rig.Target("ok.lvl")));
  EXPECT_TRUE(out.CopyFailure);
  EXPECT_EQ(Listing(rig.request.InstallDir), "..fine.lvl;");
  EXPECT_EQ(Listing(rig.home / "opt"), "Klossbana;");
  EXPECT_EQ(Listing(rig.home.path()), "applications;opt;secret;");
}

TEST(Installation, SourcePresence) {
  TempDir dir;
  WriteFile(dir / "game", "x");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_directory(dir / "sub");
  WriteFile(dir / "sub/level", "x");
  EXPECT_TRUE(inst::SourcePresent(dir.path(), "game"));
  EXPECT_TRUE(inst::SourcePresent(dir.path(), "sub/level"));
  EXPECT_TRUE(inst::SourcePresent(dir.path(), "sub\\level"));
  EXPECT_FALSE(inst::SourcePresent(dir.path(), "folder"));
  EXPECT_FALSE(inst::SourcePresent(dir.path(), "absent"));
  EXPECT_FALSE(inst::SourcePresent(dir.path(), ""));
  EXPECT_FALSE(inst::SourcePresent(dir.path(), "sub/../game"));
  EXPECT_FALSE(inst::SourcePresent(dir / "sub", "../game"));
  EXPECT_FALSE(inst::SourcePresent(dir.path(), dir / "game"));
}

}  // namespace
