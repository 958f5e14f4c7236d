#pragma once
// Helpers for tests of the SDL window components: headless drivers, a scratch folder and
// wave files made on the spot.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SoundEffects.h"
#include "sdl/ErrorBox.h"

namespace kloss::test {

// A RIFF WAVE file of 16-bit mono PCM silence, `seconds` long, with an extra chunk before the samples.
inline std::vector<uint8_t> WaveBytes(double seconds, uint32_t rate = 8000) {
  const uint32_t samples = static_cast<uint32_t>(seconds * rate);
  std::string b;  // built as text: GCC 12 warns wrongly about inserts into an empty byte vector
  auto text = [&](const char* s) { b.append(s, 4); };
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { b.push_back(static_cast<char>(v)); b.push_back(static_cast<char>(v >> 8)); };
  text("RIFF");
  u32(4 + 26 + 24 + 8 + samples * 2);
  text("WAVE");
  text("LIST");
  u32(5);
  text("INFO");
  b.push_back('x');
  b.push_back(0);  // pad byte of the odd-sized chunk
  text("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  text("data");
  u32(samples * 2);
  b.resize(b.size() + samples * 2, '\0');
  return std::vector<uint8_t>(b.begin(), b.end());
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs a test in its own empty current folder, with SDL on its dummy drivers and error boxes
// recorded instead of shown.
class SdlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("kloss-sdl-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SetErrorBoxHandler([this](const std::string& text) { boxes.push_back(text); });
  }
  void TearDown() override {
    SetErrorBoxHandler({});
    SDL_Quit();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  // The five wave files of the game, each `seconds` long, in the current folder.
  void WriteGameWaves(double seconds = 0.1) {
    for (const SoundEffectFile& effect : kSoundEffects) WriteFile(effect.File, WaveBytes(seconds));
  }

  std::vector<std::string> boxes;
  std::filesystem::path folder_, previous_;
};

}  // namespace kloss::test
