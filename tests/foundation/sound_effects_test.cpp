/*
 * Builds small WAV files in memory and uses them to check which formats are accepted and what the
 * player sends to the wave device. The player is global: it is given a fake device, cues are
 * loaded into numbered slots, and playing a slot writes its samples. The fake records each call in
 * a log shared with the test, which compares the calls and the bytes written.
 */
#include "foundation/sound_effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources.h"
#include "tests/support/fake_wave_out.h"

using testsupport::TFakeWaveLog;
using testsupport::TFakeWaveOut;

namespace {

// Writes the low byte first whatever the host's byte order: 22050 (0x5622) becomes 22 56 00 00.
void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& b, uint16_t v) {
  b.push_back(char(v & 0xFF));
  b.push_back(char(v >> 8));
}

// The size field leaves out the pad byte that keeps chunks on even offsets. "odd" is stored with
// size 3 but takes 12 bytes with its header and pad.
std::string Chunk(const std::string& id, const std::string& body) {
  std::string c = id;
  Put32(c, uint32_t(body.size()));
  c += body;
  if (body.size() & 1) c.push_back('\0');
  return c;
}

std::string Fmt(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits) {
  std::string f;
  Put16(f, format);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * channels * bits / 8);
  Put16(f, uint16_t(channels * bits / 8));
  Put16(f, bits);
  return Chunk("fmt ", f);
}

// The RIFF size counts "WAVE" and the chunks, not the eight bytes before them.
std::string Wave(const std::string& chunks) {
  std::string w = "RIFF";
  Put32(w, uint32_t(4 + chunks.size()));
  return w + "WAVE" + chunks;
}

// Samples start at offset 44: 12 bytes of RIFF header, 24 of fmt chunk and 8 of data header.
// Cutting such a file to 46 bytes thus leaves two samples.
std::string Pcm8(const std::string& samples) { return Wave(Fmt(1, 1, 22050, 8) + Chunk("data", samples)); }

class Sounds : public ::testing::Test {
protected:
  void TearDown() override { FinalizeSoundEffects(); }
  void Start(bool opens = true) {
    Log = std::make_shared<TFakeWaveLog>();
    // Must be set before initialization, which already opens the device.
    Log->OpenResult = opens;
    InitializeSoundEffects(std::make_unique<TFakeWaveOut>(Log));
  }
  std::shared_ptr<TFakeWaveLog> Log;
};

}  // namespace

TEST(WaveSamples, OnlyPcm8MonoAt22050Plays) {
  const struct {
    const char* what;
    std::string file;
    bool ok;
    std::string samples;
  } cases[] = {
      {"plain", Pcm8("abc"), true, "abc"},
      {"extra chunk before data", Wave(Fmt(1, 1, 22050, 8) + Chunk("LIST", "odd") + Chunk("data", "xy")), true, "xy"},
      {"stereo", Wave(Fmt(1, 2, 22050, 8) + Chunk("data", "abcd")), false, ""},
      {"16-bit", Wave(Fmt(1, 1, 22050, 16) + Chunk("data", "abcd")), false, ""},
      {"44.1 kHz", Wave(Fmt(1, 1, 44100, 8) + Chunk("data", "ab")), false, ""},
      {"not PCM", Wave(Fmt(3, 1, 22050, 8) + Chunk("data", "ab")), false, ""},
      {"data before fmt", Wave(Chunk("data", "ab") + Fmt(1, 1, 22050, 8)), false, ""},
      {"data longer than the file", Pcm8("abcdef").substr(0, 46), false, ""},
      {"not RIFF", "RIFX" + Pcm8("ab").substr(4), false, ""},
      {"empty", "", false, ""},
  };
  for (const auto& c : cases) {
    // Starts filled so that a rejected file is seen to empty the output.
    std::vector<uint8_t> samples{1, 2, 3};
    EXPECT_EQ(ReadWaveSamples(c.file, samples), c.ok) << c.what;
    EXPECT_EQ(std::string(samples.begin(), samples.end()), c.samples) << c.what;
  }
}

TEST_F(Sounds, SecondCueResetsTheFirst) {
  Start();
  ASSERT_TRUE(LoadSoundEffect(0, Pcm8("first")));
  ASSERT_TRUE(LoadSoundEffect(1, Pcm8("second!")));
  // Drops the open call, so only playback is compared.
  Log->Calls.clear();
  PlaySoundEffect(0);
  EXPECT_TRUE(SoundEffectPlaying());
  PlaySoundEffect(1);
  EXPECT_EQ(Log->Calls, (std::vector<std::string>{"write 5", "reset", "write 7"}));
  // Once a cue ended, the next one is written without a reset.
  Log->Playing = false;
  Log->Calls.clear();
  PlaySoundEffect(0x80);  // only the low seven bits count
  // Slots 7 and 127 hold no cue; they neither write nor reset.
  PlaySoundEffect(7);
  PlaySoundEffect(127);
  EXPECT_EQ(Log->Calls, (std::vector<std::string>{"write 5"}));
  EXPECT_EQ(std::string(Log->Written.back().begin(), Log->Written.back().end()), "first");
}

TEST_F(Sounds, ResourcesLoadAllSevenCues) {
  Start();
  EXPECT_EQ(Log->Calls.front(), "open 22050 1 8");
  for (int i = 0; i < SoundEffectCount; ++i) {
    std::string bytes;
    ASSERT_TRUE(LoadResourceData("SOUND", SoundEffectName(i), bytes)) << i;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(ReadWaveSamples(bytes, expected)) << i;
    Log->Playing = false;
    PlaySoundEffect(uint8_t(i));
    EXPECT_EQ(Log->Written.back(), expected) << i;
    // Each cue must fit the device buffer in one write.
    EXPECT_LE(expected.size(), Log->BufferBytes);
  }
}

TEST_F(Sounds, SilentCuesAndNoDevice) {
  Start();
  // A rejected file leaves its slot silent.
  EXPECT_FALSE(LoadSoundEffect(2, Wave(Fmt(1, 2, 22050, 8) + Chunk("data", "abcd"))));
  Log->Calls.clear();
  PlaySoundEffect(2);
  EXPECT_TRUE(Log->Calls.empty());

  // Starting again replaces both device and log; this device refuses to open, and playing must
  // then do nothing.
  Start(false);
  EXPECT_FALSE(SoundDeviceOpen());
  Log->Calls.clear();
  PlaySoundEffect(0);
  EXPECT_TRUE(Log->Calls.empty());
  EXPECT_FALSE(SoundEffectPlaying());

  // No device at all is allowed too.
  InitializeSoundEffects(nullptr);
  PlaySoundEffect(0);
  EXPECT_FALSE(SoundDeviceOpen());
}
