// Frames of the thumbnail list while it scrolls, 200 and 2,000 items of
// 80 x 80 with captions in a 300 x 800 view, beside a reference that draws
// the same visible thumbnails straight onto a buffer with TCanvas::Draw.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <string>
#include <vector>

#include "controls/img_list.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char arg0[] = "imglist_bench";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

TBitmap32 Thumb(int i) {
  TBitmap32 b(80, 80, pf32bit);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) b.Pixel(x, y) = 0xFF000000u | uint32_t(i * 2654435761u + x * 3 + y * 5);
  return b;
}

void Fill(TImgList& l, int count) {
  for (int i = 0; i < count; ++i) {
    const TBitmap32 t = Thumb(i);
    l.AddItem(1, "clip", 0, &t, "h" + std::to_string(i), "Item " + std::to_string(i), i);
  }
  l.View();
}

void BM_ImgListScroll(benchmark::State& state) {
  App();
  TImgList l(nullptr);
  l.SetBounds(0, 0, 300, 800);
  Fill(l, int(state.range(0)));
  // Scroll through the first 2,000 pixels, one frame every 8.
  int top = 0;
  for (auto _ : state) {
    l.SetScrollTop(top);
    l.Render();
    benchmark::DoNotOptimize(l.View().Buffer.Bits());
    top = (top + 8) % 2000;
  }
}

void BM_ReferenceDraw(benchmark::State& state) {
  App();
  TImgList l(nullptr);
  l.SetBounds(0, 0, 300, 800);
  Fill(l, int(state.range(0)));
  TBitmap32 buffer(300, 800, pf32bit);
  int top = 0;
  for (auto _ : state) {
    TCanvas c(buffer.View());
    c.Brush.Color = 0xFFFFFF;
    c.FillRect(TRect{0, 0, 300, 800});
    for (TImg_Data* d = l.FirstItem(); d; d = d->Next) {
      if (d->Y + 93 < top) continue;
      if (d->Y >= top + 800) break;
      c.Draw(d->X, d->Y - top, d->Bitmap.View());
    }
    benchmark::DoNotOptimize(buffer.Bits());
    top = (top + 8) % 2000;
  }
}

}  // namespace

BENCHMARK(BM_ImgListScroll)->Arg(200)->Arg(2000);
BENCHMARK(BM_ReferenceDraw)->Arg(200)->Arg(2000);
