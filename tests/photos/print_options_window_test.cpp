/*
 * Drives the print preview box and the options window around it without a user: mouse, key and
 * button handlers are called directly. Each photo is a small JPEG written to a temporary
 * directory, and in the window tests its file name carries the print options. The window is filled
 * from that name, changed through its handlers, and on apply writes the options back by renaming
 * the file. Message boxes are answered from a queue that must be filled before the call that opens
 * one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "document/meta_tags.h"
#include "foundation/language_texts.h"
#include "imaging/jpeg_codec.h"
#include "photos/print_options_window.h"
#include "photos/viewer_box.h"
#include "platform/keys.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

using namespace xTypes_Photo;
using testsupport::TempDir;

namespace {

// A grey photo of this size as a JPEG file.
std::string WritePhoto(const std::filesystem::path& path, int32_t w, int32_t h) {
  TBitmap32 b(w, h, pf24bit);
  // x runs over bytes, three to a pixel. Dividing it by 3 gives the three channels one value, so
  // the photo is grey, in a slanting ramp from 60 to 159.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w * 3; ++x) b.ScanLine(y)[x] = static_cast<uint8_t>(60 + (x / 3 + y) % 100);
  // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a function
  // that returns a string.
  EXPECT_TRUE(SaveJpegFile(&b, path.string(), 80));
  return path.string();
}

// A box on a form, sized and rendered once.
struct TBoxOnForm {
  TForm Form{nullptr};
  // Created with Form as its owner and not deleted here.
  TViewer_Box* Box;
  explicit TBoxOnForm(int32_t w, int32_t h) {
    Form.SetBounds(0, 0, w + 20, h + 20);
    Box = new TViewer_Box(&Form);
    Box->SetParent(&Form);
    Box->SetBounds(0, 0, w, h);
  }
  // Paints into the box's own surface, so no window has to be shown. Screen() and the rectangles
  // are read after this call.
  void Render() { Box->PaintToSurface(); }
};

// Leaves out the leading number and the extension, which the callers add. The kind is five letters
// long and the paper four, the underscore included.
std::string OrderName(const std::string& kind, const std::string& paper, const std::string& countTag,
                      const std::string& org) {
  // 4x6, paper fit, border no, DPI 10, centred, sharpen, date on, no adjustments, 2 copies.
  return kind + "04x06___i" + paper + "SD_BNBC000000BW003FPD010X05000Y05000C00M00Y00D00" + countTag + "0002-" + org;
}

}  // namespace

TEST(ViewerBox, OptionsRenderAndCentring) {
  TempDir dir;
  std::string photo = WritePhoto(dir / "p.jpg", 500, 420);
  TBoxOnForm wide(400, 340);
  TViewer_Box& box = *wide.Box;
  // Pure green reads the same in a colour with red in the low byte and in one with red in the high
  // byte, so it can be compared with the screen pixels directly.
  box.SetColor(0x00FF00);
  box.LoadPhoto(photo, ps04x06, bsBorderNo, clBlack, 3, fsPaper, 300, TRatio{0.5, 0.5}, rtNone, dtDateOff, 0, 0);
  box.SetPaperSize(ps05x07);
  // The photo was loaded with 300, but after the change of paper size the box has 10.
  EXPECT_EQ(box.DPI(), 10);
  wide.Render();
  // The preview is a square on the shorter side. In a width of 400 that leaves (400 - 340) / 2 =
  // 30 columns on either side, and the probe at x = 15 lies in the left one.
  EXPECT_EQ(box.ScreenMax(), 340);
  EXPECT_EQ(box.Screen().Pixel(0, 0), 0xFF808080u);
  EXPECT_EQ(box.Screen().Pixel(15, 170), 0xFF00FF00u);   // left of the centred preview
  EXPECT_NE(box.Screen().Pixel(200, 170), 0xFF00FF00u);

  TBoxOnForm tall(340, 400);
  tall.Box->SetColor(0x00FF00);
  tall.Box->LoadPhoto(photo, ps04x06, bsBorderNo, clBlack, 3, fsPaper, 10, TRatio{}, rtNone, dtDateOff, 0, 0);
  tall.Render();
  // In the tall box the spare 30 pixels lie above and below, so now y = 15 is background and x =
  // 15 is not.
  EXPECT_EQ(tall.Box->Screen().Pixel(170, 15), 0xFF00FF00u);
  EXPECT_NE(tall.Box->Screen().Pixel(15, 170), 0xFF00FF00u);
}

TEST(ViewerBox, PhotoDragClampsTheCentre) {
  TempDir dir;
  // Less wide than 4x6: the paper cuts it top and bottom only.
  std::string photo = WritePhoto(dir / "p.jpg", 500, 420);
  TBoxOnForm f(400, 340);
  TViewer_Box& box = *f.Box;
  std::vector<TRatio> moved;
  box.OnMoved = [&](TComponent*, TRatio c) { moved.push_back(c); };
  box.LoadPhoto(photo, ps04x06, bsBorderNo, clBlack, 3, fsPaper, 10, TRatio{0.5, 0.5}, rtNone, dtDateOff, 0, 0);
  f.Render();
  ASSERT_EQ(box.CutRect().Right, 0);
  ASSERT_GT(box.CutRect().Bottom, 0);
  // InnerRect counts from the preview, the mouse from the box, so x needs the 30 pixels of left
  // margin. The preview fills the whole height, and y needs nothing.
  const int32_t off = (400 - 340) / 2;
  const int32_t x = off + (box.InnerRect().Left + box.InnerRect().Right) / 2;
  const int32_t y = (box.InnerRect().Top + box.InnerRect().Bottom) / 2;

  // A press and release without a move reports the centre unchanged.
  box.MouseDown(mbLeft, ssLeft, x, y);
  box.MouseUp(mbLeft, 0, x, y);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0], (TRatio{0.5, 0.5}));

  // Far longer than the cut area, so the centre has to stop at its limits: 1 when dragged down, 0
  // when dragged up.
  struct {
    int32_t Dy;
    double Y;
  } drags[] = {{1000, 1.0}, {-1000, 0.0}};
  for (const auto& d : drags) {
    // Each drag starts from a reset view, or the second would go on from where the first one
    // stopped.
    box.ResetView();
    box.SetCMYD(0);  // renders again
    f.Render();
    box.MouseDown(mbLeft, ssLeft, x, y);
    box.MouseMove(ssLeft, x + 30, y + d.Dy);
    box.MouseUp(mbLeft, 0, x + 30, y + d.Dy);
    EXPECT_EQ(box.Center().X, 0.0) << d.Dy;  // nothing cut across
    EXPECT_EQ(box.Center().Y, d.Y) << d.Dy;
  }
  box.ResetView();
  box.SetCMYD(0);
  f.Render();
  box.MouseDown(mbLeft, ssLeft, x, y);
  // The centre already follows while the button is held. With a cut of 100, a move of 25 would
  // take it from 0.5 to 0.75. The expected value repeats the whole-number division, so that
  // rounding can't spoil the comparison.
  box.MouseMove(ssLeft, x, y + box.CutRect().Bottom / 4);
  EXPECT_NEAR(box.Center().Y, 0.5 + (box.CutRect().Bottom / 4) / double(box.CutRect().Bottom), 1e-9);
}

TEST(ViewerBox, HighRenderDpiIsReportedAs999) {
  TempDir dir;
  // 4200 pixels on a paper side of about four inches come to more than 1000 per inch, past what
  // three digits can show.
  std::string photo = WritePhoto(dir / "big.jpg", 4200, 3700);
  TBoxOnForm f(300, 300);
  std::vector<int32_t> reported;
  f.Box->OnChangeDPI = [&](TComponent*, int32_t dpi) { reported.push_back(dpi); };
  f.Box->LoadPhoto(photo, ps03x04, bsBorderNo, clBlack, 3, fsPaper, 10, TRatio{}, rtNone, dtDateOff, 0, 0);
  f.Render();
  // One render must report once, although the value is changed from 10 and also limited.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], 999);
  EXPECT_EQ(f.Box->DPI(), 999);
}

TEST(ViewerBox, StampRecordClaimingMoreBlocksThanItHolds) {
  TempDir dir;
  std::string photo = WritePhoto(dir / "p.jpg", 300, 200);
  TMetaTagRec rec{};
  InitMetaTag(rec);
  // The count is raised by hand after the record has been set up properly. Record and marker text
  // are then appended behind the JPEG data.
  rec.Count = 9;
  std::string bytes = testsupport::ReadFileBytes(photo);
  bytes.append(reinterpret_cast<const char*>(&rec), sizeof rec);
  bytes += MetaTagText;
  testsupport::WriteFileBytes(photo, bytes);
  TBoxOnForm f(300, 300);
  f.Box->LoadPhoto(photo, ps04x06, bsBorderNo, clBlack, 3, fsPaper, 10, TRatio{}, rtNone, dtDateOff, 0, 0);
  f.Render();
  EXPECT_LE(f.Box->Stamps().Count, 4);
  // Nothing is checked from here on. Hit test and drag run with the loaded stamps, and must come
  // back without walking nine blocks.
  int32_t block = -1;
  f.Box->HitTest(150, 150, block);
  f.Box->MouseDown(mbLeft, ssLeft, 299, 299);
  f.Box->MouseMove(ssLeft, 10, 10);
  f.Box->MouseUp(mbLeft, 0, 10, 10);
}

class FormTrimTest : public ::testing::Test {
 protected:
  // Loads the language texts before a test creates its window.
  void SetUp() override { InitializeLanguageTexts(); }
  // The owner's filling of the window for one photo.
  void Open(TForm_Trim& form, const std::string& path) {
    // The form gets a pointer to the fixture's Dsp. Each form is a local of its test and is gone
    // before the fixture is.
    form.SetDSP(&Dsp);
    DSP::TEditOptions o;
    // The options come out of the file name, so the names made by OrderName decide what the window
    // starts with.
    Dsp.GetEditOptions(path, o);
    form.VB->LoadPhoto(path, o.PaperSize, o.BorderStyle, static_cast<TColor>(o.BorderColor), o.BorderWidth,
                       o.FullStyle, o.DPI, o.Center, o.RetouchType, o.DateType, 0,
                       PackCMYD(o.CMYD.C, o.CMYD.M, o.CMYD.Y, o.CMYD.D));
    form.Se_PrintsNo->SetValue(o.Count);
    form.SE_BorderWidth->SetValue(o.BorderWidth);
    form.SetPickerColor(static_cast<TColor>(o.BorderColor));
    // Done last, after the fields have been given their values.
    form.ResetState();
  }
  TDSP_Effect Dsp{nullptr};
  TempDir Dir;
};

TEST_F(FormTrimTest, ApplyWritesTheOptionsIntoTheName) {
  // The second row shows what apply sets anew: the kind becomes "Photo" and the paper "Glo_". The
  // count tag "CNS" is kept, a name without a leading number gets none, and the extension comes
  // out in lower case.
  struct {
    std::string Name, Expected;
  } cases[] = {
      {"0001_" + OrderName("Photo", "Glo_", "CNT", "sea") + ".jpg",
       "0001_" + OrderName("Photo", "Glo_", "CNT", "sea") + ".jpg"},
      {"0002_" + OrderName("PhotP", "Mat_", "CNT", "sea") + ".jpg",
       "0002_" + OrderName("Photo", "Glo_", "CNT", "sea") + ".jpg"},
      {"0003_" + OrderName("Photo", "Glo_", "CNS", "sea") + ".jpg",
       "0003_" + OrderName("Photo", "Glo_", "CNS", "sea") + ".jpg"},
      {OrderName("Photo", "Glo_", "CNT", "sea") + ".jpg", OrderName("Photo", "Glo_", "CNT", "sea") + ".jpg"},
      {"0005_" + OrderName("Photo", "Glo_", "CNT", "sea") + ".JPG",
       "0005_" + OrderName("Photo", "Glo_", "CNT", "sea") + ".jpg"},
  };
  for (const auto& c : cases) {
    std::string path = WritePhoto(Dir / c.Name, 60, 40);
    TForm_Trim form(nullptr);
    Open(form, path);
    form.Btn_ApplyBtnClick();
    EXPECT_TRUE(form.Applied) << c.Name;
    EXPECT_EQ(form.ResultName, (Dir / c.Expected).string()) << c.Name;
    EXPECT_TRUE(std::filesystem::exists(Dir / c.Expected)) << c.Name;
  }
}

TEST_F(FormTrimTest, FailedRenameKeepsTheFileAndReports) {
  std::string name = "0001_" + OrderName("PhotP", "Glo_", "CNT", "sea") + ".jpg";
  std::string target = "0001_" + OrderName("Photo", "Glo_", "CNT", "sea") + ".jpg";
  std::string path = WritePhoto(Dir / name, 60, 40);
  // The wanted name is already taken. A plain POSIX rename would replace that file without an
  // error, so its content is checked afterwards as well.
  testsupport::WriteFileBytes(Dir / target, "other");
  TForm_Trim form(nullptr);
  Open(form, path);
  testsupport::TDialogAnswers answers;
  // The answer has to be waiting before apply runs, because the message box opens inside that
  // call.
  answers.Queue(IDOK);
  form.Btn_ApplyBtnClick();
  EXPECT_FALSE(form.Applied);
  EXPECT_EQ(form.ResultName, "");
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(testsupport::ReadFileBytes(Dir / target), "other");
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].Caption, "오류");
}

TEST_F(FormTrimTest, NoCopiesAsksAgain) {
  std::string path = WritePhoto(Dir / ("0001_" + OrderName("Photo", "Glo_", "CNT", "sea") + ".jpg"), 60, 40);
  TForm_Trim form(nullptr);
  Open(form, path);
  form.Se_PrintsNo->ValueMin = 0;  // the owner may hand in a copy count of 0
  // With the lower limit still above 0, the field could raise this value again and the check in
  // apply would not be reached.
  form.Se_PrintsNo->SetValueQuiet(0);
  testsupport::TDialogAnswers answers;
  answers.Queue(IDOK);
  form.Btn_ApplyBtnClick();
  EXPECT_FALSE(form.Applied);
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].Text, LangTextUtf8(328));
}

TEST_F(FormTrimTest, FitAndBorderHandlers) {
  std::string path = WritePhoto(Dir / ("0001_" + OrderName("Photo", "Glo_", "CNT", "sea") + ".jpg"), 60, 40);
  TForm_Trim form(nullptr);
  Open(form, path);
  // With a border chosen, the width field can show up again in the rows that allow it.
  form.BtnXP_Border_Yes->SetChecked(true);
  struct {
    void (TForm_Trim::*Handler)();
    TFullStyle Fit;
    int32_t Dpi;  // -1: unchanged
    bool Radios, Width;
  } cases[] = {
      {&TForm_Trim::BtnXP_NoResizeSelectDone, fsNoResize, 300, false, false},
      {&TForm_Trim::BtnXP_ImageFullSelectDone, fsImage, 10, true, true},
      {&TForm_Trim::BtnXP_PaperFullSelectDone, fsPaper, -1, true, true},
  };
  for (const auto& c : cases) {
    // 77 is set by none of the handlers, so finding it again shows that paper fit leaves the
    // resolution alone.
    form.VB->SetDPI(77);
    (form.*c.Handler)();
    EXPECT_EQ(form.VB->FullStyle(), c.Fit);
    EXPECT_EQ(form.VB->DPI(), c.Dpi < 0 ? 77 : c.Dpi);
    EXPECT_EQ(form.VB->Center(), (TRatio{0.5, 0.5}));
    EXPECT_EQ(form.BtnXP_Border_No->Visible(), c.Radios);
    EXPECT_EQ(form.SE_BorderWidth->Visible(), c.Width);
    EXPECT_TRUE(form.Timer->Enabled());
  }
  // Choosing no border also hides the width field, which has nothing left to set.
  form.BtnXP_Border_NoSelectDone();
  EXPECT_EQ(form.VB->BorderStyle(), bsBorderNo);
  EXPECT_FALSE(form.SE_BorderWidth->Visible());
}

TEST_F(FormTrimTest, KeypadChangesTheAdjustments) {
  std::string path = WritePhoto(Dir / ("0001_" + OrderName("Photo", "Glo_", "CNT", "sea") + ".jpg"), 60, 40);
  TForm_Trim form(nullptr);
  Open(form, path);
  // The rows build on each other, each starting from the values the last one left. D goes from 0
  // to -9, then by 3 to -6, by 6 to 0 and back to -3, until the backspace key clears all four. A
  // new row in the middle changes what the later ones expect.
  struct {
    uint16_t Key;
    TShiftState Shift;
    int32_t C, M, Y, D;
  } cases[] = {
      {VK_NUMPAD0 + 4, 0, 1, 0, 0, 0},      {VK_NUMPAD0 + 5, ssAlt, 1, 2, 0, 0},
      {VK_NUMPAD0 + 9, ssCtrl, 1, 2, -3, 0}, {VK_NUMPAD0, ssCtrl, 1, 2, -3, -9},
      {VK_DECIMAL, 0, 1, 2, -3, -6},         {VK_NUMPAD0 + 2, 0, 1, 2, -3, 0},
      {VK_NUMPAD0 + 1, ssAlt | ssCtrl, 1, 2, -3, -3}, {VK_BACK, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // FormKeyDown takes the key by reference and may change it, so it gets a copy of the constant
    // row.
    uint16_t key = c.Key;
    form.FormKeyDown(key, c.Shift);
    EXPECT_EQ(form.SE_CMYD_C->Value(), c.C) << c.Key;
    EXPECT_EQ(form.SE_CMYD_M->Value(), c.M) << c.Key;
    EXPECT_EQ(form.SE_CMYD_Y->Value(), c.Y) << c.Key;
    EXPECT_EQ(form.SE_CMYD_D->Value(), c.D) << c.Key;
  }
  EXPECT_EQ(form.VB->CMYD(), PackCMYD(0, 0, 0, 0));
  // Setting the field from code reaches the box too, just as the keys do.
  form.SE_CMYD_C->SetValue(5);
  EXPECT_EQ(form.VB->CMYD(), PackCMYD(5, 0, 0, 0));
}

TEST_F(FormTrimTest, DpiLabelAndSizeButtons) {
  std::string path = WritePhoto(Dir / ("0001_" + OrderName("Photo", "Glo_", "CNT", "sea") + ".jpg"), 60, 40);
  TForm_Trim form(nullptr);
  Open(form, path);
  EXPECT_EQ(form.SizeButtons.size(), 128u);
  form.VB->ResetView();  // the box's last render resolution becomes 1
  form.VBChangeDPI(120);
  EXPECT_EQ(form.Lbl_PrintDPI->Caption(), "120ppi");
  EXPECT_EQ(form.Lbl_PrintDPI->Font.Color, clRed);
  auto* b = dynamic_cast<TBtnXP*>(form.FindComponent("BtnXP_Photo05x07"));
  ASSERT_NE(b, nullptr);
  // The test marks the button and then calls its handler itself, with the button as sender, which
  // is what tells the form the paper size.
  b->SetChecked(true);
  b->OnSelectDone(b);
  EXPECT_EQ(form.VB->PaperSize(), ps05x07);
  EXPECT_EQ(dynamic_cast<TBtnXP*>(form.FindComponent("BtnXP_PhotoA4i"))->Caption(), "A4");
  form.ClearSizeButtons();
  EXPECT_FALSE(b->Checked());
  // Smaller than the window allows, so both sides are raised to the minimum.
  form.SetBounds(0, 0, 300, 200);
  EXPECT_EQ(form.Width(), 640);
  EXPECT_EQ(form.Height(), 496);
}
