/*
 * Exercises the operations on page and document records: index checks, bitmap release, object and
 * page geometry, page counts, picture use, repair of damaged records and the undo ring. The
 * document PxDoc and the ring PxPageUndo are shared global state, so the fixture resets both
 * before each of its tests, after the records have been set up once. Loose pages come from
 * MakePage and are filled through AddObj and SetPoly. Pictures live in a table outside the
 * records, which hold only handles. Copying a record therefore raises the question of who frees
 * the picture, and several tests follow a handle to answer it.
 */
#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "imaging/bitmap32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using PagePtr = std::unique_ptr<TPxPageRec, void (*)(TPxPageRec*)>;

// The deleter releases the page's pictures before it frees the buffer, because the handles are
// stored in that buffer. In the other order the pictures would stay in the table with nothing left
// to name them. Mode 0 frees them, where mode 1 would only forget the handles.
PagePtr MakePage() {
  PagePtr p(NewPageBuf(), [](TPxPageRec* page) {
    ReleasePageBitmaps(*page, 0);
    FreePageBuf(page);
  });
  InitPageRec(*p, true);
  return p;
}

// Object i carries Layer = tag so that moves can be followed.
void AddObj(TPxPageRec& page, TPxAttr attr, int32_t tag) {
  // Appends at ObjCount without a bounds check, so callers keep the count within the 150 records
  // of a page. The record is initialised first, since doing it later would wipe the fields set
  // here.
  TPxObjRec& o = page.Objs[page.ObjCount++];
  InitObjRec(o, true);
  o.Attr = attr;
  o.Layer = tag;
  o.Visible = 1;
}

// Replaces the outline, with PtsCnt serving as both count and write position. Points left over
// behind the new count are not cleared.
void SetPoly(TPxObjRec& o, std::initializer_list<TFPoint> pts) {
  o.PtsCnt = 0;
  for (TFPoint p : pts) o.Pts[o.PtsCnt++] = p;
}

// The table takes the bitmap and hands back a handle. The caller must store it in a record that
// gets released, or the picture stays in the table.
TPxBitmapHandle NewBmp(int w = 4, int h = 2) { return PxAddBitmap(std::make_shared<TBitmap32>(w, h)); }

class DocOpsTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so that PxDoc can be dereferenced in SetUp.
  static void SetUpTestSuite() { InitializeDocRecords(); }
  void SetUp() override {
    InitDocRec(*PxDoc);
    ResetPageUndo();
  }
};

// ---- index tests ----------------------------------------------------------

TEST_F(DocOpsTest, IndexTests) {
  PagePtr page = MakePage();
  AddObj(*page, paImgM, 0);
  page->Objs[0].PiPMax = 3;
  EXPECT_TRUE(ObjIndexValid(*page, 0));
  EXPECT_FALSE(ObjIndexValid(*page, 1));
  EXPECT_FALSE(ObjIndexValid(*page, -1));
  // Index 150 is below the count of 500 but behind the last record, 149, so the check must respect
  // the array size as well as the count.
  page->ObjCount = 500;  // unrepaired count from a file
  EXPECT_FALSE(ObjIndexValid(*page, 150));
  page->ObjCount = 1;
  // PiPMax is the highest valid slot and not a count: with 3, slot 3 is valid and slot 4 is not.
  EXPECT_TRUE(PiPIndexValid(*page, 0, 3));
  EXPECT_FALSE(PiPIndexValid(*page, 0, 4));
  // Slots end at 70, so 71 is refused even though the damaged PiPMax of 90 would allow it.
  page->Objs[0].PiPMax = 90;
  EXPECT_FALSE(ObjPiPIndexValid(page->Objs[0], 71));

  PxDoc->PageCount = 2;
  EXPECT_TRUE(PageIndexValid(1));
  EXPECT_FALSE(PageIndexValid(2));
  // The same double limit holds for pages: 100 is below this count but behind the last page
  // record, 99.
  PxDoc->PageCount = 300;
  EXPECT_FALSE(PageIndexValid(100));
  PxDoc->Pages[1].ObjCount = 1;
  EXPECT_TRUE(DocObjIndexValid(1, 0));
  EXPECT_FALSE(DocObjIndexValid(100, 0));
}

// ---- slots and bitmap release ---------------------------------------------

