// The SDL window components on the dummy video driver: display life cycle, the frame timer
// loop, events, presents that skip an unchanged picture, focus and lost surfaces.
#include <SDL.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdl/SdlMedia.h"
#include "sdl_support.h"

namespace kloss::test {
namespace {

// Records the events the components raise, in order.
class RecordingForm : public WindowEvents {
 public:
  explicit RecordingForm(SdlMedia& media) : media_(media) {}
  void FormCreate() override { calls.push_back("FormCreate"); }
  void FormDestroy() override { calls.push_back("FormDestroy"); }
  void DDInitialize() override {
    calls.push_back("DDInitialize");
    media_.EnableFrameTimer();
  }
  void DDInitializeSurface() override { calls.push_back("DDInitializeSurface"); }
  void DDRestoreSurface() override {
    calls.push_back(std::string("DDRestoreSurface ready=") + (media_.DisplayReady() ? "1" : "0"));
  }
  void DDFinalizeSurface() override { calls.push_back("DDFinalizeSurface"); }
  void FormKeyPress(char& key) override {
    keys.push_back(key);
    if (key == 27) media_.CloseWindow();
  }
  void DDMouseUp(MouseButton button, int, int) override { buttons.push_back(button); }
  void DXTimerTimer(int) override {
    // The clock value the loop started this tick at; a reading taken here could come late.
    ticks.push_back(media_.LastTickTime());
    if (onTick) onTick();
  }

  std::vector<std::string> calls;
  std::string keys;
  std::vector<MouseButton> buttons;
  std::vector<uint32_t> ticks;
  std::function<void()> onTick;

 private:
  SdlMedia& media_;
};

class DisplayTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    media = std::make_unique<SdlMedia>();
    form = std::make_unique<RecordingForm>(*media);
    media->Attach(*form);
    ASSERT_TRUE(media->SetUpDisplay());
    media->ProcessMessages();  // whatever the driver reports about the new window
  }
  void TearDown() override {
    media->FinalizeDisplay();
    form.reset();
    media.reset();
    SdlTest::TearDown();
  }
  // Runs the message loop until `count` more ticks have come, or a deadline passes.
  void RunTicks(size_t count) {
    const size_t want = form->ticks.size() + count;
    const uint32_t deadline = SDL_GetTicks() + 5000;
    while (form->ticks.size() < want && SDL_GetTicks() < deadline) media->RunOnce(50);
    ASSERT_EQ(form->ticks.size(), want) << "ticks did not come";
  }
  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
  void PushKey(SDL_Keycode key, uint16_t mod = KMOD_NONE) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = key;
    down.key.keysym.mod = mod;
    Push(down);
  }
  void PushText(const char* typed) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, typed, sizeof text.text.text);
    Push(text);
  }
  SDL_Event WindowEvent(uint8_t what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = SDL_GetWindowID(media->Picture().Window());
    return e;
  }

  std::unique_ptr<SdlMedia> media;
  std::unique_ptr<RecordingForm> form;
};

TEST_F(DisplayTest, SetUpRunsTheEventsInOrderAndFinalizeEndsIt) {
  EXPECT_EQ(form->calls, (std::vector<std::string>{"DDInitialize", "DDInitializeSurface", "DDRestoreSurface ready=0"}));
  EXPECT_TRUE(media->DisplayInitialized());
  EXPECT_TRUE(media->DisplayReady());
  EXPECT_EQ(media->DisplayWidth(), 640);
  EXPECT_EQ(media->DisplayHeight(), 480);
  media->FinalizeDisplay();
  EXPECT_EQ(form->calls.back(), "DDFinalizeSurface");
  EXPECT_FALSE(media->DisplayInitialized());
  EXPECT_FALSE(media->DisplayReady());
}

TEST_F(DisplayTest, TicksComeAtLeast15MsApart) {
  RunTicks(6);
  for (size_t i = 1; i < form->ticks.size(); ++i) EXPECT_GE(form->ticks[i] - form->ticks[i - 1], 15u);
}

TEST_F(DisplayTest, ProcessMessagesDeliversKeysAndButtonsButNeverTicks) {
  RunTicks(1);
  PushText("1a å");
  const std::pair<SDL_Keycode, uint16_t> keys[] = {{SDLK_RETURN, KMOD_NONE}, {SDLK_LEFT, KMOD_NONE},
                                                   {SDLK_F1, KMOD_NONE},     {SDLK_LSHIFT, KMOD_LSHIFT},
                                                   {SDLK_a, KMOD_LCTRL},     {SDLK_z, KMOD_RCTRL}};
  for (const auto& [key, mod] : keys) PushKey(key, mod);
  for (uint8_t button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1}) {
    SDL_Event up{};
    up.type = SDL_MOUSEBUTTONUP;
    up.button.button = button;
    Push(up);
  }
  const size_t ticks = form->ticks.size();
  SDL_Delay(40);  // a tick would be due now; message handling must still not run one
  media->ProcessMessages();
  EXPECT_EQ(form->keys, std::string("1a \xE5\r\x01\x1A"));
  EXPECT_EQ(form->buttons, (std::vector<MouseButton>{MouseButton::Left, MouseButton::Right, MouseButton::Middle}));
  EXPECT_EQ(form->ticks.size(), ticks);
}

