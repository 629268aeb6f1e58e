/*
 * Draws a grid of colour swatches into a back bitmap and turns a press and release on one of them
 * into a selected colour. FColors is the shared state: entry 0 holds the selection, entries 1 to
 * 40 the palette. The mouse handlers keep FPressedIndex current through SwatchAt, Paint outlines
 * that swatch, and MouseUp stores and reports its colour.
 */
#include "controls/color_rect_picker.h"

#include <algorithm>

const std::array<TColor, 40> TColorRectPicker::Palette = {
    0xFF000000, 0xFFFFFF, 0x00CEFF, 0x0069FF, 0x0000FF, 0x5F00D3, 0x9F0FE5, 0xBF27B7, 0xA9034F, 0xA81900,
    0xC35A00,   0x9DB000, 0x3A7E00, 0x00B976, 0x7F7F7F, 0x00DFFF, 0x4286FF, 0x6060FF, 0x9A4DF3, 0xB040EF,
    0xD165CA,   0xB54883, 0xBD4700, 0xDD9200, 0xB6C200, 0x39AB00, 0x00D387, 0x000000, 0x61E7F6, 0xA0BFFF,
    0xC0C0FF,   0xCC9FFA, 0xDBA7F7, 0xE5BFE3, 0xD999BB, 0xD87E54, 0xE8B461, 0xD8DD7B, 0xB0E087, 0x85E9CD,
};

TColorRectPicker::TColorRectPicker(TComponent* AOwner) : TCustomControl(AOwner) {
  FColors[0] = 0x808080;
  std::copy(Palette.begin(), Palette.end(), FColors.begin() + 1);
  SetTabStop(true);
  // With 40 in 15 columns this is 40 / 15 = 2 full rows plus a part row, so 3, and the bounds
  // become 196 by 40. The extra pixel holds the last border line.
  const int32_t rows = FColorTotal / FColorCount + (FColorTotal % FColorCount ? 1 : 0);
  SetBounds(0, 0, FColorWidth * FColorCount + 1, rows * FColorHeight + 1);
}

void TColorRectPicker::SetBackGround(TColor c) {
  FBackGround = c;
  Invalidate();
}
void TColorRectPicker::SetColorWidth(int32_t v) {
  // At least 1, because SwatchAt divides by it.
  FColorWidth = std::max(1, v);
  Invalidate();
}
void TColorRectPicker::SetColorHeight(int32_t v) {
  FColorHeight = std::max(1, v);
  Invalidate();
}
void TColorRectPicker::SetColorCount(int32_t v) {
  FColorCount = std::max(1, v);
  Invalidate();
}
void TColorRectPicker::SetColorTotal(int32_t v) {
  // The limit keeps each index up to FColorTotal inside the 41 entries of FColors.
  FColorTotal = std::clamp(v, 0, 40);
  Invalidate();
}

void TColorRectPicker::SetColorSelected(TColor value) {
  if ((value & 0xFF000000u) == 0xFF000000u) value = NoColor;
  FColors[0] = value;
  Invalidate();
}

int32_t TColorRectPicker::SwatchAt(int32_t x, int32_t y) const {
  // Negative points are refused first, since division rounds toward zero and would put x = -5 in
  // column 0. With the default sizes, point (14, 14) gives 1 + 1 * 15 = 16.
  if (x < 0 || y < 0 || x > FColorCount * FColorWidth - 1) return -1;
  const int32_t i = x / FColorWidth + (y / FColorHeight) * FColorCount;
  return i <= FColorTotal ? i : -1;
}

void TColorRectPicker::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  FPressed = true;
  FPressedIndex = SwatchAt(X, Y);
  if (FPressedIndex >= 0 && OnColorSelect) Invalidate();
}

void TColorRectPicker::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!FPressed) return;
  FPressedIndex = SwatchAt(X, Y);
  if (FPressedIndex >= 0 && OnColorSelect) Invalidate();
}

void TColorRectPicker::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  FPressed = false;
  // The swatch is the one from the last press or move, not from X and Y. Without a handler the
  // selection stays unchanged.
  if (FPressedIndex >= 0 && OnColorSelect) {
    const TColor c = FColors[FPressedIndex];
    // Stored before the call, so a handler reading ColorSelected gets the new colour.
    FColors[0] = c;
    OnColorSelect(this, c);
  }
  FPressedIndex = -1;
  Invalidate();
}

void TColorRectPicker::DoEnter() {
  TCustomControl::DoEnter();
  Invalidate();
}
void TColorRectPicker::DoExit() {
  TCustomControl::DoExit();
  Invalidate();
}

void TColorRectPicker::Paint() {
  const int32_t w = std::max(1, Width()), h = std::max(1, Height());
  if (FBack.Width() != w || FBack.Height() != h) FBack = TBitmap32(w, h, pf32bit);
  {
    TCanvas c(FBack.View());
    c.Brush.Color = FBackGround;
    c.FillRect(TRect{0, 0, w, h});
    for (int32_t i = 0; i <= FColorTotal; ++i) {
      const int32_t x = (i % FColorCount) * FColorWidth, y = (i / FColorCount) * FColorHeight;
      const TColor colour = FColors[i];
      c.Pen.Color = i == FPressedIndex ? clWhite : clBlack;
      c.Brush.Color = colour == NoColor ? clWhite : colour;
      // One pixel larger than the cell, so neighbouring swatches share their border line.
      c.Rectangle(TRect{x, y, x + FColorWidth + 1, y + FColorHeight + 1});
      if (colour == NoColor) {
        const int32_t hw = FColorWidth / 2, hh = FColorHeight / 2;
        c.Brush.Color = 0xCFCFCF;
        c.FillRect(TRect{x + 1, y + 1, x + hw + 1, y + hh + 1});
        c.FillRect(TRect{x + hw + 1, y + hh + 1, x + FColorWidth, y + FColorHeight});
      }
    }
    c.Flush();
  }
  Canvas().Draw(0, 0, FBack.View());
}
