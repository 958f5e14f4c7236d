#include "sdl/SdlSound.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <strings.h>
#include <utility>

#include "media/Wave.h"

namespace kloss {
namespace {

std::vector<uint8_t> ReadWholeFile(const std::string& fileName) {
  // A folder of that name cannot be read as a file; it counts as missing.
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) throw std::runtime_error("Cannot open file " + fileName);
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file " + fileName);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (!in || size < 0) throw std::runtime_error("Cannot open file " + fileName);
  // Checked before the buffer is made, so an oversized file costs no memory.
  if (static_cast<uintmax_t>(size) > kMaxWaveBytes) throw std::runtime_error("Wave file " + fileName + " is too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  // A file that yields fewer bytes than its measured size counts as unreadable, rather than being
  // padded with zeros.
  if (in.gcount() != size) throw std::runtime_error("Cannot open file " + fileName);
  return bytes;
}

}  // namespace

WaveSamples DecodeWave(std::span<const uint8_t> file) {
  ReadWaveHeader(file);  // our own checks first, for the messages players have always seen
  // SDL reads straight from the caller's bytes, which must outlive the decoding. AddSoundEffect
  // passes at most 256 MiB, which fits the int.
  SDL_RWops* source = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
  if (source == nullptr) throw WaveError(std::string("cannot be read: ") + SDL_GetError());
  SDL_AudioSpec spec{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  // The 1 has SDL close the source itself, on failure too, so no path here frees it.
  if (SDL_LoadWAV_RW(source, 1, &spec, &samples, &length) == nullptr)
    throw WaveError(std::string("cannot be decoded: ") + SDL_GetError());
  WaveSamples wave;
  wave.Format = spec.format;
  wave.Channels = spec.channels;
  wave.Rate = spec.freq;
  const size_t frame = SDL_AUDIO_BITSIZE(spec.format) / 8 * size_t{spec.channels};
  // A trailing part of a frame is cut off: with 16-bit stereo a frame is 4 bytes, so 1003 bytes
  // become 1000. A frame size of zero leaves no bytes instead of dividing by zero.
  wave.Bytes.assign(samples, samples + (frame ? length - length % frame : 0));
  SDL_FreeWAV(samples);
  return wave;
}

// SDL_AudioCVT rather than SDL_AudioStream: this SDL's stream drops the last few hundred frames
// on a flush, a good part of a short effect.
std::vector<int16_t> ConvertWave(const WaveSamples& wave, int rate, int channels, size_t maxBytes) {
  const size_t frameIn = SDL_AUDIO_BITSIZE(wave.Format) / 8 * static_cast<size_t>(wave.Channels);
  if (frameIn == 0 || wave.Rate <= 0 || rate <= 0 || channels <= 0) throw WaveError("has an invalid format block");
  const uint64_t framesIn = wave.Bytes.size() / frameIn;
  // An upper estimate in 64 bits, checked before SDL needs any buffer: 11025 frames at 11025 Hz,
  // converted to 22050 Hz, count as 22051.
  const uint64_t framesOut = framesIn * static_cast<uint64_t>(rate) / static_cast<uint64_t>(wave.Rate) + 1;
  if (framesOut > maxBytes / (sizeof(int16_t) * static_cast<size_t>(channels))) throw WaveError("is too large");
  SDL_AudioCVT cvt;
  const int needed = SDL_BuildAudioCVT(&cvt, wave.Format, static_cast<Uint8>(wave.Channels), wave.Rate, AUDIO_S16SYS,
                                       static_cast<Uint8>(channels), rate);
  if (needed < 0) throw WaveError(std::string("cannot be converted: ") + SDL_GetError());
  const size_t length = static_cast<size_t>(framesIn) * frameIn;
  // SDL converts in place, in a buffer len_mult times the input, and counts bytes in an int.
  if (length > static_cast<size_t>(std::numeric_limits<int>::max() / cvt.len_mult)) throw WaveError("is too large");
  std::vector<uint8_t> buffer(length * static_cast<size_t>(cvt.len_mult));
  std::copy_n(wave.Bytes.begin(), length, buffer.begin());
  // When SDL says no conversion is needed, the copied input is already the result and its length
  // stands.
  size_t converted = length;
  if (needed > 0 && length > 0) {
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) != 0) throw WaveError(std::string("cannot be converted: ") + SDL_GetError());
    converted = static_cast<size_t>(cvt.len_cvt);
  }
  // Dividing and multiplying by the channel count keeps whole frames only: 1002 bytes in stereo
  // are 501 samples, of which 500 stay.
  std::vector<int16_t> out(converted / sizeof(int16_t) / static_cast<size_t>(channels) * static_cast<size_t>(channels));
  if (!out.empty()) std::memcpy(out.data(), buffer.data(), out.size() * sizeof(int16_t));
  return out;
}

