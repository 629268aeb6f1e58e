/*
 * Checks text joining, splitting, measuring and drawing by rendering onto white bitmaps and
 * looking for dark pixels, so the results do not depend on exact glyph shapes. The helpers build
 * the canvas, find ink by column or row, and wrap strings in the fixed text record that the
 * drawing calls take. Positions are compared with small tolerances, while cases that must draw the
 * same are compared byte for byte.
 */
#include "document/text_objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "document/text_render.h"
#include "foundation/language_texts.h"
#include "imaging/bitmap32.h"

namespace {

TBitmap32 White(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Pixel(x, y) = 0xFFFFFFFF;
  return b;
}

// Tests just the two low bytes of the pixel, so pure red (0xFFFF0000) counts as ink, while
// smoothed edges lighter than half grey do not.
bool Inked(uint32_t p) { return (p & 0xFF) < 128 || ((p >> 8) & 0xFF) < 128; }

// Ink bounds of the rows [y0, y1): left, right (inclusive) or -1 when empty.
std::pair<int, int> InkColumns(const TBitmap32& b, int y0, int y1) {
  int l = -1, r = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (Inked(b.Pixel(x, y))) {
        if (l < 0 || x < l) l = x;
        r = std::max(r, x);
      }
  return {l, r};
}

// Scans downwards from the given row and returns -1 when no ink is left.
int FirstInkRow(const TBitmap32& b, int from) {
  for (int y = from; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (Inked(b.Pixel(x, y))) return y;
  return -1;
}

TPxWStr Text(const std::u16string& s) {
  TPxWStr w{};
  SetPxWStr(w, s);
  return w;
}

}  // namespace

TEST(ObjText, JoinAndSplit) {
  TPxWStr w{};
  LinesToObjText({u"a", u"", u"b"}, w);
  // The separator is three characters (backslash, n, blank), so the empty middle line still costs
  // one: 1 + 3 + 0 + 3 + 1 = 8.
  EXPECT_EQ(PxWStrLength(w), 8);
  std::vector<std::u16string> lines;
  // The third argument is appended to each line after splitting, so the empty line comes back as
  // two blanks.
  ObjTextToLines(w, lines, u"  ");
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"a  ", u"  ", u"b  "}));

  // The trailing separator does not produce an empty third line.
  ObjTextToLines(Text(u"one\\n two\\n "), lines, u"");
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"one", u"two"}));
  ObjTextToLines(Text(u"x \\n y\t "), lines, u"");
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"x ", u"y"}));  // only the last part is trimmed

  // Too long for the record: cut, never past it, never inside a pair.
  std::u16string longLine(1023, u'a');
  // 1,023 letters and a three-character separator already make 1,026 before the surrogate pair; a
  // last unit of D83D would be half a pair.
  LinesToObjText({longLine, u"\U0001F600"}, w);
  EXPECT_LE(PxWStrLength(w), PxMaxWStr);
  EXPECT_NE(w.Text[PxWStrLength(w) - 1], u'\xD83D');

  std::u16string wide;
  AnsiToWideCP("\xC7\xD1", 949, wide);  // "한" in code page 949
  EXPECT_EQ(wide, u"한");
}

TEST(TextRender, MeasuresAtWholeAndDrawsAtFractionalSizes) {
  TBitmap32 bmp = White(10, 10);
  TFont font;
  font.Name = "Arial";
  TText_Render r(bmp, font);
  ASSERT_TRUE(r.FaceFound());
  TFPoint a{}, b{}, prefix{}, empty{};
  r.MeasureText(u"Hello", u"", 20.7f, 100, a);
  r.MeasureText(u"Hello", u"", 20.0f, 100, b);
  EXPECT_EQ(a.X, b.X);  // the integer part only
  EXPECT_GT(a.X, 20.0f * 2);
  // An empty text is measured by the second argument, so its width must equal that of "WW" passed
  // as the text.
  r.MeasureText(u"", u"WW", 20, 100, empty);
  r.MeasureText(u"WW", u"", 20, 100, prefix);
  EXPECT_EQ(empty.X, prefix.X);

  std::vector<std::u16string> many(1100, u"x");
  TFPoint size{};
  r.MeasureLines(many, u"", 12, 100, size);  // more lines than the table: no overrun
  EXPECT_GT(r.LineWidths[1023], 0.0f);
}

TEST(TextRender, MissingFaceDrawsRed) {
  TBitmap32 bmp = White(120, 40);
  TFont font;
  font.Name = "No Such Face 123";
  // The font colour is 0, so red pixels can come only from the missing-face handling.
  font.Color = 0;
  {
    TText_Render r(bmp, font);
    EXPECT_FALSE(r.FaceFound());
    TFQuad q{};
    r.DrawText({2, 2}, u"MMMM", u"", 24, 100, 0, q);
  }
  int red = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const uint32_t p = bmp.Pixel(x, y);
      red += ((p >> 16) & 0xFF) > 200 && (p & 0xFF) < 60;
    }
  EXPECT_GT(red, 20);
}

