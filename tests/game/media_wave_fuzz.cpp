// Any bytes as a wave file, through the game's loading: a clear WaveError, or whole frames that
// convert to the device's format at about the length the rates promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include <SDL.h>

#include "media/Wave.h"
#include "sdl/SdlSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  kloss::WaveInfo info;
  try {
    info = kloss::ReadWaveHeader(bytes);
    if (info.DataOffset > size || info.DataSize > size - info.DataOffset || info.Channels == 0) std::abort();
  } catch (const kloss::WaveError&) {
    return 0;
  }
  try {
    const kloss::WaveSamples wave = kloss::DecodeWave(bytes);
    // SDL decodes the format the header checked, and no more frames than the file holds.
    if (wave.Channels != info.Channels || wave.Rate != static_cast<int>(info.SampleRate)) std::abort();
    const size_t frameBytes = SDL_AUDIO_BITSIZE(wave.Format) / 8 * static_cast<size_t>(wave.Channels);
    if (frameBytes == 0 || wave.Bytes.size() % frameBytes != 0) std::abort();
    const size_t frames = wave.Bytes.size() / frameBytes;
    if (frames > size / (info.BitsPerSample / 8 * size_t{info.Channels})) std::abort();
    // A small limit keeps slow rates from resampling for long; the game's own limit is larger.
    const std::vector<int16_t> out = kloss::ConvertWave(wave, 22050, 2, size_t{1} << 20);
    const double expected = static_cast<double>(frames) * 22050.0 / wave.Rate;
    if (out.size() % 2 != 0 || static_cast<double>(out.size() / 2) > expected + 64) std::abort();
  } catch (const kloss::WaveError&) {
  }
  return 0;
}
