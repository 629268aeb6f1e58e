/*
 * Paints a panel from one of three sources: the tiled strip in FBack, the owner's OnOwnDraw, or
 * the inherited look, in that order of precedence. Tile rebuilds FBack when the tile, the use flag
 * or the size changes.
 */
#include "controls/od_panel.h"

#include "controls/skin_pictures.h"

TODPanel::TODPanel(TComponent* AOwner) : TPanel(AOwner) {}

void TODPanel::SetBackBmpUse(bool use) {
  FBackBmpUse = use;
  if (use) Tile();
  Invalidate();
}

void TODPanel::SetBackBmpClip(const TBitmap32& tile) {
  FClip = As32WithAlpha(tile);
  if (FBackBmpUse) Tile();
  Invalidate();
}

void TODPanel::Tile() {
  if (FClip.Empty() || Width() <= 0) return;
  FBack = TBitmap32(Width(), FClip.Height(), pf32bit);
  // A 100 wide tile on a 250 wide panel starts at 0, 100 and 200, the last copy cut to 50.
  for (int32_t x = 0; x == 0 || x < FBack.Width(); x += FClip.Width())
    for (int32_t y = 0; y < FClip.Height(); ++y)
      for (int32_t i = 0; i < FClip.Width() && x + i < FBack.Width(); ++i) FBack.Pixel(x + i, y) = FClip.Pixel(i, y);
}

void TODPanel::Resize() {
  TPanel::Resize();
  // The height change below resizes again: guarded against re-entry.
  if (!FBackBmpUse || FResizing) return;
  FResizing = true;
  // The panel takes the tile's height here, before Tile runs.
  if (!FClip.Empty() && Height() != FClip.Height()) SetHeight(FClip.Height());
  Tile();
  FResizing = false;
}

void TODPanel::Paint() {
  if (FBackBmpUse) {
    if (!FBack.Empty()) Canvas().Draw(0, 0, FBack.View());
    return;
  }
  if (OwnerDraw) {
    if (OnOwnDraw) OnOwnDraw(Canvas(), Width(), Height());
    return;
  }
  TPanel::Paint();
}
