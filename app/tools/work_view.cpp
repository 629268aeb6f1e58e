/*
 * Keeps the full-size photo in Working and shows it fitted into the control, with a leg-stretching
 * tool or a crop window on top depending on the mode. Changes go through Refresh, which marks the
 * back buffer dirty; the next Paint runs Render, where Layout sets FPicRect, Rescale brings
 * FDisplay to that size and the mode draws its lines or frame. The mouse code works in screen
 * pixels but stores lines and window as fractions of the shown picture. Saving and the final
 * stretch apply those fractions to Working, not to the display copy. FPicRect must be laid out
 * before a crop is saved.
 */
#include "app/tools/work_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "imaging/auto_enhance.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_reader.h"
#include "imaging/resample.h"
#include "platform/resources.h"

namespace {

int32_t Round(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

bool Exists(const std::string& fileName) {
  std::error_code ec;
  return std::filesystem::is_regular_file(fileName, ec);
}

TBitmap32 Opaque32(const TBitmap32& src) {
  TBitmap32 out = src;
  if (out.PixelFormat() != pf32bit) out.SetPixelFormat(pf32bit);
  SetBitmapAlpha(&out, 255);
  return out;
}

// On failure bmp stays as it was, so an absent marker remains empty, and the drawing code tests
// for that. The source rows are packed without padding, while ScanLine decides where each target
// row lies, hence the copy row by row.
bool LoadMarker(const char* name, TBitmap32& bmp) {
  TResourcePicture pic;
  if (!LoadResourcePicture("PNGIMAGE", name, pic)) return false;
  TBitmap32 out(pic.Width, pic.Height, pf32bit);
  for (int32_t y = 0; y < pic.Height; ++y)
    std::memcpy(out.ScanLine(y), pic.Pixels.data() + static_cast<size_t>(y) * pic.Width * 4,
                static_cast<size_t>(pic.Width) * 4);
  bmp = std::move(out);
  return true;
}

// Rows [from, to) of src into a bitmap of their own.
TBitmap32 Rows(const TBitmap32& src, int32_t from, int32_t to) {
  TBitmap32 out(src.Width(), std::max(0, to - from), pf32bit);
  for (int32_t y = from; y < to; ++y)
    std::memcpy(out.ScanLine(y - from), src.ScanLine(y), static_cast<size_t>(src.Width()) * 4);
  return out;
}

// Rows that fall outside dst are dropped, and the narrower width limits the copy. LegStretch needs
// this, since it rounds the total height and the band positions separately.
void PutRows(TBitmap32& dst, int32_t atRow, const TBitmap32& rows) {
  for (int32_t y = 0; y < rows.Height(); ++y) {
    const int32_t d = atRow + y;
    if (d < 0 || d >= dst.Height()) continue;
    std::memcpy(dst.ScanLine(d), rows.ScanLine(y), static_cast<size_t>(std::min(dst.Width(), rows.Width())) * 4);
  }
}

}  // namespace

// Cuts the picture into three bands at the top and bottom fractions, keeps the first, resizes the
// middle one to end at target and moves the last below it. With 1000 rows, top 0.5, bottom 0.9 and
// target 1.1, the 400 middle rows become 600 and the result has 1200 rows. dst is assigned last,
// so it is untouched when src is empty or width is below 1.
void LegStretch(const TBitmap32& src, int32_t width, double top, double bottom, double target, TBitmap32& dst) {
  if (src.Empty() || width < 1) return;
  TBitmap32 s;
  if (width == src.Width()) s = Opaque32(src);
  else {
    TBitmap32 from = Opaque32(src);
    ResampleBitmap(&from, &s, width, std::max(1, Round(double(src.Height()) / src.Width() * width)), rkBilinear);
  }
  const int32_t h = s.Height();
  const int32_t yT = std::clamp(Round(h * top), 0, h), yB = std::clamp(Round(h * bottom), yT, h);
  const int32_t yN = std::max(yT, Round(h * target));
  TBitmap32 out(s.Width(), std::max(1, Round(target * h + (h - yB))), pf32bit);
  for (int32_t y = 0; y < out.Height(); ++y) std::fill_n(reinterpret_cast<uint32_t*>(out.ScanLine(y)), out.Width(), 0xFFFFFFFFu);
  PutRows(out, 0, Rows(s, 0, yT));
  if (yB > yT && yN > yT) {
    TBitmap32 mid = Rows(s, yT, yB), stretched;
    ResampleBitmap(&mid, &stretched, s.Width(), yN - yT, rkBilinear);
    PutRows(out, yT, stretched);
  }
  PutRows(out, yN, Rows(s, yB, h));
  SetBitmapAlpha(&out, 255);
  dst = std::move(out);
}

TView::TView(TComponent* AOwner) : TCustomControl(AOwner) {
  TControl::SetColor(0xC0C0C0);
  for (TBitmap32* b : {&FBackBuffer, &Working, &AsLoaded, &AutoFixed, &FDisplay}) *b = TBitmap32(100, 100, pf32bit);
  const char* names[4] = {"Spot_leg_Red.png", "Spot_leg_Green.png", "Spot_leg_Blue.png", "Spot_leg_Orange.png"};
  for (int i = 0; i < 4; ++i) LoadMarker(names[i], FMarkers[i]);
  SetWantArrows(true);
  Refresh(0);
}

TView::~TView() { BeginDestroy(); }

void TView::SetMode(TView_Mode mode) {
  FMode = mode;
  Refresh(0);
}

void TView::SetMargin(int32_t margin) {
  FMargin = std::max(0, margin);
  Refresh(0);
}

void TView::SetColor(TColor color) {
  TControl::SetColor(color);
  Refresh(0);
}

// Without FDirty a paint just copies the back buffer again. A how of 1 paints at once; other
// values leave it to the next paint message, which can cover several changes.
void TView::Refresh(int how) {
  FDirty = true;
  if (how == 1) Repaint();
  else Invalidate();
}

void TView::SetBitmap(const TBitmap32* bmp) {
  if (!bmp) return;
  Working = Opaque32(*bmp);
  // The two base copies are filled in vmTrim alone, so the mode has to be set before the picture;
  // otherwise a filter run would start from outdated copies.
  if (FMode == vmTrim) {
    AsLoaded = Working;
    AutoFixed = Working;
    ApplyRetouch(&AutoFixed, rtPerfect);
  }
  FLoaded = true;
  FNeedRescale = true;
  FKeepLayout = false;
  TopLine = 0.5;
  BottomLine = 0.9;
  Refresh(1);
}

// The present picture and its lines stay as they are unless the file exists, decodes and is not
// empty, because SetBitmap runs last.
bool TView::LoadFromFile(const std::string& fileName) {
  if (!Exists(fileName)) return false;
  TBitmap32 bmp;
  if (!LoadImageFile(fileName, bmp, 0) || bmp.Empty()) return false;
  SetBitmap(&bmp);
  return true;
}

bool TView::SaveToFile(const std::string& fileName) {
  return SaveJpegFile(&Working, fileName, 99) && Exists(fileName);
}

bool TView::SaveTrim(const std::string& fileName) {
  if (!FLoaded) return false;
  const TRect crop = NormToScreen(CropRect);
  const TRect r{crop.Left - FPicRect.Left, crop.Top - FPicRect.Top, crop.Right - FPicRect.Left,
                crop.Bottom - FPicRect.Top};
  // One factor serves both axes since FPicRect keeps the photo's proportions. A photo 2000 pixels
  // wide shown at 500 gives 4, so a window from 100 to 300 cuts columns 400 to 1200.
  const double s = double(Working.Width()) / RectSizeIncl(FPicRect).X;
  // Edges are exclusive: clamped to the width and height, so a window at the
  // picture's edge keeps its last column and row.
  const int32_t w = Working.Width(), h = Working.Height();
  TRect p{EnsureRangeInt(Round(s * r.Left), 0, w), EnsureRangeInt(Round(s * r.Top), 0, h),
          EnsureRangeInt(Round(s * r.Right), 0, w), EnsureRangeInt(Round(s * r.Bottom), 0, h)};
  if (p.Right <= p.Left || p.Bottom <= p.Top) return false;
  TBitmap32 cut, out;
  CropBitmap(&Working, p, &cut);
  const TPoint size = GetTrimSize();
  ResampleBitmap(&cut, &out, std::max(1, size.X), std::max(1, size.Y), rkBilinear);
  return SaveJpegFile(&out, fileName, 99) && Exists(fileName);
}

void TView::SetTrimSize(int32_t width, int32_t height) {
  FHasTrim = true;
  FTrimSize = TFPoint{float(width), float(height)};
  const TPoint d{FDisplay.Width(), FDisplay.Height()};
  const TPoint t = GetTrimSize();
  if (d.X > 0 && d.Y > 0 && t.X > 0 && t.Y > 0) {
    // Fits the output's proportions into the display copy with a quarter of its width as margin,
    // then centres the result at 0.5. A fitted 200 x 150 in a 400 x 300 display gives half sizes
    // of 0.25 and a window from 0.25 to 0.75 on both axes.
    const TPoint rs = RectSizeIncl(FitAspectRect(d, t, Round(d.X / 4.0)));
    const float hw = float(rs.X) / d.X / 2, hh = float(rs.Y) / d.Y / 2;
    CropRect = TFRect{0.5f - hw, 0.5f - hh, 0.5f + hw, 0.5f + hh};
  }
  Refresh(0);
}

TPoint TView::GetTrimSize() const { return TPoint{Round(FTrimSize.X), Round(FTrimSize.Y)}; }

void TView::SetShowFrame(bool value) {
  FShowFrame = value;
  Refresh(0);
}

// For callers that change Working directly. The display copy is resampled even at an unchanged
// size, and dropping FKeepLayout fits the picture anew, as a quarter turn swaps its sides.
void TView::Refit() {
  FLoaded = true;
  FNeedRescale = true;
  FKeepLayout = false;
  Refresh(0);
}

TRect TView::NormToScreen(const TFRect& r) const {
  const TPoint s = RectSizeIncl(FPicRect);
  return TRect{Round(double(r.Left) * s.X + FPicRect.Left), Round(double(r.Top) * s.Y + FPicRect.Top),
               Round(double(r.Right) * s.X + FPicRect.Left), Round(double(r.Bottom) * s.Y + FPicRect.Top)};
}

TFRect TView::ScreenToNorm(const TRect& r) const {
  const TPoint s = RectSizeIncl(FPicRect);
  return TFRect{float(r.Left - FPicRect.Left) / s.X, float(r.Top - FPicRect.Top) / s.Y,
                float(r.Right - FPicRect.Left) / s.X, float(r.Bottom - FPicRect.Top) / s.Y};
}

bool TView::IsInsideUnit(const TFRect& r) const { return FRectContainsFRect(TFRect{0, 0, 1, 1}, r); }

// ---- layout and rendering ----

void TView::Layout() {
  const TPoint area{std::max(1, Width()), std::max(1, Height())};
  if (Working.Empty()) return;
  const TPoint aspect{Working.Width(), Working.Height()};
  int32_t margin = FMode == vmLeg ? 40 : FMargin;
  if (area.X <= 2 * margin || area.Y <= 2 * margin) margin = 0;
  // After a stretch the picture keeps its place and width and just grows downward; fitting it
  // again could shrink it between two drags. At a width of 500, a 1000 x 1200 picture gets a
  // height of 600.
  if (FMode == vmLeg && FKeepLayout) {
    const int32_t w = RectSizeIncl(FPicRect).X;
    FPicRect.Bottom = FPicRect.Top + Round(double(Working.Height()) / Working.Width() * w);
    return;
  }
  FPicRect = FitAspectRect(area, aspect, margin);
}

void TView::Rescale() {
  const TPoint s = RectSizeIncl(FPicRect);
  if (Working.Empty() || s.X < 1 || s.Y < 1) return;
  // An equal size is not enough to skip the work: filters change the pixels without changing the
  // size, and FNeedRescale tells of that.
  if (!FNeedRescale && FDisplay.Width() == s.X && FDisplay.Height() == s.Y) return;
  ResampleBitmap(&Working, &FDisplay, s.X, s.Y, rkBilinear);
  if (FMode == vmLeg) SetBitmapAlpha(&FDisplay, 255);
  FNeedRescale = false;
}

void TView::FillBack() {
  const int32_t w = std::max(1, Width()), h = std::max(1, Height());
  if (FBackBuffer.Width() != w || FBackBuffer.Height() != h || FBackBuffer.PixelFormat() != pf32bit)
    FBackBuffer = TBitmap32(w, h, pf32bit);
  // TColor has red in its low byte and the bitmap has blue there, so the two are swapped; the top
  // byte makes the pixel opaque.
  const uint32_t v = SwapRB(Color()) | 0xFF000000u;
  for (int32_t y = 0; y < h; ++y) std::fill_n(reinterpret_cast<uint32_t*>(FBackBuffer.ScanLine(y)), w, v);
}

void TView::RenderView() {
  Layout();
  Rescale();
  FillBack();
  FillRect32(&FBackBuffer, FPicRect, 0xFFFFFFFFu);
  DrawBitmapAlpha(&FBackBuffer, FPicRect.Left, FPicRect.Top, &FDisplay, 255);
}

void TView::DrawLine(int32_t y, bool withMarker) {
  for (int32_t row : {y, y + 1}) {
    if (row < 0 || row >= FBackBuffer.Height()) continue;
    const uint32_t v = row == y ? 0xFFFFFFFFu : 0xFF000000u;
    for (int32_t x = std::max(0, FPicRect.Left); x <= std::min(FPicRect.Right, FBackBuffer.Width() - 1); ++x)
      FBackBuffer.Pixel(x, row) = v;
  }
  if (!withMarker || FMarkers[3].Empty()) return;
  const int32_t w = FMarkers[0].Width(), h = FMarkers[0].Height();
  DrawBitmapAlpha(&FBackBuffer, FPicRect.Right - Round(w / 2.0), y - Round(h / 2.0), &FMarkers[3], 255);
}

void TView::RenderLeg() {
  FillBack();
  if (!FLoaded) return;
  double l0 = TopLine, l1 = BottomLine;
  // While handle 3 is dragged, layout and rescale are skipped: FPicRect stays as at the press and
  // remains the scale for both lines, and FDisplay holds the stretched preview, which may reach
  // below FPicRect.
  if (FDragHandle < 3) {
    Layout();
    Rescale();
  } else {
    const TBitmap32& from = FStretchSource.Empty() ? Working : FStretchSource;
    LegStretch(from, RectSizeIncl(FPicRect).X, TopLine, BottomLine, FStretchLines[1], FDisplay);
    l0 = FStretchLines[0];
    l1 = FStretchLines[1];
  }
  DrawBitmapAlpha(&FBackBuffer, FPicRect.Left, FPicRect.Top, &FDisplay, 255);
  const int32_t h = RectSizeIncl(FPicRect).Y;
  DrawLine(Round(h * l0) + FPicRect.Top, false);
  DrawLine(Round(h * l1) + FPicRect.Top, true);
}

void TView::DrawCropFrame() {
  const TRect r = NormToScreen(CropRect);
  auto frame = [this](TRect f, uint32_t v) {
    if (f.Right <= f.Left || f.Bottom <= f.Top) return;
    auto put = [this, v](int32_t x, int32_t y) {
      if (x >= 0 && y >= 0 && x < FBackBuffer.Width() && y < FBackBuffer.Height()) FBackBuffer.Pixel(x, y) = v;
    };
    for (int32_t x = f.Left; x < f.Right; ++x) put(x, f.Top), put(x, f.Bottom - 1);
    for (int32_t y = f.Top; y < f.Bottom; ++y) put(f.Left, y), put(f.Right - 1, y);
  };
  frame(r, 0xFFFFFFFFu);
  frame(TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, 0xFF000000u);
}

void TView::RenderTrim() {
  FillBack();
  Layout();
  Rescale();
  if (!FLoaded || !FHasTrim) return;
  DrawBitmapAlpha(&FBackBuffer, FPicRect.Left, FPicRect.Top, &FDisplay, 255);
  if (FShowFrame) DrawCropFrame();
}

void TView::Render() {
  switch (FMode) {
    case vmView: RenderView(); break;
    case vmLeg: RenderLeg(); break;
    case vmTrim: RenderTrim(); break;
  }
}

void TView::Paint() {
  // The sizes are compared with the same floor of 1 that FillBack uses; otherwise a control of
  // zero size would render on every paint.
  if (FDirty || FBackBuffer.Width() != std::max(1, Width()) || FBackBuffer.Height() != std::max(1, Height())) Render();
  FDirty = false;
  Canvas().Draw(0, 0, FBackBuffer.View());
}

void TView::Resize() {
  FKeepLayout = false;
  Refresh(0);
  TCustomControl::Resize();
}

void TView::DoEnter() {
  Refresh(0);
  TCustomControl::DoEnter();
}

void TView::DoExit() {
  Refresh(0);
  TCustomControl::DoExit();
}

// ---- leg lines ----

uint8_t TView::HitTestHandle(int32_t x, int32_t y) const {
  // Gives 1 for the upper line, 2 for the lower one and 3 for the stretch handle at its right end.
  // With markers 20 wide and the picture ending at 500, handle 2 reaches to 470 and handle 3 from
  // there to 510. The upper line is tested first and wins where the zones overlap.
  const TRect& p = FPicRect;
  const double h = RectSizeIncl(p).Y;
  const double mw = FMarkers[0].Empty() ? 17 : FMarkers[0].Width();
  const double mh = FMarkers[0].Empty() ? 17 : FMarkers[0].Height();
  const double yT = h * TopLine + p.Top, yB = h * BottomLine + p.Top;
  if (p.Left <= x && x <= p.Right + mw / 2 && yT - mh / 2 <= y && y <= yT + mh / 2) return 1;
  const bool nearB = yB - mh / 2 <= y && y <= yB + mh / 2;
  if (nearB && p.Left <= x && x <= p.Right - 1.5 * mw) return 2;
  if (nearB && p.Right - 1.5 * mw <= x && x <= p.Right + mw / 2) return 3;
  return 0;
}

// A position outside the limits is refused, not clamped, so the line stays at the last accepted
// spot. The lines keep a gap of 0.01: with BottomLine at 0.9, handle 1 moves between 0.025 and
// 0.89.
bool TView::DragHandle(int32_t y) {
  const float h = float(RectSizeIncl(FPicRect).Y);
  if (h <= 0) return false;
  const float f = float(y - FPicRect.Top) / h;
  const float top = float(TopLine), bottom = float(BottomLine);
  switch (FDragHandle) {
    case 1:
      if (f < 0.025f || f > bottom - 0.01f || f > 0.975f) return false;
      TopLine = f;
      return true;
    case 2:
      if (f < top + 0.01f || f > 0.975f) return false;
      BottomLine = f;
      return true;
    case 3: {
      // The target goes down as far as the stretched picture, with the part
      // below the lower line, still ends inside the control.
      const float limit = (float(FBackBuffer.Height()) - float(FPicRect.Bottom) + h) / h - (1.0f - bottom);
      // With a buffer of 600 rows, the picture from 100 to 500 and bottom at 0.9, limit is 1.15:
      // the target plus the last 0.1 then ends at 1.25 of 400 rows, which is the buffer's lower
      // edge.
      if (f < top + 0.01f || f > limit) return false;
      FStretchLines[0] = TopLine;
      FStretchLines[1] = f;
      return true;
    }
    default: return false;
  }
}

// ---- crop window ----

bool TView::DragCropWindow(int32_t x, int32_t y) {
  // Each move is measured from the window at the press, so rounding does not add up over the drag.
  // A move that would cross an edge is refused whole, without sliding along it.
  TRect r = NormToScreen(FDragStartCrop);
  const int32_t dx = x - FDragStart.X, dy = y - FDragStart.Y;
  r = TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  if (r.Left < FPicRect.Left || r.Top < FPicRect.Top || r.Right > FPicRect.Right || r.Bottom > FPicRect.Bottom)
    return false;
  CropRect = ScreenToNorm(r);
  return true;
}

// ---- mouse ----

void TView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (CanFocus()) SetFocus();
  if (FMode == vmLeg) {
    const uint8_t hit = HitTestHandle(X, Y);
    if (hit != 0) {
      FDragHandle = hit;
      FDragging = true;
      if (hit == 3) {
        FStretchLines[0] = TopLine;
        FStretchLines[1] = BottomLine;
        // The preview stretches a display-width copy, not the full photo.
        const int32_t w = std::max(1, RectSizeIncl(FPicRect).X);
        ResampleBitmap(&Working, &FStretchSource, w, std::max(1, Round(double(Working.Height()) / Working.Width() * w)),
                       rkBilinear);
      }
    }
  } else if (FMode == vmTrim && FShowFrame) {
    const TRect r = NormToScreen(CropRect);
    if (r.Left <= X && X <= r.Right && r.Top <= Y && Y <= r.Bottom) {
      FCropDragging = true;
      FDragStartCrop = CropRect;
      FDragStart = TPoint{X, Y};
      Refresh(0);
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TView::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (FMode == vmLeg) {
    const uint8_t hit = FDragging ? FDragHandle : HitTestHandle(X, Y);
    SetCursor(hit == 1 || hit == 2 ? crSizeNS : hit == 3 ? crVSplit : crDefault);
    if (FDragging && DragHandle(Y)) Refresh(0);
  } else if (FMode == vmTrim && FShowFrame) {
    const TRect r = NormToScreen(CropRect);
    SetCursor(r.Left <= X && X <= r.Right && r.Top <= Y && Y <= r.Bottom ? crHandPoint : crDefault);
    if (FCropDragging && DragCropWindow(X, Y)) Refresh(0);
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TView::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FMode == vmLeg && FDragHandle == 3 && FLoaded) {
    const double h0 = Working.Height();
    TBitmap32 stretched;
    LegStretch(Working, Working.Width(), TopLine, BottomLine, FStretchLines[1], stretched);
    Working = std::move(stretched);
    const double h1 = Working.Height();
    // Both lines become fractions of the new height: with 1000 rows, TopLine 0.5 and target 1.1,
    // the 1200 new rows give 500 / 1200 = 0.417 and 1100 / 1200 = 0.917, so the lines stay on the
    // same picture content.
    TopLine = h0 * TopLine / h1;
    BottomLine = h0 * FStretchLines[1] / h1;
    FNeedRescale = true;
    FKeepLayout = true;
    FStretchSource.FreeImage();
  }
  const bool changed = FDragging || FCropDragging;
  FDragging = false;
  FDragHandle = 0;
  FCropDragging = false;
  if (changed) Refresh(0);
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TView::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  const double factor = WheelDelta > 0 ? 1.1 : 0.9;
  const TRect r = NormToScreen(CropRect);
  const double cx = Round((r.Left + r.Right) / 2.0), cy = Round((r.Top + r.Bottom) / 2.0);
  const int32_t w = r.Right - r.Left + 1;
  const double tw = FTrimSize.X > 0 ? FTrimSize.X : 1;
  // The height follows from the width and the trim ratio, not from the old height, so rounding
  // does not bend the proportions over many steps. A width of 200 grown by 1.1 at 720 x 360 gives
  // 220 x 110.
  const int32_t nw = Round(w * factor), nh = Round(w * factor * FTrimSize.Y / tw);
  const TRect n{Round(cx - nw / 2.0), Round(cy - nh / 2.0), Round(cx + nw / 2.0), Round(cy + nh / 2.0)};
  const TFRect f = ScreenToNorm(n);
  // A step that would leave the picture is ignored, so a window at an edge stops growing until it
  // is moved.
  if (IsInsideUnit(f)) {
    CropRect = f;
    Refresh(0);
  }
  TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
  return true;
}
