/*
 * Turns typed text into numbers, splits and joins token lines, makes file names out of URLs and
 * stores strings in fixed-size fields. Bad input is expected to give a default, a replacement
 * character or a clamped length instead of an exception. Most checks run through tables of input
 * and expected result, so a new edge case is usually one more row.
 */
#include "foundation/stored_strings.h"
#include "foundation/text_routines.h"
#include "foundation/tokens.h"
#include "foundation/url_routines.h"

#include <gtest/gtest.h>

TEST(NumberTexts, ParseIntDef) {
  // Outer blanks and one sign are accepted. After '$' come hex digits taken as 32 bits, so
  // $FFFFFFFF is -1. Leading zeros do not count towards the size: $000000010 has nine digits and
  // is 16, while $123456789 does not fit.
  struct {
    const char* in;
    int32_t expected;
  } cases[] = {
      {"  +42 ", 42},   {"$1F", 31},      {"$ff", 255},       {"$FFFFFFFF", -1},
      {"$000000010", 16}, {"-17", -17},   {"007", 7},         {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      // Not numbers of the kind: the default, never an exception.
      {"-", 7},  {"", 7},  {"4 2", 7},  {"12a", 7},  {"1-2", 7},  {"--5", 7},
      {"$G", 7}, {"$", 7}, {"$123456789", 7},  {"2147483648", 7}, {"+", 7},
      {"++5", 7}, {"1.5", 7}, {"\t", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIntDef(c.in, 7), c.expected) << "'" << c.in << "'";
  EXPECT_EQ(ParseInt("x"), 0);
}

TEST(NumberTexts, ParseFloatDef) {
  // A lone "-" gives 0, not the default, unlike a lone "+". The expected values are exact in
  // binary, which is why they can be compared with EXPECT_EQ.
  struct {
    const char* in;
    float expected;
  } cases[] = {
      {"-", 0.0f},   {"abc", 3.5f}, {"1.25", 1.25f}, {" +2.5 ", 2.5f}, {"-.5", -0.5f},
      {"5.", 5.0f},  {"1,5", 3.5f},  {"1.2.3", 3.5f}, {"1+2", 3.5f},   {".", 3.5f},
      {"+", 3.5f},   {"--1", 3.5f},  {"", 3.5f},     {"1e5", 3.5f},
      {"1000000000000000000000000000000000000000000", 3.5f},  // does not fit a Single
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseFloatDef(c.in, 3.5f), c.expected) << "'" << c.in << "'";
  // A number too small for a float is accepted as 0, whereas one too large gives the default.
  EXPECT_EQ(ParseFloatDef("0.000000000000000000000000000000000000000000000000000000000000000000000"
                          "0000000000000000000000000000000000000000000000000000000000000000000000"
                          "0000000000000000000000000000000000000000000000000000000000000000000000"
                          "0000000000000000000000000000000000000000000000000000000000000000000000"
                          "00000000000000000000000000000000000000000000000000000000000000000000001",
                          3.5f),
            0.0f);
}

TEST(NumberTexts, CharacterTestsAndHelpers) {
  EXPECT_TRUE(IsIntText("-12"));
  EXPECT_FALSE(IsIntText(" 12"));  // blanks of S itself count
  EXPECT_FALSE(IsIntText("  "));
  EXPECT_TRUE(IsFloatText(" 1.5 "));
  // Empty text passes for kind 1, while an unknown kind such as 9 accepts not even a digit.
  EXPECT_TRUE(IsNumberText(1, ""));
  EXPECT_FALSE(IsNumberChar(9, '1'));
  EXPECT_TRUE(IsNumberChar(0, '+'));
  EXPECT_FALSE(IsNumberChar(2, '+'));
  EXPECT_TRUE(IsAsciiText("abc~\x7F"));
  EXPECT_FALSE(IsAsciiText("a\x80"));  // byte 128 is not ASCII
  // Positions count from 1, and -1 means that there is no digit.
  EXPECT_EQ(FirstDigitPos("x9"), 2);
  EXPECT_EQ(LastDigitPos("1ab2c"), 4);
  EXPECT_EQ(FirstDigitPos("none"), -1);
  // The result runs from the first digit to the last, and what lies between becomes '0'. With
  // fewer than two digits the text comes back whole, as "a1b" does.
  EXPECT_EQ(FillDigitGaps(" 12x34 "), "12034");
  EXPECT_EQ(FillDigitGaps("ab"), "ab");
  EXPECT_EQ(FillDigitGaps("a1b"), "a1b");
  // The literal is split because a hex escape would otherwise take the following "2" as one of its
  // digits.
  EXPECT_EQ(FillDigitGaps("1\xED\x95\x9C" "2"), "102");  // one '0' per character
  EXPECT_EQ(ZeroPad(7, 3), "007");
  EXPECT_EQ(ZeroPad(1234, 2), "1234");
  // The minus sign counts towards the width, and the zeros go in front of it.
  EXPECT_EQ(ZeroPad(-5, 4), "00-5");
  EXPECT_EQ(UnitLetter(unPix), 'p');
  EXPECT_EQ(UnitLetter(unCm), 'c');
  EXPECT_EQ(UnitLetter(unInch), 'i');
  EXPECT_EQ(UnitLetter(unmm), 'm');
  EXPECT_EQ(UnitLetter(static_cast<TUnit>(9)), 'p');
  EXPECT_EQ(RemoveSpaces(" a b\tc "), "ab\tc");
  EXPECT_EQ(BoolToText(false), "False");
}

TEST(Tokens, SplitAndJoin) {
  // Items are trimmed. An empty item in the middle is kept, but one after the last delimiter is
  // dropped. The result tells whether a delimiter was found, so "::" returns true with a single
  // empty item.
  struct {
    const char* in;
    const char* delim;
    bool result;
    std::vector<std::string> items;
  } cases[] = {
      {"  a :: b  ", "::", true, {"a", "b"}},
      {"abc", "::", false, {"abc"}},
      {"", "::", false, {""}},
      {"a::::b", "::", true, {"a", "", "b"}},
      {"a::b::", "::", true, {"a", "b"}},
      {"::", "::", true, {""}},
      {"key = value = x", "=", true, {"key", "value", "x"}},
      {"a::b", "", false, {"a::b"}},
  };
  TbpTokens t;
  for (const auto& c : cases) {
    EXPECT_EQ(SplitBpTokens(c.in, t, c.delim), c.result) << c.in;
    ASSERT_EQ(t.Count, static_cast<int32_t>(c.items.size())) << c.in;
    for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(t.Items[i], c.items[i]) << c.in;
  }
  // Items of an earlier split are emptied.
  SplitBpTokens("x::y::z", t, "::");
  // Item 1 lies beyond the new Count and is read on purpose, to see that "y" is gone.
  SplitBpTokens("q", t, "::");
  EXPECT_EQ(t.Items[1], "");
  EXPECT_EQ(JoinBpTokens(t), "q");

  // The split drops the blanks around the items, yet the joined text has them on both sides of the
  // delimiter.
  SplitBpTokens("a :: b", t, "::");
  EXPECT_EQ(JoinBpTokens(t), "a :: b");
  t.Count = 0;
  EXPECT_EQ(JoinBpTokens(t), "");
}

TEST(Tokens, StopsAt180Items) {
  std::string line;
  // Of 200 numbers, 0 to 179 are kept. The rest are dropped and the split still reports true.
  for (int i = 0; i < 200; ++i) line += std::to_string(i) + "::";
  TbpTokens t;
  EXPECT_TRUE(SplitBpTokens(line, t, "::"));
  EXPECT_EQ(t.Count, MaxBpTokens);
  EXPECT_EQ(t.Items[179], "179");
  t.Count = 100000;  // a damaged count never reads past the items
  EXPECT_FALSE(JoinBpTokens(t).empty());
}

TEST(Urls, QueryAndBasePath) {
  std::string u = "p.asp?a=1";
  EXPECT_EQ(StripUrlQuery(u), "p.asp?a=1");
  // The query goes only when an '&' follows the '='. The argument itself is changed as well as
  // returned.
  u = "p.asp?a=1&b=2";
  EXPECT_EQ(StripUrlQuery(u), "p.asp");
  EXPECT_EQ(u, "p.asp");
  u = "p.asp?a&b=1";  // '&' before '=': kept
  EXPECT_EQ(StripUrlQuery(u), "p.asp?a&b=1");
  EXPECT_EQ(UrlBasePath(" http://h/a/b.jpg "), "http://h/a/");
  EXPECT_EQ(UrlBasePath("plain"), "plain");
  EXPECT_TRUE(IsUrl("ftp://x"));
  EXPECT_FALSE(IsUrl("c:\\x"));
}

TEST(Urls, FileNamesAreSafeNamesInsideAFolder) {
  // The last path part is the name. Backslashes and control characters left in it become '_', and
  // a name of nothing but dots has its dots replaced, so ".." cannot lead out of the folder.
  // Stripping follows the '=' and '&' rule, which is why ?a=1 stays.
  struct {
    const char* in;
    bool strip;
    const char* expected;
  } toFile[] = {
      {"C:\\dir\\x.jpg", true, "x.jpg"},
      {"\\\\server\\share\\y.png", false, "y.png"},
      {"http://h.example/d/x.jpg?a=1&b=2", true, "x.jpg"},
      {"https://h.example/d/x.jpg?a=1&b=2", true, "x.jpg"},
      {"http://h.example/d/x.jpg?a=1", true, "x.jpg?a=1"},
      {"http://h.example/d/x.jpg?a=1&b=2", false, "x.jpg?a=1&b=2"},
      {"name.jpg", true, "name.jpg"},
      {"http://h.example/d/", true, "_"},
      {"http://h.example/..", true, "__"},
      {"http://h.example/.", true, "_"},
      {"http://h.example/a\\..\\b", true, "a_.._b"},
      {"http://h.example/a\x01" "b", true, "a_b"},
      {"..", true, "__"},
      {"", true, "_"},
      {"https://h/x\\\\y.jpg", true, "x__y.jpg"},  // https is no local path
  };
  for (const auto& c : toFile) EXPECT_EQ(UrlToFileName(c.in, c.strip), c.expected) << c.in;

  // Here the path after the host is kept, with its separators turned into '_': a/b.jpg?x=1 becomes
  // a_b.jpg_x_1. A host without a path becomes the name itself, and the two leading slashes of
  // "//h/x" give one '_'.
  struct {
    const char* in;
    const char* expected;
  } toSafe[] = {
      {"http://h.example/a/b.jpg?x=1", "a_b.jpg_x_1"},
      {"HTTPS://h.example/a/b.jpg", "a_b.jpg"},
      {"http://user@h.example/a@b", "a_b"},
      {"plain name", "plain name"},
      {"C:\\d\\pic.jpg", "pic.jpg"},
      {"http://h.example", "h.example"},
      {"http://h.example/", "_"},
      {"http://h.example/..", "__"},
      {"//h/x", "_h_x"},
      {"a\\b", "a_b"},
  };
  for (const auto& c : toSafe) EXPECT_EQ(UrlToSafeFileName(c.in, 0), c.expected) << c.in;
}

TEST(Urls, Extensions) {
  EXPECT_EQ(File_StripExt("a/b.c/name"), "a/b");  // the folder's dot counts
  EXPECT_EQ(File_StripExt("x.tar.gz"), "x.tar");
  EXPECT_EQ(File_StripExt("noext"), "noext");
  EXPECT_EQ(File_ChangeExt("pic.jpeg", "png"), "pic.png");
  // Unlike File_StripExt, this one does not take a folder's dot for an extension.
  EXPECT_EQ(ExtractFileExtPart("d.x/name"), "");
  EXPECT_EQ(ExtractFileExtPart("d/name.JPG"), ".JPG");
}

TEST(StoredStrings, LengthsAreClampedToTheField) {
  // Two of the 514 bytes hold the length, which leaves room for 512 characters.
  TLenStr<514> f;
  StrToLenStr(std::string(600, 'x'), f);
  EXPECT_EQ(LenStrLength(f), 512);
  EXPECT_EQ(LenStrToStr(f).size(), 512u);
  StrToLenStr("abc", f, 510);
  EXPECT_EQ(LenStrToStr(f), "abc");
  // The field was full of 'x' before, so the zero shows that the shorter text was ended properly.
  EXPECT_EQ(f.Chars[3], 0);
  f.Len[0] = 0xFF;  // from a damaged cache file: 65535
  f.Len[1] = 0xFF;
  EXPECT_EQ(LenStrToStr(f).size(), 512u);

  TShortStr<8> s;
  StrToShortStr("0123456789", s);
  EXPECT_EQ(ShortStrToStr(s), "01234567");
  // The stored length is checked again on reading, because the field's bytes may not come from
  // StrToShortStr.
  s.Len = 200;
  EXPECT_EQ(ShortStrToStr(s).size(), 8u);
}
