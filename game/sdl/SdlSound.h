#pragma once
// The sound device ("Ljudet") and the named sound effects ("SoundFX") on SDL2_mixer.
#include <cstdint>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace kloss {

class SdlSound {
 public:
  SdlSound() = default;
  ~SdlSound();
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  // Appends an effect and loads its wave file (opened by the name as given). On failure the
  // effect stays in the list without name and data, and std::runtime_error says why.
  void AddSoundEffect(const std::string& fileName, const std::string& effectName);
  // (Re)opens the device and makes every loaded effect playable; throws with the device's message.
  void InitializeSound();
  bool SoundInitialized() const { return open_; }
  // Plays the effect on a free copy, or on a new one when all are sounding; names ignore case.
  void PlaySoundEffect(const std::string& effectName, bool wait);
  // Effects are heard only while the game window has the focus. Without it they go on muted,
  // not paused, so nothing is heard late; an effect started then stays silent to its end.
  void SetFocus(bool focused);
  void Close();

  // For tests: registered effects, and the copies (mixer channels) one effect has made.
  size_t EffectCount() const { return effects_.size(); }
  const std::string& EffectName(size_t i) const { return effects_[i].Name; }
  size_t CopyCount(const std::string& effectName) const;
  size_t SoundingCopies(const std::string& effectName) const;
  // Copies that sound and can be heard: playing, not paused, volume above 0.
  size_t AudibleCopies(const std::string& effectName) const;

 private:
  struct Effect {
    std::string Name;
    std::vector<uint8_t> Wave;  // the whole file; empty when loading failed
    Mix_Chunk* Master = nullptr;
    std::vector<int> Copies;  // mixer channels
  };
  void MakeReady(Effect& effect);
  Effect* Find(const std::string& effectName);
  const Effect* Find(const std::string& effectName) const;

  std::vector<Effect> effects_;
  bool open_ = false;
  bool focused_ = true;
  int channels_ = 0;
  std::vector<bool> startedUnfocused_;  // per mixer channel: its current play began without the focus
};

}  // namespace kloss
