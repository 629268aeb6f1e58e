/*
 * Geometry and pixel work for placed pictures: fitting them to frames, resizing objects by their
 * handles, estimating print resolution, and blending or resampling bitmaps. A handle drag is first
 * reduced to one affine step, computed from the box as it was before the drag, and that step is
 * then applied to every point that must move together. Blending and subtracting clip to a common
 * overlap before touching pixels. Resampling prepares its column table once and then fills
 * independent rows, and the smooth shrink chains several such passes.
 */
#include "document/obj_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <smmintrin.h>

#include "document/doc_geometry.h"
#include "document/photo_filters.h"
#include "document/raster_marks.h"
#include "imaging/bitmap32.h"
#include "imaging/pixel_primitives.h"
#include "imaging/transform_draw.h"

namespace {

// Covers the bounds completely: the larger of the two ratios wins and the excess sticks out evenly
// on both sides. A 100 x 100 picture in 200 x 100 bounds at zoom 1 gets s = 2, so it becomes 200 x
// 200 and starts 50 above the top. zoom is a plain factor, not a percentage.
void FitPicToBounds(const TFRect& b, TFPoint picSize, TFQuad& quad, float zoom) {
  const float bw = std::fabs(b.Right - b.Left);
  const float bh = std::fabs(b.Bottom - b.Top);
  if (!(picSize.X > 0) || !(picSize.Y > 0)) return;  // no picture size: nothing to fit
  const float s = std::max(bh / picSize.Y, bw / picSize.X) * zoom;
  const float w = picSize.X * s, h = picSize.Y * s;
  const float left = b.Left + (bw - w) / 2, top = b.Top + (bh - h) / 2;
  quad = FQuad(left, top, left + w, top, left + w, top + h, left, top + h);
}

// The overlap of src placed at pos with dst: rows and columns in both.
struct TOverlap {
  int32_t dx, dy, sx, sy, w, h;
};

// Clips to half-open ranges and leaves o unchanged when nothing overlaps. With pos.X = -10, a
// source 50 wide and a target 30 wide, columns 0 to 29 are written, starting from source column
// 10. The edges are summed in 64 bits so that a far-off position cannot wrap around into the
// picture.
bool Overlap(const TBitmap32& dst, TPoint pos, const TBitmap32& src, TOverlap& o) {
  if (dst.Empty() || src.Empty()) return false;
  const int64_t l = std::max<int64_t>(pos.X, 0), t = std::max<int64_t>(pos.Y, 0);
  const int64_t r = std::min<int64_t>(int64_t(pos.X) + src.Width(), dst.Width());
  const int64_t b = std::min<int64_t>(int64_t(pos.Y) + src.Height(), dst.Height());
  if (l >= r || t >= b) return false;
  o = {int32_t(l), int32_t(t), int32_t(l - pos.X), int32_t(t - pos.Y), int32_t(r - l), int32_t(b - t)};
  return true;
}

}  // namespace

void FitPicToPolyBounds(const TFPoly& poly, TFPoint picSize, TFQuad& quad, float zoom) {
  // An empty polygon has no bounds to fit, so quad keeps its previous value.
  if (FPolyCount(poly) == 0) return;
  FitPicToBounds(FPolyBounds(poly), picSize, quad, zoom);
}

void FitPicToQuadBounds(const TFQuad& window, TFPoint picSize, TFQuad& quad, float zoom) {
  FitPicToBounds(FQuadBounds(window, 0), picSize, quad, zoom);
}

// Unlike the picture fits above, the result stays inside outer, centred on the free axis. A square
// shape in a 200 x 100 outer gives a 100 x 100 rectangle with its left edge 50 in. Sides that are
// zero, negative or NaN count as 1, which keeps the divisions defined.
void FitRectKeepAspect(const TFRect& outer, const TFRect& shape, TFRect& result) {
  auto side = [](float v) { return v > 0 ? v : 1.0f; };
  const float ow = side(outer.Right - outer.Left), oh = side(outer.Bottom - outer.Top);
  const float sw = side(shape.Right - shape.Left), sh = side(shape.Bottom - shape.Top);
  const float r = sw / sh;
  float w, h;
  if (ow / oh >= r) {
    w = oh * r;
    h = oh;
  } else {
    w = ow;
    // Rounding in the division could put the height a hair above the outer side.
    h = std::min(oh, ow / r);
  }
  const float l = outer.Left + (ow - w) / 2, t = outer.Top + (oh - h) / 2;
  result = FRect(l, t, l + w, t + h);
}

