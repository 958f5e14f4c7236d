// Sound effects on SDL's audio: registration, failures, lookup, overlapping plays, the focus
// rule, and what the mixing callback hands the device (captured by SDL's disk driver).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <stdexcept>
#include <thread>

#include "sdl_support.h"
#include "sdl/SdlSound.h"

namespace kloss::test {
namespace {

using ::testing::StartsWith;
using SoundTest = SdlTest;

// The "fmt " chunk's fields; a sub-format GUID makes it the 40-byte extensible kind.
struct WaveFormat {
  WaveFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t blockAlign = 0,
             std::vector<uint8_t> subFormat = {})
      : Tag(tag), Channels(channels), Rate(rate), Bits(bits), BlockAlign(blockAlign), SubFormat(std::move(subFormat)) {}
  uint16_t Tag, Channels;
  uint32_t Rate;
  uint16_t Bits;
  uint16_t BlockAlign;  // 0: channels x bytes per sample
  std::vector<uint8_t> SubFormat;
};

std::vector<uint8_t> MakeWave(const WaveFormat& f, const std::vector<uint8_t>& data) {
  std::string b;  // built as text: GCC 12 warns wrongly about inserts into an empty byte vector
  auto text = [&](const char* s) { b.append(s, 4); };
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { b.push_back(static_cast<char>(v)); b.push_back(static_cast<char>(v >> 8)); };
  const uint16_t align = f.BlockAlign ? f.BlockAlign : static_cast<uint16_t>(f.Channels * ((f.Bits + 7) / 8));
  const uint32_t fmtSize = f.SubFormat.empty() ? 16 : 40;
  text("RIFF");
  u32(static_cast<uint32_t>(4 + 8 + fmtSize + 8 + data.size()));
  text("WAVE");
  text("fmt ");
  u32(fmtSize);
  u16(f.Tag);
  u16(f.Channels);
  u32(f.Rate);
  u32(f.Rate * align);
  u16(align);
  u16(f.Bits);
  if (!f.SubFormat.empty()) {
    u16(22);
    u16(f.Bits);
    u32(0);
    b.append(f.SubFormat.begin(), f.SubFormat.end());
  }
  text("data");
  u32(static_cast<uint32_t>(data.size()));
  b.append(data.begin(), data.end());
  return std::vector<uint8_t>(b.begin(), b.end());
}

std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> b;
  for (int16_t s : samples) {
    b.push_back(static_cast<uint8_t>(s));
    b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
  }
  return b;
}

// A 16-bit wave holding `frames` frames of one value on every channel.
std::vector<uint8_t> ConstantWave(int16_t value, size_t frames, uint32_t rate = 22050, uint16_t channels = 1) {
  return MakeWave({1, channels, rate, 16}, Bytes16(std::vector<int16_t>(frames * channels, value)));
}

// A square wave of +-amplitude with a period of 50 frames.
std::vector<int16_t> Square(size_t frames, int16_t amplitude) {
  std::vector<int16_t> s(frames);
  for (size_t i = 0; i < frames; ++i) s[i] = (i / 25) % 2 ? static_cast<int16_t>(-amplitude) : amplitude;
  return s;
}

const std::vector<uint8_t> kPcmGuid = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};

// Writes `bytes` as `file`, registers it as `effect` and opens the device.
void OpenWithEffect(SdlSound& sound, const std::string& file, const std::vector<uint8_t>& bytes,
                    const std::string& effect) {
  WriteFile(file, bytes);
  sound.AddSoundEffect(file, effect);
  sound.InitializeSound();
}

// A long Wall (30 s, never ending within a test) and a short Bat of `shortSeconds`, device open.
void OpenWithLongWallAndShortBat(SdlSound& sound, double shortSeconds) {
  WriteFile("long.wav", WaveBytes(30));
  WriteFile("short.wav", WaveBytes(shortSeconds));
  sound.AddSoundEffect("long.wav", kWallSound);
  sound.AddSoundEffect("short.wav", kBatSound);
  sound.InitializeSound();
}

