/*
 * Checks the record layer under a document: default contents, the byte form of a page, fixed-size
 * strings, lookup tables, time conversion, checker bitmaps, bitmap handles and drag data. The
 * large records live in process-wide blocks reached through pointers such as PxDoc and PxPageUndo,
 * so the tests share them. The fixture creates them once and its tests leave them unwritten, while
 * the later suites tear them down, rebuild them on a worker or from an image, and end with the
 * blocks created again.
 */
#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/doc_patterns.h"
#include "document/doc_records.h"
#include "imaging/bitmap32.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class DocRecordsTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, not before each test, so a write to PxDoc in one test would
  // show up in the next. Tests of this fixture that need to change a record work on their own
  // copy.
  static void SetUpTestSuite() { InitializeDocRecords(); }
};

TEST_F(DocRecordsTest, FreshDocumentHasItsDefaults) {
  const TPxDocRec& doc = *PxDoc;
  EXPECT_EQ(doc.PageCount, 1);
  EXPECT_EQ(doc.CurPage, 0);
  EXPECT_EQ(+doc.SettingsRev, 5);  // unaligned field: compared by value
  EXPECT_EQ(doc.ProductType, 66);
  EXPECT_EQ(ShortStrBytes(doc.Description), "ObjViewer Document");
  EXPECT_EQ(ShortStrBytes(doc.Title), "noname.qfd");
  EXPECT_EQ(ShortStrBytes(doc.Vendor), "No Vendor");
  EXPECT_EQ(doc.ProductUnit, unInch);
  EXPECT_GE(doc.Created.Year, 2024);

  const TPxPageRec& page = doc.Pages[0];
  EXPECT_EQ(page.Attr, ppaPageSingle);
  EXPECT_EQ(ShortStrBytes(page.Name), "NoName");
  EXPECT_EQ(ShortStrBytes(page.Tag), "Page");
  EXPECT_EQ(page.Dim.Unit, unInch);
  EXPECT_FLOAT_EQ(page.Dim.Width, 6.0f);
  EXPECT_FLOAT_EQ(page.Dim.Height, 4.0f);
  EXPECT_FLOAT_EQ(page.Dim.Dpi, 300.0f);
  EXPECT_EQ(page.Margins.Unit, unmm);
  EXPECT_FLOAT_EQ(page.Margins.Left, 3.0f);
  EXPECT_FLOAT_EQ(page.Margins.Centre, 11.0f);
  EXPECT_FLOAT_EQ(page.Margins.Band, 7.0f);
  EXPECT_EQ(page.Background.Style, 1);
  EXPECT_EQ(page.Background.Color2, 0xFFFFFFu);
  EXPECT_FLOAT_EQ(page.Background.Single20, 1.0f);
  EXPECT_EQ(page.ObjCount, 0);

  // High indices show that the fill reaches deep into the nested arrays: object 149 of the page
  // and slot 70 of that object must hold the same defaults as the first ones.
  const TPxObjRec& obj = page.Objs[149];
  EXPECT_EQ(ShortStrBytes(obj.Hint), "Obj");
  EXPECT_EQ(obj.PtUnit, unInch);
  EXPECT_EQ(obj.Color, 0xFFFFFFu);
  EXPECT_FLOAT_EQ(obj.Line.Width, 0.1f);
  EXPECT_EQ(obj.TextInfo.Version, 2);
  EXPECT_EQ(ShortStrBytes(obj.TextInfo.FontName), "Arial");
  EXPECT_FLOAT_EQ(obj.TextInfo.FontHeight, 20.0f);
  EXPECT_FLOAT_EQ(obj.TextInfo.LineSpacing, 100.0f);
  const TPxPiPRec& pip = obj.PiPs[70];
  EXPECT_FLOAT_EQ(pip.PrevScale, 0.25f);
  // Both quads default to the unit square, with corners running clockwise from the top left:
  // corner 2 is at the right, so its X is 1, and corner 3 is at the bottom, so its Y is 1.
  EXPECT_FLOAT_EQ(pip.ImgQuad.P[2].X, 1.0f);
  EXPECT_FLOAT_EQ(pip.WinQuad.P[3].Y, 1.0f);
  EXPECT_EQ(+pip.Efts.Curve.P2.X, 128);
  EXPECT_EQ(+pip.Efts.Curve.P3.Y, 255);
  EXPECT_EQ(+pip.Efts.Value29, -1);

  // An empty slot has ImgID -1 and Bmp 0; an ImgID of 0 would count as filled. Adding up the
  // misfits gives one failure with a total instead of one for each slot of a hundred pages.
  int32_t notEmpty = 0;
  for (const TPxPageRec& p : doc.Pages)
    for (const TPxObjRec& o : p.Objs)
      for (const TPxPiPRec& s : o.PiPs) notEmpty += (s.ImgID != -1 || s.Bmp != 0);
  EXPECT_EQ(notEmpty, 0);
  EXPECT_EQ(ShortStrBytes(PxTplDoc->Pages[99].Name), "NoName");
  EXPECT_EQ(ShortStrBytes(PxLayoutPage->Objs[0].Hint), "Obj");
}

