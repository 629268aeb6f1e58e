/*
 * Runs the picture tool dialogs on small generated JPEGs. A typical test writes a photo, builds
 * and activates a dialog, hands the photo to its Picker, then calls a button handler or sends
 * mouse events. The result is read from the written file, the View, the status memo or the browser
 * list. SetRetouchMode gives the trim dialog its second role and is called before activation. As
 * the photos pass through JPEG, their colours are checked with limits or tolerances.
 */
#include <gtest/gtest.h>

#include <QRegion>
#include <QTest>
#include <QWindow>
#include <QWidget>
#include <array>
#include <filesystem>

#include "app/tools/long_leg_dialog.h"
#include "app/tools/remove_bg_dialog.h"
#include "app/tools/photo_picker.h"
#include "app/tools/trim_box_dialog.h"
#include "app/tools/trim_dialog.h"
#include "foundation/file_helpers.h"
#include "imaging/correction_library.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_reader.h"
#include "tests/support/bitmap_support.h"
#include "tests/app/pump_fixture.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Flat;
using testsupport::Px;

// Px takes blue first and red third, so the mark is red. It covers the first quarter of row 0, x =
// 0 to 9 at a width of 40; widths below 4 get none. A failed save is reported, but the path is
// still returned.
std::string MakeJpeg(const fs::path& path, int32_t w, int32_t h, uint32_t value) {
  fs::create_directories(path.parent_path());
  TBitmap32 b = Flat(w, h, value);
  for (int32_t x = 0; x < w / 4; ++x) b.Pixel(x, 0) = Px(0, 0, 255, 255);  // marks the top-left
  EXPECT_TRUE(SaveJpegFile(&b, path.string(), 95));
  return path.string();
}

// An unreadable file gives 0 x 0, which differs from the sizes expected here, so a broken output
// fails the comparison.
TPoint SizeOf(const std::string& file) {
  TBitmap32 b;
  if (!LoadImageFile(file, b, 0)) return TPoint{0, 0};
  return TPoint{b.Width(), b.Height()};
}

class PhotoToolsTest : public ::testing::Test {
protected:
  testsupport::TTempHome home;
  // The dot catches naming code that cuts the whole path at its first dot: my.pics/a.jpg has to
  // give my.pics/a.LongLeg.jpg.
  fs::path dir = home / "my.pics";
};

TEST_F(PhotoToolsTest, OutputNamesBesideThePhotoInADottedFolder) {
  const std::string photo = MakeJpeg(dir / "a.jpg", 120, 80, Px(100, 150, 200, 255));
  {
    TForm_Dlg_LongLeg dlg(nullptr);
    dlg.FormActivate();
    dlg.Picker->SelectFile(photo);
    dlg.BtnOkClick();
    const std::string out = (dir / "a.LongLeg.jpg").string();
    EXPECT_TRUE(fs::exists(out));
    ASSERT_FALSE(dlg.Memo_Status->Lines().empty());
    EXPECT_EQ(dlg.Memo_Status->Lines().back(), "생성파일:" + out);
    EXPECT_EQ(dlg.HelpPage(), "/help/help11.html");
  }
  {
    TForm_Dlg_Trim dlg(nullptr);
    dlg.FormActivate();
    EXPECT_EQ(dlg.HelpPage(), "/help/help13.html");
    dlg.Picker->SelectFile(photo);
    dlg.Ed_Width->SetText("50");
    dlg.Ed_Height->SetText("7");
    dlg.BtnSetClick();
    dlg.BtnOkClick();
    // Both sides are padded to four digits in the name, so 50 x 7 becomes 0050x0007.
    const std::string out = (dir / "a.Trim0050x0007.jpg").string();
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(SizeOf(out), (TPoint{50, 7}));
  }
  {
    TForm_Dlg_Trim dlg(nullptr);
    // The same form then has its own help page and file tag and, with no size entered, writes the
    // full 120 x 80.
    dlg.SetRetouchMode();
    dlg.FormActivate();
    EXPECT_EQ(dlg.HelpPage(), "/help/help12.html");
    dlg.Picker->SelectFile(photo);
    dlg.BtnOkClick();
    const std::string out = (dir / "a.Retouch.jpg").string();
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(SizeOf(out), (TPoint{120, 80})) << "the whole photo";
  }
}

