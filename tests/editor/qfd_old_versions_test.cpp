/*
 * Drives the readers of the older document layouts. Shape and Sample describe one common document,
 * BuildOldFile or BuildOldPage turns it into bytes of a chosen layout, and the expected values in
 * the tests trace back to those two descriptions. Most cases go through TLoad, which writes the
 * bytes to a temporary file, calls LoadQfdFile and keeps what came out for checking. Page blocks
 * of odd length or with oversized counts go straight to the ConvertPage functions, and the last
 * test reads headers from a stream in memory.
 */
#include "editor/qfd_old_versions.h"
#include "editor/qfd_file.h"

#include "tests/editor/qfd_old_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace oldqfd;
using Bytes = std::vector<uint8_t>;
using testsupport::TempDir;

struct TDocDeleter {
  void operator()(TPxDocRec* d) const { delete d; }
};

// A thumbnail strip that offers no bitmap and notes the page names in the order they were added,
// so a test can count the pages passed to it.
class TStrip final : public IQfdThumbs {
public:
  std::vector<std::string> Names;
  bool GetPageBitmap(int32_t, TBitmap32&) override { return false; }
  void AddPage(int32_t, const std::string& name, const TBitmap32&, TFPoint, TPxPageAttr) override {
    Names.push_back(name);
  }
};

// The complete outcome of one load. The cases build a new TLoad for each file, so pictures, boxes
// and names of an earlier load cannot satisfy a later check.
struct TLoad {
  std::unique_ptr<TPxDocRec, TDocDeleter> Doc{new TPxDocRec};
  TObjFileDB Store{nullptr};
  TStrip Strip;
  TBitmap32 Preview;
  std::vector<std::string> Boxes;  // "no:text"
  uint8_t ProductType = 0;

  // The record is initialised here, before Load, so a test can put a marker in it, such as
  // PageCount = 7, and see afterwards whether a refused file left it alone.
  TLoad() { InitDocRec(*Doc); }
  bool Load(const TempDir& dir, const Bytes& file, int mode = 0) {
    const auto path = dir / "old.qfd";
    testsupport::WriteFileBytes(path, std::string(file.begin(), file.end()));
    TQfdEnv env;
    // Wording is kept for boxes with number 0; a numbered box is noted by its number alone, so box
    // 534 is stored as "534:" and a changed message text does not break the test.
    env.Message = [this](int32_t no, const std::string& text, const std::string&) {
      Boxes.push_back(std::to_string(no) + ":" + (no ? std::string() : text));
    };
    return LoadQfdFile(path.string(), *Doc, Store, mode, ProductType, nullptr, &Strip, &Preview, env);
  }
};

// Fields get values that differ from the TObjDesc and TSlotDesc defaults where possible, so a
// value read from a wrong offset or left at its default shows up.
TObjDesc Shape() {
  TObjDesc o;
  o.Attr = 3;
  o.Name = "Star";
  o.Pts = {{1, 2}, {3, 4.5f}, {-6, 7}};
  o.CtrlPt = {2, 3};
  o.Angle = 30;
  o.Color = 0x00112233;
  o.Text = "Hello";
  // This is the index of the last slot, not a count: 1 goes with the two slots filled below.
  o.PiPMax = 1;
  TSlotDesc s;
  s.ImgID = 4;
  s.Img[2] = {10, 20};
  s.Win[1] = {5, 6};
  s.AutoRetouch = 1;
  s.ColorMode = 2;
  s.BalanceR = -3;
  s.BalanceG = 4;
  s.BalanceB = 5;
  s.Value29 = 77;
  s.Sharpen = 1;
  // The second slot is a copy that differs in its picture number, so 4 and 9 tell which slot was
  // read.
  TSlotDesc second = s;
  second.ImgID = 9;
  o.Slots = {s, second};
  return o;
}

// Two pages that differ in name, and two pictures whose IDs 4 and 9 are those used by the slots of
// Shape. Picture 9 has a mask as well, picture 4 has none.
TDocDesc Sample(TOldVer ver) {
  TDocDesc d;
  d.Ver = ver;
  TPageDesc p;
  p.Name = "First";
  p.Kind = 2;
  p.Objs = {Shape()};
  TPageDesc q = p;
  q.Name = "Second";
  d.Pages = {p, q};
  d.Pictures = {{4, "a.jpg", {}, Bytes(500, 0x31)}, {9, "b.png", Bytes(320, 0x22), Bytes(100, 0x44)}};
  return d;
}

