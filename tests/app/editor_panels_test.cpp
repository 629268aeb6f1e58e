// The editor window's property panels on a page built here: a selection
// fills its panel, the controls write back into the document (read back from
// a saved QFD), the zoom bar follows the picture's size at selection, the
// colour dialogs and the background dialogs keep the page on Cancel, and the
// photo tool buttons open their tools.
#include "app/editor/window.h"

#include "app/dialogs/color_picker.h"
#include "app/shop/resource_lists.h"
#include "app/shop/server_link.h"
#include "app/tools/long_leg_dialog.h"
#include "app/tools/remove_bg_dialog.h"
#include "app/tools/trim_box_dialog.h"
#include "app/tools/trim_dialog.h"
#include "controls/btn.h"
#include "controls/color_rect_picker.h"
#include "controls/flat_combo_box.h"
#include "controls/spin_num.h"
#include "controls/trace_bar.h"
#include "document/doc_ops.h"
#include "document/obj_geometry.h"
#include "document/page_view.h"
#include "document/template_values.h"
#include "editor/obj_viewer.h"
#include "foundation/debug_log.h"
#include "foundation/host_params.h"
#include "imaging/jpeg_codec.h"
#include "platform/application.h"
#include "platform/edit.h"
#include "platform/memo.h"
#include "platform/notebook.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Indexes into Pages[0].Objs in the order SetUp fills them. objCount also serves as the page's
// object count, so a new entry needs its record set up there too.
enum : int32_t { objShape, objPhoto, objText, objCount };

// Corners run left top, right top, right bottom, left bottom, with the control point in the
// middle. The numbers are inches, since SetUp gives the page and its objects that unit.
void Rect(TPxObjRec& o, float l, float t, float r, float b) {
  o.PtsCnt = 4;
  o.Pts[0] = {l, t};
  o.Pts[1] = {r, t};
  o.Pts[2] = {r, b};
  o.Pts[3] = {l, b};
  o.CtrlPt = {(l + r) / 2, (t + b) / 2};
}

// Calls the button's mouse handlers directly at a point near its corner, so no window system event
// is involved. The release comes with an empty shift state, the left button being up by then.
void Click(TBtn* b) {
  b->MouseDown(mbLeft, ssLeft, 3, 3);
  b->MouseUp(mbLeft, 0, 3, 3);
}

// Runs `show` with `act` posted into its modal loop; act gets the shown form.
template <class TForm_>
bool WhileModal(const std::function<void()>& show, const std::function<void(TForm_&)>& act) {
  bool found = false;
  // The call has to be queued before show() runs, because show() does not return until the modal
  // form closes. For the same reason act must close the form. The captured references stay valid
  // since this function is still waiting in show() when the call runs.
  Application.PostCall(nullptr, [&] {
    // Searches from the last form backwards and stops at the first modal one of the wanted type,
    // so act runs at most once. If none is found the result stays false, which tells the caller
    // that the expected dialog did not open.
    for (int i = Screen.FormCount() - 1; i >= 0 && !found; --i)
      if (auto* f = dynamic_cast<TForm_*>(Screen.Forms(i)); f && f->Modal()) {
        found = true;
        act(*f);
      }
  });
  show();
  return found;
}

