/*
 * Draws lines, shapes, text and bitmap copies onto a 32-bit image, partly through QPainter and
 * partly by writing pixel rows directly. A canvas is bound to a caller's pixel view or to a
 * caller's QImage, and Target() turns either into the image to draw on: a top-down 32-bit view is
 * wrapped in place, any other view is copied. Painter() starts a QPainter on demand and keeps it
 * between calls; code that writes rows directly ends it first or runs only when there is none. A
 * copied view gets its pixels back in Flush(), which Unbind(), rebinding and the destructor all go
 * through, so the caller's memory must stay valid until then.
 */
#include "platform/canvas.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QString>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/fonts.h"
#include "platform/kept_threads.h"

namespace {

// The colour goes through ColorToRGB before it is split, because a system colour value holds an
// index rather than channel bytes.
QColor Qc(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// $AARRGGBB pixel of an opaque colour.
uint32_t OpaquePixel(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return 0xFF000000u | (uint32_t(GetRValue(rgb)) << 16) | (uint32_t(GetGValue(rgb)) << 8) | GetBValue(rgb);
}

// Swaps red and blue back and drops alpha: $FF112233 as a pixel becomes $00332211 as a TColor.
TColor PixelToColor(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

QString Qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Disjoint rectangles give an empty result, never a negative size: columns 0..10 and 20..30 meet
// as Left 20, Right 10, and Right is then raised to 20. Loops from Left to Right then simply do
// nothing.
TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

// One source pixel of any view format as $AARRGGBB.
uint32_t ReadViewPixel(const TPixelView& v, const uint8_t* row, int32_t x) {
  switch (v.Format) {
    case TPixelViewFormat::pvBGRA32: {
      uint32_t p;
      // Copied bytewise, so the row needs no particular alignment. The source alpha is kept here,
      // while the other two formats have none and come out opaque.
      std::memcpy(&p, row + x * 4, 4);
      return p;
    }
    case TPixelViewFormat::pvBGR24: {
      const uint8_t* s = row + x * 3;
      return 0xFF000000u | (uint32_t(s[2]) << 16) | (uint32_t(s[1]) << 8) | s[0];
    }
    case TPixelViewFormat::pvGrey8: {
      const uint8_t i = row[x];
      if (v.Palette) return v.Palette[i] | 0xFF000000u;
      return 0xFF000000u | (uint32_t(i) << 16) | (uint32_t(i) << 8) | i;
    }
  }
  return 0;
}

void WriteViewPixel(const TPixelView& v, uint8_t* row, int32_t x, uint32_t p) {
  switch (v.Format) {
    case TPixelViewFormat::pvBGRA32: std::memcpy(row + x * 4, &p, 4); break;
    case TPixelViewFormat::pvBGR24: {
      uint8_t* d = row + x * 3;
      d[0] = p & 0xFF;
      d[1] = (p >> 8) & 0xFF;
      d[2] = (p >> 16) & 0xFF;
      break;
    }
    case TPixelViewFormat::pvGrey8: {
      const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // The weights add up to 256, so the shift by 8 keeps white at 255 and the result always fits
      // a byte. Pure red gives 255 * 77 >> 8 = 76.
      row[x] = static_cast<uint8_t>((r * 77 + g * 151 + b * 28) >> 8);
      break;
    }
  }
}

// Points of a one-pixel line from (x0, y0) to (x1, y1), end point excluded.
std::vector<TPoint> LinePoints(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // Bresenham's method: err tracks the distance from the ideal line and decides whether x, y or
  // both step. From (0, 0) to (3, 1) it yields (0, 0), (1, 0), (2, 1). Leaving the end out lets
  // joined segments touch a shared corner once, which matters in xor mode, where a second touch
  // would undo the first. Equal end points yield nothing.
  std::vector<TPoint> pts;
  const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32_t err = dx + dy, x = x0, y = y0;
  while (!(x == x1 && y == y1)) {
    pts.push_back(TPoint{x, y});
    // Both tests use this one value, taken before err changes; testing the updated err for the y
    // step would bend the line.
    const int32_t e2 = 2 * err;
    if (e2 >= dy) { err += dy; x += sx; }
    if (e2 <= dx) { err += dx; y += sy; }
  }
  return pts;
}

bool InRect(const TRect& r, const TPoint& p) {
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

}  // namespace

// Binding state plus what is built from it on demand. At most one of HasView and External is in
// force, since both bind calls start with Unbind(). Work exists only for a view, and Painter must
// end before the image it paints on goes away.
struct TCanvas::TState {
  // Only the description is held; the pixels stay the caller's.
  TPixelView View;
  bool HasView = false;
  QImage* External = nullptr;         // BindImage target
  std::unique_ptr<QImage> Work;       // wrapper or top-down copy of View
  // True only while Work is a separate copy whose pixels still have to be carried back to View.
  bool WriteBack = false;
  std::unique_ptr<QPainter> Painter;
  // Outlives the painter: Painter() applies the clip again to each QPainter it starts.
  bool HasClip = false;
  TRect Clip;
};

TCanvas::TCanvas() : F(std::make_unique<TState>()) {}
TCanvas::TCanvas(const TPixelView& view) : TCanvas() { Bind(view); }
// Writes a copied view back, so the bound memory has to outlive the canvas.
TCanvas::~TCanvas() { Unbind(); }

// Unbinding first delivers pending pixels to the old view. An empty view leaves the canvas
// unbound, and drawing calls then return without effect.
void TCanvas::Bind(const TPixelView& view) {
  Unbind();
  F->View = view;
  F->HasView = !view.Empty();
}

// The image is not owned. Direct writes treat its rows as uint32_t, so it must have 32 bits per
// pixel.
void TCanvas::BindImage(QImage* image) {
  Unbind();
  F->External = image;
}

void TCanvas::Unbind() {
  // Has to come before the fields are cleared: Flush() writes back only while HasView is still
  // set.
  Flush();
  F->HasView = false;
  F->External = nullptr;
  // The clip was cut to the old target's size and would not fit the next one.
  F->HasClip = false;
}

bool TCanvas::Bound() const { return F->HasView || F->External; }

// Builds the working image at the first use and returns the same one until Flush(). It can do so
// in a const method because the state sits behind F. Returns null when nothing is bound, which
// callers test before they draw.
QImage* TCanvas::Target() const {
  if (F->External) return F->External;
  if (!F->HasView) return nullptr;
  if (!F->Work) {
    const TPixelView& v = F->View;
    if (v.Format == TPixelViewFormat::pvBGRA32 && v.RowOrder == TPixelRowOrder::roTopDown) {
      // This QImage uses the caller's buffer, so drawing lands there at once and no write-back is
      // needed.
      F->Work = std::make_unique<QImage>(v.Bits, v.Width, v.Height, v.Stride, QImage::Format_ARGB32);
      F->WriteBack = false;
      F->Work->setDotsPerMeterX(3780);  // 96 dpi: point sizes map to the same pixels everywhere
      F->Work->setDotsPerMeterY(3780);
    } else {
      F->Work = std::make_unique<QImage>(v.Width, v.Height, QImage::Format_ARGB32);
      // The whole view is read in, not just the part to be drawn, because Flush() writes every row
      // back and untouched pixels must survive that. Changes the caller makes to the view between
      // this copy and Flush() are overwritten.
      for (int32_t y = 0; y < v.Height; ++y) {
        const uint8_t* src = v.Row(y);
        auto* dst = reinterpret_cast<uint32_t*>(F->Work->scanLine(y));
        if (v.Format == TPixelViewFormat::pvBGRA32) std::memcpy(dst, src, static_cast<size_t>(v.Width) * 4);
        else
          for (int32_t x = 0; x < v.Width; ++x) dst[x] = ReadViewPixel(v, src, x);
      }
      F->WriteBack = true;
      F->Work->setDotsPerMeterX(3780);
      F->Work->setDotsPerMeterY(3780);
    }
  }
  return F->Work.get();
}

// Drops the painter with all its settings but leaves Work in place, so the next Painter() call
// carries on with the same image.
void TCanvas::EndPainter() {
  if (F->Painter) {
    F->Painter->end();
    F->Painter.reset();
  }
}

void TCanvas::Flush() {
  // The painter goes first: it may still be painting on Work, which is destroyed below.
  EndPainter();
  if (F->Work && F->WriteBack && F->HasView) {
    const TPixelView& v = F->View;
    for (int32_t y = 0; y < v.Height; ++y) {
      const auto* src = reinterpret_cast<const uint32_t*>(F->Work->constScanLine(y));
      uint8_t* dst = v.Row(y);
      if (v.Format == TPixelViewFormat::pvBGRA32) std::memcpy(dst, src, static_cast<size_t>(v.Width) * 4);
      else
        for (int32_t x = 0; x < v.Width; ++x) WriteViewPixel(v, dst, x, src[x]);
    }
  }
  // Dropping the image makes the next Target() read the view afresh, so pixels the caller changed
  // after a flush are seen.
  F->Work.reset();
  F->WriteBack = false;
}

// Taken from the binding rather than from Target(), so asking for the size does not trigger a copy
// of the view. Unbound gives 0.
int32_t TCanvas::Width() const {
  if (F->External) return F->External->width();
  return F->HasView ? F->View.Width : 0;
}
int32_t TCanvas::Height() const {
  if (F->External) return F->External->height();
  return F->HasView ? F->View.Height : 0;
}

// Callers check Target() for null first; this method does not. The painter stays open for later
// calls, so each drawing method sets the pen, brush or font it relies on.
QPainter& TCanvas::Painter() {
  if (!F->Painter) {
    F->Painter = std::make_unique<QPainter>(Target());
    F->Painter->setRenderHint(QPainter::Antialiasing, false);
    // A clip set while no painter was running, or before the last one ended, reaches the new
    // painter here.
    if (F->HasClip) {
      const TRect& c = F->Clip;
      F->Painter->setClipRect(QRect(c.Left, c.Top, c.Width(), c.Height()));
    }
  }
  return *F->Painter;
}

void TCanvas::SetClipRect(const TRect& r) {
  F->HasClip = true;
  // Cut to the canvas, so loops over ClipRect() can index rows without further checks: on a 100 x
  // 50 canvas {-10, -10, 200, 20} becomes {0, 0, 100, 20}. The new clip replaces the old one; a
  // caller wanting both intersects them itself, as TextRect does.
  F->Clip = Intersect(r, TRect{0, 0, Width(), Height()});
  if (F->Painter) F->Painter->setClipRect(QRect(F->Clip.Left, F->Clip.Top, F->Clip.Width(), F->Clip.Height()));
}

void TCanvas::ResetClip() {
  F->HasClip = false;
  if (F->Painter) F->Painter->setClipping(false);
}

TRect TCanvas::ClipRect() const { return F->HasClip ? F->Clip : TRect{0, 0, Width(), Height()}; }

// Pen.Mode plays no part here: modes other than copying go through a mask and XorPixels.
void TCanvas::ApplyPen(QPainter& p) const {
  if (Pen.Style == psClear) {
    p.setPen(Qt::NoPen);
    return;
  }
  QPen pen(Qc(Pen.Color));
  // At least 1, because a QPen of width 0 is cosmetic and ignores the painter's scaling.
  pen.setWidth(std::max(1, Pen.Width));
  switch (Pen.Style) {
    case psDash: pen.setStyle(Qt::DashLine); break;
    case psDot: pen.setStyle(Qt::DotLine); break;
    case psDashDot: pen.setStyle(Qt::DashDotLine); break;
    case psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
  }
  // Flat caps stop a wide line at its end points instead of running half a width past them; mitred
  // joins keep corners square.
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
}

QBrush TCanvas::FillBrush() const {
  // A clear brush wins over a bitmap, and a bitmap wins over the colour.
  if (Brush.Style == bsClear) return QBrush(Qt::NoBrush);
  if (!Brush.Bitmap.Empty()) {
    const TPixelView& v = Brush.Bitmap;
    QImage pattern(v.Width, v.Height, QImage::Format_ARGB32);
    for (int32_t y = 0; y < v.Height; ++y) {
      const uint8_t* src = v.Row(y);
      auto* dst = reinterpret_cast<uint32_t*>(pattern.scanLine(y));
      // Alpha is forced on, since a 32-bit bitmap with zero alpha bytes would otherwise paint
      // nothing. The pattern is a copy and does not depend on the view's memory afterwards.
      for (int32_t x = 0; x < v.Width; ++x) dst[x] = ReadViewPixel(v, src, x) | 0xFF000000u;
    }
    return QBrush(pattern);
  }
  return QBrush(Qc(Brush.Color));
}

void TCanvas::ApplyBrush(QPainter& p) const {
  p.setBrush(FillBrush());
  // Pattern tiles are anchored at the canvas origin, not at the shape, so neighbouring fills join
  // without a seam.
  p.setBrushOrigin(0, 0);
}

// Applies the pen mode to every pixel set in mask (a Grayscale8 image of the
// target's size); only the colour bytes change.
void TCanvas::XorPixels(const QImage& mask, TColor color) {
  QImage* t = Target();
  if (!t) return;
  EndPainter();
  // Without the alpha byte the pen can alter colour bits only. Xor of $123456 with white gives
  // $EDCBA9, and a second pass restores $123456.
  const uint32_t pen = OpaquePixel(color) & 0x00FFFFFFu;
  const TRect clip = ClipRect();
  for (int32_t y = clip.Top; y < clip.Bottom; ++y) {
    const uint8_t* m = mask.constScanLine(y);
    auto* row = reinterpret_cast<uint32_t*>(t->scanLine(y));
    for (int32_t x = clip.Left; x < clip.Right; ++x) {
      // Any non-zero value counts, so masks may hold 1 or 255.
      if (!m[x]) continue;
      const uint32_t a = row[x] & 0xFF000000u, c = row[x] & 0x00FFFFFFu;
      uint32_t n = c;
      switch (Pen.Mode) {
        case pmXor: n = c ^ pen; break;
        case pmNot: n = ~c & 0x00FFFFFFu; break;
        case pmNotXor: n = ~(c ^ pen) & 0x00FFFFFFu; break;
        case pmCopy: n = pen; break;
      }
      row[x] = a | n;
    }
  }
}

void TCanvas::MoveTo(int32_t x, int32_t y) { FPenPos = TPoint{x, y}; }

void TCanvas::LineTo(int32_t x, int32_t y) {
  const TPoint from = FPenPos;
  // The position moves even when nothing is drawn, so a clear pen or an unbound canvas still
  // advances the path.
  FPenPos = TPoint{x, y};
  QImage* t = Target();
  if (!t || Pen.Style == psClear) return;
  // Thin solid lines are plotted by hand to get exact pixels with the end point left out; wide or
  // dashed ones are left to QPainter.
  const bool thin = Pen.Width <= 1 && (Pen.Style == psSolid || Pen.Style == psInsideFrame);
  if (thin) {
    const std::vector<TPoint> pts = LinePoints(from.X, from.Y, x, y);
    if (Pen.Mode == pmCopy) {
      EndPainter();
      const TRect clip = ClipRect();
      const uint32_t px = OpaquePixel(Pen.Color);
      for (const TPoint& p : pts)
        if (InRect(clip, p)) reinterpret_cast<uint32_t*>(t->scanLine(p.Y))[p.X] = px | (t->format() == QImage::Format_RGB32 ? 0xFF000000u : 0);
    } else {
      // Points outside the image are dropped while the mask is built; the clip is applied later,
      // in XorPixels.
      QImage mask(t->size(), QImage::Format_Grayscale8);
      mask.fill(0);
      for (const TPoint& p : pts)
        if (p.X >= 0 && p.Y >= 0 && p.X < mask.width() && p.Y < mask.height()) mask.scanLine(p.Y)[p.X] = 1;
      XorPixels(mask, Pen.Color);
    }
    return;
  }
  if (Pen.Mode == pmCopy) {
    QPainter& p = Painter();
    ApplyPen(p);
    p.drawLine(from.X, from.Y, x, y);
  } else {
    QImage mask(t->size(), QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter mp(&mask);
    QPen pen(QColor(255, 255, 255), std::max(1, Pen.Width));
    pen.setCapStyle(Qt::FlatCap);
    mp.setPen(pen);
    mp.drawLine(from.X, from.Y, x, y);
    // The mask's painter has to finish before XorPixels reads the mask's rows.
    mp.end();
    XorPixels(mask, Pen.Color);
  }
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  if (points.empty()) return;
  // A single point only moves the pen. With a thin solid pen the last point stays unpainted: (0,
  // 0), (5, 0), (5, 5) leaves (5, 5) untouched but ends with the pen there.
  MoveTo(points[0].X, points[0].Y);
  for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
}

void TCanvas::FillRect(const TRect& r) {
  QImage* t = Target();
  if (!t || Brush.Style == bsClear || r.Right <= r.Left || r.Bottom <= r.Top) return;
  const QImage::Format f = t->format();
  // A bitmap brush needs tiling, so it takes the painter route. One written value suits all three
  // formats because premultiplying a fully opaque colour changes nothing.
  if (!F->Painter && Brush.Bitmap.Empty() &&
      (f == QImage::Format_ARGB32 || f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied)) {
    // No painter running: the opaque colour written straight in, as the
    // painter would write it (starting one costs more than the fill).
    const TRect c = Intersect(r, ClipRect());
    // Needed because Intersect may give an empty rectangle whose Left lies beyond the row.
    if (c.Right <= c.Left || c.Bottom <= c.Top) return;
    const uint32_t pixel = OpaquePixel(Brush.Color);
    uint8_t* bits = t->bits();
    const qsizetype stride = t->bytesPerLine();
    for (int32_t y = c.Top; y < c.Bottom; ++y)
      std::fill_n(reinterpret_cast<uint32_t*>(bits + y * stride) + c.Left, c.Right - c.Left, pixel);
    return;
  }
  // A running painter is kept and used, which saves restarting it for the next call; it carries
  // the clip itself.
  QPainter& p = Painter();
  p.setBrushOrigin(0, 0);
  p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), FillBrush());
}

void TCanvas::FrameRect(const TRect& r) {
  if (!Target() || r.Right <= r.Left || r.Bottom <= r.Top) return;
  QPainter& p = Painter();
  // The frame takes the brush's colour, not the pen's, and lies wholly inside r as four one-pixel
  // strips. Corners are covered twice, which an opaque colour does not show.
  const QColor c = Qc(Brush.Color);
  p.fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
  p.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
  p.fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
  p.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

void TCanvas::Rectangle(const TRect& r) {
  if (!Target() || r.Right <= r.Left || r.Bottom <= r.Top) return;
  if (Pen.Style == psClear) {
    // Without a pen the system fills one pixel less to the right and bottom.
    FillRect(TRect{r.Left, r.Top, r.Right - 1, r.Bottom - 1});
    return;
  }
  const int32_t w = std::max(1, Pen.Width);
  // Only the inside is filled, so in the inverting modes the outline combines with the old
  // background rather than with the fresh fill. {0, 0, 10, 6} with w = 2 fills {2, 2, 8, 4}; if
  // nothing is left inside, FillRect returns at once.
  FillRect(TRect{r.Left + w, r.Top + w, r.Right - w, r.Bottom - w});
  if (Pen.Mode == pmCopy && Pen.Style == psSolid) {
    QPainter& p = Painter();
    const QColor c = Qc(Pen.Color);
    p.fillRect(QRect(r.Left, r.Top, r.Width(), w), c);
    p.fillRect(QRect(r.Left, r.Bottom - w, r.Width(), w), c);
    p.fillRect(QRect(r.Left, r.Top, w, r.Height()), c);
    p.fillRect(QRect(r.Right - w, r.Top, w, r.Height()), c);
    return;
  }
  // Pen is the caller's public setting and is changed below only to steer LineTo, so both values
  // are put back at the end.
  const TPenStyle keep = Pen.Style;
  const int32_t keepW = Pen.Width;
  if (Pen.Style == psInsideFrame) Pen.Style = psSolid;
  if (w > 1 && Pen.Mode != pmCopy) {
    QImage mask(Target()->size(), QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter mp(&mask);
    // White outside and black inside leave a ring in the mask, so every border pixel is changed
    // once, corners included.
    mp.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), QColor(255, 255, 255));
    mp.fillRect(QRect(r.Left + w, r.Top + w, r.Width() - 2 * w, r.Height() - 2 * w), QColor(0, 0, 0));
    mp.end();
    XorPixels(mask, Pen.Color);
  } else {
    Pen.Width = 1;
    // Right and Bottom are exclusive, hence the - 1. With a thin solid pen {0, 0, 4, 3} gives 3 +
    // 2 + 3 + 2 = 10 pixels, each corner once, because LineTo omits its end point.
    MoveTo(r.Left, r.Top);
    LineTo(r.Right - 1, r.Top);
    LineTo(r.Right - 1, r.Bottom - 1);
    LineTo(r.Left, r.Bottom - 1);
    LineTo(r.Left, r.Top);
  }
  Pen.Style = keep;
  Pen.Width = keepW;
}

void TCanvas::Ellipse(const TRect& r) {
  if (!Target() || r.Right <= r.Left || r.Bottom <= r.Top) return;
  QPainter& p = Painter();
  ApplyPen(p);
  ApplyBrush(p);
  // QPainter's outline reaches one pixel past the given size, so 1 is taken off to stay within the
  // exclusive Right and Bottom: {0, 0, 10, 10} is passed as 9 x 9.
  p.drawEllipse(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void TCanvas::RoundRect(const TRect& r, int32_t cornerW, int32_t cornerH) {
  if (!Target() || r.Right <= r.Left || r.Bottom <= r.Top) return;
  QPainter& p = Painter();
  ApplyPen(p);
  ApplyBrush(p);
  // cornerW and cornerH are full corner diameters while Qt wants radii: 10 becomes 5.0.
  p.drawRoundedRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1), cornerW / 2.0, cornerH / 2.0);
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  if (!Target() || points.size() < 2) return;
  QPolygon poly;
  for (const TPoint& pt : points) poly << QPoint(pt.X, pt.Y);
  if (Pen.Mode != pmCopy) {
    // Outline and interior go into one mask, so a pixel belonging to both is changed once and not
    // flipped back.
    QImage mask(Target()->size(), QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter mp(&mask);
    mp.setPen(Pen.Style == psClear ? QPen(Qt::NoPen) : QPen(QColor(255, 255, 255), std::max(1, Pen.Width)));
    mp.setBrush(Brush.Style == bsClear ? QBrush(Qt::NoBrush) : QBrush(QColor(255, 255, 255)));
    mp.drawPolygon(poly);
    mp.end();
    XorPixels(mask, Pen.Color);
    return;
  }
  QPainter& p = Painter();
  ApplyPen(p);
  ApplyBrush(p);
  p.drawPolygon(poly);
}

void TCanvas::FillRectDither(const TRect& r, TColor c1, TColor c2) {
  QImage* t = Target();
  if (!t) return;
  EndPainter();
  const TRect c = Intersect(r, ClipRect());
  const uint32_t p1 = OpaquePixel(c1), p2 = OpaquePixel(c2);
  for (int32_t y = c.Top; y < c.Bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(t->scanLine(y));
    // The checkerboard follows canvas coordinates, so adjoining fills continue each other: (0, 0)
    // and (1, 1) get c1, (1, 0) gets c2.
    for (int32_t x = c.Left; x < c.Right; ++x) row[x] = ((x + y) & 1) ? p2 : p1;
  }
}

TColor TCanvas::Pixel(int32_t x, int32_t y) const {
  QImage* t = Target();
  // Black is also the answer for an unbound canvas or a point outside it. The clip is not
  // consulted, unlike in SetPixel.
  if (!t || x < 0 || y < 0 || x >= t->width() || y >= t->height()) return clBlack;
  // The painter is ended before the row is read, so mixing Pixel with painter calls restarts a
  // QPainter each time.
  if (F->Painter) const_cast<TCanvas*>(this)->EndPainter();
  return PixelToColor(reinterpret_cast<const uint32_t*>(t->constScanLine(y))[x]);
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
  QImage* t = Target();
  if (!t || !InRect(ClipRect(), TPoint{x, y})) return;
  EndPainter();
  reinterpret_cast<uint32_t*>(t->scanLine(y))[x] = OpaquePixel(color);
}

namespace {

// The size comes from the first that applies: PixelHeight, then a non-zero Height, then Size.
// Colour and orientation are left to the drawing methods.
QFont MakeQtFont(const TFont& font) {
  QFont f(QString::fromUtf8(SubstituteFontName(font.Name).c_str()));
  f.setBold((font.Style & fsBold) || SubstituteFontBold(font.Name));
  f.setItalic(font.Style & fsItalic);
  f.setUnderline(font.Style & fsUnderline);
  f.setStrikeOut(font.Style & fsStrikeOut);
  f.setHintingPreference(QFont::PreferFullHinting);
  if (!font.Antialias) f.setStyleStrategy(QFont::NoAntialias);
  if (font.PixelHeight > 0) {
    // Fractional heights: points at the 96 dpi of every canvas surface.
    f.setPointSizeF(font.PixelHeight * 72.0 / 96.0);
  } else if (font.Height < 0) {
    // A negative height is the em size itself: -16 gives 16 pixels.
    f.setPixelSize(-font.Height);
  } else if (font.Height > 0) {
    // Cell height: scale the em so that ascent + descent reach it. The cell
    // of a face at 100 px is measured once per thread.
    thread_local std::unordered_map<QString, int> cells;
    thread_local uint32_t measuredIn = 0;
    // A new generation makes earlier measurements stale, so they are all dropped.
    if (const uint32_t now = FontsGeneration(); now != measuredIn) {
      cells.clear();
      measuredIn = now;
    }
    // No size has been set on f yet, so all heights of one face share an entry. Strategy and
    // hinting are added because they can change the measured cell.
    const QString face = f.key() + QLatin1Char('/') + QString::number(int(f.styleStrategy())) +
                         QLatin1Char('/') + QString::number(int(f.hintingPreference()));
    auto known = cells.find(face);
    if (known == cells.end()) {
      // Keeps the table bounded. The cleared iterator is not used again, as emplace assigns a new
      // one below.
      if (cells.size() > 256) cells.clear();
      QFont probe = f;
      probe.setPixelSize(100);
      const QFontMetrics fm(probe);
      // At least 1, because the value is a divisor below.
      known = cells.emplace(face, std::max(1, fm.ascent() + fm.descent())).first;
    }
    // If a face measures 117 at 100 px, Height 20 gives 2000 / 117 = 17.09, so an em of 17 pixels.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.Height * 100.0 / known->second))));
  } else {
    // Points to pixels at 96 dpi: 8 points give 10.67, rounded to 11. A Size of zero or less
    // counts as 8.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround((font.Size > 0 ? font.Size : 8) * 96.0 / 72.0))));
  }
  if (font.CharSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, font.CharSpacing);
  return f;
}

// A thread's recent fonts are kept: one made anew looks its face up and
// resolves its engine again at every measure and draw. A worker's go with
// the thread (before Qt's own data of it); the application's thread's when
// the application ends, while its font engines are still there.
struct TKeptFont {
  TFont Key;
  QFont Font;
  // Ascent and descent as measured for a device of MetricsDpi (0: none):
  // each measure takes Qt's process-wide font lock, which the workers
  // drawing text all wait on.
  int MetricsDpi = -1;
  // Valid only for the dpi in MetricsDpi, whose starting value -1 matches no device and forces the
  // first measurement.
  int Ascent = 0, Descent = 0;
};
thread_local std::vector<TKeptFont> tKeptFonts;
thread_local uint32_t tKeptFontsIn = 0;  // the fonts generation they were made in
// The application whose cleanup routine is already registered, so it is registered once and not at
// every lookup.
thread_local const QCoreApplication* tKeptFontsApp = nullptr;

// The reference points into this thread's vector; a later call may erase, clear or reallocate it,
// so callers copy what they need straight away.
TKeptFont& KeptFontFor(const TFont& font) {
  std::vector<TKeptFont>& kept = tKeptFonts;
  if (const QCoreApplication* app = QCoreApplication::instance();
      app && app != tKeptFontsApp && QThread::currentThread() == app->thread()) {
    tKeptFontsApp = app;
    qAddPostRoutine([] {
      tKeptFonts.clear();
      // Forgetting the application lets a later instance register its own cleanup, even at the
      // same address.
      tKeptFontsApp = nullptr;
    });
  }
  if (const uint32_t now = FontsGeneration(); now != tKeptFontsIn) {
    kept.clear();
    tKeptFontsIn = now;
  }
  // Compares the fields MakeQtFont reads. Colour and orientation are absent on purpose, so red and
  // blue text share one font; a new field that affects MakeQtFont must be added here too.
  const auto same = [&](const TFont& k) {
    return k.Height == font.Height && k.Size == font.Size && k.PixelHeight == font.PixelHeight &&
           k.Style == font.Style && k.CharSpacing == font.CharSpacing && k.Antialias == font.Antialias &&
           k.Name == font.Name;
  };
  for (TKeptFont& k : kept)
    if (same(k.Key)) return k;
  // At most 16 are kept and the oldest insertion goes first; a hit does not move an entry back.
  if (kept.size() >= 16) kept.erase(kept.begin());
  kept.push_back({font, MakeQtFont(font)});
  return kept.back();
}

// A font with its metrics for drawing on device (none: the screen's).
struct TMeasuredFont {
  QFont Font;
  QFontMetrics Metrics;
  int Ascent, Descent;
};

// Ascent and descent have one slot per font, so switching between devices of different dpi
// measures again at each switch. The result holds copies and survives the kept entry's removal.
TMeasuredFont MeasuredFontFor(const TFont& font, const QPaintDevice* device) {
  TKeptFont& k = KeptFontFor(font);
  QFontMetrics fm = device ? QFontMetrics(k.Font, device) : QFontMetrics(k.Font);
  const int dpi = device ? device->logicalDpiY() : 0;
  if (k.MetricsDpi != dpi) {
    k.MetricsDpi = dpi;
    k.Ascent = fm.ascent();
    k.Descent = fm.descent();
  }
  return {k.Font, std::move(fm), k.Ascent, k.Descent};
}

}  // namespace

QFont QtFontFor(const TFont& font) { return KeptFontFor(font).Font; }

// Empty text still has the full line height, with width 0. Without a target the screen's metrics
// are used. Orientation does not affect the result.
TSize TCanvas::TextExtent(const std::string& text) {
  QImage* t = Target();
  const TMeasuredFont m = MeasuredFontFor(Font, t);
  return TSize{m.Metrics.horizontalAdvance(Qs(text)), m.Ascent + m.Descent};
}

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text) {
  if (!Target() || text.empty()) return;
  QPainter& p = Painter();
  const TMeasuredFont m = MeasuredFontFor(Font, Target());
  p.setFont(m.Font);
  const QString s = Qs(text);
  // The painter lives on after this call, so the shift, rotation and pen set below must not leak
  // into the next drawing.
  p.save();
  p.translate(x, y);
  // Orientation is in tenths of a degree counterclockwise and Qt turns clockwise, hence the sign:
  // 900 becomes -90 degrees. Shifting first makes (x, y) the pivot.
  if (Font.Orientation != 0) p.rotate(-Font.Orientation / 10.0);
  if (Brush.Style != bsClear)
    p.fillRect(QRect(0, 0, m.Metrics.horizontalAdvance(s), m.Ascent + m.Descent), Qc(Brush.Color));
  p.setPen(Qc(Font.Color));
  // drawText expects the baseline, while y names the top of the text cell.
  p.drawText(0, m.Ascent, s);
  p.restore();
}

void TCanvas::TextRect(const TRect& r, int32_t x, int32_t y, const std::string& text) {
  if (!Target()) return;
  const bool hadClip = F->HasClip;
  const TRect oldClip = F->Clip;
  // Fills all of r under the caller's clip, beyond the text itself; TextOut would cover only the
  // text's own cell.
  if (Brush.Style != bsClear) FillRect(r);
  // SetClipRect replaces the clip, so the old one is intersected here: clip {0, 0, 50, 50} and r
  // {40, 0, 90, 20} leave {40, 0, 50, 20}.
  SetClipRect(hadClip ? Intersect(r, oldClip) : r);
  const TBrushStyle keep = Brush.Style;
  // Stops TextOut from painting a second background over the one just filled.
  Brush.Style = bsClear;
  TextOut(x, y, text);
  Brush.Style = keep;
  if (hadClip)
    SetClipRect(oldClip);
  else
    ResetClip();
}

void TCanvas::DrawText(const std::string& text, TRect& r, uint32_t flags) {
  const QFont f = QtFontFor(Font);
  const QFontMetrics fm(f);
  QString s = Qs(text);
  if (flags & DT_END_ELLIPSIS) s = fm.elidedText(s, Qt::ElideRight, std::max(0, r.Width()));
  const int tw = fm.horizontalAdvance(s), th = fm.ascent() + fm.descent();
  // Only this flag changes r, and nothing is drawn then. The size is that of the text after any
  // shortening to an ellipsis.
  if (flags & DT_CALCRECT) {
    r.Right = r.Left + tw;
    r.Bottom = r.Top + th;
    return;
  }
  int x = r.Left, y = r.Top;
  // Text wider than r overhangs on both sides: width 100 with tw = 120 starts at Left - 10, and
  // TextRect cuts the excess unless DT_NOCLIP is given.
  if (flags & DT_CENTER) x = r.Left + (r.Width() - tw) / 2;
  else if (flags & DT_RIGHT) x = r.Right - tw;
  if (flags & DT_VCENTER) y = r.Top + (r.Height() - th) / 2;
  else if (flags & DT_BOTTOM) y = r.Bottom - th;
  const std::string out = s.toUtf8().toStdString();
  if (flags & DT_NOCLIP)
    TextOut(x, y, out);
  else
    TextRect(r, x, y, out);
}

void TCanvas::TextPathOut(int32_t x, int32_t y, const std::string& text) {
  if (!Target() || text.empty()) return;
  QPainter& p = Painter();
  const QFont f = QtFontFor(Font);
  const QFontMetrics fm(f, Target());
  QPainterPath path;
  // The glyph outlines become a path, filled with the brush and stroked with the pen, so
  // Font.Color is not used. The ascent offset puts y at the top of the text.
  path.addText(QPointF(0, fm.ascent()), f, Qs(text));
  p.save();
  // Set after save(), so restore() switches antialiasing off again for the shapes that follow.
  p.setRenderHint(QPainter::Antialiasing, Font.Antialias);
  p.translate(x, y);
  if (Font.Orientation != 0) p.rotate(-Font.Orientation / 10.0);
  ApplyPen(p);
  ApplyBrush(p);
  p.drawPath(path);
  p.restore();
}

void TCanvas::DrawFocusRect(const TRect& r) {
  QImage* t = Target();
  if (!t || r.Right <= r.Left || r.Bottom <= r.Top) return;
  QImage mask(t->size(), QImage::Format_Grayscale8);
  mask.fill(0);
  // Dots sit where x + y is even on the canvas, so a second call with the same rectangle hits the
  // same pixels and erases the first. Going through a mask flips a pixel once even if two sides of
  // a thin rectangle share it.
  auto dot = [&](int32_t x, int32_t y) {
    if (x >= 0 && y >= 0 && x < mask.width() && y < mask.height() && ((x + y) & 1) == 0) mask.scanLine(y)[x] = 1;
  };
  for (int32_t x = r.Left; x < r.Right; ++x) { dot(x, r.Top); dot(x, r.Bottom - 1); }
  for (int32_t y = r.Top + 1; y < r.Bottom - 1; ++y) { dot(r.Left, y); dot(r.Right - 1, y); }
  const TPenMode keep = Pen.Mode;
  // XorPixels takes its operation from Pen.Mode, so the mode is switched for this call and put
  // back.
  Pen.Mode = pmXor;
  XorPixels(mask, clWhite);
  Pen.Mode = keep;
}

void TCanvas::DrawEdge(TRect r, uint32_t edge, uint32_t flags) {
  if (!Target()) return;
  QPainter& p = Painter();
  // Draws one ring and then shrinks r on the sides drawn, so the next ring and the middle fill
  // land inside it: {0, 0, 20, 10} with all sides and two rings leaves {2, 2, 18, 8}. The bottom
  // and right strips come last and own the shared corners.
  auto line = [&](TColor topLeft, TColor bottomRight) {
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    const QColor tl = Qc(topLeft), br = Qc(bottomRight);
    if (flags & BF_TOP) p.fillRect(QRect(r.Left, r.Top, r.Width(), 1), tl);
    if (flags & BF_LEFT) p.fillRect(QRect(r.Left, r.Top, 1, r.Height()), tl);
    if (flags & BF_BOTTOM) p.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), br);
    if (flags & BF_RIGHT) p.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), br);
    if (flags & BF_LEFT) ++r.Left;
    if (flags & BF_TOP) ++r.Top;
    if (flags & BF_RIGHT) --r.Right;
    if (flags & BF_BOTTOM) --r.Bottom;
  };
  const bool flat = flags & BF_FLAT;
  // Outer ring, then inner ring, with the classic colours.
  if (edge & BDR_RAISEDOUTER) line(flat ? clBtnShadow : cl3DLight, flat ? clBtnShadow : cl3DDkShadow);
  else if (edge & BDR_SUNKENOUTER) line(flat ? clBtnShadow : clBtnShadow, flat ? clBtnShadow : clBtnHighlight);
  if (edge & BDR_RAISEDINNER) line(flat ? clBtnFace : clBtnHighlight, flat ? clBtnFace : clBtnShadow);
  else if (edge & BDR_SUNKENINNER) line(flat ? clBtnFace : cl3DDkShadow, flat ? clBtnFace : cl3DLight);
  if ((flags & BF_MIDDLE) && r.Right > r.Left && r.Bottom > r.Top)
    p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Qc(clBtnFace));
}