TEST_F(DocRecordsTest, InitObjRecKeepsIncludeImgsAndPartialInitOnlyResetsSlots) {
  TPxObjRec obj;
  // A full reset comes first so that the values set below are the sole difference from the
  // defaults.
  InitObjRec(obj, true);
  obj.Include_Imgs = 1;
  obj.Attr = paText;
  obj.PiPMax = 5;
  obj.PiPs[3].ImgID = 7;
  // With false, the slots are emptied (PiPMax 5 becomes 0, ImgID 7 becomes -1) but the object
  // keeps its kind.
  InitObjRec(obj, false);
  EXPECT_EQ(obj.Attr, paText);
  EXPECT_EQ(obj.PiPMax, 0);
  EXPECT_EQ(obj.PiPs[3].ImgID, -1);
  // With true the kind goes back to paNone as well, yet Include_Imgs keeps its 1, so a caller who
  // wants it cleared has to do that separately.
  InitObjRec(obj, true);
  EXPECT_EQ(obj.Attr, paNone);
  EXPECT_EQ(obj.Include_Imgs, 1);
}

TEST_F(DocRecordsTest, PageBytesRoundTripWithoutBitmapReferences) {
  // Memory from NewPageBuf has to go back through FreePageBuf, hence the custom deleter; it also
  // runs when the ASSERT below leaves the test early.
  std::unique_ptr<TPxPageRec, void (*)(TPxPageRec*)> page(NewPageBuf(),
                                                           [](TPxPageRec* p) { FreePageBuf(p); });
  InitPageRec(*page, true);
  page->ObjCount = 2;
  page->Objs[0].Attr = paImgM;
  page->Objs[0].PiPMax = 3;
  page->Objs[0].PiPs[2].ImgID = 12;
  page->Objs[1].TextInfo.Text = StrToPxWStr("안녕 page");
  page->Objs[1].PiPs[0].Bmp = 0x11223344;  // live references that must not reach a file
  page->Objs[1].PiPs[0].Msk = 0x55667788;
  // This object lies far beyond ObjCount, which is 2. Its reference must be dropped too, so the
  // clearing cannot stop at the objects in use.
  page->Objs[149].PiPs[70].Bmp = 9;

  testsupport::TempDir dir;
  std::vector<uint8_t> bytes(sizeof(TPxPageRec));
  WritePageRecBytes(*page, bytes.data());
  // The string is built from an iterator range because the record is full of zero bytes, at which
  // a C string would end.
  testsupport::WriteFileBytes(dir / "page.bin", std::string(bytes.begin(), bytes.end()));
  std::string back = testsupport::ReadFileBytes(dir / "page.bin");
  ASSERT_EQ(back.size(), sizeof(TPxPageRec));

  std::unique_ptr<TPxPageRec, void (*)(TPxPageRec*)> read(NewPageBuf(),
                                                           [](TPxPageRec* p) { FreePageBuf(p); });
  ReadPageRecBytes(reinterpret_cast<const uint8_t*>(back.data()), *read);
  // Bitmap handles mean something just within the running process, so they come back as 0, while
  // ImgID 12 and the text survive.
  EXPECT_EQ(read->Objs[1].PiPs[0].Bmp, 0u);
  EXPECT_EQ(read->Objs[1].PiPs[0].Msk, 0u);
  EXPECT_EQ(read->Objs[149].PiPs[70].Bmp, 0u);
  EXPECT_EQ(read->Objs[0].PiPs[2].ImgID, 12);
  EXPECT_EQ(PxWStrToStr(read->Objs[1].TextInfo.Text), "안녕 page");

  // Everything except the two references is the same byte image.
  page->Objs[1].PiPs[0].Bmp = 0;
  page->Objs[1].PiPs[0].Msk = 0;
  page->Objs[149].PiPs[70].Bmp = 0;
  // A comparison of the whole record also covers what no field check above looks at, such as
  // unused objects and the rest of each text buffer.
  EXPECT_EQ(std::memcmp(page.get(), read.get(), sizeof(TPxPageRec)), 0);
}

