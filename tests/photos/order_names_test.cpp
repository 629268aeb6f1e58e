/*
 * Checks order names, in which a fixed 74-character option prefix, ending in a separator, stands
 * before the photo's name. Decoding turns the prefix into edit options, encoding writes it from
 * them, and the change operations alter a path whose name also carries a sequence prefix such as
 * 0007_. Many tests overwrite one field of LowerName through With, which keeps the others in
 * place. Positions are 1-based in With and 0-based in substr.
 */
#include <gtest/gtest.h>

#include "photos/dsp_effect.h"

using namespace xTypes_Photo;

namespace {

// Fields by 1-based position: kind 1, paper size 6, unit 14, paper 15, retouch 19, date 20, border
// 22, colour 26, width 34, fit 37, DPI 40, centre X 44 and Y 50, adjustments 55, count tag 67,
// count 70, separator 74, photo name 75.
const std::string LowerName = "photo04x06___iglo_sn_bybcffffffbw003fid300x05000y05000c00m00y00d00cnt0002-img.jpg";

std::string Prefix(const std::string& name) { return name.substr(0, 74); }

// Returns the options even when decoding fails, so a caller that needs to know must pass ok.
DSP::TEditOptions Decoded(const std::string& name, bool* ok = nullptr) {
  DSP::TEditOptions o;
  bool r = TDSP_Effect::DecodeOrderName(name, o);
  if (ok) *ok = r;
  return o;
}

// name with the characters from 1-based pos replaced.
std::string With(std::string name, size_t pos, const std::string& text) {
  // Overwrites as many characters as text has, so the length and the later positions hold while
  // text fits inside the name. A pos of 0 wraps round and makes replace throw.
  name.replace(pos - 1, text.size(), text);
  return name;
}

}  // namespace