// Gives each test a fresh editor with one double page holding a shape, a photo and a text side by
// side. Tests select an object by a click in the viewer, work the controls, and read the result
// from the records in PxDoc.
class EditorPanels : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDebugLog();
    InitializeDocRecords();
    CreateResourceLists(ResourceLists);
    // The data folders lie in the test's temporary directory, so files the editor writes there,
    // such as userback.jpg, do not outlive the test or reach another one.
    InitPathWSs((dir.Path() / "data").string() + "/", PathWSs);
    SystemEnv().WebParam.WindowStyle = 1;
    editor = new TForm_Editor(nullptr);
    editor->SetBounds(0, 0, 1200, 800);
    editor->OV->ShowPropBtn = false;  // as after the activation
    editor->OV->NewDocument(false);
    // The page is written straight into the document records, without the viewer knowing. That is
    // why GoToPage and Redraw follow once the objects are complete; Select later relies on the
    // view they set up.
    PxDoc->PageCount = 1;
    TPxPageRec& p = PxDoc->Pages[0];
    p.Attr = ppaPageDouble;
    // Twelve by six inches at 300 dpi. The three objects lie between 1 and 11.5 inches across and
    // do not overlap, so a click in the middle of one cannot land on another.
    p.Dim = TPxPageDim{unInch, {0, 0, 0}, 12.0f, 6.0f, 300.0f};
    p.ObjCount = objCount;
    for (int i = 0; i < objCount; ++i) {
      InitObjRec(p.Objs[i], true);
      p.Objs[i].Visible = 1;
      p.Objs[i].PtUnit = unInch;
    }
    TPxObjRec& shape = p.Objs[objShape];
    shape.Attr = paPoly1;
    shape.Include_Imgs = 1;
    shape.Color = 0x336699;
    Rect(shape, 1, 1, 4, 4);
    MakeLineInfo(true, 0x00C04000, 2.0f, shape.Line);
    TPxObjRec& photo = p.Objs[objPhoto];
    photo.Attr = paPoly1;
    photo.Include_Imgs = 1;
    Rect(photo, 5, 1, 8, 4);
    TPxObjRec& text = p.Objs[objText];
    text.Attr = paText;
    text.Color = 0x000080;
    Rect(text, 9, 1, 11.5f, 2);
    text.TextInfo.FontHeight = PointsToInch(20);
    text.TextInfo.FontStyles = 1;
    text.TextInfo.TextAlign = ptaCenter;
    SetShortStrText(text.TextInfo.FontName, "나눔고딕");
    SetPxWStr(text.TextInfo.Text, u"Hello");
    editor->OV->GoToPage(0, true, nullptr, nullptr, 0);
    editor->OV->Redraw(1);
    const std::string jpg = (dir.Path() / "photo.jpg").string();
    const TBitmap32 bmp = testsupport::Noise(160, 120, 3);
    ASSERT_TRUE(SaveJpegFile(&bmp, jpg, 90));
    // The picture goes in through the viewer rather than the records, as PiPs[0] of the photo
    // object. A failed assertion here ends SetUp and the test body is skipped, but TearDown still
    // runs.
    ASSERT_TRUE(editor->OV->AddImgFileAt(0, objPhoto, 0, jpg, false, false));
  }
  void TearDown() override {
    // The editor goes first, while the resource lists and document records that SetUp made before
    // it still exist.
    delete editor;
    FreeResourceLists(ResourceLists);
    FinalizeDocRecords();
  }
  TPxObjRec& Obj(int32_t i) { return PxDoc->Pages[0].Objs[i]; }
  // Clicks the middle of the object's rectangle in view coordinates, so the selection takes the
  // viewer's own path and the panels get filled. A failed assertion leaves only this helper; the
  // calling test goes on with the failure recorded.
  void Select(int32_t iObj) {
    const TRect r = ObjPolyViewRect(PxView, PxDoc->Pages[0], iObj);
    editor->OV->ClickAt(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    ASSERT_EQ(editor->OV->InxObj, iObj);
  }
  // Length of the edge from the first corner to the second, which stays right for a turned
  // picture, where a difference of X alone would not.
  static float QuadWidth(const TFQuad& q) { return std::hypot(q.P[1].X - q.P[0].X, q.P[1].Y - q.P[0].Y); }
  // Number, counted from 1, of the first of the first twelve menu buttons showing image 3, the one
  // these tests take as pressed; 0 when none does. Image 1 is taken as not pressed.
  int PressedMenu() const {
    for (int i = 0; i < 12; ++i)
      if (editor->MenuButtons[static_cast<size_t>(i)]->AB_BtnInx() == 3) return i + 1;
    return 0;
  }
  testsupport::TempDir dir;
  TForm_Editor* editor = nullptr;
};