TEST(DocStrings, WideTextCountsCodeUnitsAndNeverSplitsAPair) {
  TPxWStr w = StrToPxWStr("가나😀");
  EXPECT_EQ(w.Len, 4);  // two BMP characters and one surrogate pair
  EXPECT_EQ(w.Text[0], u'가');
  // The emoji is U+1F600: less 0x10000 that is 0xF600, whose upper ten bits are 0x3D, giving the
  // high surrogate 0xD83D. Its low half sits at index 3, so the terminator is at 4.
  EXPECT_EQ(w.Text[2], char16_t(0xD83D));
  EXPECT_EQ(w.Text[4], u'\0');

  std::u16string longText(1023, u'a');
  longText += u"😀tail";  // the pair would straddle the 1,024-unit edge
  TPxWStr cut = StrToPxWStr(std::u16string_view(longText));
  // Units 0 to 1022 hold the letters and the pair would take 1023 and 1024. Just its first half
  // would fit, so the whole pair is dropped and the length is 1,023, one short of the limit.
  EXPECT_EQ(cut.Len, 1023);
  EXPECT_EQ(PxWStrToU16(cut), std::u16string(1023, u'a'));

  std::u16string exact(1100, u'b');
  // With no pair at the edge, all 1,024 units are used.
  EXPECT_EQ(StrToPxWStr(std::u16string_view(exact)).Len, 1024);

  TPxWStr fromFile{};
  fromFile.Len = 60000;  // a length from a damaged file
  // The text buffer is all zeros here, so a size of 1,024 shows that the reader clamps Len to the
  // buffer and does not stop at the first zero.
  EXPECT_EQ(PxWStrToU16(fromFile).size(), 1024u);

  // Each byte is widened to one unit without decoding. In the Korean code page C7 D1 is a single
  // character, but here it must stay two units, 0xC7 and 0xD1.
  TPxWStr old = ShortStrToPxWStr(std::string("A\xC7\xD1", 3));
  ASSERT_EQ(old.Len, 3);
  EXPECT_EQ(old.Text[1], char16_t(0xC7));
  EXPECT_EQ(old.Text[2], char16_t(0xD1));
}

TEST(DocStrings, ShortStringsClampAndCutOnCharacters) {
  TShortStr<32> s{};
  s.Len = 200;  // larger than the field, as damaged files have it
  std::memset(s.Data, 'x', sizeof(s.Data));
  EXPECT_EQ(ShortStrBytes(s).size(), 32u);

  // The lengths are bytes in the field, where a Korean character takes two, not the three it has
  // in UTF-8. So 16 of them fill 32 bytes exactly, and the last case is 2 + 2 + 1 + 2 = 7.
  struct {
    std::string text;
    size_t bytes;
  } cases[] = {
      {std::string(40, 'a'), 32},
      {"가나다라마바사아자차카타파하가나다", 32},    // 17 Korean characters = 34 bytes
      {"a가나다라마바사아자차카타파하가나다", 31},   // the 16th character would need bytes 32..33
      {"짧은 글", 7},
  };
  for (const auto& c : cases) {
    SetShortStrText(s, c.text);
    EXPECT_EQ(s.Len, c.bytes) << c.text;
    std::string back = ShortStrText(s);
    // What is read back must be a prefix of the input; half a character left at the cut would
    // break the match.
    EXPECT_EQ(c.text.compare(0, back.size(), back), 0) << back;
  }
}