TEST_F(DocOpsTest, ReleaseModesFreeOrForgetAndCoverAllSlots) {
  PagePtr page = MakePage();
  AddObj(*page, paImgM, 0);
  TPxObjRec& obj = page->Objs[0];
  obj.PiPMax = 2;
  // Counts are compared with this starting value and not with a fixed number, because the table is
  // shared by all tests and may already hold pictures.
  size_t before = PxBitmapCount();
  TPxBitmapHandle high = NewBmp();
  // Slot 60 is above PiPMax = 2, so a release that stopped at PiPMax would leave this picture
  // behind.
  obj.PiPs[60].Bmp = high;  // above a lowered PiPMax
  obj.PiPs[1].Bmp = NewBmp();
  obj.PiPs[1].Msk = NewBmp();
  obj.PiPs[1].ImgID = 4;

  // A copy shares the handles; forgetting them there leaves the live page intact.
  PagePtr copy = MakePage();
  // The copy gets zero handles while the source keeps its own, so destroying the copy cannot free
  // the live page's pictures.
  CopyPageNoBitmaps(*page, *copy);
  EXPECT_EQ(copy->Objs[0].PiPs[1].Bmp, 0u);
  EXPECT_NE(PxBitmap(obj.PiPs[1].Bmp), nullptr);

  // Clearing resets the slot to ImgID -1 and no bitmap. Slot 3 is above PiPMax = 2 and is refused.
  EXPECT_TRUE(ClearPiP(*page, 0, 1, 0));
  EXPECT_EQ(obj.PiPs[1].ImgID, -1);
  EXPECT_EQ(obj.PiPs[1].Bmp, 0u);
  EXPECT_FALSE(ClearPiP(*page, 0, 3, 0));

  EXPECT_TRUE(ReleaseObjBitmaps(obj, 0));
  EXPECT_EQ(PxBitmap(high), nullptr);
  // Back at the starting count, which shows that the mask of slot 1 was freed along with the
  // bitmaps.
  EXPECT_EQ(PxBitmapCount(), before);

  obj.PiPMax = 80;
  obj.PiPs[0].Bmp = NewBmp();
  // The result is false because PiPMax = 80 is out of range, yet the handle in slot 0 is still
  // cleared.
  EXPECT_FALSE(ReleaseObjBitmaps(obj, 1));
  EXPECT_EQ(obj.PiPs[0].Bmp, 0u);
  EXPECT_EQ(PxBitmapCount(), before + 1);  // mode 1 forgot it without freeing
}

TEST_F(DocOpsTest, FitPiPImageCoversTheWindowBy104Percent) {
  TPxObjRec obj;
  InitObjRec(obj, true);
  obj.Attr = paImgM;
  obj.PiPMax = 1;
  // The window is 2 wide and 1 high with its corner at (1, 1), so its centre is (2, 1.5), the
  // point CtrlPt must hold after fitting.
  obj.PiPs[1].WinQuad = FQuadFromPosSize({1, 1}, {2, 1});
  FitPiPImage(obj, 1);  // no picture loaded: nothing happens
  EXPECT_FLOAT_EQ(obj.PiPs[1].ImgQuad.P[2].X, 1.0f);

  // A square picture has to cover the 2 by 1 window, so its side follows the longer edge: 2 * 1.04
  // = 2.08 in both directions.
  obj.PiPs[1].Bmp = NewBmp(100, 100);
  FitPiPImage(obj, 1);
  TFRect b = FQuadBounds(obj.PiPs[1].ImgQuad, 0);
  EXPECT_NEAR(b.Right - b.Left, 2.08f, 1e-5);
  EXPECT_NEAR(b.Bottom - b.Top, 2.08f, 1e-5);
  EXPECT_NEAR(obj.CtrlPt.X, 2.0f, 1e-5);
  EXPECT_NEAR(obj.CtrlPt.Y, 1.5f, 1e-5);
  // This record is a local variable without MakePage's deleter, so its picture has to be released
  // by hand.
  ReleaseObjBitmaps(obj, 0);
}

// ---- objects --------------------------------------------------------------

TEST_F(DocOpsTest, DeletePageObjShiftsAndReinitialises) {
  PagePtr page = MakePage();
  for (int i = 0; i < 3; ++i) AddObj(*page, paPoly1, 10 + i);
  page->Objs[2].Include_Imgs = 1;
  // The records tagged 11 and 12 move down one place with all their fields, as Include_Imgs shows,
  // and the place they leave is reset to an empty record.
  EXPECT_TRUE(DeletePageObj(*page, 0, 0));
  EXPECT_EQ(page->ObjCount, 2);
  EXPECT_EQ(page->Objs[0].Layer, 11);
  EXPECT_EQ(page->Objs[1].Layer, 12);
  EXPECT_EQ(page->Objs[1].Include_Imgs, 1);
  EXPECT_EQ(page->Objs[2].Attr, paNone);

  EXPECT_TRUE(DeletePageObj(*page, 1, 0));  // the last one
  EXPECT_EQ(page->ObjCount, 1);
  EXPECT_EQ(page->Objs[1].Attr, paNone);
  EXPECT_EQ(page->Objs[1].Layer, 0);
  // Index 1 now equals ObjCount and no longer names an object.
  EXPECT_FALSE(DeletePageObj(*page, 1, 0));
}

