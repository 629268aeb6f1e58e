/*
 * Checks a panel that composes its colour and up to three pictures into a back buffer and can be
 * dragged to scroll its background. The pixel tests paint flat pictures and look their colours up
 * in BackBuffer. The scroll tests send press, move and release and read ScrollOffset or the
 * positions of child controls, which shift with the background. A last test covers the plain
 * TPanel through its painted surface.
 */
#include "controls/obj_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TBitmap32 Flat(int32_t w, int32_t h, uint32_t v) {
  TBitmap32 b(w, h, pf32bit);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.Pixel(x, y) = v;
  return b;
}

constexpr uint32_t kColor = 0xFF302010u;  // the panel colour RGB(0x30, 0x20, 0x10) read as $AARRGGBB
// One colour per picture tells them apart, with full alpha because the checks compare whole
// pixels.
constexpr uint32_t kBack = 0xFFAA0000u, kRight = 0xFF00BB00u, kBottom = 0xFF0000CCu;

// Where the background landed: its top-left in the buffer.
TPoint FindBack(const TBitmap32& b) {
  // Scans row by row, so the first hit is the top-left of the visible part; (-1, -1) means no
  // background pixel at all.
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) == kBack) return TPoint{x, y};
  return TPoint{-1, -1};
}

}  // namespace

TEST(ObjPanel, CompositionPerAlignment) {
  // For a 40 x 20 background in a 100 x 60 panel, the middle is (100 - 40) / 2 = 30, the right 100
  // - 40 = 60 and the centre's y (60 - 20) / 2 = 20. With baRight the background also reaches (95,
  // 5), where the right picture is expected, so that picture has to lie on top.
  struct {
    TBackAlign Align;
    TPoint Back;
  } cases[] = {
      {baLeft, {0, 0}}, {baMiddle, {30, 0}}, {baRight, {60, 0}}, {baCenter, {30, 20}}, {baScrollH, {0, 0}},
      {baScrollV, {0, 0}},
  };
  for (const auto& c : cases) {
    TObjPanel p(nullptr);
    p.SetBounds(0, 0, 100, 60);
    p.SetColor(RGB(0x30, 0x20, 0x10));
    p.SetBackAlign(c.Align);
    p.SetBackPicture(Flat(40, 20, kBack));
    p.SetBackPictureRight(Flat(10, 10, kRight));
    p.SetBackPictureBottom(Flat(10, 10, kBottom));
    std::string order;
    p.OnDraw = [&](TComponent*, TBitmap32& back) {
      order += "D";
      EXPECT_EQ(back.Pixel(95, 5), kRight);  // pictures are in before OnDraw
      back.Pixel(50, 30) = 0xFFFFFFFFu;
    };
    p.PaintToSurface();
    const TBitmap32& b = p.BackBuffer();
    ASSERT_EQ(b.Width(), 100);
    EXPECT_EQ(order, "D");
    EXPECT_EQ(FindBack(b), c.Back) << int(c.Align);
    EXPECT_EQ(b.Pixel(95, 5), kRight);
    EXPECT_EQ(b.Pixel(5, 55), kBottom);
    // The handler's pixel is still there, so nothing is drawn over it afterwards.
    EXPECT_EQ(b.Pixel(50, 30), 0xFFFFFFFFu);
    EXPECT_EQ(b.Pixel(99, 40), kColor);
  }
  // Clearing the background leaves the colour and the other pictures.
  TObjPanel p(nullptr);
  p.SetBounds(0, 0, 100, 60);
  p.SetBackPicture(Flat(40, 20, kBack));
  p.SetBackPictureRight(Flat(10, 10, kRight));
  p.SetBackPicture(TBitmap32());
  EXPECT_FALSE(p.HasBackCache());
  p.PaintToSurface();
  EXPECT_EQ(FindBack(p.BackBuffer()).X, -1);
  EXPECT_EQ(p.BackBuffer().Pixel(95, 5), kRight);
}

