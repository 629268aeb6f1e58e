/*
 * Draws editing marks, lines, text and pixel effects straight into 32-bit bitmaps.
 * InitializeMarkPictures builds the small handle pictures kept in PxMarks, and the frame and
 * control point routines blend them at given points; while a picture is absent its mark is left
 * out. Lines go through DrawLineAA, which hands over to DrawLineColor when smoothing is off. The
 * rectangle effects share ForRect for clipping and pixel walking. Most routines either convert the
 * bitmap to 32 bits or return without drawing when it has another format.
 */
#include "document/raster_marks.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <cmath>

#include "document/obj_geometry.h"
#include "foundation/charset.h"
#include "imaging/bitmap32.h"
#include "imaging/pixel_primitives.h"
#include "imaging/transform_draw.h"
#include "platform/fonts.h"

// When false, DrawLineAA rounds its ends and draws a hard-edged line through DrawLineColor.
bool PxSmoothLines = true;
// Filled by InitializeMarkPictures and released by FinalizeMarkPictures.
TPxMarkPictures PxMarks;

namespace {

bool Is32(const TBitmap32& b) { return !b.Empty() && b.PixelFormat() == pf32bit; }

// Clips a rectangle with inclusive Right and Bottom to the bitmap.
bool ClipInclusive(const TBitmap32& bmp, const TRect& r, TRect& c) {
  c = {std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, bmp.Width() - 1),
       std::min(r.Bottom, bmp.Height() - 1)};
  return c.Left <= c.Right && c.Top <= c.Bottom;
}

// Calls f with a pointer to the blue byte of each pixel in the clipped rectangle; green, red and
// alpha follow. The pointer is valid for four bytes.
template <class F>
void ForRect(TBitmap32& bmp, const TRect& rect, F f) {
  if (!Is32(bmp)) return;
  TRect c;
  if (!ClipInclusive(bmp, rect, c)) return;
  for (int32_t y = c.Top; y <= c.Bottom; ++y) {
    uint8_t* p = bmp.ScanLine(y) + 4 * c.Left;
    for (int32_t x = c.Left; x <= c.Right; ++x, p += 4) f(p);
  }
}

// Centres a picture on a point, half sizes rounded, own alpha times master.
void BlendCentred(TBitmap32& bmp, const std::shared_ptr<TBitmap32>& pic, TFPoint at, int32_t master) {
  if (!pic || pic->Empty()) return;
  BlendBitmapAt(bmp, {FastRound(at.X) - FastRound(pic->Width() / 2.0f), FastRound(at.Y) - FastRound(pic->Height() / 2.0f)},
                *pic, 0, master);
}

// Draws a disc by true distance or a square by the larger of the two axis distances, with a rim
// one pixel wide. For size 9 the centre is 4 and r 4.5: a square has distance 4 on its outermost
// ring, which becomes edge, and the inner 7 by 7 become fill. Pixels further out, such as a disc's
// corners, are not written.
std::shared_ptr<TBitmap32> MakeMark(int32_t size, uint32_t fill, uint32_t edge, bool round) {
  auto b = std::make_shared<TBitmap32>(size, size);
  const float c = (size - 1) / 2.0f, r = size / 2.0f;
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      const float d = round ? std::hypot(x - c, y - c) : std::max(std::fabs(x - c), std::fabs(y - c));
      if (d > r - 0.5f) continue;
      b->Pixel(x, y) = d > r - 1.5f ? edge : fill;
    }
  return b;
}

}  // namespace

void InitializeMarkPictures() {
  // Our own small marks: white squares and discs with a blue rim; the
  // rotate knob green, the property button and the warning orange.
  PxMarks.CornerHandle = MakeMark(9, 0xFFFFFFFF, 0xFF3F64CA, false);
  PxMarks.EdgeHandle = MakeMark(7, 0xFFFFFFFF, 0xFF3F64CA, false);
  PxMarks.RotateKnob = MakeMark(13, 0xFF4CCB8B, 0xFF2E7A53, true);
  PxMarks.CtrlPoint = MakeMark(7, 0xFFFF845A, 0xFFFFFFFF, true);
  PxMarks.PropButton = MakeMark(13, 0xFFFFA500, 0xFF8A5A00, true);
  PxMarks.LowResIcon = MakeMark(16, 0xFFFFC000, 0xFFC00000, true);
  // Needs the knob built above; with its width of 13 the distance is 16.
  PxMarks.RotateDistance = PxMarks.RotateKnob->Width() + 3;
}