void WaitUntilQuiet(const SdlSound& sound, const std::string& effect) {
  const uint32_t deadline = SDL_GetTicks() + 10000;
  while (sound.SoundingCopies(effect) != 0 && SDL_GetTicks() < deadline) SDL_Delay(10);
  ASSERT_EQ(sound.SoundingCopies(effect), 0u) << effect << " never ended";
}

TEST_F(SoundTest, PlaysOfOneEffectOverlapOnCopies) {
  SdlSound sound;
  // Long enough for every copy to still sound below.
  OpenWithEffect(sound, "one-second.wav", WaveBytes(1), "Brick");
  ASSERT_TRUE(sound.SoundInitialized());
  for (int i = 0; i < 5; ++i) sound.PlaySoundEffect("Brick", false);
  EXPECT_EQ(sound.CopyCount("Brick"), 5u);
  EXPECT_EQ(sound.SoundingCopies("Brick"), 5u) << "no play cut another off";

  // A copy that has gone quiet is used again instead of a new one.
  WaitUntilQuiet(sound, "Brick");
  sound.PlaySoundEffect("Brick", false);
  EXPECT_EQ(sound.CopyCount("Brick"), 5u);
  EXPECT_EQ(sound.SoundingCopies("Brick"), 1u);
}

TEST_F(SoundTest, EffectsAreFoundByNameWithoutRegardToCase) {
  SdlSound sound;
  OpenWithEffect(sound, "BatHit.wav", WaveBytes(30), "Bat");
  sound.PlaySoundEffect("bat", false);
  sound.PlaySoundEffect("BAT", false);
  EXPECT_EQ(sound.CopyCount("Bat"), 2u);
  try {
    sound.PlaySoundEffect("Ball", false);
    FAIL() << "an unknown name must not play";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Wave 'Ball' not found");
  }
}

TEST_F(SoundTest, EffectsRegisteredAfterTheDeviceOpensArePlayable) {
  WriteFile("a.wav", WaveBytes(30));
  SdlSound sound;
  sound.InitializeSound();
  sound.AddSoundEffect("a.wav", "Intro");
  sound.PlaySoundEffect("intro", false);
  EXPECT_EQ(sound.SoundingCopies("Intro"), 1u);
  // Nothing plays and nothing fails while the device is closed.
  sound.Close();
  EXPECT_NO_THROW(sound.PlaySoundEffect("NoSuchEffect", false));
}

TEST_F(SoundTest, PlayingWithTheWaitFlagReturnsWhenTheCopyHasEnded) {
  SdlSound sound;
  OpenWithEffect(sound, "short.wav", WaveBytes(0.2), "Bat");
  sound.PlaySoundEffect("Bat", true);
  EXPECT_EQ(sound.SoundingCopies("Bat"), 0u);
}

