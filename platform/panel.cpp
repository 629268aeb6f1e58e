/*
 * Stores the panel's look and repaints it whole: the setters invalidate, and Paint fills the
 * client area, then draws the outer bevel, the inner bevel and the caption, each inside what the
 * one before left over.
 */
#include "platform/panel.h"

#include <algorithm>

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(Left(), Top(), 185, 41);
}

TCustomPanel::~TCustomPanel() { BeginDestroy(); }

void TCustomPanel::SetCaption(const std::string& caption) {
  FCaption = caption;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel bevel) {
  FBevelInner = bevel;
  Invalidate();
}

void TCustomPanel::SetBevelOuter(TPanelBevel bevel) {
  FBevelOuter = bevel;
  Invalidate();
}

void TCustomPanel::SetBevelWidth(int32_t width) {
  FBevelWidth = std::max(1, width);
  Invalidate();
}

void TCustomPanel::SetColor(TColor color) {
  TCustomControl::SetColor(color);
  Invalidate();
}

void TCustomPanel::Paint() {
  TCanvas& c = Canvas();
  TRect r = ClientRect();
  c.Brush.Style = bsSolid;
  c.Brush.Color = Color();
  c.FillRect(r);
  // Each bevel is BevelWidth one-pixel edges deep.
  auto bevel = [&](TPanelBevel b) {
    if (b == bvNone) return;
    for (int32_t i = 0; i < FBevelWidth; ++i) {
      if (b == bvRaised) c.DrawEdge(r, BDR_RAISEDINNER, BF_RECT);
      if (b == bvLowered) c.DrawEdge(r, BDR_SUNKENOUTER, BF_RECT);
      // Shrinks the rectangle shared by both bevels and the caption: 185 by 41 becomes 183 by 39
      // after one step. bvSpace draws no edge but still takes this room.
      r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
  };
  bevel(FBevelOuter);
  bevel(FBevelInner);
  if (!FCaption.empty()) {
    c.Font = Font;
    c.Brush.Style = bsClear;
    c.DrawText(FCaption, r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    c.Brush.Style = bsSolid;
  }
}
