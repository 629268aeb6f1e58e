/*
 * Pins the table of print sizes, the numbers of the size ids and the lookups built on them,
 * together with small code and hex helpers. The expected values are written out as literals, so a
 * moved table row or a shifted enumerator fails here. The lookups run both ways, from id to code,
 * name, inches and pixels, and from code back to id, with a set answer for ids and codes that have
 * no match.
 */
#include <gtest/gtest.h>

#include <set>

#include "imaging/auto_enhance.h"
#include "photos/print_sizes.h"

using namespace xTypes_Photo;

TEST(PrintSizes, TableCoversTheSizeIdsWithFirstRowsWinning) {
  const auto& rows = PrintSizeRows();
  // 237 rows share 210 ids, so 27 rows repeat an id that another row already has. The ids 2 to 218
  // are 217 numbers, and taking off the seven without a row gives 210.
  ASSERT_EQ(rows.size(), 237u);
  std::set<int> ids;
  for (const auto& r : rows) {
    ids.insert(r.Id);
    EXPECT_EQ(r.FileCode.size(), 8u) << r.FileCode;
  }
  EXPECT_EQ(ids.size(), 210u);
  // Every id of 2..218 either has a row or is one of the seven without.
  std::set<int> rowless = {ps00x00, ps10x18, ps14x20, ps20x28, psCal1, psCal2, psCal3};
  for (int id = 2; id <= 218; ++id) EXPECT_NE(ids.count(id) > 0, rowless.count(id) > 0) << id;
  EXPECT_EQ(*ids.begin(), 2);
  EXPECT_EQ(*ids.rbegin(), 215);
  // The trailing space belongs to the name.
  EXPECT_EQ(rows[4].DisplayName, "L-DSCサイズ ");
  EXPECT_EQ(rows[153].FileCode, "11x07___");
}

