/*
 * Shows a JPEG scaled to fit, with a crop frame of a set ratio over it that slides along one axis,
 * and saves the framed part from the full-size file. Loading, setters and dragging change state
 * and call Refresh; Paint then renders into a back buffer, and Render has Layout place picture and
 * frame. The frame's place is kept as FramePos, a share from 0 to 1 of the free space, so it
 * survives resizing. SaveCrop turns the screen rectangles into fractions and applies them to a
 * fresh decode.
 */
#include "app/tools/trim_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "imaging/bitmap32_ops.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_info.h"
#include "platform/resources.h"

namespace {

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t Round(double v) { return static_cast<int32_t>(std::nearbyint(v)); }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// Finds the largest rectangle of the given proportions centred in the area. Area 400 x 200 with
// aspect 1 x 1: r is 1 and 200 / 400 is below it, so height limits; size is 200 x 200 and the
// rectangle runs from 100 to 300 across. An aspect without width counts as square, and an area
// without width takes the second branch, which avoids dividing by it.
TFRect FitAspectFRect(TFPoint area, TFPoint aspect, TFPoint& size) {
  float hw, hh;
  const float r = aspect.X > 0 ? aspect.Y / aspect.X : 1.0f;
  if (area.X > 0 && area.Y / area.X <= r) {
    hh = area.Y / 2;
    hw = hh / r;
  } else {
    hw = area.X / 2;
    hh = hw * r;
  }
  size = TFPoint{2 * hw, 2 * hh};
  const float cx = area.X / 2, cy = area.Y / 2;
  return TFRect{cx - hw, cy - hh, cx + hw, cy + hh};
}

TTrimBox::TTrimBox(TComponent* AOwner) : TCustomControl(AOwner) {
  // The base version is called because the override would also ask for a refresh, which the
  // constructor does once at its end.
  TControl::SetColor(clWhite);
  FPicture = TBitmap32(100, 100, pf32bit);
  for (int32_t y = 0; y < 100; ++y) std::fill_n(reinterpret_cast<uint32_t*>(FPicture.ScanLine(y)), 100, 0xFFFAFAFAu);
  TResourcePicture pic;
  if (LoadResourcePicture("PNGIMAGE", "TrimBoxHelp", pic)) {
    FHelpPicture = TBitmap32(pic.Width, pic.Height, pf32bit);
    // Copied row by row: the source rows are packed at Width * 4 bytes, while the bitmap's rows
    // are found through ScanLine.
    for (int32_t y = 0; y < pic.Height; ++y)
      std::memcpy(FHelpPicture.ScanLine(y), pic.Pixels.data() + size_t(y) * pic.Width * 4, size_t(pic.Width) * 4);
  }
  Refresh(1);
}

TTrimBox::~TTrimBox() { BeginDestroy(); }

// The ratio is width over height; zero, negative values and NaN fall back to a square.
void TTrimBox::SetTrimRatio(float ratio) {
  FTrimRatio = ratio > 0 ? ratio : 1.0f;
  Refresh(1);
}

void TTrimBox::SetUIMargin(int32_t margin) {
  FUIMargin = std::max(0, margin);
  Refresh(1);
}

void TTrimBox::SetUILineColor(TColor color) {
  FUILineColor = color;
  Refresh(1);
}

void TTrimBox::SetUILineWidth(int32_t width) {
  FUILineWidth = std::max(1, width);
  Refresh(1);
}

void TTrimBox::SetColor(TColor color) {
  TControl::SetColor(color);
  Refresh(1);
}

// The dirty mark comes first, so that a Repaint, which draws at once for 0, already renders anew;
// other values leave the drawing to a later paint.
void TTrimBox::Refresh(int how) {
  FDirty = true;
  if (how == 0) Repaint();
  else Invalidate();
}

bool TTrimBox::LoadPicture(const std::string& fileName) {
  // Cleared before anything can fail: after a failed load the previous picture may still be shown,
  // but SaveCrop refuses.
  FFileName.clear();
  TJpegTInfo info;
  if (!ReadJpegInfo(fileName, info, 0) || info.Width <= 0 || info.Height <= 0) return false;
  TFPoint fitted;
  // The header's size is enough to work out the display size, so the decode can aim at that. With
  // 400 x 300 free and a photo of 4000 x 2000, the fit is 400 x 200 and 400 is requested.
  FitAspectFRect(TFPoint{float(Width() - 2 * FUIMargin), float(Height() - 2 * FUIMargin)},
                 TFPoint{float(info.Width), float(info.Height)}, fitted);
  TBitmap32 bmp;
  if (!LoadJpegFileScaled(bmp, fileName, std::max(1, Round(std::max(fitted.X, fitted.Y))), 0)) return false;
  if (bmp.PixelFormat() != pf32bit) {
    bmp.SetPixelFormat(pf32bit);
    // The picture is drawn through its alpha channel, so converted pixels must be made opaque.
    SetBitmapAlpha(&bmp, 255);
  }
  // State changes only from here on, once decoding has succeeded. FramePos is kept, so the next
  // photo starts with the frame where the last one had it.
  FPicture = std::move(bmp);
  TrimLayout.Loaded = true;
  TrimLayout.FullSize = TPoint{info.Width, info.Height};
  FFileName = fileName;
  Refresh(1);
  return true;
}

// The picture itself stays in memory; with Loaded false, Render draws the help picture instead.
void TTrimBox::Clear() {
  TrimLayout.FramePos = 0.5f;
  TrimLayout.Loaded = false;
  TrimLayout.FullSize = TPoint{100, 100};
  FFileName.clear();
  Refresh(1);
}

void TTrimBox::Layout() {
  TTrimLayout& l = TrimLayout;
  TFPoint p;
  TFRect a = FitAspectFRect(TFPoint{float(Width() - 2 * FUIMargin), float(Height() - 2 * FUIMargin)},
                            TFPoint{float(FPicture.Width()), float(FPicture.Height())}, p);
  // The fit was computed from the corner of the area inside the margin, so it is shifted back into
  // control coordinates.
  l.PicArea = TFRect{a.Left + FUIMargin, a.Top + FUIMargin, a.Right + FUIMargin, a.Bottom + FUIMargin};
  TFPoint f;
  FitAspectFRect(p, TFPoint{FTrimRatio, 1}, f);
  // The frame slides along the axis with more room left; a tie goes to vertical. Picture 400 x 200
  // at ratio 1: the frame is 200 x 200, slack is 200 across, and FramePos 0.5 puts its left edge
  // 100 px into the picture.
  if (std::fabs(p.X - f.X) <= std::fabs(p.Y - f.Y)) {
    l.SlideVertical = true;
    l.Slack = p.Y - f.Y;
    l.FrameRect = TFRect{l.PicArea.Left, l.PicArea.Top + l.Slack * l.FramePos, l.PicArea.Right,
                         l.PicArea.Top + f.Y + l.Slack * l.FramePos};
  } else {
    l.SlideVertical = false;
    l.Slack = p.X - f.X;
    l.FrameRect = TFRect{l.PicArea.Left + l.Slack * l.FramePos, l.PicArea.Top,
                         l.PicArea.Left + f.X + l.Slack * l.FramePos, l.PicArea.Bottom};
  }
}

void TTrimBox::Render() {
  const int32_t w = std::max(1, Width()), h = std::max(1, Height());
  if (FBackBuffer.Width() != w || FBackBuffer.Height() != h) FBackBuffer = TBitmap32(w, h, pf32bit);
  // TColor and the bitmap hold red and blue in opposite places; the alpha byte makes the
  // background opaque.
  const uint32_t back = SwapRB(Color()) | 0xFF000000u;
  for (int32_t y = 0; y < h; ++y) std::fill_n(reinterpret_cast<uint32_t*>(FBackBuffer.ScanLine(y)), w, back);
  if (!TrimLayout.Loaded) {
    if (!FHelpPicture.Empty())
      DrawBitmapAlpha(&FBackBuffer, Round((w - FHelpPicture.Width()) / 2.0), Round((h - FHelpPicture.Height()) / 2.0),
                      &FHelpPicture, 255);
    return;
  }
  Layout();
  DrawBitmapAlpha(&FBackBuffer, Round(TrimLayout.PicArea.Left), Round(TrimLayout.PicArea.Top), &FPicture, 255);
  TCanvas c(FBackBuffer.View());
  // A clear brush leaves the picture visible inside the frame's outline.
  c.Brush.Style = bsClear;
  c.Pen.Color = FUILineColor;
  c.Pen.Width = FUILineWidth;
  const TFRect& f = TrimLayout.FrameRect;
  c.Rectangle(TRect{Round(f.Left), Round(f.Top), Round(f.Right), Round(f.Bottom)});
  c.Flush();
}

void TTrimBox::Paint() {
  // The size is compared as well, with the same minimum of 1 as in Render, so the buffer matches
  // the control even if no refresh came.
  if (FDirty || FBackBuffer.Width() != std::max(1, Width()) || FBackBuffer.Height() != std::max(1, Height())) Render();
  FDirty = false;
  // Called at each paint, including those that reuse the buffer without rendering.
  if (OnTrimDraw) OnTrimDraw(FBackBuffer);
  Canvas().Draw(0, 0, FBackBuffer.View());
}

void TTrimBox::Resize() {
  Refresh(1);
  TCustomControl::Resize();
}

bool TTrimBox::PtInFrame(int32_t x, int32_t y) const {
  const TFRect& f = TrimLayout.FrameRect;
  return f.Left <= x && x <= f.Right && f.Top <= y && y <= f.Bottom;
}

// The target must be another file than the loaded one, because it is removed before the source is
// decoded. False means that nothing was loaded, the decode or the write failed, or the crop came
// out empty.
bool TTrimBox::SaveCrop(const std::string& fileName) {
  if (!TrimLayout.Loaded || FFileName.empty()) return false;
  // A stale file must never stand for a failed write.
  std::error_code ec;
  std::filesystem::remove(fileName, ec);
  TBitmap32 full;
  if (!LoadJpegFile(full, FFileName, 0, 0) || full.Empty()) return false;
  // Settings may have changed since the last paint, so the rectangles are computed afresh.
  Layout();
  const TTrimLayout& l = TrimLayout;
  const float pw = l.PicArea.Right - l.PicArea.Left, ph = l.PicArea.Bottom - l.PicArea.Top;
  const float fw = l.FrameRect.Right - l.FrameRect.Left, fh = l.FrameRect.Bottom - l.FrameRect.Top;
  if (pw <= 0 || ph <= 0) return false;
  // Screen positions become shares of the picture: a frame 200 wide, starting 100 into a picture
  // 400 wide, gives 0.25 to 0.75, which is 1000 to 3000 in a file 4000 wide.
  const float x0 = Clamp01((l.FrameRect.Left - l.PicArea.Left) / pw), y0 = Clamp01((l.FrameRect.Top - l.PicArea.Top) / ph);
  const float x1 = Clamp01(fw / pw + x0), y1 = Clamp01(fh / ph + y0);
  // The decoded picture stands upright after its orientation tag, so the
  // fractions apply to its own size, not the header's.
  const int32_t W = full.Width(), H = full.Height();
  const TRect r{std::clamp(Round(x0 * W), 0, W), std::clamp(Round(y0 * H), 0, H), std::clamp(Round(x1 * W), 0, W),
                std::clamp(Round(y1 * H), 0, H)};
  if (r.Right <= r.Left || r.Bottom <= r.Top) return false;
  TBitmap32 cut;
  CropBitmap(&full, r, &cut);
  return SaveJpegFile(&cut, fileName, 98);
}

// A drag starts with any button and anywhere in the control, not just inside the frame. The
// starting FramePos is stored so that moves are measured from it.
void TTrimBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (CanFocus()) SetFocus();
  FDragging = true;
  FDownPoint = FCurPoint = TPoint{X, Y};
  FDownFramePos = TrimLayout.FramePos;
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TTrimBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  SetCursor(TrimLayout.Loaded && PtInFrame(X, Y) ? crHandPoint : crDefault);
  if (FDragging) {
    FCurPoint = TPoint{X, Y};
    const float slack = TrimLayout.Slack;
    // With no slack the frame already fills the picture; the test also prevents a division by
    // zero.
    if (slack > 0) {
      // Pixels moved become a share of the slack: 50 px at a slack of 200 adds 0.25, so 0.5
      // becomes 0.75. Measuring from the press point keeps rounding from building up over many
      // moves.
      const float d = TrimLayout.SlideVertical ? (Y - FDownPoint.Y) / slack : (X - FDownPoint.X) / slack;
      TrimLayout.FramePos = Clamp01(FDownFramePos + d);
      Refresh(1);
    }
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TTrimBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  FDragging = false;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}
