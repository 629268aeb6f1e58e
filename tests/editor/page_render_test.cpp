/*
 * Renders a fixture spread through TPageRenderer and checks the pixels, either against stored
 * golden images or against a second render that must match or differ. Output() draws the page at a
 * given dpi as finished output; EditView() paints the page background and then the objects, as the
 * editing view does at 75 dpi. Tests change the page record or the renderer's Settings between
 * renders, so the order of change and render matters. The page belongs to one test, while PxView,
 * PxAutoCorrectMode and the bitmap table are global and outlast it.
 */
#include "editor/page_render.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/doc_switches.h"
#include "document/poly_fill.h"
#include "document/raster_marks.h"
#include "document/view_zoom.h"
#include "editor/qfd_file.h"
#include "foundation/language_texts.h"
#include "platform/canvas.h"
#include "platform/kept_threads.h"
#include "tests/editor/doc_fixture.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/golden_image.h"

using namespace docfixture;

namespace {

// Document colours hold red in the low byte, bitmap pixels hold it in the third, so red and blue
// swap and full alpha is added: 0x000000AA becomes 0xFFAA0000.
uint32_t Opaque(TColor c) { return SwapColorRB(c & 0xFFFFFF) | 0xFF000000u; }

// Gives the largest difference over the four bytes, alpha included, not their sum: 0xFF0000FF
// against 0xFF0800F0 differs by 0, 8, 0 and 15, so the result is 15.
int ChannelDiff(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s = 0; s < 32; s += 8) d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
  return d;
}

class PageRenderTest : public ::testing::Test {
protected:
  // Runs once before the first test of the suite; the language itself is loaded again for each
  // test in SetUp.
  static void SetUpTestSuite() {
    InitializeLanguageTexts();
    InitializeDocRecords();
    InitializeMarkPictures();
    LoadPngResource(DropIcon, "Icon_Drop");
  }
  // Static, so the icon is loaded once and outlives each renderer, which keeps only the plain
  // pointer handed out by Renderer().
  static inline std::shared_ptr<TBitmap32> DropIcon;
  void SetUp() override { LoadLanguage(langUS); }

  // The settings point into this fixture's store, so a renderer must not be used after the fixture
  // is gone.
  TPageRenderer Renderer() {
    TPageRenderSettings s;
    s.FileDB = &F.Store;
    s.DropIcon = DropIcon.get();
    return TPageRenderer(s);
  }
  // Only the listed objects visible.
  void OnlyVisible(std::initializer_list<int32_t> objs) {
    // Hides everything first, so calls do not add up: the last list wins, and an empty list leaves
    // just the page background. The flags stay in the page record until the next call.
    for (int32_t i = 0; i < F.Page->ObjCount; ++i) F.Page->Objs[i].Visible = 0;
    for (int32_t i : objs) F.Page->Objs[i].Visible = 1;
  }
  // Pass a renderer to have its changed Settings take effect; without one a fresh renderer with
  // the default settings draws.
  TBitmap32 Output(float dpi, TPageRenderer* r = nullptr) {
    TPageRenderer own = Renderer();
    TBitmap32 bmp;
    (r ? *r : own).RenderPageAtDpi(bmp, nullptr, "", dpi, *F.Page, SpreadView(*F.Page));
    return bmp;
  }
  // The editing view: the page at zoom 100 in a view of its own size (75 dpi).
  TPxView EditViewport() {
    // PageRect is in pixels and VisRect in inches, both covering the whole spread, which makes the
    // scale 75 pixels per inch. The guides come last because they are worked out from these two
    // rectangles.
    TPxView v = SpreadView(*F.Page);
    v.ViewWidth = SpreadWidth * 75;
    v.ViewHeight = SpreadHeight * 75;
    v.PageRect = {0, 0, v.ViewWidth, v.ViewHeight};
    v.VisRect = {0, 0, SpreadWidth, SpreadHeight};
    CalcPageGuides(v.PageDim, v.PageRect, v.VisRect, v.Guides, F.Page->Margins);
    return v;
  }
  TBitmap32 EditView(TPageRenderer& r) {
    const TPxView v = EditViewport();
    TBitmap32 bmp(int32_t(v.ViewWidth), int32_t(v.ViewHeight));
    {
      // The inner scope ends the canvas, and with it any drawing still pending, before
      // RenderObjects draws on the same pixels.
      TCanvas c(bmp.View());
      TPageRenderer::PaintPageBackground(c, {0, 0, bmp.Width(), bmp.Height()}, v.Guides, F.Page->Background,
                                         F.Page->Attr);
    }
    r.RenderObjects(bmp, nullptr, "", {false, false, 75}, *F.Page, v);
    return bmp;
  }
  // googletest builds a new fixture object for each test, so changes to this page never reach
  // another test.
  TFixturePage F;
};

