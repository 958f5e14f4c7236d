// The script reader's Windows rules seen through the installer's own reads: the main
// window's [Init] keys at the start, then the dialog's [Init], [ShortCut] and [Files].
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "InstallScript.h"
#include "Installation.h"
#include "ProfileText.h"
#include "TempDir.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;  // (Source, Dest)

struct ReadsCase {
  const char* what;
  std::string script;  // the bytes of Install.inf
  std::string name;    // [Init] Name: the main window's caption
  std::string folderName;
  std::string shortcutName;
  std::string shortcutFile;
  Files files;
};

void PrintTo(const ReadsCase& c, std::ostream* os) { *os << c.what; }

// Reads the script at both moments, the dialog taking the main window's caption as
// the program's name.
inst::ScriptSetup ReadBothMoments(const std::string& path, inst::ScriptStart* start) {
  *start = inst::ReadScriptStart(path);
  return inst::ReadScriptSetup(path, start->Name);
}

Files FilesOf(const inst::ScriptSetup& setup) {
  Files files;
  for (const inst::TCopyFile& file : setup.CopyFiles) files.emplace_back(file.Source, file.Dest);
  return files;
}

// The dialog's check before "Installera": every source must be present, or it stops.
bool AllSourcesPresent(const std::string& folder, const inst::ScriptSetup& setup) {
  bool all = true;
  for (const inst::TCopyFile& file : setup.CopyFiles)
    if (!inst::SourcePresent(folder, file.Source)) all = false;
  return all;
}

const std::string kMail = inst::DefaultShortcutFile();

std::string LongFilesSection() {
  // 2000 nine-letter keys: the key list holds 1638 whole and the 1639th cut to "k1",
  // which is then looked up and finds the last key.
  std::string text = "[Files]\r\n";
  for (int i = 0; i < 2000; ++i) text += "k" + std::to_string(10000000 + i) + "=f.lvl|f.lvl\r\n";
  return text + "K1=kept.exe|kept.exe\r\n";
}

Files LongFilesExpected() {
  Files files(1638, {"f.lvl", "f.lvl"});
  files.emplace_back("kept.exe", "kept.exe");
  return files;
}

class ScriptReads : public testing::TestWithParam<ReadsCase> {};

TEST_P(ScriptReads, MainWindowAndDialogReadTheWindowsResult) {
  const ReadsCase& c = GetParam();
  insttest::TempDir dir;
  const std::string path = dir / inst::kScriptFileName;
  insttest::WriteFile(path, c.script);
  inst::ScriptStart start;
  const inst::ScriptSetup setup = ReadBothMoments(path, &start);
  EXPECT_EQ(start.Name, c.name);
  EXPECT_EQ(setup.FolderName, c.folderName);
  EXPECT_EQ(setup.Info, inst::kDefaultInfo);
  EXPECT_EQ(setup.ShortcutName, c.shortcutName);
  EXPECT_EQ(setup.ShortcutFile, c.shortcutFile);
  EXPECT_EQ(FilesOf(setup), c.files);
  EXPECT_TRUE(insttest::IsValidUtf8(start.Name + setup.FolderName + setup.ShortcutName));
}

