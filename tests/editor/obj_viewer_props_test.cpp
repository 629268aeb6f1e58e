/*
 * Tests the viewer's property setters and its commands on the selection: colours, fonts, locks,
 * effects, turning, nudging, scaling, deleting, fitting and the popup menu that offers them.
 * Setters name their object by index, while commands act on whatever PxMouseState.Sel holds, so
 * most tests write that selection directly and then call the command. Results are read from the
 * global page record, and sounds and undo reports are collected through the viewer's callbacks.
 * With SyncAct on, a command on one frame window also reaches the windows linked to it by equal
 * size.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/doc_switches.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
#include "foundation/geometry.h"
#include "foundation/language_texts.h"
#include "platform/colors.h"
#include "platform/menus.h"
#include "tests/editor/doc_fixture.h"
#include "tests/support/test_support.h"

using namespace docfixture;

namespace {

class ObjViewerPropsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitializeLanguageTexts(); }
  // Page pictures are not decoded here. A test that needs bitmaps calls LoadPageImages or makes
  // its own through FourWindowFrame.
  void SetUp() override {
    V = std::make_unique<TObjViewer>(nullptr);
    BuildSpreadDoc(*PxDoc, *V->FileDB);
    V->SetBounds(0, 0, 1000, 600);
    V->SetupPageView(0);
    V->Redraw(1);
    V->SoundOutput = [this](const std::string& s) { Sounds.push_back(s); };
    V->OnUndoRedo = [this](TComponent*, int32_t, int32_t) { ++UndoEvents; };
    V->ResetUndo();
    MenuTestHook::Enable();
    MenuTestHook::Clear();
  }
  void TearDown() override {
    MenuTestHook::Clear();
    MenuTestHook::Disable();
  }
  TPxPageRec& Page() { return PxDoc->Pages[0]; }
  TPxObjRec& Obj(int32_t i) { return Page().Objs[i]; }
  void Select(TSelRgn rgn, int32_t iObj, int32_t iPiP) {
    // Only the selection record is written; the anchor and the object's Selected field stay as
    // they were. An index of -1 would read in front of the array, so the lock is then taken from
    // object 0.
    SetSelInfo(PxMouseState.Sel, rgn, Obj(std::max(0, iObj)).Lock, iObj, iPiP);
  }
  // A 4th window of the frame, the size of windows 2 and 3; pictures in 1..4.
  void FourWindowFrame() {
    TPxObjRec& f = Obj(objFrame);
    f.PiPs[4] = f.PiPs[3];
    TFQuad w = f.PiPs[3].WinQuad;
    // The new window is window 3 moved down by 0.1 inches: another place but the same size, and
    // the size is what links windows.
    OffsetFQuad(w, {0, 0.1f}, false);
    f.PiPs[4].WinQuad = w;
    f.PiPMax = 4;
    const int32_t id = Obj(objShapePhoto).PiPs[0].ImgID;
    for (int k = 1; k <= 4; ++k) {
      f.PiPs[k].ImgID = id;
      // Each picture starts exactly on its window, so a later difference between the two quads is
      // the distance moved. The slots share one stored id but get separate bitmaps.
      f.PiPs[k].ImgQuad = f.PiPs[k].WinQuad;
      SetPiPBmp(f.PiPs[k], std::make_shared<TBitmap32>(Gradient(20, 20, k)));
    }
  }
  std::unique_ptr<TObjViewer> V;
  std::vector<std::string> Sounds;
  int UndoEvents = 0;
};

// Corners are compared by index within 0.0001. A quad that covers the same area but starts at
// another corner is therefore different, which lets the quarter-turn test tell one turn from a
// full round.
bool SameQuad(const TFQuad& a, const TFQuad& b) {
  for (int i = 0; i < 4; ++i)
    if (std::abs(a.P[i].X - b.P[i].X) > 1e-4f || std::abs(a.P[i].Y - b.P[i].Y) > 1e-4f) return false;
  return true;
}

}  // namespace

TEST_F(ObjViewerPropsTest, ObjectAndTextSetters) {
  // A plain colour constant is stored with FE in its top byte, while a value that already has FF
  // there is kept as it is.
  V->SetObjLineColor(objShapeEmpty, clRed);
  EXPECT_EQ(Obj(objShapeEmpty).Line.Color, 0xFE0000FFu);
  V->SetObjLineColor(objShapeEmpty, 0xFF123456u);
  EXPECT_EQ(Obj(objShapeEmpty).Line.Color, 0xFF123456u);
  EXPECT_TRUE(V->DocModified);

  // A positive maximum cuts the height, 600 to 500; a maximum of -1 means no limit, so the same
  // 600 is then kept.
  V->FontHeightMax = 500;
  V->SetTextHeight(objText, 600);
  EXPECT_EQ(Obj(objText).TextInfo.FontHeight, 500.0f);
  V->FontHeightMax = -1;
  V->SetTextHeight(objText, 600);
  EXPECT_EQ(Obj(objText).TextInfo.FontHeight, 600.0f);
  V->SetTextHeight(objText, 0.5f);

  // Style bits: 0 clears, 1 sets, other values change no bit but still mark the document.
  V->SetTextBold(objText, 1);
  V->SetTextItalic(objText, 1);
  EXPECT_EQ(Obj(objText).TextInfo.FontStyles, pfsBold | pfsItalic);
  V->DocModified = false;
  V->SetTextBold(objText, 2);
  EXPECT_EQ(Obj(objText).TextInfo.FontStyles, pfsBold | pfsItalic);
  EXPECT_TRUE(V->DocModified);
  V->SetTextBold(objText, 0);
  EXPECT_EQ(Obj(objText).TextInfo.FontStyles, pfsItalic);

  // The box follows the text; other kinds are left alone.
  const TFRect before = FPolyBounds(Obj(objText).Poly);
  V->SetText(objText, StrToPxWStr("A much longer summer line"));
  EXPECT_GT(FPolyBounds(Obj(objText).Poly).Right - FPolyBounds(Obj(objText).Poly).Left, before.Right - before.Left);
  const float h = Obj(objShapeEmpty).TextInfo.FontHeight;
  V->SetTextHeight(objShapeEmpty, 9);
  EXPECT_EQ(Obj(objShapeEmpty).TextInfo.FontHeight, h);

  // Font names are stored as CP949, cut to 40 bytes on a character boundary.
  V->SetTextFontName(objText, std::string(19, 'a') + "맑은고딕체");  // 19 + 2 x 5 bytes
  EXPECT_EQ(ShortStrText(Obj(objText).TextInfo.FontName), std::string(19, 'a') + "맑은고딕체");
  // The last character takes two bytes, and 39 + 2 = 41 is one too many. It is dropped whole,
  // leaving 39 bytes rather than half a character.
  V->SetTextFontName(objText, std::string(39, 'b') + "가");
  EXPECT_EQ(ShortStrText(Obj(objText).TextInfo.FontName), std::string(39, 'b'));
}

TEST_F(ObjViewerPropsTest, LockAndVisibilityFromTheLayerList) {
  // The same lock value means different things by kind: the background gets plLockFix without a
  // sound, an ordinary picture gets plLockMRZ.
  V->SetObjLockVisible(objBackground, 1, true);
  EXPECT_EQ(Obj(objBackground).Lock, plLockFix);
  EXPECT_TRUE(Sounds.empty());
  EXPECT_EQ(PxMouseState.Anchor.X, -100.0f);

  V->SetObjLockVisible(objPicture, 1, false);
  EXPECT_EQ(Obj(objPicture).Lock, plLockMRZ);
  EXPECT_EQ(Obj(objPicture).Visible, 0);
  // One call both hides and locks the picture, and each change has its own sound, in this order.
  EXPECT_EQ(Sounds, (std::vector<std::string>{"SND_u8_22K_ROTATE", "SND_u8_22K_LOCK"}));
  EXPECT_EQ(PxMouseState.Sel.iObj, objPicture);
  EXPECT_EQ(Obj(objPicture).Selected, 1);
  V->SetObjLockVisible(objPicture, 0, false);
  EXPECT_EQ(Obj(objPicture).Lock, plLockNone);
  // Lock and visibility changes from the list do not mark the document as modified.
  EXPECT_FALSE(V->DocModified);
}

TEST_F(ObjViewerPropsTest, SlotEffectsAndQuarterTurns) {
  LoadPageImages(*PxDoc, *V->FileDB, 0, nullptr);
  const TPxEfts own = Obj(objShapePhoto).PiPs[0].Efts;
  // Setting the effects a slot already has is no edit, so no undo state is reported.
  V->SetPiPEfts(objShapePhoto, 0, own);
  EXPECT_EQ(UndoEvents, 0);
  TPxEfts grey = own;
  grey.ColorMode = 1;
  // The old address is kept only for comparison and never read through, since the bitmap behind it
  // may be gone after the effects change.
  TBitmap32* old = PiPBmp(Obj(objShapePhoto).PiPs[0]);
  V->SetPiPEfts(objShapePhoto, 0, grey);
  EXPECT_EQ(UndoEvents, 1);
  EXPECT_EQ(Obj(objShapePhoto).PiPs[0].Efts.ColorMode, 1);
  EXPECT_NE(PiPBmp(Obj(objShapePhoto).PiPs[0]), old);  // decoded again
  EXPECT_TRUE(V->DocModified);

  const TFQuad img = Obj(objPicture).PiPs[0].ImgQuad;
  const float angle = Obj(objPicture).Angle;
  V->RotatePiP90(objPicture, 0, 1);
  int32_t a = 0;
  ASSERT_TRUE(V->GetPiPAngle(objPicture, 0, a));
  EXPECT_EQ(a, 100);  // 10 degrees to start with
  for (int i = 0; i < 3; ++i) V->RotatePiP90(objPicture, 0, 1);
  // Four quarter turns bring the corners back to their first places, but the angle is not wrapped:
  // it has grown by the full 360.
  EXPECT_TRUE(SameQuad(Obj(objPicture).PiPs[0].ImgQuad, img));
  EXPECT_FLOAT_EQ(Obj(objPicture).Angle, angle + 360);
  V->RotatePiP90(objPicture, 0, 0);
  // A turn the other way is counted as three quarters forward: 360 + 270 = 630 more than at the
  // start.
  EXPECT_FLOAT_EQ(Obj(objPicture).Angle, angle + 630);
  EXPECT_FALSE(V->GetPiPAngle(objPicture, 71, a));
}

TEST_F(ObjViewerPropsTest, NudgeAndLinkedWindows) {
  V->DocModified = false;
  V->Nudge(3, 1);  // nothing selected: only marks and redraws
  EXPECT_TRUE(V->DocModified);

  const TFPoly poly = Obj(objPicture).Poly;
  Select(srObj, objPicture, 0);
  // The first argument is the direction and the second the distance in view pixels: 3 goes to the
  // right and 1 down. The expected step is measured by mapping two view points 10 pixels apart.
  V->Nudge(3, 10);
  TFPoint d0{}, d1{};
  V->DocPointAt({0, 0}, d0);
  V->DocPointAt({10, 0}, d1);
  EXPECT_NEAR(Obj(objPicture).Pts[0].X - poly.Points[0].X, d1.X - d0.X, 1e-4f);
  Obj(objPicture).Lock = plLockMRZ;
  const TFPoly moved = Obj(objPicture).Poly;
  V->Nudge(1, 10);
  EXPECT_EQ(std::memcmp(&moved, &Obj(objPicture).Poly, sizeof(TFPoly)), 0);

  FourWindowFrame();
  std::vector<int32_t> linked;
  V->FindLinkedSlots(Page(), objFrame, 2, linked);
  // The list includes the slot asked about. Window 1 is larger and so is not linked.
  EXPECT_EQ(linked, (std::vector<int32_t>{2, 3, 4}));
  V->SetSyncAct(true);
  TPxObjRec& f = Obj(objFrame);
  const TFQuad q1 = f.PiPs[1].ImgQuad, q3 = f.PiPs[3].ImgQuad;
  Select(srPiP, objFrame, 2);
  V->Nudge(1, 4);
  // Picture and window began on the same quad, so this difference is the nudge itself. The linked
  // pictures must move by the same amount and window 1's not at all.
  const float dy = f.PiPs[2].ImgQuad.P[0].Y - f.PiPs[2].WinQuad.P[0].Y;
  EXPECT_GT(dy, 0);
  EXPECT_NEAR(f.PiPs[3].ImgQuad.P[0].Y - q3.P[0].Y, dy, 1e-5f);
  EXPECT_NEAR(f.PiPs[4].ImgQuad.P[0].Y - f.PiPs[4].WinQuad.P[0].Y, dy, 1e-5f);
  EXPECT_TRUE(SameQuad(f.PiPs[1].ImgQuad, q1));
}

TEST_F(ObjViewerPropsTest, WheelStepScalesTheSelection) {
  TPxObjRec& t = Obj(objText);
  t.TextInfo.FontHeight = 20;
  Select(srObj, objText, -1);
  // Step 0 enlarges by a tenth, 20 to 22, and step 1 shrinks to 0.9.
  V->ScaleSelStep(0);
  EXPECT_NEAR(t.TextInfo.FontHeight, 22.0f, 1e-4f);
  V->FontHeightMax = 21;
  t.TextInfo.FontHeight = 20;
  V->ScaleSelStep(0);
  // A step that would pass the maximum is dropped, not cut: 22 is over 21, so the height stays at
  // 20 instead of becoming 21. SetTextHeight, in contrast, cuts to the maximum.
  EXPECT_EQ(t.TextInfo.FontHeight, 20.0f);

  // A slot scales about the control point, and its linked windows with it.
  FourWindowFrame();
  V->SetSyncAct(true);
  TPxObjRec& f = Obj(objFrame);
  const TFPoint s3 = FQuadSize(f.PiPs[3].ImgQuad), s1 = FQuadSize(f.PiPs[1].ImgQuad);
  Select(srPiP, objFrame, 2);
  V->ScaleSelStep(1);
  EXPECT_NEAR(FQuadSize(f.PiPs[3].ImgQuad).X, s3.X * 0.9f, 1e-4f);
  EXPECT_NEAR(FQuadSize(f.PiPs[1].ImgQuad).X, s1.X, 1e-5f);
  // Locked objects are not scaled.
  Obj(objPicture).Lock = plLockRZ;
  const TFQuad pq = Obj(objPicture).PiPs[0].ImgQuad;
  Select(srObj, objPicture, 0);
  V->ScaleSelStep(0);
  EXPECT_TRUE(SameQuad(Obj(objPicture).PiPs[0].ImgQuad, pq));
}

// ---- the popup menu --------------------------------------------------------------------

TEST_F(ObjViewerPropsTest, PopupItemsByRegionAndKind) {
  struct Row {
    TSelRgn Rgn;
    int32_t Obj;
    int32_t PiP;
    std::vector<std::string> Items;
  };
  const std::vector<Row> rows = {
      {srNone, -1, -1, {"PM_Property"}},
      {srOutSide, -1, -1, {"PM_Property"}},
      {srObj, objPicture, 0, {"PM_Delete", "PM_Retouch", "PM_FitPage", "PM_BringFront", "PM_SendBack", "PM_ActAs",
                              "PM_Property"}},
      {srObj, objClipArt, 0, {"PM_Delete", "PM_Retouch", "PM_FitPage", "PM_BringFront", "PM_SendBack", "PM_ActAs",
                              "PM_Property"}},
      {srObj, objFrame, -1, {"PM_Delete", "PM_FitPage", "PM_BringFront", "PM_SendBack", "PM_Property"}},
      {srObj, objText, -1, {"PM_Delete", "PM_BringFront", "PM_SendBack", "PM_CopyObject", "PM_Property"}},
      {srPiP, objFrame, 1, {"PM_Delete", "PM_Retouch", "PM_FitFrame", "PM_Property"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Items.size());
    Select(r.Rgn, r.Obj, r.PiP);
    // The items must be set for the selection before the menu is shown, because this call decides
    // which are visible. The record of shown menus is cleared for each row so that exactly one is
    // expected.
    V->SetPopupItems(PxMouseState.Sel);
    MenuTestHook::Clear();
    V->ShowPopup({10, 10});
    ASSERT_EQ(MenuTestHook::Shown().size(), 1u);
    std::vector<std::string> shown;
    for (const TMenuCommand& c : MenuTestHook::Shown()[0])
      if (!c.IsSeparator()) shown.push_back(c.Verb);
    EXPECT_EQ(shown, r.Items);
  }
  Select(srObj, objFrame, -1);
  V->SetPopupItems(PxMouseState.Sel);
  EXPECT_TRUE(V->PopupItem("PM_PngEditor")->Visible);  // for frames, though never listed
  Select(srObj, objPicture, 0);
  V->SetPopupItems(PxMouseState.Sel);
  EXPECT_EQ(V->PopupItem("PM_ActAs")->Caption, LangTextUtf8(81));
  V->SetRetouchCaption(0, objClipArt, 0);  // AutoRetouch on
  EXPECT_EQ(V->PopupItem("PM_Retouch")->Caption, LangTextUtf8(122));
}

TEST_F(ObjViewerPropsTest, MenuChoiceRunsItsCommand) {
  Select(srObj, objPicture, 0);
  V->SetPopupItems(PxMouseState.Sel);
  int popups = 0;
  V->OnPopUp = [&](TComponent*) { ++popups; };
  // The queued verb answers the next popup in place of a user, so ShowPopup runs the command
  // before it returns.
  MenuTestHook::QueueVerb("PM_ActAs");
  V->ShowPopup({10, 10});
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(Obj(objPicture).Attr, paImgC);
  EXPECT_TRUE(V->DocModified);
  V->ToggleActAs();
  EXPECT_EQ(Obj(objPicture).Attr, paImgS);
}

TEST_F(ObjViewerPropsTest, DeleteSelection) {
  std::vector<std::tuple<int32_t, int32_t, TPxAttr>> deleted;
  V->OnDelete = [&](int32_t o, int32_t k, TPxAttr a) { deleted.emplace_back(o, k, a); };
  // With nothing selected the command still plays its sound, pushes an undo state and reports a
  // deletion, with index -1 and paNone.
  ResetMouseState(PxMouseState, false);
  V->DeleteSelection();
  EXPECT_EQ(Sounds, std::vector<std::string>{"SND_u8_22K_TRASH"});
  EXPECT_EQ(UndoEvents, 1);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0], std::make_tuple(-1, 0, paNone));

  // A fixed object is refused as an object, even with the sound effects off.
  V->SoundEffect = false;
  Sounds.clear();
  const int32_t count = Page().ObjCount;
  Select(srObj, objBackground, 0);
  V->DeleteSelection();
  EXPECT_EQ(Page().ObjCount, count);
  EXPECT_EQ(Sounds, std::vector<std::string>{"SND_u8_22K_SPRING"});
  // Selected as a slot, the same fixed background loses its picture but stays on the page, so the
  // object count does not change.
  Select(srPiP, objBackground, 0);
  V->DeleteSelection();
  EXPECT_EQ(Page().ObjCount, count);
  EXPECT_EQ(Obj(objBackground).PiPs[0].ImgID, -1);

  // With SyncAct a slot takes its linked windows with it.
  FourWindowFrame();
  V->SetSyncAct(true);
  // Any slot of the linked group can lead: choosing 3 empties 2, 3 and 4, and window 1 keeps its
  // picture.
  Select(srPiP, objFrame, 3);
  V->DeleteSelection();
  EXPECT_EQ(Obj(objFrame).PiPs[2].ImgID, -1);
  EXPECT_EQ(Obj(objFrame).PiPs[3].ImgID, -1);
  EXPECT_EQ(Obj(objFrame).PiPs[4].ImgID, -1);
  EXPECT_NE(Obj(objFrame).PiPs[1].ImgID, -1);

  Select(srObj, objText, -1);
  V->DeleteSelection();
  EXPECT_EQ(Page().ObjCount, count - 1);
  // The callback receives the kind of the object that was removed. It could not look this up
  // itself, since its index may belong to another object by then.
  EXPECT_EQ(std::get<2>(deleted.back()), paText);
}

TEST_F(ObjViewerPropsTest, FitInPageAndUndoPushes) {
  Select(srObj, objPicture, 0);
  V->FitSelInPage();
  const TFRect b = FQuadBounds(Obj(objPicture).PiPs[0].ImgQuad, 0);
  // A picture is turned upright and made 0.04 inches larger than the spread in both directions, so
  // it overlaps the page edge.
  EXPECT_NEAR(b.Right - b.Left, SpreadWidth + 0.04f, 1e-4f);
  EXPECT_NEAR(b.Bottom - b.Top, SpreadHeight + 0.04f, 1e-4f);
  EXPECT_EQ(Obj(objPicture).Angle, 0.0f);
  const TFPoly text = Obj(objText).Poly;
  Select(srObj, objText, -1);
  V->FitSelInPage();
  EXPECT_EQ(std::memcmp(&text, &Obj(objText).Poly, sizeof(TFPoly)), 0);

  // A frame is stood upright and stretched over the page.
  Select(srObj, objFrame, -1);
  V->FitSelInPage();
  // A frame is fitted to the page exactly, without the extra 0.04 inches a picture gets.
  const TFRect fb = FQuadBounds(Obj(objFrame).PiPs[0].ImgQuad, 0);
  EXPECT_NEAR(fb.Left, 0, 1e-4f);
  EXPECT_NEAR(fb.Right, SpreadWidth, 1e-3f);
  EXPECT_NEAR(fb.Bottom, SpreadHeight, 1e-3f);

  UndoEvents = 0;
  V->PushUndo();
  EXPECT_FALSE(V->PushUndo());  // unchanged: no second snapshot, still reported
  EXPECT_EQ(UndoEvents, 2);
  V->EditOptions = 0;
  EXPECT_FALSE(V->PushUndo());
  // With the edit options cleared the push is refused without a report, so the count stays at the
  // two from before.
  EXPECT_EQ(UndoEvents, 2);
}