SdlSound::~SdlSound() { Close(); }

void SdlSound::AddSoundEffect(const std::string& fileName, const std::string& effectName) {
  // The entry comes first, so a file that cannot be loaded still takes its place, with an empty
  // name that Find and MakeReady pass over. Should the list grow while sounds play, effects are
  // moved, and the Master samples that voices point at stay where they are.
  effects_.emplace_back();
  const std::vector<uint8_t> file = ReadWholeFile(fileName);
  WaveSamples wave;
  try {
    wave = DecodeWave(file);
  } catch (const WaveError& e) {
    throw std::runtime_error("Wave file " + fileName + " " + e.what());
  }
  Effect& effect = effects_.back();
  effect.Wave = std::move(wave);
  effect.Name = effectName;
  effect.FileName = fileName;
  // With the sound not yet open the device's format is unknown; InitializeSound converts the
  // effect then.
  if (open_) MakeReady(effect);
}

void SdlSound::MakeReady(Effect& effect) {
  // An effect that is ready is left alone, because voices may be reading its Master.
  if (effect.Name.empty() || effect.Ready) return;
  try {
    effect.Master = ConvertWave(effect.Wave, rate_, channels_);
  } catch (const WaveError& e) {
    throw std::runtime_error("Wave file " + effect.FileName + " " + e.what());
  }
  effect.Ready = true;
}

uint32_t SdlSound::OpenDevice(int rate, int channels, bool allowChanges) {
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = 512;  // small buffers keep the effects in step with the picture
  want.callback = &SdlSound::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
      nullptr, 0, &want, &have, allowChanges ? SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE : 0);
  if (device != 0 && allowChanges) {
    rate_ = have.freq;
    channels_ = have.channels;
  }
  return device;
}

void SdlSound::InitializeSound() {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw std::runtime_error(SDL_GetError());
  // The effects are converted to whatever rate and channels the device prefers, once, at load.
  // This first open is the start-up's own: its failure is the start-up's error.
  const uint32_t device = OpenDevice(wanted_.Rate, wanted_.Channels, true);
  if (device == 0) {
    const std::string message = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw std::runtime_error(message);
  }
  {
    std::lock_guard lock(mutex_);
    device_ = device;
    wantOpen_ = deviceOpen_ = true;
    busy_ = quit_ = false;
    failedWakes_ = 0;
  }
  open_ = true;
  quietSince_ = SDL_GetTicks();
  SDL_PauseAudioDevice(device, 0);
  // SDL's own thread: SDL frees what it keeps per thread (its error text) when the thread ends.
  worker_ = SDL_CreateThread(
      [](void* self) {
        static_cast<SdlSound*>(self)->Serve();
        return 0;
      },
      "SoundDevice", this);
  if (worker_ == nullptr) {
    const std::string message = SDL_GetError();
    Close();
    throw std::runtime_error(message);
  }
  std::string firstError;
  for (Effect& effect : effects_) {
    try {
      MakeReady(effect);
    } catch (const std::exception& e) {
      if (firstError.empty()) firstError = e.what();
    }
  }
  if (!firstError.empty()) throw std::runtime_error(firstError);
}

