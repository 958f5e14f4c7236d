/*
 * Checks what a key press and a released mouse button do in the different game states. Each case
 * builds its own GameRig, writes the form's fields directly, calls the handler and then compares
 * both what must change and what must stay. Outside the menu a key only leads back to it, in the
 * menu a few keys close the window or start a set-up, and a mouse button serves the ball only from
 * gsServing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameRig.h"

namespace kloss::test {
namespace {

// Esc, '9', '1' and '2' mean something in the menu, so they show here that one press does not both
// leave a game and act as a menu choice. The ball, BricksLeft and RandomLevel hold marker values:
// a set-up would overwrite BricksLeft, and '1' in the menu turns RandomLevel off.
TEST(FormKeyPress, AnyCharacterOutsideTheMenuReturnsToIt) {
  for (const int32_t state : {gsPlaying, gsServing, gsLoading}) {
    for (const char key : {'\x1b', '1', '2', '9', 'a', ' ', '\r', '3', '\x01'}) {  // \x01: Ctrl+A
      GameRig rig;
      rig.form.GameState = state;
      rig.form.RandomLevel = true;
      rig.form.LevelFiles = {"a.lvl"};
      rig.form.BallX = 123;
      rig.form.BallY = 234;
      rig.form.BricksLeft = 7;
      char k = key;
      rig.form.FormKeyPress(k);
      EXPECT_EQ(k, key);  // the handler leaves the character alone
      EXPECT_EQ(rig.form.GameState, gsMenu) << state << " key " << int(key);
      EXPECT_FALSE(rig.media.closed) << state << " key " << int(key);
      EXPECT_TRUE(rig.media.canvas.texts.empty()) << "no set-up starts";
      EXPECT_TRUE(rig.form.RandomLevel);
      EXPECT_EQ(rig.form.BallX, 123);
      EXPECT_EQ(rig.form.BallY, 234);
      EXPECT_EQ(rig.form.BricksLeft, 7);
      EXPECT_TRUE(rig.media.sounds.empty());
    }
  }
}

TEST(FormKeyPress, MenuKeys) {
  struct Case {
    char key;
    bool closes;
    bool setsUp;
  } cases[] = {{'\x1b', true, false}, {'9', true, false},  {'1', false, true},   {'2', false, true},
               {'a', false, false},   {'3', false, false}, {' ', false, false},  {'\r', false, false},
               {'\x01', false, false}};  // Esc also comes as Ctrl+[; Ctrl+A does nothing here
  for (const auto& c : cases) {
    GameRig rig;
    // With this name and folder '1' can only fail, but a failed set-up draws text just as a
    // finished one does, so a non-empty text list is enough to tell that one ran.
    rig.form.LevelFiles = {"missing.lvl"};
    rig.media.folder = "/nonexistent-kloss-folder/";
    char k = c.key;
    rig.form.FormKeyPress(k);
    EXPECT_EQ(rig.media.closed, c.closes) << int(c.key);
    EXPECT_EQ(!rig.media.canvas.texts.empty(), c.setsUp) << int(c.key);
  }
}

TEST(FormKeyPress, OneWithoutLevelFilesFailsLikeAMissingFile) {
  GameRig rig;
  rig.SetGrid({"123000000000000"});
  rig.form.LevelIndex = 0;
  rig.form.RandomLevel = true;
  rig.Key('1');
  EXPECT_EQ(rig.Texts(), std::vector<std::string>{"Fel vid laddning!"});
  // The 3000 ms wait runs in 33 ms slices and ends at the first sum above it: 91 * 33 = 3003.
  EXPECT_EQ(rig.media.slept, 3003u);
  EXPECT_EQ(rig.form.GameState, gsMenu);
  EXPECT_FALSE(rig.form.RandomLevel);
  EXPECT_EQ(rig.form.LevelIndex, 0);
  EXPECT_EQ(rig.form.BrickCount, 0);
  EXPECT_EQ(rig.form.BricksLeft, 0);
  EXPECT_EQ(rig.Strengths()[0], "123000000000000");
  EXPECT_TRUE(rig.media.sounds.empty());
}

// Every serve row: the pointer's x clamped to 45..595, the direction from the button.
TEST(DDMouseUp, ServesFromThePointer) {
  // Left serves in direction 9, the other two buttons in direction 5. Both sides of the lower
  // limit are tried, 44 and 45 giving 45 while 46 stays, and at the upper one 596 falls back to
  // 595.
  struct Case {
    MouseButton button;
    int pointerX;
    uint8_t direction;
    int32_t x;
  } cases[] = {{MouseButton::Left, 10, 9, 45},     {MouseButton::Right, 300, 5, 300}, {MouseButton::Middle, 639, 5, 595},
               {MouseButton::Left, 44, 9, 45},     {MouseButton::Left, 45, 9, 45},    {MouseButton::Right, 596, 5, 595},
               {MouseButton::Middle, -20, 5, 45},  {MouseButton::Right, 595, 5, 595}, {MouseButton::Left, 46, 9, 46}};
  for (const auto& c : cases) {
    GameRig rig;
    rig.form.GameState = gsServing;
    rig.form.BallY = 250;
    rig.media.pointer = {c.pointerX, 470};
    rig.form.DDMouseUp(c.button, 1, 2);  // the event's own coordinates are ignored
    EXPECT_EQ(rig.form.GameState, gsPlaying);
    EXPECT_EQ(rig.form.BallDirection, c.direction) << c.pointerX;
    EXPECT_EQ(rig.form.BatX, c.x) << c.pointerX;
    EXPECT_EQ(rig.form.BallX, c.x) << c.pointerX;
    EXPECT_EQ(rig.form.BallY, 250);
    EXPECT_EQ(rig.form.BallSpeedX, 4);
    EXPECT_EQ(rig.form.BallSpeedY, 5);
  }
}

TEST(DDMouseUp, IgnoredOutsideServingOrWithoutADisplay) {
  struct Case {
    int32_t state;
    bool initialized;
  } cases[] = {{gsMenu, true}, {gsPlaying, true}, {gsLoading, true}, {gsServing, false}};
  for (const auto& c : cases) {
    GameRig rig;
    rig.form.GameState = c.state;
    // 6 is neither of the serve directions and the pointer's 100 differs from the 320 expected in
    // BatX, so a serve that slipped through would show in both.
    rig.form.BallDirection = 6;
    rig.media.initialized = c.initialized;
    rig.media.ready = true;
    rig.media.pointer = {100, 0};
    rig.form.DDMouseUp(MouseButton::Left, 0, 0);
    EXPECT_EQ(rig.form.GameState, c.state);
    EXPECT_EQ(rig.form.BallDirection, 6);
    EXPECT_EQ(rig.form.BatX, 320);
    EXPECT_EQ(rig.form.BallSpeedY, 4);
  }
  // A display whose surfaces are lost still serves: only DisplayInitialized counts.
  GameRig rig;
  rig.form.GameState = gsServing;
  rig.media.ready = false;
  rig.form.DDMouseUp(MouseButton::Right, 0, 0);
  EXPECT_EQ(rig.form.GameState, gsPlaying);
}

}  // namespace
}  // namespace kloss::test
