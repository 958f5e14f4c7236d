#pragma once
// The five sound effects: the wave file each is loaded from and the name it is played by.
// Names are looked up without regard to letter case.
#include <array>

namespace kloss {

inline constexpr const char* kWallSound = "Wall";
inline constexpr const char* kBrickSound = "Brick";
inline constexpr const char* kBatSound = "Bat";
inline constexpr const char* kIntroSound = "Intro";
inline constexpr const char* kGameOverSound = "GameOver";

struct SoundEffectFile {
  const char* File;  // opened by this bare name, from the current directory
  const char* Name;
};

// Registered in this order at start-up.
inline constexpr std::array<SoundEffectFile, 5> kSoundEffects{{
    {"WallHit.wav", kWallSound},
    {"BrickHit.wav", kBrickSound},
    {"BatHit.wav", kBatSound},
    {"Welcome.wav", kIntroSound},
    {"GameOver.wav", kGameOverSound},
}};

}  // namespace kloss
