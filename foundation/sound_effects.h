// The program's seven short UI sounds: kept in memory from the SOUND
// resources and played on a wave-out device, a new one cutting off the one
// still playing. Without a device everything is silent. The device is a
// small interface so that tests can hand in a fake; the program's is ALSA's
// default device.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TWaveOut {
public:
  virtual ~TWaveOut() = default;
  // Unsigned samples at rate per second; bufferBytes is the longest sound.
  virtual bool Open(uint32_t rate, uint16_t channels, uint16_t bits, size_t bufferBytes) = 0;
  // Stops the sound and drops what is queued.
  virtual void Reset() = 0;
  virtual bool Write(const uint8_t* data, size_t size) = 0;
  // Reads the device: true while queued samples are still playing.
  virtual bool Playing() = 0;
  virtual void Close() = 0;
};

// ALSA's default device, non-blocking.
std::unique_ptr<TWaveOut> CreateAlsaWaveOut();

constexpr int SoundEffectCount = 7;
// Resource names of the seven sounds (type "SOUND"), index 0..6.
const char* SoundEffectName(int index);

// Loads the sounds and opens the device (ALSA, or the one given; null means
// none). A device that does not open leaves the program silent, with one
// debug-log line.
void InitializeSoundEffects();
void InitializeSoundEffects(std::unique_ptr<TWaveOut> device);
void FinalizeSoundEffects();
// Only the low seven bits of Index count; 7..127 play nothing.
void PlaySoundEffect(uint8_t Index);
bool SoundEffectPlaying();
bool SoundDeviceOpen();
// Replaces one sound from the bytes of a WAV file (false leaves it silent).
bool LoadSoundEffect(int index, const std::string& wavBytes);

// The samples of a WAV file's data chunk when its fmt chunk says PCM,
// 8-bit, mono, 22,050 Hz; false (samples emptied) for any other file.
bool ReadWaveSamples(const std::string& bytes, std::vector<uint8_t>& samples);
