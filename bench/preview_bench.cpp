// The print preview as the preview box renders it at every mouse move of a
// crop drag: Side 704 from the box's 1024-pixel working copy, paper fit with
// a cut, sharpen retouch, date on. "vs_resample" is the ratio of one render
// to resampling the working copy to the picture rectangle alone (the floor
// of the step), measured in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <random>

#include "bench/bench_support.h"
#include "imaging/resample.h"
#include "photos/dsp_effect.h"

using namespace xTypes_Photo;

namespace {

constexpr int32_t Side = 704;

const TBitmap32& WorkingCopy() {
  static const TBitmap32 picture = [] {
    // 1024 x 860: less wide than 4x6 paper, so the paper cuts it.
    TBitmap32 b(1024, 860);
    std::mt19937 rng(7);
    for (int32_t y = 0; y < b.Height(); ++y)
      for (int32_t x = 0; x < b.Width(); ++x)
        b.Pixel(x, y) = 0xFF000000u | ((x / 4) << 16) | ((y / 4) << 8) | (rng() & 0x3F);
    return b;
  }();
  return picture;
}

template <typename F>
double MedianMs(F&& f) {
  double t[5];
  for (double& v : t) {
    auto a = std::chrono::steady_clock::now();
    f();
    v = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
  }
  std::sort(std::begin(t), std::end(t));
  return t[2];
}

void BM_RenderPreview(benchmark::State& state) {
  TDSP_Effect dsp(nullptr);
  const TBitmap32& work = WorkingCopy();
  TBitmap32 preview;
  TMetaTagRec stamps{};
  TImgDBEntry entry;
  TRect cut, inner;
  int16_t cursor = 0;
  double center = 0;
  auto render = [&] {
    ClearEntry(entry);
    entry.PixelSize = TPoint{work.Width(), work.Height()};
    int32_t dpi = 10;
    center = center >= 1 ? 0 : center + 0.05;
    dsp.RenderPreview(TDSP_Effect::MakeInput(1, &work, ""), preview, rtSharpen, dtDateOn, Side, ps04x06,
                      bsBorderYes, 3, 0, fsPaper, TRatio{0.5, center}, dpi, entry, cursor, cut, inner, 0, 0, 0xFFFFFF,
                      stamps, true);
  };
  render();
  TPrintLayout lay;
  TDSP_Effect::LayoutPrint(TPoint{work.Width(), work.Height()}, Side, ps04x06, 10, bsBorderYes, 3, fsPaper, lay);
  TBitmap32 src = work, dst;
  double floorMs =
      MedianMs([&] { ResampleBitmap(&src, &dst, lay.PictureRect.Width(), lay.PictureRect.Height(), rkBilinear); });
  for (auto _ : state) {
    render();
    benchmark::DoNotOptimize(preview.Bits());
  }
  double ms = MedianMs(render);
  state.counters["ms_per_render"] = ms;
  state.counters["resample_ms"] = floorMs;
  state.counters["vs_resample"] = floorMs > 0 ? ms / floorMs : 0;
}
BENCHMARK(BM_RenderPreview)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunInApplication(argc, argv); }