TEST_F(DisplayTest, WaitingEventsComeBeforeADueTick) {
  form->onTick = [] { SDL_Delay(20); };  // a frame slower than the tick interval
  RunTicks(1);
  std::string keysAtTick = "no tick";
  form->onTick = [&] { keysAtTick = form->keys; };
  PushText("x");
  media->RunOnce(50);  // a tick is due, yet the waiting key goes first
  EXPECT_EQ(form->keys, "x");
  EXPECT_EQ(keysAtTick, "x");
}

TEST_F(DisplayTest, EscClosesTheWindowAndEndsTheLoop) {
  PushKey(SDLK_ESCAPE);
  media->RunMessageLoop();  // returns once the handler has closed the window
  EXPECT_TRUE(media->Closed());
  EXPECT_EQ(form->keys, std::string("\x1B"));
}

TEST_F(DisplayTest, AnUnchangedPictureIsNotSentAgainUnlessTheWindowNeedsIt) {
  media->FillBackBuffer(0x1234);
  media->PresentFrame();
  const int sent = media->Picture().FramesSent();
  media->PresentFrame();
  EXPECT_EQ(media->Picture().FramesSent(), sent);
  EXPECT_EQ(media->Picture().FramesSkipped(), 1);
  media->FillBackBuffer(0x4321);
  media->PresentFrame();
  EXPECT_EQ(media->Picture().FramesSent(), sent + 1);
  for (uint8_t what : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
    const int before = media->Picture().FramesSent();
    media->Dispatch(WindowEvent(what));
    media->PresentFrame();
    EXPECT_EQ(media->Picture().FramesSent(), before + 1) << int{what};
  }
}

