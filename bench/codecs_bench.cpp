// Packing and unpacking speed of the document codecs (run-length, LZHUF)
// against zlib's deflate at level 6 on the same bytes in the same run: a zero
// page record, a page record full of objects and 10 MB of photo JPEG bytes.
// After the runs a table gives each codec's MB/s and its ratio to zlib.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "editor/doc_codecs.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Must equal PageHead + 150 * ObjBytes: 188 + 150 * 12716 = 1907588. FullPage writes at offsets
// computed from these sizes without bounds checks, so a larger object or count needs a larger
// page.
constexpr size_t PageBytes = 1907588;
constexpr size_t PageHead = 188;
constexpr size_t ObjBytes = 12716;
constexpr size_t SlotBytes = 136;

// Copies the value's bytes in the machine's own order, with memcpy because the buffer holds bytes,
// not floats. The caller must keep at + 4 within b.
void PutF(Bytes& b, size_t at, float v) { std::memcpy(b.data() + at, &v, 4); }
void PutI(Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A page record shaped like a full one: 150 objects with names, geometry,
// a polygon, a caption in UTF-16 and 71 slots with ids, quads and effects.
Bytes FullPage() {
  Bytes page(PageBytes, 0);
  // The fixed seed makes the page the same on every run with the same standard library, so packed
  // sizes can be compared between runs.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> coord(0.0f, 300.0f);
  PutF(page, 72, 210.0f);
  PutF(page, 76, 297.0f);
  PutI(page, 184, 150);
  for (size_t o = 0; o < 150; ++o) {
    const size_t base = PageHead + o * ObjBytes;
    const std::string name = "Object " + std::to_string(o);
    // The name is stored as a length byte followed by its characters, without a terminator:
    // "Object 12" puts 9 at offset 33 and the text from 34.
    page[base + 33] = static_cast<uint8_t>(name.size());
    std::memcpy(page.data() + base + 34, name.data(), name.size());
    for (size_t k = 0; k < 40; ++k) PutF(page, base + 120 + 4 * k, coord(rng));
    const std::u16string text = u"Summer holidays by the sea, day " + std::u16string(1, static_cast<char16_t>(u'0' + o % 10));
    for (size_t k = 0; k < text.size(); ++k) {
      // Each UTF-16 unit is written low byte first, whatever the machine's byte order. For these
      // plain letters every second byte is zero.
      page[base + 1000 + 2 * k] = static_cast<uint8_t>(text[k]);
      page[base + 1001 + 2 * k] = static_cast<uint8_t>(text[k] >> 8);
    }
    // The slots fill the end of the object: 71 * 136 = 9656 bytes, so they start at 12716 - 9656 =
    // 3060, past the name, floats and caption written above.
    const size_t slots = base + ObjBytes - 71 * SlotBytes;
    for (size_t s = 0; s < 71; ++s) {
      const size_t at = slots + s * SlotBytes;
      // Only the first three slots are in use, with ids that run on across objects: 1 to 3 for
      // object 0, 448 to 450 for object 149. The other 68 get -1 and zero coordinates, which gives
      // the codecs long repetitive stretches.
      PutI(page, at, s < 3 ? static_cast<int32_t>(o * 3 + s + 1) : -1);
      for (size_t k = 0; k < 16; ++k) PutF(page, at + 24 + 4 * k, s < 3 ? coord(rng) : 0.0f);
      page[at + 96] = 128, page[at + 100] = 255, page[at + 104] = 100;
    }
  }
  return page;
}

// libjpeg requires that error_exit does not return to it, so an encoding error ends the benchmark
// here.
void ErrorExit(j_common_ptr) { std::abort(); }

// A smooth photo-like picture with noise, encoded at quality 90; repeated
// with other seeds up to 10 MB of JPEG streams.
Bytes PhotoJpegs() {
  Bytes all;
  uint32_t seed = 1;
  while (all.size() < 10u * 1024 * 1024) {
    const int w = 1600, h = 1200;
    std::mt19937 rng(seed++);
    std::normal_distribution<float> noise(0.0f, 6.0f);
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    // seed was already advanced above, so the first picture has noise seed 1 but takes fx from 2:
    // 0.004 + 0.002 = 0.006. fx cycles through five values, while the noise differs for each
    // picture.
    const float fx = 0.004f + 0.001f * static_cast<float>(seed % 5), fy = 0.006f;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          const float v = 128.0f + 90.0f * std::sin(fx * static_cast<float>(x) * static_cast<float>(c + 1) +
                                                    fy * static_cast<float>(y)) + noise(rng);
          // The wave alone spans 38 to 218, but the noise has no bound, and converting an
          // out-of-range float to uint8_t is undefined, so the value is clamped first.
          rgb[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>(std::fmin(255.0f, std::fmax(0.0f, v)));
        }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jerr.error_exit = ErrorExit;
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    // With a null buffer and size 0, libjpeg allocates the memory and enlarges it as needed. mem
    // and memSize are final only after jpeg_finish_compress, and the caller must free mem.
    jpeg_mem_dest(&cinfo, &mem, &memSize);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Reads in_color_space, so it comes after that is set, and it resets the quality, so
    // jpeg_set_quality follows it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = rgb.data() + static_cast<size_t>(cinfo.next_scanline) * w * 3;
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    all.insert(all.end(), mem, mem + memSize);
    jpeg_destroy_compress(&cinfo);
    free(mem);
  }
  // Usually cuts the last stream short; the codecs see plain bytes, so it need not stay a valid
  // JPEG.
  all.resize(10u * 1024 * 1024);
  return all;
}

// The first call builds all three inputs, whichever is asked for. Both benchmarks call this before
// their timed loop, so that cost stays out of the results.
const Bytes& Data(int which) {
  static const Bytes zero(PageBytes, 0);
  static const Bytes full = FullPage();
  static const Bytes jpegs = PhotoJpegs();
  return which == 0 ? zero : which == 1 ? full : jpegs;
}

const char* DataName(int which) { return which == 0 ? "zero_page" : which == 1 ? "full_page" : "jpeg_10mb"; }

// The values serve as the first benchmark argument, as the index into main's codecs table and, for
// zlib, as the "/2/" in main's key. A change in order must be made in all of them.
enum TCodec { cdRle, cdLzh, cdZlib };

Bytes Pack(TCodec codec, const Bytes& in) {
  switch (codec) {
    case cdRle: return RlePack(in.data(), in.size());
    case cdLzh: return LzhPack(in.data(), in.size());
    case cdZlib: {
      // n goes in as the capacity and comes back as the packed size. compressBound gives the worst
      // case, so incompressible input such as the JPEG bytes still fits.
      uLongf n = compressBound(in.size());
      Bytes out(n);
      compress2(out.data(), &n, in.data(), in.size(), 6);
      out.resize(n);
      return out;
    }
  }
  return {};
}

// out must already have the unpacked size, since each decoder takes its expected length from it.
// The LZHUF case returns a new vector and leaves out untouched, so its time includes that
// allocation.
void Unpack(TCodec codec, const Bytes& packed, Bytes& out) {
  switch (codec) {
    case cdRle: {
      const int32_t n = RleDecode(packed.data(), static_cast<int32_t>(packed.size()), out.data(), static_cast<int32_t>(out.size()));
      benchmark::DoNotOptimize(n);
      break;
    }
    case cdLzh: {
      Bytes r = LzhUnpack(packed.data(), packed.size(), static_cast<int32_t>(out.size()));
      benchmark::DoNotOptimize(r.data());
      break;
    }
    case cdZlib: {
      uLongf n = out.size();
      uncompress(out.data(), &n, packed.data(), packed.size());
      benchmark::DoNotOptimize(n);
      break;
    }
  }
}

void BM_Pack(benchmark::State& state) {
  const Bytes& in = Data(static_cast<int>(state.range(1)));
  const auto codec = static_cast<TCodec>(state.range(0));
  size_t packedSize = 0;
  for (auto _ : state) {
    Bytes p = Pack(codec, in);
    packedSize = p.size();
    benchmark::DoNotOptimize(p.data());
  }
  // Counts unpacked bytes, as BM_Unpack does, so MB/s is comparable between codecs whatever their
  // packed size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
  state.counters["packed_bytes"] = static_cast<double>(packedSize);
}

void BM_Unpack(benchmark::State& state) {
  const Bytes& in = Data(static_cast<int>(state.range(1)));
  const auto codec = static_cast<TCodec>(state.range(0));
  const Bytes packed = Pack(codec, in);
  Bytes out(in.size());
  for (auto _ : state) Unpack(codec, packed, out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void Args(benchmark::internal::Benchmark* b) {
  for (int data = 0; data < 3; ++data)
    for (int codec = 0; codec < 3; ++codec) b->Args({codec, data});
  // The minimum time becomes part of each run's name, as in BM_Pack/2/0/min_time:0.300. main looks
  // results up by that text, so the two must change together.
  b->Unit(benchmark::kMillisecond)->MinTime(0.3);
}

BENCHMARK(BM_Pack)->Apply(Args);
BENCHMARK(BM_Unpack)->Apply(Args);

// Collects MB/s per run for the closing table.
class TRatioReporter final : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> MBps;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      // The library derives this counter from SetBytesProcessed. Dividing by 1e6 gives decimal
      // megabytes, and a repeated name keeps its last value.
      const auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) MBps[r.benchmark_name()] = it->second.value / 1e6;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  static const char* const codecs[] = {"rle", "lzh", "zlib6"};
  std::printf("\n%-8s %-10s %-5s %10s %10s\n", "dir", "data", "codec", "MB/s", "vs zlib6");
  for (const char* dir : {"Pack", "Unpack"})
    for (int data = 0; data < 3; ++data) {
      const std::string zkey = std::string("BM_") + dir + "/2/" + std::to_string(data) + "/min_time:0.300";
      // Zero when the zlib run was filtered out; the ratio column then shows 0.00. Otherwise 2.00
      // means twice zlib's speed. count is tested first because operator[] would insert a missing
      // key.
      const double z = reporter.MBps.count(zkey) ? reporter.MBps[zkey] : 0.0;
      for (int codec = 0; codec < 3; ++codec) {
        const std::string key = std::string("BM_") + dir + "/" + std::to_string(codec) + "/" + std::to_string(data) + "/min_time:0.300";
        if (!reporter.MBps.count(key)) continue;
        const double v = reporter.MBps[key];
        std::printf("%-8s %-10s %-5s %10.1f %10.2f\n", dir, DataName(data), codecs[codec], v, z > 0 ? v / z : 0.0);
      }
    }
  benchmark::Shutdown();
  return 0;
}
