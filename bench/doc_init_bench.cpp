// Start-up cost of the document buffers (both 190 MB documents, the static
// pages and the undo ring) against the reference of writing two plain heap
// blocks of the document size once, measured in the same run.
#include "document/doc_records.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void BM_StartUpAgainstPlainBlocks(benchmark::State& state) {
  double refMs = 0, initMs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 2; ++i) {
      auto* block = static_cast<uint8_t*>(std::malloc(sizeof(TPxDocRec)));
      std::memset(block, 0x5A, sizeof(TPxDocRec));
      benchmark::DoNotOptimize(block[sizeof(TPxDocRec) / 2]);
      std::free(block);
    }
    auto t1 = std::chrono::steady_clock::now();
    InitializeDocRecords();
    auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(PxDoc->Pages[99].Objs[149].PiPs[70].ImgID);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["maxrss_MB"] = double(ru.ru_maxrss) / 1024.0;
    FinalizeDocRecords();
    refMs += Ms(t1 - t0);
    initMs += Ms(t2 - t1);
  }
  double n = double(state.iterations());
  state.counters["plain_ms"] = refMs / n;
  state.counters["init_ms"] = initMs / n;
  state.counters["init_per_plain"] = initMs / refMs;
}
BENCHMARK(BM_StartUpAgainstPlainBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