// Every bad file gives its box at registration and leaves the effect unnamed, so the start-up
// ends there and the game stays silent.
TEST_F(SoundTest, BadWaveFilesGiveAClearErrorAndStayUnnamed) {
  auto wave = WaveBytes(0.5);
  auto truncated = wave;
  truncated.resize(truncated.size() / 2);
  auto noData = WaveBytes(0);
  noData.resize(noData.size() - 8);  // drop the data chunk header
  auto adpcm = wave;
  adpcm[20 + 14] = 2;  // format tag of the fmt chunk (after RIFF header and the LIST chunk)
  std::filesystem::create_directory("folder.wav");
  std::ofstream("text.wav") << "hej\n";
  WriteFile("truncated.wav", truncated);
  WriteFile("nodata.wav", noData);
  WriteFile("adpcm.wav", adpcm);
  std::ofstream("empty.wav").flush();
  const auto samples = Bytes16(Square(2000, 8000));
  WriteFile("zero-hertz.wav", MakeWave({1, 1, 0, 16}, samples));
  WriteFile("nine-channels.wav", MakeWave({1, 9, 22050, 16}, samples));
  WriteFile("alaw.wav", MakeWave({6, 1, 22050, 8}, samples));
  WriteFile("12-bit.wav", MakeWave({1, 1, 22050, 12}, samples));
  WriteFile("float-64.wav", MakeWave({3, 1, 22050, 64}, samples));
  // Passes our header check (PCM, by the GUID's first bytes) but not SDL's.
  auto oddGuid = kPcmGuid;
  oddGuid[15] = 0;
  WriteFile("odd-guid.wav", MakeWave({0xFFFE, 2, 22050, 16, 0, oddGuid}, samples));
  // SDL would read such frames past the samples' end, into noise.
  WriteFile("24-bit-bad-align.wav", MakeWave({1, 7, 11025, 24, 3}, samples));
  WriteFile("16-bit-bad-align.wav", MakeWave({1, 2, 22050, 16, 1}, samples));

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"missing.wav", "Cannot open file missing.wav"},
      {"folder.wav", "Cannot open file folder.wav"},
      {"text.wav", "Wave file text.wav is not a RIFF WAVE file"},
      {"empty.wav", "Wave file empty.wav is not a RIFF WAVE file"},
      {"truncated.wav", "Wave file truncated.wav is truncated"},
      {"nodata.wav", "Wave file nodata.wav has no sample data"},
      {"adpcm.wav", "Wave file adpcm.wav has an unsupported sample format"},
      {"zero-hertz.wav", "Wave file zero-hertz.wav has an invalid format block"},
      {"nine-channels.wav", "Wave file nine-channels.wav has an invalid format block"},
      {"alaw.wav", "Wave file alaw.wav has an unsupported sample format"},
      {"12-bit.wav", "Wave file 12-bit.wav has an unsupported sample format"},
      {"float-64.wav", "Wave file float-64.wav has an unsupported sample format"},
      {"odd-guid.wav", "Wave file odd-guid.wav cannot be decoded: "},  // SDL's reason follows
      {"24-bit-bad-align.wav", "Wave file 24-bit-bad-align.wav has an invalid format block"},
      {"16-bit-bad-align.wav", "Wave file 16-bit-bad-align.wav has an invalid format block"},
  };
  SdlSound sound;
  for (const auto& [file, message] : cases) {
    try {
      sound.AddSoundEffect(file, "Wall");
      ADD_FAILURE() << file << " was accepted";
    } catch (const std::runtime_error& e) {
      if (message.ends_with(": "))
        EXPECT_THAT(e.what(), StartsWith(message));
      else
        EXPECT_EQ(e.what(), message);
    }
  }
  ASSERT_EQ(sound.EffectCount(), cases.size()) << "a failed effect stays in the list";
  for (size_t i = 0; i < sound.EffectCount(); ++i) EXPECT_EQ(sound.EffectName(i), "");
  sound.InitializeSound();
  EXPECT_THROW(sound.PlaySoundEffect("Wall", false), std::runtime_error) << "no effect carries the name";
}

