/*
 * Creates, resizes, crops, fills and blends bitmaps, mostly as 32-bit pixels. Helpers that change
 * a caller's picture either convert it in place through ForceBitmap32 or leave it alone when its
 * format differs. Whole-picture work treats the pixels as one run, since 32-bit rows have no gaps;
 * work on a rectangle clips it first and goes row by row through ScanLine, because rows are stored
 * bottom-up. Null bitmap pointers are ignored.
 */
#include "imaging/bitmap32_ops.h"

#include <algorithm>
#include <cstring>

#include "imaging/pixel_primitives.h"
#include "imaging/transform_draw.h"

namespace {
constexpr std::array<int32_t, 256> MakeDim70Table() {
  std::array<int32_t, 256> t{};
  // Integer division rounds down, so 255 becomes 178 and 1 becomes 0.
  for (int32_t i = 0; i < 256; ++i) t[i] = i * 7 / 10;
  return t;
}

// In bands on kept threads: a page at print resolution is tens of megabytes.
void FillAll(TBitmap32& bmp, uint32_t value) {
  if (bmp.Empty()) return;
  uint32_t* px = bmp.Pixels32();
  // The bands are counted in bytes, hence the division by 4 to get back to pixels. The caller must
  // pass a 32-bit bitmap.
  ForByteBands(size_t(bmp.Width()) * size_t(bmp.Height()) * 4,
               [&](size_t at, size_t end) { FillPixels32(px + at / 4, int32_t((end - at) / 4), value); });
}
}  // namespace

// Built at compile time, so it is ready before any static object is constructed.
constexpr std::array<int32_t, 256> Dim70Table = MakeDim70Table();

// Centres the largest rectangle of the given aspect inside the area less its margin. For area 200
// x 100, margin 10 and aspect 3 x 2 the inner box is 180 x 80; r1 0.44 is below r2 0.67, so height
// limits: hh 40, hw 60, giving 40, 10, 160, 90.
TRect FitAspectRect(TPoint area, TPoint aspect, int32_t margin) {
  const float innerW = static_cast<float>(area.X - 2 * margin);
  const float innerH = static_cast<float>(area.Y - 2 * margin);
  const float r1 = innerH / innerW;
  const float r2 = static_cast<float>(aspect.Y) / static_cast<float>(aspect.X);
  float hw, hh;
  // The inner box is relatively taller than the aspect, so the width is the limit.
  if (r1 > r2) {
    hw = innerW / 2;
    hh = hw * r2;
  } else {
    hh = innerH / 2;
    hw = hh / r2;
  }
  const double cx = area.X / 2.0, cy = area.Y / 2.0;
  auto round = [](double v) { return FastRound(static_cast<float>(v)); };
  return TRect{round(cx - hw), round(cy - hh), round(cx + hw), round(cy + hh)};
}

void SetGreyPalette8(TBitmap32* bmp, int32_t width, int32_t height) {
  if (!bmp) return;
  if (bmp->PixelFormat() != pf8bit) bmp->SetPixelFormat(pf8bit);
  // Needed for a bitmap that was already 8-bit and may carry another palette; SetSize then takes
  // the palette along.
  bmp->SetGreyPalette();
  bmp->SetSize(width, height);
}

void NewBitmap32Default(std::unique_ptr<TBitmap32>& bmp) {
  bmp = std::make_unique<TBitmap32>(12, 12, pf32bit);
}

void NewBitmap32(std::unique_ptr<TBitmap32>& bmp, int32_t width, int32_t height) {
  // The new bitmap is built before the old one is freed, so a failed allocation leaves the old one
  // in place.
  bmp = std::make_unique<TBitmap32>(width, height, pf32bit);
}

void NewBitmap32Filled(std::unique_ptr<TBitmap32>& bmp, int32_t width, int32_t height, uint32_t value) {
  NewBitmap32(bmp, width, height);
  FillAll(*bmp, value);
}

void SetBitmap32Size(TBitmap32* bmp, int32_t width, int32_t height) {
  if (!ForceBitmap32(bmp)) return;
  // Pixels in the overlapping top-left part survive; added ones are zero.
  if (bmp->Width() != width || bmp->Height() != height) bmp->SetSize(width, height);
}

void ResetBitmap32(TBitmap32* bmp, int32_t width, int32_t height, uint32_t value) {
  if (!bmp) return;
  SetBitmap32Size(bmp, width, height);
  FillAll(*bmp, value);
}

void FreeBitmap(std::unique_ptr<TBitmap32>& bmp) { bmp.reset(); }

// False only for null. A conversion sets alpha to 0 and moves the pixels to a new block, so row
// pointers taken earlier become invalid.
bool ForceBitmap32(TBitmap32* bmp) {
  if (!bmp) return false;
  if (bmp->PixelFormat() != pf32bit) bmp->SetPixelFormat(pf32bit);
  return bmp->PixelFormat() == pf32bit;
}

// The parts of rect outside src come out as zero pixels, and an empty rect leaves dst as it was.
// The result is built apart and moved in last, so src and dst may be the same bitmap.
void CropBitmap(TBitmap32* src, const TRect& rect, TBitmap32* dst) {
  if (!src || !dst) return;
  const int32_t w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
  if (w <= 0 || h <= 0) return;
  TBitmap32 converted;
  const TBitmap32* from = src;
  if (src->PixelFormat() != pf32bit) {
    converted = *src;
    converted.SetPixelFormat(pf32bit);
    from = &converted;
  }
  TBitmap32 out(w, h, pf32bit);
  const int32_t x0 = std::max(rect.Left, 0), x1 = std::min(rect.Right, from->Width());
  const int32_t y0 = std::max(rect.Top, 0), y1 = std::min(rect.Bottom, from->Height());
  // Without this test a rect beside the picture would give a negative width, which turns into a
  // huge size_t in memcpy.
  if (x0 < x1) {
    for (int32_t y = y0; y < y1; ++y)
      std::memcpy(out.ScanLine(y - rect.Top) + 4 * size_t(x0 - rect.Left), from->ScanLine(y) + 4 * size_t(x0),
                  4 * size_t(x1 - x0));
  }
  *dst = std::move(out);
}

