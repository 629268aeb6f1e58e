// A finished page: a 16 x 8 inch spread with 20 photos of 3000 x 2000 (8 in
// the windows of a frame, 8 in shapes, 4 picture objects, several turned),
// 4 texts and a background picture, rendered for output at 216 dpi
// (3456 x 1728). Pictures are decoded before timing, as a page change does.
// Reports ms per page, the decode time beside it, and the ratio to QPainter
// drawing the same decoded pictures with the same transforms, clipped to
// their windows, and the texts into an image of the same size, on as many
// threads ("vs_qpainter" < 1 means faster).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/doc_units.h"
#include "editor/page_render.h"
#include "editor/qfd_file.h"
#include "foundation/language_texts.h"
#include "foundation/streams.h"
#include "imaging/jpeg_codec.h"
#include "platform/cores.h"

namespace {

constexpr float Dpi = 216.0f, W = 16.0f, H = 8.0f;
constexpr int32_t PicW = 3000, PicH = 2000;

using TClock = std::chrono::steady_clock;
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

// Picture quad covering box with the photo's aspect, turned by angle.
TFQuad Cover(TFQuad box, float angle) {
  const TFPoint c = FQuadCenter(box), s = FQuadSize(box);
  const float h = std::max(s.Y, s.X * PicH / PicW);
  TFQuad q = FQuadFromCenter(c, {h * PicW / PicH, h});
  RotateFQuad(q, c, angle);
  return q;
}

struct TBenchPage {
  std::unique_ptr<TPxPageRec> Page{new TPxPageRec};
  TObjFileDB Store{nullptr};
  double DecodeMs = 0;
  TBenchPage() {
    InitPageRec(*Page, true);
    TPxPageRec& p = *Page;
    p.Attr = ppaPageDouble;
    p.Dim = {unInch, {0, 0, 0}, W, H, 300};
    uint32_t seed = 0;
    Place(NewObj(p, paImgB, Box(0, 0, W, H)).PiPs[0], StorePhoto(Store, seed++), Box(0, 0, W, H));
    TPxObjRec& frame = NewObj(p, paImgM, Box(0.5f, 0.5f, 7.5f, 7.5f));
    frame.PiPs[0].PtUnit = unInch;
    frame.PiPs[0].ImgQuad = Box(0.5f, 0.5f, 7.5f, 7.5f);
    frame.PiPMax = 8;
    for (int k = 0; k < 8; ++k) {
      const float l = 0.6f + float(k % 2) * 3.5f, t = 0.6f + float(k / 2) * 1.72f;
      const TFQuad win = Box(l, t, l + 3.3f, t + 1.6f);
      Place(frame.PiPs[k + 1], StorePhoto(Store, seed++), Cover(win, k % 3 == 0 ? 5.0f : 0.0f));
      frame.PiPs[k + 1].WinQuad = win;
    }
    for (int k = 0; k < 8; ++k) {
      const float l = 8.2f + float(k % 4) * 1.9f, t = 0.4f + float(k / 4) * 2.0f;
      TPxObjRec& shape = NewObj(p, paPoly1, Box(l, t, l + 1.7f, t + 1.8f));
      shape.Color = PxNoColor;
      Place(shape.PiPs[0], StorePhoto(Store, seed++), Cover(Box(l, t, l + 1.7f, t + 1.8f), k % 2 ? 8.0f : 0.0f));
    }
    for (int k = 0; k < 4; ++k) {
      const float l = 8.3f + float(k) * 1.9f;
      const TFQuad box = Box(l, 4.6f, l + 1.7f, 5.8f);
      Place(NewObj(p, paImgS, box).PiPs[0], StorePhoto(Store, seed++), Cover(box, float(k) * 12.0f));
    }
    for (int k = 0; k < 4; ++k) {
      TPxObjRec& text = NewObj(p, paText, Box(8.3f + float(k) * 1.9f, 6.3f, 10.0f + float(k) * 1.9f, 6.8f));
      text.Color = 0x00202020;
      text.TextInfo.FontHeight = 0.3f;
      SetPxWStr(text.TextInfo.Text, u"Summer 2026");
    }
  }
  void Decode() {
    const auto start = TClock::now();
    for (int32_t i = 0; i < Page->ObjCount; ++i)
      for (int32_t k = 0; k <= ObjPiPMax(Page->Objs[i]); ++k) {
        TPxPiPRec& pip = Page->Objs[i].PiPs[k];
        if (pip.ImgID == -1 || PxBitmap(pip.Bmp)) continue;
        std::string name;
        std::unique_ptr<TBitmap32> bmp, mask;
        bool maskOk = false;
        Store.GetBitmap(pip.ImgID, name, bmp, mask, pip.Efts, maskOk);
        SetPiPBmp(pip, std::shared_ptr<TBitmap32>(std::move(bmp)));
      }
    DecodeMs = Ms(start);
  }
};

QImage ToImage(const TBitmap32& b) {
  QImage img(b.Width(), b.Height(), QImage::Format_ARGB32);
  for (int32_t y = 0; y < b.Height(); ++y) std::memcpy(img.scanLine(y), b.ScanLine(y), size_t(b.Width()) * 4);
  return img;
}

// The floor: the same decoded pictures drawn at their placement quads with
// QPainter, each clipped to the window it shows through, and the texts,
// the page cut into one band of rows per allowed core, a thread a band.
double QPainterMs(TBenchPage& bp, unsigned threads) {
  struct TPic {
    QImage Img;
    TFQuad Quad, Window;
  };
  std::vector<TPic> pics;
  std::vector<TFQuad> texts;
  for (int32_t i = 0; i < bp.Page->ObjCount; ++i) {
    const TPxObjRec& obj = bp.Page->Objs[i];
    if (obj.Attr == paText) texts.push_back(TFQuad{{obj.Pts[0], obj.Pts[1], obj.Pts[2], obj.Pts[3]}});
    for (int32_t k = 0; k <= ObjPiPMax(obj); ++k)
      if (TBitmap32* b = PxBitmap(obj.PiPs[k].Bmp))
        pics.push_back({ToImage(*b), obj.PiPs[k].ImgQuad,
                        k > 0 ? obj.PiPs[k].WinQuad : TFQuad{{obj.Pts[0], obj.Pts[1], obj.Pts[2], obj.Pts[3]}}});
  }
  QImage page(int(W * Dpi), int(H * Dpi), QImage::Format_ARGB32);
  const int bands = int(std::max(1u, threads));
  const int rowsPerBand = (page.height() + bands - 1) / bands;
  QFont font("Liberation Sans");
  font.setPixelSize(int(0.3f * Dpi));
  auto band = [&](int b) {
    const int y0 = b * rowsPerBand, rows = std::min(rowsPerBand, page.height() - y0);
    if (rows <= 0) return;
    QImage part(page.scanLine(y0), page.width(), rows, page.bytesPerLine(), QImage::Format_ARGB32);
    part.fill(0xFFFFFFFF);
    QPainter p(&part);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    for (const TPic& pic : pics) bench::DrawFloorPicture(p, pic.Img, pic.Quad, pic.Window, Dpi, y0);
    p.resetTransform();
    p.setClipping(false);
    p.setFont(font);
    p.setPen(QColor(0x20, 0x20, 0x20));
    for (const TFQuad& box : texts)
      p.drawText(QRectF(box.P[0].X * Dpi, box.P[0].Y * Dpi - y0, (box.P[1].X - box.P[0].X) * Dpi,
                        (box.P[3].Y - box.P[0].Y) * Dpi),
                 Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Summer 2026"));
  };
  const auto start = TClock::now();
  std::vector<std::thread> others;
  for (int b = 1; b < bands; ++b) others.emplace_back(band, b);
  band(0);
  for (auto& t : others) t.join();
  return Ms(start);
}

void BM_RenderPageAtDpi(benchmark::State& state) {
  InitializeLanguageTexts();
  InitializeDocRecords();
  TBenchPage bp;
  TPageRenderSettings settings;
  settings.FileDB = &bp.Store;
  TPageRenderer renderer(settings);
  TPxView view;
  view.PageDim = bp.Page->Dim;
  TBitmap32 bmp;
  double total = 0, decode = 0;
  int64_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bp.Decode();
    decode += bp.DecodeMs;
    state.ResumeTiming();
    const auto start = TClock::now();
    renderer.RenderPageAtDpi(bmp, nullptr, "", Dpi, *bp.Page, view);  // output releases the pictures
    total += Ms(start);
    ++pages;
    benchmark::DoNotOptimize(bmp.Bits());
  }
  bp.Decode();
  const double ms = total / double(pages);
  state.counters["ms_per_page"] = ms;
  state.counters["decode_ms"] = decode / double(pages);
  const unsigned cores = AllowedCores();
  double floors[3];
  for (double& f : floors) f = QPainterMs(bp, cores);  // the median of three: the first loads each thread's fonts
  std::sort(std::begin(floors), std::end(floors));
  state.counters["floor_ms"] = floors[1];
  state.counters["vs_qpainter"] = ms / floors[1];
  // Both draw on up to as many threads as the cores this process may use.
  state.counters["threads"] = cores;
  state.counters["floor_threads"] = cores;
  state.counters["width"] = bmp.Width();
  state.counters["height"] = bmp.Height();
  ReleasePageBitmaps(*bp.Page, 0);
}
BENCHMARK(BM_RenderPageAtDpi)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return bench::RunInApplication(argc, argv); }