TEST_F(DocOpsTest, ToggleObjLock) {
  // An ordinary object switches between plLockNone and plLockMRZ, and its other two locks stay as
  // they are. An ID photo goes from none to plLockMRZ and then alternates with plLockRZ, so
  // toggling does not unlock it fully.
  struct {
    TPxAttr attr;
    TPxLock from, to;
  } cases[] = {
      {paPoly1, plLockNone, plLockMRZ},   {paPoly1, plLockMRZ, plLockNone},
      {paPoly1, plLockRZ, plLockRZ},      {paImgS, plLockFix, plLockFix},
      {paIDPhoto, plLockNone, plLockMRZ}, {paIDPhoto, plLockMRZ, plLockRZ},
      {paIDPhoto, plLockRZ, plLockMRZ},
  };
  PagePtr page = MakePage();
  AddObj(*page, paNone, 0);
  for (const auto& c : cases) {
    page->Objs[0].Attr = c.attr;
    page->Objs[0].Lock = c.from;
    EXPECT_EQ(ToggleObjLock(*page, 0), c.to) << int(c.attr) << " " << int(c.from);
    EXPECT_EQ(GetObjLock(*page, 0), c.to);
  }
  // For an index outside the page the two functions answer differently: toggling returns plLockMRZ
  // and reading returns plLockNone.
  EXPECT_EQ(ToggleObjLock(*page, 150), plLockMRZ);
  EXPECT_EQ(GetObjLock(*page, -1), plLockNone);
}

TEST_F(DocOpsTest, ScaleAndRotateObjects) {
  TPxObjRec obj;
  InitObjRec(obj, true);
  obj.Attr = paPoly1;
  SetPoly(obj, {{1, 0}, {-6000, 5}, {2, 0}});
  // A turn by 90 takes (1, 0) to (0, 1). Only the points move, while the Angle field stays 0.
  RotateObjBy(obj, {0, 0}, 90);
  EXPECT_NEAR(obj.Pts[0].X, 0, 1e-5);
  EXPECT_NEAR(obj.Pts[0].Y, 1, 1e-5);
  EXPECT_FLOAT_EQ(obj.Pts[1].X, -6000);  // marker points stay
  EXPECT_FLOAT_EQ(obj.Angle, 0);

  SetPoly(obj, {{0, 0}, {0, 2}, {1, 1}});
  // RotateObjTo takes the angle to reach and not a turn to add, so the first edge ends at 30
  // whatever direction it had before.
  RotateObjTo(obj, {0, 0}, 30);  // first edge ends at 30 degrees
  EXPECT_NEAR(FPointAngle(obj.Pts[0], obj.Pts[1]), 30, 1e-3);

  // The default page is 6 by 4, so the new one doubles x and halves y: (3, 2) becomes (6, 1).
  TPxPageDim oldDim = PxDefPageDim, newDim = PxDefPageDim;
  newDim.Width = 12;
  newDim.Height = 2;
  SetPoly(obj, {{1, 1}, {3, 2}});
  // A leftover point behind the count must come out as 0 and not scaled to 18.
  obj.Pts[2] = {9, 9};  // beyond PtsCnt
  obj.TextInfo.FontHeight = 10;
  ScaleObjByDims(obj, newDim, oldDim);
  EXPECT_FLOAT_EQ(obj.Pts[1].X, 6);
  EXPECT_FLOAT_EQ(obj.Pts[1].Y, 1);
  EXPECT_FLOAT_EQ(obj.Pts[2].X, 0);
  EXPECT_FLOAT_EQ(obj.TextInfo.FontHeight, 20);  // by the width ratio
  // Slot 70 is scaled too, so a slot above PiPMax still fits the page if it comes into use later.
  EXPECT_FLOAT_EQ(obj.PiPs[70].ImgQuad.P[2].X, 2);

  oldDim.Width = 0;  // a zero dimension leaves the object as it is
  ScaleObjByDims(obj, newDim, oldDim);
  EXPECT_FLOAT_EQ(obj.Pts[1].X, 6);
  EXPECT_TRUE(std::isfinite(obj.TextInfo.FontHeight));

  // The factors are percentages around the point (1, 1): x becomes 1 + (6 - 1) * 2 = 11, and y
  // lies on the anchor and stays 1.
  ScaleObjAt(obj, {1, 1}, {200, 50});
  EXPECT_FLOAT_EQ(obj.Pts[1].X, 11);
  EXPECT_FLOAT_EQ(obj.Pts[1].Y, 1);
}