TEST(DocTables, ProductTypesAttrsAndShapes) {
  struct {
    uint8_t type;
    const char* name;
  } names[] = {{0, "AlbumCS"}, {33, "RingCal"}, {34, "Reser07"}, {38, "Resrv11"},
               {48, "Resrv21"}, {58, "Resrv31"}, {64, "Reser37"}, {66, "UnKnown"},
               {69, "CloseWn"}, {70, "CloseWn"}, {255, "CloseWn"}};
  for (const auto& c : names) EXPECT_EQ(ProductTypeName(c.type), c.name) << int(c.type);
  // A type number is used directly as a row index, so rows must stay in type order; inserting one
  // in the middle would shift all that follow.
  for (int i = 0; i < PxProductTypeCount; ++i) EXPECT_EQ(PxProductTypes[i].Type, i);
  // Text numbers do not simply follow the row. They run from 621 at row 0 to 654 at row 33, rows
  // 34 and 37 share 655, and row 38 drops back to 649, so a number cannot be worked out from the
  // row alone.
  struct {
    int row;
    int32_t text;
  } texts[] = {{0, 621}, {33, 654}, {34, 655}, {37, 655}, {38, 649}, {43, 654},
               {44, 655}, {53, 654}, {63, 654}, {64, 655}, {65, 656}, {69, 660}};
  for (const auto& c : texts) EXPECT_EQ(PxProductTypes[c.row].TextNo, c.text) << c.row;

  EXPECT_STREQ(GetAttrRec(paText).DisplayName, "Text");
  EXPECT_STREQ(GetAttrRec(paImgB).ShortName, "Back");
  // A reserved kind gets the record of paNone, so the Attr in the result can differ from the one
  // asked for.
  EXPECT_EQ(GetAttrRec(paReserved5).Attr, paNone);
  EXPECT_STREQ(PxShapeRecs[9].Name, "HelpCircle");
  // In both rows checked the number in the name is five ahead of the index: 4 gives 009 and 17
  // gives 022.
  EXPECT_STREQ(PxMaskNames[4], "Mask009");
  EXPECT_STREQ(PxMaskNames[17], "Mask022");
}