void SdlSound::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return quit_ || wantOpen_ != deviceOpen_; });
    if (quit_) break;
    busy_ = true;
    if (wantOpen_) {
      lock.unlock();
      // The effects are in this format already: the device takes it as it is.
      const uint32_t device = OpenDevice(rate_, channels_, false);
      lock.lock();
      if (device == 0) {
        // Silent until an effect at least kRetryAfter later tries again; nothing here retries
        // by itself, so a device that cannot be had wakes nobody.
        failedAt_ = SDL_GetTicks();
        ++failedWakes_;
        wantOpen_ = false;
        DropVoices();
      } else {
        device_ = device;
        deviceOpen_ = true;
        lock.unlock();
        SDL_PauseAudioDevice(device, 0);  // the effects waiting since the wake start here
        lock.lock();
      }
    } else {
      // From here the callback hands out silence and leaves the copies as they are: an effect
      // played during the close is not started on a device about to go, but after the reopen.
      deviceOpen_ = false;
      const uint32_t device = std::exchange(device_, 0);
      lock.unlock();
      SDL_CloseAudioDevice(device);  // the callback has stopped once this returns
      lock.lock();
    }
    busy_ = false;
    changed_.notify_all();
  }
  if (device_ != 0) {
    deviceOpen_ = false;
    const uint32_t device = std::exchange(device_, 0);
    lock.unlock();
    SDL_CloseAudioDevice(device);
    lock.lock();
  }
}

void SdlSound::DropVoices() {
  for (Voice& voice : voices_) voice.Playing = false;
}

void SdlSound::Rest(uint32_t now) {
  if (!open_) return;
  std::lock_guard lock(mutex_);
  if (!wantOpen_) return;
  if (std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.Playing; })) {
    quietSince_ = now;
    return;
  }
  if (now - quietSince_ < kRestAfter) return;
  wantOpen_ = false;
  changed_.notify_all();
}

uint32_t SdlSound::UntilRest(uint32_t now) const {
  if (!open_ || Resting()) return UINT32_MAX;
  const uint32_t quiet = now - quietSince_;
  // While a sound plays its end is not known here: look again a rest's time later.
  return quiet < kRestAfter ? kRestAfter - quiet : kRestAfter;
}

bool SdlSound::Resting() const {
  std::lock_guard lock(mutex_);
  return open_ && !wantOpen_;
}

void SdlSound::Settle() const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !open_ || (!busy_ && wantOpen_ == deviceOpen_); });
}

bool SdlSound::DeviceOpen() const {
  std::lock_guard lock(mutex_);
  return deviceOpen_;
}

size_t SdlSound::FailedWakes() const {
  std::lock_guard lock(mutex_);
  return failedWakes_;
}

void SdlSound::Callback(void* self, uint8_t* stream, int bytes) {
  auto* sound = static_cast<SdlSound*>(self);
  std::lock_guard lock(sound->mutex_);
  if (sound->deviceOpen_)
    sound->Mix(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / sizeof(int16_t));
  else
    std::memset(stream, 0, static_cast<size_t>(bytes));
}

// Runs on SDL's audio thread under mutex_. Every copy moves on whether heard or not, so a muted
// copy ends when it would have; sums are clamped, never wrapped.
void SdlSound::Mix(int16_t* out, size_t samples) {
  // A request larger than sum_ is mixed in pieces: 2500 samples with room for 1024 go as 1024,
  // 1024 and 452.
  while (samples > 0) {
    const size_t n = std::min(samples, sum_.size());
    std::fill_n(sum_.begin(), n, 0);
    for (Voice& voice : voices_) {
      if (!voice.Playing) continue;
      const size_t take = std::min(n, voice.Length - voice.Position);
      if (focused_ && !voice.StartedUnfocused)
        for (size_t i = 0; i < take; ++i) sum_[i] += voice.Samples[voice.Position + i];
      voice.Position += take;
      voice.Playing = voice.Position < voice.Length;
    }
    // Voices are added in 32 bits and limited only here, so two samples of 30000 give 60000 and
    // come out as 32767.
    for (size_t i = 0; i < n; ++i)
      out[i] = static_cast<int16_t>(std::clamp<int32_t>(sum_[i], std::numeric_limits<int16_t>::min(),
                                                        std::numeric_limits<int16_t>::max()));
    out += n;
    samples -= n;
  }
}