INSTANTIATE_TEST_SUITE_P(
    WindowsAgreement, ScriptReads,
    testing::Values(
        ReadsCase{"[Files without ] still lists its entries",
                  "[Init]\r\nName=Klossbana\r\n[ShortCut]\r\nName=Link\r\n[Files\r\n1=a.exe|a.exe\r\n",
                  "Klossbana", "Klossbana", "Link", kMail, {{"a.exe", "a.exe"}}},
        ReadsCase{"[ShortCut without ] gives its keys, not the ones of [Init]",
                  "[Init]\r\nName=Klossbana\r\n[ShortCut\r\nName=Link\r\nFile=k.exe\r\n",
                  "Klossbana", "Klossbana", "Link", "k.exe", {}},
        ReadsCase{"lone CR inside the [Init] header", "[Init\r]\r\nName=x\r\n", "x", "x", "x", kMail, {}},
        ReadsCase{"DOS editor's Ctrl-Z and FF, VT blanks",
                  "[Init]\r\nName=Klossbana\x1A\r\n[ShortCut]\r\nFile=\fKlossbana.exe\v\r\n"
                  "[Files]\r\n1=readme.txt|readme.txt\x1A",
                  "Klossbana", "Klossbana", "Klossbana", "Klossbana.exe", {{"readme.txt", "readme.txt"}}},
        ReadsCase{"blanks inside the brackets",
                  "[ Init ]\r\nName=Kloss\r\n[\tShortCut\t]\r\nName=Meny\r\n[ Files ]\r\n1=a|b\r\n",
                  "Kloss", "Kloss", "Meny", kMail, {{"a", "b"}}},
        ReadsCase{"lines without = give the defaults and list nothing",
                  "[Init]\r\nName=Kloss\r\nFolderName\r\nFolderName=Other\r\n[ShortCut]\r\nName\r\n"
                  "[Files]\r\n1=a|a\r\nreadme.txt\r\n",
                  "Kloss", "Kloss", "Kloss", kMail, {{"a", "a"}}},
        ReadsCase{"[Init] Name without =", "[Init]\r\nName\r\n",
                  inst::kDefaultName, inst::kDefaultName, inst::kDefaultName, kMail, {}},
        ReadsCase{"note lines in [Files]",
                  "[Init]\r\nName=Klossbana\r\n[Files]\r\n# the game and its levels\r\n1=klossbana|klossbana\r\n"
                  "2=bana01.lvl|bana01.lvl\r\n-- sounds --\r\n3=WallHit.wav|WallHit.wav\r\n",
                  "Klossbana", "Klossbana", "Klossbana", kMail,
                  {{"klossbana", "klossbana"}, {"bana01.lvl", "bana01.lvl"}, {"WallHit.wav", "WallHit.wav"}}},
        ReadsCase{"[Files] longer than the key buffer", LongFilesSection(),
                  inst::kDefaultName, inst::kDefaultName, inst::kDefaultName, kMail, LongFilesExpected()},
        ReadsCase{"UTF-16 script from Notepad",
                  insttest::Utf16File(u"[Init]\r\nName=Klossbana åäö\r\n[ShortCut]\r\nFile=Klossbana.exe\r\n"
                                      u"[Files]\r\n1=spår.exe|spår.exe\r\n"),
                  "Klossbana åäö", "Klossbana åäö", "Klossbana åäö", "Klossbana.exe", {{"spår.exe", "spår.exe"}}},
        ReadsCase{"UTF-8 mark over code page 1252 text",
                  "\xEF\xBB\xBF[Init]\r\nName=Kl\xF6ssbana\r\nFolderName=Spel \xC3\xA5\r\n"
                  "[Files]\r\n1=sp\xE5r.exe|sp\xE5r.exe\r\n",
                  "Klössbana", "Spel å", "Klössbana", kMail, {{"spår.exe", "spår.exe"}}}),
    [](const testing::TestParamInfo<ReadsCase>& info) { return "case" + std::to_string(info.index); });

TEST(ScriptReads, BackgroundFromUtf16AndCtrlZScripts) {
  insttest::TempDir dir;
  const std::string path = dir / inst::kScriptFileName;
  insttest::WriteFile(path, insttest::Utf16File(u"[Init]\r\nBackground=bakgrund.jpg\r\n"));
  EXPECT_EQ(inst::ReadScriptStart(path).Background, "bakgrund.jpg");
  insttest::WriteFile(path, "[Init\r\nBackground=bakgrund.jpg\x1A");
  EXPECT_EQ(inst::ReadScriptStart(path).Background, "bakgrund.jpg");
}

TEST(ScriptReads, PresenceCheckCatchesWhatWasSkippedBefore) {
  insttest::TempDir dir;
  const std::string path = dir / inst::kScriptFileName;
  insttest::WriteFile(dir / "a.exe", "a");
  insttest::WriteFile(dir / "readme.txt", "r");
  inst::ScriptStart start;

  // Note lines (no '=') in [Files] are no entries: every listed file is present, none
  // is an empty source that would stop the dialog.
  insttest::WriteFile(path, "[Files]\r\n# the game and its levels\r\n1=a.exe|a.exe\r\nreadme\r\n2=readme.txt|readme.txt\r\n");
  inst::ScriptSetup notes = ReadBothMoments(path, &start);
  EXPECT_EQ(FilesOf(notes), (Files{{"a.exe", "a.exe"}, {"readme.txt", "readme.txt"}}));
  EXPECT_TRUE(AllSourcesPresent(dir.path(), notes));

  // A [Files] header without ']' lists its entries, so a missing one is caught.
  insttest::WriteFile(path, "[Init]\r\nName=K\r\n[Files\r\n1=a.exe|a.exe\r\n2=missing.exe|m.exe\r\n");
  inst::ScriptSetup setup = ReadBothMoments(path, &start);
  EXPECT_EQ(setup.CopyFiles.size(), 2u);
  EXPECT_FALSE(AllSourcesPresent(dir.path(), setup));

  // A DOS end-of-file mark or a UTF-16 script leaves the sources as written.
  insttest::WriteFile(path, "[Files]\r\n1=a.exe|a.exe\r\n2=readme.txt|readme.txt\x1A");
  EXPECT_TRUE(AllSourcesPresent(dir.path(), ReadBothMoments(path, &start)));
  insttest::WriteFile(path, insttest::Utf16File(u"[Files]\r\n1=a.exe|a.exe\r\n2=readme.txt|readme.txt\r\n"));
  setup = ReadBothMoments(path, &start);
  EXPECT_EQ(setup.CopyFiles.size(), 2u);
  EXPECT_TRUE(AllSourcesPresent(dir.path(), setup));
}

}  // namespace
