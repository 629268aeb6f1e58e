/*
 * Checks how a dragged picture is judged, moved between slots and drawn. The fixture tests share
 * one page with filled and empty windows, and their decisions also depend on the globals
 * PxXferOrigin and PxXferState, which are set before and reset after each of them. Transfers are
 * then followed by bitmap pointer and by the global bitmap count, so a copy or a leak would show.
 * The drawing tests build their own records, paint into a flat bitmap at 75 pixels per inch and
 * probe single pixels inside and outside the expected area.
 */
#include "document/picture_xfer.h"

#include <gtest/gtest.h>

#include <memory>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "imaging/bitmap32.h"
#include "tests/support/bitmap_support.h"

namespace {

using testsupport::Flat;

// A page with: 0 frame (windows 1..3, photos in 1 and 2), 1 frame (windows 1..5,
// photo in 5), 2 text, 3 rectangle shape, 4 picture object, 5 clip art, 6 background.
struct XferPage : ::testing::Test {
  std::unique_ptr<TPxPageRec> page = std::make_unique<TPxPageRec>();

  void SetUp() override {
    InitPageRec(*page, true);
    const TPxAttr kinds[] = {paImgM, paImgM, paText, paPoly1, paImgS, paImgC, paImgB};
    for (int i = 0; i < 7; ++i) {
      InitObjRec(page->Objs[i], true);
      page->Objs[i].Attr = kinds[i];
    }
    page->ObjCount = 7;
    page->Objs[0].PiPMax = 3;
    page->Objs[1].PiPMax = 5;
    Photo(0, 1);
    Photo(0, 2);
    Photo(1, 5);
    Photo(4, 0);
    // The drag starts on a filled window, so even the table rows with source 0.3, an empty window,
    // can push. With the origin at 0.3 instead, the same drop 0.3 -> 1.5 is refused as Case III.
    PxXferOrigin = {0, 2};
    ResetXferState(PxXferState);
  }
  void TearDown() override {
    // Slots got their bitmaps through SetPiPBmp, so they are given back while the page still
    // exists. Resetting both globals keeps one test's drag out of the next decision.
    ReleasePageBitmaps(*page, 0);
    ResetXferState(PxXferState);
    PxXferOrigin = {};
  }
  // The id encodes the slot it came from: Photo(0, 2) gives 2 and Photo(1, 5) gives 105, so a
  // moved id shows its source.
  void Photo(int obj, int pip) {
    auto& s = page->Objs[obj].PiPs[pip];
    s.ImgID = obj * 100 + pip;
    SetPiPBmp(s, std::make_shared<TBitmap32>(4, 4));
  }
};

}  // namespace

