/*
 * Checks how a page is shown and picked: unit conversion, the mapping between page and view, the
 * hit test, the mouse state, and zooming, scrolling and guides. The TPxView record ties these
 * together: PageRect places the page in view pixels, VisRect says which part of the page is
 * visible, and Zoom is in percent with 75 pixels to the inch at 100. Zooming and panning update
 * these fields, and the mapping reads them, so they must agree. Handle sizes and the touch setting
 * are globals, which the hit test fixture sets before each test.
 */
#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/doc_units.h"
#include "document/page_view.h"
#include "document/text_objects.h"
#include "document/view_zoom.h"
#include "imaging/bitmap32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// ---- units ----------------------------------------------------------------

TEST(Units, ConvertUnitAllPairs) {
  const float v = 12.5f, dpi = 200.0f;
  // Expected value of v in each unit, from v inches.
  struct {
    uint8_t from, to;
    float value, want;
  } cases[] = {
      {unPix, unPix, v, v},          {unPix, unCm, 200, 2.54f},      {unPix, unInch, 200, 1},
      {unPix, unmm, 200, 25.4f},     {unCm, unPix, 2.54f, 200},      {unCm, unCm, v, v},
      {unCm, unInch, 2.54f, 1},      {unCm, unmm, v, v * 10},        {unInch, unPix, 6, 1200},
      {unInch, unCm, 2, 5.08f},      {unInch, unInch, v, v},         {unInch, unmm, 1, 25.4f},
      {unmm, unPix, 25.4f, 200},     {unmm, unCm, v, v / 10},        {unmm, unInch, 25.4f, 1},
      {unmm, unmm, v, v},
  };
  for (const auto& c : cases) {
    // The tolerance grows with the expected value, since a float's error does too and the results
    // range from 1 to 1200.
    EXPECT_NEAR(ConvertUnit(c.from, c.to, c.value, dpi), c.want, 1e-4f * std::fabs(c.want))
        << int(c.from) << "->" << int(c.to);
    // And back again.
    EXPECT_NEAR(ConvertUnit(c.to, c.from, ConvertUnit(c.from, c.to, c.value, dpi), dpi), c.value,
                1e-4f * std::fabs(c.value));
  }
  EXPECT_FLOAT_EQ(ConvertUnit(unInch, unPix, 6, 300), 1800);
  // Millimetres to inches needs no resolution, so a dpi of 0 does not matter here.
  EXPECT_FLOAT_EQ(ConvertUnit(unmm, unInch, 25.4f, 0), 1);
  // Unit codes outside the four known ones give 0, whether source or target.
  EXPECT_EQ(ConvertUnit(5, 1, 3, 300), 0);
  EXPECT_EQ(ConvertUnit(unCm, 4, 3, 300), 0);
  // A resolution of 0 from a file does not make infinite lengths.
  EXPECT_FLOAT_EQ(ConvertUnit(unInch, unPix, 2, 0), 600);
  // A resolution that is not a number must be caught too; it would otherwise pass into every
  // length computed from it.
  EXPECT_TRUE(std::isfinite(ConvertUnit(unPix, unmm, 2, std::nanf(""))));
}

TEST(Units, PageSizeRulerUnitAndSwap) {
  TPxPageRec page;
  page.Dim = PxDefPageDim;
  TFPoint px = PageSizeInPixels(page);
  // The default page is 6 x 4 inches at 300 dpi, hence 1800 x 1200.
  EXPECT_FLOAT_EQ(px.X, 1800);
  EXPECT_FLOAT_EQ(px.Y, 1200);
  uint8_t u = unPix;
  // Four steps lead through all the units and back to the starting one.
  uint8_t order[] = {unCm, unmm, unInch, unPix};
  for (uint8_t want : order) {
    NextRulerUnit(u);
    EXPECT_EQ(u, want);
  }
  TFPoint p{1, 2};
  SwapXY(p);
  EXPECT_FLOAT_EQ(p.X, 2);
}

