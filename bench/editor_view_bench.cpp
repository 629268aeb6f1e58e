// The page editor's view: a 1920 x 1080 view of a 16 x 8 inch spread with 20
// photos of 3000 x 2000 (decoded before timing).
// - Drag: fitted, a picture object pressed. Each frame moves the pointer by 3
//   view pixels through MouseMove (hit test, transfer decision, move:
//   "input") and renders the view with its marks, layer by layer as
//   RenderView does. Reports each layer's share of the frame too.
// - Zoom: each frame steps the zoom by 10 % between fit and 300 % and renders.
// - Scroll: at 200 %, each frame scrolls by 1 % of the page across, then down.
// Each reports ms per frame and the ratio to QPainter drawing the same
// decoded pictures with the same transforms, clipped to their windows, and
// the texts into 1920 x 1080 in bands on as many threads as the view may use
// ("vs_qpainter" < 1 means faster; no rulers, guides or marks). Each runs a second time (/1) with every other core kept
// busy by a spinning thread of this process, and reports that frame time
// against the first run's ("busy_vs_idle") and against twice the frame goal
// (16 ms a zoom or scroll step, 8 ms a drag step: "busy_vs_goal", met at
// most 1). Each idle run reports "ms_vs_goal" the same way.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QFont>
#include <QPolygonF>
#include <QPainterPath>
#include <QTransform>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/view_zoom.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
#include "foundation/language_texts.h"
#include "foundation/streams.h"
#include "imaging/jpeg_codec.h"
#include "platform/cores.h"