// A window of -1 means the drop hit no window, and an object of -1 means bare page. In the
// expected text PiPY is a window with a photo, PiPN an empty one and Rgn the area outside the
// windows.
TEST_F(XferPage, DecisionTable) {
  struct {
    int srcObj, srcPiP, dstObj, dstPiP;
    uint8_t action;
    const char* text;
  } cases[] = {
      {0, 2, 1, 5, xaXferPush, "ImgM:PiPY ImgM:PiPY"},
      {0, 2, 1, 3, xaXferPush, "ImgM:PiPY ImgM:PiPN"},
      {0, 2, 1, -1, xaSkip, "ImgM:PiPY ImgM:Rgn"},
      {0, 2, -1, -1, xaCreateXfer, "ImgM:PiPY None:Rgn"},
      {0, 2, 2, -1, xaSkip, "ImgM:PiPY None:Rgn"},
      {0, 2, 3, -1, xaXferPush, "ImgM:PiPY Obj:Rgn"},
      {0, 2, 5, -1, xaSkip, "ImgM:PiPY ImgC:Rgn"},
      {0, 2, 4, 0, xaCreateXfer, "ImgM:PiPY ImgS:PiPY"},
      {0, 2, 0, 2, xaNone, "Case I"},
      {6, 0, 0, 1, xaNone, "Case X"},
      {5, 0, 0, 1, xaNone, "Case IV"},
      {4, 0, 0, 3, xaXferPushD, "ImgS:PiPY ImgM:PiPN"},
      {4, 0, 1, -1, xaNone, "ImgS:PiPY ImgM:Rgn"},
      {4, 0, 3, -1, xaXferPushD, "ImgS:PiPY Obj:Rgn"},
      {0, 3, 1, 5, xaXferPush, "ImgM:PiPN ImgM:PiPY"},
      {0, 3, -1, -1, xaNone, "ImgM:PiPN None:Rgn"},  // no floating copy
  };
  for (const auto& c : cases) {
    std::string text;
    EXPECT_EQ(DecideXfer(*page, c.srcObj, c.srcPiP, c.dstObj, c.dstPiP, text), c.action)
        << c.srcObj << "." << c.srcPiP << " -> " << c.dstObj << "." << c.dstPiP;
    // The text alone does not fix the action: dropping 0.2 on the text object and on the bare page
    // both read "ImgM:PiPY None:Rgn", yet the first is skipped and the second creates an object.
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(XferPage, NothingToDragAndTheFloatingCopy) {
  std::string text;
  PxXferOrigin = {0, 3};  // pressed on an empty window
  EXPECT_EQ(DecideXfer(*page, 0, 3, 1, 5, text), xaNone);
  EXPECT_EQ(text, "Case III");
  // A floating copy supplies the picture that the empty window lacks, so the drag from 0.3 now
  // creates on the bare page and pushes onto the shape.
  SetPiPBmp(PxXferState.Copy, std::make_shared<TBitmap32>(2, 2));
  EXPECT_EQ(DecideXfer(*page, 0, 3, -1, -1, text), xaCreateXfer);
  EXPECT_EQ(DecideXfer(*page, 0, 3, 3, -1, text), xaXferPush);
}

TEST_F(XferPage, TransferMovesThePictureAndCanKeepTheWindow) {
  auto& src = page->Objs[0].PiPs[2];
  auto& dst = page->Objs[1].PiPs[5];
  // The three quads start at X = 1, 0 and 5, so the first corner tells afterwards which one ended
  // up in the target.
  src.ImgQuad = FQuad(1, 1, 2, 1, 2, 2, 1, 2);
  src.WinQuad = FQuad(0, 0, 3, 0, 3, 3, 0, 3);
  dst.WinQuad = FQuad(5, 5, 6, 5, 6, 6, 5, 6);
  // Kept only to compare addresses: the transfer must hand over this very bitmap, not a copy.
  TBitmap32* moved = PiPBmp(src);
  const size_t before = PxBitmapCount();

  // With 1 as the last argument the target takes the image quad (X = 1) but keeps its own window
  // (X = 5).
  ASSERT_TRUE(TransferPiP(src, dst, 1));
  EXPECT_EQ(PiPBmp(dst), moved);
  EXPECT_EQ(PxBitmapCount(), before - 1);  // the target's old photo is freed
  EXPECT_EQ(dst.ImgID, 2);
  EXPECT_EQ(dst.ImgQuad.P[0].X, 1.0f);
  EXPECT_EQ(dst.WinQuad.P[0].X, 5.0f);  // kept
  EXPECT_EQ(src.ImgID, -1);
  EXPECT_EQ(PiPBmp(src), nullptr);

  // Both refusals must leave the target's photo alone. A transfer onto itself would otherwise
  // empty the slot it had just filled.
  EXPECT_FALSE(TransferPiP(src, dst, 0));  // nothing left to move
  EXPECT_FALSE(TransferPiP(dst, dst, 0));  // onto itself: unchanged
  EXPECT_EQ(PiPBmp(dst), moved);
}

TEST_F(XferPage, PictureObjectFromASlot) {
  auto& src = page->Objs[0].PiPs[1];
  src.ImgQuad = FQuad(0, 0, 0, 1, -1, 1, -1, 0);  // first edge points down: 90 degrees
  page->Objs[0].CtrlPt = {3, 4};
  TBitmap32* pic = PiPBmp(src);
  // An empty record with id -1 means there is no floating copy, so the picture has to come from
  // window 1 of object 0.
  TPxPiPRec none{};
  none.ImgID = -1;
  // The new object is appended: the count goes from 7 to 8, and its index 7 also ends up in the
  // name. It takes the control point of the object the picture left.
  ASSERT_EQ(PiPToImageObj(*page, none, 0, 1), 1);
  ASSERT_EQ(page->ObjCount, 8);
  const TPxObjRec& obj = page->Objs[7];
  EXPECT_EQ(obj.Attr, paImgS);
  EXPECT_EQ(ShortStrBytes(obj.Name), "Img7");
  EXPECT_FLOAT_EQ(obj.Angle, 90.0f);
  EXPECT_EQ(obj.CtrlPt.X, 3.0f);
  EXPECT_EQ(obj.PiPs[0].ImgID, 1);
  EXPECT_EQ(PiPBmp(obj.PiPs[0]), pic);
  EXPECT_EQ(PiPBmp(src), nullptr);
  EXPECT_EQ(src.ImgID, 1);  // the slot keeps its id

  // Only the count is raised to make the page look full. The call must then return 0 and add
  // nothing, although window 3 has just been given a photo.
  page->ObjCount = PxMaxObjs;
  Photo(0, 3);
  EXPECT_EQ(PiPToImageObj(*page, none, 0, 3), 0);
  EXPECT_EQ(page->ObjCount, PxMaxObjs);
  // Back to 8, not 7, because object 7 now holds the picture taken from window 1 and TearDown must
  // still cover it.
  page->ObjCount = 8;
}

// Of the five lines two survive: one has another key, one a bad number and one only two points.
// Key case and the number after PTSCW do not matter, and accepted windows are stored without gaps.
TEST(PiPWindows, ReadsDeclaredWindowsOnly) {
  std::vector<std::string> lines = {
      "PTSCW1 : 10,20 110,20 110,220 10,220",
      "Comment : not a window",
      "ptscw_2 :  1.5,2.5 3,4 5,6 7,8 ",
      "PTSCW3 : 1,2 3,x 5,6 7,8",  // unreadable: left out
      "PTSCW4 : 1,2 3,4",
  };
  TPxPiPWindows w;
  ParsePiPWindows(lines, w);
  ASSERT_EQ(w.Count, 2);
  EXPECT_EQ(w.Quads[0].P[2].X, 110.0f);
  EXPECT_EQ(w.Quads[0].P[2].Y, 220.0f);
  EXPECT_EQ(w.Quads[1].P[0].X, 1.5f);

  // The list has room for 71 windows, so the last nine of these 80 lines are dropped.
  std::vector<std::string> many(80, "PTSCW : 0,0 1,0 1,1 0,1");
  ParsePiPWindows(many, w);
  EXPECT_EQ(w.Count, 71);
}

namespace {

// A view showing a 4 x 4 inch page at 75 pixels per inch: one inch is 75 pixels.
TPxView InchView() {
  TPxView v;
  v.ViewWidth = v.ViewHeight = 300;
  v.PageDim = {unInch, {0, 0, 0}, 4, 4, 300};
  v.Zoom = 100;
  v.PageRect = FRect(0, 0, 300, 300);
  // PageRect is in view pixels and VisRect in page inches; 300 / 4 gives the 75 passed to the draw
  // calls.
  v.VisRect = FRect(0, 0, 4, 4);
  return v;
}

}  // namespace

TEST(XferDrawing, FloatingPictureStaysInsideItsQuad) {
  const TPxView view = InchView();
  TFPoint probe{};
  // Confirms the scale first, since every pixel position below rests on one inch landing at 75.
  DocToViewPt(view, unInch, {1, 1}, probe, 75, false);
  ASSERT_NEAR(probe.X, 75, 0.01);

  auto page = std::make_unique<TPxPageRec>();
  InitPageRec(*page, true);
  TPxXferState state;
  InitPiPRec(state.Copy);
  state.Copy.PtUnit = unInch;
  state.Copy.ImgQuad = FQuad(1, 1, 2, 1, 2, 2, 1, 2);
  SetPiPBmp(state.Copy, std::make_shared<TBitmap32>(Flat(20, 20, 0xFFFF0000)));
  TBitmap32 viewBmp = Flat(300, 300, 0xFF00FF00);
  DrawXferPicture(viewBmp, view, *page, state, 0, 75);
  // Inside the quad (75..150); full-weight blends give 254.
  EXPECT_GE((viewBmp.Pixel(112, 112) >> 16) & 0xFF, 254u);
  EXPECT_LE((viewBmp.Pixel(112, 112) >> 8) & 0xFF, 1u);
  // Compared exactly, alpha included: (40, 40) lies before the quad's start at 75 and (200, 112)
  // beyond its end at 150.
  EXPECT_EQ(viewBmp.Pixel(40, 40), 0xFF00FF00u);    // outside stays
  EXPECT_EQ(viewBmp.Pixel(200, 112), 0xFF00FF00u);

  TBitmap32 output = Flat(300, 300, 0xFF00FF00);
  DrawXferPicture(output, view, *page, state, 1, 75);  // output mode draws nothing
  EXPECT_EQ(output.Pixel(112, 112), 0xFF00FF00u);
  // The state is a local record, so its bitmap is detached by hand before it goes out of scope.
  SetPiPBmp(state.Copy, nullptr);
}

TEST(XferDrawing, EditedSlotReportsCentreAndResolution) {
  const TPxView view = InchView();
  auto obj = std::make_unique<TPxObjRec>();
  InitObjRec(*obj, true);
  obj->Attr = paImgS;
  TPxPiPRec& pip = obj->PiPs[0];
  pip.PtUnit = unInch;
  pip.ImgQuad = FQuad(1, 1, 3, 1, 3, 3, 1, 3);
  pip.WinQuad = pip.ImgQuad;
  // The resolution comes from this size, not from the bitmap attached below: 600 pixels over 2
  // inches is 300 dpi, while the 60 pixel bitmap would give 30.
  pip.DimWH = {600, 600};
  TBitmap32 viewBmp = Flat(300, 300, 0xFF000000);
  TFPoint centre{};
  float dpi = 0;
  // Without a picture the outputs are still written, with -1000 and -1 replacing the zeros set
  // above.
  DrawPiPImageEdit(viewBmp, view, 0, *obj, centre, dpi, 3, 0, 75);
  EXPECT_EQ(centre.X, -1000.0f);  // no picture in slot 0: nothing at all
  EXPECT_EQ(dpi, -1.0f);

  SetPiPBmp(pip, std::make_shared<TBitmap32>(Flat(60, 60, 0xFF0000FF)));
  DrawPiPImageEdit(viewBmp, view, 0, *obj, centre, dpi, 3, 0, 75);
  EXPECT_NEAR(centre.X, 150, 0.01);
  EXPECT_NEAR(dpi, 300 * 600 * 600 / (600.0 * 600.0), 0.01);  // 2 x 2 in at 300 dpi
  EXPECT_GE(viewBmp.Pixel(150, 150) & 0xFF, 254u);
  ReleaseObjBitmaps(*obj, 0);
}

// A shape's photo covers more than the shape: nothing of it lands outside.
TEST(XferDrawing, ShapePhotoStaysInsideItsOutline) {
  const TPxView view = InchView();
  auto obj = std::make_unique<TPxObjRec>();
  InitObjRec(*obj, true);
  obj->Attr = paPoly1;
  obj->PtUnit = unInch;
  obj->PtsCnt = 4;
  obj->Pts[0] = {1, 1};
  obj->Pts[1] = {2, 1};
  obj->Pts[2] = {2, 2};
  obj->Pts[3] = {1, 2};
  TPxPiPRec& pip = obj->PiPs[0];
  pip.PtUnit = unInch;
  // The photo spans 0.5 to 2.5 inches, pixels 37.5 to 187.5, while the outline covers only 75 to
  // 150.
  pip.ImgQuad = FQuad(0.5f, 0.5f, 2.5f, 0.5f, 2.5f, 2.5f, 0.5f, 2.5f);
  pip.DimWH = {60, 60};
  SetPiPBmp(pip, std::make_shared<TBitmap32>(Flat(60, 60, 0xFF0000FF)));
  TBitmap32 viewBmp = Flat(300, 300, 0xFF00FF00);
  TFPoint centre{};
  float dpi = 0;
  DrawPiPImageEdit(viewBmp, view, 0, *obj, centre, dpi, 0, 0, 75);
  const auto blue = [&](TPoint p) { return viewBmp.Pixel(p.X, p.Y) & 0xFF; };
  const auto green = [&](TPoint p) { return (viewBmp.Pixel(p.X, p.Y) >> 8) & 0xFF; };
  EXPECT_GT(blue({112, 112}), 200u) << "inside the shape";
  EXPECT_LT(green({112, 112}), 50u) << "inside the shape";
  // All three points lie under the photo but outside the outline, so blue here would mean the
  // clipping failed.
  for (const TPoint p : {TPoint{50, 112}, TPoint{112, 50}, TPoint{175, 175}}) {
    EXPECT_GT(green(p), 200u) << p.X << "," << p.Y;
    EXPECT_LT(blue(p), 50u) << p.X << "," << p.Y;
  }
  ReleaseObjBitmaps(*obj, 0);
}