// The largest size of the given proportions within size, with fractions cut off. For 400 x 300, a
// 2:1 shape gives 400 x 200 and a square one 300 x 300. A zero height on either side counts as
// ratio 0.
void FitSizeKeepAspect(TPoint size, TPoint shape, TPoint& result) {
  const double sizeRatio = size.Y != 0 ? double(size.X) / size.Y : 0;
  const double ratio = shape.Y != 0 ? double(shape.X) / shape.Y : 0;
  auto trunc = [](double v) -> int32_t {
    if (!std::isfinite(v)) return 0;  // a zero ratio: no side to compute
    // Converting a double outside the int32_t range is undefined, so it is limited first.
    return int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
  };
  if (sizeRatio < ratio)
    result = {size.X, trunc(size.X / ratio)};
  else
    result = {trunc(size.Y * ratio), size.Y};
}

namespace {

// Both handle tests rely on the enumerators of each group standing in one unbroken run.
bool IsCornerHandle(TSelRgn h) { return h >= srObj_Pt0 && h <= srObj_Pt3; }
bool IsEdgeHandle(TSelRgn h) { return h >= srObj_Pt01 && h <= srObj_Pt30; }

// Corner of the quad that an edge drag keeps in place.
int PinnedCorner(TSelRgn h) {
  switch (h) {
    case srObj_Pt01: return 3;  // top edge: bottom-left
    case srObj_Pt30: return 1;  // left edge: top-right
    default: return 0;          // right and bottom edges: top-left
  }
}

// An affine step of a handle drag, applied alike to every point it moves.
struct THandleStep {
  bool Valid = false;
  bool Corner = false;
  TFPoint Percent{100, 100}, NewCentre{0, 0}, Centre{0, 0};
  TFPoint Pin{0, 0};
  float Angle = 0;
  TFPoint Scale{1, 1};  // per axis of the frame, edge drags

  TFPoint Apply(TFPoint p) const {
    if (Corner)
      return {NewCentre.X + (p.X - Centre.X) * Percent.X / 100, NewCentre.Y + (p.Y - Centre.Y) * Percent.Y / 100};
    // The point is turned into the unrotated frame around Pin, scaled there along one axis and
    // turned back. Scaling without the turn would shear a rotated object.
    TFPoint q = RotateFPoint(SubFPoint(p, Pin), -Angle);
    q = {q.X * Scale.X, q.Y * Scale.Y};
    return AddFPoint(RotateFPoint(q, Angle), Pin);
  }
};

THandleStep MakeHandleStep(TSelRgn handle, TFPoint mouse, const TFQuad& box, float angle) {
  THandleStep st;
  if (!IsCornerHandle(handle) && !IsEdgeHandle(handle)) return st;
  HandleDragFactor(box, handle, mouse, st.Percent, st.NewCentre, st.Centre);
  st.Valid = true;
  st.Corner = IsCornerHandle(handle);
  if (!st.Corner) {
    // Both percentages are equal, so either one gives the factor.
    const float f = st.Percent.X / 100;
    st.Angle = angle;
    st.Pin = box.P[PinnedCorner(handle)];
    // Top and bottom edges change the height of the frame, left and right edges its width.
    st.Scale = (handle == srObj_Pt01 || handle == srObj_Pt23) ? TFPoint{1, f} : TFPoint{f, 1};
  }
  return st;
}

void ApplyToQuad(const THandleStep& st, TFQuad& q) {
  for (auto& p : q.P) p = st.Apply(p);
}

}  // namespace