TEST(DocTime, DateTimeToPxTime) {
  struct {
    double dt;
    TPxDateTime want;
  } cases[] = {
      {45000.75, {2023, 3, 15, 18, 0, 0, 0}},
      {0.0, {1899, 12, 30, 0, 0, 0, 0}},
      {-1.25, {1899, 12, 29, 6, 0, 0, 0}},
      {36526.0 + 59.0 / 86400.0, {2000, 1, 1, 0, 0, 59, 0}},
      {36585.5, {2000, 2, 29, 12, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    TPxDateTime t = DateTimeToPxTime(c.dt);
    // Comparing bytes also checks the last value, after the seconds. The whole part of dt counts
    // days from 30 December 1899 and the fraction runs forward within the day: 0.75 is 18:00, and
    // -1.25 is one day back plus a quarter, so 06:00 on the 29th. The 59-second case is not exact
    // in binary, and cutting instead of rounding could yield 58.
    EXPECT_EQ(std::memcmp(&t, &c.want, sizeof(t)), 0)
        << c.dt << " -> " << t.Year << "-" << int(t.Month) << "-" << int(t.Day) << " "
        << int(t.Hour) << ":" << int(t.Minute) << ":" << int(t.Second);
  }
}

TEST_F(DocRecordsTest, CheckerPatterns) {
  struct {
    const TBitmap32& bmp;
    int size, cell;
    uint32_t dark;
  } cases[] = {{PxCheckerPattern(), 64, 8, 0xFFCFCFCF},
               {PxFineCheckerPattern(), 24, 3, 0xFFCFCFCF},
               {PxWhitePattern(), 64, 8, 0xFFFFFFFF}};
  for (const auto& c : cases) {
    // The sizes are asserted before any pixel is read, because the positions below are derived
    // from them.
    ASSERT_EQ(c.bmp.Width(), c.size);
    ASSERT_EQ(c.bmp.Height(), c.size);
    EXPECT_EQ(c.bmp.Pixel(0, 0), c.dark);
    EXPECT_EQ(c.bmp.Pixel(c.cell, 0), 0xFFFFFFFFu);
    EXPECT_EQ(c.bmp.Pixel(c.cell, c.cell), c.dark);
    // Both sizes hold eight cells a row (64 / 8 and 24 / 3). The last cell is therefore white next
    // to the dark first one, and the pattern joins up when tiled.
    EXPECT_EQ(c.bmp.Pixel(c.size - 1, 0), 0xFFFFFFFFu);
  }
}

TEST(DocBitmaps, HandlesAreNeverReusedAndStaleOnesFindNothing) {
  // Other tests may have left bitmaps registered, so the count is compared with its starting value
  // and not with 0.
  size_t before = PxBitmapCount();
  TPxBitmapHandle a = PxAddBitmap(std::make_shared<TBitmap32>(2, 2));
  TPxBitmapHandle b = PxAddBitmap(std::make_shared<TBitmap32>(3, 1));
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  // Zero is the handle for no bitmap; adding a null pointer yields it and registers nothing that
  // would need freeing.
  EXPECT_EQ(PxAddBitmap(nullptr), 0u);
  ASSERT_NE(PxBitmap(b), nullptr);
  EXPECT_EQ(PxBitmap(b)->Width(), 3);
  PxFreeBitmap(a);
  EXPECT_EQ(PxBitmap(a), nullptr);
  PxFreeBitmap(a);  // a second free of a forgotten copy is harmless
  TPxBitmapHandle c = PxAddBitmap(std::make_shared<TBitmap32>(1, 1));
  // Handle a was freed just before, so a store that recycled numbers could hand it out again, and
  // a record still holding a would then show a different picture.
  EXPECT_NE(c, a);
  PxFreeBitmap(b);
  PxFreeBitmap(c);
  EXPECT_EQ(PxBitmapCount(), before);
}

}  // namespace

TEST(DragInfo, SetDragInfoLeavesNameItemsAndPicture) {
  TDragInfo info;
  info.Text = "IL_03_Text";
  info.Items = {"/photos/a.jpg", "/photos/b.jpg"};
  auto picture = std::make_shared<TBitmap32>(8, 6);
  info.Picture = picture;  // shared with the drag component, not copied
  // Just Kind and Value are set; the other fields must come through as they were filled in above.
  SetDragInfo(info, "Img", 100);
  EXPECT_EQ(info.Kind, "Img");
  EXPECT_EQ(info.Value, 100);
  EXPECT_EQ(info.Text, "IL_03_Text");
  EXPECT_EQ(info.Items, (std::vector<std::string>{"/photos/a.jpg", "/photos/b.jpg"}));
  EXPECT_EQ(info.Picture.get(), picture.get());
}

namespace {

// The blocks made on the worker hold the same bytes as those made at once
// (apart from the creation time); they stay unpublished until the first use
// of a pointer, which joins the worker.
TEST(DocRecordsLater, TheFirstUseJoinsAndSeesTheSameRecords) {
  // Earlier tests have created the blocks, so they are torn down first to make the pending state
  // observable.
  FinalizeDocRecords();
  InitializeDocRecordsLater();
  EXPECT_TRUE(DocRecordsPending());
  // Published looks at the pointer without waiting, whereas the arrow and Get join the worker.
  // Using either of those here would end the very state being tested.
  EXPECT_EQ(PxDoc.Published(), nullptr);
  EXPECT_EQ(PxPageUndo.Published(), nullptr);
  const int32_t count = PxPageUndo->Count;  // the first use
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(DocRecordsPending());
  // Using PxPageUndo once publishes the other blocks too.
  ASSERT_NE(PxDoc.Published(), nullptr);
  ASSERT_NE(PxLayoutPage.Published(), nullptr);

  // Zeroed memory gives bytes that the fill leaves alone, padding included, a fixed value, which
  // memcmp needs.
  auto* doc = static_cast<TPxDocRec*>(std::calloc(1, sizeof(TPxDocRec)));
  ASSERT_NE(doc, nullptr);
  InitDocRec(*doc);
  for (const TPxDocRec* made : {PxDoc.Get(), PxTplDoc.Get()}) {
    // The two times depend on when a block was made, so they are copied over before the
    // comparison.
    doc->Created = made->Created;
    doc->Modified = made->Modified;
    EXPECT_EQ(std::memcmp(doc, made, sizeof(TPxDocRec)), 0);
  }
  std::free(doc);
  auto* page = static_cast<TPxPageRec*>(std::calloc(1, sizeof(TPxPageRec)));
  ASSERT_NE(page, nullptr);
  InitPageRec(*page, true);
  for (const TPxPageRec* made : {PxPageBuf.Get(), PxObjTplPage.Get(), PxLayoutPage.Get(),
                                 &PxPageUndo->Ring[0], &PxPageUndo->Ring[2], &PxPageUndo->Scratch})
    EXPECT_EQ(std::memcmp(page, made, sizeof(TPxPageRec)), 0);
  std::free(page);
}

// Without records asked for, a use finds none and makes none.
TEST(DocRecordsLater, AUseWithoutRecordsMakesNone) {
  FinalizeDocRecords();
  EXPECT_EQ(PxDoc.Get(), nullptr);
  EXPECT_FALSE(DocRecordsPending());
  EXPECT_EQ(PxDoc.Published(), nullptr);
  // Puts the blocks back for tests that run after this one.
  InitializeDocRecords();
  EXPECT_NE(PxDoc.Published(), nullptr);
}

// The blocks mapped from the record image read as a full fill; what is
// written to one block stays in it; InitDocRec brings a written document
// back to its defaults; without the image the blocks are filled in full.
TEST(DocRecordImage, BlocksReadAsAFullFillAndKeepWritesToThemselves) {
  auto* ref = static_cast<TPxDocRec*>(std::calloc(1, sizeof(TPxDocRec)));
  ASSERT_NE(ref, nullptr);
  InitDocRec(*ref);
  // A page inside a document is filled like a page on its own, so page 0 of the reference also
  // serves to check the separate page blocks.
  const TPxPageRec& refPage = ref->Pages[0];
  auto sameDoc = [&](const TPxDocRec* doc) {
    ref->Created = doc->Created;
    ref->Modified = doc->Modified;
    return std::memcmp(ref, doc, sizeof(TPxDocRec)) == 0;
  };
  auto samePage = [&](const TPxPageRec* page) { return std::memcmp(&refPage, page, sizeof(TPxPageRec)) == 0; };

  for (bool image : {true, false}) {
    SCOPED_TRACE(image ? "image" : "filled");
    FinalizeDocRecords();
    // The switch is set between tearing down and creating, since it decides how the new blocks
    // come about.
    SetDocRecordImageAllowed(image);
    InitializeDocRecords();
    for (const void* block : {static_cast<const void*>(PxDoc.Get()), static_cast<const void*>(PxTplDoc.Get()),
                              static_cast<const void*>(PxPageBuf.Get()), static_cast<const void*>(PxObjTplPage.Get()),
                              static_cast<const void*>(PxLayoutPage.Get()), static_cast<const void*>(PxPageUndo.Get())})
      EXPECT_EQ(DocRecordBlockShared(block), image);

    // The writes are spread over distant pages and three different blocks, so that any leak into
    // another block, or into a neighbouring page, shows up below.
    PxDoc->Pages[57].Objs[3].PiPs[9].ImgID = 7;
    PxDoc->Pages[99].Objs[149].PiPs[70].Msk = 9;
    PxDoc->Pages[0].ObjCount = 4;
    PxPageBuf->Objs[0].Attr = paImgS;
    PxPageUndo->Count = 2;
    PxPageUndo->Ring[2].ObjCount = 3;
    EXPECT_TRUE(sameDoc(PxTplDoc.Get()));
    for (const TPxPageRec* page : {PxObjTplPage.Get(), PxLayoutPage.Get(), &PxPageUndo->Scratch,
                                   &PxPageUndo->Ring[0], &PxPageUndo->Ring[1]})
      EXPECT_TRUE(samePage(page));
    EXPECT_EQ(PxDoc->Pages[57].Objs[3].PiPs[9].ImgID, 7);
    EXPECT_TRUE(samePage(&PxDoc->Pages[58]));  // read only
    const TRecordChanges changes(PxDoc.Get(), sizeof(TPxDocRec));
    EXPECT_TRUE(changes.Any(&PxDoc->Pages[57].Objs[3].PiPs[9], sizeof(TPxPiPRec)));
    EXPECT_TRUE(changes.Any(&PxDoc->Pages[99].Objs[149], sizeof(TPxObjRec)));
    // With the image, pages that were not written can be told apart from written ones. A block
    // filled in full has no such record and reports a change for any range.
    EXPECT_EQ(changes.Any(&PxDoc->Pages[58], sizeof(TPxPageRec)), !image);
    // Object 60 shares page 57 with the written slot but lies far from it, so changes are tracked
    // more finely than by page.
    EXPECT_EQ(changes.Any(&PxDoc->Pages[57].Objs[60], sizeof(TPxObjRec)), !image);
    EXPECT_EQ(PxPageBuf->Objs[0].Attr, paImgS);
    EXPECT_EQ(PxPageUndo->Ring[2].ObjCount, 3);

    InitDocRec(*PxDoc);
    EXPECT_TRUE(sameDoc(PxDoc.Get()));
    EXPECT_EQ(PxPageBuf->Objs[0].Attr, paImgS);
  }
  // Leaves the image allowed and the blocks created, whichever round ran last.
  SetDocRecordImageAllowed(true);
  FinalizeDocRecords();
  InitializeDocRecords();
  std::free(ref);
}

}  // namespace
