// Any bytes as a wave file: a clear WaveError or a header whose samples lie inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "media/Wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const kloss::WaveInfo info = kloss::ReadWaveHeader(std::span<const uint8_t>(data, size));
    if (info.DataOffset > size || info.DataSize > size - info.DataOffset || info.Channels == 0) std::abort();
  } catch (const kloss::WaveError&) {
  }
  return 0;
}
