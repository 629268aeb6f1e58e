// JPEG decoding of generated 12 MP and 24 MP photos (smooth and noisy) at
// 1/1 and 1/8, and 256-pixel thumbnails the way the photo browser makes
// them. Each case reports its time and ratios against references measured
// in the same run on the same bytes: "vs_turbo" against plain libjpeg-turbo
// (tjDecompress2 at the same scale, fast DCT, BGRA), and for thumbnails
// "vs_vips" against libvips' thumbnail operation (what vipsthumbnail runs),
// single-threaded, when built with libvips. A ratio below 1 means faster.
// Thumbnails make a new bitmap each time, as the photo browser does.
#include <benchmark/benchmark.h>

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "imaging/jpeg_codec.h"

#ifdef BREVANO_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace {

struct TPhoto {
  int32_t Width, Height;
  bool Noisy;
};

const std::vector<uint8_t>& PhotoBytes(const TPhoto& p) {
  static std::map<std::string, std::vector<uint8_t>> cache;  // nodes stay put
  const std::string key = std::to_string(p.Width) + "x" + std::to_string(p.Height) + (p.Noisy ? "n" : "s");
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  TBitmap32 bmp(p.Width, p.Height);
  std::mt19937 rng(7);
  for (int32_t y = 0; y < p.Height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(bmp.ScanLine(y));
    for (int32_t x = 0; x < p.Width; ++x) {
      uint32_t r = x * 230 / p.Width, g = y * 230 / p.Height, b = ((x / 40 + y / 40) & 1) ? 180 : 60;
      if (p.Noisy) {
        const uint32_t n = rng();
        r = std::min(255u, r + (n & 0x1F));
        g = std::min(255u, g + ((n >> 8) & 0x1F));
        b = std::min(255u, b + ((n >> 16) & 0x1F));
      }
      row[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  TMemoryStream out;
  EncodeJpeg(bmp, out, 90);
  return cache[key] = out.TakeBytes();
}

template <typename Fn>
double MedianSeconds(Fn fn) {
  double runs[3];
  for (double& t : runs) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::sort(runs, runs + 3);
  return runs[1];
}

double TurboSeconds(const std::vector<uint8_t>& jpeg, int denom) {
  tjhandle h = tjInitDecompress();
  int w = 0, hgt = 0, sub = 0, cs = 0;
  tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &w, &hgt, &sub, &cs);
  const tjscalingfactor sf{1, denom};
  const int sw = TJSCALED(w, sf), sh = TJSCALED(hgt, sf);
  std::vector<uint8_t> pixels(size_t(sw) * sh * 4);
  const double t = MedianSeconds([&] {
    tjDecompress2(h, jpeg.data(), jpeg.size(), pixels.data(), sw, 0, sh, TJPF_BGRA, TJFLAG_FASTDCT);
  });
  tjDestroy(h);
  return t;
}

#ifdef BREVANO_HAVE_VIPS
double VipsThumbSeconds(const std::vector<uint8_t>& jpeg, int size) {
  static bool started = false;
  if (!started) {
    if (VIPS_INIT("jpeg_bench")) return 0;
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    started = true;
  }
  return MedianSeconds([&] {
    VipsImage* out = nullptr;
    if (vips_thumbnail_buffer(const_cast<uint8_t*>(jpeg.data()), jpeg.size(), &out, size, nullptr) == 0) {
      VipsImage* mem = vips_image_new_memory();
      vips_image_write(out, mem);
      g_object_unref(mem);
      g_object_unref(out);
    }
  });
}
#endif

// Output bitmaps live across runs, as the reference's output buffer does:
// the first touch of fresh pages is the kernel's cost, not the decoder's.
TBitmap32& OutputFor(const std::vector<uint8_t>& jpeg, int scale) {
  static std::map<std::pair<const void*, int>, TBitmap32> outputs;
  auto [it, fresh] = outputs.try_emplace({jpeg.data(), scale});
  if (fresh) {
    TBytesViewStream in(jpeg.data(), jpeg.size());
    DecodeJpeg(it->second, in, jtoAuto, scale);
  }
  return it->second;
}

void Decode(benchmark::State& state, TPhoto photo, int scale) {
  const std::vector<uint8_t>& jpeg = PhotoBytes(photo);
  TBitmap32& bmp = OutputFor(jpeg, scale);
  double total = 0;
  for (auto _ : state) {
    TBytesViewStream in(jpeg.data(), jpeg.size());
    const auto start = std::chrono::steady_clock::now();
    DecodeJpeg(bmp, in, jtoAuto, scale);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(bmp.Bits());
  }
  if (state.iterations() > 0)
    state.counters["vs_turbo"] = total / double(state.iterations()) / TurboSeconds(jpeg, 1 << scale);
}

void Thumb(benchmark::State& state, TPhoto photo) {
  const std::vector<uint8_t>& jpeg = PhotoBytes(photo);
  TBitmap32 bmp;
  double total = 0;
  for (auto _ : state) {
    TBytesViewStream in(jpeg.data(), jpeg.size());
    const auto start = std::chrono::steady_clock::now();
    LoadJpegStreamScaled(bmp, in, 256, jtoAuto);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(bmp.Bits());
  }
  if (state.iterations() == 0) return;
  const double ours = total / double(state.iterations());
  state.counters["vs_turbo"] = ours / TurboSeconds(jpeg, 8);
#ifdef BREVANO_HAVE_VIPS
  const double vips = VipsThumbSeconds(jpeg, 256);
  if (vips > 0) state.counters["vs_vips"] = ours / vips;
#endif
}

constexpr TPhoto k12Smooth{4000, 3000, false}, k12Noisy{4000, 3000, true};
constexpr TPhoto k24Smooth{6000, 4000, false}, k24Noisy{6000, 4000, true};

}  // namespace

BENCHMARK_CAPTURE(Decode, 12MP_smooth_1_1, k12Smooth, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, 12MP_noisy_1_1, k12Noisy, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, 24MP_smooth_1_1, k24Smooth, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, 24MP_noisy_1_1, k24Noisy, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, 12MP_smooth_1_8, k12Smooth, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, 12MP_noisy_1_8, k12Noisy, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, 24MP_smooth_1_8, k24Smooth, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, 24MP_noisy_1_8, k24Noisy, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Thumb, 12MP_smooth_256, k12Smooth)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Thumb, 12MP_noisy_256, k12Noisy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Thumb, 24MP_smooth_256, k24Smooth)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Thumb, 24MP_noisy_256, k24Noisy)->Unit(benchmark::kMillisecond);