// Here a is the point that stays and b the dragged one: opposite corners, or the midpoints of
// opposite edges. The mouse is projected onto the line through them, and its distance from a
// relative to the length a-b is the percentage. With a = (0,0), b = (100,100) and a projection at
// (150,150), percent is 150 and a centre at (50,50) moves to (75,75).
void HandleDragFactor(const TFQuad& quad, TSelRgn handle, TFPoint mouse, TFPoint& percent,
                      TFPoint& newCentre, TFPoint& centre) {
  const TFPoint* c = quad.P;
  TFPoint a{}, b{};
  switch (handle) {
    case srObj_Pt0: a = c[2]; b = c[0]; break;
    case srObj_Pt1: a = c[3]; b = c[1]; break;
    case srObj_Pt2: a = c[0]; b = c[2]; break;
    case srObj_Pt3: a = c[1]; b = c[3]; break;
    case srObj_Pt01: a = MidFPoint(c[3], c[2]); b = MidFPoint(c[0], c[1]); break;
    case srObj_Pt12: a = MidFPoint(c[0], c[3]); b = MidFPoint(c[1], c[2]); break;
    case srObj_Pt23: a = MidFPoint(c[0], c[1]); b = MidFPoint(c[2], c[3]); break;
    case srObj_Pt30: a = MidFPoint(c[1], c[2]); b = MidFPoint(c[3], c[0]); break;
    default:
      // Other handles give a step that changes nothing: full size and an unmoved centre.
      percent = {100, 100};
      centre = newCentre = FQuadCenter(quad);
      return;
  }
  centre = FQuadCenter(quad);
  const TFPoint p = ProjectToLine(mouse, a, IsCornerHandle(handle) ? b : centre);
  const float ab = FPointDistance(a, b);
  // A box collapsed to no length has no ratio to measure, so a fixed enlargement stands in for the
  // division by zero. Distances are unsigned, so the percentage is never negative.
  const float pct = ab == 0 ? 150.0f : FPointDistance(a, p) / ab * 100;
  percent = {pct, pct};
  newCentre = {a.X + (centre.X - a.X) * pct / 100, a.Y + (centre.Y - a.Y) * pct / 100};
}

// An object at or below minSize may still be enlarged, just not shrunk, so it cannot get stuck at
// a tiny size. Picture kinds are measured by the diagonal of their first image quad, others by the
// diagonal of the polygon's upright bounds.
bool CanResizeByHandle(TSelRgn handle, TFPoint mouse, const TPxObjRec& obj, float minSize) {
  TFQuad box{};
  float size;
  if (obj.Attr == paImgS || obj.Attr == paImgM || obj.Attr == paImgC) {
    box = obj.PiPs[0].ImgQuad;
    size = FPointDistance(box.P[0], box.P[2]);
  } else {
    PolyRotatedBox(obj.Poly, box, obj.Angle);
    const TFRect r = FPolyBounds(obj.Poly);
    size = FPointDistance({r.Left, r.Top}, {r.Right, r.Bottom});
  }
  TFPoint percent{}, nc{}, c{};
  HandleDragFactor(box, handle, mouse, percent, nc, c);
  return size > minSize || percent.X > 100 || percent.Y > 100;
}

void ResizePolyByHandle(TSelRgn handle, TFPoint mouse, TFPoly& poly, float angle) {
  if (FPolyCount(poly) == 0) return;
  TFQuad box{};
  PolyRotatedBox(poly, box, angle);
  // The step is fixed before the loop; taking the box again after a point has moved would give the
  // remaining points a different scale.
  const THandleStep st = MakeHandleStep(handle, mouse, box, angle);
  if (!st.Valid) return;
  for (int32_t i = 0; i < FPolyCount(poly); ++i) poly.Points[i] = st.Apply(poly.Points[i]);
}

void ResizeQuadByHandle(TSelRgn handle, TFPoint mouse, TFQuad& quad) {
  // The direction of the top edge serves as the rotation of the frame.
  const THandleStep st = MakeHandleStep(handle, mouse, quad, FPointAngle(quad.P[0], quad.P[1]));
  if (st.Valid) ApplyToQuad(st, quad);
}

// Moves further picture slots along with quad, so their places relative to it are kept. Slot 0 is
// not in the loop and changes only if the caller passes its quad. The step is computed before quad
// is written, so such sharing is harmless.
void ResizePiPsByHandle(TSelRgn handle, TFPoint mouse, TFQuad& quad, TPxObjRec& obj) {
  const THandleStep st = MakeHandleStep(handle, mouse, quad, FPointAngle(quad.P[0], quad.P[1]));
  if (!st.Valid) return;
  ApplyToQuad(st, quad);
  for (int32_t i = 1; i <= ObjPiPMax(obj); ++i) {
    ApplyToQuad(st, obj.PiPs[i].ImgQuad);
    ApplyToQuad(st, obj.PiPs[i].WinQuad);
  }
}