// Afterwards the drawing routines find null pictures and skip the marks.
void FinalizeMarkPictures() { PxMarks = TPxMarkPictures{}; }

// Paints the brush, tiled from the bitmap's origin, into the polygon after rounding its points to
// whole pixels. Because the tiling does not start at the polygon, neighbouring polygons continue
// the same pattern. Painted pixels are made opaque.
void FillPolygonWithBitmap(TBitmap32& dst, const TBitmap32& brush, const TFPoly& poly) {
  if (!Is32(dst) || !Is32(brush)) return;
  const int32_t n = FPolyCount(poly);
  if (n < 3) return;
  std::vector<TPoint> pts(n);
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  for (int32_t i = 0; i < n; ++i) {
    pts[i] = {FastRound(poly.Points[i].X), FastRound(poly.Points[i].Y)};
    top = std::min(top, pts[i].Y);
    bottom = std::max(bottom, pts[i].Y);
  }
  top = std::max(top, 0);
  // Here bottom is exclusive: the row starting at the lowest vertex has its centre below the
  // polygon.
  bottom = std::min(bottom, dst.Height());
  if (bottom <= top) return;
  int32_t left = INT32_MAX, right = INT32_MIN;
  for (const TPoint& p : pts) {
    left = std::min(left, p.X);
    right = std::max(right, p.X);
  }
  // Serves just as the work size for ForRowBands; the real clipping happens per span.
  const int64_t width = std::clamp<int64_t>(int64_t(right) - left, 1, dst.Width());
  // Rows are independent: bands of them on kept threads.
  ForRowBands(bottom - top, width * (bottom - top), [&](int32_t from, int32_t to) {
    thread_local std::vector<double> xs;
    for (int32_t y = top + from; y < top + to; ++y) {
      // Pixel centres: a pixel is inside when (x + 0.5, y + 0.5) is (even-odd).
      const double cy = y + 0.5;
      xs.clear();
      for (int32_t i = 0, j = n - 1; i < n; j = i++) {
        const TPoint &a = pts[j], &b = pts[i];
        // Vertices lie on whole Y and cy on a half, so no scanline passes through a vertex and a
        // closed polygon gives an even number of crossings. Horizontal edges drop out here, so the
        // division below has no zero divisor.
        if ((a.Y <= cy) == (b.Y <= cy)) continue;
        xs.push_back(a.X + (cy - a.Y) * double(b.X - a.X) / double(b.Y - a.Y));
      }
      std::sort(xs.begin(), xs.end());
      auto* row = reinterpret_cast<uint32_t*>(dst.ScanLine(y));
      const auto* brow = reinterpret_cast<const uint32_t*>(brush.ScanLine(y % brush.Height()));
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        // First pixel whose centre is at or right of the crossing: 2.3 gives 2, 2.7 gives 3. The
        // right end is exclusive by the same rule, so spans that share an edge neither overlap nor
        // leave a gap.
        const int32_t x0 = std::max<int32_t>(0, int32_t(std::ceil(xs[k] - 0.5)));
        const int32_t x1 = std::min<int32_t>(dst.Width(), int32_t(std::ceil(xs[k + 1] - 0.5)));
        // The brush row in pieces up to its end, so the inner loop vectorises.
        const int32_t bw = brush.Width();
        // With a brush 8 wide and a span from 5 to 20, the runs are 3, 8 and 4 pixels; after the
        // first, bx restarts at 0.
        for (int32_t x = x0, bx = x0 % bw; x < x1; bx = 0) {
          const int32_t run = std::min(x1 - x, bw - bx);
          for (int32_t i = 0; i < run; ++i) row[x + i] = brow[bx + i] | 0xFF000000u;
          x += run;
        }
      }
    }
  });
}

