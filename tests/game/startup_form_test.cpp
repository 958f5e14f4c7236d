// The game window's start-up and display events: start values, the order of the sound
// registration and its failure rule, the seven sprites, and the shut-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FakeMedia.h"
#include "MainUnit.h"
#include "media/Sprite.h"
#include "sdl/SdlMedia.h"
#include "sdl_support.h"

namespace kloss::test {
namespace {

TEST(StartUp, FormCreateSetsTheStartValuesAndRegistersTheFiveEffects) {
  const auto folder = std::filesystem::temp_directory_path() / ("kloss-start-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  FakeMedia media;
  media.folder = folder.string() + "/";
  media.soundOn = false;
  media.seed = 86400000u - 1u;
  TForm1 form(media);
  form.FormCreate();
  std::filesystem::remove_all(folder);

  EXPECT_EQ(form.GameState, gsMenu);
  EXPECT_EQ(form.LevelIndex, 0);
  EXPECT_TRUE(form.LevelFiles.empty());
  EXPECT_FALSE(form.RandomLevel);
  EXPECT_EQ(form.BallSpeedX, 4);
  EXPECT_EQ(form.BallSpeedY, 4);
  EXPECT_EQ(form.BallX, 320);
  EXPECT_EQ(form.BallY, 395);
  EXPECT_EQ(form.BatX, 320);
  EXPECT_EQ(form.BricksLeft, 0);
  EXPECT_EQ(form.BallDirection, 0);
  EXPECT_EQ(form.BrickCount, 0);
  for (const auto& row : form.Bricks)
    for (const TBrick& brick : row) EXPECT_EQ(brick.Strength, 0);
  EXPECT_EQ(form.LevelRandom.State(), media.seed);
  EXPECT_EQ(media.effects, (std::vector<std::string>{"WallHit.wav=Wall", "BrickHit.wav=Brick", "BatHit.wav=Bat",
                                                     "Welcome.wav=Intro", "GameOver.wav=GameOver"}));
  EXPECT_TRUE(media.soundOn);
}

using SoundStartUp = SdlTest;

// With SDL's components, a missing wave file ends the start-up: one box, and silence.
TEST_F(SoundStartUp, FirstMissingWaveFileGivesOneBoxAndTheGameRunsSilent) {
  struct Case {
    const char* missing;  // nullptr: all five present
    size_t registered;    // effects in the list, the failed one included
    size_t named;
    std::vector<std::string> boxes;
  };
  const std::vector<Case> cases = {
      {nullptr, 5, 5, {}},
      {"WallHit.wav", 1, 0, {"Cannot open file WallHit.wav."}},
      {"BatHit.wav", 3, 2, {"Cannot open file BatHit.wav."}},
      {"GameOver.wav", 5, 4, {"Cannot open file GameOver.wav."}},
  };
  for (const auto& c : cases) {
    WriteGameWaves();
    if (c.missing) std::filesystem::remove(c.missing);
    boxes.clear();
    SdlMedia media;
    TForm1 form(media);
    media.Attach(form);
    Guarded([&] { form.FormCreate(); });
    const std::string label = c.missing ? c.missing : "none missing";
    EXPECT_EQ(boxes, c.boxes) << label;
    EXPECT_EQ(media.Sound().EffectCount(), c.registered) << label;
    size_t named = 0;
    for (size_t i = 0; i < media.Sound().EffectCount(); ++i) named += !media.Sound().EffectName(i).empty();
    EXPECT_EQ(named, c.named) << label;
    EXPECT_EQ(media.SoundInitialized(), c.missing == nullptr) << label;
    // The rest of the start-up before the sound ran; the game goes on silently.
    EXPECT_EQ(form.BatX, 320) << label;
    EXPECT_NO_THROW(form.DD.PlaySoundEffect(kBatSound, false)) << label;
  }
}

TEST_F(SoundStartUp, NoSoundDeviceGivesTheDeviceMessageAndTheGameRunsSilent) {
  WriteGameWaves();
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
  SdlMedia media;
  TForm1 form(media);
  media.Attach(form);
  Guarded([&] { form.FormCreate(); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0], "");
  EXPECT_FALSE(media.SoundInitialized());
  EXPECT_EQ(media.Sound().EffectCount(), 5u);
}

TEST_F(SoundStartUp, DisplayEventsMakeLoadAndFreeTheSevenSprites) {
  SdlMedia media;
  TForm1 form(media);
  media.Attach(form);
  ASSERT_TRUE(media.SetUpDisplay());
  struct Want {
    Sprite* TForm1::*field;
    int w, h;
  };
  const Want wants[] = {{&TForm1::BatSurface, 90, 15},     {&TForm1::BallSurface, 16, 16},
                        {&TForm1::LogoSurface, 242, 249},  {&TForm1::Brick1Surface, 40, 20},
                        {&TForm1::Brick2Surface, 40, 20},  {&TForm1::Brick3Surface, 40, 20},
                        {&TForm1::BottomSurface, 640, 50}};
  for (const auto& w : wants) {
    ASSERT_NE(form.*w.field, nullptr);
    EXPECT_EQ(SpriteWidth(form.*w.field), w.w);
    EXPECT_EQ(SpriteHeight(form.*w.field), w.h);
  }
  EXPECT_NE(form.Brick1Surface, form.Brick2Surface);
  // A restore reloads them in place.
  Sprite* bat = form.BatSurface;
  media.Picture().Lose();
  EXPECT_TRUE(media.DisplayReady());
  EXPECT_EQ(form.BatSurface, bat);
  EXPECT_EQ(SpriteWidth(bat), 90);

  media.FinalizeDisplay();
  for (const auto& w : wants) EXPECT_EQ(form.*w.field, nullptr);
}

// Without its own folder the game does not fall back on the current directory: one box says
// so, the start-up goes on, and the menu offers no level files.
TEST_F(SoundStartUp, UnknownProgramFolderGivesOneBoxAndNoLevelFiles) {
  WriteGameWaves();
  std::ofstream("a.lvl") << "111111111111111\r\n111111111111111\r\n111111111111111\r\n111111111111111\r\n"
                            "111111111111111\r\n111111111111111\r\n111111111111111\r\n";
  SdlMedia media;
  media.SetProgramLink((folder_ / "no-such-link").string());
  TForm1 form(media);
  media.Attach(form);
  Guarded([&] { form.FormCreate(); });
  EXPECT_EQ(boxes, (std::vector<std::string>{"Programmets egen mapp går inte att hitta (" + (folder_ / "no-such-link").string() +
                                             ": No such file or directory), så inga banor läses in."}));
  EXPECT_TRUE(form.LevelFiles.empty());
  EXPECT_TRUE(media.SoundInitialized()) << "the start-up went on";
  EXPECT_EQ(media.ProgramFolder(), "");
  EXPECT_EQ(boxes.size(), 1u) << "one box, however often the folder is asked for";
}

}  // namespace
}  // namespace kloss::test