// Compares the picture's pixel count with the pixels its quad covers at 300 per inch. A 4 x 6 inch
// quad covers 1200 x 1800, so a picture of that size gives 300. The ratio is one of areas: 600 x
// 900 pixels in the same quad give 75.
float CalcPlacedPictureDpi(const TFQuad& quad, TUnit unit, TFPoint dimWH) {
  float perUnit;
  switch (unit) {
    case unPix: perUnit = 1.0f; break;
    case unCm: perUnit = 118.11024f; break;
    case unmm: perUnit = 11.811024f; break;
    default: perUnit = 300.0f; break;
  }
  TFQuad q = quad;
  for (auto& p : q.P) p = MulFPoint(p, perUnit);
  // Mirrored or reversed quads have a negative signed area; the figure is
  // about the size, not the orientation.
  float a = std::fabs(FQuadArea(q));
  // A collapsed quad would divide by zero; the tiny area gives a huge figure instead, which counts
  // as ample resolution.
  if (a == 0) a = 1e-6f;
  return 300.0f * dimWH.X * dimWH.Y / a;
}

void DrawLowResMark(TBitmap32& bmp, TPoint pos, int32_t threshold, const std::u16string& label,
                    float dpi, const std::string& fontName) {
  // Written as a negated comparison so that a NaN resolution draws no mark.
  if (!(float(threshold) >= dpi)) return;
  int32_t halfH = 0;
  if (const TBitmap32* icon = PxMarks.LowResIcon.get(); icon && !icon->Empty()) {
    const int32_t hw = FastRound(icon->Width() / 2.0f);
    halfH = FastRound(icon->Height() / 2.0f);
    BlendBitmapAt(bmp, {pos.X - hw, pos.Y - halfH}, *icon, 1, 0);
  }
  std::u16string text = label;
  // At 50 or below just the label is shown; above that the figure is cut, not rounded, so 149.9
  // reads 149ppi.
  if (dpi > 50) {
    const std::string n = " " + std::to_string(int64_t(std::trunc(dpi))) + "ppi";
    text.append(n.begin(), n.end());
  }
  TFont font;
  font.Name = fontName;
  font.Height = -11;
  font.Color = 0x000000FF;  // red
  // The text starts 3 pixels below the icon, or below pos itself when there is no icon and halfH
  // is still 0.
  DrawTextCentered(bmp, {pos.X, pos.Y + halfH + 3}, Utf16ToUtf8(text), font);
}

void MakeLineInfo(bool show, TColor color, float width, TPxLineInfo& info) {
  info.Show = show ? 1 : 0;
  info.Color = color;
  info.Width = width;
}

// master 0 uses the source's own alpha in either mode. From 1 to 255, mode 0 takes the master
// alpha routine and mode 1 the constant alpha one; a master outside 0..255 draws nothing. Parts
// beyond the target are clipped.
void BlendBitmapAt(TBitmap32& dst, TPoint pos, const TBitmap32& src, uint8_t mode, int32_t master) {
  if (dst.PixelFormat() != pf32bit || src.PixelFormat() != pf32bit) return;
  if (mode > 1) return;
  TOverlap o;
  if (!Overlap(dst, pos, src, o)) return;
  // Each band writes its own target rows, so the bands need no locking among themselves.
  ForRowBands(o.h, int64_t(o.w) * o.h, [&](int32_t from, int32_t to) {
    for (int32_t y = from; y < to; ++y) {
      const auto* s = reinterpret_cast<const uint32_t*>(src.ScanLine(o.sy + y)) + o.sx;
      auto* d = reinterpret_cast<uint32_t*>(dst.ScanLine(o.dy + y)) + o.dx;
      if (master == 0)
        BlendLineOwnAlpha(s, d, o.w);
      else if (master >= 1 && master <= 255 && mode == 0)
        BlendLineMasterAlpha(s, d, o.w, uint8_t(master));
      else if (master >= 1 && master <= 255)
        BlendLineConstAlpha(s, d, o.w, uint8_t(master));
    }
  });
  EndMMX();
}

void BmpSubtractAt(TBitmap32& dst, TPoint pos, const TBitmap32& src) {
  if (dst.PixelFormat() != pf32bit || src.PixelFormat() != pf32bit) return;
  TOverlap o;
  if (!Overlap(dst, pos, src, o)) return;
  for (int32_t y = 0; y < o.h; ++y) {
    const uint8_t* s = src.ScanLine(o.sy + y) + 4 * o.sx;
    uint8_t* d = dst.ScanLine(o.dy + y) + 4 * o.dx;
    // Colour channels stop at zero instead of wrapping, so 40 - 60 gives 0, and the fourth byte of
    // the target is kept.
    for (int32_t x = 0; x < o.w; ++x, s += 4, d += 4)
      for (int c = 0; c < 3; ++c) d[c] = d[c] > s[c] ? uint8_t(d[c] - s[c]) : 0;
  }
}

