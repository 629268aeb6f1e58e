/*
 * Exercises the run that turns an album's pages into picture files: its file names, the split of
 * the upload address, the temporary pages with their final names, and the design file written
 * beside them. RenderPagesToFiles draws on a page source. FakePages supplies flat pages where only
 * naming, numbering and clean-up matter, while TViewerPages wraps a real TObjViewer where the
 * pixels count. For the latter the fixture first renders each page one at a time, and the runs are
 * compared with those bitmaps. Several tests pass their own writer, which captures, counts or
 * refuses pages instead of encoding them.
 */
#include "app/editor/render.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/obj_geometry.h"
#include "document/picture_io.h"
#include "editor/obj_viewer.h"
#include "editor/page_render.h"
#include "editor/qfd_file.h"
#include "editor/qfd_format.h"
#include "foundation/language_texts.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_info.h"
#include "imaging/picture_reader.h"
#include "tests/editor/doc_fixture.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/test_support.h"
#include "platform/kept_threads.h"

namespace {

namespace fs = std::filesystem;

// Pages of 2000 x 1500, each its own grey; the QFD is one line.
class FakePages final : public TPageSource {
public:
  explicit FakePages(int32_t n) : FCount(n) {}
  int32_t PageCount() override { return FCount; }
  bool SaveQfd(const std::string& fileName) override {
    testsupport::WriteFileBytes(fileName, "QFD");
    return true;
  }
  // The size exceeds both widths the tests ask for, 1000 and 100, so a reduction shows in the
  // result. The page number goes into the first colour value.
  void RenderPage(int32_t page, TBitmap32& bmp) override {
    bmp = testsupport::Flat(2000, 1500, testsupport::Px(uint8_t(page), 80, 80, 17));
  }
  void EndRender(bool done) override { Ended = done ? 1 : 0; }
  // Stays -1 until EndRender is called, then holds 1 for a complete run and 0 for a failed one, so
  // a run that ended badly differs from one that was never ended.
  int Ended = -1;

private:
  int32_t FCount;
};

// dir has to stay the first member: members initialise in order of declaration and the three paths
// are built from it. Each path ends in a slash because the tests append file names directly.
struct Folders {
  testsupport::TempDir dir;
  std::string temp = (dir / "Temp").string() + "/";
  std::string order = (dir / "Order").string() + "/";
  std::string out = (dir / "out").string() + "/";
  Folders() {
    for (const auto& f : {temp, order, out}) fs::create_directories(f);
  }
};

TEST(EditorRenderNames, SaveAndUploadNames) {
  TDateTime t = 0;
  ASSERT_TRUE(TryEncodeDateTime(TDateTimeParts{2023, 12, 14, 15, 30, 45, 0}, t));
  EXPECT_EQ(DefaultSaveName(t), "bv231214_153045");
  EXPECT_EQ(SaveFilterFormat(1), fmtJpg);
  EXPECT_EQ(SaveFilterFormat(2), fmtPNG);
  EXPECT_EQ(SaveFilterFormat(3), fmtBmp);
  // The index 9 names no filter tested above and falls to PNG.
  EXPECT_EQ(SaveFilterFormat(9), fmtPNG);
  // The design's name is the last part of the address without its extension, then an underscore
  // and the base name of the chosen picture: "Album A" and "my" give "Album A_my.qfd".
  EXPECT_EQ(RenderQfdPath("/o/", "http://shop/designs/Album A.qfd", "/home/u/my.album"), "/o/Album A_my.qfd");
  EXPECT_EQ(UploadQfdPath("/o/", "design.qfd", t), "/o/design_231214_153045.qfd");
  EXPECT_EQ(TempPagePath("/t/", 7), "/t/007.bin");
  // Temporary names count pages from 0 and final names from 1, so index 0 becomes _01. Two digits
  // are the minimum, not a limit: index 99 becomes _100.
  EXPECT_EQ(FinalPagePath("/x/my.png", 0), "/x/my_01.png");
  EXPECT_EQ(FinalPagePath("/x/my.png", 99), "/x/my_100.png");
  // Names from the page never leave the Order folder and stay one name.
  for (const char* bad : {"../../etc/passwd.qfd", "..\\..\\boot.qfd", "a/..", ".."}) {
    const std::string p = RenderQfdPath("/o/", bad, "n.jpg");
    EXPECT_EQ(p.rfind("/o/", 0), 0u) << bad;
    // The search starts at 3 to skip the "/o/" prefix itself; a further slash would mean a
    // subfolder.
    EXPECT_EQ(p.find('/', 3), std::string::npos) << bad;
    EXPECT_EQ(p.find(".."), std::string::npos) << bad;
  }
  // The two parts add up to over 700 characters, while common file systems take at most 255 bytes
  // for one name, so the result has to be cut.
  const std::string longName = RenderQfdPath("/o/", std::string(400, 'x') + ".qfd", std::string(300, 'y') + ".jpg");
  EXPECT_LE(fs::path(longName).filename().string().size(), 255u);
}

TEST(EditorRenderNames, UploadAddressSplit) {
  struct {
    const char* url;
    bool ok;
    const char* host;
    std::vector<std::string> fields;
  } cases[] = {
      {"http://h:81/up/?id=a&opt=1&upload=x&y=2", true, "h:81/up/", {"id=a", "opt=1"}},
      {"http://h/up/?id=a&opt=1", true, "h/up/", {"id=a", "opt=1"}},
      {"https://h/up/?id=a&upload", true, "https://h/up/", {"id=a"}},
      {"http://h/up?id=a", false, "", {}},
  };
  // An http prefix is dropped but an https one stays in the host. The fields stop at "upload",
  // with or without a value, and what follows it is left out, as y=2 in the first case. The last
  // address has no slash before its question mark and is refused, with both results empty.
  for (const auto& c : cases) {
    std::string host;
    std::vector<std::string> fields;
    EXPECT_EQ(SplitUploadUrl(c.url, host, fields), c.ok) << c.url;
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(fields, c.fields) << c.url;
  }
}

TEST(EditorRender, PagesToTemporaryFilesAndPairs) {
  struct {
    const char* name;
    int32_t pages;
    const char* chosen;
    TFormat format;
    const char* lastFinal;
  } cases[] = {
      {"one page png", 1, "photo.png", fmtPNG, "photo_01.png"},
      {"my.album as png", 3, "my.png", fmtPNG, "my_03.png"},
      {"jpeg in a folder named x.png", 2, "x.png/pic.jpg", fmtJpg, "pic_02.jpg"},
  };
  for (const auto& c : cases) {
    Folders f;
    // Made for the third case, where ".png" in the folder name must not be taken for the picture's
    // extension.
    fs::create_directories(f.out + "x.png");
    FakePages pages(c.pages);
    TRender r;
    r.QFDPath = f.order + "d_pic.qfd";
    r.ImagePath = f.out + c.chosen;
    // One record serves as both TRender arguments, so the paths set above have to survive the
    // call: the checks below read them again.
    ASSERT_TRUE(RenderPagesToFiles(pages, f.temp, r, c.format, 1000, r, nullptr, nullptr)) << c.name;
    EXPECT_TRUE(r.Done);
    EXPECT_EQ(pages.Ended, 1);
    ASSERT_EQ(int(r.Pairs.size()), c.pages);
    // A pair is the temporary path and the final path joined by "::"; the next check takes the
    // part after it.
    EXPECT_EQ(r.Pairs.front(), f.temp + "000.bin::" + FinalPagePath(r.ImagePath, 0)) << c.name;
    EXPECT_EQ(fs::path(r.Pairs.back().substr(r.Pairs.back().find("::") + 2)).filename().string(), c.lastFinal);
    TBitmap32 b;
    ASSERT_TRUE(LoadImageFile(f.temp + "000.bin", b, 0));
    EXPECT_EQ(b.Width(), 1000);
    const std::string bytes = testsupport::ReadFileBytes(f.temp + "000.bin");
    // A JPEG stream begins with the bytes FF D8. Comparing the two truth values checks both
    // directions: the jpeg case must begin so and the png cases must not, although each temporary
    // file is named .bin.
    EXPECT_EQ(bytes.substr(0, 2) == "\xFF\xD8", c.format == fmtJpg) << c.name << ": the filter sets the type";
    EXPECT_TRUE(fs::exists(r.QFDPath));
  }
}

TEST(EditorRender, HundredPagesNumberToThreeDigits) {
  Folders f;
  FakePages pages(100);
  TRender r;
  r.QFDPath = f.order + "d.qfd";
  r.ImagePath = f.out + "a.jpg";
  int writes = 0;
  // Stands in for the encoder, so a hundred pages cost little. The plain counter relies on the
  // writer not being called from two threads at once, as do the vectors filled by the writers
  // further down.
  auto writer = [&](const TBitmap32&, TFormat, const std::string& name) {
    ++writes;
    testsupport::WriteFileBytes(name, "p");
    return true;
  };
  ASSERT_TRUE(RenderPagesToFiles(pages, f.temp, r, fmtJpg, 100, r, nullptr, nullptr, writer));
  EXPECT_EQ(writes, 100);
  EXPECT_EQ(r.Pairs.back(), f.temp + "099.bin::" + f.out + "a_100.jpg");
}

TEST(EditorRender, FailingWriterOverStaleFileLeavesNothing) {
  Folders f;
  // Takes the name the first page will use, so the clean-up has to cope with a file that was there
  // before the run.
  testsupport::WriteFileBytes(f.temp + "000.bin", "stale picture of an earlier run");
  FakePages pages(3);
  TRender r;
  r.QFDPath = f.order + "d.qfd";
  r.ImagePath = f.out + "a.jpg";
  auto writer = [](const TBitmap32&, TFormat, const std::string& name) {
    // The file is written before failure is reported, so the refused page leaves a partial 001.bin
    // that the run must remove together with the finished 000.bin.
    testsupport::WriteFileBytes(name, "half");
    return name.find("001.bin") == std::string::npos;  // the second page fails
  };
  std::vector<std::string> names;
  EXPECT_FALSE(RenderPagesToFiles(pages, f.temp, r, fmtJpg, 100, r, nullptr, &names, writer));
  EXPECT_FALSE(r.Done);
  EXPECT_TRUE(r.Pairs.empty());
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(pages.Ended, 0);
  EXPECT_TRUE(fs::is_empty(f.temp)) << "no temporary file left";
}

// A page editor holding four pages of the test spread, each a little
// different, and their renders as the page editor makes them when it moves
// to each page in turn (full-size decoding, retouch applied).
class EditorRenderViewer : public ::testing::Test {
protected:
  static constexpr int32_t Pages = 4;
  void SetUp() override {
    InitializeLanguageTexts();
    LoadLanguage(langUS);
    V = std::make_unique<TObjViewer>(nullptr);
    V->SetBounds(0, 0, 800, 500);
    docfixture::BuildSpreadDoc(*PxDoc, *V->FileDB);
    // Page 0 comes from the fixture document; the others are copies of it, changed in colour,
    // words and picture position so that a mix-up of pages shows in the pixels.
    for (int32_t i = 1; i < Pages; ++i) {
      TPxPageRec& p = PxDoc->Pages[i];
      CopyPageNoBitmaps(PxDoc->Pages[0], p);
      // The step is small enough that no colour byte overflows into its neighbour: for page 3 the
      // sum is 0x687078.
      p.Background.Color1 = TColor(0x204060 + 0x181008 * i);
      p.Objs[docfixture::objText].TextInfo.Text = StrToPxWStr("Summer " + std::to_string(i + 1));
      TPxObjRec& picture = p.Objs[docfixture::objPicture];
      // The outline and the image quad move by the same amount, 0.9 for page 3, so the picture
      // keeps its place inside its frame.
      for (int32_t k = 0; k < picture.PtsCnt; ++k) picture.Pts[k].X += 0.3f * float(i);
      OffsetFQuad(picture.PiPs[0].ImgQuad, {0.3f * float(i), 0}, false);
    }
    PxDoc->PageCount = Pages;
    // The reference renders need both switches in this state. They are turned back after the loop,
    // so each test starts from the editor's ordinary state and the run has to arrange its own.
    JpegScaleOff();
    V->SetRetouchVirtual(false);
    for (int32_t i = 0; i < Pages; ++i) {
      V->GoToPage(i, true, nullptr, nullptr, 1);
      V->RenderPage(i, nullptr, 216, InTurn[size_t(i)], "");
    }
    JpegScaleOn();
    V->SetRetouchVirtual(true);
    // Page 1 is neither the first nor the last, so a test can tell a restored page (1) from the
    // end of a complete run (3).
    V->GoToPage(1, false, nullptr, nullptr, 1);
  }
  void TearDown() override { V.reset(); }
  std::unique_ptr<TObjViewer> V;
  TBitmap32 InTurn[Pages];
};

TEST_F(EditorRenderViewer, PagesRenderedAtOnceAreThoseOfThePageEditorInTurn) {
  // If neighbouring pages looked alike, the comparisons below could pass with pages swapped.
  ASSERT_FALSE(testsupport::SameBitmap(InTurn[0], InTurn[1]));
  TViewerPages pages(*V, nullptr, nullptr);
  pages.BeginRender();
  std::vector<std::function<void(TBitmap32&)>> renders;
  for (int32_t i = 0; i < Pages; ++i) {
    // The renders are collected here, one page after another on the test's thread; only the
    // returned functions run on other threads.
    renders.push_back(pages.PageRender(i));
    ASSERT_TRUE(renders.back()) << i;
  }
  TBitmap32 atOnce[Pages];
  {
    KeptThreads::TGroup group;
    // Serves as a starting gate: each task counts itself in and spins until all four have arrived,
    // which makes the renders overlap. It needs four threads running together, since with fewer
    // the tasks would wait forever.
    std::atomic<int32_t> waiting{Pages};
    // Started from the last page down, so a right result cannot come from the starting order.
    for (int32_t i = Pages - 1; i >= 0; --i)
      ASSERT_TRUE(group.Start([&, i] {
        for (--waiting; waiting > 0;) std::this_thread::yield();
        // Each task writes only its own bitmap, so the array needs no lock.
        renders[size_t(i)](atOnce[i]);
      }));
    group.Wait();
  }
  for (int32_t i = 0; i < Pages; ++i) {
    // Reporting a page as rendered makes it the viewer's current page, which is why this goes in
    // page order after all the threads are done.
    pages.PageRendered(i);
    EXPECT_EQ(V->GetCurPage(), i);
    EXPECT_TRUE(testsupport::SameBitmap(atOnce[i], InTurn[i])) << "page " << i;
  }
  pages.EndRender(true);
  EXPECT_EQ(V->GetCurPage(), Pages - 1) << "a complete run leaves the last page current";
}

// The whole run in page order: each page's file is its own page, reduced.
TEST_F(EditorRenderViewer, RunWritesEachPageReducedInPageOrder) {
  Folders f;
  TViewerPages pages(*V, nullptr, nullptr);
  TRender r;
  r.QFDPath = f.order + "d.qfd";
  r.ImagePath = f.out + "p.bmp";
  std::vector<std::string> written;
  std::vector<TBitmap32> small;
  auto writer = [&](const TBitmap32& bmp, TFormat, const std::string& name) {
    written.push_back(fs::path(name).filename().string());
    // Keeps a copy of the pixels, to be compared after the run has returned.
    small.push_back(bmp);
    testsupport::WriteFileBytes(name, "p");
    return true;
  };
  ASSERT_TRUE(RenderPagesToFiles(pages, f.temp, r, fmtBmp, 1000, r, nullptr, nullptr, writer));
  EXPECT_EQ(written, (std::vector<std::string>{"000.bin", "001.bin", "002.bin", "003.bin"}));
  ASSERT_EQ(small.size(), size_t(Pages));
  for (int32_t i = 0; i < Pages; ++i) {
    TBitmap32 want;
    // Repeats on the reference what the run does before handing a page over: shrink to 1000, then
    // make it fully opaque.
    BmpShrinkSmooth(InTurn[i], want, 1000);
    SetBitmapAlpha(&want, 255);
    EXPECT_TRUE(testsupport::SameBitmap(small[size_t(i)], want)) << "page " << i;
  }
  EXPECT_EQ(V->GetCurPage(), Pages - 1);
  EXPECT_TRUE(fs::exists(r.QFDPath));
}

// A page that is not written stops the run with pages still rendering:
// nothing is handed over, no temporary file stays, and the page that was
// current before the run is current again.
TEST_F(EditorRenderViewer, FailedPageLeavesNothingAndTheFormerPage) {
  Folders f;
  TViewerPages pages(*V, nullptr, nullptr);
  TRender r;
  r.QFDPath = f.order + "d.qfd";
  r.ImagePath = f.out + "p.jpg";
  auto writer = [](const TBitmap32&, TFormat, const std::string& name) {
    testsupport::WriteFileBytes(name, "half");
    return name.find("001.bin") == std::string::npos;
  };
  std::vector<std::string> names;
  EXPECT_FALSE(RenderPagesToFiles(pages, f.temp, r, fmtJpg, 1000, r, nullptr, &names, writer));
  EXPECT_FALSE(r.Done);
  EXPECT_TRUE(r.Pairs.empty());
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(fs::is_empty(f.temp)) << "no temporary file left";
  EXPECT_EQ(V->GetCurPage(), 1);
}

// What a design file holds that a save of the same document must repeat:
// the pages' records and the pictures.
struct TDesignFile {
  std::unique_ptr<TPxDocRec> Doc = std::make_unique<TPxDocRec>();
  TObjFileDB Store{nullptr};
  bool Loaded = false;
  explicit TDesignFile(const std::string& name) {
    InitDocRec(*Doc);
    uint8_t kind = 0;
    // The result is kept rather than asserted, because googletest's fatal assertions cannot be
    // used in a constructor; ExpectSameDesign checks it first.
    Loaded = LoadQfdFile(name, *Doc, Store, 0, kind, nullptr, nullptr, nullptr);
  }
};

void ExpectSameDesign(const TDesignFile& a, const TDesignFile& b) {
  ASSERT_TRUE(a.Loaded && b.Loaded);
  // The counts must agree before the loops, which index both designs by the first one's count. A
  // fatal failure leaves only this helper, not the test that called it.
  ASSERT_EQ(a.Doc->PageCount, b.Doc->PageCount);
  std::vector<uint8_t> ra(QfdPageBytes), rb(QfdPageBytes);
  for (int32_t i = 0; i < a.Doc->PageCount; ++i) {
    // Records are compared in the byte form used for the file.
    WritePageRecBytes(a.Doc->Pages[i], ra.data());
    WritePageRecBytes(b.Doc->Pages[i], rb.data());
    EXPECT_TRUE(ra == rb) << "page " << i;
  }
  ASSERT_EQ(a.Store.Items().size(), b.Store.Items().size());
  for (size_t k = 0; k < a.Store.Items().size(); ++k) {
    // Pictures are matched by position, so the order in the store counts too.
    const TObjFileItem &x = a.Store.Items()[k], &y = b.Store.Items()[k];
    EXPECT_EQ(x.ID, y.ID);
    EXPECT_EQ(x.Name, y.Name);
    EXPECT_TRUE(x.Frame == y.Frame.Bytes()) << "picture " << x.ID;
    EXPECT_TRUE(x.Mask == y.Mask.Bytes()) << "mask " << x.ID;
  }
}

// The run writes the design file while its first pages render: the file
// holds the design a save of the editor writes, and the run's pages are
// those of the page editor in turn.
TEST_F(EditorRenderViewer, DesignFileWrittenWhilePagesRenderIsTheSavedDesign) {
  Folders f;
  // Saved before the run, so the reference cannot be affected by it.
  ASSERT_TRUE(V->SaveToFile(f.order + "saved.qfd", nullptr, 2, nullptr, true));
  TViewerPages pages(*V, nullptr, nullptr);
  TRender r;
  r.QFDPath = f.order + "d.qfd";
  r.ImagePath = f.out + "p.bmp";
  std::vector<TBitmap32> small;
  auto writer = [&](const TBitmap32& bmp, TFormat, const std::string& name) {
    small.push_back(bmp);
    testsupport::WriteFileBytes(name, "p");
    return true;
  };
  ASSERT_TRUE(RenderPagesToFiles(pages, f.temp, r, fmtBmp, 1000, r, nullptr, nullptr, writer));
  ExpectSameDesign(TDesignFile(f.order + "saved.qfd"), TDesignFile(r.QFDPath));
  ASSERT_EQ(small.size(), size_t(Pages));
  TBitmap32 want;
  // Only the last page is compared here, the one furthest from the time the design file is
  // written.
  BmpShrinkSmooth(InTurn[Pages - 1], want, 1000);
  SetBitmapAlpha(&want, 255);
  EXPECT_TRUE(testsupport::SameBitmap(small.back(), want));
  EXPECT_FALSE(V->DocModified);
}

// A design file that cannot be written fails the run as before: no page is
// handed over, no temporary file stays, the former page is current and the
// document is still marked changed.
TEST_F(EditorRenderViewer, DesignFileThatCannotBeWrittenFailsTheRun) {
  Folders f;
  // A plain file where the path needs a folder makes the design file impossible to create,
  // whatever rights the test runs with.
  testsupport::WriteFileBytes(f.order + "plainfile", "x");
  // Set by hand so that the last check shows the failed run did not clear the mark.
  V->DocModified = true;
  TViewerPages pages(*V, nullptr, nullptr);
  TRender r;
  r.QFDPath = f.order + "plainfile/d.qfd";
  r.ImagePath = f.out + "p.jpg";
  int handed = 0;
  auto writer = [&](const TBitmap32&, TFormat, const std::string& name) {
    ++handed;
    testsupport::WriteFileBytes(name, "p");
    return true;
  };
  std::vector<std::string> names;
  EXPECT_FALSE(RenderPagesToFiles(pages, f.temp, r, fmtJpg, 1000, r, nullptr, &names, writer));
  EXPECT_FALSE(r.Done);
  // The writer must not be reached at all: a failed design file has to be noticed before the first
  // page is handed over.
  EXPECT_EQ(handed, 0);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(fs::is_empty(f.temp)) << "no temporary file left";
  EXPECT_EQ(V->GetCurPage(), 1);
  EXPECT_TRUE(V->DocModified);
}

// After a run, reduced decoding is on again: a photo taken in then decodes
// at the scale its stored block decodes at when the page comes back, so
// the view and the strip do not change under the customer. A small photo
// stays whole.
TEST_F(EditorRenderViewer, PhotoTakenInAfterARunDecodesAsThePageLoadsIt) {
  Folders f;
  TViewerPages pages(*V, nullptr, nullptr);
  TRender r;
  r.QFDPath = f.order + "d.qfd";
  r.ImagePath = f.out + "p.jpg";
  auto writer = [](const TBitmap32&, TFormat, const std::string& name) {
    testsupport::WriteFileBytes(name, "p");
    return name.find("001.bin") == std::string::npos;
  };
  // The run is made to fail at its second page on purpose, since that brings back page 1, where
  // the photo is then placed.
  EXPECT_FALSE(RenderPagesToFiles(pages, f.temp, r, fmtJpg, 1000, r, nullptr, nullptr, writer));
  ASSERT_EQ(V->GetCurPage(), 1);
  const std::string file = f.out + "small.jpg";
  // Noise varies from pixel to pixel, so a decode at a reduced scale could not pass for the whole
  // picture.
  const TBitmap32 photo = testsupport::Noise(160, 120, 7);
  ASSERT_TRUE(SaveBitmapAs(&photo, fmtJpg, file, 1, 100));
  ASSERT_TRUE(V->AddImgFileAt(1, docfixture::objShapeEmpty, 0, file, false, false));
  // A reference into the document, so after the page changes below it shows the bitmap loaded
  // then.
  const TPxPiPRec& pip = PxDoc->Pages[1].Objs[docfixture::objShapeEmpty].PiPs[0];
  ASSERT_NE(PiPBmp(pip), nullptr);
  TMemoryStream bytes;
  bytes.LoadFromFile(file);
  TBitmap32 whole;
  // The expected picture is decoded straight from the same file, then made 32-bit and opaque to be
  // comparable with the viewer's bitmap.
  ASSERT_TRUE(DecodeJpeg(whole, bytes, jtoAuto, 0));
  ForceBitmap32(&whole);
  SetBitmapAlpha(&whole, 255);
  // A copy, because the page is left and loaded again before the last comparison.
  const TBitmap32 taken(*PiPBmp(pip));
  EXPECT_EQ(taken.Width(), 160);
  EXPECT_EQ(taken.Height(), 120);
  EXPECT_TRUE(testsupport::SameBitmap(taken, whole));
  // Going away and back makes the page load the photo from its stored block instead of showing the
  // bitmap made when it was added.
  V->GoToPage(0, false, nullptr, nullptr, 1);
  V->GoToPage(1, false, nullptr, nullptr, 1);
  ASSERT_NE(PiPBmp(pip), nullptr);
  EXPECT_TRUE(testsupport::SameBitmap(*PiPBmp(pip), taken)) << "the page loads the photo as it was taken in";
}

}  // namespace