TEST(Units, NormalizePageUnitsConvertsEveryPointLength) {
  std::unique_ptr<TPxPageRec, void (*)(TPxPageRec*)> page(NewPageBuf(),
                                                           [](TPxPageRec* p) { FreePageBuf(p); });
  InitPageRec(*page, true);
  page->ObjCount = 2;
  TPxObjRec& o = page->Objs[0];
  o.Attr = paPoly1;
  o.PtUnit = unmm;
  o.PtsCnt = 1;
  o.Pts[0] = {25.4f, 50.8f};
  o.CtrlPt = {12.7f, 0};
  o.TextInfo.FontHeight = 25.4f;
  o.Line.Width = 2.54f;
  page->Objs[1].PtUnit = unInch;
  page->Objs[1].PtsCnt = 1;
  page->Objs[1].Pts[0] = {3, 3};
  NormalizePageUnits(*page);
  // The page is in inches, so object 0 moves from millimetres to inches: 25.4 becomes 1 and 50.8
  // becomes 2. Its control point, font height and line width share the unit and must change along
  // with the points.
  EXPECT_EQ(o.PtUnit, unInch);
  EXPECT_NEAR(o.Pts[0].X, 1, 1e-5);
  EXPECT_NEAR(o.Pts[0].Y, 2, 1e-5);
  EXPECT_NEAR(o.CtrlPt.X, 0.5f, 1e-5);
  EXPECT_NEAR(o.TextInfo.FontHeight, 1, 1e-5);
  EXPECT_NEAR(o.Line.Width, 0.1f, 1e-5);
  // This object was already in inches, so it must not be converted again.
  EXPECT_FLOAT_EQ(page->Objs[1].Pts[0].X, 3);

  // Pixels are 75 to the inch, not the page's print resolution.
  page->Dim.Unit = unPix;
  page->Dim.Dpi = 300;
  NormalizePageUnits(*page);
  // 2 inches x 75 = 150; taking the page's 300 dpi would give 600.
  EXPECT_NEAR(o.Pts[0].Y, 150, 1e-3);
  EXPECT_NEAR(o.CtrlPt.X, 37.5f, 1e-3);
  EXPECT_EQ(page->Objs[1].PtUnit, unPix);
  page->Dim.Unit = unInch;
  o.PtUnit = unPix;
  o.Pts[0] = {75, 150};
  NormalizePageUnits(*page);
  EXPECT_NEAR(o.Pts[0].X, 1, 1e-5);  // a 75-pixel template object is one inch
  EXPECT_NEAR(o.Pts[0].Y, 2, 1e-5);
  // Object 0 goes back to inches in a pixel page, so that the next call converts both objects.
  page->Dim.Unit = unPix;
  o.PtUnit = unInch;
  o.Pts[0] = {1, 2};

  // A text object's box is laid out again in the new unit.
  TPxObjRec& t = page->Objs[1];
  t.Attr = paText;
  t.PtUnit = unInch;
  // Just two of the four points are given a place; the layout works out the box from the text and
  // font, starting from the top left.
  t.PtsCnt = 4;
  t.Pts[0] = {1, 1};
  t.Pts[1] = {2, 1};
  t.CtrlPt = {1, 1};
  t.TextInfo.FontHeight = 0.5f;
  t.TextInfo.LineSpacing = 100;
  SetPxWStr(t.TextInfo.Text, u"Text");
  NormalizePageUnits(*page);
  EXPECT_EQ(t.PtUnit, unPix);
  EXPECT_EQ(t.PtsCnt, 4);
  EXPECT_NEAR(t.Pts[0].X, 75, 1e-2);  // the top-left stays, now in pixels at 75 dpi
  EXPECT_GT(t.Pts[1].X - t.Pts[0].X, 50);
}

// ---- mapping --------------------------------------------------------------

TPxView MakeView(float zoom) {
  // At zoom 100 the 6 x 4 inch page is 450 x 300 pixels with its corner at (20, 30). VisRect stays
  // the whole page at any zoom, so tests that need a scrolled view set it themselves.
  TPxView v;
  v.ViewWidth = 851;
  v.ViewHeight = 681;
  v.Zoom = zoom;
  float w = 450 * zoom / 100, h = 300 * zoom / 100;
  v.PageRect = {20, 30, 20 + w, 30 + h};
  v.VisRect = {0, 0, 6, 4};
  return v;
}