TEST_F(DocOpsTest, ObjEdgeFlagsAgainstSafeAreas) {
  PagePtr page = MakePage();  // 6 x 4 in, margins 3 mm, centre 11 mm, band 7 mm
  AddObj(*page, paText, 0);
  // Page coordinates are in inches, so this turns the millimetre figures of the cases into page
  // units.
  const float mm = 1 / 25.4f;
  // The margin is 3 mm, about 0.118 in, so a box from 0.05 to 3.99 in height crosses both top and
  // bottom on the 4 in page. The fold is at x = 3. On a cover the centre of 11 mm reaches 5.5 mm
  // to each side, and the 7 mm band follows up to 12.5 mm. A box from 12 to 13 mm touches it,
  // while one ending at 2.4 in stays outside.
  struct {
    TPxPageAttr kind;
    TFRect box;
    uint8_t flags;
  } cases[] = {
      {ppaPageSingle, {1, 1, 2, 2}, 0},
      {ppaPageSingle, {2 * mm, 1, 2, 2}, oefLeft},
      {ppaPageSingle, {3 * mm, 1, 2, 2}, oefLeft},  // touching counts
      {ppaPageSingle, {5, 0.05f, 5.99f, 3.99f}, oefTop | oefRight | oefBottom},
      {ppaPageSingle, {2.9f, 1, 3.1f, 2}, 0},
      {ppaPageDouble, {2.9f, 1, 3.1f, 2}, oefFold},
      {ppaCoverDouble, {2.3f, 1, 2.4f, 2}, 0},
      {ppaCoverDouble, {3 - 6 * mm, 1, 3 - 5.6f * mm, 2}, oefCoverBand},
      {ppaCoverDouble, {3 + 12 * mm, 1, 3 + 13 * mm, 2}, oefCoverBand},
  };
  for (const auto& c : cases) {
    page->Attr = c.kind;
    TFRect r = c.box;
    SetPoly(page->Objs[0], {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}});
    EXPECT_EQ(ObjEdgeFlags(*page, 0), c.flags) << int(c.kind) << " " << r.Left;
  }
  page->Objs[0].Attr = paPoly1;  // fold and cover bands only warn text
  page->Attr = ppaPageDouble;
  EXPECT_EQ(ObjEdgeFlags(*page, 0), 0);
  page->Objs[0].Attr = paImgB;
  EXPECT_EQ(ObjEdgeFlags(*page, 0), 0);
  // There is no object 1, and an invalid index gives no flags.
  EXPECT_EQ(ObjEdgeFlags(*page, 1), 0);

  // The left margin is 1.5 inches, so a box starting at 1 crosses it, while the other margins of
  // 0.1 are left clear. Read as millimetres, 1.5 would flag nothing.
  page->Margins = MakePxMargins(unInch, 1.5f, 0.1f, 0.1f, 0.1f, 0, 0);  // in their own unit
  page->Attr = ppaPageSingle;
  page->Objs[0].Attr = paText;
  SetPoly(page->Objs[0], {{1, 1}, {2, 1}, {2, 2}, {1, 2}});
  EXPECT_EQ(ObjEdgeFlags(*page, 0), oefLeft);
}

// ---- pages and documents --------------------------------------------------

TEST_F(DocOpsTest, BackgroundsFirstKeepsBothOrders) {
  PagePtr page = MakePage();
  TPxAttr kinds[] = {paPoly1, paText, paImgS, paImgB, paImgM, paImgB};
  // The tag equals the starting index, so the expected list shows where each object came from:
  // backgrounds 3 and 5 first, then the rest in their old order.
  for (int i = 0; i < 6; ++i) AddObj(*page, kinds[i], i);
  BackgroundsFirst(*page);
  int32_t want[] = {3, 5, 0, 1, 2, 4};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(page->Objs[i].Layer, want[i]) << i;
  // Both backgrounds are now at 0 and 1, so a search from 2 finds none, even with an end far
  // behind the last object. The start index itself is included, which is why searching from 1
  // returns 1.
  EXPECT_EQ(FindNextBackground(*page, 2, 149), -1);
  EXPECT_EQ(FindNextBackground(*page, 1, 5), 1);
}

