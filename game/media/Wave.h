#pragma once
// Reading the header of a RIFF WAVE file: the "fmt " chunk and where the "data" chunk lies.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace kloss {

// The phrase says what is wrong, to follow the file's name: "is not a RIFF WAVE file".
class WaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WaveInfo {
  uint16_t Format = 0;  // 1 integer PCM, 3 float, 0xFFFE extensible
  uint16_t Channels = 0;
  uint32_t SampleRate = 0;
  uint16_t BitsPerSample = 0;
  size_t DataOffset = 0;
  size_t DataSize = 0;
};

// Accepts uncompressed PCM (8, 16, 24 or 32 bits) and 32-bit float; other chunks are skipped.
WaveInfo ReadWaveHeader(std::span<const uint8_t> bytes);

}  // namespace kloss