TEST_F(PhotoToolsTest, LongLegAndThumbnailDialogsHaveTheBorderlessRoundedLook) {
  TForm_Dlg_LongLeg leg(nullptr);
  TForm_Dlg_Trim trim(nullptr);
  for (TToolDialog* dlg : {static_cast<TToolDialog*>(&leg), static_cast<TToolDialog*>(&trim)}) {
    EXPECT_EQ(dlg->BorderStyle(), bsNoneBorder) << dlg->Caption();
    // The shape follows the size: corners cut, the rest whole.
    for (TSize size : {TSize{1000, 700}, TSize{1200, 800}}) {
      // Two sizes in turn show that the mask is rebuilt on resizing: one left over from 1000 x 700
      // would lack the point (1199, 7) probed at 1200 x 800.
      dlg->SetBounds(0, 0, size.cx, size.cy);
      const QRegion shape = dlg->Widget()->mask();
      EXPECT_FALSE(shape.contains(QPoint(0, 0))) << size.cx;
      EXPECT_FALSE(shape.contains(QPoint(size.cx - 1, size.cy - 1))) << size.cx;
      // These points bound the cut, which must end within 7 pixels of a corner along the edges. At
      // 1000 x 700 the last two are (999, 7) and (992, 699).
      for (QPoint inside : {QPoint(7, 0), QPoint(0, 7), QPoint(size.cx / 2, size.cy / 2), QPoint(size.cx - 1, 7),
                            QPoint(size.cx - 8, size.cy - 1)})
        EXPECT_TRUE(shape.contains(inside)) << size.cx << ": " << inside.x() << "," << inside.y();
    }
    // Never smaller than 800 x 600; the top bar's X closes it.
    dlg->SetBounds(0, 0, 300, 200);
    EXPECT_GE(dlg->Width(), 800);
    EXPECT_GE(dlg->Height(), 600);
    ASSERT_NE(dlg->Btn_Close, nullptr);
    EXPECT_EQ(dlg->Btn_Close->Parent()->Parent(), dlg->OP_Top);
    dlg->Show();
    dlg->Btn_Close->MouseDown(mbLeft, ssLeft, 5, 5);
    dlg->Btn_Close->MouseUp(mbLeft, 0, 5, 5);
    EXPECT_FALSE(dlg->Visible()) << dlg->Caption();
  }
  // The background-removal dialog keeps its frame.
  TForm_Dlg_RemoveBG remove(nullptr);
  EXPECT_EQ(remove.BorderStyle(), bsSizeable);
  EXPECT_EQ(remove.Btn_Close, nullptr);
}

TEST_F(PhotoToolsTest, PickerTreeHasFlatSkinnedScrollBars) {
  TForm_Dlg_LongLeg dlg(nullptr);
  TScrollBar_Skin* skin = dlg.Picker->Skin_ShellTree();
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->Attached(), dlg.Picker->ShellTree());
  EXPECT_EQ(skin->UIStyle(), sbuRect);
  EXPECT_EQ(skin->BackGround(), clWhite);
  EXPECT_EQ(skin->ScrollNormal(), 0xCDCDCDu);
  EXPECT_EQ(skin->ScrollPress(), clGray);
  EXPECT_EQ(skin->SkinThick(), 10);
  skin->SetUIStyle(sbuBmpLT);
  dlg.FormActivate();  // the first activation sets the flat style again
  EXPECT_EQ(skin->UIStyle(), sbuRect);
  EXPECT_EQ(skin->SkinThick(), 10);
}

// A successful run ends by adding the output path to the memo, so an empty memo shows that OK did
// not get that far. The second dialog is not activated, so its OK has to cope with that state too.
TEST_F(PhotoToolsTest, OkWithoutPhotoWritesNothing) {
  TForm_Dlg_Trim dlg(nullptr);
  dlg.FormActivate();
  dlg.BtnOkClick();
  EXPECT_TRUE(dlg.Memo_Status->Lines().empty());
  TForm_Dlg_LongLeg leg(nullptr);
  leg.BtnOkClick();
  EXPECT_TRUE(leg.Memo_Status->Lines().empty());
}