void TCanvas::DrawFrameControlButton(const TRect& r, uint32_t state) {
  if (state & DFCS_FLAT) {
    // Flat and unpushed draws its ring in the face colour, so no border shows; pushed shows one
    // ring in the shadow colour.
    DrawEdge(r, (state & DFCS_PUSHED) ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE | BF_FLAT);
    return;
  }
  DrawEdge(r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

void TCanvas::CopyRect(const TRect& dest, const TPixelView& src, const TRect& srcRect) {
  QImage* t = Target();
  if (!t || src.Empty() || dest.Width() <= 0 || dest.Height() <= 0 || srcRect.Width() <= 0 || srcRect.Height() <= 0)
    return;
  EndPainter();
  const TRect c = Intersect(dest, ClipRect());
  // Format_RGB32 expects $FF in the top byte. For other formats the source alpha is copied as it
  // stands, without blending.
  const bool forceOpaque = t->format() == QImage::Format_RGB32;
  if (dest.Width() == srcRect.Width() && dest.Height() == srcRect.Height() && src.Format == TPixelViewFormat::pvBGRA32) {
    // Unscaled: whole row spans, the source columns inside the view only.
    const int32_t dx = srcRect.Left - dest.Left, dy = srcRect.Top - dest.Top;
    // Keeps x + dx between 0 and src.Width. With dx = -10 and a source 30 wide, x runs from 10 to
    // 39 at most; target columns beyond that keep their pixels.
    const int32_t x0 = std::max(c.Left, -dx), x1 = std::min(c.Right, src.Width - dx);
    if (x1 <= x0) return;
    // A source apart from the target is copied and made opaque in one pass.
    const uint8_t* tBegin = t->constBits();
    const uint8_t* tEnd = tBegin + t->sizeInBytes();
    const uint8_t* sBegin = src.Bits;
    const uint8_t* sEnd = sBegin + static_cast<size_t>(src.Stride) * static_cast<size_t>(src.Height);
    const bool apart = sEnd <= tBegin || sBegin >= tEnd;
    uint8_t* bits = t->bits();
    const qsizetype stride = t->bytesPerLine();
    auto copyRows = [&](int32_t top, int32_t bottom) {
      for (int32_t y = top; y < bottom; ++y) {
        const int32_t sy = y + dy;
        if (sy < 0 || sy >= src.Height) continue;
        auto* drow = reinterpret_cast<uint32_t*>(bits + y * stride) + x0;
        const uint8_t* srow = src.Row(sy) + static_cast<size_t>(x0 + dx) * 4;
        const int32_t n = x1 - x0;
        if (forceOpaque && apart) {
          // The __restrict promise holds only because the two buffers are known to be apart.
          uint32_t* __restrict d = drow;
          const auto* __restrict sp = reinterpret_cast<const uint32_t*>(srow);
          for (int32_t x = 0; x < n; ++x) d[x] = sp[x] | 0xFF000000u;
          continue;
        }
        // memmove, because source and target may be the same bitmap and share a row.
        std::memmove(drow, srow, static_cast<size_t>(n) * 4);
        if (forceOpaque)
          for (int32_t x = 0; x < n; ++x) drow[x] |= 0xFF000000u;
      }
    };
    // A whole view (a frame of the editor) in bands at once; rows of one
    // bitmap overlap no others but their own.
    const int64_t pixels = int64_t(x1 - x0) * (c.Bottom - c.Top);
    // One band per 262144 pixels, from 1 to 8: 1920 x 1080 gives 7, while anything below 524288
    // pixels stays on this thread. Overlapping buffers always take one band, as the order of rows
    // matters there.
    const size_t parts = apart ? size_t(std::clamp<int64_t>(pixels >> 18, 1, 8)) : 1;
    if (parts <= 1 || KeptThreads::OnKeptThread()) {
      copyRows(c.Top, c.Bottom);
      return;
    }
    const int32_t rows = c.Bottom - c.Top;
    // Each band ends on the row where the next begins, so no row is missed or done twice. The
    // 64-bit product keeps the row calculation from overflowing.
    KeptThreads::RunParts(parts, [&](size_t i) {
      copyRows(c.Top + int32_t(rows * int64_t(i) / int64_t(parts)), c.Top + int32_t(rows * int64_t(i + 1) / int64_t(parts)));
    });
    return;
  }
  for (int32_t y = c.Top; y < c.Bottom; ++y) {
    // Nearest source row and column, as the system's plain stretch does.
    const int32_t sy = srcRect.Top + static_cast<int32_t>(int64_t(y - dest.Top) * srcRect.Height() / dest.Height());
    // Rows and columns mapped outside the source are skipped and leave the target unchanged.
    // Doubling two source rows to four maps y offsets 0, 1, 2, 3 to 0, 0, 1, 1.
    if (sy < 0 || sy >= src.Height) continue;
    const uint8_t* srow = src.Row(sy);
    auto* drow = reinterpret_cast<uint32_t*>(t->scanLine(y));
    for (int32_t x = c.Left; x < c.Right; ++x) {
      const int32_t sx = srcRect.Left + static_cast<int32_t>(int64_t(x - dest.Left) * srcRect.Width() / dest.Width());
      if (sx < 0 || sx >= src.Width) continue;
      uint32_t p = ReadViewPixel(src, srow, sx);
      if (forceOpaque) p |= 0xFF000000u;
      drow[x] = p;
    }
  }
}

// Source and target sizes are equal, so a 32-bit view takes CopyRect's unscaled path, and an empty
// view is turned away there.
void TCanvas::Draw(int32_t x, int32_t y, const TPixelView& src) {
  CopyRect(TRect{x, y, x + src.Width, y + src.Height}, src, TRect{0, 0, src.Width, src.Height});
}

void TCanvas::StretchDraw(const TRect& dest, const TPixelView& src) {
  CopyRect(dest, src, TRect{0, 0, src.Width, src.Height});
}
