/*
 * Turns bitmap resources into TBitmap32 pictures and cuts or draws parts of them for the skinned
 * controls. Frames of a strip are located with FrameRect and drawn with DrawPartAlpha, which needs
 * a 32-bit source; As32WithAlpha prepares other formats.
 */
#include "controls/skin_pictures.h"

#include <algorithm>
#include <cstring>

#include "imaging/bitmap32_ops.h"
#include "platform/resources.h"

bool LoadSkinBitmap(const std::string& name, TBitmap32& bmp, TPixelFormat format) {
  TResourcePicture pic;
  if (!LoadResourcePicture(RT_BITMAP, name, pic)) {
    bmp = TBitmap32();
    return false;
  }
  TBitmap32 out(pic.Width, pic.Height, pf32bit);
  // Copied row by row: the resource pixels are packed at Width * 4 bytes, while the bitmap is
  // addressed through its own scan lines.
  for (int32_t y = 0; y < pic.Height; ++y)
    std::memcpy(out.ScanLine(y), pic.Pixels.data() + static_cast<size_t>(y) * pic.Width * 4,
                static_cast<size_t>(pic.Width) * 4);
  if (format != pf32bit) out.SetPixelFormat(format);
  bmp = std::move(out);
  return true;
}

TBitmap32 As32WithAlpha(const TBitmap32& src) {
  TBitmap32 out = src;
  if (out.PixelFormat() != pf32bit) {
    out.SetPixelFormat(pf32bit);
    SetBitmapAlpha(&out, 255);
  }
  return out;
}

void DrawPartAlpha(TBitmap32& dst, int32_t x, int32_t y, const TBitmap32& src, const TRect& part, uint8_t alpha) {
  const TRect r{std::max(0, part.Left), std::max(0, part.Top), std::min(src.Width(), part.Right),
                std::min(src.Height(), part.Bottom)};
  // An area outside the picture, or a source that is not 32-bit, draws nothing.
  if (r.Right <= r.Left || r.Bottom <= r.Top || src.PixelFormat() != pf32bit) return;
  TBitmap32 piece(r.Right - r.Left, r.Bottom - r.Top, pf32bit);
  for (int32_t row = 0; row < piece.Height(); ++row)
    std::memcpy(piece.ScanLine(row), src.ScanLine(r.Top + row) + static_cast<size_t>(r.Left) * 4,
                static_cast<size_t>(piece.Width()) * 4);
  DrawBitmapAlpha(&dst, x, y, &piece, alpha);
}

TRect FrameRect(const TBitmap32& strip, int32_t index, int32_t frameCount) {
  // A strip 40 high with 4 frames gives h = 10, so index 2 covers rows 20 to 30. A frameCount of 0
  // or less takes the full height as one frame.
  const int32_t h = frameCount > 0 ? strip.Height() / frameCount : strip.Height();
  return TRect{0, index * h, strip.Width(), index * h + h};
}