// Walks an integer Bresenham line without blending. The end point itself is not drawn, so a line
// whose ends coincide leaves no pixel.
void DrawLineColor(TBitmap32& bmp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor color) {
  if (bmp.Empty()) return;
  bmp.SetPixelFormat(pf32bit);
  const uint32_t px = 0xFF000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
  // Clip to a margin around the bitmap first, so that far-away ends cost nothing.
  {
    const double lo = -2, hx = double(bmp.Width()) + 2, hy = double(bmp.Height()) + 2;
    double t0 = 0, t1 = 1;
    const double ddx = double(x2) - x1, ddy = double(y2) - y1;
    // The line is x1 + t * ddx, y1 + t * ddy with t in 0..1. Each border gives a condition p * t
    // <= q: a negative p raises the entry t0, a positive one lowers the exit t1, and a zero p
    // means parallel, so outside once q is negative.
    const double p[4] = {-ddx, ddx, -ddy, ddy};
    const double q[4] = {x1 - lo, hx - x1, y1 - lo, hy - y1};
    for (int i = 0; i < 4; ++i) {
      if (p[i] == 0) {
        if (q[i] < 0) return;
        continue;
      }
      const double r = q[i] / p[i];
      if (p[i] < 0) t0 = std::max(t0, r);
      else t1 = std::min(t1, r);
    }
    if (t0 > t1) return;
    // Unclipped lines keep their exact ends; rounding applies to cut ones.
    if (t0 > 0 || t1 < 1) {
      const int32_t nx1 = int32_t(std::lround(x1 + t0 * ddx)), ny1 = int32_t(std::lround(y1 + t0 * ddy));
      const int32_t nx2 = int32_t(std::lround(x1 + t1 * ddx)), ny2 = int32_t(std::lround(y1 + t1 * ddy));
      x1 = nx1;
      y1 = ny1;
      x2 = nx2;
      y2 = ny2;
    }
  }
  int64_t x = x1, y = y1;
  const int64_t dx = std::llabs(int64_t(x2) - x1), dy = -std::llabs(int64_t(y2) - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int64_t err = dx + dy;
  const int64_t w = bmp.Width(), h = bmp.Height();
  while (x != x2 || y != y2) {
    // The margin reaches two pixels beyond the bitmap, so positions still have to be tested one by
    // one.
    if (x >= 0 && y >= 0 && x < w && y < h) bmp.Pixel(int32_t(x), int32_t(y)) = px;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void DrawDottedVLine(TBitmap32& bmp, int32_t x, int32_t y1, int32_t y2, uint32_t color) {
  bmp.SetPixelFormat(pf32bit);
  // The last column is refused as well as anything outside.
  if (bmp.Empty() || x < 0 || x > bmp.Width() - 2) return;
  const int32_t a = std::clamp(std::min(y1, y2), 0, bmp.Height() - 1);
  const int32_t b = std::clamp(std::max(y1, y2), 0, bmp.Height() - 1);
  // The pattern follows the absolute row, not the start of the line, so dots in separately drawn
  // pieces stay in step. Odd rows get white with alpha 0.
  for (int32_t y = a; y <= b; ++y) bmp.Pixel(x, y) = (y & 1) ? 0x00FFFFFFu : color;
}

// Weighted mean of the three low bytes, w being the share of c1: 200 and 100 at w 0.25 give 125.
// The top byte comes back 0, so the caller has to supply alpha.
uint32_t MixColor(uint32_t c1, uint32_t c2, float w) {
  uint32_t r = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const float v = w * float((c1 >> shift) & 0xFF) + (1 - w) * float((c2 >> shift) & 0xFF);
    r |= uint32_t(std::clamp(FastRound(v), 0, 255)) << shift;
  }
  return r;
}

// Steps one pixel at a time along the longer axis and splits the colour between the two pixels
// that straddle the line on the other axis. A line shorter than one pixel along its longer axis
// draws nothing.
void DrawLineAA(TBitmap32& bmp, TColor color, float x1, float y1, float x2, float y2) {
  if (!PxSmoothLines) {
    DrawLineColor(bmp, FastRound(x1), FastRound(y1), FastRound(x2), FastRound(y2), color);
    return;
  }
  const float lim = 1e7f;
  // Written as a negated test so that NaN is rejected too; the limit keeps the later conversions
  // to int32_t in range.
  if (!(std::fabs(x1) <= lim && std::fabs(y1) <= lim && std::fabs(x2) <= lim && std::fabs(y2) <= lim))
    return;
  if (x1 == x2 && y1 == y2) return;
  bmp.SetPixelFormat(pf32bit);
  if (bmp.Empty()) return;
  // The colour goes in in pixel byte order, and the touched pixels' alpha is
  // blended like the colour (an opaque picture stays opaque).
  const uint32_t pixColor = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
  const bool xMajor = std::fabs(x2 - x1) > std::fabs(y2 - y1);
  double major = xMajor ? x1 : y1, minor = xMajor ? y1 : x1;
  const double majorExt = xMajor ? x2 - x1 : y2 - y1;
  const double minorExt = xMajor ? y2 - y1 : x2 - x1;
  const int64_t n = int64_t(std::trunc(std::fabs(majorExt)));
  const double minorStep = n == 0 ? 0 : minorExt / double(n);
  const int majorStep = majorExt < 0 ? -1 : 1;
  const double frac = major - std::trunc(major);
  // Moves the start onto a whole pixel, and minor along with it so the slope is kept. From 2.25 to
  // 6.5, f0 is 0.75, and the four steps fall on 3, 4, 5 and 6.
  const double f0 = majorStep == -1 ? frac : 1 - frac;
  major += f0 * majorStep;
  minor += f0 * minorStep;
  const int32_t majorSize = xMajor ? bmp.Width() : bmp.Height();
  const int32_t minorSize = xMajor ? bmp.Height() : bmp.Width();
  // Only the steps whose major position can fall inside the bitmap are walked.
  int64_t kFrom = 0, kTo = n;
  if (majorStep > 0) {
    kFrom = std::max<int64_t>(0, int64_t(std::floor(-major)) - 1);
    kTo = std::min<int64_t>(n, int64_t(std::ceil(majorSize - major)) + 1);
  } else {
    kFrom = std::max<int64_t>(0, int64_t(std::floor(major - majorSize)) - 1);
    kTo = std::min<int64_t>(n, int64_t(std::ceil(major)) + 2);
  }
  auto plot = [&](int32_t mj, int32_t mn, float w) {
    if (mj < 0 || mj >= majorSize || mn < 0 || mn >= minorSize) return;
    // Swaps the axes back when the line is steep.
    uint32_t& p = xMajor ? bmp.Pixel(mj, mn) : bmp.Pixel(mn, mj);
    const uint32_t a = uint32_t(std::clamp(FastRound(w * 255.0f + (1 - w) * float(p >> 24)), 0, 255));
    p = MixColor(pixColor, p, w) | (a << 24);
  };
  for (int64_t k = kFrom; k < kTo; ++k) {
    const double mj = major + double(k) * majorStep;
    const double mn = minor + double(k) * minorStep;
    const double t = std::trunc(mn);
    // At mn = 4.25 row 4 gets weight 0.75 and row 5 gets 0.25, so the total strength stays
    // constant along the line.
    const float f = float(mn - t);
    plot(int32_t(std::trunc(mj)), int32_t(t), 1 - f);
    plot(int32_t(std::trunc(mj)), int32_t(t) + 1, f);
  }
}

void DrawQuadOutline(TBitmap32& bmp, const TFQuad& quad, TColor color, int32_t passes) {
  // Works on a copy, which is shifted after each pass; more passes thus thicken the outline.
  TFQuad q = quad;
  for (int32_t pass = 0; pass < passes; ++pass) {
    for (int i = 0; i < 4; ++i) {
      const TFPoint a = q.P[i], b = q.P[(i + 1) % 4];
      DrawLineAA(bmp, color, a.X, a.Y, b.X, b.Y);
    }
    OffsetFQuad(q, {1, 1}, false);
  }
}

void DrawSelectionFrame(TBitmap32& bmp, const TFQuad& quad, TColor color, bool showHandles,
                        bool rotateMode, bool handlesVisible) {
  DrawQuadOutline(bmp, quad, color, 1);
  // Rotate mode returns early, so showHandles and handlesVisible have no effect in it.
  if (rotateMode) {
    for (const auto& p : quad.P) BlendCentred(bmp, PxMarks.CornerHandle, p, 0);
    if (const auto& knob = PxMarks.RotateKnob; knob && !knob->Empty()) {
      const TFPoint mid = MidFPoint(quad.P[0], quad.P[1]);
      BlendBitmapAt(bmp, {FastRound(mid.X - knob->Width() / 4.0f), FastRound(mid.Y - knob->Height() / 4.0f)},
                    *knob, 0, 0);
    }
    return;
  }
  if (!showHandles || !handlesVisible) return;
  // Eight marks in all: the four corners and the four side middles, the last side wrapping back to
  // corner 0.
  for (int i = 0; i < 4; ++i) {
    BlendCentred(bmp, PxMarks.EdgeHandle, quad.P[i], 0);
    BlendCentred(bmp, PxMarks.EdgeHandle, MidFPoint(quad.P[i], quad.P[(i + 1) % 4]), 0);
  }
}

// The two marks are independent; the knob's place depends on the anchor, the angle and the
// distance set with the mark pictures.
void DrawCtrlPointMarks(TBitmap32& bmp, TFPoint anchor, bool showCtrl, float angle, bool showRotate) {
  if (showCtrl) BlendCentred(bmp, PxMarks.CtrlPoint, anchor, 0);
  if (showRotate)
    BlendCentred(bmp, PxMarks.RotateKnob, PointOnCircle(anchor, angle, float(PxMarks.RotateDistance)), 210);
}

void DrawPropBtnIcon(TBitmap32& bmp, TFPoint anchor) {
  const auto& pic = PxMarks.PropButton;
  if (!pic || pic->Empty()) return;
  // Centred across the anchor, with its top edge half a picture height below it.
  BlendBitmapAt(bmp, {FastRound(anchor.X - pic->Width() / 2.0f), FastRound(anchor.Y + pic->Height() / 2.0f)},
                *pic, 0, 0);
}

// pos.X is the middle of the text, while pos.Y goes to TextOut unchanged. The font has to be set
// before the width is measured.
void DrawTextCentered(TBitmap32& bmp, TPoint pos, const std::string& text, const TFont& font) {
  if (bmp.Empty() || text.empty()) return;
  TCanvas canvas(bmp.View());
  canvas.Font = font;
  canvas.Brush.Style = bsClear;
  const int32_t w = canvas.TextWidth(text);
  canvas.TextOut(pos.X - w / 2, pos.Y, text);
  canvas.Unbind();
}

void SetCharScale(TCanvas& canvas, float percent) {
  if (std::fabs(percent - 100.0f) <= 0.02f) {
    canvas.Font.CharSpacing = 0;
    return;
  }
  // Spacing from an earlier call would widen the measured W, so it is cleared first. With a W 20
  // wide, 110 percent gives a spacing of 2 and 90 percent gives -2. The result belongs to the
  // current font, so a font change calls for a new call.
  canvas.Font.CharSpacing = 0;
  const float w = float(canvas.TextWidth("W"));
  canvas.Font.CharSpacing = float(FastRound((percent - 100.0f) * w / 100.0f));
}

// Smooths by drawing at double size without antialiasing and averaging 2 by 2 blocks. The text is
// filled in the colour of the bitmap's top left pixel and outlined in black; its size follows the
// bitmap's width.
void DrawSmoothBoldText(TBitmap32& bmp, const std::u16string& text) {
  if (!Is32(bmp)) return;
  const int32_t w2 = bmp.Width() * 2, h2 = bmp.Height() * 2;
  QImage work(w2, h2, QImage::Format_ARGB32);
  for (int32_t y = 0; y < h2; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(work.scanLine(y));
    const auto* src = reinterpret_cast<const uint32_t*>(bmp.ScanLine(y / 2));
    for (int32_t x = 0; x < w2; ++x) row[x] = src[x / 2];
  }
  const uint32_t corner = bmp.Pixel(0, 0);
  {
    // The painter lives in its own block so that it has finished with the image before the rows
    // are read.
    QPainter p(&work);
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont font(QString::fromStdString(SubstituteFontName("Arial")));
    font.setBold(true);
    font.setPixelSize(std::max(1, w2));
    QPainterPath path;
    const QString s = QString::fromUtf16(text.data(), qsizetype(text.size()));
    path.addText(0, QFontMetricsF(font).ascent(), font, s);
    // Stroke first, then fill: the fill covers the inner half of the pen and leaves the outer half
    // as rim.
    p.strokePath(path, QPen(Qt::black));
    p.fillPath(path, QColor::fromRgba(corner | 0xFF000000u));
  }
  // One output pixel takes 8 bytes from each of two rows. Untouched background averages four equal
  // copies and stays exact; alpha is not written.
  for (int32_t y = 0; y < bmp.Height(); ++y) {
    const uint8_t* r1 = work.constScanLine(2 * y);
    const uint8_t* r2 = work.constScanLine(2 * y + 1);
    uint8_t* d = bmp.ScanLine(y);
    for (int32_t x = 0; x < bmp.Width(); ++x, d += 4)
      for (int c = 0; c < 3; ++c)
        d[c] = uint8_t((r1[8 * x + c] + r1[8 * x + 4 + c] + r2[8 * x + c] + r2[8 * x + 4 + c]) / 4);
  }
}

// Takes the mask's red byte as the new alpha and leaves the colour alone. Only the top left of
// offset counts; the extent comes from the mask. With offset.Left = -3, column 0 reads mask column
// 3.
void CopyMaskToAlpha(TBitmap32& bmp, const TRect& offset, const TBitmap32& mask) {
  if (!Is32(bmp) || !Is32(mask)) return;
  const int32_t l = std::max(offset.Left, 0), t = std::max(offset.Top, 0);
  const int64_t r = std::min<int64_t>(int64_t(offset.Left) + mask.Width(), bmp.Width());
  const int64_t b = std::min<int64_t>(int64_t(offset.Top) + mask.Height(), bmp.Height());
  for (int32_t y = t; y < b; ++y) {
    uint8_t* d = bmp.ScanLine(y);
    const uint8_t* m = mask.ScanLine(y - offset.Top);
    for (int32_t x = l; x < r; ++x) d[4 * x + 3] = m[4 * (x - offset.Left) + 2];
  }
}

// Averages each colour byte with the tint, so 100 towards 200 gives 150; a second call on the same
// area goes further, to 175. Alpha is kept.
void TintRect(TBitmap32& bmp, const TRect& rect, TColor color) {
  const uint8_t c[3] = {uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)};  // B, G, R
  ForRect(bmp, rect, [&](uint8_t* p) {
    for (int i = 0; i < 3; ++i) p[i] = uint8_t((p[i] + c[i]) / 2);
  });
}

// A negative delta darkens. Bytes that hit 0 or 255 lose their value, so the opposite delta does
// not restore them.
void BrightenRect(TBitmap32& bmp, const TRect& rect, int32_t delta) {
  ForRect(bmp, rect, [&](uint8_t* p) {
    for (int i = 0; i < 3; ++i) p[i] = uint8_t(std::clamp(p[i] + delta, 0, 255));
  });
}

void ColorizeRect(TBitmap32& bmp, const TRect& rect, TColor color) {
  const uint8_t c[3] = {uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)};
  ForRect(bmp, rect, [&](uint8_t* p) {
    // Weighted brightness in 14-bit integers, with red at byte 2. The weights add up to 16382, so
    // white gives 254 and the sum cannot exceed a byte.
    const int32_t l = (p[2] * 4897 + p[1] * 9617 + p[0] * 1868) >> 14;
    for (int i = 0; i < 3; ++i) p[i] = uint8_t((l + c[i]) / 2);
  });
}

// Resizes dst to match src before the format test, so a src in another format still leaves dst in
// its size, without the mask being written.
void AlphaToMaskBitmap(const TBitmap32& src, TBitmap32& dst) {
  dst.SetPixelFormat(pf32bit);
  dst.SetSize(src.Width(), src.Height());
  if (!Is32(src)) return;
  const size_t n = size_t(src.Width()) * size_t(src.Height());
  const uint32_t* s = src.Pixels32();
  uint32_t* d = dst.Pixels32();
  // Equal sizes let both bitmaps be walked as one run of pixels; the alpha byte picks the table
  // entry.
  for (size_t i = 0; i < n; ++i) d[i] = GreyTable[s[i] >> 24];
}
