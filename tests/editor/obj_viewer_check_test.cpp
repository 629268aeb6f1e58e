#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <tuple>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/doc_switches.h"
#include "document/picture_store.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
#include "foundation/streams.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/jpeg_codec.h"
#include "foundation/language_texts.h"
#include "tests/editor/doc_fixture.h"
#include "tests/foundation/loopback_server.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/test_support.h"

using namespace docfixture;

namespace {

std::string JpegBytes() {
  QImage img(40, 30, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPG");
  return data.toStdString();
}

class ObjViewerCheckTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitializeLanguageTexts(); }
  void SetUp() override {
    V = std::make_unique<TObjViewer>(nullptr);
    V->SetBounds(0, 0, 800, 500);
    V->NewDocument(false);
  }
  void TearDown() override {
    FreeDocBitmaps(*PxDoc);
    InitDocRec(*PxDoc);
  }
  void Pages(std::initializer_list<TPxPageAttr> kinds) {
    PxDoc->PageCount = int32_t(kinds.size());
    int32_t i = 0;
    for (TPxPageAttr k : kinds) {
      InitPageRec(PxDoc->Pages[i], true);
      PxDoc->Pages[i++].Attr = k;
    }
  }
  int32_t Photo() { return StorePicture(*V->FileDB, Gradient(40, 30, 3), nullptr, "p.jpg"); }
  TPxObjRec& Add(int32_t page, TPxAttr attr, int32_t id, float x = 1) {
    TPxPageRec& p = PxDoc->Pages[page];
    TPxObjRec& o = p.Objs[p.ObjCount++];
    InitObjRec(o, true);
    o.Attr = attr;
    o.Visible = 1;
    o.Include_Imgs = 1;
    o.PtUnit = unInch;
    SetObjRect(o, x, 1, x + 0.8f, 2);
    o.PiPs[0].ImgID = id;
    return o;
  }
  std::string Summary(uint8_t flags, int style) {
    TFrameCheck check;
    V->CheckFrames(check, flags);
    std::string text;
    V->GetOrderSummary(check, flags, style, text);
    return text;
  }
  std::string WriteJpeg(const std::string& name) {
    const std::string path = (Dir / name).string();
    testsupport::WriteFileBytes(path, JpegBytes());
    return path;
  }
  std::unique_ptr<TObjViewer> V;
  testsupport::TempDir Dir;
};

}  // namespace

TEST_F(ObjViewerCheckTest, FilledPlacesPassAndMissingPicturesAreRepaired) {
  Pages({ppaPageSingle, ppaPageSingle});
  Add(0, paPoly1, Photo());
  Add(0, paIDPhoto, Photo());
  TPxObjRec& frame = Add(1, paImgM, Photo());
  frame.PiPMax = 2;
  frame.PiPs[1].ImgID = Photo();
  frame.PiPs[2].ImgID = Photo();
  TFrameCheck check;
  EXPECT_TRUE(V->CheckFrames(check, 2));
  EXPECT_EQ(check.EmptyPages, 0);
  EXPECT_EQ(Summary(2, 0), "");
  EXPECT_TRUE(V->HasNoEmptyFrames());

  // A picture object whose picture left the store goes.
  const int32_t gone = Photo();
  Add(1, paImgS, gone);
  V->FileDB->Delete(gone);
  EXPECT_FALSE(V->CheckFrames(check, 4));
  EXPECT_EQ(check.Pages[1].Missing, 1);
  EXPECT_EQ(check.MissingPages, 1);
  EXPECT_EQ(PxDoc->Pages[1].ObjCount, 1);
  EXPECT_TRUE(V->CheckFrames(check, 4));
  EXPECT_FALSE(V->CheckFrames(check, 0));
}