TEST_F(EditorPanels, SelectionFillsItsPanel) {
  // Set in the record before the selection, so the buttons and the bar can only show these values
  // if selecting reads them from the object.
  Obj(objPhoto).PiPs[0].Efts.ColorMode = 2;
  Obj(objPhoto).PiPs[0].Efts.Sharpen = 2;
  Obj(objPhoto).PiPs[0].Efts.Flip = 1;
  const struct {
    int32_t Obj;
    const char* Page;
    int Menu;
  } rows[] = {{objShape, "Obj_Menu_02_Object", 2}, {objPhoto, "Obj_Menu_Retouch", 0}, {objText, "Obj_Menu_03_Text", 3}};
  // The photo comes with menu 0: its retouch panel belongs to none of the menu buttons, so the one
  // pressed for the shape has to be released.
  for (const auto& r : rows) {
    Select(r.Obj);
    EXPECT_EQ(editor->NB_Property->ActivePage(), r.Page) << r.Obj;
    EXPECT_EQ(PressedMenu(), r.Menu) << r.Obj;
  }
  // The last selections left their values in the panels.
  EXPECT_EQ(editor->Btn_Prop_Img_ftr_Sepia->AB_BtnInx(), 3);
  EXPECT_EQ(editor->Btn_Prop_Img_ftr_NoEffect->AB_BtnInx(), 1);
  EXPECT_EQ(editor->TB_Prop_Img_Sharpen->Value(), 100);
  EXPECT_EQ(editor->Btn_Prop_Img_ftr_FlipH->AB_BtnInx(), 3);
  EXPECT_EQ(editor->Btn_Prop_Img_ftr_flipV->AB_BtnInx(), 1);
  EXPECT_EQ(editor->Memo_Prop_Txt_Text->Lines(), std::vector<std::string>{"Hello"});
  EXPECT_EQ(editor->Ed_Txt_Height->Text(), "20");
  EXPECT_EQ(editor->CB_Prop_Txt_Font->Text(), "나눔고딕");
  EXPECT_EQ(editor->Btn_Font_Bold->AB_BtnInx(), 3);
  EXPECT_EQ(editor->Btn_Align_Center->AB_BtnInx(), 3);
  EXPECT_EQ(editor->Btn_Align_Left->AB_BtnInx(), 1);
  Select(objShape);
  EXPECT_EQ(editor->Btn_Prop_Obj_OutLine->AB_BtnInx(), 3);
  // The mask drops the top byte, leaving the three colour bytes for the comparison.
  EXPECT_EQ(editor->CP_Prop_Obj_OutLine_Color->ColorSelected() & 0xFFFFFF, 0x00C04000u);
  EXPECT_EQ(editor->CP_Prop_Obj_Color->ColorSelected() & 0xFFFFFF, 0x336699u);
  EXPECT_DOUBLE_EQ(editor->SN_Prop_Obj_Outline_Width->Value(), 2.0);
}

TEST_F(EditorPanels, ZoomBarFollowsThePictureSizeAtSelection) {
  Select(objPhoto);
  ASSERT_EQ(editor->NB_Property->ActivePage(), "Obj_Menu_Retouch");
  const float before = QuadWidth(Obj(objPhoto).PiPs[0].ImgQuad);
  TTraceBarEx* zoom = editor->TB_Prop_Img_Zoom;
  // Two steps tell a fixed reference from a running one: 150 and then 120 must end at 1.2 times
  // the width at selection. Scaling the current size each time would give 1.5 x 1.2 = 1.8.
  for (int32_t v : {150, 120}) {
    zoom->SetValue(v);
    zoom->OnChange(zoom, v, true);
  }
  EXPECT_NEAR(QuadWidth(Obj(objPhoto).PiPs[0].ImgQuad) / before, 1.2f, 0.01f);
  // A new selection starts again from the picture's size then.
  Select(objPhoto);
  // The picture is now 1.2 times its first width, yet the bar reads 100 again. The 50 sent below
  // therefore means half of this new width, not half of the first.
  EXPECT_EQ(zoom->Value(), 100);
  const float second = QuadWidth(Obj(objPhoto).PiPs[0].ImgQuad);
  zoom->OnChange(zoom, 50, true);
  EXPECT_NEAR(QuadWidth(Obj(objPhoto).PiPs[0].ImgQuad) / second, 0.5f, 0.01f);
}

