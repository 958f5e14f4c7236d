// The menu entry per kind of target, its optional keys, and what the desktop's own
// validator says of awkward names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "DesktopEntry.h"
#include "RunCommand.h"
#include "TempDir.h"

namespace {

using inst::TargetKind;
using insttest::TempDir;
using insttest::CommandResult;
using insttest::HaveTool;
using insttest::RunCommand;

// Shorthand for the tables below, so that a case can be written on a line or two. The last three
// arguments are optional but positional: a case that wants a comment and no icon still passes ""
// for the icon and the categories, as the mail link cases do.
inst::MenuEntry Entry(std::string name, std::string target, std::string workingDir, TargetKind kind,
                      std::string icon = "", std::string categories = "", std::string comment = "") {
  inst::MenuEntry entry;
  // The strings come in by value and are moved out here, so a parameter is empty or unspecified
  // after its line and must not be read again further down.
  entry.Name = std::move(name);
  entry.Target = std::move(target);
  entry.WorkingDir = std::move(workingDir);
  entry.Kind = kind;
  entry.Icon = std::move(icon);
  entry.Categories = std::move(categories);
  entry.Comment = std::move(comment);
  return entry;
}

// One row of the table: the entry to write and the lines expected of it. The text leaves out what
// all rows share, the three opening lines and the closing mark.
struct TextCase {
  // Names the row in a failure message, through PrintTo.
  const char* what;
  inst::MenuEntry entry;
  // Has to end in a line break, since the test puts the mark line straight after it.
  std::string text;  // after "[Desktop Entry]\nVersion=1.0\nType=Application\n"
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.what; }

class MenuEntryText : public testing::TestWithParam<TextCase> {};

// Runs once for each row. The whole text is compared, so a key too many or in another place fails
// just as a missing one does. The rows fix the order Name, Comment, Exec, Path, StartupWMClass,
// Icon, Categories.
TEST_P(MenuEntryText, Is) {
  const TextCase& c = GetParam();
  EXPECT_EQ(inst::DesktopEntryText(c.entry),
            "[Desktop Entry]\nVersion=1.0\nType=Application\n" + c.text + inst::kOwnEntryMark + "\n");
}

// A program is started as ./name from the folder in Path, while documents and links go to xdg-open
// with the full target. Backslashes are undone in layers. For the program "100%" the file holds
// \\\\045: reading the string value leaves \\045, unquoting the Exec argument leaves \045, and
// printf in the shell turns that into '%', so the shell runs ./100%. The single quotes inside
// printf's argument also keep a name such as $x.txt from being expanded.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MenuEntryText,
    testing::Values(
        TextCase{"program", Entry("Klossbana", "/opt/K/klossbana", "/opt/K/", TargetKind::Program),
                 "Name=Klossbana\nExec=sh -c \"exec ./klossbana\"\nPath=/opt/K/\nStartupWMClass=klossbana\n"},
        TextCase{"program with icon", Entry("K", "/opt/K/k", "/opt/K/", TargetKind::Program, "/opt/K/k.png"),
                 "Name=K\nExec=sh -c \"exec ./k\"\nPath=/opt/K/\nStartupWMClass=k\nIcon=/opt/K/k.png\n"},
        TextCase{"no name: the program's", Entry("", "/opt/K/spel", "/opt/K/", TargetKind::Program),
                 "Name=spel\nExec=sh -c \"exec ./spel\"\nPath=/opt/K/\nStartupWMClass=spel\n"},
        // Menus read "%%" in Exec differently: the line holds none, the folder is in Path.
        TextCase{"'%' in the path",
                 Entry("K", "/home/u/100%d/K/klossbana", "/home/u/100%d/K/", TargetKind::Program),
                 "Name=K\nExec=sh -c \"exec ./klossbana\"\nPath=/home/u/100%d/K/\nStartupWMClass=klossbana\n"},
        // A '%' in a name is spelt by printf's octal escape.
        TextCase{"'%' in the program's name", Entry("K", "/opt/K/100%", "/opt/K/", TargetKind::Program),
                 R"(Name=K
Exec=sh -c "exec ./\\"\\$(printf '100\\\\045')\\""
Path=/opt/K/
StartupWMClass=100%
)"},
        TextCase{"'%' and '=' in the path",
                 Entry("K", "/home/a=b 100%/K/k", "/home/a=b 100%/K/", TargetKind::Program),
                 "Name=K\nExec=sh -c \"exec ./k\"\nPath=/home/a=b 100%/K/\nStartupWMClass=k\n"},
        // A window class is plain Latin-1 text: such a name promises none.
        TextCase{"non-ASCII program name", Entry("S", "/opt/K/spelå", "/opt/K/", TargetKind::Program),
                 "Name=S\nExec=sh -c \"exec ./'spelå'\"\nPath=/opt/K/\n"},
        TextCase{"control character in the name", Entry("S", "/opt/K/a\tb", "/opt/K/", TargetKind::Program),
                 "Name=S\nExec=sh -c \"exec ./'a\\tb'\"\nPath=/opt/K/\n"},
        TextCase{"document", Entry("Läs mig", "/opt/K/läs mig.txt", "/opt/K/", TargetKind::Document),
                 "Name=Läs mig\nExec=xdg-open \"/opt/K/läs mig.txt\"\n"},
        TextCase{"document with '%' and $", Entry("D", "/opt/100%/$x.txt", "/opt/100%/", TargetKind::Document),
                 R"(Name=D
Exec=sh -c "exec xdg-open \\"\\$(printf '/opt/100\\\\045/\\$x.txt')\\""
)"},
        TextCase{"mail link", Entry("Kontakt", "mailto:a@b.se", "", TargetKind::Url),
                 "Name=Kontakt\nExec=xdg-open \"mailto:a@b.se\"\n"},
        TextCase{"web link with an escape", Entry("W", "http://example.org/a%20b", "", TargetKind::Url),
                 R"(Name=W
Exec=sh -c "exec xdg-open \\"\\$(printf 'http://example.org/a\\\\04520b')\\""
)"},
        TextCase{"categories and comment",
                 Entry("Klossbana", "/opt/K/klossbana", "/opt/K/", TargetKind::Program, "/opt/K/k.png",
                       "Game;ArcadeGame;", "Slå sönder tegel"),
                 "Name=Klossbana\nComment=Slå sönder tegel\nExec=sh -c \"exec ./klossbana\"\nPath=/opt/K/\n"
                 "StartupWMClass=klossbana\nIcon=/opt/K/k.png\nCategories=Game;ArcadeGame;\n"},
        TextCase{"comment on a link, its line breaks escaped",
                 Entry("L", "mailto:a@b.se", "", TargetKind::Url, "", "", "två\nrader\r\\"),
                 "Name=L\nComment=två\\nrader\\r\\\\\nExec=xdg-open \"mailto:a@b.se\"\n"},
        TextCase{"an invalid category list gives no line",
                 Entry("L", "mailto:a@b.se", "", TargetKind::Url, "", "Game;Spel;", " kommentar"),
                 "Name=L\nComment=\\skommentar\nExec=xdg-open \"mailto:a@b.se\"\n"},
        // The validators warn of a tooltip that repeats the name, ignoring the case of ASCII letters.
        TextCase{"comment equal to the name", Entry("Klossbana", "mailto:a@b.se", "", TargetKind::Url, "", "", "Klossbana"),
                 "Name=Klossbana\nExec=xdg-open \"mailto:a@b.se\"\n"},
        TextCase{"comment differing in ASCII case only",
                 Entry("Klossbana", "mailto:a@b.se", "", TargetKind::Url, "", "", "KLOSSBANA"),
                 "Name=Klossbana\nExec=xdg-open \"mailto:a@b.se\"\n"},
        TextCase{"comment equal to the program's name standing in for none",
                 Entry("", "/opt/K/spel", "/opt/K/", TargetKind::Program, "", "", "spel"),
                 "Name=spel\nExec=sh -c \"exec ./spel\"\nPath=/opt/K/\nStartupWMClass=spel\n"},
        TextCase{"comment equal to the name but for its leading blank",
                 Entry(" Spel", "mailto:a@b.se", "", TargetKind::Url, "", "", " spel"),
                 "Name=\\sSpel\nExec=xdg-open \"mailto:a@b.se\"\n"},
        TextCase{"comment differing in non-ASCII case is kept",
                 Entry("Åäö", "mailto:a@b.se", "", TargetKind::Url, "", "", "åäö"),
                 "Name=Åäö\nComment=åäö\nExec=xdg-open \"mailto:a@b.se\"\n"},
        // What the format has no escape for: control characters go, broken UTF-8 reads as 1252.
        TextCase{"control characters in the name and comment",
                 Entry("Kloss\x01" "bana\x7F", "mailto:a@b.se", "", TargetKind::Url, "", "", "Slå\x1B[1m sönder"),
                 "Name=Klossbana\nComment=Slå[1m sönder\nExec=xdg-open \"mailto:a@b.se\"\n"},
        TextCase{"invalid UTF-8 in the name and comment",
                 Entry("Spel\xE9", "mailto:a@b.se", "", TargetKind::Url, "", "", "f\xF6r \xC3"),
                 "Name=Spelé\nComment=för Ã\nExec=xdg-open \"mailto:a@b.se\"\n"},
        TextCase{"a name of nothing but control characters: the target's",
                 Entry("\x01\x02", "/opt/K/spel", "/opt/K/", TargetKind::Program),
                 "Name=spel\nExec=sh -c \"exec ./spel\"\nPath=/opt/K/\nStartupWMClass=spel\n"},
        TextCase{"an icon path the entry cannot hold is left out",
                 Entry("K", "/opt/K/k", "/opt/K/", TargetKind::Program, "/opt/K/ikon\x01.png"),
                 "Name=K\nExec=sh -c \"exec ./k\"\nPath=/opt/K/\nStartupWMClass=k\n"}));

