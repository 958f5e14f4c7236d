// Whole games through the window's event source: keys and mouse releases are queued and
// handled as the message loop would, with frame ticks between them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GameRig.h"

namespace kloss::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Builds the text of a level file: seven rows of 15 digits, each ended by CR LF. A missing or
// empty row becomes 15 zeros, so a scenario names just the rows it needs.
std::string Level(const Strings& rows) {
  std::string text;
  for (int r = 0; r < 7; ++r) {
    const bool given = r < static_cast<int>(rows.size()) && !rows[r].empty();
    text += (given ? rows[r] : std::string(15, '0')) + "\r\n";
  }
  return text;
}

// One brick of strength 1 in row 6, column 2: a left serve from x 300 strikes it on tick 48.
const std::string kOneBrick = Level({"", "", "", "", "", "", "001000000000000"});
const std::string kStrongRow = Level({"999999999999999"});
// Three full rows of 15, the 45 bricks that the first scenario expects after moving on.
const std::string kFull = Level({"111111111111111", "222222222222222", "333333333333333"});

// Plays one game on its own rig. Key and Mouse go through the event queue, while Tick calls the
// timer handler directly, so no real time passes.
struct Driver {
  GameRig rig;
  fs::path folder;

  // A queued window event, handled at once as the message loop would between ticks.
  void Event(std::function<void()> e) {
    rig.media.Post(std::move(e));
    rig.media.ProcessMessages();
  }
  void Key(char key) {
    // The key is captured by value because the queue keeps the function. The handler takes a
    // char&, so it gets a local copy that it may change.
    Event([this, key] {
      char k = key;
      rig.form.FormKeyPress(k);
    });
  }
  void Mouse(MouseButton button, int x) {
    // The position travels through the pointer, which must be set before the release is handled;
    // the coordinates passed to DDMouseUp are just zeros.
    rig.media.pointer = {x, 300};
    Event([this, button] { rig.form.DDMouseUp(button, 0, 0); });
  }
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) rig.form.DXTimerTimer(1);
  }
  // Ticks until the condition holds; false when it never does within `limit` ticks.
  bool TickUntil(const std::function<bool()>& done, int limit = 5000) {
    // The condition is tested before each tick, so the game stops on the very tick that made it
    // true, and a condition that already holds costs no tick.
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Tick();
    }
    return done();
  }
  int Count(const std::string& sound) const {
    return static_cast<int>(std::count(rig.media.sounds.begin(), rig.media.sounds.end(), sound));
  }
  bool Shown(const std::string& text) const {
    // One local list gives begin and end of the same vector.
    const Strings texts = rig.Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

// One row of the table. `files` pairs names with contents and is written before `play` runs;
// `check` then looks at the state left behind. An ASSERT inside either function leaves only that
// function, so `check` runs even after a failed `play`.
struct Scenario {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  std::function<void(Driver&)> play;
  std::function<void(Driver&)> check;
};

TEST(Scenario, Table) {
  const Scenario scenarios[] = {
      {"clear a level and go on to the next file with ball and bat at 320",
       {{"a.lvl", kOneBrick}, {"b.lvl", kFull}},
       [](Driver& d) {
         d.Key('1');
         // The release has to follow the key, since it serves only while the game is in gsServing.
         d.Mouse(MouseButton::Left, 300);
         ASSERT_TRUE(d.TickUntil([&] { return d.rig.form.LevelIndex == 1; }));
       },
       [](Driver& d) {
         TForm1& f = d.rig.form;
         EXPECT_EQ(f.GameState, gsServing);
         EXPECT_EQ(f.BallX, 320);
         EXPECT_EQ(f.BallY, 395);
         EXPECT_EQ(f.BatX, 320);
         EXPECT_TRUE(d.Shown("Laddar nivå 2, vänta..."));
         EXPECT_EQ(f.BricksLeft, 45);
         // One intro for each of the two levels set up.
         EXPECT_EQ(d.Count(kIntroSound), 2);
         EXPECT_EQ(d.Count(kGameOverSound), 0);
       }},
      {"clear the last file and return to the menu",
       {{"a.lvl", kOneBrick}},
       [](Driver& d) {
         d.Key('1');
         d.Mouse(MouseButton::Left, 300);
         ASSERT_TRUE(d.TickUntil([&] { return d.rig.form.GameState == gsMenu; }));
       },
       [](Driver& d) {
         TForm1& f = d.rig.form;
         EXPECT_EQ(f.LevelIndex, 0);
         EXPECT_EQ(f.BricksLeft, 0);
         // Struck at (112, 160) with side byte 2: turned down-left and moved once more.
         EXPECT_EQ(f.BallX, 108);
         // The ball starts at (300, 395) and moves 4 left and 5 up a tick, so 47 moves bring it to
         // (300 - 188, 395 - 235) = (112, 160). The move after the strike goes 4 left and 5 down.
         EXPECT_EQ(f.BallY, 165);
         EXPECT_EQ(d.rig.Texts().back(), "9. Avsluta");  // the menu on that same tick
         EXPECT_EQ(d.Count(kGameOverSound), 0);
       }},
      {"clear a random level",
       {{"a.lvl", kOneBrick}, {"b.lvl", kFull}},
       [](Driver& d) {
         // A fixed seed makes the generated level the same on each run.
         d.rig.form.LevelRandom.Seed(7);
         d.Key('2');
         // Keep one brick of the generated level, in the path of a left serve from 300.
         d.rig.SetGrid({"", "", "", "", "", "", "001000000000000"});
         d.Mouse(MouseButton::Left, 300);
         ASSERT_TRUE(d.TickUntil([&] { return d.rig.form.GameState == gsMenu; }));
       },
       [](Driver& d) {
         EXPECT_TRUE(d.rig.form.RandomLevel);
         // The index stays at 0 although a second file exists: clearing a random level does not
         // advance through the files.
         EXPECT_EQ(d.rig.form.LevelIndex, 0);
         EXPECT_FALSE(d.Shown("Laddar nivå 1, vänta..."));
         EXPECT_EQ(d.Count(kIntroSound), 1);
       }},
      {"lose the ball and replay the same level with 1",
       {{"a.lvl", kOneBrick}, {"b.lvl", kStrongRow}, {"c.lvl", kFull}},
       [](Driver& d) {
         // Key 1 loads the file at LevelIndex, so the game starts at b.lvl, and the replay must
         // come back to it and not to the first file.
         d.rig.form.LevelIndex = 1;
         d.Key('1');
         d.Mouse(MouseButton::Right, 600);
         d.rig.media.pointer = {10, 0};  // the bat waits at the far left
         ASSERT_TRUE(d.TickUntil([&] { return d.rig.form.GameState == gsMenu; }));
         // The loss is checked here because the second key 1 below sets the level up again before
         // `check` runs.
         EXPECT_EQ(d.Count(kGameOverSound), 1);
         EXPECT_EQ(d.rig.form.BallY, 395);
         // Emptied so that the first text seen in `check` belongs to the replay.
         d.rig.media.canvas.texts.clear();
         d.Key('1');
       },
       [](Driver& d) {
         EXPECT_EQ(d.rig.Texts().front(), "Laddar nivå 2, vänta...");
         EXPECT_EQ(d.rig.form.LevelIndex, 1);
         EXPECT_EQ(d.rig.form.GameState, gsServing);
         EXPECT_EQ(d.rig.form.BricksLeft, 15);
       }},
      {"any key during play returns to the menu without GameOver",
       {{"a.lvl", kOneBrick}},
       [](Driver& d) {
         d.Key('1');
         d.Mouse(MouseButton::Left, 300);
         d.Tick(5);
         d.Key('a');
         // Ticks go on in the menu, but the ball must stay where the key stopped it.
         d.Tick(3);
       },
       [](Driver& d) {
         TForm1& f = d.rig.form;
         EXPECT_EQ(f.GameState, gsMenu);
         EXPECT_EQ(d.Count(kGameOverSound), 0);
         EXPECT_EQ(f.BallX, 280);  // five moves of 4 and 5, then it rests
         EXPECT_EQ(f.BallY, 370);
         EXPECT_EQ(f.BricksLeft, 1);
         EXPECT_FALSE(d.rig.media.closed);
       }},
      {"mouse releases outside serving are ignored",
       {{"a.lvl", kOneBrick}},
       [](Driver& d) {
         d.Mouse(MouseButton::Left, 100);  // in the menu
         EXPECT_EQ(d.rig.form.GameState, gsMenu);
         // During the set-up's waits (loading, then back in the menu after a key).
         d.rig.media.Post([&d] { d.rig.form.DDMouseUp(MouseButton::Left, 0, 0); });
         d.rig.PostKey('x');
         d.rig.media.Post([&d] { d.rig.form.DDMouseUp(MouseButton::Right, 0, 0); });
         d.Key('1');
         EXPECT_EQ(d.rig.form.GameState, gsServing);
         // A served ball has a direction, 9 for the left serve below, so 0 shows that no release
         // has served it yet.
         EXPECT_EQ(d.rig.form.BallDirection, 0);
         d.Mouse(MouseButton::Left, 300);
         d.Tick(2);
         d.Mouse(MouseButton::Right, 500);  // during play
       },
       [](Driver& d) {
         EXPECT_EQ(d.rig.form.GameState, gsPlaying);
         EXPECT_EQ(d.rig.form.BallDirection, 9);
         // Two moves of 4 from 300. The right release at 500 changed neither the position nor the
         // direction.
         EXPECT_EQ(d.rig.form.BallX, 292);
       }},
      {"Esc in the menu ends the program", {},
       [](Driver& d) {
         // The state is set directly, since this scenario has no level file to start a game with.
         // The first Esc only leaves play; the second, in the menu, closes the window.
         d.rig.form.GameState = gsPlaying;
         d.Key('\x1b');
         EXPECT_FALSE(d.rig.media.closed);
         EXPECT_EQ(d.rig.form.GameState, gsMenu);
         d.Key('\x1b');
       },
       [](Driver& d) { EXPECT_TRUE(d.rig.media.closed); }},
      {"1 with no level files shows the error and stays in the menu", {},
       [](Driver& d) { d.Key('1'); d.Tick(); },
       [](Driver& d) {
         EXPECT_TRUE(d.Shown("Fel vid laddning!"));
         EXPECT_EQ(d.rig.form.GameState, gsMenu);
         // The error comes first, so no loading text was drawn before it, and the menu's last line
         // follows on the next tick.
         EXPECT_EQ(d.rig.Texts().front(), "Fel vid laddning!");
         EXPECT_EQ(d.rig.Texts().back(), "9. Avsluta");
       }},
      {"a level file removed after start-up ends at the menu",
       {{"a.lvl", kOneBrick}, {"b.lvl", kFull}},
       [](Driver& d) {
         d.Key('1');
         // The list of files was made before `play`, so b.lvl is still in it and fails only when
         // the game tries to load it.
         fs::remove(d.folder / "b.lvl");
         d.Mouse(MouseButton::Left, 300);
         // Waits for the index and not for the menu: the index moves on to 1 even though loading
         // that file fails.
         ASSERT_TRUE(d.TickUntil([&] { return d.rig.form.LevelIndex == 1; }));
       },
       [](Driver& d) {
         EXPECT_EQ(d.rig.form.GameState, gsMenu);
         EXPECT_TRUE(d.Shown("Fel vid laddning!"));
         EXPECT_EQ(d.rig.Texts().back(), "9. Avsluta");
       }},
  };

  for (const Scenario& s : scenarios) {
    // Names the scenario in each failure, as the checks sit in functions shared by one loop.
    SCOPED_TRACE(s.name);
    Driver d;
    // mkdtemp replaces the six X's in place, so it needs a string it can write to.
    std::string pattern = (fs::temp_directory_path() / "kloss-scenario-XXXXXX").string();
    d.folder = ::mkdtemp(pattern.data());
    // Binary mode keeps the CR LF ends as written. Each stream is a temporary that closes at the
    // end of its statement, so the files are complete before they are searched for.
    for (const auto& [name, text] : s.files) std::ofstream(d.folder / name, std::ios::binary) << text;
    d.rig.media.folder = d.folder.string() + "/";
    // Must come after the files are written and the folder is set, because the list of levels is
    // made here.
    d.rig.form.FindLevelFiles();
    s.play(d);
    s.check(d);
    fs::remove_all(d.folder);
  }
}

}  // namespace
}  // namespace kloss::test
