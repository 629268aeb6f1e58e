// The print preview: one photo on its paper with border, fit, crop window,
// colour adjustments, retouch, date and text stamps, scaled into a square.
// The geometry is LayoutPrint's; the small pictures are the thumbnail maker's.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "imaging/bitmap32_ops.h"
#include "imaging/jpeg_date_text.h"
#include "imaging/tone_effects.h"
#include "photos/dsp_effect.h"
#include "platform/canvas.h"

using namespace xTypes_Photo;

namespace {

// Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
// NaN and infinity give 0, and the clamp comes before the cast because converting a double outside
// the int32_t range is undefined.
int32_t Nearest(double x) {
  if (!std::isfinite(x)) return 0;
  x = std::nearbyint(x);
  return static_cast<int32_t>(std::clamp(x, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

// The small picture made at exactly this size; a photo that cannot be read
// gives a white one.
void EnsureSize(TBitmap32& bmp, int32_t w, int32_t h) {
  // A picture that already fits passes through untouched; any other is replaced whole, so its
  // contents are lost, not scaled.
  if (bmp.Width() == w && bmp.Height() == h && bmp.PixelFormat() == pf32bit) return;
  bmp = TBitmap32(std::max(w, 0), std::max(h, 0), pf32bit);
  std::fill(bmp.Pixels32(), bmp.Pixels32() + static_cast<size_t>(bmp.Width()) * bmp.Height(), 0xFFFFFFFFu);
}

// The canvas's exclusive edges for the routines that take inclusive ones.
TRect Inclusive(const TRect& r) { return {r.Left, r.Top, r.Right - 1, r.Bottom - 1}; }

}  // namespace

// Puts the text in the lower right corner, sized from the area. For 600 x 400, dx is 576, dy is
// 384 and the letters are 4% of 384, 15 pixels high.
void TDSP_Effect::DrawDateStamp(TBitmap32& bitmap, const TRect& area, const std::string& text) {
  int32_t dx = Nearest(std::abs(area.Width()) * 0.96), dy = Nearest(std::abs(area.Height()) * 0.96);
  int32_t height = Nearest(std::min(dx, dy) * 0.04);
  // Height 0 would ask for the font's default size.
  if (height <= 0) return;
  TCanvas c(bitmap.View());
  c.Font.Name = "Arial";
  c.Font.Style = fsBold;
  // A negative height asks for the character height; a positive one would include the font's
  // internal leading and give smaller letters.
  c.Font.Height = -height;
  c.Brush.Style = bsClear;
  const std::string s = text + " ";
  TSize ext = c.TextExtent(s);
  // The extent includes the trailing blank, which keeps the last character clear of the 96% line.
  int32_t x = area.Left + dx - ext.cx, y = area.Top + dy - ext.cy;
  c.Font.Color = clBlack;
  c.TextOut(x, y, s);
  // The white copy goes on last, two pixels up and left, so the black one shows as a shadow and
  // the date stays readable on light and dark pictures.
  c.Font.Color = clWhite;
  c.TextOut(x - 2, y - 2, s);
}

// Lays out the print, then draws one of three ways: unscaled fit, crop window, or whole picture on
// the paper. All three share makeSmall, balance and dateIn, though the unscaled fit draws no date.
void TDSP_Effect::RenderPreview(const TInput& input, TBitmap32& preview, TRetouchType retouch, TPhoto_Date date,
                                int32_t side, int32_t size, TBorderStyle borderStyle, int32_t borderWidth,
                                TColor borderColor, TFullStyle fit, const TRatio& center, int32_t& dpi,
                                TImgDBEntry& entry, int16_t& cursor, TRect& cutRect, TRect& innerRect,
                                uint32_t baseCMYD, uint32_t itemCMYD, TColor background, TMetaTagRec& stamps,
                                bool outline) {
  if (size == 0) size = ps04x06;
  TPoint picture;
  // For a file the pixel size is read and stored in the entry; for other kinds the caller must
  // have filled entry.PixelSize already.
  if (input.Kind == 0) {
    UprightImageSize(input.FileName, picture);
    entry.PixelSize = picture;
  } else {
    picture = entry.PixelSize;
  }
  // The product is taken in 64 bits so that large sizes cannot overflow. On this return the
  // preview and the output rectangles keep their old values.
  if (static_cast<int64_t>(picture.X) * picture.Y <= 0 || side <= 0) return;
  if (borderStyle == bsBorderNo) borderWidth = 0;

  TPrintLayout lay;
  lay.Dpi = dpi;
  lay.InnerRect = innerRect;
  LayoutPrint(picture, side, size, dpi, borderStyle, borderWidth, fit, lay);
  cutRect = lay.CutRect;
  innerRect = lay.InnerRect;

  preview = TBitmap32(side, side, pf32bit);
  {
    TCanvas c(preview.View());
    c.Brush.Color = background;
    c.Pen.Style = psClear;
    c.FillRect(TRect{0, 0, side, side});
  }

  // The small picture, made at the preview's own scale.
  auto makeSmall = [&](int32_t w, int32_t h, TBitmap32& out) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    TPoint want{w, h};
    if (input.Kind == 0)
      MakeThumbnail(input.FileName, out, retouch, side, 1, want, entry, tsRatio);
    else if (input.Bitmap)
      MakeThumbnailFromBitmap(*input.Bitmap, out, retouch, side, 1, want, entry);
    EnsureSize(out, w, h);
  };
  auto balance = [&](const TRect& r) { ColorBalanceRect(&preview, r, baseCMYD, itemCMYD, 0); };
  auto dateIn = [&](const TRect& r) {
    if (date == dtDateOn) DrawDateStamp(preview, r, GetJpegDateText(input.FileName, 1));
  };

  if (fit == fsNoResize) {
    TPoint print = GetSizePixelsFor(picture, size);
    TPoint box = FitAspect(TPoint{side, side}, print);
    TRect paper{(side - box.X) / 2, (side - box.Y) / 2, 0, 0};
    paper.Right = paper.Left + box.X;
    paper.Bottom = paper.Top + box.Y;
    // Scales the picture as the paper was scaled. A 900 x 600 photo on 4x6 (1795 x 1205 at 300
    // dpi) with a box 400 wide gives 201 x 134.
    int32_t pw = print.X > 0 ? Nearest(static_cast<double>(picture.X) * box.X / print.X) : 0;
    int32_t ph = Nearest(static_cast<double>(picture.Y) * pw / picture.X);
    TBitmap32 small;
    makeSmall(pw, ph, small);
    TRect at{(side - small.Width()) / 2, (side - small.Height()) / 2, 0, 0};
    at.Right = at.Left + small.Width();
    at.Bottom = at.Top + small.Height();
    {
      TCanvas c(preview.View());
      c.Draw(at.Left, at.Top, small.View());
    }
    balance(at);
    {
      TCanvas c(preview.View());
      c.Pen.Color = clRed;
      c.Brush.Style = bsClear;
      c.Rectangle(paper);
    }
    dpi = 10;
  } else if (lay.CutRect.Right + lay.CutRect.Bottom != 0) {
    // The crop window moves by a fraction of the spare length: with Right 60 and center.X 0.5 it
    // shifts 30 pixels. Paper and inner rectangle shift together, so the border keeps its width.
    TPoint offset{static_cast<int32_t>(lay.CutRect.Right * center.X),
                  static_cast<int32_t>(lay.CutRect.Bottom * center.Y)};
    TRect paper = OffsetRectBy(offset, lay.PaperRect);
    innerRect = OffsetRectBy(offset, lay.InnerRect);
    const TRect& pr = lay.PictureRect;
    TBitmap32 small;
    makeSmall(pr.Width(), pr.Height(), small);
    // The copy is lightened and hatched to mark what is cut away; small stays clean for the part
    // that prints.
    TBitmap32 shade = small;
    HighlightRect(&shade, Inclusive(TRect{0, 0, shade.Width(), shade.Height()}));
    {
      TCanvas c(shade.View());
      c.Pen.Color = clSilver;
      // Each line joins (n, 0) to (0, n), so n must reach twice the side to cover the far corner
      // of a square.
      for (int32_t n = 3; n <= 2 * side; n += 3) {
        c.MoveTo(n, 0);
        c.LineTo(0, n);
      }
    }
    {
      TCanvas c(preview.View());
      c.Draw(pr.Left, pr.Top, shade.View());
      c.Pen.Color = clRed;
      c.Brush.Color = borderColor;
      c.Rectangle(paper);
      // Drawn after the filled paper, which would otherwise hide it. The source starts at the same
      // offset as the window, so the picture appears to stand still while the window moves over
      // it.
      c.CopyRect(innerRect, small.View(),
                 TRect{offset.X, offset.Y, offset.X + innerRect.Width(), offset.Y + innerRect.Height()});
    }
    // The colour change comes before the date, so the stamp keeps its pure black and white.
    balance(innerRect);
    dateIn(innerRect);
    if (borderStyle == bsBorderYes) {
      DrawDottedRect(&preview, Inclusive(innerRect), clSilver);
    } else if (outline) {
      TCanvas c(preview.View());
      c.Pen.Color = clRed;
      c.Brush.Style = bsClear;
      c.Rectangle(innerRect);
    }
    cursor = -22;
  } else {
    {
      TCanvas c(preview.View());
      if (borderStyle == bsBorderYes) {
        c.Brush.Color = borderColor;
        c.FillRect(lay.PaperRect);
      } else {
        c.Pen.Color = clWhite;
        c.Brush.Color = clWhite;
        c.Rectangle(lay.PaperRect);
      }
    }
    const TRect& pr = lay.PictureRect;
    TBitmap32 small;
    makeSmall(pr.Width(), pr.Height(), small);
    {
      TCanvas c(preview.View());
      c.Draw(pr.Left, pr.Top, small.View());
    }
    balance(pr);
    dateIn(pr);
    {
      TCanvas c(preview.View());
      // The frame is drawn last with a clear brush because the picture may reach the paper's edge
      // and cover an earlier one.
      c.Pen.Color = clRed;
      c.Brush.Style = bsClear;
      c.Rectangle(lay.PaperRect);
    }
    if (borderStyle == bsBorderYes) DrawDottedRect(&preview, Inclusive(innerRect), clSilver);
    cursor = 0;
  }

  if (fit != fsNoResize) dpi = lay.Dpi;
  // A record handed in may claim more blocks than it holds.
  stamps.Count = std::clamp<int32_t>(stamps.Count, 0, 4);
  if (stamps.Count > 0) {
    TCanvas c(preview.View());
    DrawMetaTags(c, innerRect, stamps);
  }
  // Must stay the last step: it makes everything drawn above opaque, whatever alpha the drawing
  // left behind.
  SetBitmapAlpha(&preview, 255);
}
