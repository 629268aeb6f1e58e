/*
 * Joins a numeric edit and an up/down button pair into one control, with an optional unit text
 * drawn into a background bitmap. Typing and the buttons both change the inner edit, whose change
 * event leads to EditChanged, where FValue is refreshed and OnChange is raised. Layout places the
 * children and then calls Render, which settles the edit's width from the room the unit text
 * leaves.
 */
#include "controls/spin_num_edit.h"

#include <algorithm>

TSpinNumEdit::TSpinNumEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  FFont.Name = "\xea\xb5\xb4\xeb\xa6\xbc";  // 굴림
  FFont.Height = -11;
  // The base version is called because this class's SetColor runs Render, which uses FEdit before
  // it exists.
  TCustomControl::SetColor(0xD8D8D8);
  FEdit = new TNumEdit(this);
  FEdit->SetParent(this);
  FEdit->SetFont(FFont);
  FEdit->SetColor(0xD8D8D8);
  FEdit->AutoSize = false;
  FEdit->SetBorderStyle(bsNoneBorder);
  FEdit->SetMaxLength(3);
  FEdit->SetValue(ValueMin);
  FEdit->OnChange = [this](TComponent*) { EditChanged(); };
  FEdit->OnExit = [this](TComponent*) { ClampTyped(); };
  FEdit->OnKeyPress = [this](TComponent*, char16_t& key) {
    if (key == 13) ClampTyped();
  };
  FSpin = new TSpinButton(this);
  FSpin->SetParent(this);
  FSpin->OnUpClick = [this](TComponent*) {
    // The step starts from what the field shows, so a typed number counts; at 99 with ValueMax 99
    // nothing happens.
    const int64_t n = FEdit->Value();
    if (n < ValueMax) FEdit->SetValue(n + 1);
  };
  FSpin->OnDownClick = [this](TComponent*) {
    const int64_t n = FEdit->Value();
    if (n > ValueMin) FEdit->SetValue(n - 1);
  };
  SetBounds(Left(), Top(), 43, 16);
  Layout();
}

TSpinNumEdit::~TSpinNumEdit() { BeginDestroy(); }

void TSpinNumEdit::Resize() {
  if (FEdit) Layout();
  TCustomControl::Resize();
}

void TSpinNumEdit::Layout() {
  FEdit->SetBounds(0, 0, FEdit->Width(), Height());
  FEdit->SetFont(FFont);
  FSpin->SetBounds(Width() - 16, 1, 15, 14);
  Render();
  Invalidate();
}

void TSpinNumEdit::Render() {
  FBack = TBitmap32(std::max(1, Width()), std::max(1, Height()), pf32bit);
  TCanvas c(FBack.View());
  c.Brush.Color = Color();
  c.FillRect(TRect{0, 0, FBack.Width(), FBack.Height()});
  int32_t editW = Width() - 15;
  if (FShowUnit) {
    TFont f = FFont;
    f.Style &= static_cast<TFontStyles>(~fsBold);
    c.Font = f;
    // In a control 43 wide, a text 12 wide leaves the edit 43 - 12 - 15 = 16 pixels, and the text
    // starts at 14.
    editW = Width() - c.TextWidth(FUnitStr) - 15;
    c.Brush.Style = bsClear;
    c.TextOut(editW - 2, 0, FUnitStr);
  }
  c.Flush();
  FEdit->SetBounds(0, 0, std::max(0, editW), Height());
}

void TSpinNumEdit::Paint() { Canvas().Draw(0, 0, FBack.View()); }

void TSpinNumEdit::SetColor(TColor color) {
  TCustomControl::SetColor(color);
  if (FEdit) FEdit->SetColor(color);
  Render();
  Invalidate();
}

void TSpinNumEdit::SetValue(int32_t v) {
  if (v < ValueMin || v > ValueMax) return;
  FValue = v;
  FEdit->SetValue(v);
  Render();
  Invalidate();
}

void TSpinNumEdit::SetValueQuiet(int32_t v) {
  FValue = v;
  // EditChanged still stores the value while FQuiet is set, but leaves OnChange out.
  FQuiet = true;
  FEdit->SetValue(v);
  FQuiet = false;
}

void TSpinNumEdit::SetUnitStr(const std::string& s) {
  FUnitStr = s;
  Layout();
}

void TSpinNumEdit::SetFont(const TFont& f) {
  FFont = f;
  FEdit->SetFont(f);
  Render();
  Invalidate();
}

void TSpinNumEdit::SetShowUnit(bool v) {
  FShowUnit = v;
  Render();
  Invalidate();
}

void TSpinNumEdit::SetInputProtect(bool v) {
  FInputProtect = v;
  FEdit->SetEnabled(!v);
  FSpin->SetEnabled(!v);
}

// A cleared field shows 1 at once when 0 is not allowed (a nested run, so
// OnChange fires twice).
void TSpinNumEdit::EditChanged() {
  if (FEdit->Value() == 0 && ValueMin > 0) FEdit->SetText("1");
  // The value can lie outside the range here: with ValueMax 99, typing 150 stores and reports 150
  // until ClampTyped brings it to 99.
  FValue = static_cast<int32_t>(FEdit->Value());
  if (!FQuiet && OnChange) OnChange(FEdit);
}

// Typed values leave the field within the range (the colour corrections
// are stored in signed bytes).
void TSpinNumEdit::ClampTyped() {
  const int64_t n = FEdit->Value();
  if (n == 0 && ValueMin > 0) SetValue(1);
  else if (n > ValueMax) SetValue(ValueMax);
  else if (n < ValueMin) SetValue(ValueMin);
}
