/*
 * Tests the viewer's calls that put things on a page, and those that copy, reorder, clear and undo
 * them: bitmaps, image files, samples and masks. A drop goes from page inches to a view pixel,
 * from there to the window under it or to a new object at the end of the page's list, and its
 * picture is kept in the viewer's FileDB under an id that the slot records. The tests therefore
 * look at both the page record and the store, and at the sounds that tell a refusal from a
 * success. PxDoc, PxView and PxMouseState are globals that the fixture sets up anew for each test.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
#include "foundation/language_texts.h"
#include "foundation/streams.h"
#include "imaging/jpeg_codec.h"
#include "platform/resources.h"
#include <filesystem>
#include <fstream>
#include "tests/editor/doc_fixture.h"
#include "tests/support/test_support.h"

using namespace docfixture;

namespace {

class ObjViewerInsertTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitializeLanguageTexts(); }
  // No undo handler is installed here; tests that count undo reports hook their own. Sounds are
  // collected only after the first redraw, so the list starts empty.
  void SetUp() override {
    V = std::make_unique<TObjViewer>(nullptr);
    BuildSpreadDoc(*PxDoc, *V->FileDB);
    V->SetBounds(0, 0, 1000, 600);
    V->SetupPageView(0);
    LoadPageImages(*PxDoc, *V->FileDB, 0, nullptr);
    V->Redraw(1);
    V->SoundOutput = [this](const std::string& s) { Sounds.push_back(s); };
    V->ResetUndo();
  }
  TPxPageRec& Page() { return PxDoc->Pages[0]; }
  TPoint ViewOf(TFPoint doc) {
    TFPoint v{};
    DocToViewPt(PxView, unInch, doc, v, 75.0f, false);
    return {FastRound(v.X), FastRound(v.Y)};
  }
  // The totals come back through two reference arguments; only the number of items is of use here,
  // the byte total is dropped.
  int32_t StoreCount() {
    int32_t n = 0, bytes = 0;
    V->FileDB->GetTotals(n, bytes);
    return n;
  }
  // Inserts a stored photo of 160 x 120 pixels at a page point.
  bool DropPhoto(TFPoint at, int32_t slot = -1) {
    // The bitmap and the stored id describe the same picture, so the viewer need not load it back.
    // With slot -1 the point alone decides where the photo lands.
    TBitmap32 bmp = Gradient(160, 120, 9);
    const int32_t id = StorePicture(*V->FileDB, bmp, nullptr, "drop.jpg");
    return V->InsertBmpObj(0, ViewOf(at), slot, &bmp, nullptr, {160, 120}, id, TPxPiPWindows{}, false);
  }
  std::unique_ptr<TObjViewer> V;
  std::vector<std::string> Sounds;
  testsupport::TempDir Dir;
};

}  // namespace

TEST_F(ObjViewerInsertTest, PhotoFillsTheWindowUnderThePointOrBecomesAPictureObject) {
  const TFQuad& win2 = Page().Objs[objFrame].PiPs[2].WinQuad;
  // No slot is named, so finding window 2 proves that the point was tested against the frame's
  // windows.
  ASSERT_TRUE(DropPhoto(FQuadCenter(win2)));
  EXPECT_NE(Page().Objs[objFrame].PiPs[2].ImgID, -1);
  EXPECT_NE(PiPBmp(Page().Objs[objFrame].PiPs[2]), nullptr);
  EXPECT_EQ(PxMouseState.Sel.iObj, objFrame);
  EXPECT_EQ(PxMouseState.Sel.iPiP, 2);
  EXPECT_TRUE(V->DocModified);
  ASSERT_EQ(Sounds.size(), 1u);  // best fit

  // Objects are appended, so the old count is the new object's index, and the automatic name ends
  // in that same number.
  const int32_t before = Page().ObjCount;
  ASSERT_TRUE(DropPhoto({5.5f, 4.5f}));  // on the background only
  ASSERT_EQ(Page().ObjCount, before + 1);
  const TPxObjRec& obj = Page().Objs[before];
  EXPECT_EQ(obj.Attr, paImgS);
  EXPECT_EQ(ShortStrText(obj.Name), "Image" + std::to_string(before));
  EXPECT_EQ(V->LastInsertedObj(), before);
  const TFPoint size = FQuadSize(obj.PiPs[0].ImgQuad);  // 160 x 120 pixels at 300 dpi
  // At 300 dots per inch the 160 x 120 pixels become 0.533 x 0.4 inches. The centre below gets a
  // wider tolerance because the drop point was rounded to whole pixels.
  EXPECT_NEAR(size.X, 160.0f / 300, 1e-4f);
  EXPECT_NEAR(size.Y, 120.0f / 300, 1e-4f);
  const TFPoint c = FQuadCenter(obj.PiPs[0].ImgQuad);
  EXPECT_NEAR(c.X, 5.5f, 0.02f);
  EXPECT_NEAR(c.Y, 4.5f, 0.02f);
}

TEST_F(ObjViewerInsertTest, FullPageRefusesAndLeavesStoreAndUndoAlone) {
  // The page is filled to its limit with copies of the text object. They are hidden afterwards so
  // that they do not lie in the way of the drop point, which should meet only the background.
  while (Page().ObjCount < PxMaxObjs) {
    Page().Objs[Page().ObjCount] = Page().Objs[objText];
    ++Page().ObjCount;
  }
  for (int32_t i = objCount; i < PxMaxObjs; ++i) Page().Objs[i].Visible = 0;
  const QString file = QString::fromStdString((Dir.Path() / "p.jpg").string());
  QImage(30, 20, QImage::Format_RGB32).save(file);
  const int32_t stored = StoreCount();
  int undoEvents = 0;
  V->OnUndoRedo = [&](TComponent*, int32_t, int32_t) { ++undoEvents; };
  V->DocModified = false;
  // The file itself is readable, so the refusal comes from the full page. It must leave no trace:
  // no orphaned picture in the store, no undo report and no modified mark.
  EXPECT_FALSE(V->AddImgFile(0, ViewOf({5.5f, 4.5f}), -1, file.toStdString(), false, false));
  EXPECT_EQ(StoreCount(), stored);
  EXPECT_EQ(undoEvents, 0);
  EXPECT_FALSE(V->DocModified);
  // A file that does not exist fails in the same way, and neither failure makes a sound.
  EXPECT_FALSE(V->AddImgFile(0, ViewOf({5.5f, 4.5f}), -1, (Dir.Path() / "missing.jpg").string(), false, false));
  EXPECT_TRUE(Sounds.empty());
  // Duplicating and inserting templates refuse on a full page as well.
  EXPECT_FALSE(V->DuplicateObj(149));
  Page().ObjCount = 149;
  // An insert that is refused answers -1 where a successful one would give an index.
  EXPECT_EQ(V->InsertObjRec(0, ViewOf({1, 1}), Page().Objs[objText]), -1);
}

TEST_F(ObjViewerInsertTest, ObjectOrderCommands) {
  const int32_t last = Page().ObjCount - 1;
  // The second argument is 0 for the front and 1 for the back. A later place in the list is nearer
  // the front, so the last object cannot go further and a sound reports the refusal.
  EXPECT_FALSE(V->ChangeZOrder(last, 0));
  EXPECT_EQ(Sounds.size(), 1u);  // refusal
  const std::string name5 = ShortStrText(Page().Objs[5].Tag) + ShortStrText(Page().Objs[5].Hint);
  // Object 0 is the full-page background picture: sending under it is refused.
  ASSERT_TRUE(PiPFillsPage(Page(), 0));
  EXPECT_FALSE(V->ChangeZOrder(5, 1));
  EXPECT_EQ(Sounds.size(), 2u);
  V->DeleteObj(0);  // the objects move down one place
  // The attributes are read after the deletion because every index has moved down by one.
  const TPxAttr at0 = Page().Objs[0].Attr, at5 = Page().Objs[5].Attr;
  EXPECT_TRUE(V->ChangeZOrder(5, 1));
  // The two objects change places: the one from 5 is now at 0 and the one from 0 is at 5. Bringing
  // it to the front then takes it to the last place.
  EXPECT_EQ(Page().Objs[0].Attr, at5);
  EXPECT_EQ(Page().Objs[5].Attr, at0);
  EXPECT_TRUE(V->ChangeZOrder(0, 0));
  EXPECT_EQ(Page().Objs[Page().ObjCount - 1].Attr, at5);
  (void)name5;
}

TEST_F(ObjViewerInsertTest, DuplicateGivesOwnPictureAndOffset) {
  const TPxObjRec& src = Page().Objs[objPicture];
  const int32_t n = Page().ObjCount;
  ASSERT_TRUE(V->DuplicateObj(objPicture));
  ASSERT_EQ(Page().ObjCount, n + 1);
  const TPxObjRec& copy = Page().Objs[n];
  // The copy has a stored picture under its own id, so deleting or masking one object's picture
  // does not touch the other's.
  EXPECT_NE(copy.PiPs[0].ImgID, src.PiPs[0].ImgID);
  EXPECT_TRUE(V->FileDB->Exists(copy.PiPs[0].ImgID));
  const TFRect b = FPolyBounds(src.Poly);
  // The offset is a tenth of the source's bounding box in each direction: a picture 2 inches wide
  // is copied 0.2 inches to the right.
  EXPECT_NEAR(copy.Pts[0].X - src.Pts[0].X, (b.Right - b.Left) * 0.1f, 1e-4f);
  EXPECT_NEAR(copy.Pts[0].Y - src.Pts[0].Y, (b.Bottom - b.Top) * 0.1f, 1e-4f);
  EXPECT_EQ(V->CopiedObj, n);
  EXPECT_FALSE(V->DuplicateObj(objBackground));
}

TEST_F(ObjViewerInsertTest, ClearPageBackRemovesBackgroundAndFullPagePhotoOnly) {
  TPxObjRec& pic = Page().Objs[objPicture];
  // Stretches the ordinary picture over all four corners of the spread, so that it counts as a
  // full-page photo. The background and this picture go, which makes two objects fewer.
  pic.PiPs[0].ImgQuad = FQuad(0, 0, SpreadWidth, 0, SpreadWidth, SpreadHeight, 0, SpreadHeight);
  const int32_t n = Page().ObjCount;
  V->ClearPageBack();
  EXPECT_EQ(Page().ObjCount, n - 2);
  for (int32_t i = 0; i < Page().ObjCount; ++i) {
    EXPECT_NE(Page().Objs[i].Attr, paImgB);
    EXPECT_NE(Page().Objs[i].Attr, paImgS);
  }
}

TEST_F(ObjViewerInsertTest, UndoRingThroughTheControl) {
  std::vector<std::pair<int32_t, int32_t>> reports;
  V->OnUndoRedo = [&](TComponent*, int32_t u, int32_t r) { reports.push_back({u, r}); };
  EXPECT_TRUE(V->PushUndo());
  EXPECT_FALSE(V->PushUndo());  // unchanged: no snapshot, still reported
  EXPECT_EQ(reports.size(), 2u);
  Page().Objs[objText].Color = 0x00FF00FF;
  // A snapshot is taken after the change, not before it, so one Undo returns to the state pushed
  // earlier and one Redo brings the new colour back.
  EXPECT_TRUE(V->PushUndo());
  EXPECT_TRUE(V->Undo());
  EXPECT_NE(Page().Objs[objText].Color, TColor(0x00FF00FF));
  EXPECT_TRUE(V->Redo());
  EXPECT_EQ(Page().Objs[objText].Color, TColor(0x00FF00FF));
  // With all the edit options cleared, pushing and undoing are both refused, and the handler is
  // not called even to report unchanged counts.
  V->EditOptions = 0;
  reports.clear();
  EXPECT_FALSE(V->PushUndo());
  EXPECT_FALSE(V->Undo());
  EXPECT_TRUE(reports.empty());
}

TEST_F(ObjViewerInsertTest, HitTestsForDrops) {
  int32_t iObj = -1, iPiP = -1;
  EXPECT_TRUE(V->ObjAtPoint(ViewOf(FQuadCenter(Page().Objs[objFrame].PiPs[1].WinQuad)), iObj, iPiP));
  EXPECT_EQ(iObj, objFrame);
  // This is a view position, not a page one: near the top right corner of the 1000 x 600 control,
  // beside the page.
  EXPECT_TRUE(V->IsOutsidePage({995, 5}));
  EXPECT_FALSE(V->IsOutsidePage(ViewOf({6, 3})));
}

namespace {

std::string JpegBytes(const TBitmap32& bmp) {
  TMemoryStream s;
  EncodeJpeg(bmp, s, 90);
  return s.AsString();
}

// A stereo file: two JPEGs, each with an APP1 segment right after its SOI.
std::string MpoBytes() {
  // The extra segment is put in after the first two bytes of each JPEG, and the results are simply
  // joined. Different seeds make two different pictures, and the string lengths are given because
  // the literals contain zero bytes.
  std::string out;
  for (uint32_t seed : {21u, 22u}) {
    const std::string jpeg = JpegBytes(Gradient(64, 48, seed));
    const std::string app1 = std::string("\xFF\xE1\x00\x08", 4) + std::string("Exif\0\0", 6);
    out += jpeg.substr(0, 2) + app1 + jpeg.substr(2);
  }
  return out;
}

void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  // Binary mode keeps line-end bytes in the image data from being translated. The stream is a
  // temporary, so the file is closed and complete when the function returns.
  std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Counts matching names in the system's temporary directory. Leftovers may already be there, so
// callers compare a count before with one after and do not expect zero.
size_t TempMpoFiles() {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    if (e.path().filename().string().rfind("brevano-mpo-", 0) == 0) ++n;
  return n;
}

}  // namespace

TEST_F(ObjViewerInsertTest, LinkedWindowsAndStereoDrops) {
  const auto file = Dir.Path() / "photo.jpg";
  WriteBytes(file, JpegBytes(Gradient(80, 60, 7)));
  TPxObjRec& frame = Page().Objs[objFrame];
  V->SetSyncAct(true);
  // With linking on, a drop on window 2 fills window 3 as well, though only one file and one point
  // are given.
  V->PlaceImgFile(0, ViewOf(FQuadCenter(frame.PiPs[2].WinQuad)), -1, file.string(), false, false);
  EXPECT_EQ(frame.PiPs[1].ImgID, -1);  // a larger window: not linked
  EXPECT_NE(frame.PiPs[2].ImgID, -1);
  EXPECT_NE(frame.PiPs[3].ImgID, -1);
  // Beside every frame it is an ordinary drop.
  const int32_t count = Page().ObjCount;
  V->PlaceImgFile(0, ViewOf({5.5f, 4.5f}), -1, file.string(), false, false);
  EXPECT_EQ(Page().ObjCount, count + 1);

  V->SetSyncAct(false);
  // Linking is off and both windows are emptied, so whatever turns up in window 3 next can come
  // only from the second picture of the pair.
  ClearPiP(Page(), objFrame, 2, 0);
  ClearPiP(Page(), objFrame, 3, 0);
  const auto mpo = Dir.Path() / "pair.mpo";
  WriteBytes(mpo, MpoBytes());
  const size_t tempBefore = TempMpoFiles();
  // The pair starts at the named slot and goes on to the next one: 2 and 3. Different ids show
  // that both pictures were stored, and the unchanged count of temporary files that splitting
  // leaves nothing behind, while the source file stays.
  V->PlaceImgFile(0, ViewOf(FQuadCenter(frame.PiPs[2].WinQuad)), 2, mpo.string(), false, false);
  ASSERT_NE(frame.PiPs[2].ImgID, -1);
  ASSERT_NE(frame.PiPs[3].ImgID, -1);
  EXPECT_NE(frame.PiPs[2].ImgID, frame.PiPs[3].ImgID);
  EXPECT_EQ(TempMpoFiles(), tempBefore);
  EXPECT_TRUE(std::filesystem::exists(mpo));
}

TEST_F(ObjViewerInsertTest, SamplesAndMasks) {
  const int32_t count = Page().ObjCount;
  // The third argument picks the kind of sample: 1 a photo, 2 clip art, 3 a frame with one window;
  // 4 is refused. Each accepted sample is appended, hence count, count + 1 and count + 2.
  ASSERT_TRUE(V->InsertSample(0, ViewOf({5.5f, 4.5f}), 1, -1));
  EXPECT_EQ(Page().Objs[count].Attr, paImgS);
  ASSERT_TRUE(V->InsertSample(0, ViewOf({5.5f, 4.5f}), 2, -1));
  EXPECT_EQ(Page().Objs[count + 1].Attr, paImgC);
  EXPECT_EQ(ShortStrText(Page().Objs[count + 1].Name), "ClipArt" + std::to_string(count + 1));
  Sounds.clear();
  EXPECT_FALSE(V->InsertSample(0, ViewOf({5.5f, 4.5f}), 3, 1));  // a frame onto a window slot
  EXPECT_EQ(Sounds, std::vector<std::string>{"SND_u8_22K_SPRING"});
  ASSERT_TRUE(V->InsertSample(0, ViewOf({5.5f, 4.5f}), 3, -1));
  EXPECT_EQ(Page().Objs[count + 2].Attr, paImgM);
  EXPECT_EQ(Page().Objs[count + 2].PiPMax, 1);
  EXPECT_FALSE(V->InsertSample(0, ViewOf({5.5f, 4.5f}), 4, -1));

  // Every built-in mask is there; an index out of range is the first.
  for (int32_t i = 0; i < PxMaskNameCount; ++i) EXPECT_TRUE(FindResource("MASK", PxMaskNames[i])) << i;
  TBitmap32 mask;
  const int32_t id = V->AddBuiltInMask(99, mask);
  std::string name;
  ASSERT_TRUE(V->FileDB->GetName(id, name));
  EXPECT_EQ(name, "Mask0");
  ASSERT_FALSE(mask.Empty());
  EXPECT_EQ(mask.Pixel(mask.Width() / 2, mask.Height() / 2) & 0xFFFFFFu, 0xFFFFFFu);  // a white circle on black
  EXPECT_EQ(mask.Pixel(0, 0), 0xFF000000u);

  // The mask shows at once in the picture's alpha, and is stored with it.
  LoadPageImages(*PxDoc, *V->FileDB, 0, nullptr);
  // The pointer is taken before the mask is set and read afterwards, so the test shows that the
  // alpha is written into the bitmap already in use.
  TBitmap32* pic = PiPBmp(Page().Objs[objPicture].PiPs[0]);
  ASSERT_NE(pic, nullptr);
  V->SetPiPMask(objPicture, -1, mask);
  // The top byte of a pixel is its alpha. The mask is black in the corner and white in the middle,
  // so the picture becomes fully clear in the one and stays fully opaque in the other.
  EXPECT_EQ(pic->Pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(pic->Pixel(pic->Width() / 2, pic->Height() / 2) >> 24, 255u);
  ASSERT_NE(V->FileDB->Item(Page().Objs[objPicture].PiPs[0].ImgID), nullptr);
  EXPECT_FALSE(V->FileDB->Item(Page().Objs[objPicture].PiPs[0].ImgID)->Mask.empty());
  Sounds.clear();
  // A text object has no picture to mask, so the call is refused with a sound.
  V->SetPiPMask(objText, 0, mask);
  EXPECT_EQ(Sounds, std::vector<std::string>{"SND_u8_22K_SPRING"});
}

TEST_F(ObjViewerInsertTest, TurnedJpegGetsItsShownSize) {
  // EXIF orientation 6: stored landscape, shown portrait.
  std::string tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
  const std::string data = std::string("Exif\0\0", 6) + tiff;
  std::string app1 = "\xFF\xE1";
  // The length is stored high byte first and counts its own two bytes: 6 + 26 bytes of data plus 2
  // is 34, written as 0 and 34. The 26 is given to the string above because its literal contains
  // zero bytes.
  app1 += char((data.size() + 2) >> 8);
  app1 += char((data.size() + 2) & 0xFF);
  const std::string jpeg = JpegBytes(Gradient(80, 60, 5));
  const auto file = Dir.Path() / "turned.jpg";
  WriteBytes(file, jpeg.substr(0, 2) + app1 + data + jpeg.substr(2));
  const int32_t n = Page().ObjCount;
  ASSERT_TRUE(V->AddImgFile(0, ViewOf({5.5f, 4.5f}), -1, file.string(), false, false));
  ASSERT_EQ(Page().ObjCount, n + 1);
  // The file holds 80 x 60 pixels, and the slot has to record 60 x 80, the size after turning, so
  // that the picture's quad gets the right proportions.
  EXPECT_EQ(Page().Objs[n].PiPs[0].DimWH.X, 60.0f);
  EXPECT_EQ(Page().Objs[n].PiPs[0].DimWH.Y, 80.0f);
}
