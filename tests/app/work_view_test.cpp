/*
 * Checks TView in its leg and trim modes by calling its mouse, wheel, size and paint methods
 * directly and reading back its public state. LegView and TrimView bring a view into a known
 * state: mode, bounds and photo first, and for trimming also the trim size and a first paint. The
 * leg tests press a handle, move it and release it, then read the line fractions and the size of
 * Working. The trim tests follow CropRect, which holds fractions of the picture, and the file that
 * SaveTrim writes.
 */
#include "app/tools/work_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imaging/picture_reader.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::Flat;
using testsupport::Px;

// Bottom is the picture's last row, not the one after it, hence the + 1.
int32_t PicH(const TView& v) { return v.PicRect().Bottom - v.PicRect().Top + 1; }
// Turns a fraction of the picture height into a view row. In a picture 260 rows high, 0.9 gives
// the row 234 below Top, and 1.0 the first row below the picture.
int32_t YAt(const TView& v, double f) { return v.PicRect().Top + static_cast<int32_t>(std::lround(f * PicH(v))); }

// A leg view of a 2000 x 1000 photo: room below the picture for a target of 1.0.
struct LegView {
  TView v{nullptr};
  LegView() {
    v.SetMode(vmLeg);
    // The photo is twice as wide as high and the view is square, so the width limits the fit and
    // free rows remain below the picture for a drag to end on.
    v.SetBounds(0, 0, 600, 600);
    const TBitmap32 photo = Flat(2000, 1000, Px(40, 80, 120, 255));
    v.SetBitmap(&photo);
  }
  // One press, one move and one release at a fixed x; the release repeats the row of the move.
  void Drag(int32_t x0, int32_t y0, int32_t y1) {
    v.MouseDown(mbLeft, ssLeft, x0, y0);
    v.MouseMove(ssLeft, x0, y1);
    v.MouseUp(mbLeft, 0, x0, y1);
  }
};

// Tries each limit from both sides, within about a pixel, so that a limit shifted by a small
// fraction fails.
TEST(WorkViewLeg, LineBounds) {
  struct Case {
    const char* name;
    int handle;          // 1 upper line, 3 marker
    double to;           // target fraction (floored or ceiled to a pixel below)
    bool ceil;
    bool taken;
  } cases[] = {
      {"upper line at 0.02 refused", 1, 0.02, false, false},
      {"upper line at 0.025 taken", 1, 0.025, true, true},
      {"upper line just above 0.89 taken", 1, 0.89, false, true},
      {"upper line past lower line - 0.01 refused", 1, 0.89, true, false},
      {"marker above upper line + 0.01 refused", 3, 0.51, false, false},
      {"marker to upper line + 0.02 taken", 3, 0.52, true, true},
  };
  for (const Case& c : cases) {
    LegView lv;
    TView& v = lv.v;
    const int32_t h = PicH(v);
    const double px = c.to * h;
    // Accepted targets are the whole row nearest the limit, refused ones lie one row further out.
    // With 260 rows, 0.02 is 5.2, which floors to 5 and is tried at 4; 0.89 is 231.4, tried at 231
    // as accepted and at 233 as refused.
    const int32_t y = v.PicRect().Top + static_cast<int32_t>(c.ceil ? std::ceil(px) + (c.taken ? 0 : 1)
                                                                     : std::floor(px) - (c.taken ? 0 : 1));
    // The upper line can be gripped inside the picture, the marker at its right edge. The lines
    // start at 0.5 and 0.9.
    const int32_t x = c.handle == 1 ? v.PicRect().Left + 20 : v.PicRect().Right;
    const int32_t y0 = YAt(v, c.handle == 1 ? 0.5 : 0.9);
    // Without a hit on the intended handle nothing would move, and the refused cases would pass
    // for the wrong reason.
    ASSERT_EQ(v.HitTestHandle(x, y0), c.handle) << c.name;
    v.MouseDown(mbLeft, ssLeft, x, y0);
    v.MouseMove(ssLeft, x, y);
    // The upper line shows its result during the drag; the marker is judged after the release, by
    // whether the height of Working has left 1000.
    const bool moved = c.handle == 1 ? v.TopLine != 0.5 : true;
    if (c.handle == 1) EXPECT_EQ(moved, c.taken) << c.name;
    v.MouseUp(mbLeft, 0, x, y);
    if (c.handle == 3) EXPECT_EQ(v.Working.Height() != 1000, c.taken) << c.name;
    EXPECT_FALSE(v.Dragging());
  }
}