// What an entry can carry as it is: valid UTF-8, and of the control characters only those
// the format escapes.
TEST(MenuEntry, EntryCanHold) {
  // Tab, line feed and carriage return are held, the other control characters in the table are
  // not. The broken UTF-8 rows each fail for a different reason, so a check that only looks for
  // high bytes or only counts continuation bytes would miss some of them.
  struct Case {
    // A std::string and not a char pointer, because the last row has a zero byte inside. Its
    // explicit length of 4 counts '/', 'a', the zero and 'b'; without it the text would end at
    // "/a", which an entry can hold.
    std::string text;
    bool held;
  } cases[] = {
      {"/home/jörgen/.local/opt/Klossbana", true},
      {"", true},
      {"rad\tett\nrad\rtvå", true},
      {"/home/j\xF6rgen", false},       // Latin-1
      {"/home/j\xC3", false},           // a cut letter
      {"/a\xC0\xAF", false},            // an overlong '/'
      {"/a\xED\xA0\x80", false},        // a surrogate
      {"/a\x80", false},                // a stray continuation byte
      {"/spel\x1B[31m", false},
      {"/spel\x7F", false},
      {std::string("/a\0b", 4), false},
  };
  // PrintToString writes the control characters and broken bytes as escapes, so a failing row can
  // be read in the log.
  for (const Case& c : cases) EXPECT_EQ(inst::EntryCanHold(c.text), c.held) << testing::PrintToString(c.text);
}

