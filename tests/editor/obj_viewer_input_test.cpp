/*
 * Drives the page viewer through its input handlers (mouse, wheel, keys, touch gestures, popup
 * clicks) and checks what they do to the page record, the selection and the undo reports. The
 * fixture builds a spread document, lays it out in a 1000 x 600 view and loads its pictures; a
 * test then turns page inches into view pixels, feeds those to a handler and reads the record
 * back. Document, view and mouse state (PxDoc, PxView, PxMouseState) are globals shared with the
 * viewer, so the layout must exist before a point is computed, and a point holds only while zoom
 * and layout stay the same.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <filesystem>

#include "document/doc_bitmaps.h"
#include "document/doc_geometry.h"
#include "document/doc_ops.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
#include "foundation/geometry.h"
#include "foundation/language_texts.h"
#include "imaging/bitmap32.h"
#include "platform/keys.h"
#include "platform/menus.h"
#include "tests/editor/doc_fixture.h"
#include "tests/support/test_support.h"

using namespace docfixture;

namespace {

class ObjViewerInputTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitializeLanguageTexts(); }
  // The order matters: the document's pictures go into the viewer's own FileDB, so the viewer
  // comes first, and bounds and page view are set before the redraw that the tests' pixel
  // positions rely on. ResetUndo runs with the counter already hooked, and the first test shows
  // that it reports nothing: UndoEvents is still 0 there.
  void SetUp() override {
    V = std::make_unique<TObjViewer>(nullptr);
    BuildSpreadDoc(*PxDoc, *V->FileDB);
    V->SetBounds(0, 0, 1000, 600);
    V->SetupPageView(0);
    LoadPageImages(*PxDoc, *V->FileDB, 0, nullptr);
    V->Redraw(1);
    V->SoundOutput = [this](const std::string& s) { Sounds.push_back(s); };
    V->OnUndoRedo = [this](TComponent*, int32_t, int32_t) { ++UndoEvents; };
    V->ResetUndo();
    MenuTestHook::Enable();
    MenuTestHook::Clear();
  }
  // The menu hook is global, not part of the viewer, so it is emptied and switched off here;
  // otherwise recorded menus would carry over into the next test.
  void TearDown() override {
    MenuTestHook::Clear();
    MenuTestHook::Disable();
    V.reset();
  }
  TPxPageRec& Page() { return PxDoc->Pages[0]; }
  TPxObjRec& Obj(int32_t i) { return Page().Objs[i]; }
  // Maps page inches to whole view pixels through the current PxView. The rounding can shift a
  // point by up to half a pixel, which the tolerances of position checks have to cover.
  TPoint ViewOf(TFPoint doc) {
    TFPoint v{};
    DocToViewPt(PxView, unInch, doc, v, 75.0f, false);
    return {FastRound(v.X), FastRound(v.Y)};
  }
  // Slots 1 and up give the centre of that window; both 0 and the default -1 give the centre of
  // the object's outline, so slot 0 cannot be addressed on its own.
  TPoint CentreOf(int32_t iObj, int32_t iPiP = -1) {
    const TPxObjRec& o = Obj(iObj);
    return ViewOf(iPiP >= 1 ? FQuadCenter(o.PiPs[iPiP].WinQuad) : FPolyCenter(o.Poly));
  }
  // Press, moves through the points, release (left button).
  void Drag(TPoint from, std::initializer_list<TPoint> through, TShiftState shift = ssLeft) {
    // The shift argument applies to the press alone: moves report the left button as held and the
    // release reports no keys. The release lands on the last point of the list, or on the press
    // point if the list is empty.
    V->MouseDown(mbLeft, shift, from.X, from.Y);
    TPoint last = from;
    for (TPoint p : through) {
      V->MouseMove(ssLeft, p.X, p.Y);
      last = p;
    }
    V->MouseUp(mbLeft, 0, last.X, last.Y);
  }
  // A photo of its own into window k of a frame.
  void FillWindow(int32_t iObj, int32_t k, uint32_t seed) {
    // The picture is stored first because InsertBmpObj needs its id. A failing ASSERT leaves only
    // this helper, not the calling test, so later checks in the test still run.
    TBitmap32 bmp = Gradient(60, 40, seed);
    const int32_t id = StorePicture(*V->FileDB, bmp, nullptr, "w.jpg");
    ASSERT_TRUE(V->InsertBmpObj(0, CentreOf(iObj, k), k, &bmp, nullptr, {60, 40}, id, TPxPiPWindows{}, false));
    ASSERT_NE(Obj(iObj).PiPs[k].ImgID, -1);
  }
  // A second, empty frame right of the first.
  int32_t SecondFrame(bool includeImgs) {
    // The old object count is the index of the new frame. The count is raised before Obj(n) is
    // filled in, and the index is handed back to the caller.
    const int32_t n = Page().ObjCount++;
    TPxObjRec& f = Obj(n);
    f = Obj(objFrame);
    for (int k = 0; k <= f.PiPMax; ++k) {
      // The record assignment above also copied the bitmap and mask fields. They are cleared so
      // that the new frame does not refer to the first one's bitmaps; slot 0 then gets copies of
      // its own below, and the photo windows lose their ids and count as empty.
      f.PiPs[k].Bmp = 0;
      f.PiPs[k].Msk = 0;
      if (k > 0) f.PiPs[k].ImgID = -1;
    }
    SetPiPBmp(f.PiPs[0], std::make_shared<TBitmap32>(*PiPBmp(Obj(objFrame).PiPs[0])));
    if (TBitmap32* m = PiPMsk(Obj(objFrame).PiPs[0])) SetPiPMsk(f.PiPs[0], std::make_shared<TBitmap32>(*m));
    MoveObjBy(Page(), n, {6.0f, 2.5f});
    f.Include_Imgs = includeImgs ? 1 : 0;
    return n;
  }
  std::unique_ptr<TObjViewer> V;
  std::vector<std::string> Sounds;
  int UndoEvents = 0;
};


}  // namespace

TEST_F(ObjViewerInputTest, PressMoveAndRelease) {
  // Less than 3 pixels: nothing moves, nothing is pushed.
  const TPoint c = CentreOf(objShapeEmpty);
  // The outline is copied by value and later compared byte by byte, so even a rounding error from
  // moving there and back would fail the check.
  const TFPoly before = Obj(objShapeEmpty).Poly;
  Drag(c, {{c.X + 2, c.Y}});
  EXPECT_EQ(std::memcmp(&before, &Obj(objShapeEmpty).Poly, sizeof(TFPoly)), 0);
  EXPECT_EQ(UndoEvents, 0);
  EXPECT_EQ(PxMouseState.Sel.iObj, objShapeEmpty);
  EXPECT_EQ(Obj(objShapeEmpty).Selected, 1);

  // A drag moves by the pointer's way, one undo state at the release.
  TFPoint d0{}, d1{};
  // The scale is measured by mapping two view points one pixel apart and taking the difference,
  // which cancels the page's offset in the view.
  V->DocPointAt({0, 0}, d0);
  V->DocPointAt({1, 0}, d1);
  const float inchPerPixel = d1.X - d0.X;
  Drag(c, {{c.X + 10, c.Y}, {c.X + 30, c.Y}});
  // Positions count from the press: moves to +10 and then +30 must give 30 pixels in all, not 10 +
  // 30 = 40.
  EXPECT_NEAR(Obj(objShapeEmpty).Pts[0].X - before.Points[0].X, 30 * inchPerPixel, 1e-4f);
  EXPECT_EQ(UndoEvents, 1);
  EXPECT_TRUE(V->DocModified);

  // SnapMove quantises the pointer.
  V->SnapMove = 10;
  const TFPoly at = Obj(objShapeEmpty).Poly;
  // Integer division puts the start on the grid of 10: with c.X = 337, 347 / 10 * 10 is 340. The
  // pointer then goes to 357, which is cut to 350, so the shape moves by 10 pixels; rounding to
  // the nearest step would have given 20.
  const TPoint s{(c.X + 10) / 10 * 10, (c.Y + 20) / 10 * 10};
  Drag(s, {{s.X + 17, s.Y}});
  EXPECT_NEAR(Obj(objShapeEmpty).Pts[0].X - at.Points[0].X, 10 * inchPerPixel, 1e-4f);

  // A locked object neither moves nor scales nor resizes.
  V->SnapMove = 1;
  Obj(objShapePhoto).Lock = plLockMRZ;
  const TFPoly locked = Obj(objShapePhoto).Poly;
  const TPoint l = CentreOf(objShapePhoto);
  Drag(l, {{l.X + 40, l.Y + 20}});
  // The wheel handler takes screen coordinates, unlike the mouse handlers, so the client point is
  // converted first.
  V->DoMouseWheel(0, 120, V->ClientToScreen(l));
  TFPoint corners[4];
  ObjViewCorners(PxView, Page(), objShapePhoto, corners);
  // The corner is computed once and used again after unlocking. That works because the locked
  // drags and the wheel step must have left the outline where it was.
  const TPoint corner{FastRound(corners[2].X), FastRound(corners[2].Y)};
  Drag(corner, {{corner.X + 30, corner.Y + 30}});
  EXPECT_EQ(std::memcmp(&locked, &Obj(objShapePhoto).Poly, sizeof(TFPoly)), 0);
  // Unlocked, the same handle drag resizes it.
  Obj(objShapePhoto).Lock = plLockNone;
  // The lock was changed directly in the record, so the object is picked again before its handle
  // is dragged.
  V->ClickAt(l);
  Drag(corner, {{corner.X + 30, corner.Y + 30}});
  EXPECT_GT(FPolyBounds(Obj(objShapePhoto).Poly).Right, FPolyBounds(locked).Right + 0.2f);
}

TEST_F(ObjViewerInputTest, RotationKnobSnaps) {
  const TPoint c = CentreOf(objShapeEmpty);
  V->ClickAt(c);
  ASSERT_EQ(PxMouseState.Sel.iObj, objShapeEmpty);
  const TFPoint anchor = PxMouseState.Anchor;
  // The knob sits at KnobDistance pixels from the anchor in the direction of the current angle.
  // Anchor and angle are filled in by the selecting click, so that click has to come first.
  const TFPoint knob = PointOnCircle(anchor, PxMouseState.Angle, float(KnobDistance));
  const TFPoly before = Obj(objShapeEmpty).Poly;
  // Gives a pointer position at an angle about the anchor. The copied anchor is used, so the
  // target points do not depend on what the drag does to the mouse state.
  auto at = [&](float deg) {
    const TFPoint p = PointOnCircle(anchor, deg, 60.0f);
    return TPoint{FastRound(p.X), FastRound(p.Y)};
  };
  V->MouseDown(mbLeft, ssLeft, FastRound(knob.X), FastRound(knob.Y));
  EXPECT_EQ(PxMouseState.Mode, 4);
  EXPECT_EQ(PxMouseState.Sel.Rgn, srRotaObj);
  // The angle goes in steps of 15 degrees and a step counts only once it is reached: 10 leaves the
  // shape byte for byte the same, though rounding to the nearest step would give 15, and 16 turns
  // it to exactly 15.
  const TPoint p10 = at(10), p16 = at(16);
  V->MouseMove(ssLeft, p10.X, p10.Y);
  EXPECT_EQ(std::memcmp(&before, &Obj(objShapeEmpty).Poly, sizeof(TFPoly)), 0);
  V->MouseMove(ssLeft, p16.X, p16.Y);
  V->MouseUp(mbLeft, 0, p16.X, p16.Y);
  EXPECT_FLOAT_EQ(Obj(objShapeEmpty).Angle, 15.0f);
  const TPxObjRec& o = Obj(objShapeEmpty);
  // The stored angle alone would not prove that the points turned, so the direction of the first
  // edge is compared before and after. NormAngle keeps a wrap past the full circle from spoiling
  // the difference.
  EXPECT_NEAR(NormAngle(FPointAngle(o.Pts[0], o.Pts[1]) - FPointAngle(before.Points[0], before.Points[1])), 15.0f,
              0.01f);
  EXPECT_EQ(Sounds.back(), "SND_u8_22K_ROTATE");
  EXPECT_EQ(UndoEvents, 1);
}

TEST_F(ObjViewerInputTest, WheelScalesOrZoomsAboutThePointer) {
  Obj(objText).TextInfo.FontHeight = 20;
  V->ClickAt(CentreOf(objText));
  // One notch is a delta of 120 and multiplies the height by 1.1, so 20 becomes 22. The centre is
  // worked out anew for each turn because the text box may change with its font.
  V->DoMouseWheel(0, 120, V->ClientToScreen(CentreOf(objText)));
  EXPECT_NEAR(Obj(objText).TextInfo.FontHeight, 22.0f, 1e-4f);
  V->DoMouseWheel(0, 240, V->ClientToScreen(CentreOf(objText)));  // two notches
  // Notches compound: 22 x 1.1 x 1.1 = 26.62, where adding 20 percent would give 26.4.
  EXPECT_NEAR(Obj(objText).TextInfo.FontHeight, 22.0f * 1.21f, 1e-3f);

  // With the left button over empty space: the view zooms, the page stays.
  const TPoint empty = ViewOf({5.6f, 3.0f});
  V->ClickAt(empty);
  // Keeps the page point under the pointer. Zooming about the pointer means that the same pixel
  // must show nearly the same point afterwards.
  TFPoint under{};
  V->DocPointAt({float(empty.X), float(empty.Y)}, under);
  const float zoom = PxView.Zoom;
  const TFPoly text = Obj(objText).Poly;
  V->MouseDown(mbLeft, ssLeft, empty.X, empty.Y);
  // The held left button in the shift state, after a press over empty space, turns the wheel from
  // scaling the selection into zooming the view.
  V->DoMouseWheel(ssLeft, 120, V->ClientToScreen(empty));
  V->Redraw(1);
  EXPECT_NEAR(PxView.Zoom, zoom * 1.1f, 0.01f);
  TFPoint after{};
  V->DocPointAt({float(empty.X), float(empty.Y)}, after);
  EXPECT_NEAR(after.X, under.X, 0.02f);
  EXPECT_NEAR(after.Y, under.Y, 0.06f);  // a page shorter than the view stays centred
  V->DoMouseWheel(ssLeft, 120, V->ClientToScreen(empty));
  // The second notch builds on the first, 1.1 x 1.1 = 1.21, while the button is still down. The
  // release then has to end the view gesture.
  EXPECT_NEAR(PxView.Zoom, zoom * 1.21f, 0.01f);
  V->MouseUp(mbLeft, 0, empty.X, empty.Y);
  EXPECT_EQ(std::memcmp(&text, &Obj(objText).Poly, sizeof(TFPoly)), 0);
  EXPECT_EQ(V->ViewGesture.Active, 0);
}

TEST_F(ObjViewerInputTest, KeysAndReadOnly) {
  const TPoint c = CentreOf(objShapeEmpty);
  V->ClickAt(c);
  const TFPoly before = Obj(objShapeEmpty).Poly;
  uint16_t key = VK_RIGHT;
  V->KeyDown(key, ssAlt);
  const float moved = Obj(objShapeEmpty).Pts[0].X - before.Points[0].X;
  EXPECT_GT(moved, 0);
  // Pushes the moved state so that there is something to undo. With the undo option cleared,
  // Ctrl+Z must leave the shape at its moved place.
  V->PushUndo();
  key = 'Z';
  // EditOptions is a set of bits; the inverted mask clears just this one, and the cast brings the
  // promoted integer back to eight bits.
  V->EditOptions &= uint8_t(~VCL_ObjViewer::EditOption(VCL_ObjViewer::eoUndo));
  V->KeyDown(key, ssCtrl);
  EXPECT_FLOAT_EQ(Obj(objShapeEmpty).Pts[0].X - before.Points[0].X, moved);
  V->EditOptions |= VCL_ObjViewer::EditOption(VCL_ObjViewer::eoUndo);

  // C remembers, Ctrl+V duplicates.
  const int32_t count = Page().ObjCount;
  key = 'C';
  V->KeyDown(key, 0);
  EXPECT_EQ(V->CopiedObj, objShapeEmpty);
  key = 'V';
  V->KeyDown(key, ssCtrl);
  EXPECT_EQ(Page().ObjCount, count + 1);

  // A read-only view: no key, wheel or mouse input changes the page.
  V->EditOptions |= VCL_ObjViewer::EditOption(VCL_ObjViewer::eoReadOnly);
  // Selecting writes the Selected field into the page record, so the click comes before the
  // snapshot; after it, the whole record has to stay byte for byte the same.
  V->ClickAt(c);
  auto page = std::make_unique<TPxPageRec>();
  std::memcpy(static_cast<void*>(page.get()), &Page(), sizeof(TPxPageRec));
  for (uint16_t k : {uint16_t(VK_LEFT), uint16_t(VK_DELETE), uint16_t('Z'), uint16_t('V')}) {
    uint16_t kk = k;
    // Z and V are sent with Ctrl, the arrow and Delete plain, so that each is a combination that
    // could otherwise edit the page.
    V->KeyDown(kk, k == 'Z' || k == 'V' ? ssCtrl : 0);
  }
  V->DoMouseWheel(0, 120, V->ClientToScreen(c));
  Drag(c, {{c.X + 50, c.Y + 50}});
  // In an editable view this press would toggle the shape's lock, which the comparison below would
  // notice.
  V->MouseDown(mbLeft, TShiftState(ssLeft | ssDouble), c.X, c.Y);
  EXPECT_EQ(std::memcmp(static_cast<void*>(page.get()), &Page(), sizeof(TPxPageRec)), 0);
}

TEST_F(ObjViewerInputTest, RightClickAndDoubleClick) {
  V->ShowPopUpMenu = false;
  // With the menu switched off, a right press shows nothing and also leaves Pressed at 0, so it
  // does not start a drag.
  V->MouseDown(mbRight, ssRight, CentreOf(objText).X, CentreOf(objText).Y);
  EXPECT_TRUE(MenuTestHook::Shown().empty());
  EXPECT_EQ(PxMouseState.Pressed, 0);
  V->ShowPopUpMenu = true;
  const TPoint empty = ViewOf({5.5f, 5.5f});
  // Six pixels right of the page edge and ten above its bottom, so the click belongs to no object
  // and the menu holds just one entry.
  const TPoint outside{FastRound(PxView.PageRect.Right) + 6, FastRound(PxView.PageRect.Bottom) - 10};
  V->MouseDown(mbRight, ssRight, outside.X, outside.Y);
  ASSERT_EQ(MenuTestHook::Shown().size(), 1u);
  ASSERT_EQ(MenuTestHook::Shown()[0].size(), 1u);
  EXPECT_EQ(MenuTestHook::Shown()[0][0].Verb, "PM_Property");

  // Double click toggles a lock, but a protected full-page picture keeps its own.
  const TPoint c = CentreOf(objShapeEmpty);
  // A double click arrives as a press with ssDouble in the shift state, followed by an ordinary
  // release.
  V->MouseDown(mbLeft, TShiftState(ssLeft | ssDouble), c.X, c.Y);
  V->MouseUp(mbLeft, 0, c.X, c.Y);
  EXPECT_EQ(Obj(objShapeEmpty).Lock, plLockMRZ);
  EXPECT_EQ(Sounds.back(), "SND_u8_22K_LOCK");
  Obj(objBackground).Lock = plLockMRZ;
  V->ProtectBKGnd = true;
  // This point lies on the background alone. Without the protection the double click would be
  // aimed at its lock, which starts out set.
  V->MouseDown(mbLeft, TShiftState(ssLeft | ssDouble), empty.X, empty.Y);
  V->MouseUp(mbLeft, 0, empty.X, empty.Y);
  EXPECT_EQ(Obj(objBackground).Lock, plLockMRZ);
}

TEST_F(ObjViewerInputTest, PhotoTransfersBetweenFrames) {
  FillWindow(objFrame, 1, 31);
  const int32_t photo = Obj(objFrame).PiPs[1].ImgID;
  const int32_t other = SecondFrame(true);
  // Onto an empty window of another frame: it moves there.
  Drag(CentreOf(objFrame, 1), {CentreOf(other, 1)});
  EXPECT_EQ(Obj(other).PiPs[1].ImgID, photo);
  EXPECT_NE(PiPBmp(Obj(other).PiPs[1]), nullptr);
  EXPECT_EQ(Obj(objFrame).PiPs[1].ImgID, -1);
  EXPECT_EQ(Sounds.back(), "SND_u8_22K_BESTFIT");

  // Onto a filled window of its own frame: the two swap.
  FillWindow(other, 2, 32);
  const int32_t second = Obj(other).PiPs[2].ImgID;
  Drag(CentreOf(other, 1), {CentreOf(other, 2)});
  EXPECT_EQ(Obj(other).PiPs[1].ImgID, second);
  EXPECT_EQ(Obj(other).PiPs[2].ImgID, photo);

  // Out onto the page (where no background lies): a picture object, the
  // extract cue queued.
  Obj(objBackground).Visible = 0;
  // New objects are appended, so the old count is also the index of the picture object that the
  // drop creates.
  const int32_t count = Page().ObjCount;
  Drag(CentreOf(other, 1), {ViewOf({5.5f, 5.6f})});
  ASSERT_EQ(Page().ObjCount, count + 1);
  EXPECT_EQ(Obj(count).Attr, paImgS);
  EXPECT_EQ(Obj(count).PiPs[0].ImgID, second);
  EXPECT_EQ(Obj(other).PiPs[1].ImgID, -1);
  EXPECT_EQ(V->PendingCue, 8);

  // Onto a frame that takes no pictures: it stays.
  Obj(objFrame).Include_Imgs = 0;
  // By now window 1 of the second frame is empty and window 2 holds the first photo. A refused
  // drop must neither empty the source nor fill the target.
  Drag(CentreOf(other, 2), {CentreOf(objFrame, 2)});
  EXPECT_EQ(Obj(other).PiPs[2].ImgID, photo);
  EXPECT_EQ(Obj(objFrame).PiPs[2].ImgID, -1);
}

TEST_F(ObjViewerInputTest, PinchAndTwoFingerRotate) {
  const TPoint c = CentreOf(objShapeEmpty);
  V->ClickAt(c);
  const TFRect b0 = FPolyBounds(Obj(objShapeEmpty).Poly);
  V->MouseDown(mbLeft, ssLeft, c.X, c.Y);
  // The first argument is the stage of the gesture: 1 begins it, 2 continues it and 3 ends it. The
  // scale counts from the beginning: the fingers go from 40 to 48 pixels apart, so the shape ends
  // 1.2 times as wide, not 1.1 x 1.2 = 1.32 times.
  V->TouchZoom(1, c, {c.X - 20, c.Y}, {c.X + 20, c.Y}, 1.0f);
  V->TouchZoom(2, c, {c.X - 22, c.Y}, {c.X + 22, c.Y}, 1.1f);  // the first sample is thinned out
  V->TouchZoom(2, c, {c.X - 24, c.Y}, {c.X + 24, c.Y}, 1.2f);
  V->TouchZoom(3, c, {c.X - 24, c.Y}, {c.X + 24, c.Y}, 1.2f);
  const TFRect b1 = FPolyBounds(Obj(objShapeEmpty).Poly);
  EXPECT_NEAR((b1.Right - b1.Left) / (b0.Right - b0.Left), 1.2f, 1e-3f);

  // While two fingers turn the object the snap step drops to 1 degree, so it can follow them; the
  // end of the gesture restores 15. The gesture's angle has the opposite sign to the object's and
  // is a total: -30 sent twice gives 30, not 60.
  V->TouchRotate(1, c, 0);
  EXPECT_EQ(V->SnapAngle, 1);
  V->TouchRotate(2, c, -30);
  V->TouchRotate(3, c, -30);
  EXPECT_FLOAT_EQ(Obj(objShapeEmpty).Angle, 30.0f);
  EXPECT_EQ(V->SnapAngle, 15);
}

// A scripted edit, its back buffers as PNG pictures to look at.
TEST_F(ObjViewerInputTest, ScriptedEditPictures) {
  const auto dir = std::filesystem::path(BREVANO_BINARY_DIR) / "editor_input_shots";
  std::filesystem::create_directories(dir);
  // Redraws first, since the back buffer shows only what was last painted. Rows are copied one at
  // a time, four bytes a pixel, because the two images may pad their lines differently; the
  // conversion to RGB32 drops the alpha so that the PNG is opaque.
  auto shot = [&](const char* name) {
    V->Redraw(1);
    const TBitmap32& b = *PxView.BackBuffer;
    QImage img(b.Width(), b.Height(), QImage::Format_ARGB32);
    for (int32_t y = 0; y < b.Height(); ++y) std::memcpy(img.scanLine(y), b.ScanLine(y), size_t(b.Width()) * 4);
    img.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString((dir / name).string()));
  };
  FillWindow(objFrame, 1, 41);
  const TPoint c = CentreOf(objPicture);
  // This drag is written out instead of using Drag, so that pictures can be taken between press
  // and release.
  V->MouseDown(mbLeft, ssLeft, c.X, c.Y);
  shot("1_pressed.png");
  V->MouseMove(ssLeft, c.X + 40, c.Y - 30);
  V->MouseMove(ssLeft, c.X + 80, c.Y - 60);
  shot("2_dragged.png");
  V->MouseUp(mbLeft, 0, c.X + 80, c.Y - 60);
  // Anchor and angle are read after the release, because the first drag has moved the picture and
  // its knob with it.
  const TFPoint knob = PointOnCircle(PxMouseState.Anchor, PxMouseState.Angle, float(KnobDistance));
  const TFPoint to = PointOnCircle(PxMouseState.Anchor, PxMouseState.Angle + 35, 60);
  Drag({FastRound(knob.X), FastRound(knob.Y)}, {{FastRound(to.X), FastRound(to.Y)}});
  shot("3_turned.png");
  Drag(CentreOf(objFrame, 1), {CentreOf(objFrame, 3)});
  shot("4_moved_photo.png");
  EXPECT_TRUE(std::filesystem::exists(dir / "4_moved_photo.png"));
  EXPECT_EQ(UndoEvents, 3);  // one for each drag
}