// Right and bottom are exclusive.
void FillRect32(TBitmap32* bmp, const TRect& rect, uint32_t value) {
  if (!bmp || bmp->Empty()) return;
  ForceBitmap32(bmp);
  const int32_t x0 = std::max(rect.Left, 0), x1 = std::min(rect.Right, bmp->Width());
  const int32_t y0 = std::max(rect.Top, 0), y1 = std::min(rect.Bottom, bmp->Height());
  if (x0 >= x1) return;
  for (int32_t y = y0; y < y1; ++y)
    FillPixels32(reinterpret_cast<uint32_t*>(bmp->ScanLine(y)) + x0, x1 - x0, value);
}

void SetBitmapAlpha(TBitmap32* bmp, uint8_t alpha) {
  if (!ForceBitmap32(bmp) || bmp->Empty()) return;
  // The size limit of a bitmap, 2^31 bytes, keeps this pixel count inside int32.
  SetAlphaPixels32(bmp->Pixels32(), alpha, bmp->Width() * bmp->Height());
}

// Turns a grey mask into one colour whose alpha is the mask level, read from the green byte. The
// alpha of pixel itself is dropped: mask 0x00808080 with pixel 0xFF102030 gives 0x80102030.
void ColorizeMask(TBitmap32* bmp, uint32_t pixel) {
  if (!ForceBitmap32(bmp) || bmp->Empty()) return;
  uint32_t* p = bmp->Pixels32();
  const uint32_t colour = pixel & 0x00FFFFFFu;
  const int32_t n = bmp->Width() * bmp->Height();
  for (int32_t i = 0; i < n; ++i) p[i] = colour | ((p[i] & 0x0000FF00u) << 16);
}

// Dims a frame one pixel wide to 70 % and keeps alpha.
void DarkenBorder(TBitmap32* bmp) {
  if (!bmp || bmp->Empty() || bmp->PixelFormat() != pf32bit) return;
  auto dim = [](uint32_t& p) {
    p = (p & 0xFF000000u) | (uint32_t(Dim70Table[(p >> 16) & 0xFF]) << 16) |
        (uint32_t(Dim70Table[(p >> 8) & 0xFF]) << 8) | uint32_t(Dim70Table[p & 0xFF]);
  };
  const int32_t w = bmp->Width(), h = bmp->Height();
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(bmp->ScanLine(y));
    if (y == 0 || y == h - 1) {
      for (int32_t x = 0; x < w; ++x) dim(row[x]);
    } else {
      dim(row[0]);
      // A picture one column wide would otherwise be dimmed twice.
      if (w > 1) dim(row[w - 1]);
    }
  }
}

void DrawBitmapAlpha(TBitmap32* dst, int32_t x, int32_t y, const TBitmap32* src, uint8_t alpha) {
  if (!dst || !src || alpha == 0 || dst->Empty() || src->Empty()) return;
  if (dst->PixelFormat() != pf32bit || src->PixelFormat() != pf32bit) return;
  TRect r;
  // Both rectangles have inclusive edges here, hence the - 1 and the + 1 in count.
  if (!IntersectRectIncl(TRect{x, y, x + src->Width() - 1, y + src->Height() - 1},
                         TRect{0, 0, dst->Width() - 1, dst->Height() - 1}, r))
    return;
  const int32_t count = r.Right - r.Left + 1;
  // Source columns cut off at the left: with x = -3 and a source 10 wide on a wider target, srcX
  // is 3 and count 7.
  const int32_t srcX = std::max(-x, 0);
  for (int32_t row = r.Top; row <= r.Bottom; ++row) {
    uint32_t* d = reinterpret_cast<uint32_t*>(dst->ScanLine(row)) + r.Left;
    const uint32_t* s = reinterpret_cast<const uint32_t*>(src->ScanLine(row - y)) + srcX;
    MixLineMasterAlpha(d, s, count, alpha);
  }
}

void BlendColorRect(TBitmap32* bmp, const TRect& rect, TColor color) {
  if (!bmp || bmp->Empty()) return;
  TRect r;
  // Tested before the conversion, so a rectangle that misses the picture leaves its format
  // unchanged.
  if (!IntersectRectIncl(rect, TRect{0, 0, bmp->Width(), bmp->Height()}, r)) return;
  ForceBitmap32(bmp);
  // Right and bottom edges are exclusive, as for the canvas clip rectangle
  // the callers pass; the whole rectangle is shaded.
  const int32_t x1 = std::min(r.Right, bmp->Width()), y1 = std::min(r.Bottom, bmp->Height());
  // Clipping can leave no columns, and the count passed below must be positive.
  if (r.Left >= x1) return;
  const uint32_t pixel = SwapRB(color);
  for (int32_t y = r.Top; y < y1; ++y)
    MixColorPixels32(reinterpret_cast<uint32_t*>(bmp->ScanLine(y)) + r.Left, pixel, x1 - r.Left);
}