// Formats the game's files do not use but SDL reads play as the same sound, not as noise.
TEST(SoundConversion, UncommonSampleFormatsBecomeTheSameSixteenBitSound) {
  struct Case {
    const char* label;
    WaveFormat format;
    std::vector<uint8_t> frame;  // repeated 1000 times
    int16_t expected;            // each channel of each converted frame
    int tolerance;
  };
  const std::vector<Case> cases = {
      {"8-bit unsigned", {1, 1, 22050, 8}, {0xC0}, 0x4000, 0},
      {"24-bit", {1, 1, 22050, 24}, {0x56, 0x34, 0x12}, 0x1234, 0},
      {"32-bit", {1, 1, 22050, 32}, {0x78, 0x56, 0x34, 0x12}, 0x1234, 0},
      {"32-bit float", {3, 1, 22050, 32}, {0, 0, 0, 0x3F}, 16384, 1},  // 0.5
      {"extensible 16-bit stereo", {0xFFFE, 2, 22050, 16, 0, kPcmGuid}, {0x10, 0x27, 0x10, 0x27}, 10000, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 1000; ++i) data.insert(data.end(), c.frame.begin(), c.frame.end());
    const WaveSamples wave = DecodeWave(MakeWave(c.format, data));
    const std::vector<int16_t> out = ConvertWave(wave, 22050, 2);
    ASSERT_EQ(out.size(), 2000u) << c.label;
    for (int16_t s : out) ASSERT_NEAR(s, c.expected, c.tolerance) << c.label;
  }

  // Eight channels fold down to two, evenly: one steady value, no noise.
  const WaveSamples eight = DecodeWave(ConstantWave(4000, 1000, 22050, 8));
  const std::vector<int16_t> out = ConvertWave(eight, 22050, 2);
  ASSERT_EQ(out.size(), 2000u);
  EXPECT_GT(out[0], 0);
  EXPECT_EQ(std::set<int16_t>(out.begin(), out.end()).size(), 1u) << "one steady value";

  // A conversion that would grow past its limit is refused instead of filling memory.
  const WaveSamples slow = DecodeWave(ConstantWave(1, 1000, 1));
  EXPECT_THROW(ConvertWave(slow, 44100, 2, 1 << 20), WaveError);
}

// SDL's disk driver writes everything the device is handed to a file: the test hears what a
// player would.
class DeviceCapture : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    bool haveDisk = false;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) haveDisk |= std::string(SDL_GetAudioDriver(i)) == "disk";
    if (!haveDisk) GTEST_SKIP() << "SDL has no disk audio driver here";
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "disk", SDL_HINT_OVERRIDE);
    capture_ = folder_ / "device.raw";
    setenv("SDL_DISKAUDIOFILE", capture_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SDL_DISKAUDIOFILE");
    SdlTest::TearDown();
  }
  // What reached the device, as 16-bit samples (read after the device is closed).
  std::vector<int16_t> Captured() const {
    std::ifstream in(capture_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }
  std::filesystem::path capture_;
};

TEST_F(DeviceCapture, AMonoEffectAtHalfTheRateReachesAStereoDeviceWholeAndClean) {
  constexpr size_t kFrames = 5513;  // a quarter of a second at 22050 Hz
  constexpr int16_t kAmplitude = 8000;
  SdlSound sound({44100, 2});
  OpenWithEffect(sound, "square.wav", MakeWave({1, 1, 22050, 16}, Bytes16(Square(kFrames, kAmplitude))),
                 kBrickSound);
  sound.PlaySoundEffect(kBrickSound, false);
  WaitUntilQuiet(sound, kBrickSound);
  sound.Close();

  const std::vector<int16_t> device = Captured();
  ASSERT_EQ(device.size() % 2, 0u);
  const size_t frames = device.size() / 2;
  size_t first = frames, last = 0;
  for (size_t f = 0; f < frames; ++f)
    if (device[2 * f] != 0 || device[2 * f + 1] != 0) {
      first = std::min(first, f);
      last = f;
    }
  ASSERT_LT(first, frames) << "nothing reached the device";
  const double heard = static_cast<double>(last - first + 1);
  EXPECT_NEAR(heard, 2.0 * kFrames, 64) << "twice the frames at twice the rate, within the resampler's slack";
  size_t plateau = 0;
  for (size_t f = first; f <= last; ++f) {
    ASSERT_EQ(device[2 * f], device[2 * f + 1]) << "both channels carry the mono effect, frame " << f;
    ASSERT_LE(std::abs(device[2 * f]), kAmplitude * 5 / 4) << "no clipping or wrap-around, frame " << f;
    plateau += std::abs(std::abs(device[2 * f]) - kAmplitude) < kAmplitude / 10;
  }
  EXPECT_GT(static_cast<double>(plateau), heard * 0.7) << "mostly the square's own levels";
}