// Two passes pile up here. A '$' becomes \$ by the quoting and \\$ by the string escaping, and a
// single backslash becomes two and then four. The characters ; | & need only the surrounding
// double quotes and come through as they are.
TEST(MenuEntry, QuotingForExec) {
  // Quoted for Exec, then escaped as a string value: $ ` " \ take a backslash, % doubles.
  EXPECT_EQ(inst::QuoteExecArgument("/a b/$x`y\"z\\w%u;|&"), "\"/a b/\\\\$x\\\\`y\\\\\"z\\\\\\\\w%%u;|&\"");
}

// The list is tidied or refused as a whole. Empty parts and repeats are dropped and a missing last
// ';' is added, but one bad name empties the result, even beside a good one: "Game;Spel;" gives
// "". Names are matched with their case and blanks, so "game;" and "Game; ArcadeGame;" are refused
// too. "Audio;" is refused alone yet kept after "AudioVideo;".
TEST(MenuEntry, CategoryLists) {
  struct Case {
    // An empty list means that the entry gets no Categories line.
    std::string text, list;
  } cases[] = {
      {"Game;ArcadeGame;", "Game;ArcadeGame;"},
      {"Game;ArcadeGame", "Game;ArcadeGame;"},
      {"Game;;ArcadeGame;;", "Game;ArcadeGame;"},
      {"Game;Game;", "Game;"},
      {"X-Klossbana;Game", "X-Klossbana;Game;"},
      {"AudioVideo;Audio;", "AudioVideo;Audio;"},
      {"", ""},
      {";", ""},
      {";;;", ""},
      {"Game; ArcadeGame;", ""},
      {"Game;Arcade Game;", ""},
      {"game;", ""},
      {"Game;Spel;", ""},
      {"Game\nArcadeGame", ""},
      {"Game;\\n;", ""},
      {"Game;Screensaver;", ""},
      {"Audio;", ""},
      {"X-;", ""},
      {"X-a;b;", ""},
      {"X-å;", ""},
      {"Game=Arcade", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(inst::CategoryList(c.text), c.list) << c.text;
}

// The kind follows from what is on the disk, unless the target is a link. A path that does not
// exist counts as a document, and an empty target as a link.
TEST(MenuEntry, TargetKinds) {
  TempDir dir;
  // Executable, unlike the text file after it, which has mode 0644.
  insttest::WriteFile(dir / "program", "#!/bin/sh\n", 0755);
  insttest::WriteFile(dir / "readme.txt", "text", 0644);
  // A folder normally has its execute bits set as well, so a test of the permissions alone would
  // take it for a program. The pipe made next guards another trap: opening it for reading, just to
  // look inside, would block until somebody writes to it.
  std::filesystem::create_directory(dir / "folder");
  ::mkfifo((dir / "pipe").c_str(), 0600);
  // The paths point into the scratch folder, so the rows must be checked while dir is still alive.
  struct Case {
    std::string target;
    TargetKind kind;
  } cases[] = {
      {dir / "program", TargetKind::Program},
      {"/bin/sh", TargetKind::Program},
      {dir / "readme.txt", TargetKind::Document},
      {dir / "folder", TargetKind::Document},
      {dir / "pipe", TargetKind::Document},
      {dir / "absent", TargetKind::Document},
      {"mailto:klossbana@example.org", TargetKind::Url},
      {"http://example.org/", TargetKind::Url},
      {"spel:v2", TargetKind::Url},
      {"", TargetKind::Url},
  };
  for (const Case& c : cases) EXPECT_EQ(inst::ClassifyTarget(c.target), c.kind) << c.target;
}

// GLib (which GNOME's, Cinnamon's and Budgie's menus start entries with) runs the program
// itself, whatever its path holds.
TEST(MenuEntry, GLibStartsTheProgram) {
  if (!HaveTool("gio")) GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
  TempDir dir;
  // Folder and file name, kept apart because they reach the entry by different ways: the folder
  // through Path, the name through the shell command in Exec. The first rows vary the one, the
  // last rows the other.
  const std::pair<std::string, std::string> programs[] = {
      {"K", "spel"}, {"100%d/K", "spel"}, {"a=b 100%/K", "spel"}, {"a=b/K", "spel"}, {"100% $x `y`/K", "spel"},
      {"K", "100%"}, {"K", "it's \\ \"$x\" 50%d"}, {"K", "spel å"}};
  // Numbers the entry files, so that their own names stay plain however awkward the program's name
  // is.
  int i = 0;
  for (const auto& [folder, name] : programs) {
    // Several rows share the folder "K"; a folder that is already there is no error.
    std::filesystem::create_directories(dir / folder);
    const std::string program = dir / (folder + "/" + name);
    // The script leaves a marker beside itself. The entry starts it as ./name, so $0 is relative,
    // and the marker lands where the test looks only if the working folder was set from Path as
    // well.
    insttest::WriteFile(program, "#!/bin/sh\ntouch \"$0.ran\"\n", 0755);
    const std::string file = dir / ("entry" + std::to_string(i++) + ".desktop");
    insttest::WriteFile(file,
                        inst::DesktopEntryText(Entry("Spel", program, dir / (folder + "/"), TargetKind::Program)));
    // The single quotes protect only the path of the entry file. The names under test are inside
    // that file and never pass through this command line.
    const CommandResult run = RunCommand("gio launch '" + file + "'");
    EXPECT_EQ(run.status, 0) << program << "\n" << run.output;
    bool ran = false;
    // A status of 0 says that the launch went through, not that the script has finished, so the
    // marker is polled for: at most 100 waits of 50 ms, about five seconds, and no longer than
    // needed.
    for (int wait = 0; wait < 100 && !ran; ++wait) {
      ran = std::filesystem::exists(program + ".ran");
      if (!ran) ::usleep(50'000);
    }
    EXPECT_TRUE(ran) << program << ": the program did not run\n" << insttest::ReadFile(file) << run.output;
  }
}

// desktop-file-validate is what distributions check entries with: every entry the
// installer can write passes it without a word.
TEST(MenuEntry, ValidatorAcceptsAwkwardEntries) {
  if (!HaveTool("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed";
  TempDir dir;
  // Not const, as the category lists are added below. The targets and icons are only text here and
  // are never created; the scratch folder just holds the entry files.
  std::vector<inst::MenuEntry> cases = {
      Entry("Klossbana", dir / "K/klossbana", dir / "K/", TargetKind::Program, dir / "K/klossbana-48.png",
            "Game;ArcadeGame;", "Slå sönder tegelväggar"),
      Entry(" Spel; med $konstiga \"tecken\" & % \\ åäö", dir / "a b/$x`y\"z\\w%u;|&", dir / "a b/",
            TargetKind::Program, "", "Game;;", "rad 1\nrad 2\t\\"),
      Entry("Procent", dir / "100%d/K/klossbana", dir / "100%d/K/", TargetKind::Program),
      Entry("Procent och lika med", dir / "a=b 100%/K/klossbana", dir / "a=b 100%/K/", TargetKind::Program),
      Entry("Åäö", dir / "K/spelå\tmed\ntecken", dir / "K/", TargetKind::Program),
      Entry("Läs mig", dir / "K/läs mig & 100%.txt", dir / "K/", TargetKind::Document,
            dir / "K/ikon med blank.png", "Game;Spel;", "Kommentar"),
      Entry("Kontakt", "mailto:klossbana@example.org", "", TargetKind::Url, "", ";", ""),
      Entry("Klossbana", dir / "K/klossbana", dir / "K/", TargetKind::Program, "", "Game;", "klossbana"),
      Entry("", dir / "K/spel", dir / "K/", TargetKind::Program, "", "", "Spel"),
      Entry("Kloss\x01" "bana\xE9\x7F", dir / "K/k", dir / "K/", TargetKind::Program, dir / "K/ikon\x1B.png", "",
            "Slå\x1B[1m s\xF6nder\x0B"),
  };
  // Every registered category on its own (Audio and Video beside AudioVideo).
  for (const char* category :
       {"AudioVideo;Audio;Video;", "Development;Building;Debugger;IDE;GUIDesigner;Profiling;RevisionControl;"
                                   "Translation;WebDevelopment;",
        "Office;Calendar;ContactManagement;Database;Dictionary;Chart;Email;Finance;FlowChart;PDA;"
        "ProjectManagement;Presentation;Spreadsheet;WordProcessor;",
        "Graphics;2DGraphics;VectorGraphics;RasterGraphics;3DGraphics;Scanning;OCR;Photography;Publishing;"
        "Viewer;",
        "Utility;TextTools;Archiving;Compression;FileTools;Calculator;Clock;TextEditor;Accessibility;",
        "Settings;DesktopSettings;HardwareSettings;Printing;PackageManager;Security;",
        "Network;Dialup;InstantMessaging;Chat;IRCClient;Feed;FileTransfer;HamRadio;News;P2P;RemoteAccess;"
        "Telephony;VideoConference;WebBrowser;",
        "AudioVideo;Midi;Mixer;Sequencer;Tuner;TV;AudioVideoEditing;Player;Recorder;DiscBurning;Music;",
        "Game;ActionGame;AdventureGame;ArcadeGame;BoardGame;BlocksGame;CardGame;KidsGame;LogicGame;"
        "RolePlaying;Shooter;Simulation;SportsGame;StrategyGame;Amusement;Emulator;Sports;",
        "Education;Science;Art;Construction;Languages;ArtificialIntelligence;Astronomy;Biology;Chemistry;"
        "ComputerScience;DataVisualization;Economy;Electricity;Geography;Geology;Geoscience;History;"
        "Humanities;ImageProcessing;Literature;Maps;Math;NumericalAnalysis;MedicalSoftware;Physics;Robotics;"
        "Spirituality;ParallelComputing;Electronics;Engineering;",
        "System;Emulator;FileManager;TerminalEmulator;Filesystem;Monitor;TelephonyTools;Documentation;Adult;"
        "Core;KDE;GNOME;XFCE;GTK;Qt;Motif;Java;ConsoleOnly;X-Klossbana;"}) {
    // The list must come back unchanged. A refused list would leave the entry without a Categories
    // line, and the validator would then pass it without having seen a single category.
    ASSERT_EQ(inst::CategoryList(category), category);
    cases.push_back(Entry("Kategorier", dir / "K/k", dir / "K/", TargetKind::Program, "", category, "k"));
  }
  int i = 0;
  for (const inst::MenuEntry& c : cases) {
    const std::string file = dir / ("entry" + std::to_string(i++) + ".desktop");
    insttest::WriteFile(file, inst::DesktopEntryText(c));
    const CommandResult run = RunCommand("desktop-file-validate '" + file + "'");
    // The status is not enough by itself, since a warning can come with status 0; the output is
    // therefore searched as well.
    EXPECT_EQ(run.status, 0) << c.Name << "\n" << run.output << insttest::ReadFile(file);
    // Hints (a category that could have a companion) are advice, not faults.
    std::string faults;
    // Goes through the output line by line and keeps what is not a hint. With "a: hint: x\nb:
    // warning: y" only the second line is kept. Empty output skips the loop and leaves no faults.
    for (std::size_t at = 0; at < run.output.size();) {
      std::size_t end = run.output.find('\n', at);
      // The last line may lack its line break; it then runs to the end of the output.
      if (end == std::string::npos) end = run.output.size();
      const std::string line = run.output.substr(at, end - at);
      if (line.find(": hint: ") == std::string::npos) faults += line + "\n";
      // Steps over the line break. Without the + 1 the search would find the same break again and
      // the loop would never end.
      at = end + 1;
    }
    EXPECT_EQ(faults, "") << c.Name << "\n" << insttest::ReadFile(file);
  }
}

}  // namespace