TEST(QfdOldVersions, EveryVersionLoadsWithItsOutcome) {
  TempDir dir;
  struct Case {
    TOldVer ver;
    bool result;
    bool converted;
    const char* notice;  // box per page, "" for none
  } cases[] = {
      {ov06, false, true, ""},   {ov08, false, false, "QFD v0.8 Found."},
      {ov10, false, true, ""},   {ov12, true, false, "QFD v1.6 Found."},
      {ov14, true, false, "QFD v1.6 Found."}, {ov16, true, false, "QFD v1.6 Found."},
      {ov18, true, false, "QFD v1.6 Found."}, {ov20, true, false, "QFD v2.0 Found."},
      {ov22, true, true, ""},    {ov24, true, true, ""},
      {ov26a, true, true, ""},   {ov26b, true, true, ""},
      {ov30, true, true, ""},
  };
  // The result and the conversion are separate matters: ov10 gives False although its pages are
  // converted, while ov12 gives True and leaves them empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ver));
    TLoad l;
    EXPECT_EQ(l.Load(dir, BuildOldFile(Sample(c.ver))), c.result);
    std::vector<std::string> boxes;
    // The sample has two pages and the notice comes once per page, hence the same box twice.
    if (*c.notice) boxes = {std::string("0:") + c.notice, std::string("0:") + c.notice};
    EXPECT_EQ(l.Boxes, boxes);
    // Header, settings and pictures load in every version.
    ASSERT_EQ(l.Doc->PageCount, 2);
    EXPECT_EQ(ShortStrBytes(l.Doc->Designer), "Studio");
    EXPECT_EQ(+l.Doc->SettingsRev, c.ver <= ov18 ? 5 : 9);  // packed field: compared by value
    EXPECT_EQ(l.Strip.Names.size(), 2u);
    const TObjFileItem* b = l.Store.Item(9);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Mask, Bytes(320, 0x22));  // inverted head restored (v0.6: stored plain)
    EXPECT_EQ(b->Frame, Bytes(100, 0x44));
    // One more than the highest picture ID in the sample, 9.
    EXPECT_EQ(l.Store.Counter(), 10);
    EXPECT_EQ(l.Preview.Width(), c.ver == ov06 ? 0 : 4);

    // Looking at the second page also tests the step over the first: a block length misread there
    // would spoil this one.
    const TPxPageRec& page = l.Doc->Pages[1];
    // For layouts that are recognised but not converted, the page count is right and the pages
    // themselves stay blank.
    if (!c.converted) {
      EXPECT_EQ(page.ObjCount, 0);
      EXPECT_EQ(page.Name.Len, 0);
      continue;
    }
    EXPECT_EQ(ShortStrBytes(page.Name), "Second");
    // The sample asks for kind 2 and 200 dpi. The two early layouts come out as single pages at
    // 300 dpi instead; the kind is stored from v2.2 on.
    EXPECT_EQ(page.Attr, c.ver <= ov10 ? ppaPageSingle : ppaPageDouble);
    EXPECT_FLOAT_EQ(page.Dim.Width, 6.0f);
    EXPECT_FLOAT_EQ(page.Dim.Dpi, c.ver <= ov10 ? 300.0f : 200.0f);
    ASSERT_EQ(page.ObjCount, 1);
    const TPxObjRec& o = page.Objs[0];
    EXPECT_EQ(o.Attr, paPoly3);
    EXPECT_EQ(ShortStrBytes(o.Name), "Star");
    EXPECT_EQ(o.Layer, 1);
    // TObjDesc has no field for Lock, Include_Imgs or Visible, so these expectations cannot be
    // changed through Shape.
    EXPECT_EQ(o.Lock, plLockRZ);
    EXPECT_EQ(o.PtUnit, unInch);
    EXPECT_EQ(o.Include_Imgs, 1);
    EXPECT_EQ(o.Visible, 1);
    EXPECT_FLOAT_EQ(o.CtrlPt.Y, 3.0f);
    EXPECT_FLOAT_EQ(o.Angle, 30.0f);
    EXPECT_EQ(o.Color, 0x00112233u);
    ASSERT_EQ(o.PtsCnt, 3);
    EXPECT_FLOAT_EQ(o.Pts[1].Y, 4.5f);
    EXPECT_EQ(o.Line.Show, 1);
    EXPECT_EQ(PxWStrToStr(o.TextInfo.Text), "Hello");
    EXPECT_EQ(ShortStrBytes(o.TextInfo.FontName), "Arial");
    EXPECT_FLOAT_EQ(o.TextInfo.FontHeight, 20.0f);
    EXPECT_EQ(o.PiPMax, 1);
    EXPECT_EQ(o.PiPs[0].ImgID, 4);
    EXPECT_EQ(o.PiPs[1].ImgID, 9);  // the slot at PiPMax is kept too
    EXPECT_FLOAT_EQ(o.PiPs[0].ImgQuad.P[2].Y, 20.0f);
    EXPECT_FLOAT_EQ(o.PiPs[0].WinQuad.P[1].X, 5.0f);
    EXPECT_EQ(o.PiPs[0].Efts.AutoRetouch, 1);
    EXPECT_EQ(+o.PiPs[0].Efts.Value29, 77);  // packed fields: compared by value
    EXPECT_EQ(o.PiPs[0].Bmp, 0u);
    if (c.ver == ov06) {
      EXPECT_EQ(o.PiPs[0].Efts.ColorMode, 0);  // not in this layout: defaults
      EXPECT_EQ(+o.PiPs[0].Efts.Curve.P2.X, 128);
      // A slot far past the two described ones must read as holding no picture, which is -1 and
      // not 0, since 0 is a valid picture number.
      EXPECT_EQ(o.PiPs[65].ImgID, -1);
    } else {
      EXPECT_EQ(o.PiPs[0].Efts.ColorMode, 2);
      EXPECT_EQ(o.PiPs[0].Efts.BalanceR, -3);
      EXPECT_EQ(o.PiPs[0].Efts.BalanceB, 5);
    }
    if (c.ver <= ov10) {
      // Built text block.
      EXPECT_EQ(o.TextInfo.Version, 2);
      EXPECT_EQ(o.TextInfo.TextAlign, ptaLeft);
      EXPECT_FLOAT_EQ(o.TextInfo.CharScale, 100.0f);
      // 128 is the default, as seen for ov06 above. The 140 differs from it and so shows that the
      // v1.0 reader takes the curve from the file.
      EXPECT_EQ(+o.PiPs[0].Efts.Curve.P2.Y, c.ver == ov10 ? 140 : 128);
    } else {
      // Copied text block.
      EXPECT_EQ(o.TextInfo.TextAlign, ptaCenter);
      EXPECT_FLOAT_EQ(o.TextInfo.LineSpacing, 110.0f);
      EXPECT_EQ(o.PiPs[0].Efts.Sharpen, 1);
    }
  }
}