TEST(TextObjects, AlignmentAndPitch) {
  // A wide and a narrow line: the alignment shows in where the single W lands.
  const TPxWStr two = Text(u"WWWWWW\\n W");
  TBitmap32 left = White(300, 120), right = White(300, 120), centre = White(300, 120);
  DrawTextObj(left, {10, 10}, 0, 0, 20, "Arial", 0, 100, 100, ptaLeft, two);
  DrawTextObj(right, {10, 10}, 0, 0, 20, "Arial", 0, 100, 100, ptaRight, two);
  DrawTextObj(centre, {10, 10}, 0, 0, 20, "Arial", 0, 100, 100, ptaCenter, two);
  // The pitch is 20 x 1.2 = 24 rows, so the first line lies in rows 10 to 33 and the second starts
  // at row 34.
  const auto l1 = InkColumns(left, 10, 34), l2 = InkColumns(left, 34, 60);
  const auto r1 = InkColumns(right, 10, 34), r2 = InkColumns(right, 34, 60);
  const auto c2 = InkColumns(centre, 34, 60);
  EXPECT_NEAR(l1.first, l2.first, 2);   // left: common start
  EXPECT_NEAR(r1.second, r2.second, 3);  // right: common end
  EXPECT_GT(c2.first, l2.first + 10);
  EXPECT_LT(c2.second, r2.second - 10);

  // Pitch: FontHeight x 1.2 x LineSpacing / 100.
  TBitmap32 spaced = White(300, 200);
  DrawTextObj(spaced, {10, 10}, 0, 0, 20, "Arial", 0, 250, 100, ptaLeft, Text(u"W\\n W"));
  // The second search starts 30 rows down, below the first W but above the next line, expected 60
  // rows further on.
  const int top1 = FirstInkRow(spaced, 0), top2 = FirstInkRow(spaced, top1 + 30);
  EXPECT_NEAR(top2 - top1, 20 * 1.2 * 2.5, 1.5);

  // One line ignores the alignment.
  TBitmap32 one1 = White(200, 40), one2 = White(200, 40);
  DrawTextObj(one1, {5, 5}, 0, 0, 20, "Arial", 0, 100, 100, ptaLeft, Text(u"Abc"));
  DrawTextObj(one2, {5, 5}, 0, 0, 20, "Arial", 0, 100, 100, ptaRight, Text(u"Abc"));
  EXPECT_EQ(std::memcmp(one1.Bits(), one2.Bits(), one1.ByteSize()), 0);
}

TEST(TextObjects, KoreanAndThePlaceholder) {
  TBitmap32 bmp = White(300, 60);
  DrawTextObj(bmp, {5, 5}, 0, 0, 24, "굴림", 0, 100, 100, ptaLeft, Text(u"한글 텍스트"));
  EXPECT_GT(InkColumns(bmp, 0, 60).second, 60);

  InitializeLanguageTexts();
  ASSERT_FALSE(LangText(682).empty());
  TBitmap32 placeholder = White(400, 60), direct = White(400, 60);
  // The stored Korean prompt, blanks included, must be drawn as language text 682.
  DrawTextObj(placeholder, {5, 5}, 0, 0, 20, "Arial", 0, 100, 100, ptaLeft, Text(u" 제목을 넣어주세요 "));
  DrawTextObj(direct, {5, 5}, 0, 0, 20, "Arial", 0, 100, 100, ptaLeft, Text(LangText(682)));
  EXPECT_EQ(std::memcmp(placeholder.Bits(), direct.Bits(), direct.ByteSize()), 0);
  // Two blank bitmaps would also compare equal, so this proves that something was drawn.
  EXPECT_GT(InkColumns(direct, 0, 60).second, 40);
  FinalizeLanguageTexts();
}

TEST(TextObjects, BoxFollowsTheAngle) {
  auto obj = std::make_unique<TPxObjRec>();
  InitObjRec(*obj, true);
  obj->PtUnit = unInch;
  SetShortStrText(obj->TextInfo.FontName, "Arial");
  obj->TextInfo.FontHeight = 0.3f;
  obj->TextInfo.LineSpacing = 100;
  obj->TextInfo.CharScale = 100;
  obj->Pts[0] = {1, 1};
  obj->Pts[1] = {2, 1};
  obj->CtrlPt = {1, 1};
  obj->Angle = 30;
  SetPxWStr(obj->TextInfo.Text, u"Hello\\n World");
  TPxView view;
  FitTextObjBox(view, *obj);
  EXPECT_EQ(obj->PtsCnt, 4);
  EXPECT_EQ(obj->Attr, paText);
  // Pts[0] to Pts[1] is the edge along the text and carries the angle; Pts[1] to Pts[2] is the
  // height of the box.
  EXPECT_NEAR(FPointAngle(obj->Pts[0], obj->Pts[1]), 30, 0.01);
  // Two lines of 0.3 in at 1.2 x the measured line height.
  const float h = FPointDistance(obj->Pts[1], obj->Pts[2]);
  // The bounds are 0.72 and 1.008 inches, leaving room for a measured line height of up to 1.4
  // times the font height.
  EXPECT_GT(h, 2 * 0.3f * 1.2f);
  EXPECT_LT(h, 2 * 0.3f * 1.2f * 1.4f);

  // Empty text and hint: sized for "Text here".
  obj->TextInfo.Text.Len = 0;
  obj->Angle = 0;
  FitTextObjBox(view, *obj);
  EXPECT_GT(FPointDistance(obj->Pts[0], obj->Pts[1]), 0.5f);
}