TEST_F(DocOpsTest, ResizePageByKind) {
  PagePtr page = MakePage();
  AddObj(*page, paIDPhoto, 0);
  SetPoly(page->Objs[0], {{1, 1}, {2, 1}, {2, 2}, {1, 2}});
  AddObj(*page, paImgB, 1);
  // A background is laid over the whole new page whatever quad it had, and its unit is set to
  // inches to match, so a different unit is planted here.
  page->Objs[1].PiPs[0].PtUnit = unCm;
  AddObj(*page, paText, 2);
  SetPoly(page->Objs[2], {{3, 2}});
  page->Objs[2].CtrlPt = {3, 2};
  page->Objs[2].TextInfo.FontHeight = 10;
  // From 6 by 4 to 12 by 2 the factors are 2 for x and 0.5 for y, and the text point (3, 2) moves
  // to (6, 1).
  ResizePage(*page, {12, 2});
  EXPECT_FLOAT_EQ(page->Dim.Width, 12);
  // The ID photo keeps its size and moves its centre (1.5, 1.5) to (3, 0.75).
  EXPECT_FLOAT_EQ(page->Objs[0].Pts[0].X, 2.5f);
  EXPECT_FLOAT_EQ(page->Objs[0].Pts[2].X, 3.5f);
  EXPECT_FLOAT_EQ(page->Objs[0].Pts[0].Y, 0.25f);
  EXPECT_FLOAT_EQ(page->Objs[1].PiPs[0].ImgQuad.P[2].X, 12);
  EXPECT_FLOAT_EQ(page->Objs[1].PiPs[0].ImgQuad.P[2].Y, 2);
  EXPECT_EQ(page->Objs[1].PiPs[0].PtUnit, unInch);
  EXPECT_FLOAT_EQ(page->Objs[2].Pts[0].X, 6);
  EXPECT_FLOAT_EQ(page->Objs[2].CtrlPt.Y, 1);
  // The font goes from 10 to 5 here, whereas ScaleObjByDims used the width ratio for it.
  EXPECT_FLOAT_EQ(page->Objs[2].TextInfo.FontHeight, 5);  // by the height ratio

  page->Dim.Width = 0;  // no ratio from a zero page: objects stay
  ResizePage(*page, {5, 5});
  EXPECT_FLOAT_EQ(page->Objs[2].Pts[0].X, 6);
}

