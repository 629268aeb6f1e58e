/*
 * Plays short sound cues through ALSA from samples held in memory. InitializeSoundEffects loads
 * the WAV resources, has ReadWaveSamples check and unpack them, and opens the output device with a
 * buffer sized for the longest cue. PlaySoundEffect then cuts off a running cue and writes the new
 * one in a single call. Buffers, device and open flag share one global state, and without a device
 * playing does nothing.
 */
#include "foundation/sound_effects.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/debug_log.h"
#include "platform/resources.h"

namespace {

constexpr uint32_t SampleRate = 22050;

const char* const SoundNames[SoundEffectCount] = {
    "SND_u8_22K_BESTFIT", "SND_u8_22K_CHANGE", "SND_u8_22K_EXTRACT", "SND_u8_22K_LOCK",
    "SND_u8_22K_ROTATE",  "SND_u8_22K_SPRING", "SND_u8_22K_TRASH",
};

struct TSoundUnit {
  std::array<std::vector<uint8_t>, SoundEffectCount> Buffers;
  std::unique_ptr<TWaveOut> Device;
  bool Open = false;
};

// Open is true only while Device is set, so code that has checked Open may use Device without a
// null test.
TSoundUnit Sounds;

// Reads little endian; the caller must make sure four bytes exist at the offset. The uint8_t casts
// stop bytes from 0x80 up from being sign-extended.
uint32_t Le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

class TAlsaWaveOut final : public TWaveOut {
public:
  ~TAlsaWaveOut() override { Close(); }