TEST(ObjPanel, DragScrollClamps) {
  // The offset stops where the far edges meet: 100 - 300 = -200 across and 60 - 200 = -140 down.
  // The narrower background ends at 100 - 60 = 40.
  struct {
    TBackAlign Align;
    int32_t BackW, BackH;
    int32_t DX, DY;
    TPoint Offset;
  } cases[] = {
      {baScrollH, 300, 20, -50, 0, {-50, 0}},
      {baScrollH, 300, 20, -500, 0, {-200, 0}},  // right edges meet
      {baScrollH, 300, 20, 40, 0, {0, 0}},       // stops at 0
      {baScrollH, 60, 20, -5, 0, {40, 0}},       // narrower: flush right
      {baScrollV, 40, 200, 0, -70, {0, -70}},
      {baScrollV, 40, 200, 0, -700, {0, -140}},
      {baLeft, 300, 20, -50, 0, {0, 0}},         // no scrolling
  };
  for (const auto& c : cases) {
    TObjPanel p(nullptr);
    p.SetBounds(0, 0, 100, 60);
    p.SetBackAlign(c.Align);
    p.SetBackPicture(Flat(c.BackW, c.BackH, kBack));
    p.MouseDown(mbLeft, ssLeft, 50, 30);
    p.MouseMove(ssLeft, 50 + c.DX, 30 + c.DY);
    p.MouseUp(mbLeft, 0, 50 + c.DX, 30 + c.DY);
    EXPECT_EQ(p.ScrollOffset(), c.Offset) << c.BackW << " " << c.DX << " " << c.DY;
    p.MouseMove(0, 0, 0);  // not pressed: nothing moves
    EXPECT_EQ(p.ScrollOffset(), c.Offset);
  }
}

TEST(ObjPanel, ChildTableFirstHundredAndFreedChildren) {
  TForm form(nullptr);
  auto* p = new TObjPanel(&form);
  p->SetParent(&form);
  p->SetBounds(0, 0, 100, 60);
  p->SetBackAlign(baScrollH);
  // Wide enough, with a limit of 100 - 1000 = -900, that the drags below are not cut short.
  p->SetBackPicture(Flat(1000, 20, kBack));
  std::vector<TControl*> kids;
  for (int i = 0; i < 120; ++i) {
    auto* c = new TCustomControl(&form);
    c->SetParent(p);
    c->SetBounds(i, 5, 4, 4);
    kids.push_back(c);
  }
  p->MouseDown(mbLeft, ssLeft, 50, 30);
  p->MouseMove(ssLeft, 40, 30);
  p->MouseUp(mbLeft, 0, 40, 30);
  // Of the 120 children only the first 100 are recorded and move: kids[99] goes from 99 to 89,
  // kids[100] stays at 100.
  EXPECT_EQ(p->RecordedChildren(), 100);
  EXPECT_EQ(kids[0]->Left(), -10);
  EXPECT_EQ(kids[99]->Left(), 89);
  EXPECT_EQ(kids[100]->Left(), 100);
  auto* late = new TCustomControl(&form);
  late->SetParent(p);
  late->SetBounds(7, 5, 4, 4);
  delete kids[1];  // freed between drags: skipped
  p->MouseDown(mbLeft, ssLeft, 50, 30);
  p->MouseMove(ssLeft, 30, 30);
  // The second drag adds -20 to the -10 of the first. late was added after the table was filled,
  // and stays at 7.
  EXPECT_EQ(kids[0]->Left(), -30);
  EXPECT_EQ(late->Left(), 7);
  EXPECT_EQ(p->RecordedChildren(), 100);
}

TEST(Panel, PaintsColourBevelAndCaption) {
  TPanel p(nullptr);
  p.SetBounds(0, 0, 60, 30);
  p.SetColor(clWhite);
  p.SetCaption("Panel");
  p.PaintToSurface();
  const TPixelView v = p.SurfaceView();
  auto at = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(v.Row(y) + x * 4) & 0xFFFFFF; };
  EXPECT_EQ(at(0, 0), 0xFFFFFFu);  // raised outer bevel: highlight at top-left
  EXPECT_NE(at(59, 29), 0xFFFFFFu);  // shadow at bottom-right
  EXPECT_EQ(at(5, 5), 0xFFFFFFu);
  // Counts dark pixels in the middle instead of testing fixed ones, since the glyph shapes depend
  // on the font.
  int dark = 0;
  for (int x = 10; x < 50; ++x)
    for (int y = 8; y < 22; ++y) dark += at(x, y) < 0x808080;
  EXPECT_GT(dark, 0);
}