TEST(WorkViewLeg, StretchToBottomGrowsPhotoAndKeepsLinesOnTheirRows) {
  LegView lv;
  TView& v = lv.v;
  // Moving the marker from 0.9 to 1.0 adds a tenth of the 1000 rows, giving 1100. The upper line
  // stays on row 500, now 500 / 1100 = 0.4545, and the lower one lands on row 1000, now 0.9091.
  lv.Drag(v.PicRect().Right, YAt(v, 0.9), v.PicRect().Top + PicH(v));
  EXPECT_EQ(v.Working.Width(), 2000);
  EXPECT_EQ(v.Working.Height(), 1100);
  EXPECT_NEAR(v.TopLine, 0.4545, 1e-3);
  EXPECT_NEAR(v.BottomLine, 0.9091, 1e-3);
  // Rows above the upper line unchanged, the bottom band moved down whole.
  const TBitmap32 photo = Flat(2000, 1000, Px(40, 80, 120, 255));
  EXPECT_EQ(v.Working.Pixel(10, 10), photo.Pixel(10, 10));
  EXPECT_EQ(v.Working.Pixel(10, 1099), photo.Pixel(10, 999));
}

TEST(WorkViewLeg, MarkerPressedAndReleasedKeepsHeight) {
  LegView lv;
  TView& v = lv.v;
  // YAt rounds to a whole row, so the pressed row may differ slightly from 0.9. A press without a
  // move must not turn that difference into a stretch.
  const int32_t y = YAt(v, 0.9);
  v.MouseDown(mbLeft, ssLeft, v.PicRect().Right, y);
  v.MouseUp(mbLeft, 0, v.PicRect().Right, y);
  EXPECT_EQ(v.Working.Height(), 1000);
  EXPECT_NEAR(v.BottomLine, 0.9, 1e-6);
}

TEST(WorkViewLeg, ResizeAfterStretchRefitsTallerPhoto) {
  LegView lv;
  TView& v = lv.v;
  lv.Drag(v.PicRect().Right, YAt(v, 0.9), v.PicRect().Top + PicH(v));
  v.PaintToSurface();
  v.SetBounds(0, 0, 800, 700);
  v.PaintToSurface();
  const TRect p = v.PicRect();
  EXPECT_GE(p.Top, 40);
  EXPECT_LE(p.Bottom, 700 - 40);
  // The fit has to use the stretched size, 1100 / 2000 = 0.55, and not the 0.5 of the loaded
  // photo.
  EXPECT_NEAR(double(p.Bottom - p.Top) / (p.Right - p.Left), 1100.0 / 2000.0, 0.01);
}

TEST(WorkViewLeg, StretchRowsBetweenLines) {
  // Rows 0..3 red, 4..7 green (the part to stretch), 8..9 blue.
  TBitmap32 src(4, 10);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 4; ++x) src.Pixel(x, y) = y < 4 ? Px(0, 0, 255, 9) : y < 8 ? Px(0, 255, 0, 9) : Px(255, 0, 0, 9);
  TBitmap32 dst;
  // The lines at 0.4 and 0.8 enclose rows 4 to 7. Moving the lower one to 1.2 (row 12) doubles
  // them to rows 4 to 11, and the two blue rows follow as 12 and 13, so the height is 4 + 8 + 2 =
  // 14. The alpha of 9 comes out as 255.
  LegStretch(src, 4, 0.4, 0.8, 1.2, dst);
  ASSERT_EQ(dst.Height(), 14);
  EXPECT_EQ(dst.Pixel(0, 3), Px(0, 0, 255, 255));
  EXPECT_EQ(dst.Pixel(0, 8), Px(0, 255, 0, 255));
  EXPECT_EQ(dst.Pixel(0, 12), Px(255, 0, 0, 255));
  EXPECT_EQ(dst.Pixel(0, 13), Px(255, 0, 0, 255));
}