class CountingProgress final : public IQfdProgress {
public:
  // Max starts at -1, a value no picture count can have, so a render that never calls
  // BeginProgress cannot pass as one with nothing to do.
  int32_t Max = -1, Steps = 0;
  void BeginProgress(int32_t max) override { Max = max; }
  void StepProgress() override { ++Steps; }
};

}  // namespace

TEST_F(PageRenderTest, GoldenEditingOutputSmallAndPreview) {
  TPageRenderer r = Renderer();
  EXPECT_EQ(testsupport::CompareWithGolden(EditView(r), "editor/spread_edit_75.png"), "");
  r.Settings.ShowPreviewMode = true;
  EXPECT_EQ(testsupport::CompareWithGolden(EditView(r), "editor/spread_preview_75.png"), "");
  // Settings stay with the renderer, so preview has to be switched off again before the output
  // image is drawn.
  r.Settings.ShowPreviewMode = false;
  EXPECT_EQ(testsupport::CompareWithGolden(Output(216, &r), "editor/spread_output_216.png"), "");
  TBitmap32 small;
  r.RenderPageInMode(small, nullptr, "", {false, true, 25}, *F.Page, SpreadView(*F.Page));
  EXPECT_EQ(testsupport::CompareWithGolden(small, "editor/spread_small_25.png"), "");
}

// Every pixel an object draws in the editing view lies inside the bounds
// that decide which tiles it redraws: each object alone, resting and with its
// placement outlined as while pressed, its picture small enough for the
// low-resolution mark, and turned.
TEST_F(PageRenderTest, DrawnBoundsHoldEveryPixelAnObjectDraws) {
  TPxMouseState pressed{};
  pressed.Pressed = true;
  const struct {
    const char* name;
    std::function<void(TPxObjRec&)> change;
    bool press;
  } cases[] = {
      {"resting", [](TPxObjRec&) {}, false},
      {"pressed", [](TPxObjRec& o) { o.PiPs[0].Selected = 1; }, true},
      {"low resolution", [](TPxObjRec& o) { for (TPxPiPRec& p : o.PiPs) p.DimWH = {8, 6}; }, false},
      {"turned", [](TPxObjRec& o) {
         // Only the picture quads turn, each about its own centre; the window quads and the
         // object's outline stay, so the picture's corners may reach past them.
         for (TPxPiPRec& p : o.PiPs) RotateFQuad(p.ImgQuad, FQuadCenter(p.ImgQuad), 33.0f);
       }, false},
  };
  for (const auto& c : cases)
    for (int32_t i = 0; i < objCount; ++i) {
      SCOPED_TRACE(std::string(c.name) + " object " + std::to_string(i));
      // The whole record is kept and put back after the comparison, so each case starts from the
      // untouched object and changes do not pile up.
      const TPxObjRec saved = F.Page->Objs[i];
      TPageRenderer r = Renderer();
      if (c.press) r.Settings.MouseState = &pressed;
      c.change(F.Page->Objs[i]);
      OnlyVisible({});
      // The same view with nothing visible: a pixel that differs from it must have been drawn by
      // the one object shown next.
      const TBitmap32 none = EditView(r);
      OnlyVisible({i});
      const TBitmap32 one = EditView(r);
      TFRect b{};
      // Asked after the change, and from the renderer that drew the object, so the bounds describe
      // the same geometry, settings and mouse state as the pixels.
      ASSERT_TRUE(r.DrawnBounds(F.Page->Objs[i], EditViewport(), b));
      for (int32_t y = 0; y < one.Height(); ++y)
        for (int32_t x = 0; x < one.Width(); ++x)
          if (one.Pixel(x, y) != none.Pixel(x, y)) {
            // Pixel x covers the span from x to x + 1, and both ends must lie within the
            // fractional bounds. With Right at 40.5, column 39 passes because 40 is within it, but
            // column 40 fails because 41 is not.
            ASSERT_TRUE(x >= b.Left && x + 1 <= b.Right && y >= b.Top && y + 1 <= b.Bottom) << x << ", " << y;
          }
      F.Page->Objs[i] = saved;
    }
}