TEST_F(ObjViewerCheckTest, SummaryStyles) {
  Pages({ppaCoverDouble, ppaPageSingle, ppaPageSingle, ppaPageSingle, ppaPageSingle});
  Add(1, paPoly1, -1);  // shown as 1
  Add(2, paPoly1, -1);  // 2
  Add(3, paPoly1, -1, 1);
  Add(3, paPoly1, -1, 3);  // 3, two places
  Add(4, paPoly1, Photo());
  EXPECT_EQ(Summary(2, 1), "페이지:1,2,3 \r\n");
  EXPECT_EQ(Summary(2, 0), "페이지:1(#1),2(#1),3(#2) \r\n");
  Add(0, paIDPhoto, -1);
  EXPECT_EQ(Summary(2, 1), "커버, 페이지:1,2,3 \r\n");

  // Only the cover: the cover word and a blank.
  Pages({ppaCoverSingle, ppaPageSingle});
  Add(0, paPoly1, -1);
  Add(1, paPoly1, Photo());
  EXPECT_EQ(Summary(2, 0), "커버 \r\n");
  const int32_t gone = Photo();
  PxDoc->Pages[0].Objs[0].PiPs[0].ImgID = gone;
  V->FileDB->Delete(gone);
  EXPECT_EQ(Summary(4, 0), "커버 ");
}

TEST_F(ObjViewerCheckTest, AutoFillTakesPicturesInOrderAndLoops) {
  Pages({ppaPageSingle});
  for (int i = 0; i < 5; ++i) Add(0, paPoly1, -1, 0.2f + i);
  const std::string notPicture = (Dir / "notes.jpg").string();
  testsupport::WriteFileBytes(notPicture, "plain text");
  const std::vector<std::string> files{WriteJpeg("a.jpg"), notPicture, (Dir / "missing.jpg").string(),
                                       WriteJpeg("b.jpg"), WriteJpeg("c.jpg")};
  auto filled = [] {
    int n = 0;
    for (int i = 0; i < PxDoc->Pages[0].ObjCount; ++i) n += PxDoc->Pages[0].Objs[i].PiPs[0].ImgID != -1;
    return n;
  };
  EXPECT_EQ(V->AutoFillFrames({}, false, nullptr, Dir.Path().string(), -1), 0);
  EXPECT_EQ(V->AutoFillFrames(files, false, nullptr, Dir.Path().string(), -1), 1);
  EXPECT_EQ(filled(), 3);
  EXPECT_EQ(PxDoc->Pages[0].ObjCount, 5);  // placed into the shapes
  for (int i = 0; i < 5; ++i) ClearPiP(PxDoc->Pages[0], i, 0, 0);
  EXPECT_EQ(V->AutoFillFrames(files, false, true, nullptr, Dir.Path().string(), -1), 1);
  EXPECT_EQ(filled(), 5);
  // Loop without a usable entry ends.
  for (int i = 0; i < 5; ++i) ClearPiP(PxDoc->Pages[0], i, 0, 0);
  EXPECT_EQ(V->AutoFillFrames({notPicture, (Dir / "http_backup.jpg").string()}, false, true, nullptr,
                              Dir.Path().string(), -1),
            1);
  EXPECT_EQ(filled(), 0);
}

TEST_F(ObjViewerCheckTest, WebAddressesAreDownloadedCheckedAndNeverOverwrite) {
  const std::string jpeg = JpegBytes();
  testsupport::TLoopbackServer server([&](testsupport::TLoopbackServer&, int fd, const std::string& request) {
    const bool good = request.find("GET /img/a.jpg") != std::string::npos;
    const std::string body = good ? jpeg : std::string("<html>no picture</html>");
    testsupport::TLoopbackServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                                  "\r\nConnection: close\r\n\r\n" + body);
  });
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  const std::filesystem::path temp = Dir / "temp";
  std::filesystem::create_directories(temp);
  size_t pos = 0;
  const std::vector<std::string> list{base + "/page/b.jpg", base + "/img/a.jpg?size=2"};
  EXPECT_EQ(V->NextAutoFillFile(list, pos, false, temp.string()), (temp / "a.jpg").string());
  EXPECT_FALSE(std::filesystem::exists(temp / "b.jpg"));  // no picture: removed
  // A second download of the same name gets a numbered file.
  pos = 1;
  EXPECT_EQ(V->NextAutoFillFile(list, pos, false, temp.string()), (temp / "a(1).jpg").string());
  EXPECT_EQ(testsupport::ReadFileBytes(temp / "a.jpg"), jpeg);
  EXPECT_EQ(V->NextAutoFillFile(list, pos, false, temp.string()), "");
}

TEST_F(ObjViewerCheckTest, DocumentHeaderFields) {
  uint8_t data[PxDocVendorSize];
  for (size_t i = 0; i < PxDocVendorSize; ++i) data[i] = uint8_t(i * 7);
  V->SetDocData(data);
  EXPECT_EQ(PxDoc->Vendor.Len, data[0]);
  uint8_t back[PxDocVendorSize] = {};
  V->GetDocData(back);
  EXPECT_EQ(std::memcmp(back, data, PxDocVendorSize), 0);
}

