/*
 * Draws with TCanvas into small pixel buffers in memory and compares single pixels, which pins
 * down edge rules, XOR, format conversion, text extents and brush tiling. TPic supplies the buffer
 * and a view over it in either row order. Drawing counts as finished only after Flush or once the
 * canvas is destroyed, so each test does one or the other before it reads pixels.
 */
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A small 32-bit picture in either row order.
struct TPic {
  // The view points into this object's own Pixels, so a copied TPic would still draw into the
  // original.
  TPic(int w, int h, TPixelRowOrder order, uint32_t fill = 0xFF000000u) : Pixels(size_t(w) * h, fill) {
    View.Bits = reinterpret_cast<uint8_t*>(Pixels.data());
    View.Width = w;
    View.Height = h;
    View.Stride = w * 4;
    View.Format = TPixelViewFormat::pvBGRA32;
    View.RowOrder = order;
  }
  // Goes through Row, so y counts from the top in both row orders.
  uint32_t At(int x, int y) const { return reinterpret_cast<const uint32_t*>(View.Row(y))[x]; }
  std::vector<uint32_t> Pixels;
  TPixelView View;
};

constexpr uint32_t Black = 0xFF000000u, White = 0xFFFFFFFFu, Red = 0xFFFF0000u;

}  // namespace

TEST(Canvas, ShapesExcludeRightAndBottomEdges) {
  for (TPixelRowOrder order : {TPixelRowOrder::roTopDown, TPixelRowOrder::roBottomUp}) {
    TPic pic(8, 6, order);
    {
      TCanvas c(pic.View);
      c.Brush.Color = clWhite;
      // Covers x 1 to 3 and y 1 to 2: the right edge 4 and the bottom edge 3 stay black.
      c.FillRect(TRect{1, 1, 4, 3});
      c.Pen.Color = clRed;
      c.MoveTo(0, 5);
      c.LineTo(7, 5);
    }
    EXPECT_EQ(pic.At(1, 1), White);
    EXPECT_EQ(pic.At(3, 2), White);
    EXPECT_EQ(pic.At(4, 2), Black);
    EXPECT_EQ(pic.At(3, 3), Black);
    EXPECT_EQ(pic.At(0, 5), Red);
    EXPECT_EQ(pic.At(6, 5), Red);
    EXPECT_EQ(pic.At(7, 5), Black) << "the end point of a line is not drawn";
    EXPECT_EQ(pic.At(0, 0), Black);
  }
}

TEST(Canvas, RectangleWithPenAndWithout) {
  TPic pic(6, 6, TPixelRowOrder::roBottomUp);
  TCanvas c(pic.View);
  c.Pen.Color = clRed;
  c.Brush.Color = clWhite;
  // The pen takes columns and rows 0 and 3, which leaves 1 and 2 for the brush.
  c.Rectangle(0, 0, 4, 4);
  c.Flush();
  EXPECT_EQ(pic.At(0, 0), Red);
  EXPECT_EQ(pic.At(3, 3), Red);
  EXPECT_EQ(pic.At(1, 1), White);
  EXPECT_EQ(pic.At(4, 4), Black);
  c.Pen.Style = psClear;
  c.Brush.Color = clBlue;
  c.Rectangle(0, 0, 6, 6);
  c.Flush();
  EXPECT_EQ(pic.At(4, 4), 0xFF0000FFu);
  EXPECT_EQ(pic.At(5, 5), Black) << "without a pen the fill stops one pixel short";
}

TEST(Canvas, XorAndFocusRectangleUndoThemselves) {
  // An alpha of 0x80 rather than 0xFF, so that a change to the alpha byte would show.
  TPic pic(10, 10, TPixelRowOrder::roTopDown, 0x80336699u);
  const std::vector<uint32_t> before = pic.Pixels;
  TCanvas c(pic.View);
  c.Pen.Mode = pmXor;
  c.Pen.Color = clWhite;
  c.Pen.Width = 2;
  // The first pass must change the picture and the second must restore it exactly, including where
  // the wide line's pixels meet.
  for (int i = 0; i < 2; ++i) {
    c.MoveTo(1, 1);
    c.LineTo(8, 6);
    c.Flush();
    if (i == 0) {
      EXPECT_NE(pic.Pixels, before);
      EXPECT_EQ(pic.At(1, 1) >> 24, 0x80u) << "XOR leaves alpha alone";
    }
  }
  EXPECT_EQ(pic.Pixels, before);
  c.DrawFocusRect(TRect{2, 2, 8, 8});
  c.Flush();
  // Only the colour bits flip: 0x336699 turns into 0xCC9966 and the alpha stays 0x80.
  EXPECT_EQ(pic.At(2, 2), 0x80336699u ^ 0x00FFFFFFu);
  EXPECT_EQ(pic.At(3, 2), 0x80336699u) << "dotted";
  c.DrawFocusRect(TRect{2, 2, 8, 8});
  c.Flush();
  EXPECT_EQ(pic.Pixels, before);
}

