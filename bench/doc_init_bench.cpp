// Start-up cost of the document buffers: InitDocRec on a fresh 190 MB
// block, against a plain memset of a block of the same size (the least any
// initialisation has to do).
#include "document/doc_records.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

void BM_MemsetFreshBlock(benchmark::State& state) {
  for (auto _ : state) {
    void* block = std::malloc(sizeof(TPxDocRec));
    std::memset(block, 0, sizeof(TPxDocRec));
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
}
BENCHMARK(BM_MemsetFreshBlock)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InitDocRecFreshBlock(benchmark::State& state) {
  for (auto _ : state) {
    auto* doc = static_cast<TPxDocRec*>(std::malloc(sizeof(TPxDocRec)));
    InitDocRec(*doc);
    benchmark::DoNotOptimize(doc);
    std::free(doc);
  }
}
BENCHMARK(BM_InitDocRecFreshBlock)->Unit(benchmark::kMillisecond)->Iterations(5);

// What the program does at start: both documents and the static pages.
void BM_InitializeDocRecords(benchmark::State& state) {
  for (auto _ : state) {
    InitializeDocRecords();
    state.PauseTiming();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["maxrss_MB"] = double(ru.ru_maxrss) / 1024.0;
    FinalizeDocRecords();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitializeDocRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