// Records whether a run that began is still showing its bar.
class TRunProgress final : public IQfdProgress {
public:
  void BeginProgress(int32_t) override { Began = Showing = true; }
  void StepProgress() override {}
  void EndProgress() override { Showing = false; }
  bool Began = false, Showing = false;
};

TEST_F(ObjViewerCheckTest, EveryRunThatShowsAProgressHidesItAgain) {
  Pages({ppaPageSingle, ppaPageSingle});
  Add(0, paPoly1, -1);
  Add(1, paPoly1, Photo());
  const std::string jpeg = WriteJpeg("a.jpg"), qfd = (Dir / "doc.qfd").string();
  const struct {
    const char* What;
    std::function<void(IQfdProgress*)> Run;
  } runs[] = {
      {"auto-fill", [&](IQfdProgress* p) { V->AutoFillFrames({jpeg}, false, p, Dir.Path().string(), -1); }},
      {"page change", [&](IQfdProgress* p) { V->GoToPage(1, false, nullptr, p, 1); }},
      {"save", [&](IQfdProgress* p) { ASSERT_TRUE(V->SaveToFile(qfd, nullptr, 2, p, true)); }},
      {"load", [&](IQfdProgress* p) { ASSERT_TRUE(V->LoadFromFile(qfd, nullptr, nullptr, p, 0)); }},
      {"clearing", [&](IQfdProgress* p) { V->ClearAllPictures(p); }},
  };
  for (const auto& r : runs) {
    TRunProgress progress;
    r.Run(&progress);
    EXPECT_TRUE(progress.Began) << r.What;
    EXPECT_FALSE(progress.Showing) << r.What;
  }
}

// Counts the steps of a run against the maximum it began with.
class TStepCount final : public IQfdProgress {
public:
  void BeginProgress(int32_t max) override { Max = max; }
  void StepProgress() override { ++Steps; }
  int32_t Max = -1, Steps = 0;
};

TEST_F(ObjViewerCheckTest, AutoFillProgressFillsAsThePagesAreWorkedThrough) {
  // A full first page, then two pages of three empty shapes each.
  Pages({ppaPageSingle, ppaPageSingle, ppaPageSingle});
  Add(0, paPoly1, Photo());
  for (int pg = 1; pg <= 2; ++pg)
    for (int i = 0; i < 3; ++i) Add(pg, paPoly1, -1, 0.2f + i);
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) files.push_back(WriteJpeg("p" + std::to_string(i) + ".jpg"));
  TStepCount firstTwo;  // three photos: the fill ends on the last page
  V->AutoFillFrames(files, false, &firstTwo, Dir.Path().string(), -1);
  EXPECT_EQ(firstTwo.Max, 7);
  EXPECT_EQ(firstTwo.Steps, 5);  // the full page and page 1, then the first object of page 2
  for (int i = 0; i < 3; ++i) files.push_back(WriteJpeg("q" + std::to_string(i) + ".jpg"));
  for (int i = 0; i < 3; ++i) ClearPiP(PxDoc->Pages[1], i, 0, 0);
  TStepCount whole;
  V->AutoFillFrames(files, false, &whole, Dir.Path().string(), -1);
  EXPECT_EQ(whole.Steps, whole.Max);
}

