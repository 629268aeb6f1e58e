// The tiled panel: tiles across the width, the height follows the tile, and
// owner drawing without a handler draws nothing.
#include "controls/od_panel.h"

#include <gtest/gtest.h>

namespace {

TEST(ODPanel, TilesAcrossTheWidth) {
  TODPanel p(nullptr);
  p.SetBounds(0, 0, 100, 50);
  TBitmap32 tile(30, 8, pf32bit);
  // The red first column marks where a tile starts.
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 30; ++x) tile.Pixel(x, y) = x == 0 ? 0xFFFF0000u : 0xFF00FF00u;
  p.SetBackBmpClip(tile);
  p.SetBackBmpUse(true);
  p.Resize();
  EXPECT_EQ(p.Height(), 8);
  ASSERT_EQ(p.BackBuffer().Width(), 100);
  // The fourth tile starts at 90 and is cut after 10 columns.
  for (int32_t x = 0; x < 100; ++x)
    EXPECT_EQ(p.BackBuffer().Pixel(x, 3) == 0xFFFF0000u, x % 30 == 0) << x;  // tiles at 0, 30, 60, 90
}

TEST(ODPanel, OwnerDrawWithoutAHandlerDrawsNothing) {
  TODPanel p(nullptr);
  p.SetBounds(0, 0, 40, 20);
  p.SetColor(clRed);
  p.PaintToSurface();
  const TPixelView plain = p.SurfaceView();
  // Finds pixel (5, 5) by counting Width 32-bit pixels per row from Bits, which holds only for
  // rows without padding.
  const uint32_t painted = reinterpret_cast<const uint32_t*>(plain.Bits)[5 * plain.Width + 5];
  EXPECT_EQ(painted & 0xFFFFFF, 0xFF0000u);
  p.OwnerDraw = true;
  int calls = 0;
  p.OnOwnDraw = [&](TCanvas& c, int32_t w, int32_t h) {
    ++calls;
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 20);
    c.Brush.Color = clBlue;
    c.FillRect(TRect{0, 0, w, h});
  };
  p.PaintToSurface();
  EXPECT_EQ(calls, 1);
  // OwnerDraw is still set: painting must get through with an empty handler, and the count stays
  // at 1.
  p.OnOwnDraw = nullptr;
  p.PaintToSurface();
  EXPECT_EQ(calls, 1);
}

}  // namespace