TEST_F(EditorPanels, SharpenArrowsStepBetweenTheThreeLevels) {
  Select(objPhoto);
  TTraceBarEx* bar = editor->TB_Prop_Img_Sharpen;
  ASSERT_EQ(bar->Value(), 0);
  // Points three pixels inside each arrow's picture, taken from the bar's own layout. The hit
  // tests below make sure the presses land on the arrows and not on the track.
  const TPoint left{bar->BmpBarLeftX + 3, bar->BmpBarLeftY + 3}, right{bar->BmpBarRightX + 3, bar->BmpBarRightY + 3};
  ASSERT_EQ(bar->HitTest(left.X, left.Y), tbbLeft);
  ASSERT_EQ(bar->HitTest(right.X, right.Y), tbbRight);
  // One press moves the bar by 50 and the stored level by 1, so 100 stands for level 2. The last
  // row presses left at 0 already, and both stay there.
  const struct {
    TPoint At;
    int32_t Value;
    uint8_t Sharpen;
  } steps[] = {{right, 50, 1}, {right, 100, 2}, {left, 50, 1}, {left, 0, 0}, {left, 0, 0}};
  for (const auto& s : steps) {
    bar->MouseDown(mbLeft, ssLeft, s.At.X, s.At.Y);
    bar->MouseUp(mbLeft, 0, s.At.X, s.At.Y);
    EXPECT_EQ(bar->Value(), s.Value);
    EXPECT_EQ(Obj(objPhoto).PiPs[0].Efts.Sharpen, s.Sharpen) << s.Value;
  }
}

TEST_F(EditorPanels, TextBoxesGuardTheirValues) {
  Select(objText);
  const float height = Obj(objText).TextInfo.FontHeight;
  // Only digits are typed; values outside 2..500 stay in the box unapplied.
  editor->Ed_Txt_Height->SetText("");
  // The x and the minus are dropped, leaving 6, 0, 0. The resulting 600 is above the upper limit,
  // so leaving the box must not change the object.
  for (char16_t k : {u'6', u'x', u'0', u'-', u'0'}) editor->Ed_Txt_Height->KeyPress(k);
  EXPECT_EQ(editor->Ed_Txt_Height->Text(), "600");
  editor->Ed_Txt_Height->OnExit(editor->Ed_Txt_Height);
  editor->Ed_Txt_Height->SetText("1");
  editor->Ed_Txt_Height->OnExit(editor->Ed_Txt_Height);
  EXPECT_EQ(Obj(objText).TextInfo.FontHeight, height);
  EXPECT_EQ(editor->Ed_Txt_Height->Text(), "1");
  editor->Ed_Txt_Height->SetText("30");
  char16_t enter = 13;
  // Enter applies the box without leaving it. The box counts in points while the record keeps
  // inches, hence the conversion in the comparison.
  editor->Ed_Txt_Height->KeyPress(enter);
  EXPECT_FLOAT_EQ(Obj(objText).TextInfo.FontHeight, PointsToInch(30));

  // A click on the placeholder line removes it and leaves the text alone.
  editor->ResetTextMemo();
  // Emptying the memo here must not count as typing, or the object would lose its words. An empty
  // memo also disables the add button, until lines are set below.
  editor->Memo_Prop_Txt_TextClick();
  EXPECT_TRUE(editor->Memo_Prop_Txt_Text->Lines().empty());
  EXPECT_EQ(PxWStrToU16(Obj(objText).TextInfo.Text), u"Hello");
  EXPECT_FALSE(editor->Btn_Text_Add->Enabled());
  // Typing then replaces the object's text.
  editor->Memo_Prop_Txt_Text->SetLines({"Summer", "2026"});
  // Looks for the first line only, so the test does not depend on how the line break is stored.
  EXPECT_NE(PxWStrToU16(Obj(objText).TextInfo.Text).find(u"Summer"), std::u16string::npos);
  EXPECT_TRUE(editor->Btn_Text_Add->Enabled());

  // The angle box of a picture: "1-2" is no number and turns nothing.
  Select(objPhoto);
  editor->Ed_Img_Angle->SetText("1-2");
  char16_t enter2 = 13;
  editor->Ed_Img_Angle->KeyPress(enter2);
  // Starts at -1 so that the 0 compared below must have come from GetPiPAngle.
  int32_t angle = -1;
  ASSERT_TRUE(editor->OV->GetPiPAngle(objPhoto, 0, angle));
  EXPECT_EQ(angle, 0);
}