SdlSound::Effect* SdlSound::Find(const std::string& effectName) {
  for (Effect& effect : effects_)
    if (!effect.Name.empty() && strcasecmp(effect.Name.c_str(), effectName.c_str()) == 0) return &effect;
  return nullptr;
}

const SdlSound::Effect* SdlSound::Find(const std::string& effectName) const {
  return const_cast<SdlSound*>(this)->Find(effectName);
}

void SdlSound::PlaySoundEffect(const std::string& effectName, bool wait) {
  if (!open_) return;
  Effect* effect = Find(effectName);
  if (effect == nullptr) throw std::runtime_error("Wave '" + effectName + "' not found");
  if (!effect->Ready) return;
  const uint32_t now = SDL_GetTicks();
  quietSince_ = now;
  std::unique_lock lock(mutex_);
  if (!wantOpen_) {
    // A device that could not be had again stays silent for a while; then an effect tries again.
    if (failedWakes_ > 0 && now - failedAt_ < kRetryAfter) return;
    wantOpen_ = true;
    changed_.notify_all();
  }
  size_t copy = voices_.size();
  for (size_t index : effect->Copies)
    if (!voices_[index].Playing) {
      copy = index;
      break;
    }
  if (copy == voices_.size()) {
    voices_.emplace_back();
    effect->Copies.push_back(copy);
  }
  // While the device opens the copy waits at its start; the callback starts it with the device.
  voices_[copy] = Voice{effect->Master.data(), effect->Master.size(), 0, true, !focused_};
  lock.unlock();
  // Ends too when a wake fails, which drops the copy.
  while (wait) {
    lock.lock();
    const bool playing = voices_[copy].Playing;
    lock.unlock();
    if (!playing) break;
    SDL_Delay(10);
  }
}

void SdlSound::SetFocus(bool focused) {
  std::lock_guard lock(mutex_);
  focused_ = focused;
}

size_t SdlSound::CopyCount(const std::string& effectName) const {
  const Effect* effect = Find(effectName);
  return effect ? effect->Copies.size() : 0;
}

template <typename Count>
size_t SdlSound::CountCopies(const std::string& effectName, Count count) const {
  const Effect* effect = Find(effectName);
  if (effect == nullptr || !open_) return 0;
  size_t n = 0;
  std::lock_guard lock(mutex_);
  for (size_t index : effect->Copies) n += count(voices_[index]);
  return n;
}

size_t SdlSound::SoundingCopies(const std::string& effectName) const {
  return CountCopies(effectName, [](const Voice& voice) { return voice.Playing; });
}

size_t SdlSound::AudibleCopies(const std::string& effectName) const {
  // The same test by which Mix decides whether to add a voice to the sum.
  return CountCopies(effectName,
                     [this](const Voice& voice) { return voice.Playing && focused_ && !voice.StartedUnfocused; });
}

void SdlSound::Close() {
  if (!open_) return;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  if (worker_ != nullptr) SDL_WaitThread(worker_, nullptr);  // it closes the device on its way out
  worker_ = nullptr;
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // only when the thread never started
  device_ = 0;
  wantOpen_ = deviceOpen_ = busy_ = quit_ = false;
  voices_.clear();
  for (Effect& effect : effects_) {
    effect.Master.clear();
    effect.Master.shrink_to_fit();
    effect.Ready = false;
    effect.Copies.clear();
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
  rate_ = channels_ = 0;
}

}  // namespace kloss
