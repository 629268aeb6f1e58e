/*
 * Checks how photo names and folders from ordering partners are read and turned into order names.
 * SplitByChar and MatchTemplate cut text into 1-based fields, ParsePartnerOrderPath reads size,
 * paper, border, fit and retouch out of a path, and ConvertForeignName rewrites a lone file name.
 * PrepareOrderFolder works on a whole folder, renaming its files and handing back an order number
 * and date. The first tests use plain strings; the folder tests create real files and compare the
 * listing afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "foundation/charset.h"
#include "photos/dsp_effect.h"
#include "photos/partner_names.h"
#include "tests/support/test_support.h"

using namespace xTypes_Photo;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// The first six and the last six digits make 202401-234567; the three between them, 011, are left
// out.
const std::string Order15 = "202401011234567";  // reads as 202401-234567
const std::string Opts4x6Paper = "IGlo_NN_BNBCFFFFFFBW003FPD010X05000Y05000C00M00Y00D00CNT0001";

std::vector<std::string> Listing(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // directory_iterator gives no fixed order, so without the sort the comparisons would depend on
  // the file system.
  std::sort(names.begin(), names.end());
  return names;
}

struct TParsed {
  bool Ok = false;
  std::string OrderNo;
  TPaper_Size Size = psNone;
  TPaperMaterial Paper = pGlossy;
  TBorderStyle Border = bsBorderYes;
  TFullStyle Fit = fsImage;
  TRetouchType Retouch = rtSharpen;
  int32_t Count = 0;
};

TParsed Parse(const std::string& path, bool folderConverted = false) {
  TParsed p;
  std::string lab;
  // The callback answers whether a folder was converted before; here it gives the same answer for
  // any folder. No test looks at lab.
  p.Ok = ParsePartnerOrderPath(path, p.OrderNo, lab, p.Size, p.Count, p.Fit, p.Border, p.Paper, p.Retouch,
                               [&](const std::string&) { return folderConverted; });
  return p;
}

}  // namespace

TEST(PartnerNames, SplitByCharKeepsInnerEmptyFieldsAndCaps) {
  TSplitFields f;
  SplitByChar("a__b_", '_', f);
  // The double separator makes an empty second field, while the one at the end opens no fourth.
  // Reading past Count gives an empty string.
  ASSERT_EQ(f.Count, 3);
  EXPECT_EQ(f[1], "a");
  EXPECT_EQ(f[2], "");
  EXPECT_EQ(f[3], "b");
  EXPECT_EQ(f[4], "");

  std::string many;
  for (int i = 1; i <= 25; ++i) many += std::to_string(i) + "_";
  SplitByChar(many, '_', f);
  EXPECT_EQ(f.Count, 20);
  EXPECT_EQ(f[20], "20");

  // 45 Korean characters: cut to 40 characters, not bytes.
  std::string korean;
  for (int i = 0; i < 45; ++i) korean += "가";
  SplitByChar(korean + "_x", '_', f);
  // The character takes three bytes in UTF-8, so 40 characters are 120 bytes. The cut does not
  // disturb the next field.
  EXPECT_EQ(f[1].size(), 40u * 3);
  EXPECT_EQ(f[2], "x");
}

TEST(PartnerNames, MatchTemplateTable) {
  // In a template n takes a digit, c a character and * a run of varying length, such as 4X6 or 7.
  // Literals like - and _ must match themselves and separate the fields. An empty text matches but
  // yields no fields.
  struct {
    const char* Text;
    const char* Template;
    bool Match;
    std::vector<std::string> Fields;
  } cases[] = {
      {"12", "nnn", true, {"12"}},
      {"1a", "nn", false, {}},
      {"ab-12", "cc-nn", true, {"ab", "12"}},
      {"ab-12", "cc_nn", false, {}},
      {"12345678-123456789_4X6_IMY_002_7.JPG", "nnnnnnnn-nnnnnnnnn_*_ccc_nnn_*.ccc", true,
       {"12345678", "123456789", "4X6", "IMY", "002", "7", "JPG"}},
      {"x1", "?n?n", false, {}},  // other template characters consume nothing
      {"", "nnn", true, {}},
  };
  for (const auto& c : cases) {
    TSplitFields f;
    EXPECT_EQ(MatchTemplate(c.Text, c.Template, f), c.Match) << c.Text;
    if (!c.Match) continue;
    ASSERT_EQ(f.Count, static_cast<int32_t>(c.Fields.size())) << c.Text;
    for (size_t i = 0; i < c.Fields.size(); ++i) EXPECT_EQ(f[static_cast<int32_t>(i + 1)], c.Fields[i]) << c.Text;
  }
}

TEST(PartnerNames, ConvertForeignNameOfLoneNames) {
  TDSP_Effect dsp(nullptr);
  // Fit, paper and border letters form one group: IMY is image fit, glossy, with border, and PUN
  // is paper fit, matt, without. The last number becomes the sequence and 002 the count, so _002_7
  // gives 0007_ and CNT0002.
  auto name = [&](char paper, char border, const char* copies, char fit = 'I') {
    std::string s = "12345678-123456789_4X6_" + std::string(1, fit) + paper + border + "_002_" + copies + ".JPG";
    return s;
  };
  const std::string rest = "D010X05000Y05000C00M00Y00D00CNT0002-OrderID";
  std::string old81 = "0001_Photo04x06___IRecept_";
  // The older paper word is replaced at 81 characters but not at 80. Recept_ and Glo_SN_ both have
  // seven characters, so nothing after them moves.
  old81 += std::string(81 - old81.size(), 'x');
  std::string old80 = old81.substr(0, 80);
  // A last field that is not a plain number, such as x or 1-2, gives sequence 0001. An unknown
  // paper letter or a five-digit 00002 leaves the name as it was.
  struct {
    std::string Name;
    std::string Expected;
  } cases[] = {
      {name('M', 'Y', "7"), "0007_Photo04x06___IGlo_SN_BYBCFFFFFFBW003FI" + rest + name('M', 'Y', "7")},
      {name('U', 'N', "6", 'P'), "0006_Photo04x06___IMat_SN_BNBCFFFFFFBW003FP" + rest + name('U', 'N', "6", 'P')},
      {name('M', 'Y', "x"), "0001_Photo04x06___IGlo_SN_BYBCFFFFFFBW003FI" + rest + name('M', 'Y', "x")},
      {name('M', 'Y', "1-2"), "0001_Photo04x06___IGlo_SN_BYBCFFFFFFBW003FI" + rest + name('M', 'Y', "1-2")},
      {"12345678-123456789_4X6_IMY_00002_7.JPG", "12345678-123456789_4X6_IMY_00002_7.JPG"},
      {"12345678-123456789_4X6_IXY_002_7.JPG", "12345678-123456789_4X6_IXY_002_7.JPG"},
      {old81, old81.substr(0, 19) + "Glo_SN_" + old81.substr(26)},
      {old80, old80},
      {"0001_Photo04x06___IGlo_NN_BNBCFFFFFFBW003FPD010X05000Y05000C00M00Y00D00CNT0001-x.jpg",
       "0001_Photo04x06___IGlo_NN_BNBCFFFFFFBW003FPD010X05000Y05000C00M00Y00D00CNT0001-x.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(dsp.ConvertForeignName(0, c.Name, "/x/" + c.Name), c.Expected) << c.Name;
}

TEST(PartnerNames, PartnerPathForms) {
  const std::string f6 = "/a_" + Order15 + "_c_d_e_f.jpg";
  // The form decides where the order number comes from: Order15 alone gives 202401-234567, while a
  // leading number field gives 123456-202401. A five-digit leading number is padded to 012345 and
  // a four-digit one is refused. A size written as 4x3 is read as ps03x04.
  struct {
    std::string Path;
    bool Ok;
    std::string OrderNo;
    TPaper_Size Size;
    TPaperMaterial Paper;
    TBorderStyle Border;
    TFullStyle Fit;
    TRetouchType Retouch;
  } cases[] = {
      // coded order folder, "IND" form
      {"/o/HAIM1234567890123_x/a_" + Order15 + "_IND_4x6_b_1.jpg", true, "202401-234567", ps04x06, pGlossy,
       bsBorderNo, fsPaper, rtNone},
      {"/o/HAIM1234567890123_x/a_" + Order15 + "_IND_8x12_b_1.jpg", false},
      {"/o/증명인화_x" + f6, true, "202401-234567", ps05x07, pGlossy, bsBorderNo, fsImage, rtSharpen},
      {"/o/증명인화_x/a_b_c_d_e_f.jpg", false},
      {"/o/셔플포토_4x6/x_y_z_w_" + Order15 + "_1.jpg", true, "202401-234567", ps04x06, pMatt, bsBorderNo, fsImage,
       rtSharpen},
      {"/o/셔플포토_4x6/x_y_z_w_short_1.jpg", true, "", ps04x06, pMatt, bsBorderNo, fsImage, rtSharpen},
      {"/o/모렌디아_Matte/8x12/any/123456_" + Order15 + "_a_b_c_d_e.jpg", true, "123456-202401", ps08x12, pMatt,
       bsBorderNo, fsImage, rtSharpen},
      {"/o/모렌디아_x/8x12/any/123456_" + Order15 + "_a_b_c_d_e.jpg", true, "123456-202401", ps08x12, pGlossy,
       bsBorderNo, fsImage, rtSharpen},
      {"/o/크리스탈/유테_5x7_x_y/12345_" + Order15 + "_a_b_c_d.jpg", true, "012345-202401", ps05x07, pFlex,
       bsBorderYes, fsImage, rtSharpen},
      {"/o/크리스탈/유테_5x7_x_y/1234_" + Order15 + "_a_b_c_d.jpg", false},
      {"/미니인화/유광/무테_3x4_페이퍼풀_보정안함/123456_" + Order15 + "_a_b_c_d.jpg", true, "123456-202401",
       ps03x04, pGlossy, bsBorderNo, fsPaper, rtNone},
      {"/미니인화/무광/유테_4x3_이미지풀_보정/123456_" + Order15 + "_a_b_c_d.jpg", true, "123456-202401", ps03x04,
       pMatt, bsBorderYes, fsImage, rtPerfect},
      {"/HAIM0001/유광/지갑사진/a_b_c_d_" + Order15 + "_f.jpg", true, "202401-234567", ps04x06, pGlossy, bsBorderNo,
       fsPaper, rtNone},
      {"/HAIM0001/무광/무테_4x6_x_보정안함/a_" + Order15 + "_c_d_e_3.jpg", true, "202401-234567", ps04x06, pMatt,
       bsBorderNo, fsPaper, rtNone},
      {"/HAIM0001/유광/무테_3x4_x_보정/a_b_c_d_e_" + Order15 + "_2.jpg", true, "202401-234567", ps03x04, pGlossy,
       bsBorderNo, fsPaper, rtPerfect},
      {"/HAIM0001/무광/무테_4x6_x_보정안함/a_" + Order15 + "_c_d_e_0.jpg", false},    // copies 0
      {"/HAIM0001/무광/무테_4x6_x_보정안함/a_" + Order15 + "_c_d_e_1-2.jpg", false},  // not a number
      {"/HAIM0001/루벤하임_Canvas/12x18/a_b_c_" + Order15 + "_2.jpg", true, "202401-234567", ps12x18c, pCanvas,
       bsBorderNo, fsPaper, rtNone},
      {"/HAIM0001/루벤하임_Paper/12x18/a_b_c_" + Order15 + "_2.jpg", false},
      {"/HAIM0001/기타/무테_4x6_x_y" + f6, false},  // second gate
      {"/x/y/무테_4x6_x_y" + f6, false},            // first gate
      {"/o/증명인화_x/a_" + Order15 + "_c_d_e_f.png", false},
      {"/o/증명인화_x/0001_Photo_" + Order15 + "_c_d_e_f.jpg", false},
  };
  for (const auto& c : cases) {
    TParsed p = Parse(c.Path);
    EXPECT_EQ(p.Ok, c.Ok) << c.Path;
    // Refused rows fill in just Path and Ok, so their other members are zero values with no
    // meaning.
    if (!c.Ok || !p.Ok) continue;
    EXPECT_EQ(p.OrderNo, c.OrderNo) << c.Path;
    EXPECT_EQ(p.Size, c.Size) << c.Path;
    EXPECT_EQ(p.Paper, c.Paper) << c.Path;
    EXPECT_EQ(p.Border, c.Border) << c.Path;
    EXPECT_EQ(p.Fit, c.Fit) << c.Path;
    EXPECT_EQ(p.Retouch, c.Retouch) << c.Path;
    // The count is 1 even where the name ends in _2 or _3.
    EXPECT_EQ(p.Count, 1) << c.Path;
  }
  // A coded folder already converted refuses every other file.
  EXPECT_FALSE(Parse("/o/HAIM1234567890123_x/a_" + Order15 + "_IND_4x6_b_1.jpg", true).Ok);
}

TEST(PartnerNames, PrepareOrderFolderConvertsEveryPhotoOfAFreshCodedFolder) {
  TempDir tmp;
  auto dir = tmp / "HAIM1234567890123_x";
  std::filesystem::create_directories(dir);
  for (int i = 1; i <= 3; ++i) WriteFileBytes(dir / ("a_" + Order15 + "_IND_4x6_b_" + std::to_string(i) + ".jpg"), "x");
  WriteFileBytes(dir / "notes.txt", "x");
  TDSP_Effect dsp(nullptr);
  std::vector<std::string> trace;
  // Collects one line per photo that PrepareOrderFolder tries to rename; notes.txt adds none.
  dsp.OnDspDbg = [&](TComponent*, const std::string& s) { trace.push_back(s); };
  std::string no, date;
  dsp.PrepareOrderFolder(dir.string() + "/", no, date);
  std::vector<std::string> expected;
  for (int i = 1; i <= 3; ++i)
    expected.push_back("000" + std::to_string(i) + "_Photo04x06___" + Opts4x6Paper + "-OrderIDHA202401-234567_f.jpg");
  expected.push_back("notes.txt");
  EXPECT_EQ(Listing(dir), expected);
  EXPECT_EQ(trace.size(), 3u);
  // The plain marker on these names, as it reads.
  EXPECT_EQ(no, "g-2345");
  EXPECT_EQ(date, "HA202401");

  // A second run finds the folder converted and leaves it alone.
  dsp.PrepareOrderFolder(dir.string() + "/", no, date);
  EXPECT_EQ(Listing(dir), expected);
}

TEST(PartnerNames, PrepareOrderFolderNeverReplacesAFile) {
  TempDir tmp;
  // Recept_ and Reflex_ both convert to Glo_SN_, so the two files want the same new name. The
  // first gets it, and the second must keep its own name and content.
  std::string head = "0001_Photo04x06___I";
  std::string tail = "BYBCFFFFFFBW003FID010X05000Y05000C00M00Y00D00CNT0001-" + std::string(30, 'x') + ".jpg";
  WriteFileBytes(tmp / (head + "Recept_" + tail), "one");
  WriteFileBytes(tmp / (head + "Reflex_" + tail), "two");
  TDSP_Effect dsp(nullptr);
  std::vector<std::string> trace;
  dsp.OnDspDbg = [&](TComponent*, const std::string& s) { trace.push_back(s); };
  std::string no, date;
  dsp.PrepareOrderFolder(tmp.Path().string(), no, date);
  auto names = Listing(tmp.Path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], head + "Glo_SN_" + tail);
  EXPECT_EQ(testsupport::ReadFileBytes(tmp / names[0]), "one");
  EXPECT_EQ(testsupport::ReadFileBytes(tmp / names[1]), "two");
  // A rename that fails is reported too, so there are two lines for one changed name.
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_NE(trace[1].find("failed"), std::string::npos);
}

TEST(PartnerNames, PrepareOrderFolderReadsCp949FolderNames) {
  TempDir tmp;
  // The folder name is stored as CP949 bytes, while the path tests above use UTF-8. The Korean
  // word has to be converted before it can select the 5x7 form, or the photo would not be renamed.
  auto dir = tmp / Utf8ToCp949("증명인화_x");
  std::filesystem::create_directories(dir);
  WriteFileBytes(dir / ("a_" + Order15 + "_c_d_e_f.jpg"), "x");
  TDSP_Effect dsp(nullptr);
  std::string no, date;
  dsp.PrepareOrderFolder(dir.string() + "/", no, date);
  auto names = Listing(dir);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].substr(0, 18), "0001_Photo05x07___");
}

TEST(PartnerNames, PrepareOrderFolderTakesOrderFromMarkerOrFolderName) {
  // '_' at 15, 23, 29, 37 and 39.
  const std::string folderName = "20240101ABCDEF_X123456_aaaaa_bbbbbbb_c_tail";
  // Both rows use the same folder, so the second shows that the marker wins: 654321 follows
  // OrderIDSU, and the date 20231231 starts three characters after it.
  struct {
    std::string File;
    std::string OrderNo, OrderDate;
  } cases[] = {
      {"plain.jpg", "123456", "20240101"},
      {TDSP_Effect::EncodeOrderName(fmtJpg, 1, ps04x06, unInch, pGlossy, bsBorderNo, 0, 0, fsPaper, 10, TRatio{},
                                    rtNone, dtDateOff, TCMYD_Halvora{}, 1, 0, "OrderIDSU654321abc20231231xyz.jpg") +
           ".jpg",
       "654321", "20231231"},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    auto dir = tmp / folderName;
    std::filesystem::create_directories(dir);
    WriteFileBytes(dir / ("0001_" + c.File), "x");
    TDSP_Effect dsp(nullptr);
    // The old values must be overwritten, even by empty strings when the folder holds no files, as
    // the last part checks.
    std::string no = "stale", date = "stale";
    dsp.PrepareOrderFolder(dir.string(), no, date);
    EXPECT_EQ(no, c.OrderNo) << c.File;
    EXPECT_EQ(date, c.OrderDate) << c.File;
  }
  TempDir empty;
  TDSP_Effect dsp(nullptr);
  std::string no = "stale", date = "stale";
  dsp.PrepareOrderFolder(empty.Path().string(), no, date);
  EXPECT_EQ(no, "");
  EXPECT_EQ(date, "");
}
