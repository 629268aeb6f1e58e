/*
 * Drives the trim box and its dialog with generated JPEGs whose black, white and grey areas tell
 * which part of a photo was kept. The box tests load a photo, paint it before reading the layout,
 * drag the frame with mouse events, then check the frame position or decode the saved crop. The
 * dialog tests call the button, drop and activation handlers directly and check the answer file,
 * the loaded name or the scroll bar style. Photos and crops live in a temporary folder or home
 * made by the test that needs them.
 */
#include "app/tools/trim_box.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/tools/trim_box_dialog.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_reader.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Px;

// Left half black, right half white, a grey last column.
TBitmap32 Halves(int32_t w, int32_t h) {
  TBitmap32 b(w, h);
  // The last column is tested first, so it wins over the white half: at w = 400, columns 0 to 199
  // are black, 200 to 398 white and 399 grey.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.Pixel(x, y) = x == w - 1 ? Px(128, 128, 128, 255) : x < w / 2 ? Px(0, 0, 0, 255) : Px(255, 255, 255, 255);
  return b;
}

// A failed save is recorded but does not end the test, because EXPECT is not fatal; the path is
// returned either way. The high quality keeps flat areas near their source values, which the pixel
// checks depend on.
std::string Jpeg(const fs::path& p, const TBitmap32& b) {
  EXPECT_TRUE(SaveJpegFile(&b, p.string(), 98));
  return p.string();
}