TEST_F(DocOpsTest, CountDocPagesByMode) {
  TPxPageAttr kinds[] = {ppaCoverDouble, ppaPageSingle, ppaPageDouble, ppaEndPageSingle,
                         ppaEndPageDouble, ppaCoverProduct, ppaNone, ppaCoverSingle};
  PxDoc->PageCount = 8;
  for (int i = 0; i < 8; ++i) PxDoc->Pages[i].Attr = kinds[i];
  PxDoc->Pages[8].Attr = ppaPageDouble;  // beyond PageCount: never counted
  // The last two modes, 6 and -1, are unknown and count nothing.
  struct {
    int mode;
    int32_t want;
  } cases[] = {{0, 8}, {1, 12}, {2, 3}, {3, 5}, {4, 3}, {5, 7}, {6, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(CountDocPages(*PxDoc, c.mode), c.want) << c.mode;
  EXPECT_EQ(CountPrintedSidesUpTo(*PxDoc, 2), 3);
  // A limit behind the last page counts the whole document, the same 7 as mode 5, and a negative
  // limit counts nothing.
  EXPECT_EQ(CountPrintedSidesUpTo(*PxDoc, 500), 7);
  EXPECT_EQ(CountPrintedSidesUpTo(*PxDoc, -4), 0);
  // The end of the range is included: the product cover is page 5, found by 3 to 5 but not by 1 to
  // 4.
  EXPECT_TRUE(PageKindInRange(*PxDoc, 3, 5, ppaCoverProduct));
  EXPECT_FALSE(PageKindInRange(*PxDoc, 1, 4, ppaCoverProduct));
  PxDoc->PageCount = 0;
  EXPECT_EQ(CountPrintedSidesUpTo(*PxDoc, 2), 0);
}

TEST_F(DocOpsTest, PictureUseInDocumentAndUndoRing) {
  PxDoc->Pages[99].Objs[149].PiPs[70].ImgID = 41;  // outside every count: still in use
  PxDoc->Pages[0].ObjCount = 1;
  PxDoc->Pages[0].Objs[0].PiPs[0].ImgID = 7;
  EXPECT_TRUE(DocUsesImage(*PxDoc, 41));
  EXPECT_FALSE(DocUsesImage(*PxDoc, 42));
  // -1 is the ImgID of an empty slot, so it must not count as a picture in use although many slots
  // hold it.
  EXPECT_FALSE(DocUsesImage(*PxDoc, -1));
  EXPECT_EQ(CountPagePictures(PxDoc->Pages[0]), 1);

  PagePtr page = MakePage();
  // The page has no objects counted, yet picture 42 in record 3 must still be found once the
  // snapshot is in the ring.
  page->Objs[3].PiPs[5].ImgID = 42;
  ASSERT_TRUE(PushPageUndo(*page));
  EXPECT_TRUE(ImageInUse(*PxDoc, *PxPageUndo, 42));
  EXPECT_FALSE(ImageInUse(*PxDoc, *PxPageUndo, 43));
  EXPECT_EQ(CollectUsedImageIDs(*PxDoc, PxPageUndo), (std::vector<int32_t>{7, 41, 42}));
  // Emptying the ring ends the use of 42, which only a snapshot held. Pictures 7 and 41 belong to
  // the document and stay.
  ResetPageUndo();
  EXPECT_FALSE(ImageInUse(*PxDoc, *PxPageUndo, 42));
  EXPECT_EQ(CollectUsedImageIDs(*PxDoc, PxPageUndo), (std::vector<int32_t>{7, 41}));
}

TEST_F(DocOpsTest, CopyDocSettingsTakesTheOldHeaderFields) {
  // A header laid out by hand: byte 0 is the length of the designer's name, its characters follow,
  // and byte 370 lands in Flag1. The old revision at 385 is not taken over, since the result must
  // be 5.
  std::vector<uint8_t> old(400, 0);
  old[0] = 3;
  std::memcpy(&old[1], "abc", 3);
  old[370] = 9;
  old[385] = 1;  // an older SettingsRev
  CopyDocSettings(old.data(), *PxDoc);
  EXPECT_EQ(ShortStrBytes(PxDoc->Designer), "abc");
  EXPECT_EQ(PxDoc->Flag1, 9);
  // EXPECT_EQ takes its arguments by reference, and the unary plus makes a temporary copy for it
  // to refer to.
  EXPECT_EQ(+PxDoc->SettingsRev, 5);  // unaligned field: compared by value
}

// ---- repair ---------------------------------------------------------------

TEST_F(DocOpsTest, RepairObjPolyCases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each case lists the points before and after. The triangle becomes a four-point shape: the
  // middle of its first edge, (1, 0), is the new start and the old first point moves to the end.
  // Of two points closer than 0.001 the later one is kept. Non-finite coordinates turn into
  // 999999, each coordinate on its own.
  struct {
    const char* name;
    TPxAttr attr;
    std::vector<TFPoint> in;
    std::vector<TFPoint> out;
  } cases[] = {
      {"triangle", paPoly4, {{0, 0}, {2, 0}, {1, 1}}, {{1, 0}, {2, 0}, {1, 1}, {0, 0}}},
      {"open square gets its first two points again", paPoly1,
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}}},
      {"closed square: last point dropped, then reopened", paPoly1,
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}}},
      {"stored closed form stays", paPoly1,
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}}},
      {"duplicates within 0.001 go", paText,
       {{0, 0}, {0.0005f, 0}, {1, 0}, {1, 1}},
       {{0.0005f, 0}, {1, 0}, {1, 1}}},
      {"non-finite coordinates", paText,
       {{nan, 1}, {inf, -inf}},
       {{999999, 1}, {999999, 999999}}},
      {"text objects are not closed", paText,
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
  };
  for (const auto& c : cases) {
    TPxObjRec obj;
    InitObjRec(obj, true);
    obj.Attr = c.attr;
    obj.PtsCnt = 0;
    for (TFPoint p : c.in) obj.Pts[obj.PtsCnt++] = p;
    RepairObjPoly(obj);
    // An ASSERT, so the loop below does not compare points of an outline with the wrong length.
    ASSERT_EQ(obj.PtsCnt, int32_t(c.out.size())) << c.name;
    for (size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_FLOAT_EQ(obj.Pts[i].X, c.out[i].X) << c.name << " " << i;
      EXPECT_FLOAT_EQ(obj.Pts[i].Y, c.out[i].Y) << c.name << " " << i;
    }
  }

  TPxObjRec big;
  InitObjRec(big, true);
  big.Attr = paPoly1;
  big.PtsCnt = 100000;  // from a damaged file
  // All 100 points are filled and neighbours differ, so none is dropped as a duplicate. The count
  // is cut to 100, and no closing points are added, as there is no room for them.
  for (int i = 0; i < 100; ++i) big.Pts[i] = {float(i), float(i % 2)};
  RepairObjPoly(big);
  EXPECT_EQ(big.PtsCnt, 100);
  big.PtsCnt = -3;
  RepairObjPoly(big);
  EXPECT_EQ(big.PtsCnt, 0);
}

