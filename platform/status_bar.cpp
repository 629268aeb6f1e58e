#include "platform/status_bar.h"

#include <algorithm>

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetBounds(0, 0, 200, StatusBarHeight);
}

TStatusBar::~TStatusBar() = default;

int32_t TStatusBar::AddPanel(int32_t width, const std::string& text, TStatusPanelStyle style) {
  FPanels.push_back(TStatusPanel{width, text, style});
  Invalidate();
  return PanelCount() - 1;
}

bool TStatusBar::SetPanelText(int32_t index, const std::string& text) {
  if (index < 0 || index >= PanelCount()) return false;
  TStatusPanel& p = FPanels[static_cast<size_t>(index)];
  if (p.Text == text) return false;
  p.Text = text;
  ++FTextChanges;
  Invalidate();
  return true;
}

void TStatusBar::SetPanelWidth(int32_t index, int32_t width) {
  if (index < 0 || index >= PanelCount()) return;
  FPanels[static_cast<size_t>(index)].Width = width;
  Invalidate();
}

TRect TStatusBar::PanelRect(int32_t index) const {
  int32_t x = 0;
  for (int32_t i = 0; i < index && i < PanelCount(); ++i) x += FPanels[static_cast<size_t>(i)].Width;
  const bool last = index == PanelCount() - 1;
  const int32_t w = last ? std::max(0, ClientWidth() - x) : FPanels[static_cast<size_t>(index)].Width;
  // One pixel of the bar's top edge and two between panels, as the system draws them.
  return TRect{x, 2, std::max(x, x + w - 2), ClientHeight()};
}

void TStatusBar::Paint() {
  TCanvas& c = Canvas();
  const TColor face = ColorToRGB(Color());
  c.Brush.Style = bsSolid;
  c.Brush.Color = face;
  c.FillRect(ClientRect());
  c.Pen.Color = ColorToRGB(clBtnShadow);
  c.Pen.Width = 1;
  c.MoveTo(0, 0);
  c.LineTo(ClientWidth(), 0);
  c.Font.Name = "Tahoma";
  c.Font.Height = -11;
  c.Font.Color = ColorToRGB(clBtnText);
  for (int32_t i = 0; i < PanelCount(); ++i) {
    const TRect r = PanelRect(i);
    const TStatusPanel& p = FPanels[static_cast<size_t>(i)];
    if (i + 1 < PanelCount()) {
      c.Pen.Color = ColorToRGB(clBtnShadow);
      c.MoveTo(r.Right, r.Top);
      c.LineTo(r.Right, r.Bottom);
    }
    if (p.Style == psOwnerDraw) {
      if (OnDrawPanel) OnDrawPanel(this, i, r);
      continue;
    }
    c.Brush.Style = bsClear;
    c.TextRect(r, r.Left + 2, r.Top + (r.Height() - c.TextHeight("Ag")) / 2, p.Text);
    c.Brush.Style = bsSolid;
  }
}