TEST_F(DisplayTest, FocusLossPausesTicksAndPresents) {
  RunTicks(1);
  media->Dispatch(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_FALSE(media->Active());
  const size_t ticks = form->ticks.size();
  const int sent = media->Picture().FramesSent();
  const uint32_t until = SDL_GetTicks() + 60;
  while (SDL_GetTicks() < until) media->RunOnce(10);
  EXPECT_EQ(form->ticks.size(), ticks);
  media->FillBackBuffer(0x7777);
  media->PresentFrame();
  EXPECT_EQ(media->Picture().FramesSent(), sent);
  media->Dispatch(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  RunTicks(1);
  media->PresentFrame();
  EXPECT_EQ(media->Picture().FramesSent(), sent + 1);
}

TEST_F(DisplayTest, PointerIsConfinedOnlyWhileTheWindowHasTheFocus) {
  const std::pair<uint8_t, bool> steps[] = {{SDL_WINDOWEVENT_FOCUS_GAINED, true},
                                            {SDL_WINDOWEVENT_EXPOSED, true},
                                            {SDL_WINDOWEVENT_FOCUS_LOST, false},
                                            {SDL_WINDOWEVENT_EXPOSED, false},
                                            {SDL_WINDOWEVENT_FOCUS_GAINED, true}};
  for (const auto& [what, confined] : steps) {
    media->Dispatch(WindowEvent(what));
    EXPECT_EQ(media->PointerConfined(), confined) << int{what};
    EXPECT_FALSE(SDL_GetWindowFlags(media->Picture().Window()) & SDL_WINDOW_KEYBOARD_GRABBED) << "Alt+Tab must keep working";
  }
}

// The confining area is the whole window, and it is left off where SDL would lay its barriers
// elsewhere than the window is (a full-screen window that nobody put at the screen's origin).
TEST_F(DisplayTest, PointerIsConfinedToTheWholeWindowOnlyWhereItReallyIs) {
  int w = 0, h = 0;
  SDL_GetWindowSize(media->Picture().Window(), &w, &h);
  media->Dispatch(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  const SDL_Rect* area = SDL_GetWindowMouseRect(media->Picture().Window());
  ASSERT_NE(area, nullptr);
  EXPECT_EQ((std::vector<int>{area->x, area->y, area->w, area->h}), (std::vector<int>{0, 0, w, h}));
  SDL_Event moved = WindowEvent(SDL_WINDOWEVENT_MOVED);
  moved.window.data1 = 200;
  moved.window.data2 = 100;
  media->Dispatch(moved);
  EXPECT_FALSE(media->PointerConfined()) << "moved away from where SDL keeps a full-screen window";
  moved.window.data1 = moved.window.data2 = 0;
  media->Dispatch(moved);
  EXPECT_TRUE(media->PointerConfined()) << "back in place";
  media->Dispatch(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  media->Dispatch(moved);
  EXPECT_FALSE(media->PointerConfined()) << "a move never confines a window without the focus";
}

// The pointer is read relative to the window and mapped through the picture's place in it.
TEST_F(DisplayTest, PointerPositionMapsWindowPixelsToTheGame) {
  int w = 0, h = 0;
  SDL_GetWindowSize(media->Picture().Window(), &w, &h);
  const Viewport v = FitPicture(w, h);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {w / 2, h / 2}, {w - 1, h - 1}, {w / 3, h / 5}}) {
    SDL_WarpMouseInWindow(media->Picture().Window(), x, y);
    media->ProcessMessages();
    EXPECT_EQ(media->PointerPosition(), ToGame(v, x, y)) << x << "," << y;
  }
  SDL_WarpMouseInWindow(media->Picture().Window(), v.X + v.W / 2, v.Y + v.H - 1);
  EXPECT_EQ(media->PointerPosition(), (Point{320, 479}));
}

// Keys and text follow one rule on the modifiers: text takes those of the key press before it.
TEST_F(DisplayTest, ModifiersHeldAtAKeyPressDecideWhatItAndItsTextType) {
  const std::pair<SDL_Keycode, uint16_t> presses[] = {
      {SDLK_9, KMOD_LCTRL}, {SDLK_9, KMOD_LALT},   {SDLK_9, KMOD_LGUI},       {SDLK_9, KMOD_MODE},
      {SDLK_1, KMOD_RCTRL}, {SDLK_9, KMOD_LSHIFT}, {SDLK_ESCAPE, KMOD_LALT}, {SDLK_RETURN, KMOD_RALT},
      {SDLK_a, KMOD_LCTRL}, {SDLK_9, KMOD_NONE}};
  for (const auto& [key, mod] : presses) {
    PushKey(key, mod);
    if (key == SDLK_9 || key == SDLK_1) PushText(key == SDLK_9 ? "9" : "1");
  }
  media->ProcessMessages();
  EXPECT_EQ(form->keys, std::string("9\x01" "9"));
  EXPECT_FALSE(media->Closed());
}

// A window whose pixels cannot be sent counts as lost: the next DisplayReady recovers it, and
// stays false for as long as sending fails.
TEST_F(DisplayTest, AFailedSendIsRecoveredLikeLostPixels) {
  // The dummy video driver keeps each window's pixels under this name; without them its
  // update fails, as a real window's can.
  SDL_Window* window = media->Picture().Window();
  void* pixels = SDL_GetWindowData(window, "_SDL_DummySurface");
  ASSERT_NE(pixels, nullptr);
  SDL_SetWindowData(window, "_SDL_DummySurface", nullptr);
  media->FillBackBuffer(0x1234);
  media->PresentFrame();
  form->calls.clear();
  EXPECT_FALSE(media->DisplayReady());
  EXPECT_EQ(form->calls, (std::vector<std::string>{"DDRestoreSurface ready=0"})) << "recovery was tried";

  SDL_SetWindowData(window, "_SDL_DummySurface", pixels);
  EXPECT_TRUE(media->DisplayReady());
  EXPECT_EQ(form->calls.size(), 2u) << "tried again, and it worked";
  const int sent = media->Picture().FramesSent();
  media->PresentFrame();
  EXPECT_EQ(media->Picture().FramesSent(), sent + 1) << "the next frame is sent whole, even if unchanged";
}

TEST_F(DisplayTest, LostSurfacesAreRestoredBeforeTheNextFrame) {
  media->FillBackBuffer(0x5555);
  form->calls.clear();
  media->Picture().Lose();
  EXPECT_TRUE(media->DisplayReady());
  EXPECT_EQ(form->calls, (std::vector<std::string>{"DDRestoreSurface ready=0"}));
  EXPECT_EQ(media->Back().At(320, 240), 0) << "the recovery clears to black";
  EXPECT_TRUE(media->DisplayReady());
  EXPECT_EQ(form->calls.size(), 1u) << "restored once only";
}

TEST_F(DisplayTest, AnErrorEscapingATickGoesToTheErrorBoxAndTicksGoOn) {
  bool thrown = false;
  form->onTick = [&] {
    if (!thrown) {
      thrown = true;
      throw std::runtime_error("Access violation at address 0");
    }
  };
  RunTicks(3);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Access violation at address 0."}));
}

TEST_F(DisplayTest, ProgramFolderIsTheFolderOfTheTestProgram) {
  const std::string folder = media->ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(folder + "game_tests"));
}

}  // namespace
}  // namespace kloss::test
