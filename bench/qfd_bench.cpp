// Saving and loading a 100-page document with 4 pictures a page in each
// compression, a save beside writing and a load beside reading the same
// number of bytes as plain file I/O in the same run (the uncompressed
// file's size). BM_LoadRleVsLzh
// loads the run-length and the LZH file of the same document in turn and
// reports the medians' ratio ("rle_vs_lzh" <= 1: run-length loading is no
// slower), by wall clock and by the process' processor time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/doc_ops.h"
#include "bench/qfd_strip.h"
#include "editor/qfd_file.h"
#include "platform/cores.h"

namespace {

using bench::TStrip;

// One fixture serves every benchmark here: the document record, its picture store, a strip and a
// preview that go into each file, and the temporary directory the files live in. Benchmarks pass
// results to each other through that directory, since a file saved by one is what another loads.
struct TBenchDoc {
  std::unique_ptr<TPxDocRec> Doc{new TPxDocRec};
  TObjFileDB Store{nullptr};
  TStrip Strip;
  TBitmap32 Preview{300, 200, pf32bit};
  std::filesystem::path Dir = std::filesystem::temp_directory_path() / "brevano-qfd-bench";

  TBenchDoc() {
    InitDocRec(*Doc);
    Doc->PageCount = 100;
    // The fixed seed gives the same document on every run, so times from separate runs compare the
    // same content.
    std::mt19937 rng(3);
    for (int32_t p = 0; p < 100; ++p) {
      TPxPageRec& page = Doc->Pages[p];
      page.Attr = ppaPageDouble;
      page.ObjCount = 4;
      for (int32_t o = 0; o < 4; ++o) {
        std::vector<uint8_t> jpeg(50000);
        // Random bytes leave the packers almost nothing to gain on the pictures; 400 blocks of
        // 50,000 bytes make up 20 MB of the file. Only the JPEG start marker is real.
        for (auto& b : jpeg) b = static_cast<uint8_t>(rng());
        jpeg[0] = 0xFF, jpeg[1] = 0xD8;
        Store.AddEncodedBytes(-1, "photo.jpg", fmtJpg, std::move(jpeg), {});
        TPxObjRec& obj = page.Objs[o];
        obj.Attr = paImgS;
        obj.PtsCnt = 4;
        for (int k = 0; k < 4; ++k) obj.Pts[k] = TFPoint{static_cast<float>(rng() % 400), static_cast<float>(rng() % 300)};
        // Ids run on from 1 across the pages: page 0 has 1 to 4, page 1 starts at 1 * 4 + 0 + 1 =
        // 5, and page 99 ends at 400.
        obj.PiPs[0].ImgID = p * 4 + o + 1;
        obj.PiPs[0].ImgQuad = TFQuad{{obj.Pts[0], obj.Pts[1], obj.Pts[2], obj.Pts[3]}};
      }
    }
    std::filesystem::create_directories(Dir);
  }
  ~TBenchDoc() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(Dir, ec);
  }
  std::string Name(int compression) const { return (Dir / ("doc" + std::to_string(compression) + ".qfd")).string(); }
};

// Built on first use and destroyed after main returns, so the files outlast all the benchmarks.
// Callers fetch it before their timed loop to keep the building out of the times.
TBenchDoc& Bench() {
  static TBenchDoc doc;
  return doc;
}

// Filled by the reporter while benchmarks run, read by main afterwards for the ratio table.
std::map<std::string, double> Seconds;

void BM_Save(benchmark::State& state) {
  TBenchDoc& b = Bench();
  const auto compression = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    if (!SaveQfdFile(b.Name(compression), *b.Doc, b.Store, true, nullptr, compression, &b.Strip, &b.Preview)) {
      state.SkipWithError("save failed");
      return;
    }
  }
  state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(b.Name(compression))) / 1e6;
}

void BM_Load(benchmark::State& state) {
  TBenchDoc& b = Bench();
  const auto compression = static_cast<uint8_t>(state.range(0));
  // When a filter leaves BM_Save out, the file is made here, outside the timed loop.
  if (!std::filesystem::exists(b.Name(compression)))
    SaveQfdFile(b.Name(compression), *b.Doc, b.Store, true, nullptr, compression, &b.Strip, &b.Preview);
  std::unique_ptr<TPxDocRec> target(new TPxDocRec);
  InitDocRec(*target);
  TObjFileDB store(nullptr);
  TStrip strip;
  TBitmap32 preview;
  for (auto _ : state) {
    uint8_t productType = 0;
    if (!LoadQfdFile(b.Name(compression), *target, store, 0, productType, nullptr, &strip, &preview)) {
      state.SkipWithError("load failed");
      return;
    }
  }
}

