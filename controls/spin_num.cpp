/*
 * Edits a clamped number through a text field and two arrow boxes painted into a back buffer.
 * Typing goes through TextChanged into FValue, while SetValue and the arrows' timer go through
 * ShowValue back into the text; FWriting keeps the second path from triggering the first.
 * ChangeByType decides whether typing reports at once or on Enter and on leaving the field, and
 * arrow steps are reported at the mouse release.
 */
#include "controls/spin_num.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controls/skin_pictures.h"
#include "foundation/text_routines.h"
#include "platform/edit.h"
#include "platform/timer.h"

namespace {

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

}  // namespace

TSpinNum::TSpinNum(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 45, 17);
  FBox = TRect{0, 0, 30, Height()};
  // The up box ends at 9 and the down box starts at 8, so they overlap in row 8.
  FUp = TRect{32, 0, Width(), 9};
  FDown = TRect{32, 8, Width(), Height()};
  FBack = TBitmap32(Width(), Height(), pf32bit);
  static const char* const names[4] = {"SpinNum_Up_DarkSky", "SpinNum_Up_LightSky", "SpinNum_Dn_DarkSky",
                                       "SpinNum_Dn_LightSky"};
  for (int i = 0; i < 4; ++i)
    if (!LoadSkinBitmap(names[i], FArrows[i])) FArrows[i] = TBitmap32(5, 3, pf32bit);
  MakeArrows();
  FEdit = new TEdit(this);
  FEdit->SetParent(this);
  FEdit->SetBounds(1, 1, 28, Height() - 2);
  FEdit->SetBorderStyle(bsNoneBorder);
  FEdit->AutoSelect = false;
  FEdit->AutoSize = false;
  TFont f;
  f.Name = "Arial";
  f.Height = -10;
  FEdit->SetFont(f);
  FEdit->SetColor(clTextBack);
  FEdit->SetMaxLength(4);
  FEdit->OnKeyPress = [this](TComponent*, char16_t& key) {
    if (key != 13) return;
    // Makes TextChanged report even with cbByEnter; the flag is cleared at the next key release.
    FEnter = true;
    TextChanged();
    ShowValue();
    key = 0;
  };
  FEdit->OnChange = [this](TComponent*) {
    if (!FWriting) TextChanged();
  };
  FEdit->OnKeyUp = [this](TComponent*, uint16_t& key, TShiftState) {
    FEnter = false;
    const bool digit = (key >= '1' && key <= '9') || (key >= VK_NUMPAD0 + 1 && key <= VK_NUMPAD0 + 9);
    if ((key == VK_BACK || digit) && OnChange) OnChange(Inx, FValue);
  };
  FEdit->OnExit = [this](TComponent*) {
    // Read before ShowValue refills the field, otherwise an emptied field would count as typed.
    // Leaving it empty just brings the old value back.
    const bool typed = !Trimmed(FEdit->Text()).empty();
    ShowValue();
    if (typed && ChangeByType == cbByEnter && OnChange) OnChange(Inx, FValue);
  };
  FTimer = new TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(200);
  FTimer->OnTimer = [this](TComponent*) { TimerTick(); };
  ShowValue();
}

TSpinNum::~TSpinNum() = default;

void TSpinNum::MakeArrows() {
  // Up: (2,0), (1..3,1), (0..4,2); down mirrored.
  static const int spans[3][2] = {{2, 3}, {1, 4}, {0, 5}};
  for (int i = 0; i < 4; ++i) {
    TBitmap32& b = FArrows[i];
    if (b.Width() != 5 || b.Height() != 3 || b.PixelFormat() != pf32bit) b = TBitmap32(5, 3, pf32bit);
    const TColor back = ColorToRGB(clBtnBack), fore = ColorToRGB(i % 2 ? clBtnPress : clBtnNormal);
    // Swaps red and blue and adds full alpha: TColor 0xEBC784 becomes pixel 0xFF84C7EB.
    const auto px = [](TColor c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        const int row = i < 2 ? y : 2 - y;
        b.Pixel(x, y) = x >= spans[row][0] && x < spans[row][1] ? px(fore) : px(back);
      }
  }
}

// A limit that would cross the other one is ignored, so order matters: to go from 1..100 to
// 200..300, set the maximum first. FValue itself is not clamped again here.
void TSpinNum::SetMax(double v) {
  if (v < FMin) return;
  FMax = v;
}

