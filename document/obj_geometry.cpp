#include "document/obj_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/raster_marks.h"
#include "imaging/bitmap32.h"
#include "imaging/pixel_primitives.h"

namespace {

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
  if (FPolyCount(poly) == 0) return;
  FitPicToBounds(FPolyBounds(poly), picSize, quad, zoom);
}

void FitPicToQuadBounds(const TFQuad& window, TFPoint picSize, TFQuad& quad, float zoom) {
  FitPicToBounds(FQuadBounds(window, 0), picSize, quad, zoom);
}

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
    h = std::min(oh, ow / r);
  }
  const float l = outer.Left + (ow - w) / 2, t = outer.Top + (oh - h) / 2;
  result = FRect(l, t, l + w, t + h);
}

void FitSizeKeepAspect(TPoint size, TPoint shape, TPoint& result) {
  const double sizeRatio = size.Y != 0 ? double(size.X) / size.Y : 0;
  const double ratio = shape.Y != 0 ? double(shape.X) / shape.Y : 0;
  auto trunc = [](double v) -> int32_t {
    if (!std::isfinite(v)) return 0;  // a zero ratio: no side to compute
    return int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
  };
  if (sizeRatio < ratio)
    result = {size.X, trunc(size.X / ratio)};
  else
    result = {trunc(size.Y * ratio), size.Y};
}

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
  if (a == 0) a = 1e-6f;
  return 300.0f * dimWH.X * dimWH.Y / a;
}

void DrawLowResMark(TBitmap32& bmp, TPoint pos, int32_t threshold, const std::u16string& label,
                    float dpi, const std::string& fontName) {
  if (!(float(threshold) >= dpi)) return;
  int32_t halfH = 0;
  if (const TBitmap32* icon = PxMarks.LowResIcon.get(); icon && !icon->Empty()) {
    const int32_t hw = FastRound(icon->Width() / 2.0f);
    halfH = FastRound(icon->Height() / 2.0f);
    BlendBitmapAt(bmp, {pos.X - hw, pos.Y - halfH}, *icon, 1, 0);
  }
  std::u16string text = label;
  if (dpi > 50) {
    const std::string n = " " + std::to_string(int64_t(std::trunc(dpi))) + "ppi";
    text.append(n.begin(), n.end());
  }
  TFont font;
  font.Name = fontName;
  font.Height = -11;
  font.Color = 0x000000FF;  // red
  DrawTextCentered(bmp, {pos.X, pos.Y + halfH + 3}, Utf16ToUtf8(text), font);
}

void MakeLineInfo(bool show, TColor color, float width, TPxLineInfo& info) {
  info.Show = show ? 1 : 0;
  info.Color = color;
  info.Width = width;
}

void BlendBitmapAt(TBitmap32& dst, TPoint pos, const TBitmap32& src, uint8_t mode, int32_t master) {
  if (dst.PixelFormat() != pf32bit || src.PixelFormat() != pf32bit) return;
  if (mode > 1) return;
  TOverlap o;
  if (!Overlap(dst, pos, src, o)) return;
  for (int32_t y = 0; y < o.h; ++y) {
    const auto* s = reinterpret_cast<const uint32_t*>(src.ScanLine(o.sy + y)) + o.sx;
    auto* d = reinterpret_cast<uint32_t*>(dst.ScanLine(o.dy + y)) + o.dx;
    if (master == 0)
      BlendLineOwnAlpha(s, d, o.w);
    else if (master >= 1 && master <= 255 && mode == 0)
      BlendLineMasterAlpha(s, d, o.w, uint8_t(master));
    else if (master >= 1 && master <= 255)
      BlendLineConstAlpha(s, d, o.w, uint8_t(master));
  }
  EndMMX();
}

void BmpSubtractAt(TBitmap32& dst, TPoint pos, const TBitmap32& src) {
  if (dst.PixelFormat() != pf32bit || src.PixelFormat() != pf32bit) return;
  TOverlap o;
  if (!Overlap(dst, pos, src, o)) return;
  for (int32_t y = 0; y < o.h; ++y) {
    const uint8_t* s = src.ScanLine(o.sy + y) + 4 * o.sx;
    uint8_t* d = dst.ScanLine(o.dy + y) + 4 * o.dx;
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
  if (src.Empty() || src.Width() != dst.Width() || src.PixelFormat() != dst.PixelFormat()) return;
  const size_t bytes = size_t(src.Width()) * src.BytesPerPixel();
  for (int32_t y = 0; y < dst.Height(); ++y) std::copy_n(src.ScanLine(0), bytes, dst.ScanLine(y));
}

void BmpResampleBilinear(const TBitmap32& src, TBitmap32& dst) {
  if (src.Empty() || dst.Empty()) return;  // a zero-size target has no step
  if (src.PixelFormat() != pf32bit || dst.PixelFormat() != pf32bit) return;
  // 64-bit: the steps overflow 32 bits for sources wider than 65,536 pixels.
  const int64_t stepX = (int64_t(src.Width() - 1) * 32768) / dst.Width();
  const int64_t stepY = (int64_t(src.Height() - 1) * 32768) / dst.Height();
  const int32_t lastX = src.Width() - 1, lastY = src.Height() - 1;
  for (int32_t j = 0; j < dst.Height(); ++j) {
    const int64_t y = j * stepY;
    const int32_t sy = int32_t(y >> 15);
    const uint32_t fy = uint32_t(y & 32767);
    const uint8_t* r1 = src.ScanLine(sy);
    const uint8_t* r2 = src.ScanLine(std::min(sy + 1, lastY));
    uint8_t* d = dst.ScanLine(j);
    for (int32_t i = 0; i < dst.Width(); ++i, d += 4) {
      const int64_t x = i * stepX;
      const int32_t sx = int32_t(x >> 15);
      const int32_t sx2 = std::min(sx + 1, lastX);
      const uint32_t fx = uint32_t(x & 32767);
      const uint32_t tr = (fx * (32768 - fy)) >> 15;
      const uint32_t tl = (32768 - fy) - tr;
      const uint32_t br = (fx * fy) >> 15;
      const uint32_t bl = fy - br;
      const uint8_t* ptl = r1 + 4 * sx;
      const uint8_t* ptr = r1 + 4 * sx2;
      const uint8_t* pbl = r2 + 4 * sx;
      const uint8_t* pbr = r2 + 4 * sx2;
      for (int c = 0; c < 4; ++c)
        d[c] = uint8_t((tl * ptl[c] + tr * ptr[c] + bl * pbl[c] + br * pbr[c]) >> 15);
    }
  }
}

void BmpShrinkSmooth(TBitmap32& src, TBitmap32& dst, int32_t width) {
  if (src.Empty() || width <= 0 || src.PixelFormat() != pf32bit) return;
  // BMPSHARPEN_PENDING
  auto heightFor = [&](int32_t w) {
    return std::max(1, FastRound(float(double(w) * src.Height() / src.Width())));
  };
  dst.SetPixelFormat(pf32bit);
  // Halfway between the source and the target; the second and third passes
  // keep that width and only smooth.
  const int32_t w1 = std::max(1, FastRound(float((src.Width() - width) / 2.0 + width)));
  for (int pass = 0; pass < 3; ++pass) {
    dst.SetSize(w1, heightFor(w1));
    BmpResampleBilinear(src, dst);
    src = dst;
  }
  src = dst;
  dst.SetSize(width, heightFor(width));
  BmpResampleBilinear(src, dst);
}
