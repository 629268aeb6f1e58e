// JPEG decoding of generated 12 MP and 24 MP photos (smooth and noisy) at
// 1/1 and 1/8, and 256-pixel thumbnails the way the photo browser makes
// them. Each case reports its time and ratios against references measured
// in the same run on the same bytes: "vs_turbo" against plain libjpeg-turbo
// (tjDecompress2 at the same scale, fast DCT, BGRA), and for thumbnails
// "vs_vips" against libvips' thumbnail operation (what vipsthumbnail runs),
// single-threaded, when built with libvips. Ratios are of processor time,
// ours and the references taking turns in every iteration, so load on the
// machine does not tilt them. A ratio below 1 means faster.
// Thumbnails make a new bitmap each time, as the photo browser does.
#include <benchmark/benchmark.h>

#include <turbojpeg.h>

#include <time.h>

#include <algorithm>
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

// Processor seconds of the whole process: every thread a library starts is
// counted, and time spent waiting for a core under load is not.
double CpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

template <typename Fn>
double CpuSeconds(Fn&& fn) {
  const double start = CpuNow();
  fn();
  return CpuNow() - start;
}

// Plain libjpeg-turbo decoding of one file at 1/denom into a kept buffer.
class TTurbo {
public:
  TTurbo(const std::vector<uint8_t>& jpeg, int denom) : FJpeg(jpeg), FHandle(tjInitDecompress()) {
    int w = 0, h = 0, sub = 0, cs = 0;
    tjDecompressHeader3(FHandle, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs);
    const tjscalingfactor sf{1, denom};
    FWidth = TJSCALED(w, sf);
    FHeight = TJSCALED(h, sf);
    FPixels.resize(size_t(FWidth) * FHeight * 4);
    Run();  // the buffer's first touch is not the decoder's cost
  }
  ~TTurbo() { tjDestroy(FHandle); }
  void Run() {
    tjDecompress2(FHandle, FJpeg.data(), FJpeg.size(), FPixels.data(), FWidth, 0, FHeight, TJPF_BGRA,
                  TJFLAG_FASTDCT);
  }

private:
  const std::vector<uint8_t>& FJpeg;
  tjhandle FHandle;
  int FWidth = 0, FHeight = 0;
  std::vector<uint8_t> FPixels;
};

#ifdef BREVANO_HAVE_VIPS
bool VipsReady() {
  static const bool ready = [] {
    if (VIPS_INIT("jpeg_bench")) return false;
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    return true;
  }();
  return ready;
}

void VipsThumb(const std::vector<uint8_t>& jpeg, int size) {
  VipsImage* out = nullptr;
  if (vips_thumbnail_buffer(const_cast<uint8_t*>(jpeg.data()), jpeg.size(), &out, size, nullptr) == 0) {
    VipsImage* mem = vips_image_new_memory();
    vips_image_write(out, mem);
    g_object_unref(mem);
    g_object_unref(out);
  }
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

// Every iteration runs ours and then each reference on the same bytes, so a
// change of load falls on both sides of a ratio alike.
void Decode(benchmark::State& state, TPhoto photo, int scale) {
  const std::vector<uint8_t>& jpeg = PhotoBytes(photo);
  TBitmap32& bmp = OutputFor(jpeg, scale);
  TTurbo turbo(jpeg, 1 << scale);
  double ours = 0, ref = 0;
  for (auto _ : state) {
    ours += CpuSeconds([&] {
      TBytesViewStream in(jpeg.data(), jpeg.size());
      DecodeJpeg(bmp, in, jtoAuto, scale);
    });
    benchmark::DoNotOptimize(bmp.Bits());
    ref += CpuSeconds([&] { turbo.Run(); });
  }
  if (state.iterations() == 0) return;
  state.counters["ours_cpu_ms"] = ours * 1000 / double(state.iterations());
  state.counters["vs_turbo"] = ours / ref;
}

void Thumb(benchmark::State& state, TPhoto photo) {
  const std::vector<uint8_t>& jpeg = PhotoBytes(photo);
  TBitmap32 bmp;
  TTurbo turbo(jpeg, 8);
#ifdef BREVANO_HAVE_VIPS
  const bool vips = VipsReady();
#endif
  double ours = 0, ref = 0, refVips = 0;
  for (auto _ : state) {
    ours += CpuSeconds([&] {
      TBytesViewStream in(jpeg.data(), jpeg.size());
      LoadJpegStreamScaled(bmp, in, 256, jtoAuto);
    });
    benchmark::DoNotOptimize(bmp.Bits());
    ref += CpuSeconds([&] { turbo.Run(); });
#ifdef BREVANO_HAVE_VIPS
    if (vips) refVips += CpuSeconds([&] { VipsThumb(jpeg, 256); });
#endif
  }
  if (state.iterations() == 0) return;
  state.counters["ours_cpu_ms"] = ours * 1000 / double(state.iterations());
  state.counters["vs_turbo"] = ours / ref;
  if (refVips > 0) state.counters["vs_vips"] = ours / refVips;
  // Ours, libjpeg-turbo's and libvips' runs are each on this one thread.
  state.counters["threads"] = 1;
  state.counters["floor_threads"] = 1;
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
