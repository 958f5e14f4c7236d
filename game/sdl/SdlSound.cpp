#include "sdl/SdlSound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <strings.h>

#include "media/Wave.h"

namespace kloss {
namespace {

// Large enough for any sane effect; keeps a stray huge file from filling memory.
constexpr std::streamoff kMaxWaveBytes = 256 << 20;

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
  if (size > kMaxWaveBytes) throw std::runtime_error("Wave file " + fileName + " is too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  if (in.gcount() != size) throw std::runtime_error("Cannot open file " + fileName);
  return bytes;
}

}  // namespace

SdlSound::~SdlSound() { Close(); }

void SdlSound::AddSoundEffect(const std::string& fileName, const std::string& effectName) {
  effects_.emplace_back();
  std::vector<uint8_t> wave = ReadWholeFile(fileName);
  try {
    ReadWaveHeader(wave);
  } catch (const WaveError& e) {
    throw std::runtime_error("Wave file " + fileName + " " + e.what());
  }
  Effect& effect = effects_.back();
  effect.Wave = std::move(wave);
  effect.Name = effectName;
  if (open_) MakeReady(effect);
}

void SdlSound::MakeReady(Effect& effect) {
  if (effect.Wave.empty() || effect.Master != nullptr) return;
  SDL_RWops* source = SDL_RWFromConstMem(effect.Wave.data(), static_cast<int>(effect.Wave.size()));
  effect.Master = source ? Mix_LoadWAV_RW(source, 1) : nullptr;
  if (effect.Master == nullptr) throw std::runtime_error("Wave " + effect.Name + ": " + Mix_GetError());
}

void SdlSound::InitializeSound() {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw std::runtime_error(SDL_GetError());
  // The effects are 22.05 kHz; mixing at that rate halves the work of the mixer thread.
  // Small buffers keep them in step with the picture.
  if (Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 512) != 0) {
    const std::string message = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw std::runtime_error(message);
  }
  channels_ = Mix_AllocateChannels(0);
  open_ = true;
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
  if (effect->Master == nullptr) return;
  int channel = -1;
  for (int copy : effect->Copies)
    if (Mix_Playing(copy) == 0) {
      channel = copy;
      break;
    }
  if (channel < 0) {
    channel = channels_;
    channels_ = Mix_AllocateChannels(channels_ + 1);
    if (channel >= channels_) return;  // the mixer could not grow; skip this play
    effect->Copies.push_back(channel);
  }
  if (startedUnfocused_.size() < static_cast<size_t>(channels_)) startedUnfocused_.resize(static_cast<size_t>(channels_));
  Mix_HaltChannel(channel);
  startedUnfocused_[static_cast<size_t>(channel)] = !focused_;
  Mix_Volume(channel, focused_ ? MIX_MAX_VOLUME : 0);
  Mix_SetPanning(channel, 255, 255);
  if (Mix_PlayChannel(channel, effect->Master, 0) < 0) return;
  while (wait && Mix_Playing(channel) != 0) SDL_Delay(10);
}

void SdlSound::SetFocus(bool focused) {
  focused_ = focused;
  if (!open_) return;
  if (!focused) {
    Mix_Volume(-1, 0);
    return;
  }
  for (int channel = 0; channel < channels_; ++channel)
    if (static_cast<size_t>(channel) >= startedUnfocused_.size() || !startedUnfocused_[static_cast<size_t>(channel)])
      Mix_Volume(channel, MIX_MAX_VOLUME);
}

size_t SdlSound::CopyCount(const std::string& effectName) const {
  const Effect* effect = Find(effectName);
  return effect ? effect->Copies.size() : 0;
}

size_t SdlSound::SoundingCopies(const std::string& effectName) const {
  const Effect* effect = Find(effectName);
  size_t n = 0;
  if (effect && open_)
    for (int copy : effect->Copies) n += Mix_Playing(copy) != 0;
  return n;
}

size_t SdlSound::AudibleCopies(const std::string& effectName) const {
  const Effect* effect = Find(effectName);
  size_t n = 0;
  if (effect && open_)
    for (int copy : effect->Copies) n += Mix_Playing(copy) != 0 && Mix_Paused(copy) == 0 && Mix_Volume(copy, -1) > 0;
  return n;
}

void SdlSound::Close() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (Effect& effect : effects_) {
    Mix_FreeChunk(effect.Master);
    effect.Master = nullptr;
    effect.Copies.clear();
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
  channels_ = 0;
  startedUnfocused_.clear();
}

}  // namespace kloss
