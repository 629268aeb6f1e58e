// The photo browser's thumbnail path on a generated folder of 12 MP and
// 24 MP JPEGs with EXIF dates (smooth and noisy), files in the page cache.
// Per photo: "cold" (the scan entry, MakeThumbnail at 80 square and 145
// ratio as the browser asks, DB_Add of both), "warm" (DB_Find + DB_Read of
// both) and the floor (tjDecompress2 at 1/8 of the file read from disk),
// with "cold_vs_floor" and "cold_vs_warm" measured in the same run; then a
// scan of 10,000 small JPEGs ("scan_ms").
#include <benchmark/benchmark.h>

#include <turbojpeg.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "foundation/streams.h"
#include "imaging/jpeg_codec.h"
#include "photos/cache_db.h"
#include "photos/dsp_effect.h"

namespace fs = std::filesystem;
using namespace xTypes_Photo;

namespace {

struct TPhoto {
  int32_t Width, Height;
  bool Noisy;
  const char* Name;
};
// BM_Thumbnail takes its range argument as an index into this table, so the DenseRange at its
// registration has to match the number of rows.
const TPhoto Photos[] = {{4000, 3000, false, "12mp_smooth"}, {4000, 3000, true, "12mp_noisy"},
                         {6000, 4000, false, "24mp_smooth"}, {6000, 4000, true, "24mp_noisy"}};

// Builds a whole APP1 segment by hand. Offsets count from the start of the TIFF header: the header
// takes 8 bytes, and an IFD with one entry takes 2 + 12 + 4 = 18. The Exif IFD therefore starts at
// 26 and the date text at 44. Another entry in either IFD would shift the offsets after it.
std::string App1WithDate() {
  // Little-endian TIFF: IFD0 with an Exif pointer, the Exif IFD with
  // DateTimeOriginal.
  std::string t = std::string("II*\0", 4) + std::string("\x08\0\0\0", 4);
  // Both helpers append the low byte first, as the "II" mark in the header promises.
  auto u16 = [&](uint16_t v) { t += char(v & 255); t += char(v >> 8); };
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) t += char((v >> (8 * i)) & 255); };
  u16(1);
  u16(0x8769); u16(4); u32(1); u32(26);
  u32(0);
  u16(1);
  u16(0x9003); u16(2); u32(20); u32(44);
  u32(0);
  // The explicit length of 20 keeps the closing NUL, which the entry's count includes.
  t += std::string("2024:05:06 07:08:09\0", 20);
  std::string seg = "Exif" + std::string(2, '\0') + t;
  // The segment length counts its own two bytes but not the marker, and is stored high byte first,
  // unlike the TIFF data inside. Here 6 + 64 + 2 = 72.
  size_t len = seg.size() + 2;
  return std::string("\xFF\xE1", 2) + char(len >> 8) + char(len & 255) + seg;
}

// Draws two colour ramps and a blue checkerboard of 40-pixel tiles, encodes them and inserts the
// date segment. The fixed seed gives the same noise on every run.
std::string JpegBytes(int32_t w, int32_t h, bool noisy, int32_t quality) {
  TBitmap32 bmp(w, h);
  std::mt19937 rng(7);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(bmp.ScanLine(y));
    for (int32_t x = 0; x < w; ++x) {
      uint32_t r = x * 230 / w, g = y * 230 / h, b = ((x / 40 + y / 40) & 1) ? 180 : 60;
      if (noisy) {
        const uint32_t n = rng();
        // The ramps reach 229 and the noise adds up to 31, so a sum can be 260. Without the cap it
        // would carry into the neighbouring channel when the pixel is packed.
        r = std::min(255u, r + (n & 0x1F));
        g = std::min(255u, g + ((n >> 8) & 0x1F));
        b = std::min(255u, b + ((n >> 16) & 0x1F));
      }
      row[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  TMemoryStream out;
  EncodeJpeg(bmp, out, quality);
  std::vector<uint8_t> bytes = out.TakeBytes();
  std::string s(bytes.begin(), bytes.end());
  // The first two bytes are the start-of-image marker; the APP1 segment goes directly behind it.
  return s.substr(0, 2) + App1WithDate() + s.substr(2);
}

// The photos are generated once, on the first call, and shared by every later caller. The process
// id keeps simultaneous runs in separate folders.
const fs::path& Folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("thumbnail-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    for (const TPhoto& p : Photos) {
      std::ofstream(d / (std::string(p.Name) + ".jpg"), std::ios::binary) << JpegBytes(p.Width, p.Height, p.Noisy, 90);
    }
    return d;
  }();
  return dir;
}