// Overlapping copies add up; a sum past the 16-bit range stops at its end instead of wrapping
// round to the other sign, which would crackle.
TEST_F(DeviceCapture, OverlappingCopiesAddUpAndClampAtFullScale) {
  for (const int16_t value : {int16_t{12000}, int16_t{-12000}}) {
    SCOPED_TRACE(value);
    std::filesystem::remove(capture_);
    SdlSound sound;
    OpenWithEffect(sound, "steady.wav", ConstantWave(value, 11025, 22050, 2), kWallSound);
    for (int i = 0; i < 3; ++i) sound.PlaySoundEffect(kWallSound, false);
    WaitUntilQuiet(sound, kWallSound);
    sound.Close();
    std::set<int16_t> levels;
    for (int16_t s : Captured()) levels.insert(s);
    const int16_t full = value > 0 ? int16_t{32767} : int16_t{-32768};
    EXPECT_TRUE(levels.contains(full)) << "three copies together";
    for (int16_t s : levels)
      EXPECT_TRUE(s == 0 || s == value || s == 2 * value || s == full) << "unexpected level " << s;
  }
}

TEST_F(DeviceCapture, EffectsPlayedWithoutTheFocusNeverReachTheDevice) {
  SdlSound sound;
  OpenWithEffect(sound, "steady.wav", ConstantWave(12000, 4410), kBatSound);
  sound.SetFocus(false);
  sound.PlaySoundEffect(kBatSound, false);
  sound.SetFocus(true);  // the copy started without the focus stays silent to its end
  WaitUntilQuiet(sound, kBatSound);
  sound.Close();
  const std::vector<int16_t> device = Captured();
  ASSERT_FALSE(device.empty());
  EXPECT_TRUE(std::all_of(device.begin(), device.end(), [](int16_t s) { return s == 0; }));
}

// The device is closed once it has been quiet for the rest time; the next effect opens it again
// in the same format, and the whole effect reaches it.
TEST_F(DeviceCapture, AnEffectAfterARestReachesTheDeviceWhole) {
  constexpr size_t kFrames = 2205;
  constexpr int16_t kLevel = 9000;
  SdlSound sound;
  OpenWithEffect(sound, "steady.wav", ConstantWave(kLevel, kFrames, 22050, 2), kBatSound);  // the device's format
  sound.Rest(SDL_GetTicks() + SdlSound::kRestAfter);
  ASSERT_TRUE(sound.Resting());
  sound.Settle();
  ASSERT_FALSE(sound.DeviceOpen());
  sound.PlaySoundEffect(kBatSound, false);
  EXPECT_FALSE(sound.Resting());
  WaitUntilQuiet(sound, kBatSound);
  sound.Close();
  const std::vector<int16_t> device = Captured();
  EXPECT_EQ(static_cast<size_t>(std::count(device.begin(), device.end(), kLevel)), 2 * kFrames)
      << "every frame, on both channels";
  EXPECT_TRUE(std::all_of(device.begin(), device.end(), [](int16_t s) { return s == 0 || s == kLevel; }));
}

