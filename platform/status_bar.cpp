#include "platform/status_bar.h"

#include <algorithm>

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetBounds(0, 0, 200, StatusBarHeight);
}

TStatusBar::~TStatusBar() = default;

namespace {

constexpr int32_t MinOwnerDrawWidth = 40;

void SetPanelFont(TCanvas& c) {
  c.Font.Name = "Tahoma";
  c.Font.Height = -11;
}

}  // namespace

int32_t TStatusBar::AddPanel(int32_t width, const std::string& text, TStatusPanelStyle style) {
  FPanels.push_back(TStatusPanel{width, text, style});
  Layout();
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
  Layout();
  Invalidate();
}

TRect TStatusBar::PanelRect(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(FRects.size())) return TRect{};
  return FRects[static_cast<size_t>(index)];
}

void TStatusBar::Resize() {
  Layout();
  TCustomControl::Resize();
}

void TStatusBar::Layout() {
  const int32_t n = PanelCount(), width = ClientWidth();
  FRects.assign(static_cast<size_t>(n), TRect{});
  // One pixel of the bar's top edge and two between panels, as the system draws them.
  auto place = [&](int32_t i, int32_t x, int32_t w, int32_t row) {
    FRects[static_cast<size_t>(i)] = TRect{x, row * StatusBarHeight + 2, std::max(x, x + w - 2),
                                           (row + 1) * StatusBarHeight};
  };
  auto minWidth = [&](int32_t i) {
    const TStatusPanel& p = FPanels[static_cast<size_t>(i)];
    return p.Style == psOwnerDraw ? std::min(p.Width, MinOwnerDrawWidth) : p.Width;
  };
  // The given widths on one row while every text panel keeps half its width
  // or more there (the last panel takes what is left).
  bool oneRow = true;
  for (int32_t i = 0, x = 0; i < n; ++i) {
    const TStatusPanel& p = FPanels[static_cast<size_t>(i)];
    if (p.Style == psText && 2 * (std::min(x + p.Width, width) - x) < p.Width) oneRow = false;
    x += p.Width;
  }
  int32_t rows = 1;
  if (oneRow || width <= 0) {
    for (int32_t i = 0, x = 0; i < n; ++i) {
      place(i, x, i == n - 1 ? std::max(0, width - x) : FPanels[static_cast<size_t>(i)].Width, 0);
      x += FPanels[static_cast<size_t>(i)].Width;
    }
  } else {
    // Rows: a panel that does not fit what is left of its row starts the next.
    int32_t x = 0, row = 0;
    auto closeRow = [&](int32_t last) {
      const int32_t left = FRects[static_cast<size_t>(last)].Left;
      place(last, left, width - left, row);
    };
    for (int32_t i = 0; i < n; ++i) {
      const TStatusPanel& p = FPanels[static_cast<size_t>(i)];
      int32_t need = std::min(p.Width, width);
      // A text panel as wide as the bar leaves room for the owner-drawn one after it.
      if (p.Style == psText && need == width && i + 1 < n && FPanels[static_cast<size_t>(i) + 1].Style == psOwnerDraw)
        need = std::max(1, width - minWidth(i + 1));
      if (x > 0 && x + need > width) {
        if (p.Style == psOwnerDraw && width - x >= minWidth(i)) {
          need = width - x;
        } else {
          closeRow(i - 1);
          ++row;
          x = 0;
        }
      }
      place(i, x, need, row);
      x += need;
    }
    closeRow(n - 1);
    rows = row + 1;
  }
  FRows = rows;
  const int32_t height = rows * StatusBarHeight;
  if (Height() != height) SetHeight(height);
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
  SetPanelFont(c);
  c.Font.Color = ColorToRGB(clBtnText);
  for (int32_t i = 0; i < PanelCount(); ++i) {
    const TRect r = PanelRect(i);
    const TStatusPanel& p = FPanels[static_cast<size_t>(i)];
    // A separator after every panel but the last of its row.
    if (i + 1 < PanelCount() && PanelRect(i + 1).Top == r.Top) {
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