void FillQuadWithBitmap(TBitmap32& dst, const TBitmap32& brush, const TFQuad& quad) {
  TFPoly poly{};
  FQuadToFPoly(quad, poly);
  for (int i = 0; i < 4; ++i)
    poly.Points[i] = {float(FastRound(poly.Points[i].X)), float(FastRound(poly.Points[i].Y))};
  FillPolygonWithBitmap(dst, brush, poly);
}

void RepeatFirstRow(const TBitmap32& src, TBitmap32& dst) {
  // Rows are copied as raw bytes, so width and pixel format must match; otherwise dst is left as
  // it is.
  if (src.Empty() || src.Width() != dst.Width() || src.PixelFormat() != dst.PixelFormat()) return;
  const size_t bytes = size_t(src.Width()) * src.BytesPerPixel();
  for (int32_t y = 0; y < dst.Height(); ++y) std::copy_n(src.ScanLine(0), bytes, dst.ScanLine(y));
}

namespace {

// The bilinear weights of a target pixel in 1/32768: its source pixel sx
// and the one right of it in rows r1 and r2, fx and fy the fractions.
struct TBilinearColumn {
  int32_t At, Next;  // byte offsets of sx and of the pixel right of it (the last repeats)
  uint32_t Fx;
};

void BilinearRow(const uint8_t* r1, const uint8_t* r2, uint8_t* d, const TBilinearColumn* cols, int32_t w,
                 uint32_t fy) {
  for (int32_t i = 0; i < w; ++i, d += 4) {
    const uint32_t fx = cols[i].Fx;
    // The right-hand weight is cut and the left one takes the remainder, so the four weights add
    // up to exactly 32768. A flat area therefore keeps its value: 255 * 32768 >> 15 is 255 again.
    // With both fractions at 16384 each weight is 8192.
    const uint32_t tr = (fx * (32768 - fy)) >> 15;
    const uint32_t tl = (32768 - fy) - tr;
    const uint32_t br = (fx * fy) >> 15;
    const uint32_t bl = fy - br;
    const uint8_t* ptl = r1 + cols[i].At;
    const uint8_t* ptr = r1 + cols[i].Next;
    const uint8_t* pbl = r2 + cols[i].At;
    const uint8_t* pbr = r2 + cols[i].Next;
    for (int c = 0; c < 4; ++c) d[c] = uint8_t((tl * ptl[c] + tr * ptr[c] + bl * pbl[c] + br * pbr[c]) >> 15);
  }
}

// The same, the four channels at once; the weights add up to 32768, so every
// sum shifted fits a byte and the packing never saturates.
__attribute__((target("sse4.1"))) inline __m128i PixelLanes(const uint8_t* p) {
  int32_t v;
  // Copying through memcpy avoids an unaligned or wrongly typed read.
  std::memcpy(&v, p, 4);
  return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
}

// Must give the same bytes as BilinearRow, since the processor decides which of the two runs. Call
// it only after the SSE4.1 check, because the target attribute lets it use instructions that older
// processors lack.
__attribute__((target("sse4.1"))) void BilinearRowSse41(const uint8_t* r1, const uint8_t* r2, uint8_t* d,
                                                         const TBilinearColumn* cols, int32_t w, uint32_t fy) {
  const auto pixel = PixelLanes;
  for (int32_t i = 0; i < w; ++i, d += 4) {
    const uint32_t fx = cols[i].Fx;
    const uint32_t tr = (fx * (32768 - fy)) >> 15;
    const uint32_t tl = (32768 - fy) - tr;
    const uint32_t br = (fx * fy) >> 15;
    const uint32_t bl = fy - br;
    __m128i sum = _mm_mullo_epi32(pixel(r1 + cols[i].At), _mm_set1_epi32(int32_t(tl)));
    sum = _mm_add_epi32(sum, _mm_mullo_epi32(pixel(r1 + cols[i].Next), _mm_set1_epi32(int32_t(tr))));
    sum = _mm_add_epi32(sum, _mm_mullo_epi32(pixel(r2 + cols[i].At), _mm_set1_epi32(int32_t(bl))));
    sum = _mm_add_epi32(sum, _mm_mullo_epi32(pixel(r2 + cols[i].Next), _mm_set1_epi32(int32_t(br))));
    const __m128i v = _mm_srli_epi32(sum, 15);
    const int32_t px = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(v, v), _mm_setzero_si128()));
    std::memcpy(d, &px, 4);
  }
}

}  // namespace

