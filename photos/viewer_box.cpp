/*
 * Keeps one photo's print options and turns them into a preview only when the box paints. Setters
 * store a value and call Redraw, which just marks the preview stale; the next Paint has the engine
 * render it, composes it into a box-sized bitmap and draws that. Loading refills the working copy,
 * photo size and stamps that the render reads. The render gives back FCutRect and FInnerRect,
 * which the mouse handlers use for hit tests and for scaling a drag, and a drag in turn asks for a
 * new render.
 */
#include "photos/viewer_box.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "photos/name_text.h"
#include "imaging/bitmap32_ops.h"
#include "photos/print_sizes.h"

using xTypes_Photo::TRatio;

namespace {

// An empty name is no file, and the error_code overload reports a bad path as false instead of
// throwing; a directory is false too.
bool FileExists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

constexpr TColor FrameColor = 0x808080;

}  // namespace

TViewer_Box::TViewer_Box(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(0xFFFFFF);
  SetTabStop(false);
  FDSP = new TDSP_Effect(this);
  FWork = TBitmap32(10, 10, pf24bit);
  FPreview = TBitmap32(10, 10, pf24bit);
  FScreenMax = std::min(Width(), Height());
  OnResize = [this](TComponent*) {
    // A box with no size at all keeps its last FScreenMax and is not rendered.
    if (Width() + Height() == 0) return;
    FScreenMax = std::min(Width(), Height());
    Redraw();
  };
}

TViewer_Box::~TViewer_Box() = default;

bool TViewer_Box::IsVirtual() const { return NameText::SameText(FFileName, "VIRTUAL.BMP"); }

void TViewer_Box::Redraw() {
  // Several changes before the next paint cost a single render, since only Paint acts on the flag.
  FNeedRedraw = true;
  Invalidate();
}

// Forgets the press, so further mouse moves only set the cursor until the button goes down again.
void TViewer_Box::ClearDrag() {
  FDragging = false;
  FStart = FLast = TPoint{0, 0};
  FCenterAtPress = FCenter;
  FHitKind = FHitBlock = 0;
  FBlockAtPress = TPoint{0, 0};
}

void TViewer_Box::LoadPhoto(const std::string& fileName, xTypes_Photo::TPaper_Size paperSize,
                            xTypes_Photo::TBorderStyle borderStyle, TColor borderColor, int32_t borderWidth,
                            xTypes_Photo::TFullStyle fullStyle, int32_t dpi, const TRatio& center,
                            TRetouchType retouchType, xTypes_Photo::TPhoto_Date dateType, uint32_t baseCMYD,
                            uint32_t photoCMYD) {
  // Returns before any field changes: with a missing file the earlier photo and its options stay
  // as they are.
  if (!FileExists(fileName)) return;
  FScreenMax = std::min(Height(), Width());
  ClearDrag();
  FFileName = fileName;
  FPaperSize = paperSize;
  FBorderStyle = borderStyle;
  FBorderColor = borderColor;
  FBorderWidth = borderWidth;
  FFullStyle = fullStyle;
  FDPI = dpi;
  FCenter = center;
  FRetouchType = retouchType;
  FDateType = dateType;
  FBaseCMYD = baseCMYD;
  FPhotoCMYD = photoCMYD;
  ReloadPhoto();
  Redraw();
}

void TViewer_Box::ReloadPhoto() {
  if (!FileExists(FFileName)) return;
  FScreenMax = std::min(Height(), Width());
  if (!FDSP) return;
  // The upright size, matching the upright working copy.
  TPoint size;
  FDSP->UprightImageSize(FFileName, size);
  FPhotoSize = size;
  // The hit test and the render walk at most the record's four blocks.
  if (!ReadMetaTag(FFileName, FStamps)) InitMetaTag(FStamps);
  // The clamp covers both the record read from the file and the one InitMetaTag made.
  FStamps.Count = std::clamp<int32_t>(FStamps.Count, 0, 4);
  TImgDBEntry entry;
  TPoint want{1024, 1024};
  // A photo that cannot be read leaves no working copy of the one before.
  if (!FDSP->MakeThumbnail(FFileName, FWork, rtNone, 1024, 0, want, entry, xTypes_Photo::tsRatio))
    FWork = TBitmap32(10, 10, pf24bit);
  Redraw();
}