struct TrimView {
  TView v{nullptr};
  explicit TrimView(const TBitmap32& photo) {
    v.SetMode(vmTrim);
    v.SetBounds(0, 0, 420, 320);
    // Callers pass a temporary photo that is gone once the constructor returns, so the tests count
    // on the view not reading through this pointer later.
    v.SetBitmap(&photo);
    v.SetTrimSize(300, 300);
    v.PaintToSurface();
  }
};

TEST(WorkViewTrim, WheelNeverPushesWindowPastThePicture) {
  TrimView tv(Flat(400, 300, Px(1, 2, 3, 255)));
  TView& v = tv.v;
  TFRect before = v.CropRect;
  for (int i = 0; i < 40; ++i) {
    // Kept from before each notch, so after the loop it shows whether the last notch still changed
    // the window.
    before = v.CropRect;
    v.DoMouseWheel(0, 120, TPoint{0, 0});
    ASSERT_TRUE(v.IsInsideUnit(v.CropRect));
  }
  // The last steps were refused: the window stays as it was.
  EXPECT_EQ(v.CropRect.Left, before.Left);
  EXPECT_EQ(v.CropRect.Right, before.Right);
  v.DoMouseWheel(0, -120, TPoint{0, 0});
  EXPECT_LT(v.CropRect.Right - v.CropRect.Left, before.Right - before.Left);
}

TEST(WorkViewTrim, DragStopsAtPictureEdge) {
  TrimView tv(Flat(400, 300, Px(1, 2, 3, 255)));
  TView& v = tv.v;
  const TRect r = v.NormToScreen(v.CropRect);
  const int32_t cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  v.MouseDown(mbLeft, ssLeft, cx, cy);
  EXPECT_TRUE(v.CropDragging());
  v.MouseMove(ssLeft, cx + 10, cy);
  const TFRect moved = v.CropRect;
  EXPECT_GT(moved.Left, 0.25f);
  v.MouseMove(ssLeft, cx + 1000, cy);
  // The window is expected to stay where the 10 pixel move left it, not to slide on to the edge.
  EXPECT_EQ(v.CropRect.Left, moved.Left);
  v.MouseUp(mbLeft, 0, cx + 1000, cy);
  EXPECT_FALSE(v.CropDragging());
}

TEST(WorkViewTrim, SaveTrimAtRightEdgeKeepsLastColumn) {
  // Black with a white last column (luma survives the JPEG's colour subsampling).
  TBitmap32 photo = Flat(200, 100, Px(0, 0, 0, 255));
  for (int32_t y = 0; y < 100; ++y) photo.Pixel(199, y) = Px(255, 255, 255, 255);
  TrimView tv(photo);
  TView& v = tv.v;
  v.SetTrimSize(50, 50);
  // On 200 x 100 pixels this covers columns 150 to 199 and rows 25 to 74, exactly the 50 x 50 of
  // the trim size. The white column 199 must therefore become column 49.
  v.CropRect = TFRect{0.75f, 0.25f, 1.0f, 0.75f};
  testsupport::TempDir dir;
  const std::string out = (dir / "edge.jpg").string();
  ASSERT_TRUE(v.SaveTrim(out));
  TBitmap32 saved;
  ASSERT_TRUE(LoadImageFile(out, saved, 0));
  ASSERT_EQ(saved.Width(), 50);
  ASSERT_EQ(saved.Height(), 50);
  EXPECT_GT(saved.Pixel(49, 25) & 0xFF, 200u) << "last column kept";
  // Two columns from the white one, with a limit of 60 instead of 0 to leave room for JPEG error.
  EXPECT_LT(saved.Pixel(47, 25) & 0xFF, 60u);
}

TEST(WorkView, SaveAndLoadFailures) {
  TView v(nullptr);
  testsupport::TempDir dir;
  EXPECT_FALSE(v.LoadFromFile((dir / "missing.jpg").string()));
  testsupport::WriteFileBytes(dir / "junk.jpg", "not a picture");
  EXPECT_FALSE(v.LoadFromFile((dir / "junk.jpg").string()));
  EXPECT_FALSE(v.IsLoaded());
  // With both loads failed there is no picture, and saving must report that by returning false.
  EXPECT_FALSE(v.SaveTrim((dir / "t.jpg").string()));
}

}  // namespace