// The JPEG with an EXIF block whose orientation tag says 6 (turn clockwise).
std::string WithOrientation6(const std::string& file) {
  std::string bytes = testsupport::ReadFileBytes(file);
  // The block contains zero bytes, so the literals are built with explicit lengths; without them
  // the text would end at the first zero. The parts add up to 8 + 2 + 12 + 4 = 26 bytes.
  const std::string tiff = std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\0", 2) +
                           std::string("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 12) + std::string(4, '\0');
  const std::string body = std::string("Exif\0\0", 6) + tiff;
  // A JPEG segment length counts its own two bytes but not the marker: 6 + 26 bytes of body plus 2
  // give 34, stored high byte first as 0 and 34.
  const size_t len = body.size() + 2;
  const std::string app1 = std::string("\xFF\xE1", 2) + char(len >> 8) + char(len & 0xFF) + body;
  // Offset 2 is right behind the start-of-image marker, so the new segment comes before those the
  // encoder wrote.
  bytes.insert(2, app1);
  testsupport::WriteFileBytes(file, bytes);
  return file;
}

struct Box {
  TTrimBox box{nullptr};
  Box() { box.SetBounds(0, 0, 474, 442); }
  // One whole left-button gesture from a fixed point inside the box. Tests pass distances larger
  // than the box, so they also check that the frame stops at the end of its range.
  void Drag(int32_t dx, int32_t dy) {
    box.MouseDown(mbLeft, ssLeft, 200, 200);
    box.MouseMove(ssLeft, 200 + dx, 200 + dy);
    box.MouseUp(mbLeft, 0, 200 + dx, 200 + dy);
  }
};

TEST(TrimBox, FrameSlidesAlongTheFreeAxis) {
  testsupport::TempDir dir;
  // The longer side decides the sliding axis. The square photo leaves no room, so its frame must
  // stay at 0.5 whatever the drag.
  struct {
    const char* name;
    int32_t w, h;
    bool vertical;
    bool moves;
  } cases[] = {{"wide", 400, 200, false, true}, {"narrow", 200, 400, true, true}, {"equal", 300, 300, true, false}};
  for (const auto& c : cases) {
    Box b;
    ASSERT_TRUE(b.box.LoadPicture(Jpeg(dir / (std::string(c.name) + ".jpg"), Halves(c.w, c.h)))) << c.name;
    b.box.PaintToSurface();
    // This is a reference into the box, so the checks after each drag, Clear and reload see the
    // current values.
    const TTrimLayout& l = b.box.TrimLayout;
    EXPECT_EQ(l.SlideVertical, c.vertical) << c.name;
    EXPECT_EQ(l.Slack > 1, c.moves) << c.name;
    EXPECT_FLOAT_EQ(l.FramePos, 0.5f);
    b.Drag(1000, 1000);
    EXPECT_FLOAT_EQ(l.FramePos, c.moves ? 1.0f : 0.5f) << c.name;
    b.Drag(-3000, -3000);
    EXPECT_FLOAT_EQ(l.FramePos, c.moves ? 0.0f : 0.5f) << c.name;
    // Another photo centres the frame again.
    b.box.Clear();
    ASSERT_TRUE(b.box.LoadPicture(dir / (std::string(c.name) + ".jpg")));
    EXPECT_FLOAT_EQ(l.FramePos, 0.5f);
  }
}

TEST(TrimBox, RightmostFrameKeepsLastColumn) {
  testsupport::TempDir dir;
  Box b;
  ASSERT_TRUE(b.box.LoadPicture(Jpeg(dir / "wide.jpg", Halves(400, 200))));
  b.box.PaintToSurface();
  // The square frame takes 200 of the 400 columns. Pushed fully right it covers columns 200 to
  // 399, so saved column 199 must be the grey source column; a frame one column short would end in
  // white.
  b.Drag(1000, 0);
  const std::string out = (dir / "crop.jpg").string();
  ASSERT_TRUE(b.box.SaveCrop(out));
  TBitmap32 saved;
  ASSERT_TRUE(LoadImageFile(out, saved, 0));
  EXPECT_EQ(saved.Width(), 200);
  EXPECT_EQ(saved.Height(), 200);
  // One channel is enough because the picture has no colour. Column 190 comes from source column
  // 390, which is white; the wide tolerance on the grey column allows for JPEG blur at the edge.
  const uint32_t last = saved.Pixel(199, 100) & 0xFF, before = saved.Pixel(190, 100) & 0xFF;
  EXPECT_NEAR(int(last), 128, 30) << "grey last column";
  EXPECT_GT(before, 230u);
}

TEST(TrimBox, TurnedPhotoSavesTheRegionShown) {
  testsupport::TempDir dir;
  // Stored 200 x 100 (left black), upright 100 x 200 with black on top.
  const std::string file = WithOrientation6(Jpeg(dir / "turned.jpg", Halves(200, 100)));
  Box b;
  ASSERT_TRUE(b.box.LoadPicture(file));
  b.box.PaintToSurface();
  ASSERT_TRUE(b.box.TrimLayout.SlideVertical);
  b.Drag(0, 1000);  // the lower, white half
  const std::string out = (dir / "crop.jpg").string();
  ASSERT_TRUE(b.box.SaveCrop(out));
  TBitmap32 saved;
  ASSERT_TRUE(LoadImageFile(out, saved, 0));
  EXPECT_EQ(saved.Width(), 100);
  EXPECT_EQ(saved.Height(), 100);
  // The grey source column becomes the bottom row after the turn, so the sample points stay well
  // above row 99. A crop taken in stored instead of upright coordinates would bring in black.
  for (TPoint p : {TPoint{5, 5}, TPoint{50, 50}, TPoint{95, 10}}) EXPECT_GT(saved.Pixel(p.X, p.Y) & 0xFF, 200u);
}

// SaveAnswer succeeds only in the block where OK was pressed with a photo chosen and its file
// still on disk. Each block uses a new dialog, so no answer carries over.
TEST(TrimBoxDialog, ClosingOrNoPhotoOrFailedWriteLeavesNoBackground) {
  testsupport::TTempHome home;
  const fs::path target = home / "userback.jpg";
  const std::string photo = Jpeg(home / "p.jpg", Halves(300, 200));
  {
    TForm_Dlg_TrimBox dlg(nullptr);
    dlg.Setup("", 1.5f);
    dlg.FileSelected(photo);
    dlg.BtnCloseClick();
    EXPECT_FALSE(dlg.SaveAnswer(target.string()));
    EXPECT_FALSE(fs::exists(target));
  }
  {
    TForm_Dlg_TrimBox dlg(nullptr);
    dlg.Setup("", 1.5f);
    dlg.BtnOkClick();
    EXPECT_FALSE(dlg.SaveAnswer(target.string()));
    EXPECT_FALSE(fs::exists(target));
  }
  {
    TForm_Dlg_TrimBox dlg(nullptr);
    dlg.Setup("", 1.5f);
    dlg.FileSelected(photo);
    dlg.BtnOkClick();
    EXPECT_TRUE(dlg.SaveAnswer(target.string()));
    EXPECT_TRUE(fs::exists(target));
    // The photo is gone before the next save: no stale background stays.
    fs::remove(photo);
    EXPECT_FALSE(dlg.SaveAnswer(target.string()));
    EXPECT_FALSE(fs::exists(target));
  }
}

TEST(TrimBoxDialog, DragPicturesEverywhereAndDropsLoadOnlyAKeptName) {
  testsupport::TTempHome home;
  const std::string photo = Jpeg(home / "p.jpg", Halves(300, 200));
  TForm_Dlg_TrimBox dlg(nullptr);
  // Every control of the form shows drag pictures.
  std::vector<TControl*> todo{&dlg};
  int controls = 0;
  // Walks the control tree with an explicit stack, so nested controls are checked as well as
  // direct children.
  while (!todo.empty()) {
    TControl* c = todo.back();
    todo.pop_back();
    EXPECT_TRUE(c->DisplayDragImage) << c->Name();
    ++controls;
    for (int i = 0; i < c->ControlCount(); ++i) todo.push_back(c->Controls(i));
  }
  // Keeps the loop above from passing merely because it found almost no controls.
  EXPECT_GT(controls, 5);

  // Any source is accepted; with no kept names a drop changes nothing.
  bool accept = false;
  ASSERT_TRUE(dlg.TrimBox->OnDragOver);
  dlg.TrimBox->OnDragOver(dlg.TrimBox, dlg.Picker, 10, 10, dsDragMove, accept);
  EXPECT_TRUE(accept);
  dlg.FileSelected(photo);
  ASSERT_EQ(dlg.TrimBox->FileName(), photo);
  dlg.TrimBox->OnDragDrop(dlg.TrimBox, dlg.Picker, 10, 10);
  EXPECT_EQ(dlg.TrimBox->FileName(), photo);
  const std::string other = Jpeg(home / "q.jpg", Halves(200, 300));
  // The first kept name is the one loaded. The second is the photo already shown, so a changed
  // name proves that the drop replaced it.
  dlg.DropFiles = {other, photo};
  // Moved off centre by hand, so that 0.5 after the drop can only come from a reset.
  dlg.TrimBox->TrimLayout.FramePos = 1.0f;
  dlg.TrimBox->OnDragDrop(dlg.TrimBox, dlg.Picker, 10, 10);
  EXPECT_EQ(dlg.TrimBox->FileName(), other);
  EXPECT_EQ(dlg.TrimBox->TrimLayout.FramePos, 0.5f);  // the box cleared first
  // Nothing is painted in this test, so the layout is computed explicitly before its axis is read.
  dlg.TrimBox->Layout();
  EXPECT_TRUE(dlg.TrimBox->TrimLayout.SlideVertical);
}

TEST(TrimBoxDialog, TreeTakesThePictureSkinAtEachFirstActivation) {
  TForm_Dlg_TrimBox dlg(nullptr);
  TScrollBar_Skin* skin = dlg.Picker->Skin_ShellTree();
  EXPECT_EQ(skin->Attached(), dlg.Picker->ShellTree());
  dlg.Setup("", 1.0f);
  dlg.FormActivate();
  EXPECT_EQ(skin->UIStyle(), sbuBmpLT);
  EXPECT_EQ(skin->SkinThick(), 13);
  EXPECT_EQ(dlg.Picker->BrowserAll()->UIScrollBar(), sbuRect);  // the list keeps its own
  // Set to another style by hand, so that a second application of the picture skin would show.
  skin->SetUIStyle(sbuRect);
  dlg.FormActivate();
  EXPECT_EQ(skin->UIStyle(), sbuRect);  // not again until the next Setup
  dlg.Setup("", 1.5f);
  dlg.FormActivate();
  EXPECT_EQ(skin->UIStyle(), sbuBmpLT);
}

}  // namespace