// A picture's window quad is drawn only by frames; whatever other objects
// hold there (older writers left it unset) does not keep a picture out of the
// editing view's tiles, which draw what the output draws.
TEST_F(PageRenderTest, UnsetWindowQuadOfAPictureLeavesItInTheEditingView) {
  // Corners of this size are far outside the range of int32_t, and the product of two of them
  // overflows a float, so arithmetic on this quad gives no usable rectangle.
  const TFQuad unset = {{{-5e36f, -5e36f}, {5e36f, -5e36f}, {5e36f, 5e36f}, {-5e36f, 5e36f}}};
  F.Page->Objs[objPicture].PiPs[0].DimWH = {2000, 1500};  // fine enough for no low-resolution mark
  TPageRenderer plain = Renderer();
  OnlyVisible({});
  const TBitmap32 none = EditView(plain);
  OnlyVisible({objPicture});
  const TBitmap32 before = EditView(plain);
  int32_t drawn = 0;
  for (int32_t y = 0; y < none.Height(); ++y)
    for (int32_t x = 0; x < none.Width(); ++x) drawn += none.Pixel(x, y) != before.Pixel(x, y);
  // Without this the comparisons below would also pass if the picture were missing from every
  // render.
  ASSERT_GT(drawn, 1000) << "the picture shows";
  F.Page->Objs[objPicture].PiPs[0].WinQuad = unset;
  for (const bool tile : {false, true}) {
    SCOPED_TRACE(tile ? "tiles" : "whole view");
    TPageRenderer r = Renderer();
    r.Settings.Tile = tile;
    const TBitmap32 shown = EditView(r);
    // Fatal on purpose: the loops below read both bitmaps with the size of one.
    ASSERT_EQ(shown.Width(), before.Width());
    int32_t differing = 0;
    for (int32_t y = 0; y < shown.Height(); ++y)
      for (int32_t x = 0; x < shown.Width(); ++x) differing += shown.Pixel(x, y) != before.Pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
}

// At 216 dpi, 400 mm is 400 / 25.4 * 216 = 3401.57 pixels, rounded to 3402, and 200 mm is 1700.79,
// rounded to 1701. The global view gets an odd zoom and width, so that values written into it by
// the render would show in the byte comparison.
TEST_F(PageRenderTest, OutputSizeFollowsPageUnitAndLeavesViewAlone) {
  F.Page->Dim = {unmm, {0, 0, 0}, 400.0f, 200.0f, 300.0f};
  PxView.Zoom = 37.0f;
  PxView.ViewWidth = 321;
  PxView.PageDim = F.Page->Dim;
  const TPxView before = PxView;
  TPageRenderer r = Renderer();
  TBitmap32 bmp;
  r.RenderPageAtDpi(bmp, nullptr, "", 216, *F.Page, PxView);
  EXPECT_EQ(bmp.Width(), 3402);
  EXPECT_EQ(bmp.Height(), 1701);
  EXPECT_EQ(std::memcmp(&before, &PxView, sizeof(TPxView)), 0);
}

// Hiding the background object does not hide the page's own colours. On this double page the left
// half takes Color1 and the right half Color3, with no strip of Color2 between them.
TEST_F(PageRenderTest, InvisibleBackgroundLeavesOnlyBackgroundColours) {
  OnlyVisible({});
  const TBitmap32 bmp = Output(20);
  const int32_t mid = bmp.Width() / 2;
  for (int32_t y = 0; y < bmp.Height(); ++y)
    for (int32_t x = 0; x < bmp.Width(); ++x)
      ASSERT_EQ(bmp.Pixel(x, y), Opaque(x < mid ? F.Page->Background.Color1 : F.Page->Background.Color3))
          << x << "," << y;
}

TEST_F(PageRenderTest, BackgroundsAreDrawnUnderEverythingWhateverTheirIndex) {
  const TBitmap32 ordered = Output(30);
  // The swap also puts the picture at the background's old index, so the match relies on the
  // picture's place among the other objects not showing in the result.
  std::swap(F.Page->Objs[objBackground], F.Page->Objs[objPicture]);
  const TBitmap32 last = Output(30);
  EXPECT_TRUE(testsupport::SameBitmap(ordered, last));
}

TEST_F(PageRenderTest, OutputLeavesPromptsOutAndTheViewDrawsThem) {
  OnlyVisible({objPrompt});
  const std::u16string title = LangText(681);
  ASSERT_FALSE(title.empty());
  // Besides the title in the loaded language, the English prompt is recognised whatever its case
  // and with blanks before it; ordinary text such as "Summer" must reach the output.
  struct {
    std::u16string Text;
    bool Prompt;
  } cases[] = {{title, true}, {u"TEXT HERE", true}, {u"  text Here", true}, {u"", true}, {u"Summer", false}};
  TPageRenderer r = Renderer();
  for (const auto& c : cases) {
    SetPxWStr(F.Page->Objs[objPrompt].TextInfo.Text, c.Text);
    OnlyVisible({});
    // The blank page is rendered anew in each round, with the same settings as its partner: output
    // is compared with output and view with view, since the two differ in size.
    const TBitmap32 blank = Output(100);
    OnlyVisible({objPrompt});
    const TBitmap32 out = Output(100);
    EXPECT_EQ(testsupport::SameBitmap(blank, out), c.Prompt) << std::string(c.Text.begin(), c.Text.end());
    OnlyVisible({});
    const TBitmap32 viewBlank = EditView(r);
    OnlyVisible({objPrompt});
    EXPECT_FALSE(testsupport::SameBitmap(viewBlank, EditView(r)));
  }
}

TEST_F(PageRenderTest, FarPlacementIsDrawnInAnInchBoxAtTheOriginAndTheRecordStays) {
  OnlyVisible({objPicture});
  TPxObjRec& pic = F.Page->Objs[objPicture];
  // Only the picture's quad is far away, 5000 inches to the right. The object's outline is set to
  // 0 to 3 inches below, so it covers the place where the repaired box appears.
  pic.PiPs[0].ImgQuad = FQuad(5000, 1, 5002, 1, 5002, 2.5f, 5000, 2.5f);
  pic.PiPs[0].DimWH = {200, 100};  // 1 x 0.5 inch after the repair
  SetObjRect(pic, 0, 0, 3, 3);
  TPxPageRec* copy = new TPxPageRec;
  // A copy of the raw bytes, padding included, is what lets memcmp show that the render moved the
  // placement without writing to the record.
  std::memcpy(static_cast<void*>(copy), F.Page.get(), sizeof(TPxPageRec));
  const TBitmap32 bmp = Output(100);
  EXPECT_EQ(std::memcmp(copy, F.Page.get(), sizeof(TPxPageRec)), 0);
  delete copy;
  const uint32_t back = Opaque(F.Page->Background.Color1);
  // At 100 dpi the 1 x 0.5 inch box covers columns 0 to 99 and rows 0 to 49, so (50, 25) is
  // inside, row 60 is below and column 110 is to the right.
  EXPECT_NE(bmp.Pixel(50, 25), back);   // inside 1 x 0.5 inch
  EXPECT_EQ(bmp.Pixel(50, 60), back);   // below it
  EXPECT_EQ(bmp.Pixel(110, 25), back);  // right of it
}

TEST_F(PageRenderTest, RepairPageMovesFarPlacementsAndClearsClipArtCorrection) {
  TPxObjRec& pic = F.Page->Objs[objPicture];
  // Only the two left corners are far out; that is enough to replace the whole quad. Unlike
  // rendering, RepairPage writes the new placement into the record.
  pic.PiPs[0].ImgQuad = FQuad(-3000, 1, 4, 1, 4, 2, -3000, 2);
  pic.PiPs[0].DimWH = {0, 0};  // no aspect: a square box
  RepairPage(*F.Page);
  const TFQuad want = FQuad(0, 0, 1, 0, 1, 1, 0, 1);
  EXPECT_TRUE(SameFQuad(F.Page->Objs[objPicture].PiPs[0].ImgQuad, want, 1e-6f));
  EXPECT_EQ(F.Page->Objs[objClipArt].PiPs[0].Efts.AutoRetouch, 0);
}

TEST_F(PageRenderTest, ClipArtIsDecodedWithoutAutomaticCorrection) {
  // The mode is global and must be restored for later tests. The checks in between use EXPECT,
  // which goes on after a failure; an ASSERT would return before the last line.
  const int32_t saved = PxAutoCorrectMode;
  PxAutoCorrectMode = 1;  // the built-in tone table: always available
  OnlyVisible({objClipArt});
  F.Page->Objs[objClipArt].PiPs[0].Efts.AutoRetouch = 0;
  const TBitmap32 plain = Output(100);
  F.Page->Objs[objClipArt].PiPs[0].Efts.AutoRetouch = 1;
  EXPECT_TRUE(testsupport::SameBitmap(plain, Output(100)));
  // The render passes over the flag without clearing it in the record.
  EXPECT_EQ(F.Page->Objs[objClipArt].PiPs[0].Efts.AutoRetouch, 1);
  // The same picture as a photo is corrected: the switch does act.
  F.Page->Objs[objClipArt].Attr = paImgS;
  EXPECT_FALSE(testsupport::SameBitmap(plain, Output(100)));
  PxAutoCorrectMode = saved;
}

TEST_F(PageRenderTest, FrameSwitchesShowOnlyWindowsOrOnlyTheFramePicture) {
  OnlyVisible({objFrame});
  TPxObjRec& frame = F.Page->Objs[objFrame];
  // Index 0 holds the frame's own picture and the windows follow from index 1, so this fills the
  // first window.
  TPxPiPRec& w1 = frame.PiPs[1];
  w1.ImgID = StorePicture(F.Store, testsupport::Flat(40, 40, 0xFF0000FFu), nullptr, "red.jpg");
  w1.DimWH = {40, 40};
  FitPiPImage(frame, 1);
  const TFPoint inWindow = FQuadCenter(w1.WinQuad);
  // A point 0.1 inch right of and below the frame picture's first corner, which is 10 pixels each
  // way at 100 dpi. The lambda below turns inches into pixels with the same factor of 100, so the
  // renders here must stay at that dpi.
  const TFPoint onBorder = {frame.PiPs[0].ImgQuad.P[0].X + 0.1f, frame.PiPs[0].ImgQuad.P[0].Y + 0.1f};
  auto at = [](const TBitmap32& b, TFPoint p) { return b.Pixel(int32_t(p.X * 100), int32_t(p.Y * 100)); };
  const uint32_t back = Opaque(F.Page->Background.Color1);
  TPageRenderer r = Renderer();
  const TBitmap32 both = Output(100, &r);
  // The flat colour may shift by up to 8 per channel on its way through storing and drawing,
  // whereas the border must differ from the page by more than that.
  EXPECT_LE(ChannelDiff(at(both, inWindow), 0xFF0000FFu), 8);
  EXPECT_GT(ChannelDiff(at(both, onBorder), back), 8);
  r.Settings.ShowImgMPiP = false;
  const TBitmap32 cover = Output(100, &r);
  // With the windows left out the page shows through the frame picture here, so the opening itself
  // paints nothing.
  EXPECT_EQ(at(cover, inWindow), back);
  EXPECT_EQ(at(cover, onBorder), at(both, onBorder));
  // Switched back on first, so that each switch is tested alone.
  r.Settings.ShowImgMPiP = true;
  r.Settings.ShowImgMCover = false;
  const TBitmap32 windows = Output(100, &r);
  EXPECT_EQ(at(windows, onBorder), back);
  EXPECT_LE(ChannelDiff(at(windows, inWindow), 0xFF0000FFu), 8);
}

TEST_F(PageRenderTest, PageBackgroundTable) {
  // Entries 3, 4 and 5 are the left edge, middle and right edge of the spine, as x positions in
  // pixels; they are the entries this test varies.
  int32_t g[13] = {};
  g[3] = 40;
  g[4] = 50;
  g[5] = 60;
  // The last colour fills the canvas beforehand, so finding it afterwards means that nothing was
  // painted there.
  const TColor c1 = 0x000000AA, c2 = 0x0000BB00, c3 = 0x00CC0000, none = 0x00123456;
  struct {
    uint8_t Style;
    TPxPageAttr Kind;
    TColor Left, Spine, Right;
  } cases[] = {
      {1, ppaCoverDouble, c1, c1, c1},      {0, ppaPageSingle, c1, c1, c1},
      {0, ppaEndPageSingle, c1, c1, c1},    {0, ppaPageDouble, c1, c3, c3},
      {0, ppaEndPageDouble, c1, c3, c3},    {0, ppaCoverDouble, c1, c2, c3},
      {0, ppaCoverProduct, none, none, none}, {0, ppaNone, none, none, none},
      {2, ppaPageSingle, none, none, none},
  };
  for (const auto& c : cases) {
    TBitmap32 bmp(100, 10);
    TCanvas canvas(bmp.View());
    canvas.Brush.Color = none;
    canvas.FillRect({0, 0, 100, 10});
    TPageRenderer::PaintPageBackground(canvas, {0, 0, 100, 10}, g, MakePxBackground(c.Style, c1, c2, c3), c.Kind);
    canvas.Flush();
    EXPECT_EQ(canvas.Pixel(20, 5), c.Left) << int(c.Style) << "/" << int(c.Kind);
    // Column 55 lies inside the spine, 40 to 60, but right of its middle at 50. That tells the
    // layouts apart: a double page changes to the third colour at 50 and gives c3 here, while a
    // double cover paints the whole spine c2.
    EXPECT_EQ(canvas.Pixel(55, 5), c.Spine) << int(c.Style) << "/" << int(c.Kind);
    EXPECT_EQ(canvas.Pixel(80, 5), c.Right) << int(c.Style) << "/" << int(c.Kind);
  }
  // The pixel version gives the canvas version's bits, guides inside,
  // outside or reversed and rectangles off the bitmap's edges included.
  const int32_t splits[][3] = {{40, 50, 60}, {-5, -3, 150}, {70, 20, 30}, {0, 100, 100}};
  const TRect rects[] = {{0, 0, 100, 10}, {7, 2, 93, 9}, {-4, -2, 120, 30}};
  // Nine kinds of background, four splits and three rectangles make 108 comparisons.
  for (const auto& c : cases)
    for (const auto& split : splits)
      for (const TRect& rect : rects) {
        g[3] = split[0];
        g[4] = split[1];
        g[5] = split[2];
        const TPxBackground back = MakePxBackground(c.Style, c1, c2, c3);
        TBitmap32 viaCanvas(100, 10), direct(100, 10);
        {
          TCanvas canvas(viaCanvas.View());
          canvas.Brush.Color = none;
          canvas.FillRect({0, 0, 100, 10});
          canvas.Flush();
        }
        // Both bitmaps start from the same bits, so pixels outside the rectangle, or of a kind
        // that paints nothing, compare equal unless one version touches them.
        direct = viaCanvas;
        {
          // Closing this scope completes the canvas drawing before its bitmap is read below.
          TCanvas canvas(viaCanvas.View());
          TPageRenderer::PaintPageBackground(canvas, rect, g, back, c.Kind);
        }
        TPageRenderer::PaintPageBackground(direct, rect, g, back, c.Kind);
        for (int32_t y = 0; y < 10; ++y)
          for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(direct.Pixel(x, y), viaCanvas.Pixel(x, y))
                << int(c.Style) << "/" << int(c.Kind) << " split " << split[1] << " rect " << rect.Left << " at " << x
                << "," << y;
      }
}

TEST_F(PageRenderTest, ProgressCountsEveryPictureOnce) {
  CountingProgress progress;
  TPageRenderer r = Renderer();
  TBitmap32 bmp;
  r.RenderPageAtDpi(bmp, &progress, "", 20, *F.Page, SpreadView(*F.Page));
  EXPECT_EQ(progress.Max, CountPagePictures(*F.Page));
  EXPECT_EQ(progress.Steps, progress.Max);
  // Rendering puts the decoded picture into the page record itself, so the record shows whether
  // output let go of it.
  EXPECT_EQ(PxBitmap(F.Page->Objs[objPicture].PiPs[0].Bmp), nullptr);  // released after output
}

TEST_F(PageRenderTest, ObjectWithoutComputableScaleIsNotDrawn) {
  OnlyVisible({objPicture});
  const TBitmap32 blank = [&] {
    OnlyVisible({});
    return Output(50);
  }();
  // The lambda above hid the picture; it must be visible again, or the comparison would hold
  // without testing the zero size.
  OnlyVisible({objPicture});
  TPxPiPRec& pip = F.Page->Objs[objPicture].PiPs[0];
  pip.ImgQuad = FQuad(1, 1, 1, 1, 1, 1, 1, 1);  // zero size
  EXPECT_TRUE(testsupport::SameBitmap(blank, Output(50)));
}

TEST_F(PageRenderTest, EditingFramesStartFromTheLastFrameAndDrawTheSame) {
  // Carries the last frame from one EditView call to the next, and is declared before the renderer
  // that points to it so that it outlives it.
  TRenderReuse reuse;
  TPageRenderer reusing = Renderer();
  reusing.Settings.Reuse = &reuse;
  std::vector<std::string> traces, plainTraces;
  reusing.Settings.Trace = [&](const std::string& line) { traces.push_back(line); };
  TPageRenderer plain = Renderer();
  // The trace lines are compared as well as the pixels: a frame built on the last one must still
  // report what a full render reports.
  plain.Settings.Trace = [&](const std::string& line) { plainTraces.push_back(line); };
  auto move = [&](int32_t obj, float dx) {
    TPxObjRec& o = F.Page->Objs[obj];
    for (int32_t i = 0; i < o.PtsCnt; ++i) o.Pts[i].X += dx;
    for (TPxPiPRec& pip : o.PiPs) {
      OffsetFQuad(pip.ImgQuad, {dx, 0}, false);
      OffsetFQuad(pip.WinQuad, {dx, 0}, false);
    }
  };
  const std::vector<std::pair<const char*, std::function<void()>>> frames = {
      {"first", [] {}},
      {"unchanged", [] {}},
      {"last object moved", [&] { move(objPicture, 0.1f); }},
      {"moved again", [&] { move(objPicture, 0.1f); }},
      // Before the empty ID photo: its frame number follows the earlier ones.
      {"text moved", [&] { move(objText, 0.05f); }},
      {"text moved again", [&] { move(objText, 0.05f); }},
      {"photo repainted in place",
       [&] {
         // The bitmap is there because the earlier frames loaded it into the record. Its address
         // and size stay the same and just the colours change, alpha excepted, so reuse has to
         // notice the contents.
         TBitmap32* b = PiPBmp(F.Page->Objs[objShapePhoto].PiPs[0]);
         ASSERT_NE(b, nullptr);
         for (int32_t y = 0; y < b->Height(); ++y)
           for (int32_t x = 0; x < b->Width(); ++x) b->Pixel(x, y) ^= 0x00303030u;
       }},
      {"text moved once more", [&] { move(objText, 0.05f); }},
      {"preview mode",
       [&] {
         reusing.Settings.ShowPreviewMode = plain.Settings.ShowPreviewMode = true;
       }},
  };
  for (const auto& [name, change] : frames) {
    // Both renderers draw the same page record, so the change is made once, before either of them
    // runs.
    change();
    traces.clear();
    plainTraces.clear();
    const TBitmap32 got = EditView(reusing), want = EditView(plain);
    EXPECT_TRUE(testsupport::SameBitmap(got, want)) << name;
    EXPECT_EQ(traces, plainTraces) << name;
  }
  EXPECT_GE(reuse.Reused, 3u);  // the second frame of each move and the one after the repaint
}

// Output renders of several pages at once on kept threads, each from a copy
// of its page record, give the pixels of the same pages rendered one after
// another on this thread (whose draws split into bands), and leave no
// picture behind in the table.
TEST_F(PageRenderTest, PagesRenderedAtOnceMatchPagesRenderedInTurn) {
  constexpr int32_t Pages = 4;
  std::vector<std::unique_ptr<TPxPageRec>> pages;
  for (int32_t i = 0; i < Pages; ++i) {
    auto p = std::make_unique<TPxPageRec>(*F.Page);
    ReleasePageBitmaps(*p, 1);
    // Gives each page its own colour, 0x204060, 0x385068, 0x506070 and 0x687078, so a page that
    // ends up in another's bitmap is caught.
    p->Background.Color1 = TColor(0x204060 + 0x181008 * i);
    p->Objs[objText].TextInfo.Text = StrToPxWStr("Summer " + std::to_string(i + 1));
    TPxObjRec& picture = p->Objs[objPicture];
    for (int32_t k = 0; k < picture.PtsCnt; ++k) picture.Pts[k].X += 0.3f * float(i);
    OffsetFQuad(picture.PiPs[0].ImgQuad, {0.3f * float(i), 0}, false);
    pages.push_back(std::move(p));
  }
  // Each render loads pictures into the record it is given, so both passes get fresh copies and
  // the second gains nothing from the first.
  const auto copyOf = [&](int32_t i) { return std::make_unique<TPxPageRec>(*pages[size_t(i)]); };
  // Taken before the first render, so the check at the end covers both passes.
  const size_t pictures = PxBitmapCount();
  std::vector<TBitmap32> inTurn(Pages), atOnce(Pages);
  for (int32_t i = 0; i < Pages; ++i) {
    auto page = copyOf(i);
    Renderer().RenderPageAtDpi(inTurn[size_t(i)], nullptr, "", 150, *page, SpreadView(*page));
  }
  // If the pages looked alike, mixing them up between threads would go unnoticed.
  ASSERT_FALSE(testsupport::SameBitmap(inTurn[0], inTurn[1]));
  std::vector<std::unique_ptr<TPxPageRec>> copies;
  for (int32_t i = 0; i < Pages; ++i) copies.push_back(copyOf(i));
  {
    KeptThreads::TGroup group;
    // A starting gate: each task counts down from 4 and yields until the count is 0. It needs all
    // four tasks running at the same time, since one left queued would keep the others waiting
    // forever.
    std::atomic<int32_t> waiting{Pages};
    for (int32_t i = 0; i < Pages; ++i)
      ASSERT_TRUE(group.Start([&, i] {
        // All start together.
        for (--waiting; waiting > 0;) std::this_thread::yield();
        // Each task uses just its own page copy and its own bitmap, and both vectors have their
        // full size before the first start, so no element moves while threads run.
        TPxPageRec& page = *copies[size_t(i)];
        Renderer().RenderPageAtDpi(atOnce[size_t(i)], nullptr, "", 150, page, SpreadView(page));
      }));
    // The tasks hold references to the counter, the copies and the bitmaps, so they must finish
    // before this scope ends and the results are read.
    group.Wait();
  }
  for (int32_t i = 0; i < Pages; ++i) EXPECT_TRUE(testsupport::SameBitmap(atOnce[size_t(i)], inTurn[size_t(i)])) << i;
  EXPECT_EQ(PxBitmapCount(), pictures);
}