TEST_F(EditorPanels, EditsReachTheSavedDocument) {
  testsupport::TDialogAnswers answers;
  Select(objShape);
  TColorRectPicker* fill = editor->CP_Prop_Obj_Color;
  // Swatches lie 13 pixels apart, so x = 13 x 5 + 4 = 69 falls inside number 5, which holds
  // Palette[4].
  fill->MouseDown(mbLeft, ssLeft, 13 * 5 + 4, 4);  // swatch 5
  fill->MouseUp(mbLeft, 0, 13 * 5 + 4, 4);
  const TColor picked = fill->ColorSelected() & 0xFFFFFF;
  EXPECT_EQ(picked, TColorRectPicker::Palette[4] & 0xFFFFFF);
  editor->SN_Prop_Obj_Outline_Width->OnChange(0, 4.5);
  // The outline colour dialog: Cancel keeps the colour, OK applies it.
  answers.QueueColor(IDCANCEL, 0x112233).QueueColor(IDOK, 0x0A0B0C);
  Click(editor->Btn_Prop_Obj_OutLine_Color);
  EXPECT_EQ(Obj(objShape).Line.Color & 0xFFFFFF, 0x00C04000u);
  Click(editor->Btn_Prop_Obj_OutLine_Color);
  ASSERT_EQ(answers.Shown().size(), 2u);
  EXPECT_EQ(answers.Shown()[1].Kind, dkColor);
  EXPECT_EQ(answers.Shown()[1].Color, 0x00C04000u);
  EXPECT_EQ(editor->CP_Prop_Obj_OutLine_Color->ColorSelected() & 0xFFFFFF, 0x0A0B0Cu);

  Select(objText);
  // The text starts bold, style 1. Italic has to add its 2 to that, not replace it, as the
  // reloaded value 1 | 2 confirms.
  Click(editor->Btn_Font_Italic);
  Click(editor->Btn_Align_Right);
  EXPECT_EQ(editor->Btn_Align_Center->AB_BtnInx(), 1);

  Select(objPhoto);
  Click(editor->Btn_Prop_Img_ftr_Gray);
  editor->TB_Prop_Img_Gray->OnChange(editor->TB_Prop_Img_Gray, 150, false);

  const std::string qfd = (dir.Path() / "edited.qfd").string();
  ASSERT_TRUE(editor->OV->SaveToFile(qfd, nullptr, 2, nullptr, true));
  // Clears the document in memory, so the values compared after loading can only come from the
  // file. Obj() looks the record up through PxDoc at each call and so reads the loaded one.
  editor->OV->NewDocument(false);
  ASSERT_TRUE(editor->OV->LoadFromFile(qfd, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(Obj(objShape).Color & 0xFFFFFF, picked);
  EXPECT_FLOAT_EQ(Obj(objShape).Line.Width, 4.5f);
  EXPECT_EQ(Obj(objShape).Line.Color & 0xFFFFFF, 0x0A0B0Cu);
  EXPECT_EQ(Obj(objText).TextInfo.FontStyles, 1 | 2);
  EXPECT_EQ(Obj(objText).TextInfo.TextAlign, ptaRight);
  EXPECT_EQ(Obj(objPhoto).PiPs[0].Efts.ColorMode, 1);
}

TEST_F(EditorPanels, BackgroundDialogsKeepThePageOnCancel) {
  const TColor before = PxDoc->Pages[0].Background.Color1;
  // Opens the picker, sets the same colour in both cases and differs only in the closing button.
  // The result says whether the dialog appeared, so a check on the page is not passed by a dialog
  // that never opened.
  const auto colour = [&](bool ok) {
    return WhileModal<TForm_cDlg_ColorPicker>([&] { editor->Btn_Prop_BackGround_ColorClick(); },
                                             [&](TForm_cDlg_ColorPicker& d) {
                                               d.SetColor(0x2040C0);
                                               Click(ok ? d.Btn_Ok : d.Btn_Close);
                                             });
  };
  ASSERT_TRUE(colour(false));
  EXPECT_EQ(PxDoc->Pages[0].Background.Color1, before);
  ASSERT_TRUE(colour(true));
  EXPECT_EQ(PxDoc->Pages[0].Background.Color1 & 0xFFFFFF, 0x2040C0u);

  // The user background: the crop of the chosen photo as userback.jpg.
  const std::string photo = (dir.Path() / "back.jpg").string();
  const TBitmap32 bmp = testsupport::Noise(300, 100, 7);
  ASSERT_TRUE(SaveJpegFile(&bmp, photo, 90));
  const auto image = [&](bool ok) {
    return WhileModal<TForm_Dlg_TrimBox>([&] { editor->Btn_Prop_BackGround_ImageClick(); },
                                         [&](TForm_Dlg_TrimBox& d) {
                                           // Hands the photo to the dialog as if it had been
                                           // chosen, which keeps a file dialog out of the test.
                                           d.FileSelected(photo);
                                           if (ok) d.BtnOkClick();
                                           else d.BtnCloseClick();
                                         });
  };
  const std::string target = PathWSs.BackGround + "userback.jpg";
  // Cancel runs first, while no userback.jpg exists yet; after the OK run its absence could no
  // longer be checked.
  ASSERT_TRUE(image(false));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(PageObjCount(PxDoc->Pages[0]), objCount);
  ASSERT_TRUE(image(true));
  EXPECT_TRUE(fs::exists(target));
  bool back = false;
  // Searches all objects for the background picture, as its place among them is not part of what
  // is tested.
  for (int32_t o = 0; o < PageObjCount(PxDoc->Pages[0]); ++o) back |= PxDoc->Pages[0].Objs[o].Attr == paImgB;
  EXPECT_TRUE(back);
  EXPECT_TRUE(editor->OV->DocModified);
}

TEST_F(EditorPanels, PhotoToolButtonsOpenTheirTools) {
  bool retouch = false;
  const auto close = [](TForm& f) { f.Close(); };
  EXPECT_TRUE(WhileModal<TForm_Dlg_LongLeg>([&] { Click(editor->Btn_Menu_LongLeg); }, close));
  // Retouch and thumbnail open the same form class, so finding the form is not enough; its mode is
  // read before closing, while the form is still open.
  EXPECT_TRUE(WhileModal<TForm_Dlg_Trim>([&] { Click(editor->Btn_Menu_Retouch); }, [&](TForm_Dlg_Trim& d) {
    retouch = d.RetouchMode();
    d.Close();
  }));
  EXPECT_TRUE(retouch);
  EXPECT_TRUE(WhileModal<TForm_Dlg_Trim>([&] { Click(editor->Btn_Menu_Thumbnail); }, [&](TForm_Dlg_Trim& d) {
    retouch = d.RetouchMode();
    d.Close();
  }));
  // The variable still held true from the retouch run, so false here must have been read from the
  // second dialog.
  EXPECT_FALSE(retouch);
  EXPECT_TRUE(WhileModal<TForm_Dlg_RemoveBG>([&] { Click(editor->Btn_Menu_BGRemove); }, close));
}

}  // namespace