void TViewer_Box::SetFileName(const std::string& value) {
  FFileName = value;
  // For the virtual name only the name changes; options, stamps and working copy stay, and no
  // redraw is asked for.
  if (IsVirtual()) return;
  ClearDrag();
  DSP::TEditOptions o;
  if (FDSP) FDSP->GetEditOptions(FFileName, o);
  FPaperSize = o.PaperSize;
  FBorderStyle = o.BorderStyle;
  FBorderColor = static_cast<TColor>(o.BorderColor);
  FBorderWidth = o.BorderWidth;
  FFullStyle = o.FullStyle;
  FDPI = o.DPI;
  FCenter = o.Center;
  FRetouchType = o.RetouchType;
  FDateType = o.DateType;
  FPhotoCMYD = PackCMYD(o.CMYD.C, o.CMYD.M, o.CMYD.Y, o.CMYD.D);
  // ReloadPhoto returns early when the file is missing, so the options fetched above are kept but
  // the older working copy stays.
  ReloadPhoto();
  Redraw();
}

void TViewer_Box::SetPaperSize(xTypes_Photo::TPaper_Size value) {
  // A new paper size starts over at the DPI field's initial value, so a caller that wants its own
  // DPI calls SetDPI after this.
  FDPI = 10;
  FPaperSize = value;
  ClearDrag();
  Redraw();
}

void TViewer_Box::SetBorderStyle(xTypes_Photo::TBorderStyle value) {
  FBorderStyle = value;
  ClearDrag();
  Redraw();
}

void TViewer_Box::SetBorderWidth(int32_t value) {
  FBorderWidth = value;
  ClearDrag();
  Redraw();
}

// Unlike the setters for paper size, border style and border width, this one and the five below
// leave a drag running.
void TViewer_Box::SetDPI(int32_t value) { FDPI = value; Redraw(); }
void TViewer_Box::SetBorderColor(TColor value) { FBorderColor = value; Redraw(); }
void TViewer_Box::SetRetouchType(TRetouchType value) { FRetouchType = value; Redraw(); }
void TViewer_Box::SetDateType(xTypes_Photo::TPhoto_Date value) { FDateType = value; Redraw(); }
void TViewer_Box::SetFullStyle(xTypes_Photo::TFullStyle value) { FFullStyle = value; Redraw(); }
void TViewer_Box::SetCMYD(uint32_t value) { FPhotoCMYD = value; Redraw(); }

void TViewer_Box::SetScreenMax(int32_t value) {
  FScreenMax = value;
  // The box is made a square of this size first, because ReloadPhoto takes FScreenMax anew from
  // the smaller side.
  SetBounds(Left(), Top(), value, value);
  ReloadPhoto();
  Redraw();
}

void TViewer_Box::ResetView() {
  FDPICur = 1;
  FInnerRect = FCutRect = TRect{};
  FCenter = TRatio{0.5, 0.5};
}

void TViewer_Box::RenderPreviewPicture() {
  // The virtual name needs no file, as the render works from FWork; for other names a missing file
  // leaves the last preview in place.
  if (!IsVirtual() && !FileExists(FFileName)) return;
  // Remembers the DPI handed to the engine, which may replace FDPI during the render; the
  // comparison below finds that out.
  FDPICur = FDPI;
  auto started = std::chrono::steady_clock::now();
  if (FDSP) {
    TImgDBEntry entry;
    ClearEntry(entry);
    // The working copy is reduced, so the engine is told the photo's full size here.
    entry.PixelSize = FPhotoSize;
    int16_t cursor = 0;
    FDSP->RenderPreview(TDSP_Effect::MakeInput(1, &FWork, FFileName), FPreview, FRetouchType, FDateType, FScreenMax,
                        FPaperSize, FBorderStyle, FBorderWidth, FBorderColor, FFullStyle, FCenter, FDPI, entry,
                        cursor, FCutRect, FInnerRect, FBaseCMYD, FPhotoCMYD, 0xFFFFFF, FStamps, true);
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  if (OnDbgMsg) OnDbgMsg(std::to_string(ms.count()) + "[mS]");
  if (FDPI != FDPICur) {
    // If 10 went in and 1200 came back, both fields become 999 and OnChangeDPI gets 999; an
    // unchanged DPI raises no event.
    if (FDPI >= 1000) FDPI = 999;
    FDPICur = FDPI;
    if (OnChangeDPI) OnChangeDPI(this, FDPI);
  }
}

// Centres the preview along the box's longer side: a 400x300 box with a 200-wide preview gives
// {100, 0}. Drawing and HitTest must share this offset, or clicks would miss what is shown.
TPoint TViewer_Box::PreviewOffset() const {
  if (Width() > Height()) return TPoint{(Width() - FPreview.Width()) / 2, 0};
  return TPoint{0, (Height() - FPreview.Height()) / 2};
}

void TViewer_Box::ComposeScreen() {
  int32_t w = std::max(Width(), 0), h = std::max(Height(), 0);
  FScreen = TBitmap32(w, h, pf32bit);
  if (FScreen.Empty()) return;
  TCanvas c(FScreen.View());
  c.Brush.Color = Color();
  c.FillRect(TRect{0, 0, w, h});
  TPoint at = PreviewOffset();
  c.Draw(at.X, at.Y, FPreview.View());
  // The frame is drawn last so a preview that reaches the edge cannot cover it.
  c.Brush.Color = FrameColor;
  c.FrameRect(TRect{0, 0, w, h});
  // The canvas lets go of the bitmap before its alpha is set to opaque for the whole picture.
  c.Unbind();
  SetBitmapAlpha(&FScreen, 255);
}

void TViewer_Box::Paint() {
  // Without a parent the stale flag stays set, so the render is put off, not lost.
  if (!Parent()) return;
  if (FNeedRedraw) {
    RenderPreviewPicture();
    ComposeScreen();
    FNeedRedraw = false;
  }
  if (!FScreen.Empty()) Canvas().Draw(0, 0, FScreen.View());
}

int32_t TViewer_Box::HitTest(int32_t x, int32_t y, int32_t& block) const {
  TPoint off = PreviewOffset();
  TPoint p{x, y};
  int32_t n = std::clamp<int32_t>(FStamps.Count, 0, 4);
  // Stamps are tested before the photo they lie on, and where stamps overlap the lowest index
  // wins.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t* b = FStamps.Blocks[i].Bounds;
    // Bounds are left, top, right, bottom in preview pixels: 10, 20, 60, 40 with offset {100, 0}
    // becomes 110, 20, 160, 40 in the box.
    TRect r{b[0] + off.X, b[1] + off.Y, b[2] + off.X, b[3] + off.Y};
    if (PointInRect(p, r)) {
      block = i;
      return 2;
    }
  }
  if (PointInRect(p, TDSP_Effect::OffsetRectBy(off, FInnerRect))) return 1;
  return 0;
}