// The fill reads and decodes its photos ahead, smaller than the decoding in
// force (full size, as the editor decodes after its activation): what it
// places must be what taking each file in on the spot places (sizes that the
// reduction does not divide, a portrait too), and the slot shows the smaller
// picture.
TEST_F(ObjViewerCheckTest, AutoFillDecodedAheadPlacesAsTakingTheFileIn) {
  const int32_t savedScale = PxJpegScale;
  JpegScaleOff();
  Pages({ppaPageSingle, ppaPageSingle});
  for (int page = 0; page < 2; ++page)
    for (int i = 0; i < 2; ++i) Add(page, paPoly1, -1, 0.2f + i);
  const auto write = [&](const std::string& name, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 90));
    const std::string path = (Dir / name).string();
    EXPECT_TRUE(img.save(QString::fromStdString(path), "JPG"));
    return path;
  };
  const std::vector<std::string> files{write("wide.jpg", 3203, 1801), write("tall.jpg", 1801, 3203)};
  ASSERT_EQ(V->AutoFillFrames(files, true, nullptr, Dir.Path().string(), 0), 1);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(V->AddImgFileAt(1, i, 0, files[size_t(i)], true, false));
  for (int i = 0; i < 2; ++i) {
    const TPxPiPRec& ahead = PxDoc->Pages[0].Objs[i].PiPs[0];
    const TPxPiPRec& direct = PxDoc->Pages[1].Objs[i].PiPs[0];
    ASSERT_NE(ahead.ImgID, -1) << i;
    EXPECT_EQ(std::memcmp(&ahead.ImgQuad, &direct.ImgQuad, sizeof ahead.ImgQuad), 0) << i;
    EXPECT_EQ(std::memcmp(&ahead.DimWH, &direct.DimWH, sizeof ahead.DimWH), 0) << i;
    EXPECT_EQ(std::memcmp(&ahead.Efts, &direct.Efts, sizeof ahead.Efts), 0) << i;
    EXPECT_EQ(ahead.PrevScale, direct.PrevScale) << i;
    const TObjFileItem* a = V->FileDB->Item(ahead.ImgID);
    const TObjFileItem* d = V->FileDB->Item(direct.ImgID);
    ASSERT_TRUE(a && d) << i;
    EXPECT_EQ(a->Frame.Bytes(), d->Frame.Bytes()) << i;
    EXPECT_EQ(a->Name, d->Name) << i;
    EXPECT_EQ(a->Kind, d->Kind) << i;
    ASSERT_NE(PiPBmp(ahead), nullptr) << i;
    ASSERT_NE(PiPBmp(direct), nullptr) << i;
    EXPECT_LT(PiPBmp(ahead)->Width(), PiPBmp(direct)->Width()) << i << ": decoded at the view's size";
  }
  PxJpegScale = savedScale;
}

// The fill's workers correct the photos they decode ahead: each slot must
// show its photo decoded at the view's size and corrected exactly once, as
// placing it on the spot would, whichever correction is in force and whether
// the fill corrects at all.
TEST_F(ObjViewerCheckTest, AutoFillCorrectsEachPhotoOnceAsCorrectingOnTheSpot) {
  const std::string file = (Dir / "wide.jpg").string();
  {
    QImage img(3203, 1801, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 255 / img.width(), (x ^ y) & 255, 90));
    ASSERT_TRUE(img.save(QString::fromStdString(file), "JPG"));
  }
  const int32_t savedMode = PxAutoCorrectMode;
  const struct {
    bool AutoFix, ToneTable;
  } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "auto-fix " << c.AutoFix << ", tone table " << c.ToneTable);
    TearDown();
    SetUp();
    V->SetRetouchVirtual(c.ToneTable);
    Pages({ppaPageSingle});
    Add(0, paPoly1, -1);
    ASSERT_EQ(V->AutoFillFrames({file}, c.AutoFix, nullptr, Dir.Path().string(), 0), 1);
    const TBitmap32* shown = PiPBmp(PxDoc->Pages[0].Objs[0].PiPs[0]);
    ASSERT_NE(shown, nullptr);
    TMemoryStream stream;
    stream.LoadFromFile(file);
    TBitmap32 expected;
    ASSERT_TRUE(DecodeJpeg(expected, stream, jtoAuto, std::max(PxJpegScale, JpegScaleForSize({3203, 1801}))));
    ForceBitmap32(&expected);
    SetBitmapAlpha(&expected, 255);
    ASSERT_LT(expected.Width(), 3203) << "the photo is decoded ahead, smaller";
    if (c.AutoFix) AutoCorrectBitmap(&expected);
    ASSERT_EQ(shown->Width(), expected.Width());
    ASSERT_EQ(shown->Height(), expected.Height());
    EXPECT_TRUE(testsupport::SameBitmap(*shown, expected));
  }
  PxAutoCorrectMode = savedMode;
}