// Adds up the time of all threads in the process, so it can exceed wall time: four threads busy
// for 0.5 s count as 2 s.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Takes a copy, so sorting leaves the caller's samples in order. It needs at least one value; nine
// samples give v[4], an even count the upper of the two middle ones.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_LoadRleVsLzh(benchmark::State& state) {
  TBenchDoc& b = Bench();
  for (uint8_t c : {qcRle, qcLzh})
    if (!std::filesystem::exists(b.Name(c))) SaveQfdFile(b.Name(c), *b.Doc, b.Store, true, nullptr, c, &b.Strip, &b.Preview);
  std::unique_ptr<TPxDocRec> target(new TPxDocRec);
  InitDocRec(*target);
  TObjFileDB store(nullptr);
  TStrip strip;
  TBitmap32 preview;
  // Index 0 holds the run-length samples, index 1 the LZH ones.
  std::vector<double> wall[2], cpu[2];
  for (auto _ : state) {
    // Alternating the two files within each iteration spreads any drift in the machine's speed
    // over both.
    for (int k = 0; k < 2; ++k) {
      const uint8_t c = k == 0 ? qcRle : qcLzh;
      uint8_t productType = 0;
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ProcessSeconds();
      if (!LoadQfdFile(b.Name(c), *target, store, 0, productType, nullptr, &strip, &preview)) {
        state.SkipWithError("load failed");
        return;
      }
      cpu[k].push_back(ProcessSeconds() - c0);
      wall[k].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  state.counters["rle_s"] = Median(wall[0]);
  state.counters["lzh_s"] = Median(wall[1]);
  state.counters["rle_vs_lzh"] = Median(wall[0]) / Median(wall[1]);
  state.counters["rle_vs_lzh_cpu"] = Median(cpu[0]) / Median(cpu[1]);
}

// Plain I/O of as many bytes as the uncompressed file holds: a write, the
// save's floor, and a read, the load's.
std::vector<char>& RawBytes() {
  TBenchDoc& b = Bench();
  if (!std::filesystem::exists(b.Name(0)))
    SaveQfdFile(b.Name(0), *b.Doc, b.Store, true, nullptr, 0, &b.Strip, &b.Preview);
  // Sized on the first call only, and file_size throws for a missing file, so the save above has
  // to come first.
  static std::vector<char> bytes(std::filesystem::file_size(b.Name(0)), 1);
  return bytes;
}

void BM_RawWrite(benchmark::State& state) {
  std::vector<char>& bytes = RawBytes();
  const std::string name = (Bench().Dir / "raw.bin").string();
  for (auto _ : state) {
    // The stream lives inside the loop so that its flush and close are timed with the write.
    // Nothing forces the data to the disk.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

void BM_RawRead(benchmark::State& state) {
  std::vector<char>& bytes = RawBytes();
  const std::string name = (Bench().Dir / "raw.bin").string();
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // first timed read.
  if (!std::filesystem::exists(name)) std::ofstream(name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  for (auto _ : state) {
    std::ifstream in(name, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
}

// The arguments 0, 1 and 2 are the compression codes. Saves are registered ahead of loads, so in a
// full run the loads find their files already written.
BENCHMARK(BM_Save)->DenseRange(0, 2)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Load)->DenseRange(0, 2)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LoadRleVsLzh)->Unit(benchmark::kSecond)->Iterations(9);
BENCHMARK(BM_RawWrite)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_RawRead)->Unit(benchmark::kSecond)->Iterations(3);

class TSecondsReporter final : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The time comes in the benchmark's own unit, which is seconds because each registration sets
    // kSecond. Repetitions share one name, so the last one stays; aggregates have names of their
    // own.
    for (const auto& r : runs) Seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
    // This reporter replaces the default one, so the usual console table appears only through this
    // call.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TSecondsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Each row against the reference row of its own kind: a run, or the mean
  // or median of repetitions (spreads get no ratio).
  auto aggregate = [](const std::string& name) -> std::string {
    // Benchmark names contain an underscore themselves: "BM_RawWrite/iterations:3" yields the tail
    // "_RawWrite/iterations:3", which is no aggregate and becomes "".
    const size_t at = name.rfind('_');
    const std::string tail = at == std::string::npos ? "" : name.substr(at);
    return tail == "_mean" || tail == "_median" || tail == "_stddev" || tail == "_cv" ? tail : "";
  };
  // Keyed by aggregate suffix, "" for a plain run, so that a median is divided by a median and a
  // mean by a mean.
  std::map<std::string, double> write, read;
  for (const auto& [name, s] : Seconds) {
    if (name.rfind("BM_RawWrite", 0) == 0) write[aggregate(name)] = s;
    if (name.rfind("BM_RawRead", 0) == 0) read[aggregate(name)] = s;
  }
  // A save against writing the bytes, a load against reading them; both on
  // this thread, the save's packing on up to the allowed cores.
  std::printf("\nthreads: saves pack on up to %u (allowed cores), the plain I/O on 1\n", AllowedCores());
  std::printf("%-36s %10s %12s\n", "run", "seconds", "vs plain I/O");
  for (const auto& [name, s] : Seconds) {
    const std::string kind = aggregate(name);
    const bool spread = kind == "_stddev" || kind == "_cv";
    const auto& refs = name.rfind("BM_Save", 0) == 0 ? write : read;
    // The slash in "BM_Load/" keeps BM_LoadRleVsLzh out, as it loads two files per iteration and
    // has no single read to compare with.
    const bool compared = name.rfind("BM_Save", 0) == 0 || name.rfind("BM_Load/", 0) == 0;
    // Zero stands for no ratio, also when a filter left the reference benchmark out. Otherwise a
    // save of 0.060 s against a write of 0.020 s prints 3.00.
    const double ref = !compared || spread || !refs.count(kind) ? 0 : refs.at(kind);
    if (ref > 0) std::printf("%-36s %10.3f %12.2f\n", name.c_str(), s, s / ref);
    else std::printf("%-36s %10.3f\n", name.c_str(), s);
  }
  benchmark::Shutdown();
  return 0;
}