// The disk driver opens its file on every open of the device. A named pipe makes that open wait
// for a reader, as a slow sound server would: the device thread is held inside the reopen for as
// long as the test likes, and the reader hears everything the reopened device is handed.
class Reopen : public DeviceCapture {
 protected:
  void SetUp() override {
    DeviceCapture::SetUp();
    if (IsSkipped()) return;
    pipe_ = folder_ / "device.pipe";
    ASSERT_EQ(mkfifo(pipe_.c_str(), 0600), 0);
  }
  void TearDown() override {
    if (reader_.joinable()) reader_.join();
    DeviceCapture::TearDown();
  }
  // Opens the device on the capture file, puts it to rest and points its next open at the pipe.
  void RestBeforeAReopenThatWaits(SdlSound& sound) {
    sound.Rest(SDL_GetTicks() + SdlSound::kRestAfter);
    sound.Settle();
    ASSERT_FALSE(sound.DeviceOpen());
    setenv("SDL_DISKAUDIOFILE", pipe_.c_str(), 1);
  }
  // Lets the reopen go on (after `delayMs`) and reads the pipe until the device closes it.
  void ReadPipe(uint32_t delayMs = 0) {
    reader_ = std::thread([this, delayMs] {
      if (delayMs) SDL_Delay(delayMs);
      const int fd = open(pipe_.c_str(), O_RDONLY);
      if (fd < 0) {
        readerDone_ = true;
        return;
      }
      char buffer[4096];
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) heard_.insert(heard_.end(), buffer, buffer + n);
      close(fd);
      readerDone_ = true;
    });
  }
  // Once the device is closed for good: a reader still waiting for a writer (the device was closed
  // before its open reached the pipe, as on a busy machine) is let go by a writer of our own.
  void EndReader() {
    while (reader_.joinable() && !readerDone_) {
      const int fd = open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
      SDL_Delay(5);
    }
    Heard();
  }
  // What the reopened device was handed, as 16-bit samples (after the pipe was closed).
  std::vector<int16_t> Heard() {
    if (reader_.joinable()) reader_.join();
    std::vector<int16_t> samples(heard_.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), heard_.data(), samples.size() * 2);
    return samples;
  }
  std::filesystem::path pipe_;
  std::thread reader_;
  std::vector<char> heard_;
  std::atomic<bool> readerDone_{false};
};

// Effects played while the device is still being opened wait for it, then start together in its
// first buffer: each copy once, whole, none cut short and none twice.
TEST_F(Reopen, EffectsPlayedWhileTheDeviceOpensStartWithItOnceAndWhole) {
  constexpr size_t kFrames = 2205;
  WriteFile("bat.wav", ConstantWave(1000, kFrames, 22050, 2));  // the device's own format: exact levels
  WriteFile("wall.wav", ConstantWave(3000, kFrames, 22050, 2));
  SdlSound sound;
  sound.AddSoundEffect("bat.wav", kBatSound);
  sound.AddSoundEffect("wall.wav", kWallSound);
  sound.InitializeSound();
  RestBeforeAReopenThatWaits(sound);

  sound.PlaySoundEffect(kBatSound, false);  // wakes the device
  sound.PlaySoundEffect(kWallSound, false);
  sound.PlaySoundEffect(kWallSound, false);  // a second copy, as on an open device
  EXPECT_FALSE(sound.DeviceOpen()) << "the reopen cannot have ended before the pipe has a reader";
  EXPECT_FALSE(sound.Resting());
  EXPECT_EQ(sound.SoundingCopies(kWallSound), 2u);
  ReadPipe();
  WaitUntilQuiet(sound, kWallSound);
  WaitUntilQuiet(sound, kBatSound);
  sound.Close();

  const std::vector<int16_t> device = Heard();
  EXPECT_EQ(static_cast<size_t>(std::count(device.begin(), device.end(), int16_t{7000})), 2 * kFrames)
      << "all three copies on every frame, both channels";
  for (int16_t s : std::set<int16_t>(device.begin(), device.end()))
    EXPECT_TRUE(s == 0 || s == 7000) << "a copy started late, cut or twice: level " << s;
}

// Closing while the device thread is inside a reopen waits for that open to end and closes the
// device it got: the pipe sees its writer go, and the sound can be opened again.
TEST_F(Reopen, ClosingWhileTheDeviceOpensClosesWhatItOpened) {
  SdlSound sound;
  OpenWithEffect(sound, "bat.wav", ConstantWave(1000, 22050, 22050, 2), kBatSound);
  RestBeforeAReopenThatWaits(sound);
  sound.PlaySoundEffect(kBatSound, false);
  ReadPipe(200);  // most likely after Close has begun to wait
  sound.Close();
  EXPECT_FALSE(sound.SoundInitialized());
  EndReader();  // the device, if its open reached the pipe, has closed it

  setenv("SDL_DISKAUDIOFILE", capture_.c_str(), 1);
  sound.InitializeSound();
  sound.PlaySoundEffect(kBatSound, false);
  EXPECT_EQ(sound.SoundingCopies(kBatSound), 1u);
  sound.Close();
}

