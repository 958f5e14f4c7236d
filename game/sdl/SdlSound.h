#pragma once
// The sound device ("Ljudet") and the named sound effects ("SoundFX") on SDL's own audio:
// waves decoded by SDL, converted once to the device's format and mixed in the audio callback.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media/Wave.h"

namespace kloss {

// Large enough for any sane effect; keeps a stray huge file, or a huge conversion, from filling memory.
inline constexpr size_t kMaxWaveBytes = size_t{256} << 20;

// An effect's samples as SDL decoded them, in the file's own sample format, rate and channels.
struct WaveSamples {
  uint16_t Format = 0;  // an SDL_AudioFormat
  int Channels = 0;
  int Rate = 0;
  std::vector<uint8_t> Bytes;  // whole frames
};

// Checks and decodes a whole wave file. Throws WaveError with the phrase that follows the file's name.
WaveSamples DecodeWave(std::span<const uint8_t> file);
// Converts to signed 16-bit samples at the given rate and channel count (whole frames). Throws
// WaveError when the result would take more than maxBytes.
std::vector<int16_t> ConvertWave(const WaveSamples& wave, int rate, int channels, size_t maxBytes = kMaxWaveBytes);

// The device's wished-for format; SDL may grant another rate or channel count.
struct SoundFormat {
  int Rate = 22050;  // the effects' own rate: no resampling on most desktops' mixers
  int Channels = 2;
};

class SdlSound {
 public:
  explicit SdlSound(SoundFormat wanted = {}) : wanted_(wanted) {}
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

  // SDL's audio thread wakes for every buffer, even with nothing to play. After kRestAfter ms
  // without a sound the device is closed until the next effect opens it again in the same
  // format (SDL converts, should the device have changed). Rest closes it when that time has
  // come; UntilRest tells how long the caller may sleep before calling Rest again.
  static constexpr uint32_t kRestAfter = 3000;
  void Rest(uint32_t now);
  uint32_t UntilRest(uint32_t now) const;
  bool Resting() const { return resting_; }

  // For tests: registered effects, and the copies one effect has made.
  size_t EffectCount() const { return effects_.size(); }
  const std::string& EffectName(size_t i) const { return effects_[i].Name; }
  size_t CopyCount(const std::string& effectName) const;
  size_t SoundingCopies(const std::string& effectName) const;
  // Copies that sound and can be heard: playing and not muted.
  size_t AudibleCopies(const std::string& effectName) const;

 private:
  struct Effect {
    std::string Name, FileName;
    WaveSamples Wave;             // no bytes when loading failed
    std::vector<int16_t> Master;  // in the device's format, made when the device opens
    bool Ready = false;
    std::vector<size_t> Copies;  // indices into voices_
  };
  // One copy of an effect on the device. Changed only with the device locked.
  struct Voice {
    const int16_t* Samples = nullptr;
    size_t Length = 0, Position = 0;
    bool Playing = false;
    bool StartedUnfocused = false;
  };
  static void Callback(void* self, uint8_t* stream, int bytes);
  void Mix(int16_t* out, size_t samples);
  void MakeReady(Effect& effect);
  // Opens the device; false (SDL's error set) when it cannot be had. Obtained rate and channels
  // may differ from the wish only when `allowChanges`.
  bool OpenDevice(int rate, int channels, bool allowChanges);
  // Opens the resting device again; false while it cannot be had.
  bool Wake();
  Effect* Find(const std::string& effectName);
  const Effect* Find(const std::string& effectName) const;
  template <typename Count>
  size_t CountCopies(const std::string& effectName, Count count) const;

  SoundFormat wanted_;
  std::vector<Effect> effects_;
  bool open_ = false;     // the sound is initialised; the device itself may be resting
  bool resting_ = false;  // the device is closed while nothing sounds
  uint32_t quietSince_ = 0;  // SDL ticks: nothing has sounded since (as far as Rest has seen)
  uint32_t device_ = 0;   // SDL_AudioDeviceID, 0 while resting
  int rate_ = 0, channels_ = 0;
  // Shared with the callback, under the device's lock:
  std::vector<Voice> voices_;
  std::vector<int32_t> sum_;  // the callback's scratch, sized when the device opens
  bool focused_ = true;
};

}  // namespace kloss