void TSpinNum::SetMin(double v) {
  if (v > FMax) return;
  FMin = v;
}

// Clamps and refreshes the text without calling OnChange, so code can set a value without being
// notified of it.
void TSpinNum::SetValue(double v) {
  FValue = v <= FMin ? FMin : (v >= FMax ? FMax : v);
  ShowValue();
}

void TSpinNum::SetDelta(double v) {
  FDelta = v;
  ShowValue();
}

std::string TSpinNum::DisplayText() const {
  const double v = std::clamp(FValue, FMin, FMax);
  char buf[32];
  // In the default rounding mode nearbyint takes halves to the even number, so 2.5 shows as "2".
  // The other format pads to four characters, 1.5 giving " 1.5", which Trimmed strips before
  // parsing.
  if (FDelta >= 1) std::snprintf(buf, sizeof buf, "%.0f", std::nearbyint(v));
  else std::snprintf(buf, sizeof buf, "%4.1f", v);
  return buf;
}

void TSpinNum::ShowValue() {
  if (FEdit) {
    // Without the flag the rounded text could be read back as input: with a Delta of 0.1, a value
    // of 1.26 would turn into 1.3.
    FWriting = true;
    FEdit->SetText(DisplayText());
    FWriting = false;
  }
  Invalidate();
}

void TSpinNum::TextChanged() {
  const std::string text = Trimmed(FEdit->Text());
  if (!text.empty()) {
    // -9999 marks unreadable text, which leaves FValue as it was. With the range 1..100, typing
    // 250 stores 100 while the field keeps showing 250.
    const double v = ParseFloatDef(text, -9999.0f);
    if (v != -9999.0) FValue = v <= FMin ? FMin : (v >= FMax ? FMax : v);
  }
  if (ChangeByType == cbByPress || FEnter)
    if (OnChange) OnChange(Inx, FValue);
  Invalidate();
}

void TSpinNum::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  const auto inBox = [](const TRect& r, int32_t x, int32_t y) {
    return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
  };
  if (inBox(FUp, X, Y)) {
    // At the maximum the timer stays off, so the release reports nothing either.
    if (FValue >= FMax) return;
    FPressed = 1;
    FTimer->SetInterval(5);
    FTimer->SetEnabled(true);
  }
  if (inBox(FDown, X, Y) && FValue > FMin) {
    FPressed = 2;
    FTimer->SetInterval(5);
    FTimer->SetEnabled(true);
  }
  Invalidate();
}

void TSpinNum::TimerTick() {
  // The press set 5 ms for a quick first step; from here on the repeat runs at 200 ms. SetValue
  // clamps the last step, so 99.5 plus 1 stops at 100.
  FTimer->SetInterval(200);
  if (FPressed == 1 && FValue < FMax) SetValue(FValue + FDelta);
  else if (FPressed == 2 && FValue > FMin) SetValue(FValue - FDelta);
  Repaint();
}

void TSpinNum::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  FPressed = 0;
  // Taken before the timer is stopped, as it tells whether this release ends an arrow press and
  // has to report.
  const bool wasRunning = FTimer->Enabled();
  FTimer->SetEnabled(false);
  if (wasRunning && OnChange) OnChange(Inx, FValue);
  Invalidate();
}

void TSpinNum::Paint() {
  // The colours are public fields without setters, so arrows and field colour are renewed at each
  // paint to pick up changes.
  MakeArrows();
  {
    TCanvas c(FBack.View());
    c.Brush.Color = clBack;
    c.FillRect(TRect{0, 0, FBack.Width(), FBack.Height()});
    c.Pen.Color = clOutLine;
    c.Brush.Color = clBtnBack;
    c.Rectangle(FBox);
    c.Rectangle(FUp);
    c.Rectangle(FDown);
    c.Draw(FUp.Left + 4, FUp.Top + 3, FArrows[FPressed == 1 ? 1 : 0].View());
    c.Draw(FDown.Left + 4, FDown.Top + 3, FArrows[FPressed == 2 ? 3 : 2].View());
    c.Flush();
  }
  FEdit->SetColor(clTextBack);
  Canvas().Draw(0, 0, FBack.View());
}