TEST(ViewMapping, RoundTripsAtZooms) {
  for (float zoom : {25.0f, 100.0f, 1600.0f}) {
    TPxView v = MakeView(zoom);
    v.VisRect = {1.5f, 0.5f, 6, 4};  // scrolled
    for (uint8_t unit : {unInch, unmm, unCm}) {
      // ViewToDocPt gets the visible corner as bare numbers and reads them in the unit of the
      // point, so the page has to use that same unit for the round trip to close.
      v.PageDim.Unit = TUnit(unit);
      TFPoint doc{ConvertUnit(unInch, unit, 2.25f, 75), ConvertUnit(unInch, unit, 1.75f, 75)};
      TFPoint view, back;
      DocToViewPt(v, unit, doc, view, 75, false);
      ViewToDocPt(view, v.PageRect, {v.VisRect.Left, v.VisRect.Top}, back, unit, v.Zoom);
      EXPECT_NEAR(back.X, doc.X, 1e-4f * std::fabs(doc.X) + 1e-5f) << zoom << " " << int(unit);
      EXPECT_NEAR(back.Y, doc.Y, 1e-4f * std::fabs(doc.Y) + 1e-5f) << zoom << " " << int(unit);
    }
  }
  TPxView v = MakeView(100);
  v.VisRect = {1, 1, 6, 4};
  TFPoint p;
  DocToViewPt(v, unInch, {2, 1}, p, 75, false);  // one inch right of the visible corner
  // (2 - 1) inch x 75 = 75 pixels to the right of the page's left edge.
  EXPECT_FLOAT_EQ(p.X, v.PageRect.Left + 75);
  EXPECT_FLOAT_EQ(p.Y, v.PageRect.Top);
  DocToViewPt(v, unInch, {2, 1}, p, 75, true);
  // With true, neither the scrolled corner nor the page's place in the view counts: 2 x 75 = 150.
  EXPECT_FLOAT_EQ(p.X, 150);
  ViewToDocPt({v.PageRect.Left + 75, v.PageRect.Top}, v.PageRect, {1, 1}, p, unInch, 0);  // zoom 0 = 100
  EXPECT_FLOAT_EQ(p.X, 2);

  TFPoly poly{};
  poly.Count = 2;
  poly.Points[1] = {1, 1};
  TFPoly res;
  // Had the zoom of 200 been used, the point would land at twice the distance; 75 shows that it is
  // ignored.
  v.Zoom = 200;
  DocToViewPoly(v, unInch, poly, res, 75, 1);  // output rendering: zoom 100, no offset
  EXPECT_EQ(res.Count, 2);
  EXPECT_FLOAT_EQ(res.Points[1].X, 75);
}

// ---- hit test -------------------------------------------------------------

class HitTestTest : public ::testing::Test {
 protected:
  using PagePtr = std::unique_ptr<TPxPageRec, void (*)(TPxPageRec*)>;
  PagePtr page{NewPageBuf(), [](TPxPageRec* p) {
                 // The bitmaps live in a separate store and the page holds just their handles, so
                 // they are released while the page can still be read.
                 ReleasePageBitmaps(*p, 0);
                 FreePageBuf(p);
               }};
  TPxView view = MakeView(100);  // doc (x, y) inch -> view (20 + 75x, 30 + 75y)