TEST_F(PhotoToolsTest, NewPhotoPutsPresetSizeBack) {
  const std::string a = MakeJpeg(dir / "a.jpg", 120, 80, Px(10, 20, 30, 255));
  const std::string b = MakeJpeg(dir / "b.jpg", 80, 120, Px(10, 20, 30, 255));
  TForm_Dlg_Trim dlg(nullptr);
  dlg.FormActivate();
  EXPECT_EQ(dlg.View->GetTrimSize(), (TPoint{1000, 1000}));
  dlg.CB_TrimType->SetItemIndex(3);
  EXPECT_EQ(dlg.View->GetTrimSize(), (TPoint{580, 320}));
  dlg.Picker->SelectFile(a);
  EXPECT_EQ(dlg.ActivePage(), 1);
  dlg.Ed_Width->SetText("50");
  dlg.Ed_Height->SetText("7");
  dlg.BtnSetClick();
  EXPECT_EQ(dlg.View->GetTrimSize(), (TPoint{50, 7}));
  // The typed 50 x 7 lasts for the first photo only. Picking another goes back to the preset still
  // chosen, in the view as well as in both edit fields.
  dlg.Picker->SelectFile(b);
  EXPECT_EQ(dlg.View->GetTrimSize(), (TPoint{580, 320}));
  EXPECT_EQ(dlg.Ed_Width->Text(), "580");
  EXPECT_EQ(dlg.Ed_Height->Text(), "320");
}

TEST_F(PhotoToolsTest, TypedSizesAreClamped) {
  // Numbers are limited to 1 to 10000. Text that is no number gives 300; it follows the 99999 case
  // on the same dialog, so a result of 10000 would mean that the previous size had been kept.
  struct {
    const char* text;
    int32_t side;
  } cases[] = {{"0", 1}, {"-5", 1}, {"99999", 10000}, {"abc", 300}, {"640", 640}};
  TForm_Dlg_Trim dlg(nullptr);
  dlg.FormActivate();
  for (const auto& c : cases) {
    dlg.Ed_Width->SetText(c.text);
    dlg.Ed_Height->SetText("20");
    dlg.BtnSetClick();
    EXPECT_EQ(dlg.View->GetTrimSize(), (TPoint{c.side, 20})) << c.text;
  }
}

bool HasPixel(const TBitmap32& b, uint32_t v) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) == v) return true;
  return false;
}