void BmpResampleBilinear(const TBitmap32& src, TBitmap32& dst) {
  if (src.Empty() || dst.Empty()) return;  // a zero-size target has no step
  if (src.PixelFormat() != pf32bit || dst.PixelFormat() != pf32bit) return;
  // 64-bit: the steps overflow 32 bits for sources wider than 65,536 pixels.
  const int64_t stepX = (int64_t(src.Width() - 1) * 32768) / dst.Width();
  const int64_t stepY = (int64_t(src.Height() - 1) * 32768) / dst.Height();
  const int32_t lastX = src.Width() - 1, lastY = src.Height() - 1;
  std::vector<TBilinearColumn> cols(size_t(dst.Width()));
  for (int32_t i = 0; i < dst.Width(); ++i) {
    const int64_t x = i * stepX;
    const int32_t sx = int32_t(x >> 15);
    // Dividing by the target width keeps sx below the last column, except for a source one pixel
    // wide, where the neighbour must repeat the pixel itself.
    cols[size_t(i)] = {4 * sx, 4 * std::min(sx + 1, lastX), uint32_t(x & 32767)};
  }
  // Asked once and then kept; it is settled before the bands start, so they all use the same
  // routine.
  static const bool sse41 = __builtin_cpu_supports("sse4.1");
  // Rows are independent: bands of them on kept threads.
  ForRowBands(dst.Height(), int64_t(dst.Width()) * dst.Height(), [&](int32_t from, int32_t to) {
    for (int32_t j = from; j < to; ++j) {
      const int64_t y = j * stepY;
      const int32_t sy = int32_t(y >> 15);
      const uint32_t fy = uint32_t(y & 32767);
      const uint8_t* r1 = src.ScanLine(sy);
      const uint8_t* r2 = src.ScanLine(std::min(sy + 1, lastY));
      if (sse41) BilinearRowSse41(r1, r2, dst.ScanLine(j), cols.data(), dst.Width(), fy);
      else BilinearRow(r1, r2, dst.ScanLine(j), cols.data(), dst.Width(), fy);
    }
  });
}

// Uses up src: it is sharpened in place and ends up holding an intermediate picture, so pass a
// copy if the original is still needed. Invalid input returns before either bitmap is touched.
void BmpShrinkSmooth(TBitmap32& src, TBitmap32& dst, int32_t width) {
  if (src.Empty() || width <= 0 || src.PixelFormat() != pf32bit) return;
  BmpSharpen(&src, 1);
  auto heightFor = [&](int32_t w) {
    // Reads the current size of src, which changes between passes but keeps its proportions up to
    // rounding. The minimum of 1 keeps very flat pictures from losing their only row.
    return std::max(1, FastRound(float(double(w) * src.Height() / src.Width())));
  };
  dst.SetPixelFormat(pf32bit);
  // Halfway between the source and the target; the second and third passes
  // keep that width and only smooth.
  const int32_t w1 = std::max(1, FastRound(float((src.Width() - width) / 2.0 + width)));
  if (&src == &dst) {
    for (int pass = 0; pass < 3; ++pass) {
      dst.SetSize(w1, heightFor(w1));
      BmpResampleBilinear(src, dst);
      src = dst;
    }
    src = dst;
    dst.SetSize(width, heightFor(width));
    BmpResampleBilinear(src, dst);
    return;
  }
  // Each pass writes every pixel of its target: the passes take turns
  // between src and a second bitmap instead of copying.
  TBitmap32 other;
  for (int pass = 0; pass < 3; ++pass) {
    other.SetSize(w1, heightFor(w1));
    BmpResampleBilinear(src, other);
    // After each swap src holds the newest result, which is why the final resampling reads src.
    std::swap(src, other);
  }
  dst.SetSize(width, heightFor(width));
  BmpResampleBilinear(src, dst);
}