  // Appends an object with a rectangular outline, corners clockwise from the top left, and returns
  // a reference into the page. The box goes into both the points and the quad of slot 0, since
  // shapes are located by the former and pictures by the latter. The reset comes before the other
  // assignments because it would wipe them.
  TPxObjRec& Add(TPxAttr attr, TFRect box) {
    TPxObjRec& o = page->Objs[page->ObjCount++];
    InitObjRec(o, true);
    o.Attr = attr;
    o.Visible = 1;
    o.PtsCnt = 4;
    o.Pts[0] = {box.Left, box.Top};
    o.Pts[1] = {box.Right, box.Top};
    o.Pts[2] = {box.Right, box.Bottom};
    o.Pts[3] = {box.Left, box.Bottom};
    o.CtrlPt = {(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2};
    o.PiPs[0].ImgQuad = FQuadFromPosSize({box.Left, box.Top}, {box.Right - box.Left, box.Bottom - box.Top});
    return o;
  }
  // Places window i in a frame, in page inches, and raises PiPMax so that the slot is in range. A
  // loaded window owns a small bitmap, which the page's deleter releases; the hit test treats
  // windows with and without a picture differently.
  static void Window(TPxObjRec& o, int i, TFRect box, bool loaded) {
    o.PiPMax = std::max(o.PiPMax, int32_t(i));
    o.PiPs[i].WinQuad = FQuadFromPosSize({box.Left, box.Top}, {box.Right - box.Left, box.Bottom - box.Top});
    if (loaded) o.PiPs[i].Bmp = PxAddBitmap(std::make_shared<TBitmap32>(2, 2));
  }
  // Takes view pixels, not inches. The full result is kept in last for tests that need more than
  // the selection, such as the knob's place.
  TPxSelInfo Hit(float x, float y, int mode = 0) {
    TPxHitInfo hit{};
    HitTest({x, y}, view, *page, hit, mode);
    last = hit;
    return hit.Sel;
  }
  TPxHitInfo last{};

  void SetUp() override {
    InitPageRec(*page, true);
    // These globals are set afresh each time, as one test lowers EdgeTolerance and would otherwise
    // affect those after it.
    HandleSize = 6;
    KnobSize = 8;
    KnobDistance = 19;
    EdgeTolerance = 30;
    SetTouchHandles(false);
    Add(paPoly1, {1, 1, 2, 2}).Lock = plLockMRZ;                  // 0
    Add(paPoly1, {3, 1, 4, 2});                                   // 1
    TPxObjRec& frame = Add(paImgM, {0.5f, 2.5f, 3, 3.8f});        // 2
    // Windows 2 and 5 overlap between x 1.5 and 2, and of these two just 5 holds a picture, so the
    // tests can tell order from content.
    Window(frame, 1, {0.6f, 2.6f, 1.2f, 3.2f}, true);
    Window(frame, 2, {1.0f, 2.6f, 2.0f, 3.5f}, false);
    Window(frame, 3, {2.6f, 2.6f, 2.9f, 2.9f}, false);
    Window(frame, 4, {2.6f, 3.0f, 2.9f, 3.3f}, false);
    Window(frame, 5, {1.5f, 2.7f, 2.5f, 3.6f}, true);
    TPxObjRec& under = Add(paImgM, {4.4f, 2.4f, 5.6f, 3.6f});     // 3
    Window(under, 1, {4.6f, 2.6f, 5.4f, 3.4f}, true);
    TPxObjRec& pic = Add(paImgS, {4.5f, 2.5f, 5.5f, 3.5f});       // 4
    // The picture covers the window of the frame beneath it completely, which the look-through
    // test needs.
    pic.PiPs[0].Bmp = PxAddBitmap(std::make_shared<TBitmap32>(2, 2));
    TPxObjRec& text = Add(paText, {1, 0.2f, 2, 0.6f});            // 5
    // Its lines, laid out in its own unit, fit inside its box.
    text.PtUnit = unInch;
    text.TextInfo.FontHeight = 0.15f;
    SetPxWStr(text.TextInfo.Text, u"Ab");
    Add(paPoly1, {3, 1, 4, 2}).Visible = 0;                       // 6, hidden over 1
  }
};

TEST_F(HitTestTest, RulerBadgeAndOutside) {
  // The page spans 20 to 470 across and 30 to 330 down. So (600, 100) lies to its right and (20,
  // 400) below it, while (400, 320) is on the page, about (5.1, 3.9) inches, where no object is.
  struct {
    float x, y;
    TSelRgn want;
  } cases[] = {{10, 20, srRuler}, {5, 676, srDocInfo}, {600, 100, srOutSide},
               {20, 400, srOutSide}, {400, 320, srNone}};
  for (const auto& c : cases) {
    TPxSelInfo s = Hit(c.x, c.y);
    EXPECT_EQ(s.Rgn, c.want) << c.x << "," << c.y;
    EXPECT_EQ(s.iObj, -1);
  }
}

TEST_F(HitTestTest, ObjectsHandlesAndLocks) {
  // Object 0 has its corner at view (95, 105) and object 1 at (245, 105), so (91, 101) and (241,
  // 101) are each 4 pixels outside and differ just by the lock. The right edge of object 1 is at x
  // = 320, its middle at y = 142.5.
  struct {
    const char* what;
    float x, y;
    TSelRgn rgn;
    int32_t iObj;
  } cases[] = {
      {"inside the locked shape", 130, 140, srObj, 0},
      {"handle square of the locked shape, outside its polygon", 91, 101, srNone, -1},
      {"handle square of the unlocked shape", 241, 101, srObj_Pt0, 1},
      {"right edge handle of the unlocked shape", 323, 142, srObj_Pt12, 1},
      {"the hidden object above it is skipped", 282, 142, srObj, 1},
      {"text: corner outside the polygon is no handle", 93, 43, srNone, -1},
  };
  for (const auto& c : cases) {
    TPxSelInfo s = Hit(c.x, c.y);
    EXPECT_EQ(s.Rgn, c.rgn) << c.what;
    EXPECT_EQ(s.iObj, c.iObj) << c.what;
  }
  // The lock travels with the selection, so a caller can refuse a move without looking up the
  // object.
  EXPECT_EQ(Hit(241, 101).Lock, plLockNone);
  EXPECT_EQ(Hit(130, 140).Lock, plLockMRZ);
}

// A text whose stored box is still a letter outline is hit where its words
// are drawn (its box laid out around them), also between the outline's
// strokes; elsewhere the object beneath it is.
TEST_F(HitTestTest, TextIsHitWhereItsWordsAreDrawn) {
  TPxObjRec& text = Add(paText, {0, 0, 1, 1});  // 7, over the locked shape 0
  TPxAttr attr{};
  SetLetterShape(attr, text.Poly);
  // The outline comes in a unit square at the origin and is moved to (1, 1), where object 0 lies.
  for (int32_t i = 0; i < text.Poly.Count; ++i)
    text.Poly.Points[i] = {1 + text.Poly.Points[i].X, 1 + text.Poly.Points[i].Y};
  text.CtrlPt = {1.5f, 1.5f};
  text.PtUnit = unInch;
  text.TextInfo.FontHeight = 0.3f;
  SetPxWStr(text.TextInfo.Text, u"Summer");
  // The layout rewrites the box, so it works on a copy; the object on the page has to keep its
  // letter outline for the test to mean anything.
  auto laidOut = std::make_unique<TPxObjRec>(text);
  FitTextObjBox(view, *laidOut);
  const TFRect words = FPolyBounds(laidOut->Poly);
  ASSERT_GT(words.Right, 1.3f);
  // Between the letter's strokes (the outline leaves x 0.3..0.57 at y 0.2 open).
  const TFPoint between{1.45f, words.Top + 0.05f};
  // Both conditions are checked first: the point must miss the outline and lie in the laid-out
  // box, or the hit below would prove nothing.
  ASSERT_FALSE(PtInFPoly(between, text.Poly));
  ASSERT_TRUE(PtInFPoly(between, laidOut->Poly));
  TPxSelInfo s = Hit(20 + 75 * between.X, 30 + 75 * between.Y);
  EXPECT_EQ(s.iObj, 7) << "on the words";
  // y = 1.85 is below the single line of words but inside object 0, which reaches from 1 to 2.
  s = Hit(20 + 75 * 1.45f, 30 + 75 * 1.85f);
  EXPECT_EQ(s.iObj, 0) << "below the words, between the strokes: the shape beneath";
}

TEST_F(HitTestTest, FrameWindows) {
  // (1.7, 3.0) lies in windows 2 and 5: the higher one wins.
  EXPECT_EQ(PiPAtPoint(page->Objs[2], {1.7f, 3.0f}), 5);
  TPxSelInfo s = Hit(20 + 75 * 1.7f, 30 + 75 * 3.0f);
  EXPECT_EQ(s.Rgn, srPiP);
  EXPECT_EQ(s.iObj, 2);
  EXPECT_EQ(s.iPiP, 5);
  // Window 2 alone has no picture: the frame is selected, the window noted.
  s = Hit(20 + 75 * 1.3f, 30 + 75 * 3.0f);
  // Window 1 ends at x = 1.2 and window 5 begins at 1.5, so x = 1.3 meets window 2 alone.
  EXPECT_EQ(s.Rgn, srObj);
  EXPECT_EQ(s.iPiP, 2);
  // The frame picture itself (slot 0) is never a window.
  EXPECT_EQ(PiPAtPoint(page->Objs[2], {0.55f, 3.7f}), -1);
  // Hiding the frame hides its windows, though the point still lies inside two of them.
  page->Objs[2].Visible = 0;
  EXPECT_EQ(PiPAtPoint(page->Objs[2], {1.7f, 3.0f}), -1);
}

TEST_F(HitTestTest, LookThroughPicturesInMode1) {
  // (5, 3) inches is the centre of both the picture and the window beneath it.
  float x = 20 + 75 * 5.0f, y = 30 + 75 * 3.0f;
  TPxSelInfo s = Hit(x, y, 0);
  EXPECT_EQ(s.iObj, 4);
  EXPECT_EQ(s.Rgn, srObj);  // a picture's own slot does not make a slot region
  EXPECT_EQ(s.iPiP, 0);
  // Mode 1 passes over the plain picture on top and reaches the frame's window, which mode 0
  // cannot select here.
  s = Hit(x, y, 1);
  EXPECT_EQ(s.iObj, 3);
  EXPECT_EQ(s.Rgn, srPiP);
  EXPECT_EQ(s.iPiP, 1);
}

TEST_F(HitTestTest, TouchSlackOnlyWidensTheSearch) {
  // 9 pixels from the unlocked shape's top-left corner, outside its polygon.
  EXPECT_EQ(Hit(236, 96).Rgn, srNone);
  SetTouchHandles(true);
  EXPECT_EQ(HandleScale(), 2);
  // The doubled handle finds the object from 9 pixels away, but the region is srObj: a touch out
  // there selects and does not start a resize. Closer in, at (241, 101), the handle still answers.
  TPxSelInfo s = Hit(236, 96);
  EXPECT_EQ(s.Rgn, srObj);
  EXPECT_EQ(s.iObj, 1);
  EXPECT_EQ(Hit(241, 101).Rgn, srObj_Pt0);
  SetTouchHandles(false);
}

TEST_F(HitTestTest, NearLineAndRotationKnobOfSelectedObjects) {
  // The point is 15 pixels from the left edge, within the tolerance of 30, but closeness to the
  // outline counts for selected objects alone.
  EXPECT_EQ(Hit(260, 125).NearLine, 0);
  page->Objs[1].Selected = 1;
  TPxSelInfo s = Hit(260, 125);
  EXPECT_EQ(s.Rgn, srObj);
  EXPECT_EQ(s.NearLine, 1);

  // At 30, the knob's point would also lie near the right edge, 19 pixels away; 5 keeps the two
  // apart.
  EdgeTolerance = 5;
  // The knob hangs KnobDistance pixels from the control point in the
  // direction of the angle: (282.5 + 19, 142.5).
  s = Hit(301, 143);
  EXPECT_EQ(s.Rgn, srRotaObj);
  EXPECT_NEAR(last.KnobPt.X, 301.5f, 1e-3);
  // Y grows downwards, so 90 degrees puts the knob below the control point, at (282.5, 161.5), and
  // its old place is plain object again.
  page->Objs[1].Angle = 90;
  EXPECT_EQ(Hit(301, 143).Rgn, srObj);
  EXPECT_EQ(Hit(283, 161).Rgn, srRotaObj);
}

// ---- records of the selection ---------------------------------------------

TEST(MouseState, ResetFullAndLight) {
  TPxMouseState m{};
  m.Mode = 2;
  m.LastMode = 1;
  m.Pressed = 1;
  m.Placed = 1;
  m.Dragging = 1;
  m.DownPt = {5, 5};
  m.HitPt = {3, 3};
  m.Sel.iObj = 4;
  // The light reset ends the press, clearing Mode, Pressed and DownPt, and keeps the selection,
  // the last mode and the hit point for what follows.
  ResetMouseState(m, true);
  EXPECT_EQ(m.Mode, 0);
  EXPECT_EQ(m.Pressed, 0);
  EXPECT_EQ(m.LastMode, 1);
  EXPECT_EQ(m.Placed, 1);
  EXPECT_FLOAT_EQ(m.DownPt.X, 0);
  EXPECT_FLOAT_EQ(m.HitPt.X, 3);
  EXPECT_EQ(m.Sel.iObj, 4);
  ResetMouseState(m, false);
  // After a full reset the points lie at -1000, far off the page, and the indices are -1, as 0
  // would name the first object.
  EXPECT_FLOAT_EQ(m.Hit.DocPt.X, -1000);
  EXPECT_FLOAT_EQ(m.Anchor.Y, -1000);
  EXPECT_EQ(m.Sel.Rgn, srNone);
  EXPECT_EQ(m.Hit.Sel.iObj, -1);
  EXPECT_EQ(m.Sel.iPiP, -1);

  std::string text = "keep";
  // A region without a name leaves the text alone, so a caller must not expect it to be cleared.
  SelRgnName(srProperty, text);
  EXPECT_EQ(text, "keep");
  SelRgnName(srObj_Pt23, text);
  EXPECT_EQ(text, "SelRgn : Obj. Bottom");
  SelRgnName(srOutSide, text);
  EXPECT_EQ(text, "SelRgn : OutSide");
}

// ---- zoom, panning, culling and guides -------------------------------------

TEST(ViewZoom, ZoomToFitExample) {
  TPxView v;
  v.ViewWidth = 851;
  v.ViewHeight = 681;
  ZoomToFit(v, false);
  // The width decides: 800 pixels for 6 inches is 133.33 an inch, which over 75 makes 177.78
  // percent. Four inches are then 533.33 high, and what is left over is split above and below.
  EXPECT_FLOAT_EQ(v.PageRect.Left, 25.5f);
  EXPECT_NEAR(v.PageRect.Bottom - v.PageRect.Top, 533.33f, 0.01);
  EXPECT_NEAR(v.PageRect.Top, (681 - 64 - 17 - 533.333f) / 2 + 47, 0.01);
  EXPECT_NEAR(v.Zoom, 177.78f, 0.01);

  v.ViewHeight = 60;  // no room: the zoom stays
  ZoomToFit(v, true);
  EXPECT_NEAR(v.Zoom, 177.78f, 0.01);
  v.ViewHeight = 681;
  // A page without height has no shape to fit, so the zoom must again stay as it is.
  v.PageDim.Height = 0;
  ZoomToFit(v, true);
  EXPECT_NEAR(v.Zoom, 177.78f, 0.01);
}

TEST(ViewZoom, ZoomToPercent) {
  TPxView v;
  v.ViewWidth = 851;
  v.ViewHeight = 681;
  v.VisRect = {2, 1, 8, 5};
  ZoomToPercent(v, 100);  // 450 x 300 fits in 817 x 617
  EXPECT_FALSE(v.CanPanV);
  EXPECT_FALSE(v.CanPanH);
  // The page is smaller than the free area, so it is centred there, and 17 and 47 are added for
  // the strips at the left and top. With nothing to scroll, the old VisRect is replaced by the
  // whole page.
  EXPECT_FLOAT_EQ(v.PageRect.Left, (817 - 450) / 2.0f + 17);
  EXPECT_FLOAT_EQ(v.PageRect.Top, (617 - 300) / 2.0f + 47);
  EXPECT_FLOAT_EQ(v.VisRect.Left, 0);
  EXPECT_FLOAT_EQ(v.VisRect.Right, 6);
  EXPECT_FLOAT_EQ(v.Zoom, 100);

  v.VisRect = {5, 3.5f, 0, 0};  // its corner is kept, moved back inside the page
  ZoomToPercent(v, 400);        // 1800 x 1200
  EXPECT_TRUE(v.CanPanV);
  EXPECT_TRUE(v.CanPanH);
  EXPECT_FLOAT_EQ(v.PageRect.Right - v.PageRect.Left, 817);
  EXPECT_NEAR(v.VisRect.Right - v.VisRect.Left, 817.0f / 1800 * 6, 1e-4);
  // 817 of 1800 pixels show 2.72 inches. Starting at 5 they would end at 7.72, so the corner moves
  // back until the right side meets the page's edge at 6.
  EXPECT_NEAR(v.VisRect.Right, 6, 1e-5);
  EXPECT_NEAR(v.VisRect.Bottom, 4, 1e-5);
  EXPECT_NEAR(v.Zoom, 400, 1e-3);

  TPxView before = v;
  // Zero and negative percentages change neither the zoom nor the position.
  ZoomToPercent(v, 0);
  ZoomToPercent(v, -50);
  EXPECT_FLOAT_EQ(v.Zoom, before.Zoom);
  EXPECT_FLOAT_EQ(v.VisRect.Left, before.VisRect.Left);
}

TEST(ViewZoom, ScrollAndPanStayInsideThePage) {
  TPxView v;
  v.ViewWidth = 851;
  v.ViewHeight = 681;
  ZoomToPercent(v, 400);
  float w = v.VisRect.Right - v.VisRect.Left, h = v.VisRect.Bottom - v.VisRect.Top;
  // Axis 0 is vertical and axis 1 horizontal. Scrolling to the end of the range would put the top
  // at the page's bottom, so it is held back and the visible height stays the same.
  ScrollViewTo(v, 0, 1200, 1200);
  EXPECT_NEAR(v.VisRect.Bottom, 4, 1e-5);
  EXPECT_NEAR(v.VisRect.Bottom - v.VisRect.Top, h, 1e-5);
  ScrollViewTo(v, 1, 100, 50);
  // 50 of 100 is half of the 6 inches, and 3 + 2.72 still fits on the page.
  EXPECT_NEAR(v.VisRect.Left, 3, 1e-5);
  ScrollViewTo(v, 1, 0, 50);  // no range: back to the start, no NaN
  EXPECT_FLOAT_EQ(v.VisRect.Left, 0);

  // Panning is measured from the rectangle at the start of the drag, so repeated calls with the
  // same start do not add up.
  TFRect start = v.VisRect;
  PanViewFromOrigin(v, {100, 100}, {-5000, -5000}, start);  // dragged far right and down
  EXPECT_NEAR(v.VisRect.Right, 6, 1e-4);
  EXPECT_NEAR(v.VisRect.Right - v.VisRect.Left, w, 1e-4);
  PanViewFromOrigin(v, {100, 100}, {160, 100}, start);  // 60 px to the left of the start
  EXPECT_FLOAT_EQ(v.VisRect.Left, 0);

  // Panning by drag brings the document point under the view point.
  v.VisRect = {1, 1, 1 + w, 1 + h};
  TFPoint doc{2, 2}, at;
  DocToViewPt(v, unInch, doc, at, 75, false);
  // 30 and 20 pixels are about 0.1 inch at 400 percent, small enough that the page's edges do not
  // limit the move.
  TFPoint target{at.X - 30, at.Y - 20};
  PanViewByDrag(v, target, doc);
  DocToViewPt(v, unInch, doc, at, 75, false);
  EXPECT_NEAR(at.X, target.X, 1e-2);
  EXPECT_NEAR(at.Y, target.Y, 1e-2);
}

TEST(ViewZoom, IsObjOutsideView) {
  TPxView v;
  // The view is 2 inches wide, so growth by a tenth adds 0.2 and reaches 3.2; a shape starting at
  // 3.01 still counts as visible.
  v.VisRect = {1, 1, 3, 3};
  TPxObjRec obj;
  InitObjRec(obj, true);
  obj.Attr = paPoly1;
  obj.PtsCnt = 2;
  struct {
    TFPoint a, b;
    bool outside;
  } cases[] = {
      {{1.5f, 1.5f}, {2, 2}, false},
      {{3.01f, 1.5f}, {3.5f, 2}, false},  // within the 10 % growth
      {{4, 4}, {5, 5}, true},
      {{1, 1}, {std::numeric_limits<float>::infinity(), 2}, true},
      {{1, std::nanf("")}, {2, 2}, true},
      {{1, 1}, {3e30f, 3e30f}, true},     // huge: far outside, nothing overflows
      {{-2e6f, 1}, {2, 2}, true},
  };
  for (const auto& c : cases) {
    obj.Pts[0] = c.a;
    obj.Pts[1] = c.b;
    // A point at infinity or not a number puts the object outside. Plain comparisons with such a
    // value are false and could let it through to drawing. The last case spans the view and is
    // still outside, because of its size.
    EXPECT_EQ(IsObjOutsideView(v, obj), c.outside) << c.a.X << "," << c.a.Y << " " << c.b.X;
  }
  // A 4-point shape inside the view with one coordinate not finite, in
  // every point and axis; a picture's quad likewise.
  const float bad[] = {std::nanf(""), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  const TFPoint square[4] = {{1.5f, 1.5f}, {2.5f, 1.5f}, {2.5f, 2.5f}, {1.5f, 2.5f}};
  TPxObjRec pic;
  InitObjRec(pic, true);
  pic.Attr = paImgM;
  obj.PtsCnt = 4;
  for (float f : bad)
    for (int i = 0; i < 4; ++i)
      for (int axis = 0; axis < 2; ++axis) {
        // Both shapes are restored each round, so exactly one coordinate is bad at a time and a
        // check that skips a corner or axis is caught.
        std::copy(square, square + 4, obj.Pts);
        std::copy(square, square + 4, pic.PiPs[0].ImgQuad.P);
        (axis ? obj.Pts[i].Y : obj.Pts[i].X) = f;
        (axis ? pic.PiPs[0].ImgQuad.P[i].Y : pic.PiPs[0].ImgQuad.P[i].X) = f;
        EXPECT_TRUE(IsObjOutsideView(v, obj)) << f << " point " << i << " axis " << axis;
        EXPECT_TRUE(IsObjOutsideView(v, pic)) << f << " point " << i << " axis " << axis;
      }
  std::copy(square, square + 4, obj.Pts);
  // The same square with finite values is visible, so the results above came from the bad
  // coordinate alone.
  EXPECT_FALSE(IsObjOutsideView(v, obj));
}

TEST(ViewZoom, CalcPageGuides) {
  TFRect pageRect{25.5f, 50, 825.5f, 583.333f};
  int32_t g[13];
  CalcPageGuides(PxDefPageDim, pageRect, {0, 0, 6, 4}, g, PxDefMargins);
  // Lengths are cut to whole pixels. The page is 133.33 pixels an inch, so the left margin of 3 mm
  // is 15.75 and 25.5 + 15.75 gives 41. The centre strip of 11 mm runs from 396 to 454 around 425,
  // and the 7 mm bands beside it end at 359 and 491. The last four are vertical.
  int32_t want[13] = {25, 41, 359, 396, 425, 454, 491, 809, 825, 50, 65, 567, 583};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(g[i], want[i]) << i;

  // Margins in their own unit: 0.5 inch on an inch page.
  CalcPageGuides(PxDefPageDim, pageRect, {0, 0, 6, 4}, g,
                 MakePxMargins(unInch, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0));
  EXPECT_EQ(g[1], 92);  // 25.5 + 0.5 x 133.3
  // With a centre strip of width 0, its edge falls on the middle line.
  EXPECT_EQ(g[3], 425);

  CalcPageGuides(PxDefPageDim, pageRect, {0, 0, 0, 4}, g, PxDefMargins);  // no visible width
  EXPECT_EQ(g[0], 25);
  // Without a visible width there is no scale to divide by; the right edge comes out negative,
  // which is off the view.
  EXPECT_LT(g[8], 0);
}

}  // namespace
