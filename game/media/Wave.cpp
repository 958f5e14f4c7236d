/*
 * Finds the sample layout and the position of the sample bytes in a WAVE file, without decoding
 * any samples. The reader checks the outer header, then walks the chunks until it has a format and
 * a data chunk, in either order. Each rejection throws, so a returned result has passed every
 * check.
 */
#include "media/Wave.h"

#include <cstring>

namespace kloss {
namespace {

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;

void ReadFormat(const uint8_t* body, size_t size, WaveInfo& info) {
  if (size < 16) throw WaveError("has a format block that is too short");
  info.Format = U16(body);
  info.Channels = U16(body + 2);
  info.SampleRate = U32(body + 4);
  info.BitsPerSample = U16(body + 14);
  uint16_t kind = info.Format;
  if (kind == kExtensible) {
    if (size < 40) throw WaveError("has a format block that is too short");
    // Only the local kind changes; info.Format still tells the caller 0xFFFE.
    kind = U16(body + 24);  // first two bytes of the sub-format GUID
  }
  const uint16_t bits = info.BitsPerSample;
  const bool pcm = kind == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool floating = kind == kFloat && bits == 32;
  if (!pcm && !floating) throw WaveError("has an unsupported sample format");
  // A frame of another size than its samples would be read past its end (as noise) by SDL's loader.
  const uint16_t blockAlign = U16(body + 12);
  // For 16-bit stereo the stated frame must be 2 * (16 / 8) = 4 bytes.
  if (info.Channels == 0 || info.Channels > 8 || info.SampleRate == 0 || info.SampleRate > 384000 ||
      blockAlign != info.Channels * (bits / 8))
    throw WaveError("has an invalid format block");
}

}  // namespace

WaveInfo ReadWaveHeader(std::span<const uint8_t> bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    throw WaveError("is not a RIFF WAVE file");
  WaveInfo info;
  bool haveFormat = false, haveData = false;
  size_t at = 12;
  // The subtraction cannot wrap: at starts at 12 in a file of at least 12 bytes, and the break
  // below stops the loop once it passes the end.
  while (!(haveFormat && haveData) && bytes.size() - at >= 8) {
    const uint8_t* chunk = bytes.data() + at;
    const size_t size = U32(chunk + 4);
    const size_t body = at + 8;
    // Skipped chunks must fit too.
    if (size > bytes.size() - body) throw WaveError("is truncated");
    // The first of each counts, as in SDL's loader, which decodes the samples.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
      ReadFormat(bytes.data() + body, size, info);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
      info.DataOffset = body;
      info.DataSize = size;
      haveData = true;
    }
    at = body + size + (size & 1);  // chunks are padded to even sizes
    // A last chunk of odd size may lack its pad byte, which leaves at one past the end; that is
    // accepted if both chunks were found.
    if (at > bytes.size()) break;
  }
  if (!haveFormat) throw WaveError("has no format block");
  if (!haveData) throw WaveError("has no sample data");
  return info;
}

}  // namespace kloss