// A device that cannot be had again (its sound server gone): the effect is dropped, so a wait for
// it ends; effects soon after stay silent without another try, and nothing is left to wake the
// loop; an effect after the retry time opens the device again and is heard whole.
TEST_F(DeviceCapture, ADeviceThatCannotBeOpenedAgainStaysSilentAndIsTriedLater) {
  constexpr size_t kFrames = 2205;
  SdlSound sound;
  OpenWithEffect(sound, "bat.wav", ConstantWave(9000, kFrames, 22050, 2), kBatSound);
  sound.Rest(SDL_GetTicks() + SdlSound::kRestAfter);
  sound.Settle();
  setenv("SDL_DISKAUDIOFILE", (folder_ / "no-such-folder" / "device.raw").c_str(), 1);

  sound.PlaySoundEffect(kBatSound, false);
  sound.Settle();
  EXPECT_EQ(sound.FailedWakes(), 1u);
  EXPECT_FALSE(sound.DeviceOpen());
  EXPECT_TRUE(sound.Resting());
  EXPECT_EQ(sound.SoundingCopies(kBatSound), 0u) << "dropped, not waiting for a device to come";
  for (int i = 0; i < 20; ++i) sound.PlaySoundEffect(kBatSound, i == 0);  // the wait returns
  sound.Settle();
  EXPECT_EQ(sound.FailedWakes(), 1u) << "no try before the retry time: no storm of opens";
  EXPECT_EQ(sound.UntilRest(SDL_GetTicks()), UINT32_MAX) << "nothing to wake the loop for";
  EXPECT_TRUE(boxes.empty());

  setenv("SDL_DISKAUDIOFILE", capture_.c_str(), 1);
  SDL_Delay(SdlSound::kRetryAfter);
  sound.PlaySoundEffect(kBatSound, false);
  WaitUntilQuiet(sound, kBatSound);
  EXPECT_TRUE(sound.DeviceOpen());
  sound.Close();
  const std::vector<int16_t> device = Captured();
  EXPECT_EQ(static_cast<size_t>(std::count(device.begin(), device.end(), int16_t{9000})), 2 * kFrames);
}

// An effect played just after the rest was asked for, while the close may be under way: never
// begun on the closing device and cut, but heard whole, on the old device or the reopened one.
TEST_F(DeviceCapture, AnEffectPlayedAsTheDeviceClosesIsHeardWhole) {
  constexpr size_t kFrames = 2205;
  SdlSound sound;
  WriteFile("bat.wav", ConstantWave(9000, kFrames, 22050, 2));
  sound.AddSoundEffect("bat.wav", kBatSound);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    sound.InitializeSound();  // a new capture: every open of the disk device starts its file anew
    sound.Rest(SDL_GetTicks() + SdlSound::kRestAfter);
    SDL_Delay(static_cast<uint32_t>(round % 5));  // now and then inside the close
    sound.PlaySoundEffect(kBatSound, false);
    WaitUntilQuiet(sound, kBatSound);
    sound.Close();
    const std::vector<int16_t> device = Captured();
    ASSERT_EQ(static_cast<size_t>(std::count(device.begin(), device.end(), int16_t{9000})), 2 * kFrames);
  }
}