// Returns the middle wall time of the runs; with runs = 1 that is simply the one time. Zero runs
// would index an empty vector.
template <typename F>
double MedianMs(F&& f, int runs = 3) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    auto a = std::chrono::steady_clock::now();
    f();
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// The least work a thumbnail could need: read the file, parse the header and decode at an eighth
// of the size, with no cache, scaling to the final size or date handling.
double FloorMs(const std::string& path) {
  return MedianMs([&] {
    // The whole file in one read.
    std::string jpeg(size_t(fs::file_size(path)), '\0');
    {
      std::ifstream in(path, std::ios::binary);
      in.read(jpeg.data(), std::streamsize(jpeg.size()));
      jpeg.resize(size_t(in.gcount()));
    }
    tjhandle h = tjInitDecompress();
    int w = 0, hgt = 0, sub = 0, cs = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
    tjDecompressHeader3(h, data, jpeg.size(), &w, &hgt, &sub, &cs);
    const tjscalingfactor sf{1, 8};
    // TJSCALED rounds up. A 4000 x 3000 photo decodes to 500 x 375 and a 6000 x 4000 one to 750 x
    // 500.
    const int sw = TJSCALED(w, sf), sh = TJSCALED(hgt, sf);
    std::vector<uint8_t> px(size_t(sw) * sh * 4);
    // A pitch of 0 means tightly packed rows of sw * 4 bytes, which is how px was sized.
    tjDecompress2(h, data, jpeg.size(), px.data(), sw, 0, sh, TJPF_BGRA, TJFLAG_FASTDCT);
    tjDestroy(h);
  });
}

// Each iteration overwrites cold and warm, so the counters show the last iteration; the time the
// framework prints covers the whole loop body, including the setup.
void BM_Thumbnail(benchmark::State& state) {
  const TPhoto& p = Photos[state.range(0)];
  const std::string path = (Folder() / (std::string(p.Name) + ".jpg")).string();
  double cold = 0, warm = 0;
  for (auto _ : state) {
    fs::remove(Folder() / ".quillfen.qfc");
    TCacheDB cache(nullptr);
    cache.SetFileName((Folder() / "quillfen.qfc").string());
    cache.SetActive(true);
    // Timed once per iteration, because a second pass would add photos that the first had already
    // put into the cache.
    cold = MedianMs(
        [&] {
          // A fresh engine: nothing of an earlier round's decode is kept.
          TDSP_Effect dsp(nullptr);
          TImgDB* db = new TImgDB;
          int64_t total = 0;
          TListedFile facts;
          StatListedFile(path, facts);
          dsp.AddScanEntry(Folder().string() + "/", facts, total, *db);
          TBitmap32 square, ratio;
          TImgDBEntry e80, e145;
          TPoint size{80, 80};
          dsp.MakeThumbnail(path, square, rtNone, 80, 0, size, e80, tsSquare);
          size = {145, 145};
          dsp.MakeThumbnail(path, ratio, rtNone, 145, 0, size, e145, tsRatio);
          cache.DB_Add(path, square, e80, 80);
          cache.DB_Add(path, ratio, e145, 145);
          delete db;
        },
        1);
    // Must follow the cold pass on the same cache object, whose entries it looks up and reads
    // back.
    warm = MedianMs([&] {
      TCacheFindResult r;
      TBitmap32 b;
      TImgDBEntry e;
      cache.DB_Find(path, 80, r);
      cache.DB_Read(path, b, e, 80);
      cache.DB_Find(path, 145, r);
      cache.DB_Read(path, b, e, 145);
    });
  }
  double floor = FloorMs(path);
  state.counters["cold_ms"] = cold;
  state.counters["warm_ms"] = warm;
  state.counters["floor_ms"] = floor;
  state.counters["cold_vs_floor"] = floor > 0 ? cold / floor : 0;
  state.counters["cold_vs_warm"] = warm > 0 ? cold / warm : 0;
  // Both run on this one thread.
  state.counters["threads"] = 1;
  state.counters["floor_threads"] = 1;
  state.SetLabel(p.Name);
}
BENCHMARK(BM_Thumbnail)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScanTenThousand(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("thumbnail-bench-scan-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // One small picture is encoded once and written 10,000 times, so the setup costs file writes and
  // not encoding.
  const std::string small = JpegBytes(64, 48, false, 80);
  for (int i = 0; i < 10000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "img%05d.jpg", i);
    std::ofstream(dir / name, std::ios::binary) << small;
  }
  TDSP_Effect dsp(nullptr);
  auto* db = new TImgDB;
  double ms = 0;
  for (auto _ : state) {
    ms = MedianMs([&] {
      // Every scan starts its running total afresh, while db is shared by the three scans.
      int64_t total = 0;
      dsp.ScanFolder(dir.string() + "/", bmImage, psAll, pDnCare, prsAll, 0xFFFFFFFF, total, *db);
    });
  }
  state.counters["scan_ms"] = ms;
  state.counters["entries"] = db->Count;
  delete db;
  fs::remove_all(dir);
}
// One iteration is enough, since MedianMs already scans three times within it.
BENCHMARK(BM_ScanTenThousand)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  const int result = bench::RunInApplication(argc, argv);
  // The error_code form keeps a failed clean-up from throwing and hiding the benchmark's result.
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return result;
}
