#include "platform/status_bar.h"

#include <algorithm>

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetBounds(0, 0, 200, StatusBarHeight);
}

TStatusBar::~TStatusBar() = default;

namespace {

constexpr int32_t TextPadding = 8;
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
  Layout();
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
  TCanvas measure;
  SetPanelFont(measure);
  auto textWidth = [&](const TStatusPanel& p) { return p.Text.empty() ? 0 : measure.TextWidth(p.Text) + TextPadding; };

  // The given widths on one row, unless a text would be cut there.
  bool cut = false;
  for (int32_t i = 0, x = 0; i < n; ++i) {
    const TStatusPanel& p = FPanels[static_cast<size_t>(i)];
    const int32_t w = i == n - 1 ? std::max(0, width - x) : p.Width;
    place(i, x, w, 0);
    if (p.Style == psText && std::min(w, width - x) < textWidth(p)) cut = true;
    x += p.Width;
  }
  int32_t rows = 1;
  if (cut && width > 0) {
    int32_t x = 0, row = 0, rowStart = 0;
    auto closeRow = [&](int32_t last) {
      if (last >= rowStart) place(last, FRects[static_cast<size_t>(last)].Left, width - FRects[static_cast<size_t>(last)].Left, row);
    };
    for (int32_t i = 0; i < n; ++i) {
      const TStatusPanel& p = FPanels[static_cast<size_t>(i)];
      int32_t need = p.Width;
      if (p.Style == psText) need = p.Width > width ? textWidth(p) : std::max(p.Width, textWidth(p));
      need = std::min(need, width);
      if (x > 0 && x + need > width) {
        if (p.Style == psOwnerDraw && width - x >= MinOwnerDrawWidth) {
          need = width - x;
        } else {
          closeRow(i - 1);
          ++row;
          rowStart = i;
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