TEST(OrderNames, DecodesTheLowerCaseExample) {
  bool ok = false;
  DSP::TEditOptions o = Decoded(LowerName, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(o.Format, fmtJpg);
  EXPECT_EQ(o.PrintStyle, prsNormal);
  EXPECT_EQ(o.PaperSize, ps04x06);
  EXPECT_EQ(o.Unit, unInch);
  EXPECT_EQ(o.Paper, pGlossy);
  EXPECT_EQ(o.RetouchType, rtSharpen);
  EXPECT_EQ(o.DateType, dtDateOff);
  EXPECT_EQ(o.BorderStyle, bsBorderYes);
  EXPECT_EQ(o.BorderColor, 0xFFFFFF);
  EXPECT_EQ(o.BorderWidth, 3);
  EXPECT_EQ(o.FullStyle, fsImage);
  EXPECT_EQ(o.DPI, 300);
  EXPECT_EQ(o.Center, (TRatio{0.5, 0.5}));
  EXPECT_EQ(o.CMYD, TCMYD_Halvora{});
  EXPECT_EQ(o.Count, 2);
  EXPECT_FALSE(o.PassMark);
  EXPECT_EQ(o.OrgName, "IMG.JPG");
}

TEST(OrderNames, DecodeCases) {
  std::string up = LowerName;
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Apart from the upper-case row, a row alters one spot, so a wrong result points at that rule.
  // The seven letters of Recept_ and Reflex_ cover positions 15 to 21, that is paper, retouch and
  // date together. The prefix alone is refused at 74 characters; one character of photo name makes
  // it valid.
  struct { const char* what; std::string name; bool ok; } cases[] = {
      {"upper case", up, true},
      {"unit m", With(LowerName, 14, "m"), true},
      {"unit p", With(LowerName, 14, "p"), false},
      {"unit c", With(LowerName, 14, "c"), false},
      {"kind Print", With(LowerName, 1, "Print"), true},
      {"kind Other", With(LowerName, 1, "Other"), false},
      {"kind PhotP", With(LowerName, 1, "PhotP"), true},
      {"unknown paper", With(LowerName, 15, "Zzz_"), false},
      {"unknown retouch", With(LowerName, 19, "Z"), false},
      {"Recept_", With(LowerName, 15, "Recept_"), true},
      {"Reflex_", With(LowerName, 15, "Reflex_"), true},
      {"other old word", With(LowerName, 15, "Record_"), false},
      {"border BQ", With(LowerName, 22, "BQ"), false},
      {"non-hex colour", With(LowerName, 26, "FFGFFF"), false},
      {"non-hex adjustment", With(LowerName, 56, "G0"), false},
      {"minus in a digit field", With(LowerName, 34, "0-3"), true},
      {"fit FQ", With(LowerName, 37, "FQ"), false},
      {"count tag CNX", With(LowerName, 67, "CNX"), false},
      {"74 characters", Prefix(LowerName), false},
      {"75 characters", Prefix(LowerName) + "a", true},
      {"no separator", With(LowerName, 74, "_"), false},
      {"R/G/B form", With(LowerName, 55, "R000G000B000"), true},
  };
  for (const auto& c : cases) {
    bool ok = false;
    Decoded(c.name, &ok);
    EXPECT_EQ(ok, c.ok) << c.what;
  }
  EXPECT_EQ(Decoded(With(LowerName, 14, "m")).Unit, unmm);
  EXPECT_EQ(Decoded(With(LowerName, 1, "PhotS")).PrintStyle, prsSmart);
  // The name is accepted, but the minus makes the width 0 rather than 3.
  EXPECT_EQ(Decoded(With(LowerName, 34, "0-3")).BorderWidth, 0);
  EXPECT_EQ(Decoded(Prefix(LowerName) + "a").OrgName, "A");
  // An unknown size falls back to ps04x06, unlike an unknown paper or retouch, which refuses the
  // whole name.
  EXPECT_EQ(Decoded(With(LowerName, 6, "zz______")).PaperSize, ps04x06);
  EXPECT_EQ(Decoded(With(LowerName, 6, "LSize___")).PaperSize, ps03x05);
  // These pairs read as date off instead of failing, and "d-" shows that the second character
  // counts too.
  for (const char* date : {"X_", "d-", "NN"}) EXPECT_EQ(Decoded(With(LowerName, 20, date)).DateType, dtDateOff);
  EXPECT_EQ(Decoded(With(LowerName, 20, "D_")).DateType, dtDateOn);
  EXPECT_EQ(Decoded(With(LowerName, 67, "CNS")).PassMark, true);
  EXPECT_EQ(Decoded(With(LowerName, 44, " 1x2 ")).Center.X, 0.0102);

  // The older paper word leaves the date as the caller had it.
  DSP::TEditOptions o;
  o.DateType = dtDateOn;
  ASSERT_TRUE(TDSP_Effect::DecodeOrderName(With(LowerName, 15, "Recept_"), o));
  EXPECT_EQ(o.Paper, pMatt);
  EXPECT_EQ(o.RetouchType, rtSharpen);
  EXPECT_EQ(o.DateType, dtDateOn);

  // Two hex digits form a signed byte: FF is -1, 80 is -128, 7F is 127. The R/G/B form below is
  // accepted but yields the default adjustments.
  DSP::TEditOptions a = Decoded(With(LowerName, 55, "CFFM80Y7FD01"));
  EXPECT_EQ(a.CMYD, (TCMYD_Halvora{-1, -128, 127, 1}));
  EXPECT_EQ(Decoded(With(LowerName, 55, "R255G128B001")).CMYD, TCMYD_Halvora{});
}

TEST(OrderNames, EncodesFieldsAtTheirPositions) {
  // Both centres fall exactly halfway: 312.5 becomes 00312 and 937.5 becomes 00938, so ties go to
  // the even number. Rounding halves up would give 00313.
  TRatio center{0.03125, 0.09375};
  std::string n = TDSP_Effect::EncodeOrderName(fmtJpg, 1, ps04x06, unInch, pGlossy, bsBorderYes, 0xFFFFFF, 3, fsImage,
                                               300, center, rtSharpen, dtDateOff, TCMYD_Halvora{-1, -128, 127, 1}, 2,
                                               0, "IMG.JPG");
  EXPECT_EQ(n, "Photo04x06___iGlo_SN_BYBCFFFFFFBW003FID300X00312Y00938CFFM80Y7FD01CNT0002-IMG");
  struct { const char* what; TFormat format; uint8_t style; const char* org; const char* kind; const char* tail; } cases[] = {
      {"premium", fmtPNG, 2, "a.png", "PhotP", "-a"},
      {"smart tif", fmtTif, 3, "a.tif", "PhotS", "-a"},
      {"webp takes a kind word", fmtWebP, 1, "a.webp", "Photo", "-a"},
      {"heif", fmtHeif, 1, "a.heif", "Photo", "-a"},
      {"document", fmtQFD, 1, "a.qfd", "Print", "-a"},
      {"unknown extension kept", fmtEtc, 1, "a.xyz", "Other", "-a.xyz"},
      {"sequence prefix dropped", fmtJpg, 1, "0007_IMG.jpg", "Photo", "-IMG"},
  };
  for (const auto& c : cases) {
    std::string s = TDSP_Effect::EncodeOrderName(c.format, c.style, ps04x06, unInch, pGlossy, bsBorderYes, 0, 3,
                                                 fsImage, 10, TRatio{}, rtNone, dtDateOn, {}, 1, 0, c.org);
    EXPECT_EQ(s.substr(0, 5), c.kind) << c.what;
    // Index 73 is the separator, so this is the photo name as encoded. The extension goes for the
    // known formats and stays for fmtEtc, where the kind word Other does not tell it.
    EXPECT_EQ(s.substr(73), c.tail) << c.what;
  }
  // A nested old prefix is replaced, never stacked.
  std::string nested = "0007_" + Prefix(LowerName) + "IMG.jpg";
  std::string s = TDSP_Effect::EncodeOrderName(fmtJpg, 1, ps05x07, unInch, pMatt, bsBorderNo, 0, 0, fsPaper, 10,
                                               TRatio{}, rtNone, dtDateOn, {}, 1, 1, nested);
  EXPECT_EQ(s.substr(73), "-IMG");
  EXPECT_EQ(s.substr(66, 3), "CNS");
  EXPECT_EQ(TDSP_Effect::EncodeOrderName(fmtJpg, 1, ps04x06, unInch, pGlossy, bsBorderYes, 0, 3, fsImage, 10,
                                         TRatio{1.0, 0.5}, rtNone, dtDateOn, {}, 1, 0, "a")
                .substr(42, 6),
            "X10000");
}

TEST(OrderNames, ClampsNumbersToTheirFields) {
  std::string s = TDSP_Effect::EncodeOrderName(fmtJpg, 1, ps04x06, unInch, pGlossy, bsBorderYes, 0x7FFFFFFF, 5000,
                                               fsImage, 1000, TRatio{2.0, -1.0}, rtNone, dtDateOn, {}, 10000, 0, "a.jpg");
  // The prefix plus the one-letter name. A number wider than its field would push the later fields
  // out of place, so the length is checked before decoding.
  ASSERT_EQ(s.size(), 75u);
  DSP::TEditOptions o = Decoded(s + ".jpg");
  EXPECT_EQ(o.BorderColor, 0xFFFFFF);
  EXPECT_EQ(o.BorderWidth, 999);
  EXPECT_EQ(o.DPI, 999);
  EXPECT_EQ(o.Center, (TRatio{1.0, 0.0}));
  EXPECT_EQ(o.Count, 9999);
}

TEST(OrderNames, RoundTripOverAGridOfOptions) {
  // Counts the combinations and drives the fields that have no loop of their own, so their values
  // vary from pass to pass.
  int n = 0;
  for (int size : {int(ps04x06), int(ps11x08), int(psA4), int(ps50x60)})
    for (int paper = 0; paper < pDnCare; paper += 2)  // "????" reads as the older paper word
      for (int retouch = 0; retouch <= rtSF9; retouch += 3)
        for (int border = 0; border < 3; ++border)
          for (int fit = 0; fit < 3; ++fit) {
            DSP::TEditOptions in;
            in.Format = fmtJpg;
            in.PrintStyle = static_cast<uint8_t>(1 + (n % 3));
            in.PaperSize = static_cast<TPaper_Size>(size);
            in.Unit = n % 2 ? unInch : unmm;
            in.Paper = static_cast<TPaperMaterial>(paper);
            in.RetouchType = static_cast<TRetouchType>(retouch);
            in.DateType = n % 2 ? dtDateOn : dtDateOff;
            in.BorderStyle = static_cast<TBorderStyle>(border);
            in.BorderColor = (n * 7919) & 0xFFFFFF;
            in.BorderWidth = n % 1000;
            in.FullStyle = static_cast<TFullStyle>(fit);
            in.DPI = (n * 13) % 1000;
            // Modulo 10001 spans 0 to 10000, the full range of the field. The moduli for width,
            // DPI and count likewise stay within their digits, because a clamped value would not
            // come back equal.
            in.Center = TRatio{(n % 10001) / 10000.0, ((n * 37) % 10001) / 10000.0};
            // The casts wrap, so 200 becomes -56 and both signs get tested.
            in.CMYD = TCMYD_Halvora{int8_t(n), int8_t(-n), int8_t(n * 3), int8_t(n * 5)};
            in.Count = (n * 31) % 10000;
            in.PassMark = n % 2;
            // Encoding drops the .jpg, so it is put back here for the decoded OrgName to end in
            // .JPG.
            std::string name = TDSP_Effect::EncodeOrderName(in, in.PassMark, "Img_" + std::to_string(n) + ".jpg") + ".jpg";
            DSP::TEditOptions out;
            ASSERT_TRUE(TDSP_Effect::DecodeOrderName(name, out)) << name << " " << name.size();
            in.OrgName = "IMG_" + std::to_string(n) + ".JPG";
            if (size == ps11x08) in.PaperSize = ps11x07;  // shares its file code
            EXPECT_EQ(out.PaperSize, in.PaperSize);
            EXPECT_EQ(out.PrintStyle, in.PrintStyle);
            EXPECT_EQ(out.Unit, in.Unit);
            EXPECT_EQ(out.Paper, in.Paper);
            EXPECT_EQ(out.RetouchType, in.RetouchType);
            EXPECT_EQ(out.DateType, in.DateType);
            EXPECT_EQ(out.BorderStyle, in.BorderStyle);
            EXPECT_EQ(out.BorderColor, in.BorderColor);
            EXPECT_EQ(out.BorderWidth, in.BorderWidth);
            EXPECT_EQ(out.FullStyle, in.FullStyle);
            EXPECT_EQ(out.DPI, in.DPI);
            EXPECT_EQ(out.Center, in.Center) << name;
            EXPECT_EQ(out.CMYD, in.CMYD);
            EXPECT_EQ(out.Count, in.Count);
            EXPECT_EQ(out.PassMark, in.PassMark);
            EXPECT_EQ(out.OrgName, in.OrgName);
            ++n;
          }
}

TEST(OrderNames, PrefixTestsAndCount) {
  EXPECT_TRUE(TDSP_Effect::HasOptionPrefix(LowerName));
  EXPECT_FALSE(TDSP_Effect::HasOptionPrefix(Prefix(LowerName) + ".jpg"));  // 74 once the extension goes
  EXPECT_TRUE(TDSP_Effect::HasOptionPrefix(Prefix(LowerName) + ".pdf"));
  EXPECT_TRUE(TDSP_Effect::IsRGBPrefix(With(LowerName, 55, "R000G000B000")));
  EXPECT_FALSE(TDSP_Effect::IsCMYDPrefix(With(LowerName, 55, "R000G000B000")));
  // Neither expected result is -1, so the last check proves that a failed call writes 0.
  int32_t count = -1;
  EXPECT_TRUE(TDSP_Effect::GetOrderCount("/a/0007_" + LowerName, count));
  EXPECT_EQ(count, 2);
  // Without the four digits and underscore in front the count is not read, although the options
  // are there.
  EXPECT_FALSE(TDSP_Effect::GetOrderCount("/a/" + LowerName, count));
  EXPECT_EQ(count, 0);
}

TEST(OrderNames, EditOptionsAndSummary) {
  TDSP_Effect dsp(nullptr);
  DSP::TEditOptions o;
  ASSERT_TRUE(dsp.GetEditOptions("/x/0001_" + LowerName, o));
  EXPECT_EQ(o.Count, 2);
  // A failed parse leaves nothing of the previous photo.
  EXPECT_FALSE(dsp.GetEditOptions("/x/plain.jpg", o));
  EXPECT_EQ(o.Count, 0);
  EXPECT_EQ(o.DPI, 0);
  EXPECT_EQ(dsp.GetOptionsText("/x/plain.jpg"), "");
  // The text joins size code, paper, border, fit and count, and the count loses its leading zeros:
  // 0001 gives 1장.
  EXPECT_EQ(dsp.GetOptionsText(With(LowerName, 70, "0001")), "04x06___ 유광 유테 이미지풀1장");
  std::string matt = With(With(With(With(LowerName, 15, "Mat_"), 22, "BN"), 37, "FP"), 70, "0012");
  EXPECT_EQ(dsp.GetOptionsText(matt), "04x06___ 무광 무테 페이퍼풀12장");
}

TEST(OrderNames, ShownNames) {
  TDSP_Effect dsp(nullptr);
  std::string prefix = Prefix(LowerName);
  std::string name = "/f/0007_" + prefix + "photo.jpg";
  // With 1 the result is the photo's own name; with 0 it keeps the option prefix and loses the
  // folder and the sequence.
  EXPECT_EQ(dsp.GetOrderName(name, 1), "photo.jpg");
  EXPECT_EQ(dsp.GetOrderName(name, 0), prefix + "photo.jpg");
  EXPECT_EQ(dsp.GetOrderName(name + " BACKPRN1:hello BACKPRN2:x", 1), "photo.jpg");
  // Without an option prefix the back print text stays in the name, and so does the sequence in
  // the next check.
  EXPECT_EQ(dsp.GetOrderName("/f/photo.jpg BACKPRN1:hello", 1), "photo.jpg BACKPRN1:hello");
  EXPECT_EQ(dsp.GetOrderName("/f/0007_plain.jpg", 1), "0007_plain.jpg");
  EXPECT_EQ(dsp.GetOrderName("/f/a.jp", 0), "a.jp");
  EXPECT_EQ(dsp.GetOrderName("", 0), "");
  EXPECT_EQ(TDSP_Effect::StripBackPrintText("  /f/a.jpg backprn1:x backprn2:y "), "a.jpg");
  EXPECT_EQ(TDSP_Effect::GetOrderSize("/f/0007_" + LowerName), ps04x06);
  EXPECT_EQ(TDSP_Effect::GetOrderSize("/f/plain.jpg"), 0);
  EXPECT_EQ(TDSP_Effect::GetOrderRetouch("/f/0007_" + LowerName), rtSharpen);
  // The result is an empty optional because 0 is itself a retouch value, as the round trip shows.
  EXPECT_FALSE(TDSP_Effect::GetOrderRetouch("/f/plain.jpg").has_value());
  EXPECT_FALSE(TDSP_Effect::IsPassMarked("/f/0007_" + LowerName));
  EXPECT_TRUE(TDSP_Effect::IsPassMarked("/f/0007_" + With(LowerName, 67, "CNS")));
  EXPECT_EQ(dsp.SizeIdOfOrderName("/f/0001_" + With(LowerName, 6, "05x07___")), ps05x07);
}

TEST(OrderNames, ChangeOperations) {
  // 300 and 01234 differ from the 010 and 05000 that a reset writes, so the checks can tell a
  // reset field from an untouched one.
  const std::string path = "/f/0007_" + With(With(LowerName, 40, "300"), 44, "01234") ;
  std::string np;
  ASSERT_TRUE(TDSP_Effect::ChangeOrderSize(path, np, ps05x07));
  EXPECT_EQ(np.substr(0, 8), "/f/0007_");
  std::string name = np.substr(3);
  EXPECT_EQ(name.substr(10, 8), "05x07___");
  // A new size resets the DPI and the centre. The fit change further down resets the DPI too,
  // while a retouch change leaves it.
  EXPECT_EQ(name.substr(44, 3), "010");
  EXPECT_EQ(name.substr(47, 12), "X05000Y05000");
  EXPECT_EQ(name.substr(79), "img.jpg");  // the photo keeps its own case
  EXPECT_TRUE(TDSP_Effect::HasOptionPrefix(name.substr(5)));

  ASSERT_TRUE(TDSP_Effect::ChangeOrderRetouch(path, np, rtCurve));
  // 3 skips the folder and 23 is the index after 0007_: retouch position 19 is index 18, plus 5.
  EXPECT_EQ(np[3 + 23], 'L');
  EXPECT_EQ(np.substr(3 + 44, 3), "300");  // nothing reset
  ASSERT_TRUE(TDSP_Effect::ChangeOrderDate(path, np, dtDateOn));
  EXPECT_EQ(np.substr(3 + 24, 2), "D_");
  ASSERT_TRUE(TDSP_Effect::ChangeOrderFit(path, np, fsPaper));
  EXPECT_EQ(np.substr(3 + 41, 6), "FPD010");
  ASSERT_TRUE(TDSP_Effect::ChangeOrderBorder(path, np, bsBorderNo, 0x0000FF, 12));
  // Fourteen characters end inside the width field, so 012 shows as 01.
  EXPECT_EQ(np.substr(3 + 26, 14), "BNBC0000FFBW01");
  EXPECT_FALSE(TDSP_Effect::ChangeOrderSize("/f/plain.jpg", np, ps05x07));
  EXPECT_FALSE(TDSP_Effect::ChangeOrderSize("/f/" + LowerName, np, ps05x07));  // no sequence prefix

  // Patches keep the length.
  struct { const char* what; std::string before; int count; const char* copies; } counts[] = {
      {"12", path, 12, "0012"}, {"clamped high", path, 10000, "9999"}, {"clamped low", path, -3, "0000"}};
  for (const auto& c : counts) {
    ASSERT_TRUE(TDSP_Effect::ChangeOrderCount(c.before, np, c.count));
    EXPECT_EQ(np.size(), c.before.size()) << c.what;
    EXPECT_EQ(np.substr(3 + 74, 4), c.copies) << c.what;
  }
  // Setting the mark leaves the count alone, so two toggles need not restore a name: CNT0010
  // becomes CNS0010, then CNT0011.
  struct { std::string tag; const char* copies; std::string tagAfter; const char* copiesAfter; } toggles[] = {
      {"CNS", "0010", "CNT", "0011"},  // a count ending in 0 gets a last digit of 1
      {"CNS", "0000", "CNT", "0001"},
      {"CNS", "0012", "CNT", "0012"},
      {"CNT", "0010", "CNS", "0010"},
  };
  for (const auto& t : toggles) {
    std::string p = "/f/0007_" + With(With(LowerName, 67, t.tag), 70, t.copies);
    ASSERT_TRUE(TDSP_Effect::TogglePassMark(p, np));
    EXPECT_EQ(np.substr(3 + 71, 3), t.tagAfter);
    EXPECT_EQ(np.substr(3 + 74, 4), t.copiesAfter);
  }
  ASSERT_TRUE(TDSP_Effect::ChangeOrderCMYD(path, np, PackCMYD(-1, -128, 127, 1)));
  // The tag letters keep the lower case of the name; the hex digits are written in upper case.
  EXPECT_EQ(np.substr(3 + 59, 12), "cFFm80y7Fd01");
  std::string rgb = "/f/0007_" + With(LowerName, 55, "R010G020B030");
  // The R/G/B field is twelve characters long as well, so C, M, Y and D replace it whole without
  // moving the count.
  ASSERT_TRUE(TDSP_Effect::ChangeOrderCMYD(rgb, np, PackCMYD(-1, 2, 3, 4)));
  EXPECT_EQ(np.size(), rgb.size());
  EXPECT_EQ(np.substr(3 + 59, 12), "CFFM02Y03D04");
  EXPECT_TRUE(TDSP_Effect::HasOptionPrefix(np.substr(8)));
}