TEST_F(PhotoToolsTest, RetouchRoleShowsNoFrameAndCannotMoveIt) {
  const std::string photo = MakeJpeg(dir / "a.jpg", 120, 80, Px(100, 150, 200, 255));
  for (bool retouch : {false, true}) {
    TForm_Dlg_Trim dlg(nullptr);
    if (retouch) dlg.SetRetouchMode();
    dlg.FormActivate();
    dlg.View->SetBounds(0, 0, 400, 300);
    dlg.Picker->SelectFile(photo);
    dlg.View->PaintToSurface();
    // The photo holds only its flat colour and the red mark, so opaque white in the back buffer
    // stands for the frame.
    EXPECT_EQ(HasPixel(dlg.View->BackBuffer(), 0xFFFFFFFFu), !retouch) << "frame drawn";
    const TRect r = dlg.View->NormToScreen(dlg.View->CropRect);
    dlg.View->MouseDown(mbLeft, ssLeft, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    EXPECT_EQ(dlg.View->CropDragging(), !retouch);
    dlg.View->MouseUp(mbLeft, 0, 0, 0);
  }
}

// Stand-in for the correction library: blue becomes 255 - blue.
int32_t InvertBlue(TPCImageDesc* d, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*, int32_t, int32_t,
                   int32_t, float, int32_t, int32_t, int32_t, int32_t, float, int32_t, int32_t, int32_t) {
  for (int32_t y = 0; y < d->Height; ++y)
    for (int32_t x = 0; x < d->Width; ++x) {
      // Three bytes a pixel, with rows BytesPerRow apart. At 120 bytes a row, pixel (20, 10) has
      // its blue at 10 * 120 + 20 * 3 = 1260.
      uint8_t& blue = d->Blue[size_t(y) * size_t(d->BytesPerRow) + size_t(x) * 3];
      blue = uint8_t(255 - blue);
    }
  return 0;
}
void NoRelease() {}

TEST_F(PhotoToolsTest, FiltersStartFromTheChosenCopyAndKeepTurns) {
  SetPerfectlyClearEntriesForTest(InvertBlue, NoRelease);
  // Puts the entries back even when an ASSERT leaves the test early. Declared before dlg, it is
  // destroyed after it, so the dialog does not outlive the replacement functions.
  struct Reset {
    ~Reset() { SetPerfectlyClearEntriesForTest(nullptr, nullptr); }
  } reset;
  // Black: its sepia stays black, the corrected copy (blue 255) does not.
  const std::string photo = MakeJpeg(dir / "a.jpg", 40, 20, Px(0, 0, 0, 255));
  TForm_Dlg_Trim dlg(nullptr);
  dlg.FormActivate();
  dlg.Picker->SelectFile(photo);
  TView& v = *dlg.View;
  ASSERT_GT(v.AutoFixed.Pixel(20, 10) & 0xFF, 200u);

  dlg.Btn_Prop_Img_ftr_AutoFix->SetAB_BtnInx(3);
  dlg.Btn_Prop_Img_ftr_Sepia->SetAB_BtnInx(3);
  dlg.ApplyFilters();
  const uint32_t p = v.Working.Pixel(20, 10);
  const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  // Sepia of black has no red, so red above 20 means that the filter started from the corrected
  // copy.
  EXPECT_GT(r, 20u) << "sepia of the corrected copy";
  EXPECT_GE(r, g);
  EXPECT_GE(g, b);

  dlg.Rotate(1);
  dlg.Flip(2);
  // The quarter turn makes 40 x 20 into 20 x 40. AsLoaded is turned along with Working, so
  // dropping the effects afterwards does not undo the turn.
  EXPECT_EQ(v.Working.Width(), 20);
  EXPECT_EQ(v.AsLoaded.Width(), 20);
  dlg.NoEffectClick();
  EXPECT_FALSE(BtnDown(dlg.Btn_Prop_Img_ftr_AutoFix));
  EXPECT_FALSE(BtnDown(dlg.Btn_Prop_Img_ftr_Sepia));
  ASSERT_EQ(v.Working.Width(), 20);
  ASSERT_EQ(v.Working.Height(), 40);
  // The red mark of the top row: a clockwise turn puts it in the right
  // column, top part; the vertical mirror moves it to the bottom.
  const uint32_t mark = v.Working.Pixel(19, 39);
  // The mark at (0..9, 0) goes to (19, 0..9) on the turn and to (19, 39..30) on the mirror, so
  // (19, 39) is red and (19, 0) is black.
  EXPECT_GT((mark >> 16) & 0xFF, 150u);
  EXPECT_LT(v.Working.Pixel(19, 0) >> 16 & 0xFF, 60u);
  EXPECT_LT(v.Working.Pixel(10, 20) & 0xFF, 20u) << "the loaded picture, not the corrected one";
}

// The retouch tool shown as a window and its filter buttons clicked through
// the window system: each click runs its filter at once, and the three act
// as one group (the pressed one alone shows pressed), as do the two tabs.
TEST_F(PhotoToolsTest, RetouchFilterButtonsFilterOnTheClickAsOneGroup) {
  const std::string photo = MakeJpeg(dir / "a.jpg", 60, 40, Px(40, 120, 200, 255));
  TForm_Dlg_Trim dlg(nullptr);
  dlg.SetRetouchMode();
  dlg.Show();
  dlg.FormActivate();
  QWindow* win = dlg.Widget()->windowHandle();
  ASSERT_TRUE(win);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
  // Sends the click to the window at the button's centre in window coordinates, so Qt decides
  // which widget gets it, as with a real mouse. An ASSERT in here leaves only the lambda, not the
  // test.
  auto click = [&](TControl& c) {
    QWidget* w = c.Widget();
    ASSERT_TRUE(w->isVisible()) << c.Name();
    QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, w->mapTo(w->window(), w->rect().center()));
    ASSERT_TRUE(appfixture::PumpUntil([] { return true; }, 100));
  };
  click(*dlg.Btn_Image);
  EXPECT_TRUE(dlg.Page_Image->Widget()->isVisible()) << "the filter tab";
  click(*dlg.Btn_Browse);
  EXPECT_TRUE(dlg.Page_Browse->Widget()->isVisible()) << "the file tab";
  dlg.Picker->SelectFile(photo);
  ASSERT_TRUE(dlg.Page_Image->Widget()->isVisible());
  TView& v = *dlg.View;
  auto middle = [&] {
    const uint32_t p = v.Working.Pixel(30, 20);
    return std::array<uint32_t, 3>{(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
  };
  // The reference is read after loading, because JPEG may have shifted the colour slightly.
  const auto loaded = middle();
  TBtn* none = dlg.Btn_Prop_Img_ftr_NoEffect;
  TBtn* sepia = dlg.Btn_Prop_Img_ftr_Sepia;
  TBtn* gray = dlg.Btn_Prop_Img_ftr_Gray;
  auto pressed = [&] { return std::array<bool, 3>{BtnDown(none), BtnDown(sepia), BtnDown(gray)}; };

  click(*sepia);
  EXPECT_EQ(pressed(), (std::array<bool, 3>{false, true, false}));
  const auto sepiaShown = middle();
  EXPECT_NE(sepiaShown, loaded) << "sepia runs on the click";
  EXPECT_GE(sepiaShown[0], sepiaShown[1]);
  EXPECT_GE(sepiaShown[1], sepiaShown[2]);

  click(*gray);
  EXPECT_EQ(pressed(), (std::array<bool, 3>{false, false, true}));
  const auto grayShown = middle();
  EXPECT_EQ(grayShown[0], grayShown[1]) << "grey runs on the click";
  EXPECT_EQ(grayShown[1], grayShown[2]);

  click(*none);
  EXPECT_EQ(pressed(), (std::array<bool, 3>{true, false, false}));
  const auto plain = middle();
  for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(double(plain[c]), double(loaded[c]), 2.0) << "the picture as loaded";
  dlg.Hide();
}

// Entries count from 1. The name may match anywhere in the entry's file name, yet a.jpg does not
// match a.LongLeg.jpg, where .jpg follows a g.
bool Lists(const TPhoto_Browser& b, const std::string& name) {
  for (int32_t i = 1; i <= b.ImgDB().Count; ++i)
    if (b.EntryFileName(i).find(name) != std::string::npos) return true;
  return false;
}

TEST_F(PhotoToolsTest, BrowserListsTheNewFileAfterTheSave) {
  const std::string photo = MakeJpeg(dir / "a.jpg", 120, 80, Px(100, 150, 200, 255));
  TForm_Dlg_LongLeg dlg(nullptr);
  dlg.SetBounds(0, 0, 1000, 700);
  dlg.FormActivate();
  dlg.Picker->SetFolder(dir.string());
  TPhoto_Browser& b = *dlg.Picker->BrowserAll();
  // Idle alone may hold before the listing has started, so the wait asks for the entry as well.
  ASSERT_TRUE(appfixture::PumpUntil([&] { return b.Busy() == VCL_PhotoBrowser::osIdle && Lists(b, "a.jpg"); }, 10000));
  EXPECT_FALSE(Lists(b, "a.LongLeg.jpg"));
  dlg.Picker->SelectFile(photo);
  dlg.BtnOkClick();
  // The test asks for no refresh: the save itself has to get the new file into the list.
  EXPECT_TRUE(appfixture::PumpUntil([&] { return b.Busy() == VCL_PhotoBrowser::osIdle && Lists(b, "a.LongLeg.jpg"); }, 10000));
}

TEST_F(PhotoToolsTest, DesktopInTheTreeListsTheDesktopFolder) {
  const fs::path desktop = GetSpecialFolder(4);
  MakeJpeg(desktop / "on_desktop.jpg", 40, 30, Px(1, 2, 3, 255));
  TForm_Dlg_TrimBox dlg(nullptr);
  dlg.FormActivate();
  VCL_ShellTree::TShellTree& tree = *dlg.Picker->ShellTree();
  ASSERT_GT(tree.TopCount(), 0);
  tree.SelectNodeNow(tree.TopItem(0));
  dlg.Picker->TreeHistory();  // the node may have been selected already
  // Appending an empty part gives the expected path a trailing separator, so Folder() has to end
  // with one too; normalizing keeps it.
  EXPECT_EQ(fs::path(dlg.Picker->Folder()).lexically_normal(), (desktop / "").lexically_normal())
      << tree.GetSelectedPath();
  TPhoto_Browser& b = *dlg.Picker->BrowserAll();
  EXPECT_TRUE(appfixture::PumpUntil([&] { return b.Busy() == VCL_PhotoBrowser::osIdle && Lists(b, "on_desktop.jpg"); }, 10000));
}

TEST_F(PhotoToolsTest, DesktopNamesStandForTheDesktopFolder) {
  const std::string desktop = GetSpecialFolder(4);
  EXPECT_EQ(PickerFolderOf("Desktop"), desktop);
  EXPECT_EQ(PickerFolderOf("DESKTOP"), desktop);
  EXPECT_EQ(PickerFolderOf("바탕 화면"), desktop);
  EXPECT_EQ(PickerFolderOf("/srv/photos"), "/srv/photos");
}

}  // namespace
