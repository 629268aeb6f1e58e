// The swatch grid: points to swatches, press-drag-release selection, the
// no-colour pattern and re-selecting swatch 0.
#include "controls/color_rect_picker.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorRectPicker, PointsMapToSwatches) {
  TColorRectPicker p(nullptr);
  EXPECT_EQ(p.Width(), 196);
  EXPECT_EQ(p.Height(), 40);
  EXPECT_EQ(p.ColorTotal(), 40);
  struct {
    int X, Y, Swatch;
  } points[] = {{0, 0, 0},   {12, 12, 0},  {13, 0, 1},  {194, 0, 14}, {195, 0, -1}, {-1, 5, -1},
                {5, -1, -1}, {0, 26, 30},  {130, 26, 40}, {143, 26, -1}, {0, 39, -1}};
  for (const auto& pt : points) EXPECT_EQ(p.SwatchAt(pt.X, pt.Y), pt.Swatch) << pt.X << "," << pt.Y;
}

TEST(ColorRectPicker, PressDragReleaseSelects) {
  TColorRectPicker p(nullptr);
  std::vector<TColor> picked;
  p.OnColorSelect = [&](TComponent*, TColor c) { picked.push_back(c); };
  p.MouseDown(mbLeft, ssLeft, 13 * 2 + 3, 3);  // swatch 2 (white)
  p.MouseMove(ssLeft, 13 * 4 + 3, 3);          // swatch 4
  EXPECT_EQ(p.PressedSwatch(), 4);
  p.MouseUp(mbLeft, 0, 13 * 4 + 3, 3);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0], p.Colors(4));
  EXPECT_EQ(p.ColorSelected(), p.Colors(4));
  // Dragged off the grid: nothing.
  p.MouseDown(mbLeft, ssLeft, 3, 3);
  p.MouseMove(ssLeft, 300, 3);
  p.MouseUp(mbLeft, 0, 300, 3);
  EXPECT_EQ(picked.size(), 1u);
  // Swatch 0 re-selects the current colour.
  p.MouseDown(mbLeft, ssLeft, 3, 3);
  p.MouseUp(mbLeft, 0, 3, 3);
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[1], p.Colors(4));
  // Without a handler a click selects nothing.
  p.OnColorSelect = nullptr;
  p.MouseDown(mbLeft, ssLeft, 13 + 3, 3);
  p.MouseUp(mbLeft, 0, 13 + 3, 3);
  EXPECT_EQ(p.ColorSelected(), p.Colors(4));
}

TEST(ColorRectPicker, SystemColoursShowTheNoColourPattern) {
  TColorRectPicker p(nullptr);
  p.SetColorSelected(clBtnFace);
  EXPECT_EQ(p.ColorSelected(), TColorRectPicker::NoColor);
  p.PaintToSurface();
  const TBitmap32& b = p.BackBuffer();
  EXPECT_EQ(b.Pixel(0, 0) & 0xFFFFFF, 0u);            // the black frame
  EXPECT_EQ(b.Pixel(3, 3) & 0xFFFFFF, 0xCFCFCFu);     // top-left quarter
  EXPECT_EQ(b.Pixel(10, 3) & 0xFFFFFF, 0xFFFFFFu);    // top-right quarter
  EXPECT_EQ(b.Pixel(10, 10) & 0xFFFFFF, 0xCFCFCFu);   // bottom-right quarter
  p.SetColorSelected(0x0000FF);
  p.PaintToSurface();
  EXPECT_EQ(p.BackBuffer().Pixel(5, 5) & 0xFFFFFF, 0xFF0000u);  // red, as BGRA bytes
  p.SetColorTotal(99);
  EXPECT_EQ(p.ColorTotal(), 40);
}

}  // namespace