TEST_F(SoundTest, TheDeviceRestsOnlyWhenQuietForTheRestTime) {
  SdlSound sound;
  OpenWithLongWallAndShortBat(sound, 0.05);

  // Never while an effect sounds, however long.
  sound.PlaySoundEffect(kWallSound, false);
  sound.Rest(SDL_GetTicks() + 10 * SdlSound::kRestAfter);
  EXPECT_FALSE(sound.Resting());
  EXPECT_EQ(sound.SoundingCopies(kWallSound), 1u);

  // Quiet, but not yet for the rest time; then for the whole of it.
  sound.InitializeSound();
  sound.PlaySoundEffect(kBatSound, false);
  WaitUntilQuiet(sound, kBatSound);
  const uint32_t quiet = SDL_GetTicks();
  sound.Rest(quiet);
  EXPECT_FALSE(sound.Resting());
  EXPECT_LE(sound.UntilRest(quiet), SdlSound::kRestAfter) << "the loop is told when to look again";
  sound.Rest(quiet + SdlSound::kRestAfter);
  ASSERT_TRUE(sound.Resting());
  sound.Settle();
  EXPECT_FALSE(sound.DeviceOpen());
  EXPECT_TRUE(sound.SoundInitialized()) << "resting is not closed";
  EXPECT_EQ(sound.UntilRest(quiet + SdlSound::kRestAfter), UINT32_MAX) << "nothing to wake for";

  // The focus rule holds across the rest: the next effect wakes the device, on its old copy.
  sound.SetFocus(false);
  sound.PlaySoundEffect(kBatSound, false);
  EXPECT_FALSE(sound.Resting());
  EXPECT_EQ(sound.SoundingCopies(kBatSound), 1u);
  EXPECT_EQ(sound.AudibleCopies(kBatSound), 0u) << "started without the focus";
  EXPECT_EQ(sound.CopyCount(kBatSound), 1u);
}

TEST_F(SoundTest, NoAudioDeviceGivesTheDeviceMessage) {
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
  SdlSound sound;
  try {
    sound.InitializeSound();
    FAIL() << "the device opened";
  } catch (const std::runtime_error& e) {
    EXPECT_STRNE(e.what(), "");
  }
  EXPECT_FALSE(sound.SoundInitialized());
  EXPECT_NO_THROW(sound.PlaySoundEffect(kWallSound, false)) << "silent, no error";
}

// Without the focus effects go on muted: time runs on for them, so nothing is heard late on the
// return, and an effect started meanwhile stays silent to its end.
TEST_F(SoundTest, WithoutTheFocusEffectsGoOnMutedNotPaused) {
  SdlSound sound;
  OpenWithLongWallAndShortBat(sound, 0.2);

  sound.PlaySoundEffect(kWallSound, false);
  ASSERT_EQ(sound.AudibleCopies(kWallSound), 1u);
  sound.SetFocus(false);
  EXPECT_EQ(sound.SoundingCopies(kWallSound), 1u) << "goes on";
  EXPECT_EQ(sound.AudibleCopies(kWallSound), 0u) << "unheard";

  sound.PlaySoundEffect(kWallSound, false);  // a second copy, started without the focus
  sound.PlaySoundEffect(kBatSound, false);
  EXPECT_EQ(sound.SoundingCopies(kBatSound), 1u);
  EXPECT_EQ(sound.AudibleCopies(kBatSound), 0u);
  // A paused effect would wait for the focus and sound late; a muted one plays out meanwhile.
  const uint32_t deadline = SDL_GetTicks() + 5000;
  while (sound.SoundingCopies(kBatSound) != 0 && SDL_GetTicks() < deadline) SDL_Delay(10);
  EXPECT_EQ(sound.SoundingCopies(kBatSound), 0u) << "the short effect did not play out without the focus";

  sound.SetFocus(true);
  EXPECT_EQ(sound.AudibleCopies(kBatSound), 0u) << "nothing late on the return";
  EXPECT_EQ(sound.SoundingCopies(kWallSound), 2u);
  EXPECT_EQ(sound.AudibleCopies(kWallSound), 1u) << "only the copy started with the focus is heard again";
  sound.PlaySoundEffect(kBatSound, false);
  EXPECT_EQ(sound.AudibleCopies(kBatSound), 1u) << "a play with the focus is heard";
}

}  // namespace
}  // namespace kloss::test