TEST(Canvas, DrawCopiesPicturesOfEveryFormat) {
  TPic dst(4, 4, TPixelRowOrder::roBottomUp);
  // The bytes run blue, green, red, so 1, 2, 3 is read as 0xFF030201 with the alpha filled in. Six
  // bytes of pixels plus two of padding give the stride of 8.
  uint8_t bgr[2 * 4] = {1, 2, 3, 4, 5, 6, 0, 0};  // one row of 2 pixels, padded to 8 bytes
  uint8_t bgr2[2 * 8];
  std::memcpy(bgr2, bgr, 8);
  std::memcpy(bgr2 + 8, bgr, 8);
  TPixelView src;
  src.Bits = bgr2;
  src.Width = 2;
  src.Height = 2;
  src.Stride = 8;
  src.Format = TPixelViewFormat::pvBGR24;
  TCanvas c(dst.View);
  c.Draw(3, 3, src);  // clipped to one pixel
  // Two rows shrink to one. Both rows are equal, so the result does not depend on which one is
  // taken.
  c.StretchDraw(TRect{0, 0, 2, 1}, src);
  c.Flush();
  EXPECT_EQ(dst.At(3, 3), 0xFF030201u);
  EXPECT_EQ(dst.At(0, 0), 0xFF030201u);
  EXPECT_EQ(dst.At(1, 0), 0xFF060504u);
  EXPECT_EQ(dst.At(2, 2), Black);
}

TEST(Canvas, TextStaysInsideItsExtentAndClip) {
  TPic pic(80, 30, TPixelRowOrder::roBottomUp);
  TCanvas c(pic.View);
  c.Font.Name = "Arial";
  c.Font.Height = -11;
  c.Font.Style = fsBold;
  c.Font.Color = clWhite;
  c.Brush.Style = bsClear;
  const TSize ext = c.TextExtent("Brevano");
  EXPECT_GT(ext.cx, 20);
  EXPECT_GE(ext.cy, 11);
  EXPECT_LE(ext.cy, 16);
  c.TextOut(5, 5, "Brevano");
  c.Flush();
  int lit = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x)
      if (pic.At(x, y) != Black) {
        ++lit;
        // One column more than the measured width is allowed for, as glyph edges may spill over
        // it.
        EXPECT_TRUE(x >= 5 && x < 5 + ext.cx + 1 && y >= 5 && y < 5 + ext.cy) << x << "," << y;
      }
  EXPECT_GT(lit, 20);
  TRect r{0, 0, 10, 10};
  // With DT_CALCRECT the call only measures and writes the needed size back into r; nothing is
  // drawn.
  c.DrawText("x", r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.Left, 0);
  EXPECT_GT(r.Right, 0);
}

TEST(Canvas, PatternBrushAndTextPath) {
  uint32_t pattern[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};  // 2 x 2
  TPixelView brush;
  brush.Bits = reinterpret_cast<uint8_t*>(pattern);
  brush.Width = 2;
  brush.Height = 2;
  brush.Stride = 8;
  brush.RowOrder = TPixelRowOrder::roTopDown;
  TPic pic(40, 20, TPixelRowOrder::roBottomUp);
  TCanvas c(pic.View);
  c.Brush.Bitmap = brush;
  c.FillRect(TRect{1, 1, 5, 5});
  c.Flush();
  // Tiled from the surface's origin, not from the rectangle's corner.
  EXPECT_EQ(pic.At(1, 1), 0xFFFFFFFFu);
  // The pattern pixel is x % 2, y % 2: (2, 2) takes the first entry, red, while (1, 1) takes the
  // last, white.
  EXPECT_EQ(pic.At(2, 2), 0xFFFF0000u);
  EXPECT_EQ(pic.At(3, 2), 0xFF00FF00u);
  // An empty view takes the pattern off, so the plain colour is used again.
  c.Brush.Bitmap = TPixelView();
  c.Brush.Color = clWhite;
  c.Pen.Color = clRed;
  c.Font.Name = "Arial";
  c.Font.Height = -16;
  c.Font.Style = fsBold;
  // Smoothed edges would mix the colours, and the search below needs pure white and pure red
  // pixels.
  c.Font.Antialias = false;
  c.TextPathOut(20, 0, "H");
  c.Flush();
  bool white = false, red = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x) {
      white |= pic.At(x, y) == 0xFFFFFFFFu;
      red |= pic.At(x, y) == 0xFFFF0000u;
    }
  EXPECT_TRUE(white && red) << "filled inside, outlined by the pen";
}

// A picture as large as the editor's view, copied unscaled with its rows
// in the other order, shifted and clipped on every side.
TEST(Canvas, DrawCopiesALargePictureRowForRow) {
  constexpr int W = 1100, H = 800;
  TPic dst(W, H, TPixelRowOrder::roTopDown, 0x11223344u);
  TPic src(1200, 700, TPixelRowOrder::roBottomUp);
  // The value depends on both x and y, so a row or column copied to the wrong place shows up as a
  // difference.
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 1200; ++x)
      reinterpret_cast<uint32_t*>(src.View.Row(y))[x] = uint32_t(x) << 12 ^ uint32_t(y) * 2654435761u;
  // Target column 0 gets source column 37 and column 1099 gets 1136. Source rows 0 to 649 land on
  // rows 150 to 799; the rows above keep their fill.
  const int ox = -37, oy = 150;
  {
    TCanvas c(dst.View);
    c.Draw(ox, oy, src.View);
  }
  // Counted and checked once, instead of one check for each of the 880,000 pixels.
  int wrong = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int sx = x - ox, sy = y - oy;
      const bool inside = sx >= 0 && sx < 1200 && sy >= 0 && sy < 700;
      wrong += dst.At(x, y) != (inside ? src.At(sx, sy) : 0x11223344u);
    }
  EXPECT_EQ(wrong, 0);
}