// Sample sets a vendor for every layout, but it is expected back from ov18 on; the earlier ones
// must leave the field empty. The unit renumbering swaps 0 and 2 and keeps 1, and it has ended by
// ov18, where a stored 0 stays 0.
TEST(QfdOldVersions, HeaderFieldsPerLayout) {
  TempDir dir;
  struct Case {
    TOldVer ver;
    uint8_t productType;
    const char* productNo;
    uint8_t unitStored, unitLoaded;
    const char* vendor;
  } cases[] = {
      {ov10, 21, "PN-7", 0, 0, ""},
      {ov12, 21, "PN-7", 0, 2, ""},  // 1.2 .. 1.6 numbered inch 0 and pixel 2
      {ov16, 21, "PN-7", 2, 0, ""},
      {ov16, 21, "PN-7", 1, 1, ""},
      {ov18, 21, "PN-7", 0, 0, "Old Vendor"},
      {ov22, 21, "PN-7", 0, 0, "Old Vendor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ver));
    TDocDesc d = Sample(c.ver);
    d.ProductUnit = c.unitStored;
    TLoad l;
    // The result is not checked, because ov10 gives False and still fills in the header fields
    // compared below.
    l.Load(dir, BuildOldFile(d));
    EXPECT_EQ(l.ProductType, c.productType);
    EXPECT_EQ(l.Doc->ProductType, c.productType);
    EXPECT_EQ(ShortStrBytes(l.Doc->ProductNo), c.productNo);
    if (c.ver < ov22) {
      EXPECT_EQ(l.Doc->ProductUnit, c.unitLoaded);
      EXPECT_EQ(+l.Doc->ProductWidth, 8);
      EXPECT_EQ(ShortStrBytes(l.Doc->Title), "");  // header copies start from zero
    }
    EXPECT_EQ(ShortStrBytes(l.Doc->Vendor), c.vendor);
  }
}

// Both v2.6 variants carry the same version, so the length of the page block decides how its head
// is read. The ov26b head brings margins and a background style; the ov26a head brings one colour,
// and the rest must come from PxDefMargins and PxDefBackground.
TEST(QfdOldVersions, Version26HeadsByBlockLength) {
  TempDir dir;
  TLoad margins, colour;
  margins.Load(dir, BuildOldFile(Sample(ov26b)));
  colour.Load(dir, BuildOldFile(Sample(ov26a)));
  const TPxPageRec& m = margins.Doc->Pages[0];
  EXPECT_FLOAT_EQ(m.Margins.Left, 5.0f);
  EXPECT_EQ(m.Margins.Unit, unmm);
  EXPECT_EQ(m.Background.Style, 2);
  EXPECT_EQ(m.Background.Color1, 0x00336699u);
  const TPxPageRec& c = colour.Doc->Pages[0];
  EXPECT_FLOAT_EQ(c.Margins.Left, PxDefMargins.Left);
  EXPECT_EQ(c.Background.Style, PxDefBackground.Style);
  EXPECT_EQ(c.Background.Color1, 0x00336699u);
  EXPECT_EQ(c.Background.Color2, PxDefBackground.Color2);
  // A v2.6 block of neither length stays empty.
  Bytes odd = BuildOldPage(ov26a, Sample(ov26a).Pages[0]);
  // A single extra byte is enough to make the length match neither variant.
  odd.push_back(0);
  // Up to FreePageBuf the checks are EXPECT ones. An ASSERT would leave the test early and leak
  // the buffer.
  TPxPageRec* page = NewPageBuf();
  ConvertPage26(odd, *page);
  EXPECT_EQ(page->ObjCount, 0);
  EXPECT_EQ(page->Name.Len, 0);
  FreePageBuf(page);
}

TEST(QfdOldVersions, EarlyTextsAndCountsFromFiles) {
  TPageDesc p;
  TObjDesc o = Shape();
  // The 7 counts c, a, f, E9, the blank, 80 and FF. Byte 80 has to become U+0080 and not a
  // character of some code page.
  o.Text = std::string("caf\xE9 \x80\xFF", 7);  // one code unit per byte
  o.FontName = "Gulim";
  o.FontHeight = 14.5f;
  o.PiPMax = 500;
  p.Objs = {o};
  // The page holds one object but claims 9999. The count must be cut to what the layout can hold,
  // 51 here and 150 for v3.0, and PiPMax 500 to 70.
  p.ObjCount = 9999;
  TPxPageRec* page = NewPageBuf();
  ConvertPage06(BuildOldPage(ov06, p), *page);
  EXPECT_EQ(page->ObjCount, 51);
  const TPxObjRec& obj = page->Objs[0];
  EXPECT_EQ(PxWStrToU16(obj.TextInfo.Text), std::u16string(u"caf\u00E9 \u0080\u00FF"));
  EXPECT_EQ(ShortStrBytes(obj.TextInfo.FontName), "Gulim");
  EXPECT_FLOAT_EQ(obj.TextInfo.FontHeight, 14.5f);
  EXPECT_EQ(obj.PiPMax, 70);

  p.ObjCount = 9999;
  // A reserved page text in the file (+67, string[48]) does not survive.
  Bytes raw30 = BuildOldPage(ov30, p);
  // The length byte comes first, so the five letters go in from offset 68.
  raw30[67] = 5;
  std::memcpy(&raw30[68], "hello", 5);
  ConvertPage30(raw30, *page);
  EXPECT_EQ(page->Reserved.Len, 0);
  EXPECT_EQ(page->Reserved.Data[0], 0);
  EXPECT_EQ(page->ObjCount, 150);
  EXPECT_EQ(page->Objs[0].PiPMax, 70);
  EXPECT_EQ(page->Objs[0].PiPs[0].Bmp, 0u);
  // A block of another length leaves the page empty.
  ConvertPage10(Bytes(1000, 1), *page);
  // The buffer still held 150 objects from the conversion above, so a zero here means that a
  // refused block also clears old contents.
  EXPECT_EQ(page->ObjCount, 0);
  FreePageBuf(page);
}

TEST(QfdOldVersions, StorageVariantsAndFailures) {
  TempDir dir;
  // Pages stored uncompressed or run-length encoded convert like LZHUF ones.
  for (uint8_t compression : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(int(compression));
    TDocDesc d = Sample(ov24);
    d.Compression = compression;
    TLoad l;
    EXPECT_TRUE(l.Load(dir, BuildOldFile(d)));
    EXPECT_EQ(l.Doc->Pages[0].ObjCount, 1);
    EXPECT_EQ(l.Doc->Pages[0].Objs[0].PiPs[1].ImgID, 9);
  }
  // Version 2.0 without its trailer is not read at all.
  TDocDesc noTrailer = Sample(ov20);
  noTrailer.Trailer = false;
  TLoad v20;
  // A marker: 7 is not the page count of the sample, so finding it again proves that the document
  // was not touched.
  v20.Doc->PageCount = 7;
  EXPECT_FALSE(v20.Load(dir, BuildOldFile(noTrailer)));
  EXPECT_TRUE(v20.Boxes.empty());
  EXPECT_EQ(v20.Doc->PageCount, 7);
  // Other versions load without it and give False.
  TDocDesc v30 = Sample(ov30);
  v30.Trailer = false;
  TLoad l30;
  EXPECT_FALSE(l30.Load(dir, BuildOldFile(v30)));
  EXPECT_EQ(l30.Doc->PageCount, 2);
  // Cut inside a page: refused, nothing changes.
  Bytes cut = BuildOldFile(Sample(ov22));
  // Half of the length falls within the page data, before the file is complete.
  cut.resize(cut.size() / 2);
  TLoad bad;
  bad.Doc->PageCount = 7;
  EXPECT_FALSE(bad.Load(dir, cut));
  EXPECT_EQ(bad.Boxes, std::vector<std::string>{"534:"});
  EXPECT_EQ(bad.Doc->PageCount, 7);
  // Load mode 1 drops covers in the older readers too.
  TDocDesc covers = Sample(ov22);
  covers.Pages[0].Kind = ppaCoverSingle;
  TLoad m1;
  m1.Load(dir, BuildOldFile(covers), 1);
  // The first page was turned into a cover, so "Second" moves up to index 0.
  EXPECT_EQ(m1.Doc->PageCount, 1);
  EXPECT_EQ(ShortStrBytes(m1.Doc->Pages[0].Name), "Second");
}

TEST(QfdOldVersions, HeaderTwinsForThePageImport) {
  const Bytes file = BuildOldFile(Sample(ov20));
  TBytesViewStream s(file.data(), file.size());
  int32_t pages = 0, pictures = 0;
  // The start values 0 and 9 differ from the expected 21 and 2, so those can only come from the
  // call.
  uint8_t info[21], settings[389], productType = 0, compression = 9;
  ASSERT_TRUE(ReadQfdInfo20(s, pages, info, productType, settings, compression, pictures));
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(pictures, 2);
  EXPECT_EQ(compression, 2);
  EXPECT_EQ(productType, 21);
  EXPECT_EQ(info[0], 21);
  // Byte 0 is the product type and byte 1 the length of the product number, so its letters start
  // at 2. The settings open with a length byte too, hence the + 1 below.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info + 2), 4), "PN-7");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(settings + 1), 6), "Studio");

  const Bytes f26 = BuildOldFile(Sample(ov26a));
  TBytesViewStream s26(f26.data(), f26.size());
  uint8_t info363[363];
  // This reader has no separate output for the product type; it is found in the first byte of the
  // longer info block.
  ASSERT_TRUE(ReadQfdInfo26(s26, pages, info363, settings, compression, pictures));
  EXPECT_EQ(info363[0], 21);
}

}  // namespace