TEST_F(DocOpsTest, RepairTextObjCases) {
  // The phrase is matched in either case and may start no later than position 10: nine digits
  // before it still empty the text, ten keep it. An emptied text moves to the hint, trimmed and in
  // capitals, so the object can still be recognised.
  struct {
    const char* text;
    bool emptied;
    const char* hint;
  } cases[] = {
      {"  Text here and more words", true, "TEXT HERE AND MORE WORDS"},
      {"text HERE", true, "TEXT HERE"},
      {"제목을 입력하세요", true, "제목을 입력하세요"},
      {"0123456789Text here", false, "Obj"},  // starts at position 11
      {"123456789Text here", true, "123456789TEXT HERE"},
      {"My own words", false, "Obj"},
      {"", false, "Obj"},
  };
  for (const auto& c : cases) {
    TPxObjRec obj;
    InitObjRec(obj, true);
    obj.Attr = paText;
    obj.TextInfo.Text = StrToPxWStr(c.text);
    RepairTextObj(obj);
    // The empty text is expected to have length 0 as well, though it was not emptied by the
    // repair.
    EXPECT_EQ(obj.TextInfo.Text.Len == 0, c.emptied || !*c.text) << c.text;
    if (!c.emptied && *c.text) {
      EXPECT_EQ(PxWStrToStr(obj.TextInfo.Text), c.text);
    }
    EXPECT_EQ(ShortStrText(obj.Hint), c.hint) << c.text;
  }

  TPxObjRec obj;
  InitObjRec(obj, true);
  obj.Attr = paText;
  // Too small a spacing and a scale that is not a number both go back to 100.
  obj.TextInfo.LineSpacing = 0.5f;
  obj.TextInfo.CharScale = std::numeric_limits<float>::quiet_NaN();
  // This text has 10 + 40 = 50 characters, more than the 32 the hint can take.
  obj.TextInfo.Text = StrToPxWStr("Text here " + std::string(40, 'x'));
  RepairTextObj(obj);
  EXPECT_FLOAT_EQ(obj.TextInfo.LineSpacing, 100);
  EXPECT_FLOAT_EQ(obj.TextInfo.CharScale, 100);
  EXPECT_EQ(obj.Hint.Len, 32);  // the hint is cut to its field

  obj.Attr = paPoly1;  // only text objects
  obj.TextInfo.Text = StrToPxWStr("Text here");
  RepairTextObj(obj);
  EXPECT_EQ(obj.TextInfo.Text.Len, 9);
}

TEST_F(DocOpsTest, RepairObjSlotsCases) {
  TPxObjRec obj;
  InitObjRec(obj, true);
  obj.PiPMax = 500;
  // An out-of-range Sharpen is reset to 0 and not cut to the nearest valid value, while 2 is valid
  // and stays.
  obj.PiPs[3].Efts.Sharpen = 7;
  obj.PiPs[2].Efts.Sharpen = 2;
  RepairObjSlots(obj);
  EXPECT_EQ(obj.PiPMax, 70);
  EXPECT_EQ(obj.PiPs[3].Efts.Sharpen, 0);
  EXPECT_EQ(obj.PiPs[2].Efts.Sharpen, 2);

  // Frame with windows 1..5 where 2 and 3 repeat: lowered until no pair is left.
  obj.Attr = paImgM;
  obj.PiPMax = 5;
  for (int i = 1; i <= 5; ++i) obj.PiPs[i].WinQuad = FQuadFromPosSize({float(i), 0}, {1, 1});
  obj.PiPs[3].WinQuad = obj.PiPs[2].WinQuad;
  // The shift of 0.0005 shows that windows count as repeated when they are nearly equal, not only
  // when they are identical.
  obj.PiPs[3].WinQuad.P[1].X += 0.0005f;
  RepairObjSlots(obj);
  // Windows 2 and 3 are both present at 5, 4 and 3, so the maximum drops to 2, and the distinct
  // windows 4 and 5 go with it.
  EXPECT_EQ(obj.PiPMax, 2);

  // With window 3 moved to its own place again no pair repeats, and the maximum stays as it is.
  obj.PiPMax = 4;
  obj.PiPs[3].WinQuad = FQuadFromPosSize({3, 0}, {1, 1});
  RepairObjSlots(obj);
  EXPECT_EQ(obj.PiPMax, 4);
}

TEST_F(DocOpsTest, RepairDocClampsCountsAndResetsUnusedRecords) {
  PxDoc->PageCount = 1000;
  RepairDoc(*PxDoc);
  EXPECT_EQ(PxDoc->PageCount, 100);

  PxDoc->PageCount = 2;
  // Page 5 is behind the count of 2 and is reset as a whole, while page 1 is in use and only has
  // its damaged values brought into range: 900 objects to 150, and a PiPMax of -7 to 0.
  PxDoc->Pages[5].ObjCount = 4;
  PxDoc->Pages[1].ObjCount = 900;
  PxDoc->Pages[1].Objs[0].Attr = paImgB;
  PxDoc->Pages[1].Objs[0].PiPMax = -7;
  RepairDoc(*PxDoc);
  EXPECT_EQ(PxDoc->Pages[5].ObjCount, 0);
  EXPECT_EQ(PxDoc->Pages[1].ObjCount, 150);
  EXPECT_EQ(PxDoc->Pages[1].Objs[0].PiPMax, 0);

  PxDoc->Pages[0].ObjCount = 1;
  PxDoc->Pages[0].Objs[1].Attr = paText;  // a record behind the count
  RepairPage(PxDoc->Pages[0]);
  EXPECT_EQ(PxDoc->Pages[0].Objs[1].Attr, paNone);
}

