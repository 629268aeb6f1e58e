/*
 * Paints a flat border, button and arrow over the native combo box. Paint events reach DrawFlat
 * through AfterPaint, while the release, focus, pointer and close-up handlers just request a new
 * paint.
 */
#include "controls/flat_combo_box.h"

#include <QComboBox>

TFlatCustomComboBox::TFlatCustomComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}

void TFlatCustomComboBox::DrawFlat(TCanvas& c) {
  const TRect r = ClientRect();
  c.Brush.Style = bsSolid;
  c.Brush.Color = BorderColor == clNone ? Color() : BorderColor;
  c.FrameRect(r);
  // With r.Right = 100 the button area starts at 80; its first 5 columns go back to Color, and the
  // separator stands at 84.
  const int32_t left = r.Right - ThumbWidth - 3;
  c.Brush.Color = ButtonColor;
  c.FillRect(TRect{left, r.Top + 1, r.Right - 1, r.Bottom - 1});
  c.Brush.Color = Color();
  c.FillRect(TRect{left, r.Top + 1, left + 5, r.Bottom - 1});
  if (BorderColor != clNone) {
    c.Pen.Color = BorderColor;
    c.MoveTo(left + 4, r.Top + 1);
    c.LineTo(left + 4, r.Bottom - 1);
  }
  c.Pen.Color = ArrowColor;
  const int32_t x0 = r.Right - 12, y = r.Top + 10;
  // Each line is 2 pixels shorter than the one above, which forms a downward arrow.
  for (int32_t i = 0; i < 4; ++i) {
    c.MoveTo(x0 + i, y + i);
    c.LineTo(x0 + 7 - i, y + i);
  }
  if (OnPaint) {
    bool cont = true;
    OnPaint(this, cont);
  }
}

void TFlatCustomComboBox::AfterPaint(TCanvas& canvas) { DrawFlat(canvas); }

void TFlatCustomComboBox::Released() { Native()->update(); }

void TFlatCustomComboBox::FocusChanged(bool focused) {
  FFocused = focused;
  Native()->update();
}

void TFlatCustomComboBox::PointerOver(bool over) {
  FOver = over;
  Native()->update();
}

void TFlatCustomComboBox::CloseUp() {
  TCustomComboBox::CloseUp();
  Native()->update();
}
