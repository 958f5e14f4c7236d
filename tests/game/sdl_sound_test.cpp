// Sound effects on SDL2_mixer with the dummy audio driver: registration, failures, lookup and
// overlapping plays.
#include <SDL_mixer.h>

#include <stdexcept>

#include "sdl_support.h"
#include "sdl/SdlSound.h"

namespace kloss::test {
namespace {

using SoundTest = SdlTest;

TEST_F(SoundTest, PlaysOfOneEffectOverlapOnCopies) {
  WriteFile("long.wav", WaveBytes(30));  // far longer than the test, so every copy still sounds
  SdlSound sound;
  sound.AddSoundEffect("long.wav", "Brick");
  sound.InitializeSound();
  ASSERT_TRUE(sound.SoundInitialized());
  for (int i = 0; i < 5; ++i) sound.PlaySoundEffect("Brick", false);
  EXPECT_EQ(sound.CopyCount("Brick"), 5u);
  EXPECT_EQ(sound.SoundingCopies("Brick"), 5u) << "no play cut another off";

  // A copy that has gone quiet is used again instead of a new one.
  Mix_HaltChannel(-1);
  sound.PlaySoundEffect("Brick", false);
  EXPECT_EQ(sound.CopyCount("Brick"), 5u);
  EXPECT_EQ(sound.SoundingCopies("Brick"), 1u);
}

TEST_F(SoundTest, EffectsAreFoundByNameWithoutRegardToCase) {
  WriteFile("BatHit.wav", WaveBytes(30));
  SdlSound sound;
  sound.AddSoundEffect("BatHit.wav", "Bat");
  sound.InitializeSound();
  sound.PlaySoundEffect("bat", false);
  sound.PlaySoundEffect("BAT", false);
  EXPECT_EQ(sound.CopyCount("Bat"), 2u);
  try {
    sound.PlaySoundEffect("Ball", false);
    FAIL() << "an unknown name must not play";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Wave 'Ball' not found");
  }
}

TEST_F(SoundTest, EffectsRegisteredAfterTheDeviceOpensArePlayable) {
  WriteFile("a.wav", WaveBytes(30));
  SdlSound sound;
  sound.InitializeSound();
  sound.AddSoundEffect("a.wav", "Intro");
  sound.PlaySoundEffect("intro", false);
  EXPECT_EQ(sound.SoundingCopies("Intro"), 1u);
  // Nothing plays and nothing fails while the device is closed.
  sound.Close();
  EXPECT_NO_THROW(sound.PlaySoundEffect("NoSuchEffect", false));
}

TEST_F(SoundTest, BadWaveFilesGiveAClearErrorAndStayUnnamed) {
  auto wave = WaveBytes(0.5);
  auto truncated = wave;
  truncated.resize(truncated.size() / 2);
  auto noData = WaveBytes(0);
  noData.resize(noData.size() - 8);  // drop the data chunk header
  auto adpcm = wave;
  adpcm[20 + 14] = 2;  // format tag of the fmt chunk (after RIFF header and the LIST chunk)
  std::filesystem::create_directory("folder.wav");
  std::ofstream("text.wav") << "hej\n";
  WriteFile("truncated.wav", truncated);
  WriteFile("nodata.wav", noData);
  WriteFile("adpcm.wav", adpcm);
  std::ofstream("empty.wav").flush();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"missing.wav", "Cannot open file missing.wav"},
      {"folder.wav", "Cannot open file folder.wav"},
      {"text.wav", "Wave file text.wav is not a RIFF WAVE file"},
      {"empty.wav", "Wave file empty.wav is not a RIFF WAVE file"},
      {"truncated.wav", "Wave file truncated.wav is truncated"},
      {"nodata.wav", "Wave file nodata.wav has no sample data"},
      {"adpcm.wav", "Wave file adpcm.wav has an unsupported sample format"},
  };
  SdlSound sound;
  for (const auto& [file, message] : cases) {
    try {
      sound.AddSoundEffect(file, "Wall");
      ADD_FAILURE() << file << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
  ASSERT_EQ(sound.EffectCount(), cases.size()) << "a failed effect stays in the list";
  for (size_t i = 0; i < sound.EffectCount(); ++i) EXPECT_EQ(sound.EffectName(i), "");
  sound.InitializeSound();
  EXPECT_THROW(sound.PlaySoundEffect("Wall", false), std::runtime_error) << "no effect carries the name";
}

TEST_F(SoundTest, NoAudioDeviceGivesTheDeviceMessage) {
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
  SdlSound sound;
  try {
    sound.InitializeSound();
    FAIL() << "the device opened";
  } catch (const std::runtime_error& e) {
    EXPECT_STRNE(e.what(), "");
  }
  EXPECT_FALSE(sound.SoundInitialized());
  EXPECT_NO_THROW(sound.PlaySoundEffect(kWallSound, false)) << "silent, no error";
}

// Without the focus effects go on muted: time runs on for them, so nothing is heard late on the
// return, and an effect started meanwhile stays silent to its end.
TEST_F(SoundTest, WithoutTheFocusEffectsGoOnMutedNotPaused) {
  WriteFile("long.wav", WaveBytes(30));
  WriteFile("short.wav", WaveBytes(0.2));
  SdlSound sound;
  sound.AddSoundEffect("long.wav", kWallSound);
  sound.AddSoundEffect("short.wav", kBatSound);
  sound.InitializeSound();

  sound.PlaySoundEffect(kWallSound, false);
  ASSERT_EQ(sound.AudibleCopies(kWallSound), 1u);
  sound.SetFocus(false);
  EXPECT_EQ(sound.SoundingCopies(kWallSound), 1u) << "goes on";
  EXPECT_EQ(sound.AudibleCopies(kWallSound), 0u) << "unheard";

  sound.PlaySoundEffect(kWallSound, false);  // a second copy, started without the focus
  sound.PlaySoundEffect(kBatSound, false);
  EXPECT_EQ(sound.SoundingCopies(kBatSound), 1u);
  EXPECT_EQ(sound.AudibleCopies(kBatSound), 0u);
  // A paused effect would wait for the focus and sound late; a muted one plays out meanwhile.
  const uint32_t deadline = SDL_GetTicks() + 5000;
  while (sound.SoundingCopies(kBatSound) != 0 && SDL_GetTicks() < deadline) SDL_Delay(10);
  EXPECT_EQ(sound.SoundingCopies(kBatSound), 0u) << "the short effect did not play out without the focus";

  sound.SetFocus(true);
  EXPECT_EQ(sound.AudibleCopies(kBatSound), 0u) << "nothing late on the return";
  EXPECT_EQ(sound.SoundingCopies(kWallSound), 2u);
  EXPECT_EQ(sound.AudibleCopies(kWallSound), 1u) << "only the copy started with the focus is heard again";
  sound.PlaySoundEffect(kBatSound, false);
  EXPECT_EQ(sound.AudibleCopies(kBatSound), 1u) << "a play with the focus is heard";
}

}  // namespace
}  // namespace kloss::test
