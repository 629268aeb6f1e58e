// Photo effects on a 24-megapixel picture, one core. Each case reports
// megapixels per second and its time against copying the same pixels once
// with memcpy in the same run ("vs_memcpy").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "document/photo_filters.h"
#include "imaging/bitmap32.h"
#include "imaging/tone_effects.h"

namespace {
// Times in-place photo effects on one shared random picture. EFFECT turns each call into a
// registered benchmark whose lambda goes to Run, which times it per iteration and derives both
// counters. The picture is built on first use and never reset, so an effect works on whatever
// earlier iterations and cases left in it.
constexpr int32_t W = 6000, H = 4000;

TBitmap32& Picture() {
  static TBitmap32 picture = [] {
    TBitmap32 b(W, H);
    std::mt19937 rng(5);
    uint32_t* p = b.Pixels32();
    // The fixed seed gives the same starting pixels in every process; the OR forces the top byte
    // to 255.
    for (size_t i = 0; i < size_t(W) * H; ++i) p[i] = rng() | 0xFF000000u;
    return b;
  }();
  return picture;
}

double CopySeconds() {
  static const double seconds = [] {
    const TBitmap32& src = Picture();
    // The vector zero-fills its memory, so first-touch page costs fall outside the timed copies.
    std::vector<uint8_t> dst(src.ByteSize());
    double best = 1e9;
    // The fastest of five copies counts, which drops runs slowed by other activity.
    for (int i = 0; i < 5; ++i) {
      const auto start = std::chrono::steady_clock::now();
      std::memcpy(dst.data(), src.Bits(), src.ByteSize());
      benchmark::DoNotOptimize(dst.data());
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  }();
  return seconds;
}

void Run(benchmark::State& state, const std::function<void(TBitmap32&)>& effect) {
  InitializeToneEffects();
  TBitmap32& bmp = Picture();
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    effect(bmp);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(bmp.Bits());
  }
  const double perRun = total / double(state.iterations());
  // With 24 megapixels, a mean of 0.012 s gives 2000.
  state.counters["MPps"] = double(W) * H / 1e6 / perRun;
  // The first call measures the copy, so it stays after the loop, outside the benchmark's own
  // timing.
  state.counters["vs_memcpy"] = perRun / CopySeconds();
}

// The body must name its bitmap b, and its commas must sit inside parentheses, or the preprocessor
// splits it into extra arguments.
#define EFFECT(name, body)                                                        \
  void BM_##name(benchmark::State& state) { Run(state, [](TBitmap32& b) body); } \
  BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->MinTime(0.5)

EFFECT(RgbCurve, { ApplyRgbCurve(&b, TCurvePoints{{0, 0}, {116, 137}, {255, 255}}); });
EFFECT(ChannelCurves, {
  ApplyChannelCurves(&b, TCurvePoints{{0, 0}, {116, 137}, {255, 255}}, TCurvePoints{{0, 0}, {128, 120}, {255, 255}},
                     TCurvePoints{{0, 10}, {128, 128}, {250, 255}});
});
EFFECT(Level, { ApplyLevel(&b, 140); });
EFFECT(ToneTable, { ApplyToneTable(&b, 30); });
EFFECT(Contrast, { ApplyContrast(&b, 20); });
// The rectangle spans the whole picture because Run always divides by W * H pixels.
EFFECT(ColorBalanceRect, { ColorBalanceRect(&b, TRect{0, 0, W, H}, 0x00010203u, 0x00010101u, 0); });
EFFECT(Grayscale, { BmpGrayscale(&b); });
EFFECT(Sepia, { BmpSepia(&b); });
EFFECT(BmpToneCurve, { BmpToneCurve(&b, {0, 0}, {128, 160}, {255, 255}); });
EFFECT(BmpColorBalance, { BmpColorBalance(&b, 3, 0x000A00F6); });
EFFECT(FlipBoth, { BmpFlip(&b, 3); });
EFFECT(SharpenKind1, { SharpenBitmap(&b, 1); });
EFFECT(SharpenKind2, { SharpenBitmap(&b, 2); });
EFFECT(BmpSharpen1, { BmpSharpen(&b, 1); });
EFFECT(BmpSharpen2, { BmpSharpen(&b, 2); });
EFFECT(HueSaturationCurve, { ApplyHueSaturationCurve(&b, TCurvePoints{{0, 0}, {127, 150}, {255, 255}}, 5); });
EFFECT(SaturationHue, { ApplySaturationHue(&b, 20, 5); });
}  // namespace
