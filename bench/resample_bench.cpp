// Resampling and transformed drawing on a 6000 x 4000 picture. Each case
// reports source megapixels per second and, when built with libvips, the
// ratio of our time to vips_resize with the same kernel on the same pixels,
// single-threaded, measured in the same run ("vs_vips" < 1 means faster;
// "vs_vips3" against the same pixels as a 3-band picture).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/resample.h"
#include "imaging/transform_draw.h"

#ifdef BREVANO_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace {
constexpr int32_t SrcW = 6000, SrcH = 4000, DstW = 1600;
constexpr int32_t DstH = 1067;  // 4000 * 1600 / 6000 rounded

// A photo-like picture: smooth gradients with noise, so that no kernel
// gets an easy flat input.
const TBitmap32& Source() {
  static const TBitmap32 picture = [] {
    TBitmap32 b(SrcW, SrcH);
    std::mt19937 rng(1);
    for (int32_t y = 0; y < SrcH; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(b.ScanLine(y));
      for (int32_t x = 0; x < SrcW; ++x) {
        const uint32_t n = rng() & 0x1F1F1F;
        const uint32_t r = (x * 200 / SrcW) & 255, g = (y * 200 / SrcH) & 255, bl = ((x + y) / 50) & 255;
        row[x] = 0xFF000000u | (((r << 16) | (g << 8) | bl) + n);
      }
    }
    return b;
  }();
  return picture;
}

#ifdef BREVANO_HAVE_VIPS
// The source's pixels as a packed 3-band picture (B, G, R of each pixel).
const std::vector<uint8_t>& Source3() {
  static const std::vector<uint8_t> packed = [] {
    const TBitmap32& src = Source();
    std::vector<uint8_t> p(size_t(SrcW) * SrcH * 3);
    const uint8_t* s = src.Bits();
    for (size_t i = 0, n = size_t(SrcW) * SrcH; i < n; ++i) std::memcpy(&p[i * 3], s + i * 4, 3);
    return p;
  }();
  return packed;
}

// Median-of-three seconds of one vips_resize of the source with that many
// bands (4: the same block; 3: the packed copy, made beforehand).
double VipsSeconds(VipsKernel kernel, int bands) {
  static bool started = false;
  if (!started) {
    if (VIPS_INIT("resample_bench")) return 0;
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    started = true;
  }
  const void* pixels = bands == 4 ? static_cast<const void*>(Source().Bits()) : Source3().data();
  const size_t size = size_t(SrcW) * SrcH * size_t(bands);
  double runs[3];
  for (double& t : runs) {
    const auto start = std::chrono::steady_clock::now();
    // The block's rows are bottom-up; the order does not change the cost.
    VipsImage* in = vips_image_new_from_memory(pixels, size, SrcW, SrcH, bands, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    VipsImage* mem = vips_image_new_memory();
    if (in && vips_resize(in, &out, double(DstW) / SrcW, "kernel", kernel, nullptr) == 0)
      vips_image_write(out, mem);
    if (out) g_object_unref(out);
    g_object_unref(mem);
    if (in) g_object_unref(in);
    t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::sort(runs, runs + 3);
  return runs[1];
}
#else
// Said once in the context block, so that a missing ratio is not missed.
const bool NoVipsNote = [] {
  benchmark::AddCustomContext("vs_vips", "not measured: built without libvips (scripts/install-deps.sh --bench)");
  return true;
}();
#endif

void Resample(benchmark::State& state, uint8_t kind) {
  TBitmap32 src = Source(), dst;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ResampleBitmap(&src, &dst, DstW, DstH, kind);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(dst.Bits());
  }
  if (total > 0) state.counters["src_MPps"] = double(SrcW) * SrcH / 1e6 * double(state.iterations()) / total;
#ifdef BREVANO_HAVE_VIPS
  const VipsKernel kernel = kind == rkLanczos3 ? VIPS_KERNEL_LANCZOS3
                            : kind == rkBilinear ? VIPS_KERNEL_LINEAR : VIPS_KERNEL_NEAREST;
  if (state.iterations() > 0) {
    const double ours = total / double(state.iterations());
    const double vips4 = VipsSeconds(kernel, 4), vips3 = VipsSeconds(kernel, 3);
    if (vips4 > 0) state.counters["vs_vips"] = ours / vips4;
    if (vips3 > 0) state.counters["vs_vips3"] = ours / vips3;
  }
#else
  (void)total;
#endif
}

void BM_ResampleBilinear(benchmark::State& state) { Resample(state, rkBilinear); }
void BM_ResamplePoint(benchmark::State& state) { Resample(state, rkPoint); }
void BM_ResampleLanczos3(benchmark::State& state) { Resample(state, rkLanczos3); }
// The SSE2 kernels that processors without AVX2 run.
void BM_ResampleLanczos3Sse2(benchmark::State& state) {
  const bool was = SetResampleAvx2(false);
  Resample(state, rkLanczos3);
  SetResampleAvx2(was);
}

// A rotated photo drawn into a 2551 x 2551 page (an 8.5 inch page at 300 dpi).
void BM_DrawTransformedPage(benchmark::State& state) {
  TBitmap32 src = Source();
  TBitmap32 page(2551, 2551);
  double total = 0;
  for (auto _ : state) {
    page.FillZero();
    const auto start = std::chrono::steady_clock::now();
    DrawTransformed(&page, TRect{0, 0, 2551, 2551}, &src, TPoint{1275, 1275}, 12.5f, TFPoint{38, 38}, 255, 4, 1);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(page.Bits());
  }
  if (total > 0) state.counters["src_MPps"] = double(SrcW) * SrcH / 1e6 * double(state.iterations()) / total;
}
}  // namespace

BENCHMARK(BM_ResampleBilinear)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ResamplePoint)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ResampleLanczos3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ResampleLanczos3Sse2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DrawTransformedPage)->Unit(benchmark::kMillisecond)->MinTime(1.0);
