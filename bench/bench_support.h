// What several benchmarks share: generated photos and a main that runs the
// benchmarks inside an offscreen application (text needs fonts).
#pragma once
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdint>
#include <cstdlib>

#include "imaging/bitmap32.h"
#include "imaging/transform_draw.h"

namespace bench {

// A smooth picture with a seed of its own: every file compresses alike.
inline TBitmap32 Photo(int w, int h, int seed) {
  TBitmap32 b(w, h, pf32bit);
  const uint32_t base = uint32_t(seed) * 2654435761u;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(b.ScanLine(y));
    for (int x = 0; x < w; ++x) {
      const uint32_t r = (x * 255 / w + (base & 0xFF)) & 0xFF, g = (y * 255 / h + ((base >> 8) & 0xFF)) & 0xFF;
      const uint32_t bl = ((x ^ y) + (base >> 16)) & 0xFF;
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | bl;
    }
  }
  return b;
}

// BENCH_SCALAR_DRAW=1: transformed pictures drawn by the scalar reference
// rows on one thread, to compare with.
inline int RunInApplication(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (const char* scalar = std::getenv("BENCH_SCALAR_DRAW"); scalar && *scalar == '1') {
    SetTransformKernel(TTransformKernel::Scalar);
    SetTransformThreads(false);
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
