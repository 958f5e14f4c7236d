/*
 * Follows a level from its bytes to the drawn bricks: parsing the text, setting up the form from a
 * file or from the random generator, the timed waits between the messages, drawing, and listing
 * the level files of a folder. The parser tests work on strings in memory, while the set-up tests
 * write real files into a temporary folder and point the rig's media at it. A good set-up ends in
 * gsServing with grid and counters filled, a bad file ends in gsMenu with the old grid kept and
 * the counters at 0. Time is the fake media's clock, so the waits can be checked to the
 * millisecond.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "GameRig.h"
#include "LevelFile.h"

namespace kloss::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const std::string kRow0 = "123456789012345";
// The rows differ from each other except where a test does not care, so swapped or skipped rows
// are noticed. Row 0 holds each digit from 0 to 9, and the zeros keep the brick count below the
// 105 cells of the grid.
const Strings kLevel = {kRow0, "000000000000000", "111111111111111", "222222222222222",
                        "333333333333333", "987654321098765", "300000000000003"};

// The line end also follows the last row, so a case that wants none there has to cut it off again,
// two bytes for CRLF.
std::string Join(const Strings& rows, const std::string& end) {
  std::string out;
  for (const auto& r : rows) out += r + end;
  return out;
}

std::optional<LevelCells> Parse(const std::string& text) {
  return ParseLevel(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Turns cells back into digit strings, the form of kLevel, so that a mismatch prints as readable
// rows. It relies on cell values of 0 to 9.
Strings Rows(const LevelCells& cells) {
  Strings rows;
  for (const auto& row : cells) {
    std::string line;
    for (uint8_t v : row) line += static_cast<char>('0' + v);
    rows.push_back(line);
  }
  return rows;
}

// A fresh folder that is removed again at the end of the test.
struct TempFolder {
  fs::path path;
  TempFolder() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string and not a
    // temporary or a literal.
    std::string pattern = (fs::temp_directory_path() / "kloss-levels-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    // With an error code remove_all reports a failure instead of throwing, which would end the
    // program if it left a destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string Folder() const { return path.string() + "/"; }
  void Write(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps CR, LF and Ctrl-Z exactly as given. The stream is a temporary, so the file
    // is flushed and closed before Write returns.
    std::ofstream(path / name, std::ios::binary) << bytes;
  }
};

TEST(LevelReader, LineEndsAndLimits) {
  const std::string good = Join(kLevel, "\r\n");
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"CRLF", good},
      {"CR", Join(kLevel, "\r")},
      {"LF", Join(kLevel, "\n")},
      {"mixed ends", kLevel[0] + "\r" + kLevel[1] + "\n" + Join({kLevel.begin() + 2, kLevel.end()}, "\r\n")},
      {"no end after the last row", good.substr(0, good.size() - 2)},
      {"Ctrl-Z after the last row's 15th cell", good.substr(0, good.size() - 2) + "99\x1a" + "xx"},
      {"long rows are cut at 15", Join({kRow0 + "99 comment", kLevel[1] + "x", kLevel[2], kLevel[3], kLevel[4],
                                        kLevel[5], kLevel[6] + "0000000"},
                                       "\r\n")},
      {"extra lines are never read", good + "garbage\r\n\x1a\xff\r\n"},
      {"Ctrl-Z after the seventh row", good + "\x1a"},
  };
  // All these texts must give the very same grid: only the first 15 characters of the first seven
  // lines count.
  for (const auto& c : cases) {
    const auto cells = Parse(c.text);
    ASSERT_TRUE(cells) << c.what;
    EXPECT_EQ(Rows(*cells), kLevel) << c.what;
  }
}

TEST(LevelReader, MalformedTextsAreRejected) {
  // A row with its CRLF takes 17 bytes, so offset 3 * 17 + 5 = 56 lies five cells into the fourth
  // row, and a Ctrl-Z there leaves that row too short. The high byte 0xb9 is '9' (0x39) with the
  // top bit set, so a reader that dropped that bit would wrongly accept it.
  const std::string good = Join(kLevel, "\r\n");
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"six rows", Join({kLevel.begin(), kLevel.begin() + 6}, "\r\n")},
      {"six rows and an empty seventh", Join({kLevel.begin(), kLevel.begin() + 6}, "\r\n") + "\r\n"},
      {"a row of 14", Join({kLevel[0], kLevel[1], "00000000000000", kLevel[3], kLevel[4], kLevel[5], kLevel[6]}, "\r\n")},
      {"a letter", Join({kLevel[0], "0000000a0000000", kLevel[2], kLevel[3], kLevel[4], kLevel[5], kLevel[6]}, "\r\n")},
      {"a blank inside the first 15", Join({kLevel[0], kLevel[1], kLevel[2], "1111111 1111111", kLevel[4], kLevel[5], kLevel[6]}, "\r\n")},
      {"Ctrl-Z inside a row", good.substr(0, 3 * 17 + 5) + "\x1a" + good.substr(3 * 17 + 5)},
      {"Ctrl-Z before the seventh row", Join({kLevel.begin(), kLevel.begin() + 6}, "\r\n") + "\r\n\x1a" + kLevel[6]},
      {"CR CR LF is an empty line", kLevel[0] + "\r\r\n" + Join({kLevel.begin() + 1, kLevel.end()}, "\r\n")},
      {"LF CR is two line ends", kLevel[0] + "\n\r" + Join({kLevel.begin() + 1, kLevel.end()}, "\r\n")},
      {"a NUL byte", std::string(kRow0.data(), 4) + std::string(1, '\0') + good.substr(5)},
      {"high bytes", "\xb9" + good.substr(1)},
  };
  for (const auto& c : cases) EXPECT_FALSE(Parse(c.text)) << c.what;
}

TEST(LevelReader, FeedingInPiecesGivesTheSameResult) {
  // A CR at the end of one read and its LF at the start of the next must still pair up.
  const Strings texts = {Join(kLevel, "\r\n"), Join(kLevel, "\r"), kLevel[0] + "\r\r\n" + Join(kLevel, "\r\n")};
  // The third text has an empty second line and is rejected as a whole, so the pieces must also
  // agree on failure.
  for (const auto& text : texts) {
    const auto whole = Parse(text);
    // Both ends are included, so either piece can be empty; an empty first piece must not make
    // Feed return false, or the rest would never be fed.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      LevelParser parser;
      const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
      if (parser.Feed(bytes, cut)) parser.Feed(bytes + cut, text.size() - cut);
      const auto pieces = parser.Finish();
      ASSERT_EQ(pieces.has_value(), whole.has_value()) << "cut " << cut;
      if (whole) {
        EXPECT_EQ(*pieces, *whole) << "cut " << cut;
      }
    }
  }
}

class LevelSetUp : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.media.folder = folder.Folder();
    // Whatever the grid held before must survive a failed set-up.
    rig.SetGrid({"999999999999999", "999999999999999"});
    // The two counters differ and are not 0, so a reset to 0 and a mix-up of the two can both be
    // seen.
    rig.form.BrickCount = 7;
    rig.form.BricksLeft = 5;
  }
  TempFolder folder;
  GameRig rig;
};

TEST_F(LevelSetUp, FromAFile) {
  folder.Write("one.lvl", Join(kLevel, "\r\n"));
  rig.form.LevelIndex = 0;
  rig.form.InitieraNyttSpel("one.lvl");
  EXPECT_EQ(rig.Texts(), (Strings{"Laddar nivå 1, vänta...", "Banan laddad, initierar..."}));
  EXPECT_EQ(rig.Strengths(), kLevel);
  EXPECT_EQ(rig.form.BrickCount, 75);  // 14 + 0 + 3 * 15 + 14 + 2
  EXPECT_EQ(rig.form.BricksLeft, 75);
  EXPECT_EQ(rig.form.GameState, gsServing);
  EXPECT_EQ(rig.media.sounds, Strings{kIntroSound});
  // 91 slices of 33 ms make 3003, and 31 make 1023, since 30 slices are only 990.
  EXPECT_EQ(rig.media.slept, 3003u + 1023u);  // 33 ms slices until more than 3000, then 1000
  // The last cell of the last row shows that column drives X and row drives Y: 15 + 40 * 14 = 575
  // and 15 + 20 * 6 = 135.
  const TBrick& b = rig.form.Bricks[6][14];
  EXPECT_EQ(b.X, 15 + 40 * 14);
  EXPECT_EQ(b.Y, 15 + 20 * 6);
  EXPECT_EQ(b.Width, 40);
  EXPECT_EQ(b.Height, 20);
  EXPECT_EQ(b.Kind, 3);
  EXPECT_EQ(rig.form.Bricks[0][8].Kind, 9);  // hidden brick: takes nine hits
}

TEST_F(LevelSetUp, TheNumberShownComesFromLevelIndex) {
  folder.Write("x.lvl", Join(kLevel, "\n"));
  for (const auto& [index, text] : {std::pair{0, "Laddar nivå 1, vänta..."}, std::pair{9, "Laddar nivå 10, vänta..."}}) {
    // The texts of the previous round would otherwise still be at the front of the list.
    rig.media.canvas.texts.clear();
    rig.form.LevelIndex = index;
    rig.form.InitieraNyttSpel("x.lvl");
    ASSERT_FALSE(rig.Texts().empty());
    EXPECT_EQ(rig.Texts().front(), text);
  }
}

TEST_F(LevelSetUp, EveryBadFileTakesTheOneFailurePath) {
  const std::string good = Join(kLevel, "\r\n");
  fs::create_directory(folder.path / "folder.lvl");
  // Opening a pipe for reading normally waits for a writer, and none ever comes here.
  ASSERT_EQ(::mkfifo((folder.path / "pipe.lvl").c_str(), 0600), 0);  // must not block the set-up
  folder.Write("six.lvl", Join({kLevel.begin(), kLevel.begin() + 6}, "\r\n"));
  folder.Write("short.lvl", Join({kLevel[0], "0000", kLevel[2], kLevel[3], kLevel[4], kLevel[5], kLevel[6]}, "\r\n"));
  folder.Write("letter.lvl", "x" + good.substr(1));
  folder.Write("empty.lvl", "");
  // 40 bytes are two full rows of 17 and six cells of the third, so the Ctrl-Z cuts that row
  // short.
  folder.Write("ctrlz.lvl", good.substr(0, 40) + "\x1a");
  const char* names[] = {"missing.lvl", "folder.lvl", "pipe.lvl", "six.lvl", "short.lvl", "letter.lvl", "empty.lvl", "ctrlz.lvl"};
  const Strings before = rig.Strengths();
  for (const char* name : names) {
    GameRig& r = rig;
    // One rig serves all the names, so what the previous failure left behind is cleared and the
    // counters are raised again; otherwise their 0 would prove nothing.
    r.media.canvas.texts.clear();
    r.media.sounds.clear();
    r.media.slept = 0;
    r.form.BrickCount = 7;
    r.form.BricksLeft = 5;
    r.form.InitieraNyttSpel(name);
    // The loading message must be absent as well, so the file has to be read and judged before the
    // first text is drawn.
    EXPECT_EQ(r.Texts(), Strings{"Fel vid laddning!"}) << name;
    EXPECT_EQ(r.media.slept, 3003u) << name;
    EXPECT_EQ(r.form.GameState, gsMenu) << name;
    EXPECT_EQ(r.form.BrickCount, 0) << name;
    EXPECT_EQ(r.form.BricksLeft, 0) << name;
    EXPECT_EQ(r.Strengths(), before) << name;
    EXPECT_TRUE(r.media.sounds.empty()) << name;
  }
}

TEST_F(LevelSetUp, AHugeFileIsReadByItsFirstSevenRows) {
  // 16 MB of comment on the first row and 16 MB of lines after the grid.
  std::string text = kLevel[0] + std::string(16 << 20, '7') + "\r\n" + Join({kLevel.begin() + 1, kLevel.end()}, "\r\n");
  text += std::string(16 << 20, '\n');
  folder.Write("big.lvl", text);
  rig.form.InitieraNyttSpel("big.lvl");
  EXPECT_EQ(rig.form.GameState, gsServing);
  EXPECT_EQ(rig.Strengths(), kLevel);
}

TEST_F(LevelSetUp, WithoutADisplayTheWaitsAndTheWorkStillHappen) {
  folder.Write("one.lvl", Join(kLevel, "\r\n"));
  rig.media.ready = false;
  rig.form.InitieraNyttSpel("one.lvl");
  EXPECT_TRUE(rig.Texts().empty());
  EXPECT_EQ(rig.media.presents, 0);
  // The same 3003 + 1023 ms as with a display: drawing is skipped, but not the waiting.
  EXPECT_EQ(rig.media.slept, 4026u);
  EXPECT_EQ(rig.form.GameState, gsServing);
  EXPECT_EQ(rig.Strengths(), kLevel);
}

TEST(Random, FirstDrawsFromAKnownSeed) {
  Random random;
  random.Seed(1);
  std::vector<uint32_t> draws;
  // Below(4) scales the new state down to its top two bits. The first state, 134775814, is less
  // than 2^30, so the first draw is 0.
  for (int i = 0; i < 8; ++i) draws.push_back(random.Below(4));
  // state 1 -> 134775814; 134775814 * 4 >> 32 = 0; next state 2599990111 * 4 >> 32 = 2 ...
  EXPECT_EQ(draws, (std::vector<uint32_t>{0, 3, 0, 1, 2, 1, 0, 1}));
  random.Seed(0);
  EXPECT_EQ(random.Below(1000), 0u);  // state 1: 1000 >> 32
  // State() gives the value after the step, so the state moves on first and is scaled afterwards.
  EXPECT_EQ(random.State(), 1u);
}

TEST_F(LevelSetUp, RandomLevelFromASeed) {
  rig.form.LevelRandom.Seed(1);
  // An empty name selects the generator instead of a file.
  rig.form.InitieraNyttSpel("");
  EXPECT_EQ(rig.Texts(), (Strings{"Genererar nivå, vänta...", "Banan generad, initierar..."}));
  // The first eight cells are the first draws of the generator test above.
  const Strings expected = {"030121011010301", "313123210110311", "031331330002020", "323220223230210",
                            "313223210233200", "332321021301230", "010211022200003"};
  EXPECT_EQ(rig.Strengths(), expected);
  int count = 0;
  for (const auto& row : rig.Strengths())
    for (char ch : row) count += ch != '0';
  EXPECT_EQ(rig.form.BrickCount, count);
  EXPECT_EQ(rig.form.BricksLeft, count);
  EXPECT_EQ(rig.form.GameState, gsServing);
  EXPECT_EQ(rig.media.sounds, Strings{kIntroSound});
  EXPECT_EQ(rig.media.slept, 4026u);
}

TEST_F(LevelSetUp, StatusScreenLooksAsItShould) {
  rig.form.ShowStatusText("Fel vid laddning!");
  const FakeCanvas& c = rig.media.canvas;
  ASSERT_EQ(c.fills.size(), 1u);
  EXPECT_EQ(c.fills[0], (Rect{0, 0, 640, 480}));
  EXPECT_EQ(c.brush, (Rgb{0, 0, 0}));
  EXPECT_EQ(c.texts, std::vector<TextCall>{GameText(20, 200, "Fel vid laddning!", 48)});
  EXPECT_EQ(rig.media.releases, 1);
  EXPECT_EQ(rig.media.presents, 1);
}

// Records the clock at each message pump.
struct PumpRecorder : FakeMedia {
  void ProcessMessages() override {
    // The time is noted before the base class handles the events, so nothing they do can affect
    // it.
    pumps.push_back(clock);
    FakeMedia::ProcessMessages();
  }
  std::vector<uint32_t> pumps;
};

TEST(PumpingDelay, SlicesHandleEventsAndSurviveTheClockWrap) {
  // The second start lies 256 ms before the 32-bit clock wraps, which happens in the eighth slice
  // (8 * 33 = 264); the third wraps in the first slice. The wait must therefore compare the
  // unsigned difference from its start, not an end time.
  for (const uint32_t start : {0u, 0xFFFFFF00u, 0xFFFFFFFFu}) {
    PumpRecorder media;
    TForm1 form(media);
    media.clock = start;
    form.PumpingDelay(1000);
    EXPECT_EQ(media.slept, 1023u) << start;  // ends at the first check past 1000 ms
    ASSERT_EQ(media.pumps.size(), 31u) << start;
    // The subtraction wraps as well, so the expected 33, 66, 99 and so on hold for each start.
    // Events are pumped after each sleep, not before it.
    for (size_t i = 0; i < media.pumps.size(); ++i) EXPECT_EQ(media.pumps[i] - start, 33u * (i + 1));
  }
  PumpRecorder media;
  TForm1 form(media);
  form.PumpingDelay(0);
  EXPECT_EQ(media.pumps.size(), 1u);  // at least one slice
  form.PumpingDelay(33);
  // One slice from the wait of 0 plus two from this one make three pumps.
  EXPECT_EQ(media.pumps.size(), 3u);  // 33 is not more than 33: a second slice
}

TEST_F(LevelSetUp, NestedSetUpInsideTheWait) {
  folder.Write("one.lvl", Join(kLevel, "\r\n"));
  rig.form.LevelFiles = {"one.lvl"};
  rig.form.LevelRandom.Seed(1);
  // During the first wait: a key returns to the menu, '2' starts a random level inside, and
  // during its wait a key and Esc close the window. The level list goes away meanwhile.
  rig.PostKey('x');
  rig.PostKey('2');
  rig.PostKey(' ');
  // Clearing the list destroys the string the outer set-up was started with, while that set-up is
  // still waiting. It must therefore not need the list's own copy of the name after its first
  // wait.
  rig.media.Post([this] {
    rig.form.LevelFiles.clear();
    rig.form.LevelFiles.shrink_to_fit();
  });
  rig.PostKey(27);
  rig.Key('1');
  // The inner set-up runs to its end inside the outer one's first wait, so the outer's second
  // message comes last.
  EXPECT_EQ(rig.Texts(), (Strings{"Laddar nivå 1, vänta...", "Genererar nivå, vänta...", "Banan generad, initierar...",
                                  "Banan laddad, initierar..."}));
  // Closing only ends up as a flag in the fake media; both set-ups still run to their end, which
  // is why the state is gsServing and the intro sound comes twice.
  EXPECT_TRUE(rig.media.closed);
  EXPECT_EQ(rig.form.GameState, gsServing);
  EXPECT_FALSE(rig.form.RandomLevel == false);  // '2' ran last
  // This holds only if the outer set-up writes its cells before it waits; written afterwards, they
  // would replace the inner grid with the file's.
  EXPECT_EQ(rig.Strengths()[0], "030121011010301");  // the inner level's grid stays
  EXPECT_EQ(rig.media.sounds, (Strings{kIntroSound, kIntroSound}));
}

TEST(DrawBricks, DrawsStrengthOneToThreeOpaque) {
  GameRig rig;
  rig.SetGrid({"123045000000000", "000000000000009"});
  // A background of one known value shows where nothing was drawn: strengths 0, 4, 5 and 9 must
  // leave it untouched.
  rig.media.back.Fill(0xFFFF);
  rig.form.DrawBricks(rig.media);
  const Sprite* sprites[] = {rig.form.Brick1Surface, rig.form.Brick2Surface, rig.form.Brick3Surface};
  for (int c = 0; c < kBrickColumns; ++c) {
    for (int r = 0; r < 2; ++r) {
      const TBrick& b = rig.form.Bricks[r][c];
      const Sprite* s = b.Strength >= 1 && b.Strength <= 3 ? sprites[b.Strength - 1] : nullptr;
      for (int y = 0; y < kBrickHeight; ++y) {
        for (int x = 0; x < kBrickWidth; ++x) {
          // Each sprite pixel must arrive as it is, with no colour treated as see-through.
          const uint16_t want = s ? s->Pixels()[y * kBrickWidth + x] : 0xFFFF;
          ASSERT_EQ(rig.media.back.At(b.X + x, b.Y + y), want) << r << "," << c << " at " << x << "," << y;
        }
      }
    }
  }
}

// The names sorted under a given locale; the locale is read at the call, as at start-up.
Strings SortedUnder(const char* locale, Strings names) {
  const char* old = std::getenv("LC_ALL");
  // The value is copied because setenv may invalidate the pointer from getenv; afterwards old only
  // tells whether the variable was set at all.
  const std::string saved = old ? old : "";
  ::setenv("LC_ALL", locale, 1);
  SortLevelNames(names);
  if (old)
    ::setenv("LC_ALL", saved.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
  return names;
}

TEST(FindLevelFiles, OrderIsCaseInsensitiveWithByteOrderTies) {
  // a.lvl stands before A.lvl, so keeping equal names in input order would not be enough: the tie
  // goes to the lower byte, 'A'. Digits compare as characters, which puts level10 before level2.
  const Strings names = {"level2.lvl", "c.LVL", "level10.lvl", "b.lvl", "a.lvl", "A.lvl"};
  for (const char* locale : {"C", "C.UTF-8"}) {
    EXPECT_EQ(SortedUnder(locale, names),
              (Strings{"A.lvl", "a.lvl", "b.lvl", "c.LVL", "level10.lvl", "level2.lvl"}))
        << locale;
  }
}

TEST(FindLevelFiles, ListsRegularFilesAndLinksToThemOnly) {
  TempFolder folder;
  for (const char* name : {"b.lvl", "A.lvl", "c.LVL", ".hidden.lvl", "target.txt", "notes.txt", "lvl", "x.lvlx"})
    folder.Write(name, Join(kLevel, "\r\n"));
  // One digit is no valid level, yet the file must be listed: listing goes by name and kind, not
  // by content.
  folder.Write("readonly.lvl", "1");
  fs::permissions(folder.path / "readonly.lvl", fs::perms::owner_read);
  fs::create_directory(folder.path / "x.lvl");
  ASSERT_EQ(::mkfifo((folder.path / "pipe.lvl").c_str(), 0600), 0);
  fs::create_symlink(folder.path / "gone.txt", folder.path / "dangling.lvl");
  // The link counts under its own name, although its target has another extension.
  fs::create_symlink(folder.path / "target.txt", folder.path / "link.lvl");
  fs::create_directory_symlink(folder.path / "x.lvl", folder.path / "dirlink.lvl");

  GameRig rig;
  rig.media.folder = folder.Folder();
  ::setenv("LC_ALL", "C", 1);
  rig.form.FindLevelFiles();
  ::unsetenv("LC_ALL");
  EXPECT_EQ(rig.form.LevelFiles, (Strings{".hidden.lvl", "A.lvl", "b.lvl", "c.LVL", "link.lvl", "readonly.lvl"}));
}

// A folder that does not exist, or none known at all (""): no levels, and never the files of the
// current directory instead.
TEST(FindLevelFiles, NoFolderGivesNoLevelsNotTheCurrentDirectorys) {
  TempFolder current;
  // A perfectly good level sits in the current directory, so code that fell back to a relative
  // path would find it and fail the test.
  current.Write("a.lvl", Join(kLevel, "\r\n"));
  const fs::path previous = fs::current_path();
  fs::current_path(current.path);
  for (const char* folder : {"/nonexistent-kloss-folder/", ""}) {
    GameRig rig;
    rig.media.folder = folder;
    rig.form.FindLevelFiles();
    EXPECT_TRUE(rig.form.LevelFiles.empty()) << folder;
    rig.form.InitieraNyttSpel("a.lvl");
    EXPECT_EQ(rig.Texts(), Strings{"Fel vid laddning!"}) << folder;
    EXPECT_EQ(rig.form.GameState, gsMenu) << folder;
  }
  // The working directory belongs to the whole process, so later tests depend on this. The checks
  // above are EXPECTs, which do not return early as an ASSERT would, and the folder is left before
  // it is removed.
  fs::current_path(previous);
}

}  // namespace
}  // namespace kloss::test

namespace kloss::test {
namespace {

TEST(ShippedLevels, AtLeastTenAndEveryOneWellFormed) {
  const fs::path folder = fs::path(KLOSS_SOURCE_DIR) / "assets" / "levels";
  const Strings names = ListLevelFiles(folder.string() + "/");
  EXPECT_GE(names.size(), 10u);
  // Set once for the whole collection: at least one shipped level must have a brick of strength 4
  // or more, which DrawBricks does not draw, but not each of them.
  bool hidden = false;
  for (const auto& name : names) {
    const auto cells = ReadLevelFile((folder / name).string());
    ASSERT_TRUE(cells) << name;
    int bricks = 0;
    for (const auto& row : *cells) {
      for (uint8_t v : row) {
        bricks += v != 0;
        hidden = hidden || v >= 4;
      }
    }
    // An empty grid would parse well but leave nothing to hit.
    EXPECT_GT(bricks, 0) << name;
  }
  EXPECT_TRUE(hidden);
}

}  // namespace
}  // namespace kloss::test
