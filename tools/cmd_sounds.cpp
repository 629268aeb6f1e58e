// brevano-tool sounds OUTDIR: writes the seven UI sounds (8-bit mono PCM at
// 22,050 Hz, 44-byte header) from the table of tones, sweeps and noise
// below into OUTDIR (resources/sounds/SOUND in the tree).
// brevano-tool sound INDEX: plays one of them (silent without a device).
#include <chrono>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sound_effects.h"
#include "tools/tool_commands.h"

namespace {

constexpr int Rate = 22050;

enum TWaveKind { wkTone, wkSweep, wkNoise, wkRest };

// One segment: frequency from F0 to F1 (Hz) over Ms milliseconds, at
// Level (0..1), with Attack and Release ramps (ms).
struct TSegment {
  TWaveKind Kind;
  double F0, F1;
  int Ms;
  double Level;
  int Attack, Release;
};

struct TSoundRow {
  const char* Name;
  std::vector<TSegment> Segments;
};

const std::vector<TSoundRow>& SoundTable() {
  static const std::vector<TSoundRow> table = {
      // A snap into place: two rising notes.
      {"SND_u8_22K_BESTFIT", {{wkTone, 880, 880, 55, 0.5, 3, 20}, {wkTone, 1320, 1320, 90, 0.5, 3, 60}}},
      // A short blip.
      {"SND_u8_22K_CHANGE", {{wkTone, 1050, 1050, 45, 0.45, 2, 30}}},
      // Pulling out: a rising sweep.
      {"SND_u8_22K_EXTRACT", {{wkSweep, 380, 1250, 160, 0.45, 5, 50}}},
      // A latch: a click and a low knock.
      {"SND_u8_22K_LOCK", {{wkNoise, 0, 0, 12, 0.5, 1, 8}, {wkRest, 0, 0, 25, 0, 0, 0}, {wkTone, 620, 560, 60, 0.55, 2, 45}}},
      // A tick.
      {"SND_u8_22K_ROTATE", {{wkTone, 2100, 2100, 22, 0.4, 1, 15}}},
      // A spring: down, then up again.
      {"SND_u8_22K_SPRING", {{wkSweep, 900, 320, 110, 0.45, 4, 10}, {wkSweep, 320, 760, 120, 0.45, 2, 70}}},
      // Into the bin: a rustle over a falling tone.
      {"SND_u8_22K_TRASH", {{wkNoise, 0, 0, 220, 0.35, 10, 160}, {wkSweep, 260, 90, 140, 0.5, 5, 100}}},
  };
  return table;
}

std::vector<uint8_t> Render(const TSoundRow& row) {
  std::vector<double> mix;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> noise(-1, 1);
  for (const TSegment& s : row.Segments) {
    const int n = s.Ms * Rate / 1000;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
      const double t = double(i) / n;
      double env = 1;
      const int a = s.Attack * Rate / 1000, r = s.Release * Rate / 1000;
      if (a > 0 && i < a) env = double(i) / a;
      if (r > 0 && n - i < r) env = std::min(env, double(n - i) / r);
      double v = 0;
      switch (s.Kind) {
        case wkTone:
        case wkSweep: {
          const double f = s.F0 + (s.F1 - s.F0) * t;
          phase += 2 * M_PI * f / Rate;
          v = std::sin(phase);
          break;
        }
        case wkNoise: v = noise(rng); break;
        case wkRest: v = 0; break;
      }
      mix.push_back(v * env * s.Level);
    }
  }
  std::vector<uint8_t> out;
  out.reserve(mix.size());
  for (double v : mix) out.push_back(static_cast<uint8_t>(std::lround(128 + 127 * std::clamp(v, -1.0, 1.0))));
  return out;
}

void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& b, uint16_t v) {
  b.push_back(char(v & 0xFF));
  b.push_back(char(v >> 8));
}

std::string WaveFile(const std::vector<uint8_t>& samples) {
  std::string b = "RIFF";
  Put32(b, uint32_t(36 + samples.size()));
  b += "WAVEfmt ";
  Put32(b, 16);
  Put16(b, 1);     // PCM
  Put16(b, 1);     // mono
  Put32(b, Rate);  // samples a second
  Put32(b, Rate);  // bytes a second
  Put16(b, 1);     // block alignment
  Put16(b, 8);     // bits a sample
  b += "data";
  Put32(b, uint32_t(samples.size()));
  b.append(samples.begin(), samples.end());
  return b;
}

}  // namespace

int CmdSounds(const TToolArgs& args) {
  if (args.size() != 1) return ToolUsage("sounds OUTDIR");
  std::error_code ec;
  std::filesystem::create_directories(args[0], ec);
  for (const TSoundRow& row : SoundTable()) {
    const std::vector<uint8_t> samples = Render(row);
    const std::string path = args[0] + "/" + row.Name + ".wav";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = WaveFile(samples);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %zu samples, %d ms\n", row.Name, samples.size(), int(samples.size() * 1000 / Rate));
  }
  return 0;
}

int CmdSound(const TToolArgs& args) {
  if (args.size() != 1) return ToolUsage("sound INDEX");
  char* end = nullptr;
  const long index = std::strtol(args[0].c_str(), &end, 10);
  if (end == args[0].c_str() || *end || index < 0 || index > 255) return ToolUsage("sound INDEX");
  InitializeSoundEffects();
  if (!SoundDeviceOpen()) {
    std::printf("no sound device\n");
    FinalizeSoundEffects();
    return 0;
  }
  PlaySoundEffect(static_cast<uint8_t>(index));
  std::printf("%s\n", SoundEffectName(int(index & 0x7F)) ? SoundEffectName(int(index & 0x7F)) : "(none)");
  // Wait for the cue to finish (at most two seconds).
  for (int i = 0; i < 200 && SoundEffectPlaying(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  FinalizeSoundEffects();
  return 0;
}
