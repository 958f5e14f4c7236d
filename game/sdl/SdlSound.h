#pragma once
// The sound device ("Ljudet") and the named sound effects ("SoundFX") on SDL's own audio:
// waves decoded by SDL, converted once to the device's format and mixed in the audio callback.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "media/Wave.h"

struct SDL_Thread;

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
  // format (SDL converts, should the device have changed). Closing joins SDL's audio thread and
  // opening may wait on a sound server, so both are done by a thread of our own that sleeps
  // until asked: the caller never waits. An effect played meanwhile starts, whole, as soon as
  // the device is open. Rest asks for the rest when its time has come; UntilRest tells how long
  // the caller may sleep before calling Rest again.
  static constexpr uint32_t kRestAfter = 3000;
  // A device that could not be had again is not tried again for this long: effects meanwhile
  // are silent.
  static constexpr uint32_t kRetryAfter = 1000;
  void Rest(uint32_t now);
  uint32_t UntilRest(uint32_t now) const;
  // Put to rest, or being put to rest, and not asked for since.
  bool Resting() const;

  // For tests: waits until the device is as last asked for (open or closed) or could not be
  // opened; whether it is open now; how many times it could not be opened again.
  void Settle() const;
  bool DeviceOpen() const;
  size_t FailedWakes() const;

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
  // One copy of an effect on the device. Changed only under mutex_.
  struct Voice {
    const int16_t* Samples = nullptr;
    size_t Length = 0, Position = 0;
    bool Playing = false;
    bool StartedUnfocused = false;
  };
  static void Callback(void* self, uint8_t* stream, int bytes);
  void Mix(int16_t* out, size_t samples);
  void MakeReady(Effect& effect);
  // Opens the device, paused; 0 (SDL's error set) when it cannot be had. Obtained rate and
  // channels may differ from the wish only when `allowChanges`.
  uint32_t OpenDevice(int rate, int channels, bool allowChanges);
  // The device thread: opens and closes the device as asked, never holding mutex_ in SDL's calls
  // (the callback takes mutex_ under SDL's device lock).
  void Serve();
  void DropVoices();  // under mutex_
  Effect* Find(const std::string& effectName);
  const Effect* Find(const std::string& effectName) const;
  template <typename Count>
  size_t CountCopies(const std::string& effectName, Count count) const;

  SoundFormat wanted_;
  std::vector<Effect> effects_;
  bool open_ = false;        // the sound is initialised; the device itself may be resting
  uint32_t quietSince_ = 0;  // SDL ticks: nothing has sounded since (as far as Rest has seen)
  int rate_ = 0, channels_ = 0;  // fixed while open_
  SDL_Thread* worker_ = nullptr;  // opens and closes the device; sleeps otherwise

  // Shared by the game's thread, the device thread and the callback:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool wantOpen_ = false;    // the device is wanted open: not resting
  bool deviceOpen_ = false;  // open, and the callback mixes; false from the moment a close begins
  bool busy_ = false;        // the device thread is inside an open or a close
  bool quit_ = false;
  uint32_t device_ = 0;      // SDL_AudioDeviceID; the device thread's while it runs
  uint32_t failedAt_ = 0;    // SDL ticks of the last open that failed
  size_t failedWakes_ = 0;
  std::vector<Voice> voices_;
  std::array<int32_t, 1024> sum_{};  // the callback's scratch
  bool focused_ = true;
};

}  // namespace kloss