void TViewer_Box::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (CanFocus()) SetFocus();
  FDragging = true;
  FStart = FLast = TPoint{X, Y};
  FCenterAtPress = FCenter;
  FHitBlock = 0;
  // What was hit is fixed at the press, so a drag keeps its target when the pointer leaves it.
  FHitKind = HitTest(X, Y, FHitBlock);
  if (FHitKind == 2) {
    const TMetaTagBlock& b = FStamps.Blocks[FHitBlock];
    FBlockAtPress = TPoint{b.X, b.Y};
  }
}

void TViewer_Box::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  int32_t block = 0;
  int32_t under = HitTest(X, Y, block);
  SetCursor(under == 1 ? crSizeAll : under == 2 ? crHandPoint : crDefault);
  if (!FDragging) return;
  // Movement is measured from the press, not from the last move, so rounding does not add up.
  double dX = X - FStart.X, dY = Y - FStart.Y;
  if (FHitKind == 1) {
    // With a cut width of 500 and a start of 0.5, moving 50 gives 0.6 and moving 300 stops at 1.0;
    // a zero width gives 0 instead of a division by zero.
    FCenter.X = FCutRect.Right == 0 ? 0 : std::clamp(dX / FCutRect.Right + FCenterAtPress.X, 0.0, 1.0);
    FCenter.Y = FCutRect.Bottom == 0 ? 0 : std::clamp(dY / FCutRect.Bottom + FCenterAtPress.Y, 0.0, 1.0);
  } else if (FHitKind == 2) {
    // Stamp positions are thousandths of the inner rectangle: 100 pixels across a width of 400 add
    // 250. A side of zero length leaves that coordinate alone.
    int32_t w = std::abs(FInnerRect.Width()), h = std::abs(FInnerRect.Height());
    TMetaTagBlock& b = FStamps.Blocks[FHitBlock];
    if (w > 0) {
      b.X = static_cast<int32_t>(std::nearbyint(dX / w * 1000)) + FBlockAtPress.X;
    }
    if (h > 0) {
      b.Y = static_cast<int32_t>(std::nearbyint(dY / h * 1000)) + FBlockAtPress.Y;
    }
  } else {
    FLast = TPoint{X, Y};
    // A press on neither photo nor stamp changes nothing visible, so no render is spent on it.
    return;
  }
  FLast = TPoint{X, Y};
  Redraw();
}

void TViewer_Box::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  FDragging = false;
  FStart = FLast;
  // Called at each release, also after a stamp drag or a plain click; a moved stamp is read
  // through Stamps().
  if (OnMoved) OnMoved(this, FCenter);
}
