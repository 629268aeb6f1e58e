// The photo browser's worker path alone (MakeThumbnail at 145, ratio, and
// the cell it is drawn on) over 400 generated 12 MP photos in the page
// cache (kept in the temporary folder for later runs), on one thread and on one per core, each thread with its own
// engine, taking the next file as the pool does. Per thread count: the wall
// time, the CPU time per photo summed over the threads, and the page faults
// and context switches of the process; "scaling_per_core" is the rate on
// every core over the core count times the one-thread rate, and
// "cpu_growth" how much more CPU time a photo takes on every core.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "imaging/jpeg_codec.h"
#include "photos/dsp_effect.h"
#include "photos/thumbnail_pool.h"
#include "platform/cores.h"

namespace fs = std::filesystem;
using namespace xTypes_Photo;

namespace {

constexpr int kPhotos = 400;

using bench::Photo;

int Cores() { return int(AllowedCores()); }

// The first photos of the browser bench's 12 MP folder, made alike.
fs::path Folder() { return fs::temp_directory_path() / "brevano-bench-12mp"; }

const std::vector<std::string>& Files() {
  static const std::vector<std::string> files = [] {
    const fs::path dir = Folder();
    fs::create_directories(dir);
    std::vector<std::string> names(kPhotos);
    std::vector<std::thread> makers;
    for (int t = 0; t < Cores(); ++t)
      makers.emplace_back([&, t] {
        for (int i = t; i < kPhotos; i += Cores()) {
          char file[32];
          std::snprintf(file, sizeof file, "IMG_%05d.jpg", i);
          names[size_t(i)] = (dir / file).string();
          if (fs::exists(names[size_t(i)])) continue;
          const bool portrait = i % 7 == 3;
          const TBitmap32 p = Photo(portrait ? 3000 : 4000, portrait ? 4000 : 3000, i);
          SaveJpegFile(&p, names[size_t(i)], 85);
        }
      });
    for (auto& t : makers) t.join();
    return names;
  }();
  return files;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct TRun {
  double Wall = 0, CpuPerPhotoMs = 0, MinorFaultsPerPhoto = 0, SwitchesPerPhoto = 0;
};

TRun Run(int threads) {
  const std::vector<std::string>& files = Files();
  std::vector<TDSP_Effect*> engines;
  for (int t = 0; t < threads; ++t) engines.push_back(new TDSP_Effect(nullptr));
  const TThumbnailPool::TCellLook look{145, 185, 0xFFFFFFFFu};
  std::atomic<size_t> next{0};
  std::vector<double> cpu(size_t(threads), 0);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      const double c0 = ThreadCpuSeconds();
      for (size_t k; (k = next.fetch_add(1)) < files.size();) {
        TBitmap32 thumb;
        TImgDBEntry entry;
        TPoint want{145, 145};
        engines[size_t(t)]->MakeThumbnail(files[k], thumb, rtNone, 145, 0, want, entry, tsRatio);
        benchmark::DoNotOptimize(TThumbnailPool::MakeCell(look, thumb, static_cast<TPoint>(entry.ThumbOffset)));
      }
      cpu[size_t(t)] = ThreadCpuSeconds() - c0;
    });
  for (auto& w : workers) w.join();
  TRun r;
  r.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  getrusage(RUSAGE_SELF, &after);
  double total = 0;
  for (double c : cpu) total += c;
  const double n = double(files.size());
  r.CpuPerPhotoMs = total / n * 1e3;
  r.MinorFaultsPerPhoto = double(after.ru_minflt - before.ru_minflt) / n;
  r.SwitchesPerPhoto = double(after.ru_nvcsw - before.ru_nvcsw + after.ru_nivcsw - before.ru_nivcsw) / n;
  for (TDSP_Effect* e : engines) delete e;
  return r;
}

void BM_WorkerPath(benchmark::State& state) {
  WarmJpegDecoder();
  Files();
  Run(Cores());  // the files into the page cache, every thread's code paths warm
  for (auto _ : state) {
    const TRun one = Run(1), all = Run(Cores());
    state.counters["cores"] = Cores();
    state.counters["one_s"] = one.Wall;
    state.counters["all_s"] = all.Wall;
    state.counters["scaling_per_core"] = one.Wall / all.Wall / Cores();
    state.counters["one_cpu_ms"] = one.CpuPerPhotoMs;
    state.counters["all_cpu_ms"] = all.CpuPerPhotoMs;
    state.counters["cpu_growth"] = all.CpuPerPhotoMs / one.CpuPerPhotoMs;
    state.counters["one_minflt"] = one.MinorFaultsPerPhoto;
    state.counters["all_minflt"] = all.MinorFaultsPerPhoto;
    state.counters["all_csw"] = all.SwitchesPerPhoto;
  }
}

}  // namespace

BENCHMARK(BM_WorkerPath)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::RunInApplication(argc, argv); }
