/*
 * Runs whole installations in temporary folders and checks what the user is told, what the outcome
 * flags say and what lies on disk afterwards. A Rig supplies an installer folder, a home and a
 * ready request; a test alters that request, or rebuilds it from script text, and passes it to
 * RunInstallation with a RecordingUi that collects the message boxes. The boxes are then compared
 * by exact text and order, the folders by listing, and the two shortcut files by content: the .lnk
 * through a parser, the .desktop entry as text. Target and Lnk are computed from the request at
 * each call, so files laid out beforehand through them must wait until the request is final.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DesktopEntry.h"
#include "Installation.h"
#include "Paths.h"
#include "RunCommand.h"
#include "ShellLinkReader.h"
#include "TempDir.h"

namespace {

using insttest::Listing;
using insttest::ReadFile;
using insttest::TempDir;
using insttest::WriteFile;

using Box = std::pair<std::string, std::string>;  // text, caption

// Answers each box at once, so an installation runs through without a user. The boxes stay in the
// order shown, and comparing the whole vector also catches a box too many.
class RecordingUi : public inst::InstallUi {
 public:
  void ShowBox(const std::string& text, const std::string& caption) override {
    boxes.emplace_back(text, caption);
  }
  std::vector<Box> boxes;
};

// The closing "Fel" box is one text joined from the pieces that apply. The shortcut piece comes
// last and so has no line break of its own; the others end in one.
const std::string kCopyPiece =
    "En eller flera av filerna kunde inte kopieras! Detta är inte bra, kanske är "
    "destinationsfilen skrivskyddad!\r\n";
const std::string kShortcutPiece = "Det gick inte att skapa en genväg på Start-Menyn!";
const std::string kMenuPiece = "Kunde inte skapa programmets katalog på Startmenyn\r\n";

// One such box comes for each file that fails, with the full target path, ahead of the closing
// "Fel" box.
Box Warning(const std::string& target) {
  return {"Det gick inte att installera filen: " + target, "Varning"};
}

// An installer folder with its files, an empty home for the install and the menu.
struct Rig {
  // Two separate folders, so that a listing of home shows only what the test or the installation
  // put there.
  TempDir installer, home;
  inst::InstallRequest request;

  Rig() {
    // The execute bits matter: they are expected on the installed copy, and the menu entry runs
    // this target instead of opening it as a document.
    WriteFile(installer / "klossbana", "#!/bin/sh\necho game\n", 0755);
    WriteFile(installer / "bana01.lvl", "level one");
    WriteFile(installer / "bana02.lvl", "level two");
    // The two sounds are not in the default copy list, so they must not turn up in the install
    // folder unless a test adds them.
    WriteFile(installer / "WallHit.wav", std::string(5000, 'w'));
    WriteFile(installer / "Welcome.wav", std::string(7000, 'v'));
    // Only the parents exist. The two Klossbana folders are left for the installation to make, and
    // a test that needs them earlier creates them itself.
    std::filesystem::create_directories(home / "opt");
    std::filesystem::create_directories(home / "applications");
    request.InstallerFolder = installer.path();
    request.InstallDir = home / "opt/Klossbana";
    request.MenuParent = home / "applications";
    request.MenuDir = home / "applications/Klossbana";
    request.ShortcutName = "Klossbana";
    request.ShortcutFile = "klossbana";
    // Each pair is the source, relative to the installer folder, and the destination, relative to
    // the install folder.
    request.CopyFiles = {{"klossbana", "klossbana"}, {"bana01.lvl", "bana01.lvl"},
                         {"bana02.lvl", "bana02.lvl"}};
  }
  // The request as the dialog builds it from a script in the installer folder, with this
  // rig's install folder and the menu folder the script names under applications/.
  void UseScript(const std::string& text) {
    WriteFile(installer / "Install.inf", text);
    const inst::ScriptSetup setup = inst::ReadScriptSetup(installer / "Install.inf", "Klossbana");
    inst::InstallFolders folders;
    folders.InstallDir = request.InstallDir;
    folders.MenuParent = home / "applications";
    // The script's name is appended as it was read, so a name with separators gives nested
    // folders: "Spel\Klossbana" becomes applications/Spel/Klossbana.
    folders.MenuDir = home / "applications/" + setup.ShortcutName;
    // The whole request is replaced, so changes a test made to it earlier are lost, except
    // InstallDir, which was carried over above. Call this first and adjust afterwards.
    request = inst::MakeInstallRequest(installer.path(), setup, folders);
  }
  // A plain join with nothing cleaned, which lets the tests expect boxes naming "../x". An empty
  // dest gives the install folder with a trailing slash.
  std::string Target(const std::string& dest) const { return request.InstallDir + "/" + dest; }
  std::string Lnk() const { return request.MenuDir + "/Klossbana.lnk"; }
  // The entry lies in the applications folder itself, named by its desktop ID.
  std::string Desktop() const { return home / "applications/Klossbana-Klossbana.desktop"; }
};

// Gives no value when the bytes do not parse as a shell link, so callers assert has_value() before
// they look inside.
std::optional<insttest::ShellLinkInfo> ReadLink(const std::string& path) {
  const std::string bytes = ReadFile(path);
  return insttest::ParseShellLink(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

TEST(Installation, AllGoodShowsNoBoxAndReplacesTheLink) {
  Rig rig;
  // Both folders are already there, as on a reinstall: an existing folder must not count as a
  // failure to make one.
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
  // The mask drops the file type bits and leaves the permissions, which must equal those of the
  // source.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(Listing(rig.request.InstallDir), "bana01.lvl;bana02.lvl;klossbana;");
  EXPECT_EQ(Listing(rig.request.MenuDir), "Klossbana.lnk;");
  // The menu folder and the entry lie side by side in the applications folder, while the .lnk lies
  // inside the menu folder.
  EXPECT_EQ(Listing(rig.request.MenuParent), "Klossbana;Klossbana-Klossbana.desktop;");

  // The text written there earlier is no shell link, so a successful parse proves that the old
  // file was replaced.
  const auto link = ReadLink(rig.Lnk());
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->LocalBasePath, rig.request.InstallDir + "/klossbana");
  EXPECT_EQ(link->WorkingDir, rig.request.InstallDir + "/");
  EXPECT_EQ(link->Arguments, "");
  const std::string desktop = ReadFile(rig.Desktop());
  EXPECT_NE(desktop.find("Type=Application\n"), std::string::npos) << desktop;
  // The program is started by a relative name, so this line works only together with the Path line
  // checked next, which sets the working directory.
  EXPECT_NE(desktop.find("Exec=sh -c \"exec ./klossbana\"\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("Path=" + rig.request.InstallDir + "/\n"), std::string::npos);
}

TEST(Installation, EmptyListMakesFoldersAndMailtoShortcut) {
  Rig rig;
  // With nothing to copy there is nothing that can fail, and the folders and the shortcut must
  // still be made.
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
  EXPECT_EQ(link->WorkingDir, "");  // a URL has no folder
  const std::string desktop = ReadFile(rig.Desktop());
  // Searching for three lines as one string also checks that they follow each other directly, so
  // no other line may slip in between Name and Exec.
  EXPECT_NE(desktop.find("Type=Application\nName=Klossbana\nExec=xdg-open \"mailto:klossbana@example.org\"\n"),
            std::string::npos)
      << desktop;
}

TEST(Installation, ReadOnlyTargetFailsAndKeepsTheOldFile) {
  Rig rig;
  std::filesystem::create_directories(rig.request.InstallDir);
  // The refusal must follow from the file's mode. There is no exception for root here, although
  // the system would let root write to such a file.
  WriteFile(rig.Target("bana02.lvl"), "protected", 0444);
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  // One failed file is enough to withhold the shortcut, which is why the closing box carries both
  // pieces although nothing was wrong with the menu.
  EXPECT_EQ(ui.boxes, (std::vector<Box>{Warning(rig.Target("bana02.lvl")),
                                        {kCopyPiece + kShortcutPiece, "Fel"}}));
  EXPECT_TRUE(out.CopyFailure);
  EXPECT_FALSE(out.ShortcutMade);
  EXPECT_EQ(ReadFile(rig.Target("bana02.lvl")), "protected");
  // The entry after or before a failed one is still copied: the listing holds both other files
  // beside the protected one.
  EXPECT_EQ(Listing(rig.request.InstallDir), "bana01.lvl;bana02.lvl;klossbana;");
  EXPECT_FALSE(std::filesystem::exists(rig.Lnk()));
}

TEST(Installation, TwoOfFiveFailInOrder) {
  Rig rig;
  // Entries 2 and 4 fail while 1, 3 and 5 succeed, so the copying must go on after each failure.
  // Subfolders are not made for a destination, and an empty destination names a folder, which no
  // file can replace.
  rig.request.CopyFiles = {{"klossbana", "klossbana"},
                           {"bana01.lvl", "levels/bana01.lvl"},  // no such subfolder
                           {"bana02.lvl", "bana02.lvl"},
                           {"WallHit.wav", ""},  // the install folder itself
                           {"Welcome.wav", "Welcome.wav"}};
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  // The warnings follow the order of the list. The empty destination shows as the install folder
  // with its trailing slash.
  EXPECT_EQ(ui.boxes, (std::vector<Box>{Warning(rig.Target("levels/bana01.lvl")),
                                        Warning(rig.request.InstallDir + "/"),
                                        {kCopyPiece + kShortcutPiece, "Fel"}}));
  EXPECT_TRUE(out.AnyFailure());
  // Names are listed in byte order, so the capital W comes before the small letters.
  EXPECT_EQ(Listing(rig.request.InstallDir), "Welcome.wav;bana02.lvl;klossbana;");
}

TEST(Installation, ReadOnlyFileFromAnEarlierEntryIsNotReplaced) {
  Rig rig;
  WriteFile(rig.installer / "readme", "first", 0444);
  WriteFile(rig.installer / "readme2", "second");
  // Two sources share one destination. The first copy brings its mode 0444 along, so the second
  // entry meets a read-only target and fails, and the third still goes through.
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
  // InstallParent is left unset, so the missing folders above the install folder are not made.
  // Compare MissingParentsAreMadeWhenInstalling, which sets it.
  rig.request.InstallDir = rig.home / "nowhere/opt/Klossbana";
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  const std::string folderPiece = "Det blev något fel när programmets katalog skulle skapas i " +
                                  rig.request.InstallDir + "\r\n";
  // A failed install folder does not end the run: each of the three files is tried and warned
  // about, and the closing box then joins three pieces.
  EXPECT_EQ(ui.boxes, (std::vector<Box>{Warning(rig.Target("klossbana")),
                                        Warning(rig.Target("bana01.lvl")),
                                        Warning(rig.Target("bana02.lvl")),
                                        {folderPiece + kCopyPiece + kShortcutPiece, "Fel"}}));
  EXPECT_TRUE(out.FolderFailure);
  // The menu folder does not depend on the install folder, so its piece is absent from the box.
  EXPECT_FALSE(out.MenuFailure);
  EXPECT_FALSE(std::filesystem::exists(rig.home / "nowhere"));
}

TEST(Installation, MenuFolderFailureMeansNoShortcut) {
  Rig rig;
  // The parent "nowhere" does not exist, so the last folder cannot be made. The copying is
  // unaffected, as the listing below shows.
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
  // A file cannot take the place of a folder, so the save of the .lnk fails although the menu
  // folder itself is fine.
  std::filesystem::create_directories(rig.request.MenuDir + "/Klossbana.lnk");  // a folder in the way
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  EXPECT_EQ(ui.boxes, (std::vector<Box>{{kShortcutPiece, "Fel"}}));
  EXPECT_FALSE(out.ShortcutMade);
  // The listing also shows that the failed save left no temporary file beside the blocking folder.
  EXPECT_EQ(Listing(rig.request.MenuDir), "Klossbana.lnk;");
}

TEST(Installation, DestinationsLeavingTheInstallDirAreRefused) {
  Rig rig;
  // Entry 5 needs this name to build a source path that climbs out of the installer folder and
  // down into the home folder. The other bad entries try to leave through the destination.
  const std::string homeName = std::filesystem::path(rig.home.path()).filename().string();
  WriteFile(rig.home / "secret", "secret");
  // In the concatenation, / binds tighter than +, so rig.home / "absolute" is a finished path
  // before it is joined into the script text.
  rig.UseScript("[ShortCut]\nName=Klossbana\nFile=klossbana\n[Files]\n1=bana01.lvl|../x\n2=bana01.lvl|a/../../y\n"
                "3=bana01.lvl|" + rig.home / "absolute" + "\n4=bana01.lvl|..\\z\n5=..\\" + homeName +
                "\\secret|ok.lvl\n6=bana01.lvl|..fine.lvl\n");
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  // Entries 1 to 5 each give a warning and the closing box makes six. Entry 6 succeeds.
  ASSERT_EQ(ui.boxes.size(), 6u);
  EXPECT_EQ(ui.boxes[0], Warning(rig.Target("../x")));
  // Entry 4 was written with a backslash. The box shows a slash, so separators are converted
  // before the path is judged, and "..\z" cannot pass as an odd file name.
  EXPECT_EQ(ui.boxes[3], Warning(rig.Target("../z")));
  EXPECT_EQ(ui.boxes[4], Warning(rig.Target("ok.lvl")));
  EXPECT_TRUE(out.CopyFailure);
  // Two dots count as the parent folder only when they are a whole path component, so "..fine.lvl"
  // is an ordinary name.
  EXPECT_EQ(Listing(rig.request.InstallDir), "..fine.lvl;");
  // Entries 1 and 2 would have landed here, one level above the install folder: a/../../y goes
  // down one and up two.
  EXPECT_EQ(Listing(rig.home / "opt"), "Klossbana;");
  // An absolute destination that was honoured would show up in this listing as "absolute".
  EXPECT_EQ(Listing(rig.home.path()), "applications;opt;secret;");
}

// Leading and doubled separators read as one, as on Windows: the entries install where
// the plain names would, the icon and the shortcut's name too.
TEST(Installation, LeadingAndDoubledBackslashesReadAsOne) {
  Rig rig;
  std::filesystem::create_directories(rig.installer / "levels");
  WriteFile(rig.installer / "levels/bana03.lvl", "level three");
  WriteFile(rig.installer / "klossbana-48.png", "png");
  // Each backslash is doubled for C++, so the script itself holds \Klossbana and
  // \\klossbana-48.png. Entry 3 reads as levels/bana03.lvl and installs as bana03.lvl.
  rig.UseScript("[ShortCut]\nName=\\Klossbana\nFile=\\klossbana\nIcon=\\\\klossbana-48.png\n"
                "[Files]\n1=\\klossbana|klossbana\n2=bana01.lvl|\\bana01.lvl\n"
                "3=\\\\levels\\\\bana03.lvl|\\\\bana03.lvl\n4=/bana02.lvl|//bana02.lvl\n"
                "5=klossbana-48.png|klossbana-48.png\n");
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  // The message after << is evaluated only when the check fails, so boxes[0] is never read from an
  // empty vector.
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].first;
  EXPECT_FALSE(out.AnyFailure());
  EXPECT_EQ(Listing(rig.request.InstallDir), "bana01.lvl;bana02.lvl;bana03.lvl;klossbana;klossbana-48.png;");
  EXPECT_EQ(ReadFile(rig.Target("bana03.lvl")), "level three");
  // The leading backslash of the name must not leave an empty component: the link is called
  // Klossbana.lnk and lies directly in the menu folder.
  EXPECT_EQ(Listing(rig.request.MenuDir), "Klossbana.lnk;");
  const std::string desktop = ReadFile(rig.Desktop());
  EXPECT_NE(desktop.find("Exec=sh -c \"exec ./klossbana\"\nPath=" + rig.Target("") + "\n"), std::string::npos)
      << desktop;
  EXPECT_NE(desktop.find("Icon=" + rig.Target("klossbana-48.png") + "\n"), std::string::npos) << desktop;
}

// An install folder refused for its name (empty here) makes, copies and links nothing.
TEST(Installation, RefusedInstallFolderWritesNothing) {
  Rig rig;
  // With an empty folder the targets become "/klossbana" and so on, at the root of the file
  // system, so the copying has to be refused and not merely left to fail.
  rig.request.InstallDir.clear();
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  EXPECT_TRUE(out.FolderFailure);
  EXPECT_TRUE(out.CopyFailure);
  EXPECT_FALSE(out.ShortcutMade);
  // Three file warnings and the closing box. This case does not give the single "Stopp" box.
  ASSERT_EQ(ui.boxes.size(), 4u);
  EXPECT_EQ(ui.boxes[3].second, "Fel");
  // rfind with position 0 tests for a prefix. The folder's name is empty, so the line break
  // follows directly after "i ".
  EXPECT_EQ(ui.boxes[3].first.rfind("Det blev något fel när programmets katalog skulle skapas i \r\n", 0), 0u);
  EXPECT_EQ(Listing(rig.home / "opt"), "");
  EXPECT_FALSE(std::filesystem::exists(rig.Lnk()));
  // The contents are compared too, so a file of that name which was on the machine already does
  // not fail the test.
  EXPECT_FALSE(std::filesystem::exists("/klossbana") && ReadFile("/klossbana") == ReadFile(rig.installer / "klossbana"));
}

// The install folder is named in the menu entry: where it is no UTF-8, or holds a control
// character the format cannot escape, GLib would list an entry it cannot start. Such a folder
// is refused with one "Stopp" box before anything is made; one the escapes carry installs.
TEST(Installation, InstallFolderTheMenuEntryCannotName) {
  struct Case {
    const char* what;
    std::string parent;  // under opt/, where the user's own folder already is
    const char* shown;   // the parent as the box shows it; nullptr: installed
  };
  // In the first three names the bytes are no UTF-8, and the box shows each byte as its Latin-1
  // letter. "hem\xC3" ends after the first byte of a two-byte letter; C0 AF is a two-byte spelling
  // of '/', which UTF-8 forbids. That literal is split so that its b is not read as part of the
  // hex escape. In the next two a control character shows as '?'. Tab and line break have escapes
  // in the entry format, so the last name installs.
  const std::vector<Case> cases = {
      {"Latin-1 home", "j\xF6rgen", "jörgen"},
      {"a cut letter", "hem\xC3", "hemÃ"},
      {"an overlong '/'", "a\xC0\xAF" "b", "aÀ¯b"},
      {"escape sequence", "spel\x1B[31m", "spel?[31m"},
      {"delete", "spel\x7F", "spel?"},
      {"UTF-8", "jörgen åäö", nullptr},
      {"tab and line break", "rad\tett\nrad två", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    const std::string parent = rig.home / ("opt/" + c.parent);
    // Made with mkdir from the raw bytes, so that the folder gets exactly this name, valid UTF-8
    // or not.
    ASSERT_EQ(::mkdir(parent.c_str(), 0755), 0);
    rig.request.InstallParent = parent;
    rig.request.InstallDir = parent + "/Klossbana";
    rig.request.MenuParent = rig.home / "applications";
    RecordingUi ui;
    const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
    if (c.shown != nullptr) {
      EXPECT_TRUE(out.Refused);
      // The refusal ends the run, so neither file warnings nor a "Fel" box may follow.
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0],
                Box("Programmet kan inte installeras i " + rig.home.path() + "/opt/" + c.shown +
                        "/Klossbana\r\nSökvägen har tecken som inte kan stå i en menypost (den är inte skriven i "
                        "UTF-8 eller har styrtecken), så programmet skulle inte gå att starta från menyn. Inget har "
                        "installerats. Välj en annan katalog med knappen bredvid sökvägen.",
                    "Stopp"));
      // Both parents are still empty: not even the program's own folders were made before the
      // check.
      EXPECT_EQ(Listing(parent), "");
      EXPECT_EQ(Listing(rig.home / "applications"), "");
      continue;
    }
    EXPECT_FALSE(out.Refused);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(out.AnyFailure());
    const std::string desktop = ReadFile(rig.Desktop());
    // Only the start of the path is compared, since a tab or line break further on appears in the
    // entry in its escaped form.
    EXPECT_NE(desktop.find("Path=" + rig.home.path() + "/opt/"), std::string::npos) << desktop;
    // The validator is an optional tool; without it the test still covers everything above.
    if (insttest::HaveTool("desktop-file-validate")) {
      const insttest::CommandResult run = insttest::RunCommand("desktop-file-validate '" + rig.Desktop() + "'");
      EXPECT_EQ(run.status, 0) << run.output;
      // The validator can print remarks and still exit with 0, so its output has to be empty as
      // well.
      EXPECT_EQ(run.output, "") << desktop;
    }
  }
}

// A target the entry cannot name (a control character in the script's File) gives neither
// link file: the "Fel" box says no shortcut was made.
TEST(Installation, TargetTheMenuEntryCannotName) {
  Rig rig;
  // An absolute target stands for itself and is not placed under the install folder. That folder
  // has a good name, so the run is not refused and the files are copied.
  rig.request.ShortcutFile = "/opt/spel\x1B[31m";
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  EXPECT_FALSE(out.Refused);
  EXPECT_FALSE(out.ShortcutMade);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0], Box(kShortcutPiece, "Fel"));
  EXPECT_EQ(Listing(rig.request.InstallDir), "bana01.lvl;bana02.lvl;klossbana;");
  // The .lnk could have held this target, but the two link files go together: where the entry
  // cannot be made, no .lnk may remain either.
  EXPECT_EQ(Listing(rig.request.MenuDir), "");
  EXPECT_EQ(Listing(rig.request.MenuParent), "Klossbana;");
}

// One inotify event of a test: the watch it came from, what happened, to which name.
struct Seen {
  int watch;
  uint32_t mask;
  std::string name;
};

// Drains what is queued on fd, which must be non-blocking: the loop ends when read returns -1
// because nothing is left. A blocking descriptor would hang here.
std::vector<Seen> ReadEvents(int fd) {
  std::vector<Seen> seen;
  // The kernel writes event structures into this buffer and the code reads them in place, so the
  // buffer needs their alignment.
  alignas(inotify_event) char buf[16384];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
    for (char* at = buf; at < buf + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // The name is padded with zero bytes to fill len, so it is taken as a C string, which stops
      // at the first one. An event about the watched folder itself has len 0 and no name to read.
      seen.push_back({event->wd, event->mask, event->len ? std::string(event->name) : std::string()});
      // The step covers the padding as well. "Klossbana-Klossbana.desktop" has 27 letters and
      // takes 32 bytes with its padding, so the next event starts 48 bytes on.
      at += sizeof(inotify_event) + event->len;
    }
  }
  return seen;
}

// Running menus watch the top applications folder only (GLib's monitor, garcon) or its time
// (KDE's kded). The entry must arrive there whole, by a rename (a temporary "*.desktop" file
// would be read half-written), on a first install and on a reinstall alike; the top folder
// changes once more after it, and nothing stays behind.
TEST(Installation, MenuMonitorSeesTheEntryWritten) {
  Rig rig;
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(fd, 0);
  const uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE;
  // A watch does not reach into subfolders, so changes inside the menu folder are not reported,
  // just as a menu that watches this folder would miss them.
  const int top = ::inotify_add_watch(fd, rig.request.MenuParent.c_str(), kChanges);
  ASSERT_GE(top, 0);
  // Both rounds use the same rig, so the second meets the files of the first. ReadEvents empties
  // the queue each time, which keeps the rounds apart.
  for (const char* round : {"first install", "reinstall"}) {
    SCOPED_TRACE(round);
    RecordingUi ui;
    ASSERT_FALSE(inst::RunInstallation(rig.request, ui).AnyFailure());
    const std::vector<Seen> seen = ReadEvents(fd);
    // Positions in the event list, with -1 for not seen. The later checks are about order, so the
    // position is what counts.
    int lastTop = -1, written = -1;
    for (int i = 0; i < int(seen.size()); ++i) {
      // Events about subfolders, such as the making of the menu folder, do not count as a change
      // after the entry.
      if (seen[i].watch != top || (seen[i].mask & IN_ISDIR)) continue;
      lastTop = i;
      if (seen[i].name == "Klossbana-Klossbana.desktop" && (seen[i].mask & IN_MOVED_TO)) written = i;
      // The size is tested first, because size() - 8 would wrap around for a shorter name and
      // compare would throw.
      const bool entryName = seen[i].name.size() >= 8 && seen[i].name.compare(seen[i].name.size() - 8, 8, ".desktop") == 0;
      // A temporary file may be created and written here, as long as its name does not end in
      // .desktop. The final name may appear only through the rename.
      EXPECT_FALSE(entryName && (seen[i].mask & (IN_CREATE | IN_CLOSE_WRITE))) << "written in place: " << seen[i].name;
    }
    ASSERT_GE(written, 0) << "the entry did not arrive by a rename";
    // The rename itself sets both positions, so they would be equal without a further event.
    // Strictly less demands a change of its own after it.
    EXPECT_LT(written, lastTop) << "the top folder did not change after the entry was in place";
    EXPECT_EQ(Listing(rig.request.MenuParent), "Klossbana;Klossbana-Klossbana.desktop;");
    EXPECT_EQ(Listing(rig.request.MenuDir), "Klossbana.lnk;");
  }
  ::close(fd);
}

// An install from before the entry moved to the top folder left it in the menu folder, with
// the same desktop ID: a reinstall removes it once the new one is in place.
TEST(Installation, OlderEntryInTheMenuFolderIsRemoved) {
  Rig rig;
  std::filesystem::create_directories(rig.request.MenuDir);
  // A desktop ID is the path below the applications folder with dashes for slashes, so
  // Klossbana/Klossbana.desktop has the ID Klossbana-Klossbana.desktop, the same as the new file.
  WriteFile(rig.request.MenuDir + "/Klossbana.desktop", "[Desktop Entry]\nType=Application\nName=Klossbana\n");
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(out.ShortcutMade);
  EXPECT_EQ(Listing(rig.request.MenuDir), "Klossbana.lnk;");
  EXPECT_EQ(Listing(rig.request.MenuParent), "Klossbana;Klossbana-Klossbana.desktop;");
}

// What may stand in the way of the menu files: the user's own entry of that name, an older
// entry that cannot go, menu folders that are symbolic links. Nothing outside the menu
// folders is touched, the user's files are kept, and the "Fel" box says when the shortcut
// is not wholly in place.
TEST(Installation, MenuFilesInTheWay) {
  struct Case {
    const char* what;
    std::function<void(const Rig&)> before;
    bool made;
    bool asRoot;  // false: root may write anywhere, so the case says nothing there
  };
  // Lacks the kOwnEntryMark line that ends the entries the installation writes, so nothing in it
  // marks it as one that may be replaced.
  const std::string userEntry = "[Desktop Entry]\nType=Application\nName=Mitt eget\nExec=true\n";
  const std::vector<Case> cases = {
      {"the user's own entry of that name",
       [&](const Rig& rig) { WriteFile(rig.Desktop(), userEntry); }, false, true},
      {"a link of that name to the user's file",
       [&](const Rig& rig) {
         WriteFile(rig.home / "mitt.desktop", userEntry);
         // Writing through this link would change the user's file outside the applications folder,
         // and the outside() comparison would show it.
         std::filesystem::create_symlink(rig.home / "mitt.desktop", rig.Desktop());
       },
       false, true},
      {"an older entry that cannot be removed (a folder of its name)",
       [](const Rig& rig) {
         // The inner folder keeps the outer one from being empty, so neither unlink nor rmdir can
         // remove it.
         std::filesystem::create_directories(rig.request.MenuDir + "/Klossbana.desktop/inne");
       },
       false, true},
      {"an older entry in a read-only menu folder",
       [](const Rig& rig) {
         std::filesystem::create_directories(rig.request.MenuDir);
         WriteFile(rig.request.MenuDir + "/Klossbana.desktop", "[Desktop Entry]\n");
         // The menu folder turns read-only after this, and removing or renaming a file needs write
         // permission on its folder, so neither old file can go.
         WriteFile(rig.Lnk(), "an old link");
         ::chmod(rig.request.MenuDir.c_str(), 0555);
       },
       false, false},
      {"the menu folder a link out of the applications folder",
       [](const Rig& rig) {
         std::filesystem::create_directories(rig.home / "elsewhere");
         WriteFile(rig.home / "elsewhere/Klossbana.desktop", "[Desktop Entry]\n");
         // The menu folder now resolves to "elsewhere". The old entry there has the name a
         // reinstall would remove, but it lies outside the applications folder and must survive.
         std::filesystem::create_directory_symlink(rig.home / "elsewhere", rig.request.MenuDir);
       },
       false, true},
      {"the applications folder itself a link: the user's menu folder",
       [](const Rig& rig) {
         // remove takes only an empty folder, which this is in a fresh rig. Unlike the previous
         // case the applications folder itself is the link, and the installation must follow it
         // and succeed.
         std::filesystem::remove(rig.request.MenuParent);
         std::filesystem::create_directories(rig.home / "share/applications");
         std::filesystem::create_directory_symlink(rig.home / "share/applications", rig.request.MenuParent);
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.asRoot && ::geteuid() == 0) continue;
    Rig rig;
    c.before(rig);
    // Every file outside the applications folder and the install folder, before and after.
    const std::string menuReal = std::filesystem::canonical(rig.request.MenuParent).string();
    // Builds one text with every path outside those folders and the contents of the regular files,
    // so that a file made, removed or changed there gives a different string.
    auto outside = [&] {
      std::string all;
      // The iterator does not descend through links to folders, so "elsewhere" is visited under
      // its real path and is not skipped as part of the menu folder.
      for (const auto& e : std::filesystem::recursive_directory_iterator(rig.home.path())) {
        const std::string path = e.path().string();
        // These are prefix tests. menuReal is needed as well, because where the applications
        // folder is a link its files are met under their real path.
        if (path.rfind(rig.request.InstallDir, 0) == 0 || path.rfind(rig.request.MenuParent, 0) == 0 ||
            path.rfind(menuReal, 0) == 0)
          continue;
        all += path + (e.is_regular_file() ? "=" + ReadFile(path) : "") + "\n";
      }
      return all;
    };
    // Read after the case's preparation and before the run. It is empty where no entry lies in the
    // way, and the later comparison is then skipped.
    const std::string userDesktop = std::filesystem::is_symlink(rig.Desktop()) || std::filesystem::exists(rig.Desktop())
                                        ? ReadFile(rig.Desktop())
                                        : "";
    // Has to come after c.before, whose own files would otherwise look like changes made by the
    // installation.
    const std::string before = outside();
    RecordingUi ui;
    const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
    ::chmod(rig.request.MenuDir.c_str(), 0755);
    EXPECT_EQ(outside(), before);
    EXPECT_EQ(out.ShortcutMade, c.made);
    // In each case the menu folder exists or can be made, so the trouble is reported as a shortcut
    // failure and not as a folder failure.
    EXPECT_FALSE(out.MenuFailure);
    const std::vector<Box> boxes = c.made ? std::vector<Box>() : std::vector<Box>{{kShortcutPiece, "Fel"}};
    EXPECT_EQ(ui.boxes, boxes);
    if (!userDesktop.empty()) {
      EXPECT_EQ(ReadFile(rig.Desktop()), userDesktop) << "the user's entry was replaced";
    }
    if (c.made) {
      EXPECT_NE(ReadFile(rig.Desktop()).find("Exec=sh -c"), std::string::npos);
    }
    // Whatever happens in the menu, the program's files are installed.
    EXPECT_EQ(Listing(rig.request.InstallDir), "bana01.lvl;bana02.lvl;klossbana;");
  }
}

// What the menu entry does with each kind of target, and the working directory both
// link files carry: the target's folder, where only '/' separates.
struct TargetCase {
  const char* what;
  std::string shortcutFile;
  std::string desktopBody;  // after "Name=Klossbana\n"; <D> stands for the install folder
  std::string linkTarget;
  std::string workingDir;
};

// GoogleTest finds this function by its name and argument and uses it to print a parameter, so a
// failing case is shown by its description.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.what; }

// Replaces until no "<D>" is left, so installDir must not contain "<D>" itself, or the loop would
// not end.
std::string Expand(std::string text, const std::string& installDir) {
  for (std::size_t at; (at = text.find("<D>")) != std::string::npos;) text.replace(at, 3, installDir);
  return text;
}

class ShortcutTargets : public testing::TestWithParam<TargetCase> {};

TEST_P(ShortcutTargets, EntrySuitsItsTarget) {
  const TargetCase& c = GetParam();
  Rig rig;
  WriteFile(rig.installer / "readme.txt", "read me", 0644);
  // The part before the colon looks like a URL scheme, but this is an installed file and has to be
  // started as a program.
  WriteFile(rig.installer / "spel:v2", "#!/bin/sh\n", 0755);
  rig.request.CopyFiles = {{"klossbana", "klossbana"}, {"readme.txt", "readme.txt"}, {"spel:v2", "spel:v2"}};
  rig.request.ShortcutFile = c.shortcutFile;
  RecordingUi ui;
  inst::RunInstallation(rig.request, ui);
  ASSERT_TRUE(ui.boxes.empty()) << ui.boxes[0].first;
  const std::string dir = rig.request.InstallDir;
  // The whole file is compared, so an added, missing or moved line fails. The mark comes last.
  EXPECT_EQ(ReadFile(rig.Desktop()),
            Expand("[Desktop Entry]\nVersion=1.0\n" + c.desktopBody + inst::kOwnEntryMark + "\n", dir));
  const auto link = ReadLink(rig.Lnk());
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->LocalBasePath, Expand(c.linkTarget, dir));
  // Only a URL has no working directory. A document has one in the .lnk although its menu entry
  // has no Path line.
  EXPECT_EQ(link->WorkingDir, Expand(c.workingDir, dir));
  EXPECT_EQ(link->Arguments, "");
}

// Three kinds of target appear. A program gets a relative Exec through sh, the Path it depends on,
// and StartupWMClass with its file name. A document goes to xdg-open by its absolute path, and a
// URL goes there as it stands; both do without Path and StartupWMClass. In the .lnk a program or
// document is named by its full path, so "klossbana" becomes <D>/klossbana while /bin/sh stays as
// it is.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ShortcutTargets,
    testing::Values(
        TargetCase{"installed program", "klossbana",
                   "Type=Application\nName=Klossbana\nExec=sh -c \"exec ./klossbana\"\nPath=<D>/\nStartupWMClass=klossbana\n",
                   "<D>/klossbana", "<D>/"},
        TargetCase{"absolute program", "/bin/sh",
                   "Type=Application\nName=Klossbana\nExec=sh -c \"exec ./sh\"\nPath=/bin/\nStartupWMClass=sh\n",
                   "/bin/sh", "/bin/"},
        TargetCase{"installed document", "readme.txt", "Type=Application\nName=Klossbana\nExec=xdg-open \"<D>/readme.txt\"\n",
                   "<D>/readme.txt", "<D>/"},
        TargetCase{"absolute document", "/usr/share/common-licenses/GPL-3",
                   "Type=Application\nName=Klossbana\nExec=xdg-open \"/usr/share/common-licenses/GPL-3\"\n",
                   "/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/"},
        TargetCase{"colon in a file name", "spel:v2",
                   "Type=Application\nName=Klossbana\nExec=sh -c \"exec ./'spel:v2'\"\nPath=<D>/\nStartupWMClass=spel:v2\n",
                   "<D>/spel:v2", "<D>/"},
        TargetCase{"mail link", "mailto:klossbana@example.org",
                   "Type=Application\nName=Klossbana\nExec=xdg-open \"mailto:klossbana@example.org\"\n",
                   "mailto:klossbana@example.org",
                   ""},
        TargetCase{"web link", "http://example.org/spel",
                   "Type=Application\nName=Klossbana\nExec=xdg-open \"http://example.org/spel\"\n",
                   "http://example.org/spel", ""}));

// The menu's category list and tooltip: each present, absent or unusable. Without them
// the entry is exactly the plain one.
TEST(Installation, MenuCategoriesAndComment) {
  struct Case {
    const char* what;
    std::string categories, comment;
    // "C" marks the case where both lines are expected; they go to two different places, so one
    // string could not hold them.
    std::string extra;  // the lines added to the plain entry, in place
  };
  // "absent" must stay first, because its entry becomes the one the others are compared with. An
  // unusable list is dropped whole: "Game;Spel;" does not leave "Game;" behind. A missing last ';'
  // is added.
  const std::vector<Case> cases = {
      {"absent", "", "", ""},
      {"both", "Game;ArcadeGame;", "Slå sönder tegel", "C"},
      {"list without the last ';'", "Game;ArcadeGame", "", "Categories=Game;ArcadeGame;\n"},
      {"unregistered category", "Game;Spel;", "", ""},
      {"only ';'", ";;", "", ""},
      {"odd characters", "Game;Arcade Game;\\n", "", ""},
      {"comment with line breaks", "", "rad ett\nrad två", "Comment=rad ett\\nrad två\n"},
  };
  std::string plain;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.request.ShortcutCategories = c.categories;
    rig.request.ShortcutComment = c.comment;
    RecordingUi ui;
    EXPECT_FALSE(inst::RunInstallation(rig.request, ui).AnyFailure());
    EXPECT_TRUE(ui.boxes.empty());
    std::string desktop = ReadFile(rig.Desktop());
    const std::string mark = inst::kOwnEntryMark + std::string("\n");
    ASSERT_GE(desktop.size(), mark.size());
    ASSERT_EQ(desktop.substr(desktop.size() - mark.size()), mark);
    // The mark is cut off because Categories comes just before it; without it the expected line
    // can simply be appended.
    desktop.resize(desktop.size() - mark.size());
    // Each case has a temporary folder of its own, so its path is replaced by @ to make the
    // entries comparable.
    for (std::size_t at; (at = desktop.find(rig.request.InstallDir)) != std::string::npos;)
      desktop.replace(at, rig.request.InstallDir.size(), "@");
    if (plain.empty()) plain = desktop;
    std::string expected = plain;
    if (c.extra == "C") {
      // Comment belongs between Name and Exec, Categories after the last plain line.
      expected.insert(expected.find("Exec="), "Comment=Slå sönder tegel\n");
      expected += "Categories=Game;ArcadeGame;\n";
    } else if (c.extra.rfind("Comment=", 0) == 0) {
      expected.insert(expected.find("Exec="), c.extra);
    } else {
      expected += c.extra;
    }
    EXPECT_EQ(desktop, expected);
  }
  // The cases were only compared with the first one, so that one is checked against the
  // written-out text here.
  EXPECT_EQ(plain, "[Desktop Entry]\nVersion=1.0\nType=Application\nName=Klossbana\nExec=sh -c \"exec ./klossbana\"\n"
                   "Path=@/\nStartupWMClass=klossbana\n");
}

// The optional icon: only a regular file of a sensible size inside the install
// folder gives Icon=; anything else leaves both link files as without the key.
TEST(Installation, ShortcutIcon) {
  struct Case {
    const char* what;
    std::string icon;
    bool used;
  };
  // As in the category test, the case without an icon has to stay first, since its files are the
  // pattern for the rest.
  const std::vector<Case> cases = {
      {"absent", "", false},
      {"installed", "klossbana-48.png", true},
      {"with backslash", "ikoner\\klossbana-48.png", true},
      {"not installed", "saknas.png", false},
      {"absolute", "/etc/hostname", false},
      {"dot dot", "../klossbana-48.png", false},
      {"folder", "ikoner", false},
      {"pipe", "pipe.png", false},
      {"device", "zero.png", false},
      {"huge", "huge.png", false},
  };
  std::string plainDesktop, plainLink;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    WriteFile(rig.installer / "klossbana-48.png", "png");
    rig.UseScript("[ShortCut]\nName=Klossbana\nFile=klossbana\nIcon=" + c.icon +
                  "\n[Files]\n1=klossbana|klossbana\n2=klossbana-48.png|klossbana-48.png\n");
    // Things in the install folder that are no icon; a pipe would hang any reader.
    const std::string dir = rig.request.InstallDir;
    // Laid out before the run, because the icon is looked up in the install folder while the
    // shortcut is made. The script itself copies only klossbana and klossbana-48.png.
    std::filesystem::create_directories(dir + "/ikoner");
    WriteFile(dir + "/ikoner/klossbana-48.png", "png");
    ASSERT_EQ(::mkfifo((dir + "/pipe.png").c_str(), 0600), 0);
    // A link inside the install folder to a device outside it: the name looks like an icon, but
    // what it leads to is no regular file and never ends.
    std::filesystem::create_symlink("/dev/zero", dir + "/zero.png");
    WriteFile(dir + "/huge.png", "");
    // One byte above the limit. Growing the empty file this way leaves a hole, so hardly any disk
    // space is used.
    std::filesystem::resize_file(dir + "/huge.png", uintmax_t(inst::kMaxIconBytes) + 1);
    // The parent of the install folder holds a file ".." would reach.
    WriteFile(rig.home / "opt/klossbana-48.png", "png");

    RecordingUi ui;
    inst::RunInstallation(rig.request, ui);
    EXPECT_TRUE(ui.boxes.empty());
    std::string desktop = ReadFile(rig.Desktop());
    const auto link = ReadLink(rig.Lnk());
    ASSERT_TRUE(link.has_value());
    // Only the backslash case needs its path converted by hand; the others are already in the form
    // they have on disk.
    const std::string iconPath = dir + "/" + (c.icon == "ikoner\\klossbana-48.png" ? "ikoner/klossbana-48.png" : c.icon);
    if (c.used) {
      const std::string line = "Icon=" + iconPath + "\n";
      ASSERT_NE(desktop.find(line), std::string::npos) << desktop;
      EXPECT_EQ(link->IconLocation, iconPath);
      // With the icon line taken out, the rest of the entry can be compared with the plain one.
      desktop.erase(desktop.find(line), line.size());
    } else {
      EXPECT_EQ(desktop.find("Icon="), std::string::npos) << desktop;
      // The flag tells a reader whether an icon field follows, so it must be clear and not merely
      // accompany an empty path.
      EXPECT_FALSE(link->LinkFlags & inst::kLinkHasIconLocation);
    }
    // Nothing else changes (each case has its own folder, written as @ here).
    std::string rest = desktop + "|" + link->LocalBasePath + "|" + link->WorkingDir;
    for (std::size_t at; (at = rest.find(dir)) != std::string::npos;) rest.replace(at, dir.size(), "@");
    if (plainDesktop.empty()) plainDesktop = rest;
    EXPECT_EQ(rest, plainDesktop);
  }
}

// A fresh account lacks the parents of the install folder and the menu folder:
// they are made as the installation runs, private to the user.
TEST(Installation, MissingParentsAreMadeWhenInstalling) {
  Rig rig;
  // Naming the parent is what allows it to be made, together with "ny" and ".local" above it.
  // MissingParentOfInstallDir leaves the parent unset and gets a failure.
  rig.request.InstallParent = rig.home / "ny/.local/opt";
  rig.request.MenuParent = rig.home / "ny/.local/share/applications";
  rig.request.InstallDir = rig.request.InstallParent + "/Klossbana";
  rig.request.MenuDir = rig.request.MenuParent + "/Klossbana";
  RecordingUi ui;
  const inst::InstallOutcome out = inst::RunInstallation(rig.request, ui);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_FALSE(out.AnyFailure());
  EXPECT_EQ(Listing(rig.request.InstallDir), "bana01.lvl;bana02.lvl;klossbana;");
  EXPECT_EQ(Listing(rig.request.MenuDir), "Klossbana.lnk;");
  EXPECT_EQ(Listing(rig.request.MenuParent), "Klossbana;Klossbana-Klossbana.desktop;");
  // A sample from both branches: the shared top folder, one on the way to the menu and the install
  // parent.
  for (const std::string& made : {rig.home / "ny", rig.home / "ny/.local/share", rig.request.InstallParent}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
    // The comparison is exact, so group and others must have no access at all to the folders that
    // were made.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
}

// The shortcut's name is a path under the menu folder, as the folder's own name is:
// its backslashes separate, and it cannot lead out of the menu folder.
TEST(Installation, ShortcutNameWithBackslash) {
  struct Case {
    const char* what;
    std::string name;
    std::vector<std::string> folders;  // made beforehand under applications/
    std::string menuDir;               // under applications/
    std::vector<Box> boxes;
    std::string linkBase;              // under applications/, empty when none is made
    std::string entry;                 // the desktop ID, in applications/ itself
  };
  // The name is used twice: once for the menu folder and once for the link inside it.
  // "Spel\Klossbana" gives the folder applications/Spel/Klossbana and the link Spel/Klossbana.lnk
  // below that, hence the long linkBase. Only the last folder of a path is made, so the second
  // case fails because applications/Spel is missing. The third would end beside the applications
  // folder and is refused.
  const std::vector<Case> cases = {
      {"sub-folder exists", "Spel\\Klossbana", {"Spel/Klossbana/Spel"}, "Spel/Klossbana", {},
       "Spel/Klossbana/Spel/Klossbana", "Spel-Klossbana-Spel-Klossbana.desktop"},
      {"sub-folder missing", "Spel\\Klossbana", {}, "Spel/Klossbana", {{kMenuPiece + kShortcutPiece, "Fel"}}, "",
       ""},
      {"leading out", "..\\x", {}, "../x", {{kMenuPiece + kShortcutPiece, "Fel"}}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    for (const std::string& folder : c.folders) std::filesystem::create_directories(rig.home / "applications/" + folder);
    rig.UseScript("[ShortCut]\nName=" + c.name + "\nFile=klossbana\n[Files]\n1=klossbana|klossbana\n"
                  "2=bana01.lvl|bana01.lvl\n3=bana02.lvl|bana02.lvl\n");
    // Checks the path the script gave before anything runs, so a failure below can be blamed on
    // the installation and not on the reading of the name.
    EXPECT_EQ(rig.request.MenuDir, rig.home / "applications/" + c.menuDir);
    RecordingUi ui;
    inst::RunInstallation(rig.request, ui);
    EXPECT_EQ(ui.boxes, c.boxes);
    EXPECT_FALSE(std::filesystem::exists(rig.home / "x")) << "a folder made outside the applications folder";
    std::vector<std::string> made;
    // The whole home is searched, not just the expected places, so a link file that went astray is
    // found too.
    for (const auto& e : std::filesystem::recursive_directory_iterator(rig.home.path()))
      if (e.path().extension() == ".lnk" || e.path().extension() == ".desktop") made.push_back(e.path().string());
    std::sort(made.begin(), made.end());
    if (c.linkBase.empty()) {
      EXPECT_TRUE(made.empty()) << made[0];
    } else {
      const std::string base = rig.home / "applications/" + c.linkBase;
      const std::string entry = rig.home / "applications/" + c.entry;
      // Exactly these two files, in sorted order: the entry comes first because '-' sorts before
      // '/'.
      EXPECT_EQ(made, (std::vector<std::string>{entry, base + ".lnk"}));
      // The menu shows only the last part of the name; the folders before it live on in the
      // desktop ID.
      EXPECT_NE(ReadFile(entry).find("\nName=Klossbana\n"), std::string::npos);
    }
  }
}

// A source counts as present only when it is a file reached by a relative path that does not go
// through "..".
TEST(Installation, SourcePresence) {
  TempDir dir;
  WriteFile(dir / "game", "x");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_directory(dir / "sub");
  WriteFile(dir / "sub/level", "x");
  EXPECT_TRUE(inst::SourcePresent(dir.path(), "game"));
  EXPECT_TRUE(inst::SourcePresent(dir.path(), "sub/level"));
  // A script's backslashes have to be converted before the call, as is done here.
  EXPECT_TRUE(inst::SourcePresent(dir.path(), inst::ScriptRelativePath("sub\\level")));
  EXPECT_FALSE(inst::SourcePresent(dir.path(), "folder"));
  EXPECT_FALSE(inst::SourcePresent(dir.path(), "absent"));
  EXPECT_FALSE(inst::SourcePresent(dir.path(), ""));
  // This path leads to a file that exists and lies inside the folder, and is still refused because
  // of its "..".
  EXPECT_FALSE(inst::SourcePresent(dir.path(), "sub/../game"));
  EXPECT_FALSE(inst::SourcePresent(dir / "sub", "../game"));
  // The file is the one found by its relative name above; being named by an absolute path is
  // enough to refuse it.
  EXPECT_FALSE(inst::SourcePresent(dir.path(), dir / "game"));
}

}  // namespace