  bool Open(uint32_t rate, uint16_t channels, uint16_t bits, size_t bufferBytes) override {
    // The sample format below is fixed to unsigned 8-bit, which also lets Write count one byte per
    // sample.
    if (bits != 8) return false;
    snd_lib_error_set_handler(SilentAlsaErrors);
    // Non-blocking mode keeps a write from stalling the caller while a cue plays.
    if (snd_pcm_open(&FPcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      FPcm = nullptr;
      return false;
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    // Sized in frames so that the longest cue can be queued by one write, with 1024 as the lower
    // limit; the device may settle on a nearby size.
    snd_pcm_uframes_t frames = std::max<size_t>(bufferBytes / channels, 1024);
    unsigned int r = rate;
    bool ok = snd_pcm_hw_params_any(FPcm, hw) >= 0 &&
              snd_pcm_hw_params_set_access(FPcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
              snd_pcm_hw_params_set_format(FPcm, hw, SND_PCM_FORMAT_U8) >= 0 &&
              snd_pcm_hw_params_set_channels(FPcm, hw, channels) >= 0 &&
              snd_pcm_hw_params_set_rate_near(FPcm, hw, &r, nullptr) >= 0 &&
              snd_pcm_hw_params_set_buffer_size_near(FPcm, hw, &frames) >= 0 && snd_pcm_hw_params(FPcm, hw) >= 0;
    if (ok) {
      snd_pcm_sw_params_t* sw = nullptr;
      snd_pcm_sw_params_alloca(&sw);
      // A threshold of one frame makes playback begin with the first write, so no explicit start
      // is needed.
      ok = snd_pcm_sw_params_current(FPcm, sw) >= 0 && snd_pcm_sw_params_set_start_threshold(FPcm, sw, 1) >= 0 &&
           snd_pcm_sw_params(FPcm, sw) >= 0;
    }
    if (!ok) Close();
    FChannels = channels;
    return ok;
  }

  void Reset() override {
    if (!FPcm) return;
    snd_pcm_drop(FPcm);
    // Dropping discards the queued samples but leaves the device stopped; it must be prepared
    // again before it accepts a write.
    snd_pcm_prepare(FPcm);
  }

  bool Write(const uint8_t* data, size_t size) override {
    if (!FPcm) return false;
    const snd_pcm_state_t st = snd_pcm_state(FPcm);
    // A cue that has played out leaves the device in underrun, where writes fail until it is
    // prepared again.
    if (st != SND_PCM_STATE_PREPARED && st != SND_PCM_STATE_RUNNING) snd_pcm_prepare(FPcm);
    const snd_pcm_sframes_t n = snd_pcm_writei(FPcm, data, size / FChannels);
    return n >= 0;
  }

  bool Playing() override { return FPcm && snd_pcm_state(FPcm) == SND_PCM_STATE_RUNNING; }

  void Close() override {
    if (FPcm) snd_pcm_close(FPcm);
    FPcm = nullptr;
  }

private:
  snd_pcm_t* FPcm = nullptr;
  uint16_t FChannels = 1;
};

}  // namespace

std::unique_ptr<TWaveOut> CreateAlsaWaveOut() { return std::make_unique<TAlsaWaveOut>(); }

const char* SoundEffectName(int index) {
  return index >= 0 && index < SoundEffectCount ? SoundNames[index] : nullptr;
}

bool ReadWaveSamples(const std::string& bytes, std::vector<uint8_t>& samples) {
  samples.clear();
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return false;
  bool formatOk = false, haveFormat = false;
  size_t at = 12;
  // The subtraction cannot wrap: at starts at 12 in a file of at least 12 bytes, and the loop ends
  // once at passes the end.
  while (bytes.size() - at >= 8) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = Le32(bytes, at + 4);
    at += 8;
    // Compared with the bytes left instead of adding size to at, so a huge size field cannot
    // overflow.
    if (size > bytes.size() - at) return false;
    if (id == "fmt ") {
      if (size < 16) return false;
      haveFormat = true;
      // Accepts just uncompressed PCM, mono, 22050 Hz and 8 bits, matching how the device is
      // opened, since nothing here converts samples.
      formatOk = Le16(bytes, at) == 1 && Le16(bytes, at + 2) == 1 && Le32(bytes, at + 4) == SampleRate &&
                 Le16(bytes, at + 14) == 8;
    } else if (id == "data") {
      if (!haveFormat || !formatOk) return false;
      samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
      return true;
    }
    // A chunk of 5 bytes advances by 6. The padding can lead one past the end when the file lacks
    // it, hence the check that follows.
    at += size + (size & 1);  // chunks are padded to even sizes
    if (at > bytes.size()) break;
  }
  return false;
}

bool LoadSoundEffect(int index, const std::string& wavBytes) {
  if (index < 0 || index >= SoundEffectCount) return false;
  // The samples are cleared before parsing, so a rejected file leaves this cue empty and silent
  // instead of keeping its old sound.
  return ReadWaveSamples(wavBytes, Sounds.Buffers[static_cast<size_t>(index)]);
}

void InitializeSoundEffects() { InitializeSoundEffects(CreateAlsaWaveOut()); }

void InitializeSoundEffects(std::unique_ptr<TWaveOut> device) {
  // Releases an earlier device and its buffers first, which makes repeated initialization
  // possible.
  FinalizeSoundEffects();
  size_t longest = 0;
  for (int i = 0; i < SoundEffectCount; ++i) {
    std::string bytes;
    if (LoadResourceData("SOUND", SoundNames[i], bytes)) LoadSoundEffect(i, bytes);
    longest = std::max(longest, Sounds.Buffers[static_cast<size_t>(i)].size());
  }
  Sounds.Device = std::move(device);
  Sounds.Open = Sounds.Device && Sounds.Device->Open(SampleRate, 1, 8, longest);
  if (!Sounds.Open) {
    Sounds.Device.reset();
    DebugLog("[Snd] no sound device: cues are silent");
  }
}

void FinalizeSoundEffects() {
  if (Sounds.Device) {
    if (Sounds.Open) Sounds.Device->Close();
    Sounds.Device.reset();
  }
  Sounds.Open = false;
  for (auto& b : Sounds.Buffers) b.clear();
}

void PlaySoundEffect(uint8_t Index) {
  if (!Sounds.Open) return;
  // The top bit is ignored: 0x83 plays cue 3, just as 0x03 does.
  const unsigned i = Index & 0x7Fu;
  if (i >= SoundEffectCount) return;
  const std::vector<uint8_t>& buf = Sounds.Buffers[i];
  if (buf.empty()) return;
  // Without the reset the new cue would queue behind the one still playing.
  if (Sounds.Device->Playing()) Sounds.Device->Reset();
  Sounds.Device->Write(buf.data(), buf.size());
}

bool SoundEffectPlaying() { return Sounds.Open && Sounds.Device->Playing(); }

bool SoundDeviceOpen() { return Sounds.Open; }