// ---- undo ring ------------------------------------------------------------

TEST_F(DocOpsTest, UndoRingScenario) {
  PagePtr p = MakePage();
  // Gives the page one object tagged n and pushes it. The result tells whether a snapshot was
  // stored.
  auto snapshot = [&](int32_t n) {
    p->ObjCount = 1;
    p->Objs[0].Layer = n;
    return PushPageUndo(*p);
  };
  // The ring holds three snapshots, so the fourth pushes out the first, leaving 2, 3 and 4.
  // Position is the index of the current one and not of the next free place.
  for (int n = 1; n <= 4; ++n) ASSERT_TRUE(snapshot(n)) << n;
  EXPECT_EQ(PxPageUndo->Count, 3);
  EXPECT_EQ(PxPageUndo->Position, 2);
  EXPECT_EQ(PxPageUndo->Ring[0].Objs[0].Layer, 2);
  EXPECT_EQ(PxPageUndo->Ring[2].Objs[0].Layer, 4);

  // Direction 0 steps back and 1 steps forward. Two steps take Position from 2 to 0, and a refused
  // step leaves the page untouched.
  EXPECT_TRUE(StepPageUndo(*p, 0));
  EXPECT_TRUE(StepPageUndo(*p, 0));
  EXPECT_EQ(p->Objs[0].Layer, 2);
  EXPECT_FALSE(StepPageUndo(*p, 0));  // at the oldest snapshot
  EXPECT_EQ(p->Objs[0].Layer, 2);

  // Pushing from Position 0 throws away the snapshots ahead, 3 and 4, so the ring becomes 2 and 5.
  ASSERT_TRUE(snapshot(5));
  EXPECT_EQ(PxPageUndo->Count, 2);
  EXPECT_EQ(PxPageUndo->Position, 1);
  EXPECT_EQ(PxPageUndo->Ring[0].Objs[0].Layer, 2);
  EXPECT_EQ(PxPageUndo->Ring[1].Objs[0].Layer, 5);
  EXPECT_FALSE(StepPageUndo(*p, 1));  // no redo after a new change
  EXPECT_FALSE(snapshot(5));          // equal to the current snapshot
  EXPECT_EQ(PxPageUndo->Count, 2);

  EXPECT_TRUE(StepPageUndo(*p, 0));
  EXPECT_TRUE(StepPageUndo(*p, 1));
  EXPECT_EQ(p->Objs[0].Layer, 5);
  // A direction other than 0 or 1 is refused.
  EXPECT_FALSE(StepPageUndo(*p, 7));
}

TEST_F(DocOpsTest, UndoSnapshotsNeverHoldPictures) {
  PagePtr p = MakePage();
  p->ObjCount = 1;
  TPxBitmapHandle h = NewBmp();
  p->Objs[0].PiPs[0].Bmp = h;
  ASSERT_TRUE(PushPageUndo(*p));
  EXPECT_EQ(PxPageUndo->Ring[0].Objs[0].PiPs[0].Bmp, 0u);
  EXPECT_NE(PxBitmap(h), nullptr);  // the live page keeps its picture
  EXPECT_FALSE(PushPageUndo(*p));   // the cached picture is not a change

  // A real change gives the ring a second snapshot, without which there would be nothing to step
  // back to.
  p->Objs[0].Layer = 1;
  ASSERT_TRUE(PushPageUndo(*p));
  EXPECT_TRUE(StepPageUndo(*p, 0));  // restoring frees the page's pictures
  EXPECT_EQ(PxBitmap(h), nullptr);
  EXPECT_EQ(p->Objs[0].PiPs[0].Bmp, 0u);
}

// These functions use neither the document nor the ring, so the test does without the fixture.
TEST(DocOpsPure, SetLetterShapeAndTransparency) {
  TPxAttr attr = paText;
  TFPoly poly{};
  SetLetterShape(attr, poly);
  EXPECT_EQ(attr, paPoly1);
  EXPECT_EQ(poly.Count, 12);
  EXPECT_FLOAT_EQ(poly.Points[3].X, 0.57f);
  EXPECT_FLOAT_EQ(poly.Points[11].Y, 0.1f);
  // A top byte of 0xFF marks a colour as transparent whatever its lower bytes hold, and plain
  // white with a top byte of 0 is not.
  EXPECT_TRUE(IsTransparentColor(0xFF123456));
  EXPECT_FALSE(IsTransparentColor(0x00FFFFFF));
  // The counter keeps its value between calls: after the 0 here, two calls with 1 bring it to 2.
  EXPECT_EQ(FrameNumberCounter(0), 0);
  FrameNumberCounter(1);
  EXPECT_EQ(FrameNumberCounter(1), 2);
}

}  // namespace