TEST(PrintSizes, EnumerationKeepsTheQuotedIds) {
  // Explicit numbers catch an enumerator inserted in the middle, which would shift all that
  // follow. 301 lies past the last name and gives an empty string.
  struct { int id; const char* name; } cases[] = {
      {0, "psNone"}, {1, "psAll"}, {2, "psUndefine"}, {3, "ps00x00"}, {4, "ps03x04"}, {5, "ps03x05"},
      {14, "ps04x06"}, {151, "ps16x20"}, {179, "ps50x60"}, {180, "ps04x06d2"}, {181, "psD03"},
      {215, "psDS12"}, {216, "psCal1"}, {219, "psXX075"}, {224, "psXX101"}, {225, "psSX75B"},
      {226, "psAlbumCover226"}, {296, "psPCX1D"}, {297, "psYA4C"}, {298, "psYA4P"}, {299, "psYA5C"},
      {300, "psYA5P"}, {301, ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(PaperSizeName(c.id), c.name) << c.id;
  EXPECT_EQ(ps10x18, ps10x17 + 1);
  EXPECT_EQ(ps14x20, ps14x18 + 1);
  EXPECT_EQ(ps20x28, ps20x27 + 1);
}

TEST(PrintSizes, Lookups) {
  EXPECT_EQ(GetSizeFileCode(psAll), "????????");
  // psNone borrows the 4x6 file code, yet its display name is "?".
  EXPECT_EQ(GetSizeFileCode(psNone), "04x06___");
  EXPECT_EQ(GetSizeFileCode(ps04x06), "04x06___");
  // Two ids share this file code, and the way back from "11x07___" below picks ps11x07.
  EXPECT_EQ(GetSizeFileCode(ps11x08), "11x07___");
  EXPECT_EQ(GetSizeDisplayName(ps04x06), "4x6");
  EXPECT_EQ(GetSizeDisplayName(psNone), "?");
  EXPECT_EQ(GetSizeShortCode(psUndefine), "00x00");
  EXPECT_EQ(GetSizeShortCode(ps4PWide), "4Pwide");
  EXPECT_EQ(GetSizeShortCode(s08x436), "08x436");
  EXPECT_EQ(GetSizeShortCode(psCal1), "?");
  // 152 mm at 300 dpi is 1795.3 pixels and 102 mm is 1204.7, so the results agree with rounding to
  // the nearest pixel.
  EXPECT_EQ(GetSizePixels(ps04x06, 300), (TPoint{1795, 1205}));
  EXPECT_EQ(GetSizePixels(ps04x06, 72), (TPoint{431, 289}));
  EXPECT_EQ(GetSizePixels(psCal2, 300), (TPoint{0, 0}));
  EXPECT_DOUBLE_EQ(GetSizeInches(ps04x06, 0), 152 / 25.4);
  EXPECT_DOUBLE_EQ(GetSizeInches(ps04x06, 1), 102 / 25.4);
  EXPECT_DOUBLE_EQ(GetSizeInches(psNone, 0), 6);
  EXPECT_DOUBLE_EQ(GetSizeAspect(psNone), 1.5);
  EXPECT_DOUBLE_EQ(GetSizeAspect(ps04x06), 152.0 / 102.0);
  // The paper is turned to match the picture: an upright 100 by 200 gets the short side as its
  // width.
  EXPECT_EQ(GetSizePixelsFor(TPoint{100, 200}, ps04x06), (TPoint{1205, 1795}));
  EXPECT_EQ(GetSizePixelsFor(TPoint{200, 100}, ps04x06), (TPoint{1795, 1205}));
  EXPECT_EQ(SizeIdOfFileCode("lsize___"), ps03x05);
  EXPECT_EQ(SizeIdOfFileCode("11x07___"), ps11x07);
  // An unknown file code falls back to 4x6 instead of reporting a failure.
  EXPECT_EQ(SizeIdOfFileCode("nothing"), ps04x06);
  EXPECT_EQ(SizeIdOfShortCode("lwide"), psLWide);
  EXPECT_TRUE(IsAlbumCoverSize(225));
  EXPECT_TRUE(IsAlbumCoverSize(299));
  EXPECT_FALSE(IsAlbumCoverSize(298));
  EXPECT_TRUE(IsAlbumPageSize(219));
  EXPECT_TRUE(IsAlbumPageSize(300));
  EXPECT_FALSE(IsAlbumPageSize(225));
}

TEST(PrintSizes, CodesAndSmallHelpers) {
  EXPECT_EQ(PaperMaterialCode(pCoatNon), "CoN_");
  EXPECT_EQ(PaperMaterialCode(99), "");
  EXPECT_EQ(RetouchLetter(rtCurve), "L");
  EXPECT_EQ(RetouchLetter(rtSF9), "K");
  EXPECT_EQ(DateCode(dtDateOff), "N_");
  // The first argument goes into the lowest byte and the fourth into the highest, so the 5 in
  // third place lands in bits 16 to 23. Negative values keep their two's complement byte, -1 as
  // FF.
  EXPECT_EQ(PackCMYD(3, 3, 5, 3), 0x03050303u);
  EXPECT_EQ(PackCMYD(-1, 0, 0, -128), 0x800000FFu);
  // Values are limited to -128..127 before they are written: -200 gives 80 and 300 gives 7F.
  struct { int v; const char* hex; } hex[] = {{-200, "80"}, {-128, "80"}, {-1, "FF"}, {0, "00"}, {1, "01"}, {127, "7F"}, {300, "7F"}};
  for (const auto& c : hex) EXPECT_EQ(SignedHex2(c.v), c.hex) << c.v;
  int32_t v = 0;
  EXPECT_TRUE(HexToInt("ff80", v));
  EXPECT_EQ(v, 0xFF80);
  // Empty text, signs, spaces, other letters and more than eight digits are refused.
  for (const char* bad : {"", "12G", "-1", "123456789", " 1"}) EXPECT_FALSE(HexToInt(bad, v)) << bad;
  // The point lies on the left and bottom edges at once, and both count as inside.
  EXPECT_TRUE(PointInRect({10, 20}, {10, 0, 20, 20}));
  EXPECT_FALSE(PointInRect({21, 20}, {10, 0, 20, 20}));
}
