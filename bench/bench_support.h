// What several benchmarks share: generated photos and a main that runs the
// benchmarks inside an offscreen application (text needs fonts).
#pragma once
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <cstdint>
#include <cstdlib>

#include "foundation/geometry.h"
#include "imaging/bitmap32.h"
#include "imaging/transform_draw.h"

namespace bench {

// The QPainter floor's picture: img over quad, clipped to window, points in
// units that scale turns into the painter's pixels, y0 the band's first row.
inline void DrawFloorPicture(QPainter& p, const QImage& img, const TFQuad& q, const TFQuad& window, float scale,
                             int y0) {
  QPolygonF outline;
  for (const TFPoint& pt : window.P) outline << QPointF(pt.X * scale, pt.Y * scale - y0);
  p.resetTransform();
  QPainterPath clip;
  clip.addPolygon(outline);
  p.setClipPath(clip);
  const TFPoint c = FQuadCenter(q);
  QTransform t;
  t.translate(c.X * scale, c.Y * scale - y0);
  t.rotate(FPointAngle(q.P[0], q.P[1]));
  t.scale(FPointDistance(q.P[0], q.P[1]) * scale / float(img.width()),
          FPointDistance(q.P[0], q.P[3]) * scale / float(img.height()));
  t.translate(-img.width() / 2.0, -img.height() / 2.0);
  p.setTransform(t);
  p.drawImage(0, 0, img);
}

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