// The fill holds back the store's clean-up and the release of the pages it
// leaves until its end: afterwards the store (ids, names, bytes), the undo
// ring, which pages hold decoded pictures and the pictures in use the photo
// browser last heard of must be what placing each photo by hand, page by
// page, leaves (the undo ring but for the steps between the photos). Before
// it, a photo only the undo ring still names, and the pictures of a page
// that is not current decoded.
TEST_F(ObjViewerCheckTest, AutoFillLeavesStoreRingAndPicturesAsPlacingByHand) {
  const std::vector<std::string> files{WriteJpeg("a.jpg"), WriteJpeg("b.jpg"), WriteJpeg("c.jpg"),
                                       WriteJpeg("d.jpg")};
  const std::string undone = WriteJpeg("undone.jpg");
  struct TState {
    std::vector<std::tuple<int32_t, std::string, std::vector<uint8_t>>> Store;
    std::vector<std::vector<int32_t>> Ring;  // per state, each object's slot 0
    int32_t RingPosition = -1, CurPage = -1;
    std::vector<std::vector<bool>> Decoded;  // per page and object
    std::vector<std::string> InUse;          // as the photo browser last heard it
  };
  const auto run = [&](bool byHand) {
    TearDown();
    SetUp();
    Pages({ppaPageSingle, ppaPageSingle, ppaPageSingle});
    for (int i = 0; i < 2; ++i) Add(0, paPoly1, -1, 0.2f + i);
    Add(1, paPoly1, Photo());
    for (int i = 0; i < 2; ++i) Add(2, paPoly1, -1, 0.2f + i);
    Add(2, paPoly1, Photo(), 2.2f);
    std::vector<std::string> inUse;
    V->OnImageList = [&](const std::vector<std::string>& names) { inUse = names; };
    V->GoToPage(2, false, nullptr, nullptr, 1);
    EXPECT_TRUE(V->AddImgFileAt(2, 0, 0, undone, false, false));
    EXPECT_TRUE(V->Undo());
    LoadPageImages(*PxDoc, *V->FileDB, 1, nullptr);
    EXPECT_NE(PiPBmp(PxDoc->Pages[1].Objs[0].PiPs[0]), nullptr);
    if (byHand) {
      size_t next = 0;
      for (int32_t pg : {0, 2}) {
        V->GoToPage(pg, false, nullptr, nullptr, 1);
        for (int32_t o = 0; o < 2; ++o) EXPECT_TRUE(V->AddImgFileAt(pg, o, 0, files[next++], false, false));
      }
    } else {
      EXPECT_EQ(V->AutoFillFrames(files, false, nullptr, Dir.Path().string(), -1), 1);
    }
    TState s;
    s.InUse = inUse;
    V->OnImageList = nullptr;
    for (const TObjFileItem& item : V->FileDB->Items()) s.Store.emplace_back(item.ID, item.Name, item.Frame.Bytes());
    for (int32_t r = 0; r < PxPageUndo->Count; ++r) {
      s.Ring.emplace_back();
      for (int32_t o = 0; o < PxPageUndo->Ring[r].ObjCount; ++o)
        s.Ring.back().push_back(PxPageUndo->Ring[r].Objs[o].PiPs[0].ImgID);
    }
    s.RingPosition = PxPageUndo->Position;
    s.CurPage = PxDoc->CurPage;
    for (int32_t p = 0; p < PxDoc->PageCount; ++p) {
      s.Decoded.emplace_back();
      for (int32_t o = 0; o < PxDoc->Pages[p].ObjCount; ++o)
        s.Decoded.back().push_back(PiPBmp(PxDoc->Pages[p].Objs[o].PiPs[0]) != nullptr);
    }
    return s;
  };
  const TState hand = run(true), fill = run(false);
  ASSERT_EQ(hand.Store.size(), 6u) << "the two photos of the design and the four placed";
  EXPECT_EQ(fill.Store, hand.Store);
  // The photos the fill put on the page it ends on are one undo step: the
  // page as it arrived, then as filled.
  ASSERT_EQ(hand.Ring.size(), 3u);
  EXPECT_EQ(fill.Ring, (std::vector<std::vector<int32_t>>{hand.Ring.front(), hand.Ring.back()}));
  EXPECT_EQ(fill.RingPosition, 1);
  EXPECT_EQ(fill.CurPage, 2);
  EXPECT_EQ(fill.Decoded, hand.Decoded);
  EXPECT_EQ(fill.InUse, hand.InUse);
  EXPECT_EQ(hand.InUse.size(), 6u);
  EXPECT_EQ(fill.Decoded[1], std::vector<bool>{false}) << "a page left holds no decoded picture";
}
