// The SDL layer's pure parts: error box text, frame timer rhythm, the scaled picture, what the
// keyboard types and the program's own folder.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <fstream>
#include <string>
#include <vector>

#include "sdl/ErrorBox.h"
#include "sdl/FrameTimer.h"
#include "sdl/ProgramFolder.h"
#include "sdl/StaleAreas.h"
#include "sdl/Typing.h"
#include "sdl/Viewport.h"

namespace kloss {
namespace {

// Only the last character decides: a letter or digit gets a full stop, so "Error 42" becomes
// "Error 42.", while "16bit)" and "quoted '" keep their ends. Letters outside ASCII count too. In
// UTF-8 "å" ends in the byte 0xA5, which is 165 unsigned but -91 as a signed char, so a comparison
// on signed values would place it below ".". The empty text has no last character to look at and
// stays empty.
TEST(ErrorBox, FullStopFollowsALetterOrDigitOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Cannot open file WallHit.wav", "Cannot open file WallHit.wav."},
      {"Display cannot be set up (640x480 16bit)", "Display cannot be set up (640x480 16bit)"},
      {"Fel vid laddning!", "Fel vid laddning!"},
      {"Already stopped.", "Already stopped."},
      {"Error 42", "Error 42."},
      {"Wave 'Bat' not found", "Wave 'Bat' not found."},
      {"quoted '", "quoted '"},
      {"Banan laddad, vänta", "Banan laddad, vänta."},
      {"Fel på nivå", "Fel på nivå."},  // the last byte of "å" sorts after "."
      {"", ""},
  };
  for (const auto& [message, shown] : cases) EXPECT_EQ(ErrorBoxText(message), shown) << message;
}

TEST(ErrorBox, ADisplayThatCannotBeSetUpAlwaysNamesAReason) {
  // SDL's Wayland driver, for one, refuses a window's pixels without setting an error.
  SDL_ClearError();
  // With SDL's error empty, SdlReason falls back on the text it is given; once SDL_SetError has
  // run, SDL's own text wins over that same fallback.
  EXPECT_EQ(DisplayFailure(SdlReason("no window could be made")), "Display cannot be set up: no window could be made");
  SDL_SetError("Couldn't find matching GLX visual");
  EXPECT_EQ(DisplayFailure(SdlReason("no window could be made")),
            "Display cannot be set up: Couldn't find matching GLX visual");
  // Clearing keeps the GLX text away from the next check, where DisplayFailure gets an empty
  // reason and supplies its own wording.
  SDL_ClearError();
  EXPECT_EQ(DisplayFailure(""), "Display cannot be set up: no reason was given");
}

// Buffers that take turns, each given only what StaleAreas says it lacks, always end up holding
// the whole picture: whatever the order of turns, a buffer added on the way, or frames of many
// areas.
TEST(StaleAreas, EachBufferGivenWhatItLacksHoldsThePicture) {
  constexpr int kW = 24, kH = 16;
  struct Case {
    const char* Name;
    std::vector<size_t> Turns;  // the buffer each frame goes to; one past the last adds a buffer
    int MostAreas;              // areas a frame changes, 1 to this many
  };
  const std::vector<Case> cases = {
      {"two in turn", {0, 1, 0, 1, 0, 1, 0, 1}, 3},
      {"one given back at once", {0, 0, 0, 0, 0}, 3},
      {"a second held for a while", {0, 1, 0, 0, 0, 1, 1, 0}, 2},
      {"a third added", {0, 1, 2, 0, 2, 1, 0, 0, 2}, 3},
      {"frames of many areas", {0, 1, 0, 1, 1, 0}, 40},
  };
  // The fixed seed gives the same areas on every run, so a failure can be repeated. One generator
  // runs through all the cases: adding or reordering a case changes the areas of those after it.
  std::mt19937 random(30);
  for (const Case& c : cases) {
    StaleAreas stale;
    // The picture starts at 0, each frame paints its number plus 1, and a new buffer holds -1, so
    // a pixel left over from an earlier state cannot pass for a fresh one.
    std::vector<int> picture(kW * kH, 0);
    std::vector<std::vector<int>> buffers;
    for (size_t frame = 0; frame < c.Turns.size(); ++frame) {
      std::vector<Rect> areas(1 + random() % c.MostAreas);
      for (Rect& r : areas) {
        const int x = static_cast<int>(random() % kW), y = static_cast<int>(random() % kH);
        // Right and Bottom are exclusive, and each area is at least one pixel and stays inside the
        // picture: with x = 20 the remainder is 0 to 3, so Right is 21 to 24.
        r = Rect{x, y, x + 1 + static_cast<int>(random() % (kW - x)), y + 1 + static_cast<int>(random() % (kH - y))};
        for (int32_t yy = r.Top; yy < r.Bottom; ++yy)
          for (int32_t xx = r.Left; xx < r.Right; ++xx) picture[yy * kW + xx] = static_cast<int>(frame) + 1;
      }
      // Reported before the buffer takes its turn, so Take must include this frame's own areas as
      // well as those missed since the buffer's last turn. In "two in turn", buffer 0 at frame 2
      // needs the areas of frames 1 and 2.
      stale.Changed(areas);
      const size_t turn = c.Turns[frame];
      if (turn == buffers.size()) {
        // Buffers are numbered from 0 in the order they are added, which keeps StaleAreas' numbers
        // equal to the indexes into buffers.
        ASSERT_EQ(stale.AddBuffer(), turn) << c.Name;
        buffers.emplace_back(kW * kH, -1);  // a new buffer holds nothing of the picture
      }
      // Only the areas Take names are copied, so one it forgets leaves old pixels and fails the
      // comparison below. Areas too many would go unnoticed here; the next test covers that.
      for (const Rect& r : stale.Take(turn, Rect{0, 0, kW, kH}))
        for (int32_t yy = r.Top; yy < r.Bottom; ++yy)
          for (int32_t xx = r.Left; xx < r.Right; ++xx) buffers[turn][yy * kW + xx] = picture[yy * kW + xx];
      EXPECT_EQ(buffers[turn], picture) << c.Name << ", frame " << frame;
    }
  }
}

TEST(StaleAreas, ABufferUpToDateIsGivenOnlyTheNewAreas) {
  StaleAreas stale;
  stale.AddBuffer();
  stale.AddBuffer();
  const Rect whole{0, 0, 640, 480};
  EXPECT_EQ(stale.Take(0, whole), std::vector<Rect>{whole});  // new: lacks everything
  EXPECT_EQ(stale.Take(1, whole), std::vector<Rect>{whole});
  stale.Changed({Rect{1, 2, 3, 4}});
  stale.Changed({Rect{5, 6, 7, 8}});
  // Both changes come back in the order they were reported, not merged. Taking empties buffer 0's
  // list, so its next Take gives nothing, while buffer 1 still has both areas waiting.
  EXPECT_EQ(stale.Take(0, whole), (std::vector<Rect>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
  EXPECT_TRUE(stale.Take(0, whole).empty());
  EXPECT_EQ(stale.Take(1, whole), (std::vector<Rect>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
}

TEST(ErrorBox, GuardedShowsAnEscapingErrorAndGoesOn) {
  std::vector<std::string> shown;
  SetErrorBoxHandler([&](const std::string& text) { shown.push_back(text); });
  // The exception's text goes through the full stop rule before it is shown. A thrown int carries
  // no text, so it is shown as "Unknown error."
  Guarded([] { throw std::runtime_error("Cannot open file GameOver.wav"); });
  Guarded([] { throw 7; });
  bool ran = false;
  Guarded([&] { ran = true; });
  // The handler holds a reference to shown, so it must be gone before this test returns; a later
  // box would otherwise write to a dead vector.
  SetErrorBoxHandler({});
  EXPECT_TRUE(ran);
  EXPECT_EQ(shown, (std::vector<std::string>{"Cannot open file GameOver.wav.", "Unknown error."}));
}

TEST(ErrorBox, EveryBoxTextAlsoGoesToStandardErrorWithTheProgramsName) {
  // Where no box can be shown (no display, a box program that fails) this is all that is told.
  SetErrorBoxHandler([](const std::string&) {});
  // Capturing has to start before the first message; GetCapturedStderr ends it and hands back
  // everything written in between.
  testing::internal::CaptureStderr();
  ShowErrorBox("Cannot open file WallHit.wav");
  ShowErrorBox("Fel vid laddning!");
  ReportError("Display cannot be set up: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  const std::string written = testing::internal::GetCapturedStderr();
  SetErrorBoxHandler({});
  EXPECT_EQ(written,
            "klossbana: Cannot open file WallHit.wav.\n"
            "klossbana: Fel vid laddning!\n"
            "klossbana: Display cannot be set up: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
}

// The first tick is due at the very time given to Enable. After that Poll returns the whole 15 ms
// periods since the last tick, and the next tick is counted from the poll that gave one. At 1100,
// 85 ms after 1015, 85 / 15 gives 5 and the next tick is due at 1115, not 1105, so at 1101 the
// wait is 14.
TEST(FrameTimer, TicksAtLeast15MsApartAndDropsMissedTicks) {
  FrameTimer timer;
  EXPECT_EQ(timer.Poll(500), 0) << "not enabled";
  timer.Enable(1000);
  struct Step {
    uint32_t now;
    int lag;        // 0: no tick
    uint32_t wait;  // until the next tick, after this poll
  };
  const std::vector<Step> steps = {
      {1000, 1, 15}, {1001, 0, 14}, {1014, 0, 1}, {1015, 1, 15}, {1029, 0, 1},
      {1100, 5, 15},  // 85 ms late: one tick, lag 5, nothing made up
      {1101, 0, 14}, {1130, 2, 15},
  };
  for (const auto& s : steps) {
    // Poll goes first because it may give a tick, and Wait is then measured from that tick.
    EXPECT_EQ(timer.Poll(s.now), s.lag) << s.now;
    EXPECT_EQ(timer.Wait(s.now), s.wait) << s.now;
  }
  // Across the clock's wrap-around.
  FrameTimer wrap;
  // The differences must be taken in unsigned 32-bit arithmetic. The second tick comes at
  // UINT32_MAX - 5; the clock reading 5 is 11 ms later, too early, and 10 is 16 ms later, enough
  // for a tick.
  wrap.Enable(UINT32_MAX - 20);
  EXPECT_EQ(wrap.Poll(UINT32_MAX - 20), 1);
  EXPECT_EQ(wrap.Poll(UINT32_MAX - 10), 0);
  EXPECT_EQ(wrap.Poll(UINT32_MAX - 5), 1);
  EXPECT_EQ(wrap.Poll(5), 0);
  EXPECT_EQ(wrap.Poll(10), 1);
}

TEST(Viewport, LargestFourToThreeAreaCentredWithBars) {
  struct Case {
    int w, h;
    Viewport want;
    bool whole;
  };
  const std::vector<Case> cases = {
      {640, 480, {0, 0, 640, 480}, true},     {1024, 768, {0, 0, 1024, 768}, false},
      {1920, 1080, {240, 0, 1440, 1080}, false}, {1280, 1024, {0, 32, 1280, 960}, true},
      {2560, 1440, {320, 0, 1920, 1440}, true}, {800, 1280, {0, 340, 800, 600}, false},
  };
  for (const auto& c : cases) {
    // At 1920x1080 the height is the limit: 1080 * 4 / 3 = 1440 wide, leaving (1920 - 1440) / 2 =
    // 240 on each side. At 800x1280 the width is: 600 high, with 340 above and below.
    const Viewport v = FitPicture(c.w, c.h);
    EXPECT_EQ((std::vector<int>{v.X, v.Y, v.W, v.H}), (std::vector<int>{c.want.X, c.want.Y, c.want.W, c.want.H}))
        << c.w << "x" << c.h;
    EXPECT_EQ(v.WholeFactor(), c.whole) << c.w << "x" << c.h;
  }
}

TEST(Viewport, PointerMapsBackToGameCoordinates) {
  const Viewport wide = FitPicture(1920, 1080);  // picture at 240..1679, factor 2.25
  struct Case {
    int x, y;
    Point game;
  };
  const std::vector<Case> cases = {
      {240, 0, {0, 0}},       {1679, 1079, {639, 479}}, {960, 540, {320, 240}},
      {0, 540, {-107, 240}},  // in the left bar: left of the picture, clamped later like any x
      {1919, 540, {746, 240}}, {239, 0, {-1, 0}},
  };
  // The division rounds down, not towards zero. Window x 239 is -1 / 2.25 = -0.44 and must give
  // -1; truncating would give 0 and put a point in the bar on the picture's first column.
  for (const auto& c : cases) EXPECT_EQ(ToGame(wide, c.x, c.y), c.game) << c.x << "," << c.y;
  EXPECT_EQ(ToGame(FitPicture(1280, 960), 641, 3), (Point{320, 1}));
}

TEST(Typing, KeysThatTypeAControlCharacter) {
  struct Case {
    const char* what;
    SDL_Keycode key;
    uint16_t mod;
    char typed;  // 0: types nothing
  };
  // Ctrl with a letter gives its place in the alphabet, whatever Shift and Caps Lock say: A is 1,
  // M is 13 (the same as Enter), Z is 26.
  const std::vector<Case> cases = {
      {"Esc", SDLK_ESCAPE, KMOD_NONE, 27},
      {"Enter", SDLK_RETURN, KMOD_NONE, 13},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, 13},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, 8},
      {"Tab", SDLK_TAB, KMOD_NONE, 9},
      {"Ctrl+A", SDLK_a, KMOD_LCTRL, 1},
      {"Ctrl+M", SDLK_m, KMOD_RCTRL, 13},
      {"Ctrl+Z", SDLK_z, KMOD_LCTRL, 26},
      {"Ctrl+Shift+A", SDLK_a, KMOD_LCTRL | KMOD_LSHIFT, 1},
      {"Ctrl+A with Caps Lock", SDLK_a, KMOD_LCTRL | KMOD_CAPS, 1},
      {"Ctrl+[", SDLK_LEFTBRACKET, KMOD_LCTRL, 27},
      {"A alone (text input types it)", SDLK_a, KMOD_NONE, 0},
      {"Shift+A", SDLK_a, KMOD_LSHIFT, 0},
      {"Ctrl+Alt+A", SDLK_a, KMOD_LCTRL | KMOD_LALT, 0},
      {"AltGr+A", SDLK_a, KMOD_LCTRL | KMOD_MODE, 0},
      {"Ctrl+logo+A", SDLK_a, KMOD_LCTRL | KMOD_LGUI, 0},
      {"Ctrl alone", SDLK_LCTRL, KMOD_LCTRL, 0},
      {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, 0},
      {"Alt alone", SDLK_LALT, KMOD_LALT, 0},
      {"left arrow", SDLK_LEFT, KMOD_NONE, 0},
      {"Ctrl+left arrow", SDLK_LEFT, KMOD_LCTRL, 0},
      {"F1", SDLK_F1, KMOD_NONE, 0},
      {"Ctrl+F4", SDLK_F4, KMOD_LCTRL, 0},
      {"Ctrl+1", SDLK_1, KMOD_LCTRL, 0},
      {"Ctrl+]", SDLK_RIGHTBRACKET, KMOD_LCTRL, 0},
  };
  // The int conversion makes a failure print the code as a number instead of an unprintable
  // character.
  for (const auto& c : cases) EXPECT_EQ(int{KeyCharacter(c.key, c.mod)}, int{c.typed}) << c.what;
}

TEST(Typing, TextInputKeepsLatin1AsEightBitText) {
  // The bytes C3 A5 are U+00E5, which fits Latin-1 and becomes the single byte E5. E2 82 AC is
  // U+20AC, beyond Latin-1, and becomes one "?" rather than three.
  EXPECT_EQ(TextCharacters("1a \xC3\xA5\xE2\x82\xAC", KMOD_NONE), (std::vector<char>{'1', 'a', ' ', '\xE5', '?'}));
}

// One rule for both paths: Shift and the locks change nothing, Ctrl types only its control
// characters, Alt, AltGr and the logo key type nothing at all (so Ctrl+9 or Alt+9 never quit).
TEST(Typing, EveryModifierFollowsTheSameRuleOnKeysAndText) {
  // The order matters: the values are used as indexes into rule below, so both lists must change
  // together.
  enum Typed { Anything, Control, Nothing };
  struct Case {
    const char* what;
    uint16_t mod;
    Typed typed;
  };
  const std::vector<Case> cases = {
      {"none", KMOD_NONE, Anything},
      {"left Shift", KMOD_LSHIFT, Anything},
      {"right Shift", KMOD_RSHIFT, Anything},
      {"Caps Lock", KMOD_CAPS, Anything},
      {"Num Lock", KMOD_NUM, Anything},
      {"Scroll Lock", KMOD_SCROLL, Anything},
      {"left Ctrl", KMOD_LCTRL, Control},
      {"right Ctrl", KMOD_RCTRL, Control},
      {"Ctrl+Shift", KMOD_LCTRL | KMOD_LSHIFT, Control},
      {"Ctrl with Caps Lock", KMOD_RCTRL | KMOD_CAPS, Control},
      {"left Alt", KMOD_LALT, Nothing},
      {"right Alt", KMOD_RALT, Nothing},
      {"AltGr", KMOD_MODE, Nothing},
      {"left logo key", KMOD_LGUI, Nothing},
      {"right logo key", KMOD_RGUI, Nothing},
      {"Ctrl+Alt", KMOD_LCTRL | KMOD_LALT, Nothing},
      {"Ctrl+AltGr", KMOD_RCTRL | KMOD_MODE, Nothing},
      {"Ctrl+logo key", KMOD_LCTRL | KMOD_LGUI, Nothing},
      {"Shift+Alt", KMOD_LSHIFT | KMOD_LALT, Nothing},
      {"Shift+logo key", KMOD_RSHIFT | KMOD_RGUI, Nothing},
  };
  const std::vector<TypingAllowed> rule = {TypingAllowed::Anything, TypingAllowed::ControlCharacters,
                                           TypingAllowed::Nothing};
  for (const auto& c : cases) {
    const bool any = c.typed == Anything, control = c.typed == Control;
    EXPECT_EQ(ModifiersLetType(c.mod), rule[c.typed]) << c.what;
    EXPECT_EQ(TextCharacters("9", c.mod), any ? std::vector<char>{'9'} : std::vector<char>{}) << c.what << "+9";
    EXPECT_EQ(TextCharacters("a", c.mod), any ? std::vector<char>{'a'} : std::vector<char>{}) << c.what << "+a";
    // A letter comes by one path only: plain "a" from TextCharacters with 0 here, Ctrl+A from here
    // with no text.
    EXPECT_EQ(int{KeyCharacter(SDLK_a, c.mod)}, control ? 1 : 0) << c.what << "+A";
    EXPECT_EQ(int{KeyCharacter(SDLK_z, c.mod)}, control ? 26 : 0) << c.what << "+Z";
    EXPECT_EQ(int{KeyCharacter(SDLK_LEFTBRACKET, c.mod)}, control ? 27 : 0) << c.what << "+[";
    EXPECT_EQ(int{KeyCharacter(SDLK_9, c.mod)}, 0) << c.what << "+9 (text input types digits)";
    EXPECT_EQ(int{KeyCharacter(SDLK_ESCAPE, c.mod)}, any ? 27 : 0) << c.what << "+Esc";
    EXPECT_EQ(int{KeyCharacter(SDLK_RETURN, c.mod)}, any ? 13 : 0) << c.what << "+Enter";
    EXPECT_EQ(int{KeyCharacter(SDLK_KP_ENTER, c.mod)}, any ? 13 : 0) << c.what << "+keypad Enter";
    EXPECT_EQ(int{KeyCharacter(SDLK_TAB, c.mod)}, any ? 9 : 0) << c.what << "+Tab";
  }
}

TEST(ProgramFolder, FolderOfTheLinkedProgramOrNothing) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kloss-folder-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The links' targets need not exist, as only the link's text is read. The folder is all up to
  // and including the last slash, so "/klossbana" gives "/" and "klossbana" gives none.
  fs::create_symlink("/opt/Klossbana/klossbana", dir / "exe");
  fs::create_symlink("/klossbana", dir / "root");
  fs::create_symlink("klossbana", dir / "bare");
  std::ofstream(dir / "plain") << "not a link";
  struct Case {
    const char* link;
    std::string folder;
    std::string error;  // start of the error, when there is no folder
  };
  const std::vector<Case> cases = {
      {"exe", "/opt/Klossbana/", ""},
      {"root", "/", ""},
      {"bare", "", "not a usable path"},
      {"plain", "", "Invalid argument"},
      {"missing", "", "No such file or directory"},
  };
  for (const auto& c : cases) {
    // Fresh for each link, so a success must leave it empty and cannot inherit the previous case's
    // error.
    std::string error;
    const std::string link = (dir / c.link).string();
    EXPECT_EQ(FolderOfProgram(link, error), c.folder) << c.link;
    EXPECT_EQ(error, c.error.empty() ? "" : link + ": " + c.error) << c.link;
  }
  // remove_all deletes the links themselves and does not follow them.
  fs::remove_all(dir);
  // The folder ends in a slash, so a name can be appended directly. This needs a file called
  // game_tests beside the running program.
  const std::string own = ProgramFolder();
  EXPECT_TRUE(fs::exists(own + "game_tests")) << own;
}

}  // namespace
}  // namespace kloss