namespace {

constexpr float W = 16.0f, H = 8.0f;
constexpr int32_t PicW = 3000, PicH = 2000, ViewW = 1920, ViewH = 1080;

using TClock = std::chrono::steady_clock;
// EVB_FRAMES=N runs N frames in each case (for profiles).
int64_t Frames(int64_t fallback) {
  const char* n = std::getenv("EVB_FRAMES");
  return n && std::atoi(n) > 0 ? std::atoi(n) : fallback;
}

double Ms(TClock::time_point a) { return std::chrono::duration<double, std::milli>(TClock::now() - a).count(); }

int32_t StorePhoto(TObjFileDB& store, uint32_t seed) {
  TBitmap32 b(PicW, PicH);
  for (int32_t y = 0; y < PicH; ++y)
    for (int32_t x = 0; x < PicW; ++x)
      b.Pixel(x, y) = 0xFF000000u | (uint32_t((x / 7 + seed * 40) & 255) << 16) | (uint32_t((y / 5) & 255) << 8) |
                      uint32_t(((x + y) / 11 + seed) & 255);
  TMemoryStream jpeg;
  EncodeJpeg(b, jpeg, 90);
  const int32_t id = store.Counter();
  store.AddEncodedBytes(id, "photo" + std::to_string(seed) + ".jpg", fmtJpg, jpeg.TakeBytes(), {});
  return id;
}

TFQuad Box(float l, float t, float r, float b) { return FQuad(l, t, r, t, r, b, l, b); }

TPxObjRec& NewObj(TPxPageRec& page, TPxAttr attr, TFQuad outline) {
  TPxObjRec& o = page.Objs[page.ObjCount++];
  InitObjRec(o, true);
  o.Attr = attr;
  o.Visible = 1;
  o.PtUnit = unInch;
  o.PtsCnt = 4;
  for (int i = 0; i < 4; ++i) o.Pts[i] = outline.P[i];
  o.CtrlPt = FQuadCenter(outline);
  return o;
}

void Place(TPxPiPRec& pip, int32_t id, TFQuad quad) {
  pip.ImgID = id;
  pip.PtUnit = unInch;
  pip.DimWH = {float(PicW), float(PicH)};
  pip.ImgQuad = quad;
  pip.WinQuad = quad;
}

TFQuad Cover(TFQuad box, float angle) {
  const TFPoint c = FQuadCenter(box), s = FQuadSize(box);
  const float h = std::max(s.Y, s.X * PicH / PicW);
  TFQuad q = FQuadFromCenter(c, {h * PicW / PicH, h});
  RotateFQuad(q, c, angle);
  return q;
}

// The render bench's spread as page 0 of the document; returns the index
// of the first picture object.
int32_t BuildSpread(TPxPageRec& p, TObjFileDB& store) {
  InitPageRec(p, true);
  p.Attr = ppaPageDouble;
  p.Dim = {unInch, {0, 0, 0}, W, H, 300};
  uint32_t seed = 0;
  Place(NewObj(p, paImgB, Box(0, 0, W, H)).PiPs[0], StorePhoto(store, seed++), Box(0, 0, W, H));
  TPxObjRec& frame = NewObj(p, paImgM, Box(0.5f, 0.5f, 7.5f, 7.5f));
  frame.PiPs[0].PtUnit = unInch;
  frame.PiPs[0].ImgQuad = Box(0.5f, 0.5f, 7.5f, 7.5f);
  frame.PiPMax = 8;
  for (int k = 0; k < 8; ++k) {
    const float l = 0.6f + float(k % 2) * 3.5f, t = 0.6f + float(k / 2) * 1.72f;
    const TFQuad win = Box(l, t, l + 3.3f, t + 1.6f);
    Place(frame.PiPs[k + 1], StorePhoto(store, seed++), Cover(win, k % 3 == 0 ? 5.0f : 0.0f));
    frame.PiPs[k + 1].WinQuad = win;
  }
  for (int k = 0; k < 8; ++k) {
    const float l = 8.2f + float(k % 4) * 1.9f, t = 0.4f + float(k / 4) * 2.0f;
    TPxObjRec& shape = NewObj(p, paPoly1, Box(l, t, l + 1.7f, t + 1.8f));
    shape.Color = PxNoColor;
    Place(shape.PiPs[0], StorePhoto(store, seed++), Cover(Box(l, t, l + 1.7f, t + 1.8f), k % 2 ? 8.0f : 0.0f));
  }
  const int32_t firstPicture = p.ObjCount;
  for (int k = 0; k < 4; ++k) {
    const float l = 8.3f + float(k) * 1.9f;
    const TFQuad box = Box(l, 4.6f, l + 1.7f, 5.8f);
    Place(NewObj(p, paImgS, box).PiPs[0], StorePhoto(store, seed++), Cover(box, float(k) * 12.0f));
  }
  for (int k = 0; k < 4; ++k) {
    TPxObjRec& text = NewObj(p, paText, Box(8.3f + float(k) * 1.9f, 6.3f, 10.0f + float(k) * 1.9f, 6.8f));
    text.Color = 0x00202020;
    text.TextInfo.FontHeight = 0.3f;
    SetPxWStr(text.TextInfo.Text, u"Summer 2026");
  }
  return firstPicture;
}

// Spinning threads on all cores but one while it lives (range 1 of a case).
class TBusyCores {
public:
  explicit TBusyCores(bool on) {
    if (!on) return;
    const unsigned n = std::max(2u, AllowedCores()) - 1;
    for (unsigned i = 0; i < n; ++i)
      FThreads.emplace_back([this] {
        volatile uint64_t x = 0;
        while (!FStop.load(std::memory_order_relaxed)) x = x + 1;
      });
  }
  ~TBusyCores() {
    FStop = true;
    for (auto& t : FThreads) t.join();
  }

private:
  std::atomic<bool> FStop{false};
  std::vector<std::thread> FThreads;
};

// The idle run's ms per frame of each case, for its busy run.
std::map<std::string, double> IdleMs;

void ReportBusy(benchmark::State& state, const char* name, double ms) {
  const double goalMs = std::string(name) == "drag" ? 8.0 : 16.0;
  if (state.range(0) == 0) {
    IdleMs[name] = ms;
    state.counters["ms_vs_goal"] = ms / goalMs;
    return;
  }
  state.counters["busy_vs_goal"] = ms / (2 * goalMs);
  if (IdleMs.count(name)) state.counters["busy_vs_idle"] = ms / IdleMs[name];
}

QImage ToImage(const TBitmap32& b) {
  QImage img(b.Width(), b.Height(), QImage::Format_ARGB32);
  for (int32_t y = 0; y < b.Height(); ++y) std::memcpy(img.scanLine(y), b.ScanLine(y), size_t(b.Width()) * 4);
  return img;
}

// The same decoded pictures drawn at their placement quads, mapped into the
// view, each clipped to its window, and the texts, with QPainter into a
// 1920 x 1080 image cut into one band of rows per allowed core.
double QPainterMs(const TPxPageRec& page, int frames) {
  struct TPic {
    QImage Img;
    TFQuad Quad, Window;
  };
  std::vector<TPic> pics;
  std::vector<TFQuad> texts;
  for (int32_t i = 0; i < page.ObjCount; ++i) {
    const TPxObjRec& obj = page.Objs[i];
    const TFQuad outline{{obj.Pts[0], obj.Pts[1], obj.Pts[2], obj.Pts[3]}};
    TFQuad box{};
    DocToViewQuad(PxView, unInch, outline, box, 75.0f, false);
    if (obj.Attr == paText) texts.push_back(box);
    for (int32_t k = 0; k <= ObjPiPMax(obj); ++k)
      if (TBitmap32* b = PxBitmap(obj.PiPs[k].Bmp)) {
        TFQuad v{}, w = box;
        DocToViewQuad(PxView, unInch, obj.PiPs[k].ImgQuad, v, 75.0f, false);
        if (k > 0) DocToViewQuad(PxView, unInch, obj.PiPs[k].WinQuad, w, 75.0f, false);
        pics.push_back({ToImage(*b), v, w});
      }
  }
  QImage view(ViewW, ViewH, QImage::Format_ARGB32);
  const int bands = int(AllowedCores());
  const int rowsPerBand = (ViewH + bands - 1) / bands;
  auto band = [&](int b) {
    const int y0 = b * rowsPerBand, rows = std::min(rowsPerBand, ViewH - y0);
    if (rows <= 0) return;
    QImage part(view.scanLine(y0), ViewW, rows, view.bytesPerLine(), QImage::Format_ARGB32);
    part.fill(0xFF808080);
    QPainter p(&part);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    for (const TPic& pic : pics) bench::DrawFloorPicture(p, pic.Img, pic.Quad, pic.Window, 1.0f, y0);
    p.resetTransform();
    p.setClipping(false);
    p.setPen(QColor(0x20, 0x20, 0x20));
    for (const TFQuad& box : texts) {
      QFont font("Liberation Sans");
      font.setPixelSize(std::max(1, int(box.P[3].Y - box.P[0].Y)));
      p.setFont(font);
      p.drawText(QRectF(box.P[0].X, box.P[0].Y - y0, box.P[1].X - box.P[0].X, box.P[3].Y - box.P[0].Y),
                 Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Summer 2026"));
    }
  };
  auto frame = [&] {
    std::vector<std::thread> others;
    for (int b = 1; b < bands; ++b) others.emplace_back(band, b);
    band(0);
    for (auto& t : others) t.join();
  };
  frame();  // each thread's fonts loaded before timing
  const auto start = TClock::now();
  for (int f = 0; f < frames; ++f) frame();
  return Ms(start) / frames;
}

void BM_EditorViewDrag(benchmark::State& state) {
  InitializeLanguageTexts();
  TObjViewer viewer(nullptr);
  viewer.SetBounds(0, 0, ViewW, ViewH);
  InitDocRec(*PxDoc);
  PxDoc->PageCount = 1;
  const int32_t obj = BuildSpread(PxDoc->Pages[0], *viewer.FileDB);
  viewer.GoToPage(0, false, nullptr, nullptr, 1);  // decodes the pictures
  viewer.ZoomToFit();
  viewer.Redraw(1);
  TPxPageRec& page = PxDoc->Pages[0];
  TFPoint c{};
  DocToViewPt(PxView, unInch, FQuadCenter(page.Objs[obj].PiPs[0].ImgQuad), c, 75.0f, false);
  viewer.ClickAt({int32_t(c.X), int32_t(c.Y)});
  viewer.Redraw(1);
  int32_t x = int32_t(c.X);
  const int32_t y = int32_t(c.Y);
  viewer.MouseDown(mbLeft, ssLeft, x, y);

  const char* names[] = {"input", "zoom", "back", "objects", "barcode", "spring", "centre", "surround", "rulers", "touch",
                         "border", "guides", "scrollbars", "docinfo"};
  constexpr int Layers = 14;
  double layerMs[Layers] = {};
  double total = 0;
  int64_t frames = 0;
  const TBusyCores busy(state.range(0) != 0);
  for (auto _ : state) {
    x += (frames / 40) % 2 ? -3 : 3;
    const auto start = TClock::now();
    TPxView& v = PxView;
    auto layer = [&](int i, auto&& fn) {
      const auto t = TClock::now();
      fn();
      layerMs[i] += Ms(t);
    };
    layer(0, [&] { viewer.MouseMove(ssLeft, x, y); });
    layer(1, [&] { ApplyViewZoom(v, viewer.ShowDocInfo(), v.Zoom); });
    layer(2, [&] { viewer.PrepareBackBuffer(v); });
    layer(3, [&] { viewer.PaintPageAndObjects(v); });
    layer(4, [&] { viewer.PaintBarCode(v); });
    layer(5, [&] { viewer.PaintSpringTab(v); });
    layer(6, [&] { viewer.PaintCenterShadow(v); });
    layer(7, [&] { viewer.PaintPageSurround(v); });
    layer(8, [&] { viewer.PaintRulers(v); });
    layer(9, [&] { viewer.PaintTouchTab(v); });
    layer(10, [&] { viewer.PaintViewBorder(v); });
    layer(11, [&] { viewer.PaintGuides(v); });
    layer(12, [&] { viewer.LayoutScrollBars(v); });
    layer(13, [&] {
      viewer.PaintZoomIcon(v);
      viewer.PaintDocInfo(v);
    });
    total += Ms(start);
    ++frames;
    benchmark::DoNotOptimize(PxView.BackBuffer->Bits());
  }
  // EVB_PNG=FILE keeps the last frame, to look at or compare.
  if (const char* out = std::getenv("EVB_PNG")) ToImage(*PxView.BackBuffer).save(QString::fromUtf8(out));
  viewer.MouseUp(mbLeft, 0, x, y);
  const double ms = total / double(frames);
  state.counters["ms_per_frame"] = ms;
  for (int i = 0; i < Layers; ++i) state.counters[std::string("pct_") + names[i]] = 100.0 * layerMs[i] / total;
  state.counters["vs_qpainter"] = ms / QPainterMs(page, 10);
  state.counters["threads"] = AllowedCores();
  state.counters["floor_threads"] = AllowedCores();
  state.counters["zoom"] = PxView.Zoom;
  ReportBusy(state, "drag", ms);
}
BENCHMARK(BM_EditorViewDrag)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(Frames(120));

// A fitted view of the spread with nothing selected.
struct TFittedView {
  TObjViewer Viewer{nullptr};
  float Fit = 100;
  TFittedView() {
    InitializeLanguageTexts();
    Viewer.SetBounds(0, 0, ViewW, ViewH);
    InitDocRec(*PxDoc);
    PxDoc->PageCount = 1;
    BuildSpread(PxDoc->Pages[0], *Viewer.FileDB);
    Viewer.GoToPage(0, false, nullptr, nullptr, 1);
    Viewer.ZoomToFit();
    Viewer.Redraw(1);
    Fit = PxView.Zoom;
    Viewer.SetZoomStyle(zsZoomPercent);
  }
};

void Report(benchmark::State& state, const char* name, double total, int64_t frames) {
  const double ms = total / double(frames);
  ReportBusy(state, name, ms);
  if (const char* out = std::getenv("EVB_PNG")) ToImage(*PxView.BackBuffer).save(QString::fromUtf8(out));
  state.counters["ms_per_frame"] = ms;
  state.counters["vs_qpainter"] = ms / QPainterMs(PxDoc->Pages[0], 10);
  state.counters["threads"] = AllowedCores();
  state.counters["floor_threads"] = AllowedCores();
}

void BM_EditorViewZoom(benchmark::State& state) {
  TFittedView f;
  double total = 0;
  int64_t frames = 0;
  float zoom = f.Fit, step = 10;
  const TBusyCores busy(state.range(0) != 0);
  for (auto _ : state) {
    if (zoom + step > 300 || zoom + step < f.Fit) step = -step;
    zoom += step;
    const auto start = TClock::now();
    f.Viewer.SetZoom(zoom);
    f.Viewer.Redraw(1);
    total += Ms(start);
    ++frames;
  }
  Report(state, "zoom", total, frames);
}
BENCHMARK(BM_EditorViewZoom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(Frames(60));

void BM_EditorViewScroll(benchmark::State& state) {
  TFittedView f;
  f.Viewer.SetZoom(200);
  f.Viewer.Redraw(1);
  double total = 0;
  int64_t frames = 0;
  int32_t pos = 0;
  const TBusyCores busy(state.range(0) != 0);
  for (auto _ : state) {
    pos = (pos + 1) % 200;
    const int dir = pos < 100 ? 1 : 0;
    const float at = float(pos < 100 ? pos : pos - 100);
    const auto start = TClock::now();
    ScrollViewTo(PxView, dir, 100, at);
    f.Viewer.Redraw(1);
    total += Ms(start);
    ++frames;
  }
  Report(state, "scroll", total, frames);
}
BENCHMARK(BM_EditorViewScroll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(Frames(120));

}  // namespace

int main(int argc, char** argv) { return bench::RunInApplication(argc, argv); }
