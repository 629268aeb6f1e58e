/*
 * Composes a progress bar in an off-screen picture and paints that. Setters store their value and
 * mark the picture as out of date; Paint composes again only then, so repeated paints reuse it.
 * Compose lays part of the full picture over the empty one and writes the caption on top. For a
 * long operation, the static helpers are called in the order Begin, Step, End.
 */
#include "controls/progress_osx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/application.h"

namespace {

// Trim: blanks and control characters (every byte up to ' ') at both ends.
std::string TrimText(const std::string& s) {
  // The casts below matter: where char is signed, UTF-8 bytes above 127 would be negative and
  // count as blanks.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

TBitmap32 WhitePicture(int32_t w, int32_t h) {
  TBitmap32 b(w, h, pf24bit);
  for (int32_t y = 0; y < h; ++y) std::memset(b.ScanLine(y), 0xFF, static_cast<size_t>(w) * 3);
  return b;
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

TProgressOSX::TProgressOSX(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clWindow);
  SetBounds(Left(), Top(), 200, 10);
  FProgBack = WhitePicture(200, 10);
  FProgBar = WhitePicture(200, 10);
}

TProgressOSX::~TProgressOSX() { BeginDestroy(); }

void TProgressOSX::Changed() {
  // Without the flag, Paint would show the old buffer again.
  FDirty = true;
  Invalidate();
}

void TProgressOSX::SetProgBack(const TBitmap32& bmp) {
  FProgBack = bmp;
  Changed();
}

void TProgressOSX::SetProgBar(const TBitmap32& bmp) {
  FProgBar = bmp;
  Changed();
}

void TProgressOSX::SetProgress(int32_t value) {
  // The bar never shows more than full; the clamp is made here rather than
  // while painting, with the same result.
  if (FMaxValue > 0 && value > FMaxValue) value = FMaxValue;
  // With a width of 200 and a maximum of 1000, progress 500 and 501 give 100 and 100.2, both 100
  // pixels.
  const bool same = FilledWidth(value) == FilledWidth(FProgress);
  FProgress = value;
  // A step that moves the bar by no pixel leaves the picture as it is.
  if (!same || FDirty) Changed();
}

int32_t TProgressOSX::FilledWidth(int32_t progress) const {
  // For an integer this means zero or less, which also keeps zero out of the division.
  if (FMaxValue < 0.0001) return -1;
  // Multiplied as double, so a large progress cannot overflow the product.
  const int32_t w = RoundHalfEven(static_cast<double>(FProgBar.Width()) * progress / FMaxValue);
  // Limited by both pictures, because Compose copies this many pixels of a row from one to the
  // other.
  return std::clamp(w, 0, std::min(FProgBar.Width(), FProgBack.Width()));
}

void TProgressOSX::SetMaxValue(int32_t value) {
  FMaxValue = value;
  // Lowering the maximum from 100 to 40 at progress 70 leaves progress 40, a full bar.
  if (FMaxValue > 0 && FProgress > FMaxValue) FProgress = FMaxValue;
  Changed();
}

void TProgressOSX::SetCaption(const std::string& value) {
  FCaption = TrimText(value);
  Changed();
}

void TProgressOSX::SetDrawOutLine(bool value) {
  FDrawOutLine = value;
  // Switching it off composes again, so that the outline goes away.
  if (!value) FDirty = true;
  Invalidate();
}

void TProgressOSX::Compose() {
  // FDirty stays set here, so the next paint tries again.
  if (FMaxValue < 0.0001) return;  // keeps the last picture
  FBuffer = FProgBack;
  // The row copy below counts three bytes a pixel, so both pictures are brought to 24 bits.
  if (FBuffer.PixelFormat() != pf24bit) FBuffer.SetPixelFormat(pf24bit);
  const int32_t h = FBuffer.Height();
  const int32_t w = FilledWidth(FProgress);
  if (w > 0 && h > 0) {
    TBitmap32 bar = FProgBar;
    if (bar.PixelFormat() != pf24bit) bar.SetPixelFormat(pf24bit);
    // A full picture lower than the empty one covers only its own rows.
    const int32_t rows = std::min(h, bar.Height());
    for (int32_t y = 0; y < rows; ++y) std::memcpy(FBuffer.ScanLine(y), bar.ScanLine(y), static_cast<size_t>(w) * 3);
  }
  if (!FCaption.empty() && !FBuffer.Empty()) {
    TCanvas c(FBuffer.View());
    c.Font.Name = "Arial";
    c.Font.Height = -11;
    c.Font.Style = fsBold;
    c.Brush.Style = bsClear;
    const TRect r = c.ClipRect();
    const TSize ext = c.TextExtent(FCaption);
    const int32_t x = RoundHalfEven((r.Width() - ext.cx) / 2.0);
    const int32_t y = RoundHalfEven((r.Height() - ext.cy) / 2.0) + 1;
    // The shadow goes first, so the black text lies over it. A caption 60 wide on 200 pixels has
    // its shadow at x = 70 and its text at 69.
    c.Font.Color = clWhite;
    c.TextOut(x, y, FCaption);
    c.Font.Color = clBlack;
    c.TextOut(x - 1, y - 1, FCaption);
  }
  FDirty = false;
}

void TProgressOSX::Paint() {
  if (FDirty) Compose();
  if (FDrawOutLine && !FBuffer.Empty()) {
    // Drawn into FBuffer itself, so BackBuffer shows the outline too after a paint.
    TCanvas c(FBuffer.View());
    c.Pen.Color = clBlack;
    c.Brush.Style = bsClear;
    c.Rectangle(0, 0, FBuffer.Width(), FBuffer.Height());
    const int32_t r = FBuffer.Width() - 1, b = FBuffer.Height() - 1;
    // The four corner pixels take the control's colour, which rounds the outline.
    for (TPoint p : {TPoint{0, 0}, TPoint{r, 0}, TPoint{0, b}, TPoint{r, b}}) c.SetPixel(p.X, p.Y, Color());
  }
  // A control larger than its pictures shows its colour around them.
  Canvas().Brush.Color = Color();
  // With an empty buffer this one fill covers the whole control.
  if (Width() > FBuffer.Width()) Canvas().FillRect(TRect{FBuffer.Width(), 0, Width(), Height()});
  if (Height() > FBuffer.Height()) Canvas().FillRect(TRect{0, FBuffer.Height(), Width(), Height()});
  if (!FBuffer.Empty()) Canvas().Draw(0, 0, FBuffer.View());
}

void TProgressOSX::BeginProgress(TProgressOSX* bar, int32_t max, const std::string& caption) {
  if (!bar) return;
  bar->SetMaxValue(max);
  bar->SetCaption(caption);
  bar->SetVisible(true);
  // A busy caller does not return to the message loop, so the bar is repainted here.
  // ProcessMessages can run other handlers before this returns, and the caller's data has to be
  // ready for that.
  bar->Refresh();
  Application.ProcessMessages();
}

void TProgressOSX::StepProgress(TProgressOSX* bar, int32_t value, const std::string& caption) {
  if (!bar) return;
  bar->SetProgress(value);
  // An empty caption keeps the one already shown.
  if (!caption.empty()) bar->SetCaption(caption);
  bar->SetVisible(true);
  bar->Refresh();
  Application.ProcessMessages();
}

void TProgressOSX::EndProgress(TProgressOSX* bar) {
  if (!bar) return;
  bar->SetCaption("...");
  bar->SetVisible(false);
}
