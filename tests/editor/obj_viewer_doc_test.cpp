/*
 * Drives a TObjViewer without a window parent through loading, editing, saving and rendering
 * documents, and checks the outcome in the global PxDoc and PxView rather than in the viewer
 * alone. Tests build their pages with MakeDoc, AddShape and Photo, or write an older design to a
 * temporary file and load it. Page edits are followed in two places, the document's page array and
 * the preview strip, which are updated separately. Because PxDoc outlives a viewer, the fixture
 * resets it after each test, and a test that loads several files starts a new document before each
 * one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "editor/obj_layer_list.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
#include "foundation/language_texts.h"
#include "imaging/jpeg_codec.h"
#include "tests/editor/doc_fixture.h"
#include "tests/editor/qfd_old_fixture.h"
#include "tests/support/test_support.h"

using namespace docfixture;

namespace {

// Pixels of the blue test photo.
int32_t BluePixels(const TBitmap32& b) {
  // The limits are loose because the photo has been through JPEG and scaling. 0xFF2040E0 has blue
  // 224 and red 32 and is counted; white and light grey also have high blue but fail on red, so
  // page background does not add to the count.
  int32_t n = 0;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const uint32_t c = b.Pixel(x, y);
      n += (c & 0xFF) > 180 && ((c >> 16) & 0xFF) < 80;
    }
  return n;
}

class ObjViewerDocTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitializeLanguageTexts(); }
  // No document is started here: tests call MakeDoc or NewDocument themselves, and the page import
  // test needs neither because it fills its own record.
  void SetUp() override {
    V = std::make_unique<TObjViewer>(nullptr);
    V->SetBounds(0, 0, 800, 500);
    V->QfdEnv.Message = [this](int32_t n, const std::string&, const std::string&) { Messages.push_back(n); };
    Strip = std::make_unique<TObjPreviews>(nullptr);
  }
  void TearDown() override {
    // The bitmaps are freed while the records still refer to them; resetting the records first
    // would lose the way to reach them. The viewer and the strip are destroyed only after this has
    // run.
    FreeDocBitmaps(*PxDoc);
    InitDocRec(*PxDoc);
  }
  // n plain 6 x 4 inch pages named "P0".. and shown in the strip.
  void MakeDoc(int32_t n, TPxPageAttr kind = ppaPageSingle) {
    // Pages are written straight into PxDoc, so the strip has to be given its own matching
    // entries; 450 x 300 is 6 x 4 inches at 75 pixels to the inch. Nothing here empties the strip,
    // so a test that calls this again cannot count on the strip's page count matching the new
    // document.
    V->NewDocument(false);
    PxDoc->PageCount = n;
    for (int32_t i = 0; i < n; ++i) {
      TPxPageRec& p = PxDoc->Pages[i];
      InitPageRec(p, true);
      p.Attr = kind;
      SetShortStrText(p.Name, "P" + std::to_string(i));
      Strip->AddPage(i, "P" + std::to_string(i), kind, TFPoint{450, 300}, Gradient(60, 40, uint32_t(i)));
    }
    // Going to the page comes last, once the records exist. Shapes that a test adds afterwards are
    // not covered by this call, so tests that need them shown go to the page again.
    V->GoToPage(0, false, nullptr, nullptr, 1);
  }
  // The seed varies the pixels while the name stays the same, so tests tell photos apart by the
  // returned store id.
  int32_t Photo(uint32_t seed) { return StorePicture(*V->FileDB, Gradient(80, 60, seed), nullptr, "photo.jpg"); }
  // A shape accepting photos, holding picture id.
  int32_t AddShape(TPxPageRec& p, float l, float t, float r, float b, int32_t id, TPxAttr attr = paPoly1) {
    // The index returned is the object's place in p.Objs, for callers that go on to change it. An
    // id of -1 leaves the shape empty.
    const int32_t i = p.ObjCount++;
    TPxObjRec& o = p.Objs[i];
    InitObjRec(o, true);
    o.Attr = attr;
    o.Visible = 1;
    o.Include_Imgs = 1;
    o.PtUnit = unInch;
    SetObjRect(o, l, t, r, b);
    o.PiPs[0].ImgID = id;
    return i;
  }
  std::unique_ptr<TObjViewer> V;
  std::unique_ptr<TObjPreviews> Strip;
  std::vector<int32_t> Messages;
  testsupport::TempDir Dir;
};

// A design of an older version (written from the layout tables) whose first
// object is a picture placed in pixels on an inch page: the editing view
// draws its photo where the page render does.
TEST_F(ObjViewerDocTest, OlderDesignShowsItsPicturePlacedInAnotherUnit) {
  TBitmap32 blue(120, 90, pf32bit);
  for (int32_t y = 0; y < 90; ++y)
    for (int32_t x = 0; x < 120; ++x) blue.Pixel(x, y) = 0xFF2040E0u;
  // The photo goes through a file to obtain its JPEG bytes, which are then embedded in the old
  // design as its picture data.
  ASSERT_TRUE(SaveJpegFile(&blue, (Dir / "photo.jpg").string(), 95));
  const std::string jpegText = testsupport::ReadFileBytes(Dir / "photo.jpg");
  const std::vector<uint8_t> jpeg(jpegText.begin(), jpegText.end());
  for (oldqfd::TOldVer ver : {oldqfd::ov22, oldqfd::ov24, oldqfd::ov26a, oldqfd::ov30}) {
    SCOPED_TRACE(int(ver));
    oldqfd::TDocDesc d;
    d.Ver = ver;
    oldqfd::TPageDesc p;
    p.Unit = unInch;
    oldqfd::TObjDesc picture;
    picture.Attr = paImgS;
    // If the unit were ignored and the corners read as inches, the picture would start 75 inches
    // in instead of 1, and the blue count would show it.
    picture.PtUnit = unPix;  // 75 pixels to the inch: 1 .. 3 inches across
    picture.Pts = {{75, 75}, {225, 75}, {225, 187}, {75, 187}};
    // The control point is the middle of the corners: (75 + 225) / 2 = 150 and (75 + 187) / 2 =
    // 131. The shape below follows the same rule in inches.
    picture.CtrlPt = {150, 131};
    oldqfd::TSlotDesc slot;
    // This id has to match the one given in d.Pictures, or the slot would name no picture. Image
    // and window corners coincide, so the photo fills its slot exactly.
    slot.ImgID = 1;
    slot.Img[0] = slot.Win[0] = {75, 75};
    slot.Img[1] = slot.Win[1] = {225, 75};
    slot.Img[2] = slot.Win[2] = {225, 187};
    slot.Img[3] = slot.Win[3] = {75, 187};
    picture.Slots = {slot};
    oldqfd::TObjDesc shape;
    shape.Attr = paPoly1;
    shape.Color = 0x0000FF00;
    shape.Pts = {{4, 1}, {5, 1}, {5, 2}, {4, 2}};
    shape.CtrlPt = {4.5f, 1.5f};
    shape.Slots = {oldqfd::TSlotDesc{}};
    p.Objs = {picture, shape};
    d.Pages = {p};
    d.Pictures = {{1, "photo.jpg", {}, jpeg}};
    const std::string file = (Dir / "old.qfd").string();
    const std::vector<uint8_t> bytes = oldqfd::BuildOldFile(d);
    testsupport::WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));
    V->NewDocument(false);
    ASSERT_TRUE(V->LoadFromFile(file, nullptr, nullptr, nullptr, 0));
    V->GoToPage(0, false, nullptr, nullptr, 1);
    TBitmap32 rendered;
    V->RenderPage(0, nullptr, 75, rendered, "");
    V->Redraw(1);
    // At 75 pixels to the inch the picture covers about 150 x 112 = 16800 pixels, so 1000 leaves
    // ample room for soft edges and still fails when the photo is absent.
    ASSERT_GT(BluePixels(rendered), 1000) << "the render draws the photo";
    ASSERT_TRUE(PxView.BackBuffer);
    EXPECT_GT(BluePixels(*PxView.BackBuffer), 1000) << "the editing view draws it too";
  }
}

// An older design opened as the editor window opens it (first cover only,
// pictures left to the painting) whose first object is a picture in slot 0
// of the store's first picture, id 0, before a green shape and a frame; the
// slots a writer leaves unused hold zero bytes (id 0 too): the editing view
// shows the photo as the page render does, in every older layout.
TEST_F(ObjViewerDocTest, OlderDesignOpenedByTheEditorShowsItsFirstPictureOfIdZero) {
  auto solid = [](int32_t w, int32_t h, uint32_t c) {
    TBitmap32 b(w, h, pf32bit);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) b.Pixel(x, y) = c;
    return b;
  };
  auto jpegOf = [&](const TBitmap32& b, const char* name) {
    EXPECT_TRUE(SaveJpegFile(&b, (Dir / name).string(), 95));
    const std::string text = testsupport::ReadFileBytes(Dir / name);
    return std::vector<uint8_t>(text.begin(), text.end());
  };
  const std::vector<uint8_t> photo = jpegOf(solid(120, 90, 0xFF2040E0u), "photo.jpg");
  // The frame's grey has blue 192, above the blue limit, but its red is 192 too, so BluePixels
  // skips it and only the photo can satisfy the checks.
  const std::vector<uint8_t> framePic = jpegOf(solid(100, 100, 0xFFC0C0C0u), "frame.jpg");
  for (oldqfd::TOldVer ver : {oldqfd::ov22, oldqfd::ov24, oldqfd::ov26a, oldqfd::ov30}) {
    SCOPED_TRACE(int(ver));
    const oldqfd::TDocDesc d = oldqfd::PhotoShapeAndFrame(ver, photo, framePic);
    const std::string file = (Dir / "old.qfd").string();
    const std::vector<uint8_t> bytes = oldqfd::BuildOldFile(d);
    testsupport::WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));
    V->NewDocument(true);
    ASSERT_TRUE(V->LoadFromFile(file, nullptr, Strip.get(), nullptr, 2));
    V->GoToPage(0, true, nullptr, nullptr, 0);
    // The view is painted and counted before RenderPage runs, so a photo found there cannot be
    // owed to anything the render loaded.
    V->Redraw(1);
    ASSERT_TRUE(PxView.BackBuffer);
    EXPECT_GT(BluePixels(*PxView.BackBuffer), 1000) << "the editing view draws the photo";
    TBitmap32 rendered;
    V->RenderPage(0, nullptr, 75, rendered, "");
    EXPECT_GT(BluePixels(rendered), 1000) << "the render draws it";
  }
}

}  // namespace

TEST_F(ObjViewerDocTest, AddDeleteAndFullDocuments) {
  MakeDoc(3);
  V->GoToPage(2, false, nullptr, nullptr, 1);
  // The pages run P0 P1 P2, copy P2 after this call, and P0, copy P0, P1, P2, copy P2 after the
  // next one. That makes index 4 the last page for the deletion below.
  ASSERT_TRUE(V->AddPage(Strip.get()));  // on the last page: appended, strip not told
  EXPECT_EQ(PxDoc->PageCount, 4);
  EXPECT_EQ(PxDoc->CurPage, 3);
  EXPECT_EQ(ShortStrText(PxDoc->Pages[3].Name), "copy P2");
  EXPECT_EQ(Strip->PageCount(), 3);
  V->GoToPage(0, false, nullptr, nullptr, 1);
  ASSERT_TRUE(V->AddPage(Strip.get()));  // elsewhere: after the current one, in the strip too
  EXPECT_EQ(PxDoc->CurPage, 1);
  EXPECT_EQ(ShortStrText(PxDoc->Pages[1].Name), "copy P0");
  EXPECT_EQ(ShortStrText(PxDoc->Pages[2].Name), "P1");
  ASSERT_EQ(Strip->PageCount(), 4);
  EXPECT_EQ(ShortStrText(Strip->Pages()[1].Name), "copy P0");
  EXPECT_TRUE(V->DocModified);

  // Deleting the current last page makes the one before current.
  V->GoToPage(4, false, nullptr, nullptr, 1);
  ASSERT_TRUE(V->DeletePage(4));
  EXPECT_EQ(PxDoc->PageCount, 4);
  EXPECT_EQ(PxDoc->CurPage, 3);
  EXPECT_FALSE(V->DeletePage(100));

  // A document of 100 pages is full: both ways of adding a page refuse and leave the count alone.
  MakeDoc(100);
  EXPECT_FALSE(V->AddPage(Strip.get()));
  EXPECT_FALSE(V->CopyPage(Strip.get(), 0));
  EXPECT_EQ(PxDoc->PageCount, 100);

  // The only page: kept with its kind and size.
  MakeDoc(1, ppaCoverDouble);
  // A width of 12 and a double cover both differ from what MakeDoc gives by default, so a page
  // simply reset to defaults would be noticed.
  PxDoc->Pages[0].Dim.Width = 12;
  AddShape(PxDoc->Pages[0], 1, 1, 2, 2, -1);
  ASSERT_TRUE(V->DeletePage(0));
  EXPECT_EQ(PxDoc->PageCount, 1);
  EXPECT_EQ(PxDoc->Pages[0].Attr, ppaCoverDouble);
  EXPECT_EQ(PxDoc->Pages[0].Dim.Width, 12);
  EXPECT_EQ(PxDoc->Pages[0].ObjCount, 0);
}

TEST_F(ObjViewerDocTest, CopiesOwnTheirPicturesAndSharedPicturesSurvive) {
  MakeDoc(2);
  const int32_t a = Photo(1), shared = Photo(2);
  AddShape(PxDoc->Pages[0], 1, 1, 3, 3, a);
  AddShape(PxDoc->Pages[0], 3, 1, 5, 3, shared);
  AddShape(PxDoc->Pages[1], 1, 1, 3, 3, shared);
  ASSERT_TRUE(V->CopyPage(Strip.get(), 0));
  // This refers to position 1 of the page array, not to a particular page. Once page 1 is deleted
  // another page moves into that place, so the reference is used only before then.
  const TPxPageRec& copy = PxDoc->Pages[1];
  ASSERT_EQ(copy.ObjCount, 2);
  EXPECT_NE(copy.Objs[0].PiPs[0].ImgID, a);
  EXPECT_NE(copy.Objs[1].PiPs[0].ImgID, shared);
  EXPECT_TRUE(V->FileDB->Exists(copy.Objs[0].PiPs[0].ImgID));
  ASSERT_TRUE(V->DeletePage(1));
  // Undo states can also name picture ids. Emptying them first means that picture a survives
  // because page 0 uses it, not because an undo step does.
  V->ResetUndo();
  V->GoToPage(0, false, nullptr, nullptr, 1);
  EXPECT_TRUE(V->FileDB->Exists(a));
  // Page 1 (was 2) shares a picture with page 0.
  ASSERT_TRUE(V->DeletePage(1));
  V->GoToPage(0, false, nullptr, nullptr, 1);
  EXPECT_TRUE(V->FileDB->Exists(shared));
  // An id left in the store is not enough: the page must also have its decoded picture after the
  // visit.
  EXPECT_NE(PiPBmp(PxDoc->Pages[0].Objs[1].PiPs[0]), nullptr);
  // The records past the pages hold no ids of live pages.
  EXPECT_EQ(PxDoc->Pages[99].ObjCount, 0);
}

TEST_F(ObjViewerDocTest, SwapAndMovePages) {
  MakeDoc(5);
  auto names = [] {
    std::string s;
    for (int32_t i = 0; i < PxDoc->PageCount; ++i) s += ShortStrText(PxDoc->Pages[i].Name) + " ";
    return s;
  };
  EXPECT_TRUE(V->SwapPages(1, 3));
  EXPECT_EQ(names(), "P0 P3 P2 P1 P4 ");
  // The page is taken out and put back so that it ends at the target index: P0 leaves the front
  // and lands at 3, and the pages between move down by one. The moved page becomes current, which
  // is why CurPage is 1 after the second move.
  EXPECT_TRUE(V->MovePage(0, 3));
  EXPECT_EQ(names(), "P3 P2 P1 P0 P4 ");
  EXPECT_TRUE(V->MovePage(4, 1));
  EXPECT_EQ(names(), "P3 P4 P2 P1 P0 ");
  EXPECT_EQ(PxDoc->CurPage, 1);
  // Swapping a page with itself is refused, and so is index 5, one past the last of five pages.
  EXPECT_FALSE(V->SwapPages(2, 2));
  EXPECT_FALSE(V->MovePage(0, 5));
}

TEST_F(ObjViewerDocTest, LayoutTakesThePhotosInTheirOldOrder) {
  MakeDoc(1);
  TPxPageRec& p = PxDoc->Pages[0];
  const int32_t a = Photo(1), b = Photo(2), c = Photo(3), framePic = Photo(4);
  AddShape(p, 0.5f, 0.5f, 1.5f, 1.5f, a);
  AddShape(p, 2, 0.5f, 3, 1.5f, b);
  // Slot 0 of the frame holds its own picture and slot 1 the photo placed in it. Only the latter
  // is carried into the layout, so framePic must not turn up among the three results.
  const int32_t f = AddShape(p, 0, 0, 6, 4, framePic, paImgM);
  p.Objs[f].PiPMax = 1;
  p.Objs[f].PiPs[1].ImgID = c;
  p.Objs[f].PiPs[1].PtUnit = unInch;
  auto layout = std::make_unique<TPxPageRec>();
  InitPageRec(*layout, true);
  layout->Dim = p.Dim;
  // The three empty shapes start at 0.5, 2.5 and 4.5 inches, side by side within the page's 6
  // inches. They receive a, b and c in object order, with the frame's photo last because the frame
  // was added last.
  for (int i = 0; i < 3; ++i) AddShape(*layout, 0.5f + 2 * i, 2, 1.5f + 2 * i, 3.5f, -1);
  ASSERT_TRUE(V->ApplyLayout(0, *layout));
  ASSERT_EQ(p.ObjCount, 3);
  EXPECT_EQ(p.Objs[0].PiPs[0].ImgID, a);
  EXPECT_EQ(p.Objs[1].PiPs[0].ImgID, b);
  EXPECT_EQ(p.Objs[2].PiPs[0].ImgID, c);

  // 149 kept objects leave no room for more.
  for (int i = 0; i < 150; ++i) AddShape(p, 0, 0, 1, 1, -1, paText);
  p.ObjCount = std::min(p.ObjCount, PxMaxObjs);
  ASSERT_TRUE(V->ApplyLayout(0, *layout));
  EXPECT_EQ(p.ObjCount, 149);
  EXPECT_FALSE(V->ApplyLayout(1, *layout));
}

TEST_F(ObjViewerDocTest, PageImportReadsKnownVersionsOnly) {
  auto buffer = std::make_unique<TPxPageRec>();
  InitPageRec(*buffer, true);
  SetShortStrText(buffer->Name, "untouched");
  oldqfd::TDocDesc desc;
  oldqfd::TPageDesc page;
  page.Name = "Layout";
  oldqfd::TObjDesc shape;
  shape.Pts = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
  page.Objs = {shape, shape};
  desc.Pages = {page};
  // The refused version has to come first: both passes share one buffer, and the name can still be
  // "untouched" only while no import has succeeded.
  for (auto [ver, ok] : {std::pair{oldqfd::ov18, false}, std::pair{oldqfd::ov30, true}}) {
    desc.Ver = ver;
    const std::string file = (Dir / ("v" + std::to_string(int(ver)) + ".qfd")).string();
    const std::vector<uint8_t> bytes = oldqfd::BuildOldFile(desc);
    testsupport::WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(V->LoadPageFromFile(file, *buffer), ok) << int(ver);
    EXPECT_EQ(ShortStrText(buffer->Name), ok ? "Layout" : "untouched");
  }
  EXPECT_EQ(buffer->ObjCount, 2);
  EXPECT_FALSE(V->LoadPageFromFile((Dir / "none.qfd").string(), *buffer));
}

TEST_F(ObjViewerDocTest, SaveKeepsCreatedTakesTheTitleAndReportsFailure) {
  MakeDoc(2, ppaPageDouble);
  AddShape(PxDoc->Pages[0], 1, 1, 3, 3, Photo(5));
  // The blank title is filled from the name the document had before saving, extension included,
  // and not from doc.qfd, the file being written.
  V->FileName = "/somewhere/summer trip.qfd";
  SetShortStrText(PxDoc->Title, "  ");
  const std::string file = (Dir / "doc.qfd").string();
  ASSERT_TRUE(V->SaveToFile(file, Strip.get(), qcLzh, nullptr, true));
  EXPECT_FALSE(V->DocModified);
  EXPECT_EQ(ShortStrText(PxDoc->Title), "summer trip.qfd");
  const TPxDateTime created = PxDoc->Created;
  EXPECT_NE(created.Year, 0);
  // Flipping the lowest bit changes the second by one, 30 to 31 or 59 to 58, and so keeps it
  // within a minute.
  PxDoc->Created.Second = uint8_t(created.Second ^ 1);  // told apart from a fresh stamp
  const TPxDateTime marked = PxDoc->Created;
  ASSERT_TRUE(V->SaveToFile(file, Strip.get(), qcLzh, nullptr, true));
  EXPECT_EQ(std::memcmp(&PxDoc->Created, &marked, sizeof(marked)), 0);

  const std::string before = testsupport::ReadFileBytes(file);
  // The earlier save cleared this flag. Setting it again shows that a failed save neither clears
  // it nor touches the file already on disk.
  V->DocModified = true;
  EXPECT_FALSE(V->SaveToFile(file, Strip.get(), 7, nullptr, true));  // no such compression
  EXPECT_TRUE(V->DocModified);
  EXPECT_EQ(testsupport::ReadFileBytes(file), before);

  // Reopened: the same pages, the thumbnails through the strip.
  TObjPreviews strip2(nullptr);
  // Starting a new document clears the pages still in PxDoc, so what is checked next can only have
  // come from the file.
  V->NewDocument(false);
  ASSERT_TRUE(V->LoadFromFile(file, nullptr, &strip2, nullptr, 0));
  EXPECT_EQ(PxDoc->PageCount, 2);
  EXPECT_EQ(PxDoc->Pages[1].Attr, ppaPageDouble);
  EXPECT_EQ(PxDoc->Pages[0].ObjCount, 1);
  EXPECT_EQ(strip2.PageCount(), 2);
  EXPECT_EQ(V->FileName, file);
  EXPECT_FALSE(V->DocModified);
  EXPECT_FALSE(V->LoadFromFile((Dir / "missing.qfd").string(), nullptr, &strip2, nullptr, 0));
}

TEST_F(ObjViewerDocTest, RendersKeepTheEditingView) {
  MakeDoc(1);
  AddShape(PxDoc->Pages[0], 1, 1, 3, 3, Photo(6));
  V->GoToPage(0, false, nullptr, nullptr, 1);
  // A zoom set explicitly is what makes the later comparison meaningful, since a render that put
  // back a default could otherwise pass.
  V->SetZoom(150);
  const TPxView before = PxView;
  TBitmap32 thumb, page;
  // The 6 x 4 inch page is fitted into the 150 x 150 box by its longer side: 25 pixels to the inch
  // gives 150 x 100. RenderPage takes pixels per inch instead, so 216 gives 1296 x 864.
  V->RenderPageThumb(TPoint{150, 150}, thumb);
  EXPECT_EQ(thumb.Width(), 150);
  EXPECT_EQ(thumb.Height(), 100);
  V->RenderPage(0, nullptr, 216, page, "");
  EXPECT_EQ(page.Width(), 6 * 216);
  EXPECT_EQ(page.Height(), 4 * 216);
  EXPECT_EQ(PxView.Zoom, before.Zoom);
  EXPECT_EQ(PxView.ViewWidth, before.ViewWidth);
  EXPECT_EQ(std::memcmp(&PxView.VisRect, &before.VisRect, sizeof(TFRect)), 0);

  TObjLayerList layers(nullptr);
  V->FillLayerList(TPoint{50, 50}, 0x707070, &layers);
  ASSERT_EQ(layers.RowCount(), 1);
  // The single object's row is read at index 1, not 0.
  EXPECT_EQ(layers.Row(1)->Thumb.Width(), 50);
}
