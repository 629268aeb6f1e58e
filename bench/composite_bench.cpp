// One rendered page: 20 turned and scaled 2000 x 1500 photos drawn into a
// 2551 x 2551 page (8.5 in at 300 dpi) the way the page renderer draws
// pictures into their frames. Reports milliseconds per page and the ratio to
// QPainter drawing the same pictures with the same transforms (bilinear) in
// the same run ("vs_qpainter" < 1 means faster).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <chrono>
#include <random>

#include "imaging/bitmap32.h"
#include "imaging/transform_draw.h"

namespace {
constexpr int32_t PageSide = 2551, PicW = 2000, PicH = 1500, Count = 20;

struct TPlacement {
  TPoint Pos;
  float Angle;
  float Scale;
};

const std::vector<TPlacement>& Placements() {
  static const std::vector<TPlacement> p = [] {
    std::vector<TPlacement> v;
    std::mt19937 rng(7);
    for (int i = 0; i < Count; ++i)
      v.push_back({{int32_t(rng() % PageSide), int32_t(rng() % PageSide)}, float(rng() % 360), 20.0f + float(rng() % 40)});
    return v;
  }();
  return p;
}

TBitmap32& Picture() {
  static TBitmap32 b = [] {
    TBitmap32 pic(PicW, PicH);
    for (int32_t y = 0; y < PicH; ++y)
      for (int32_t x = 0; x < PicW; ++x)
        pic.Pixel(x, y) = 0xFF000000u | (uint32_t(x & 255) << 16) | (uint32_t(y & 255) << 8) | uint32_t((x ^ y) & 255);
    return pic;
  }();
  return b;
}

double QPainterMsPerPage() {
  QImage src(PicW, PicH, QImage::Format_ARGB32);
  src.fill(0xFF336699);
  QImage page(PageSide, PageSide, QImage::Format_ARGB32);
  const auto start = std::chrono::steady_clock::now();
  page.fill(0);
  QPainter p(&page);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const auto& pl : Placements()) {
    QTransform t;
    t.translate(pl.Pos.X, pl.Pos.Y);
    t.rotate(pl.Angle);
    t.scale(pl.Scale / 100, pl.Scale / 100);
    t.translate(-PicW / 2.0, -PicH / 2.0);
    p.setTransform(t);
    p.drawImage(0, 0, src);
  }
  p.end();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ComposePage(benchmark::State& state) {
  TBitmap32 page(PageSide, PageSide);
  TBitmap32& pic = Picture();
  const TRect clip{0, 0, PageSide, PageSide};
  double total = 0;
  int64_t pages = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    page.FillZero();
    for (const auto& pl : Placements())
      DrawTransformed(&page, clip, &pic, pl.Pos, pl.Angle, {pl.Scale, pl.Scale}, 255, 4, 1);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++pages;
    benchmark::DoNotOptimize(page.Bits());
  }
  const double ms = total / double(pages);
  state.counters["ms_per_page"] = ms;
  state.counters["vs_qpainter"] = ms / QPainterMsPerPage();
}
BENCHMARK(BM_ComposePage)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
