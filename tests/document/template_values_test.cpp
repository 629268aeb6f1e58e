/*
 * Feeds template text to the parsers and compares the resulting numbers, units, colours, shapes,
 * text records, sections and product rows. Most cases sit in tables that mix valid, lenient and
 * malformed input, and outputs are often preset to a wrong or marker value so that one left
 * unwritten is noticed. The closing tests cover geometry helpers and global switches. Those
 * switches outlive a call, so the order of calls matters there.
 */
#include "document/doc_geometry.h"
#include "document/doc_switches.h"
#include "document/raster_marks.h"
#include "document/template_values.h"
#include "imaging/bitmap32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Parsing is lenient: characters that cannot belong to a number are dropped, so "12.5cm" gives
// 12.5, " 1,5 " gives 15 and "abc" gives 0 with success. Only a misplaced sign or a second point
// fails.
TEST(TemplateValues, NumbersUnitsAndPoints) {
  struct {
    const char* text;
    float want;
    bool ok;
  } numbers[] = {{"12.5cm", 12.5f, true}, {"abc", 0, true},   {"", 0, true},
                 {"-3", -3, true},        {"+.5", 0.5f, true}, {"7.", 7, true},
                 {"1.2.3", 0, false},     {"1-2", 0, false},  {"--", 0, false},
                 {" 1,5 ", 15, true}};
  for (const auto& c : numbers) {
    // Starts as the opposite of the expected flag, so the parser has to write it in every case.
    bool ok = !c.ok;
    EXPECT_FLOAT_EQ(ParseNumber(c.text, &ok), c.want) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }

  // Case is ignored and an unknown word falls back to inches. "pixmm" contains two unit names, and
  // pixels win.
  struct {
    const char* text;
    TUnit want;
  } units[] = {{"Inch", unInch}, {"mm", unmm}, {"CM", unCm}, {"pixel", unPix}, {"feet", unInch},
               {"pixmm", unPix}};
  for (const auto& c : units) EXPECT_EQ(ParseUnitName(c.text), c.want) << c.text;
  std::string name = "keep";
  // A code without a name leaves the string as it was.
  UnitName(7, name);
  EXPECT_EQ(name, "keep");
  UnitName(unmm, name);
  EXPECT_EQ(name, "mm");

  // A comma with nothing after it repeats the first number, so "1.5," is (1.5, 1.5). Without a
  // comma the result is (0, 0), still reported as success.
  struct {
    const char* text;
    TFPoint want;
  } points[] = {{"1.5,", {1.5f, 1.5f}}, {" 2, 3 ", {2, 3}}, {"4", {0, 0}}, {"-1,0.25", {-1, 0.25f}}};
  for (const auto& c : points) {
    TFPoint p{9, 9};
    EXPECT_TRUE(ParseFPoint(c.text, p));
    EXPECT_FLOAT_EQ(p.X, c.want.X) << c.text;
    EXPECT_FLOAT_EQ(p.Y, c.want.Y) << c.text;
  }
  TFPoint p;
  EXPECT_FALSE(ParseFPoint("1.2.3,4", p));

  // Both directions apply a minimum of 3 points: 1 point becomes 3 / 72 = 1 / 24 inch, and 0.01
  // inch, which is 0.72 points, becomes 3.
  EXPECT_FLOAT_EQ(PointsToInch(72), 1);
  EXPECT_FLOAT_EQ(PointsToInch(1), 1.0f / 24);
  EXPECT_EQ(InchToPoints(1), 72);
  EXPECT_EQ(InchToPoints(0.01f), 3);
}

TEST(TemplateValues, ColoursAndWords) {
  // The text is in red, green, blue order and TColor holds blue highest, so 00A5FF becomes
  // 0x00FFA500; a leading fourth byte stays on top. Text that is too short gives white with
  // success, a bad digit gives white with failure.
  struct {
    const char* text;
    TColor want;
    bool ok;
  } colours[] = {{"00A5FF", 0x00FFA500, true}, {"FF000000", 0xFF000000, true},
                 {"80112233", 0x80332211, true}, {"abc", 0xFFFFFF, true},
                 {" 0000ff ", 0x00FF0000, true}, {"00G5FF", 0xFFFFFF, false}};
  for (const auto& c : colours) {
    bool ok = !c.ok;
    EXPECT_EQ(ParseHexColor(c.text, &ok), c.want) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  EXPECT_EQ(RGBToColor(1, 2, 3), 0x030201u);

  EXPECT_EQ(ParseShapeName("rrect"), 2);
  EXPECT_EQ(ParseShapeName("HELPCIRCLE"), 9);
  // Unknown names give 0 for shapes and plLockNone for locks; there is no separate error result.
  EXPECT_EQ(ParseShapeName("Circle"), 0);
  EXPECT_EQ(ParseLockName("lockrz"), plLockRZ);
  EXPECT_EQ(ParseLockName("LockMRZ"), plLockMRZ);
  EXPECT_EQ(ParseLockName("LockFix"), plLockNone);
  EXPECT_TRUE(ParseTrue("TRUE"));
  EXPECT_FALSE(ParseTrue("yes"));

  // Several words share a kind, and an unknown word gets 2, the same as "Obj".
  struct {
    const char* word;
    uint8_t kind;
  } kinds[] = {{"Frame", 8}, {"BACKGROUND", 7}, {"tplt", 6}, {"Mask", 5}, {"ClipArt", 4},
               {"Img", 3},   {"FBD", 3},        {"ktu", 3},  {"Obj", 2},  {"Page", 1},
               {"Doc", 0},   {"Other", 2}};
  for (const auto& c : kinds) EXPECT_EQ(DragKindOf(c.word), c.kind) << c.word;
}

TEST(TemplateValues, ShapeValuesAndPointLists) {
  // The two pairs are position and size, followed by the shape's own values. Success does not mean
  // that points were written: "None" and unknown names return true and leave the polygon alone.
  // RRect needs 4 x (segments + 1) + 2 points, so 4 segments give 22, and 40 are cut to 23, giving
  // 98 of the 100 available.
  struct {
    const char* text;
    bool ok;
    int32_t count;
  } cases[] = {
      {"Rect 1,1 2,3", true, 4},
      {"Polygon 0,0 2,2 6", true, 6},
      {"Star 0,0 2,2 500", true, 100},       // clamped to the polygon's room
      {"Polygon 0,0 2,2 0", true, 0},        // no points, no division by zero
      {"RRect 0,0 4,2 0.5 4", true, 22},
      {"RRect 0,0 4,2 0.5 40", true, 98},
      {"SRect 0,0 4,2 0.5 3 0.2", true, 16},
      {"HelpCircle 0,0 4,2", true, 48},
      {"RRect 0,0 4,2 0.5 x", false, 7},     // not an integer: unchanged
      {"Polygon 0,0 2,2", false, 7},
      {"None 0,0 1,1", true, 7},
      {"Unknown 0,0 1,1", true, 7},
  };
  for (const auto& c : cases) {
    TFPoly poly{};
    // A marker count: a result of 7 proves that the call did not touch the polygon.
    poly.Count = 7;
    EXPECT_EQ(ParseGenPts(c.text, poly), c.ok) << c.text;
    EXPECT_EQ(poly.Count, c.count) << c.text;
  }
  TFPoly rect{};
  ParseGenPts("Rect 1,1 2,3", rect);
  // Corner 2 is position plus size: (1 + 2, 1 + 3) = (3, 4).
  EXPECT_FLOAT_EQ(rect.Points[2].X, 3);
  EXPECT_FLOAT_EQ(rect.Points[2].Y, 4);

  TFPoly list{};
  EXPECT_TRUE(ParsePointList("0.1,0.1  0.2,0.1\t0.2,0.45 ", list));
  EXPECT_EQ(list.Count, 3);
  EXPECT_FLOAT_EQ(list.Points[2].Y, 0.45f);
  std::string many;
  for (int i = 0; i < 120; ++i) many += std::to_string(i) + ",1 ";
  ParsePointList(many, list);
  EXPECT_EQ(list.Count, 100);
  EXPECT_FLOAT_EQ(list.Points[99].X, 96);
}

TEST(TemplateValues, OutlineAndTextBlocks) {
  TPxLineInfo line{};
  EXPECT_TRUE(ParseOutLine("True,00A5FF,1.20", line));
  EXPECT_EQ(line.Show, 1);
  EXPECT_EQ(line.Color, 0x00FFA500u);
  EXPECT_FLOAT_EQ(line.Width, 1.2f);

  // Only the first two commas separate fields, so the body "a,b" keeps its own. A line without
  // commas is all body, with an empty font and height 0. Each body gets one space at its end.
  struct {
    const char* text;
    const char* font;
    float height;
    const char* body;
  } cases[] = {
      {"Arial,0.3,two words", "Arial", 0.3f, "two words "},
      {"Reserved", "", 0, "Reserved "},
      {" 굴림 ,12,a,b", "굴림", 12, "a,b "},
      {"Arial,20,안녕하세요", "Arial", 20, "안녕하세요 "},
  };
  for (const auto& c : cases) {
    TPxTextInfo info{};
    ParseTextInfo(c.text, info);
    EXPECT_EQ(info.Version, 2);
    EXPECT_EQ(ShortStrText(info.FontName), c.font) << c.text;
    EXPECT_FLOAT_EQ(info.FontHeight, c.height) << c.text;
    EXPECT_EQ(PxWStrToStr(info.Text), c.body) << c.text;
    EXPECT_FLOAT_EQ(info.LineSpacing, 100);
    EXPECT_EQ(info.TextAlign, ptaLeft);
  }
  // The text field holds 1024 units and the closing space is kept within them, which leaves 1023
  // of the 3000 letters.
  TPxTextInfo big{};
  ParseTextInfo("Arial,1," + std::string(3000, 'x'), big);
  EXPECT_EQ(big.Text.Len, 1024);
  EXPECT_EQ(big.Text.Text[1023], u' ');
}

TEST(TemplateValues, SplitTokens) {
  // Tokens are trimmed. An empty field between separators counts, one after a final separator does
  // not, and tokens past the tenth are dropped.
  struct {
    const char* line;
    int32_t count;
    const char* first;
    const char* last;
  } cases[] = {
      {"a::b::c", 3, "a", "c"},  {"one", 1, "one", "one"}, {"", 1, "", ""},
      {"  a::  b  ", 2, "a", "b"}, {"a::", 1, "a", "a"},   {"a::::b", 3, "a", "b"},
      {"1::2::3::4::5::6::7::8::9::10::11::12", 10, "1", "10"},
  };
  for (const auto& c : cases) {
    TTokens t = SplitTokens(c.line);
    EXPECT_EQ(t.Count, c.count) << c.line;
    EXPECT_EQ(t.Tokens[0], c.first) << c.line;
    // Indexing with Count - 1 relies on even an empty line yielding one token.
    EXPECT_EQ(t.Tokens[t.Count - 1], c.last) << c.line;
  }
}

TEST(TemplateValues, SessionsAndProductRows) {
  std::vector<std::string> lines = {
      "[Session::AlbumMC]", "x=1", "[Session::AlbumCS] cover", "// note", "a=1", "b=2",
      "[Session::PhBoard]", "c=3"};
  std::vector<std::string> out = {"old"};
  // A section runs from its heading up to the next heading or the end of the lines. The heading is
  // kept, text after its bracket is tolerated, and comment lines are left out.
  EXPECT_TRUE(ExtractSession(lines, 0, out));
  EXPECT_EQ(out, (std::vector<std::string>{"[Session::AlbumCS] cover", "a=1", "b=2"}));
  out = {"old"};
  // A number that finds no section must leave the old contents, whereas a hit replaces them.
  EXPECT_FALSE(ExtractSession(lines, 66, out));
  EXPECT_FALSE(ExtractSession(lines, 6, out));
  EXPECT_EQ(out, std::vector<std::string>{"old"});
  EXPECT_TRUE(ExtractSession(lines, 5, out));
  EXPECT_EQ(out.size(), 2u);

  // Counting from 0, field 2 is the option, 3 the value and 5 the code, so a row needs six fields.
  // A leading "*" is not part of the name.
  std::vector<std::string> rows = {
      "Album A::x::OPT1::12::y::CODE-A",
      "*Album B::x:: OPTIONLONGER12 ::7::y:: CODE-B ::z",
      "Album C::x::O::seven::y::C",
      "Album D::too::few",
  };
  std::string code = "?", opt = "?";
  int32_t value = -1;
  EXPECT_TRUE(FindTemplateRow(rows, " Album A ", code, value, opt));
  EXPECT_EQ(code, "CODE-A");
  EXPECT_EQ(opt, "OPT1");
  EXPECT_EQ(value, 12);
  EXPECT_TRUE(FindTemplateRow(rows, "Album B", code, value, opt));
  EXPECT_EQ(opt, "OPTIONLONG");  // cut to its field
  EXPECT_EQ(code, "CODE-B");
  EXPECT_EQ(value, 7);
  // A failed lookup clears the results, so CODE-B and 7 from the previous hit cannot be mistaken
  // for this row's data.
  EXPECT_FALSE(FindTemplateRow(rows, "Album C", code, value, opt));  // value not an integer
  EXPECT_EQ(code, "");
  EXPECT_FALSE(FindTemplateRow(rows, "Album D", code, value, opt));
  EXPECT_FALSE(FindTemplateRow(rows, "album a", code, value, opt));  // exact case
  EXPECT_EQ(value, 0);
}

TEST(TemplateValues, UrlHelpers) {
  std::string res, err;
  // A plus sign becomes a space and a doubled percent sign a single one; %41 is the letter A.
  EXPECT_TRUE(DecodeUrlText("a%20b+c%%d%41", res));
  EXPECT_EQ(res, "a b c%dA");
  struct {
    // The reported position counts from 1 and points at the percent sign: in "abc%2" that is 4.
    const char* text;
    int pos;
  } bad[] = {{"abc%2", 4}, {"%", 1}, {"x%zz", 2}};
  for (const auto& c : bad) {
    EXPECT_FALSE(DecodeUrlText(c.text, res, &err)) << c.text;
    EXPECT_EQ(err, "Error decoding URL style (%XX) encoded string at position " +
                       std::to_string(c.pos));
  }

  // The result has to be one plain name: other schemes give nothing, an empty name becomes "_",
  // ".." becomes "__", and backslashes turn into underscores.
  struct {
    const char* url;
    const char* name;
  } names[] = {
      {"http://shop.example/layouts/a.qfd", "a.qfd"},
      {"HTTPS://shop.example/x/b.png", "b.png"},
      {"ftp://shop.example/x/b.png", ""},
      {"http://shop.example/x/..", "__"},
      {"http://shop.example/x/", "_"},
      {"http://shop.example/x/a\\..\\b", "a_.._b"},
  };
  for (const auto& c : names) EXPECT_EQ(UrlFileName(c.url), c.name) << c.url;
}

TEST(SectionHelpers, AnglesStepsAndPolygons) {
  struct {
    float in, want;
  } angles[] = {{-30, 330}, {720, 0}, {359.5f, 359.5f}, {-720, 0}, {std::nanf(""), 0}};
  for (const auto& c : angles) EXPECT_FLOAT_EQ(NormAngle(c.in), c.want) << c.in;
  // Taking 360 from a float of 1e30 does not change it, so repeated subtraction would never end.
  // Only the range is checked, as the remainder of so large a float means little.
  float huge = NormAngle(1e30f);
  EXPECT_TRUE(huge >= 0 && huge < 360);
  EXPECT_EQ(NormAngle(std::numeric_limits<float>::infinity()), 0);
  EXPECT_EQ(SnapToStep(37, 15), 30);
  // Snapping goes towards zero; rounding down would give -45 here.
  EXPECT_EQ(SnapToStep(-37, 15), -30);

  // The longer side decides, and 1600 and 7200 still belong to the lower scale.
  struct {
    TPoint size;
    int32_t scale;
  } scales[] = {{{1600, 900}, 0}, {{1601, 10}, 1}, {{10, 3200}, 1}, {{7200, 1}, 2}, {{7201, 10}, 3}};
  for (const auto& c : scales) EXPECT_EQ(JpegScaleForSize(c.size), c.scale) << c.size.X;

  TFPoly p{};
  TFPoint pts[] = {{0, 0}, {1, 1}, {1, 1}, {1, 1}, {2, 0}, {0.0005f, 0}};
  p.Count = 6;
  for (int i = 0; i < 6; ++i) p.Points[i] = pts[i];
  EXPECT_EQ(RemoveDupFPolyPoints(p, 0.001f), 2);  // the closing point, then one of three equal
  EXPECT_EQ(p.Count, 4);
  EXPECT_FLOAT_EQ(p.Points[1].X, 1);
  EXPECT_FLOAT_EQ(p.Points[2].X, 1);  // of three equal points a pair remains
  EXPECT_FLOAT_EQ(p.Points[3].X, 2);

  DeleteFPolyPoint(p, 3);  // the last point: nothing
  EXPECT_EQ(p.Count, 4);
  DeleteFPolyPoint(p, 0);
  EXPECT_EQ(p.Count, 3);
  EXPECT_FLOAT_EQ(p.Points[0].X, 1);

  // A 2 x 1 rectangle turned by 30 degrees: its box at 30 degrees is itself.
  TFPoly r{};
  r.Count = 4;
  TFQuad q = FQuadFromPosSize({0, 0}, {2, 1});
  RotateFQuad(q, {1, 0.5f}, 30);
  for (int i = 0; i < 4; ++i) r.Points[i] = q.P[i];
  TFQuad box;
  // An upright box around this shape would be 2 x cos 30 + 1 x sin 30, about 2.23, wide. Getting
  // the 2 x 1 quad back, corner by corner, shows that the box follows the angle.
  PolyRotatedBox(r, box, 30);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(box.P[i].X, q.P[i].X, 1e-4) << i;
    EXPECT_NEAR(box.P[i].Y, q.P[i].Y, 1e-4) << i;
  }
  EXPECT_TRUE(SameFPoint({1, 1}, {1.0005f, 1}, 0.001f));
  // NaN compares false with everything, so two such points are never the same.
  EXPECT_FALSE(SameFPoint({std::nanf(""), 1}, {std::nanf(""), 1}, 0.001f));
  // Rectangles that merely touch at a corner count as intersecting.
  EXPECT_TRUE(FRectsIntersect({0, 0, 1, 1}, {1, 1, 2, 2}));
}

TEST(SectionHelpers, Switches) {
  SetSmoothLines(3);
  EXPECT_FALSE(PxSmoothLines);
  SetSmoothLines(7);
  EXPECT_FALSE(PxSmoothLines);
  SetSmoothLines(2);
  EXPECT_TRUE(PxSmoothLines);

  TBitmap32 bmp(2, 1);
  bmp.Pixel(0, 0) = 0xFF404040;
  PxAutoCorrectMode = 0;  // the correction library is not loaded in tests
  EXPECT_FALSE(AutoCorrectBitmap(&bmp));
  EXPECT_EQ(bmp.Pixel(0, 0), 0xFF404040u);
  PxAutoCorrectMode = 1;
  EXPECT_TRUE(AutoCorrectBitmap(&bmp));
  EXPECT_GT(bmp.Pixel(0, 0) & 0xFF, 0x40u);  // the tone table lifts dark tones
  EXPECT_FALSE(AutoCorrectBitmap(nullptr));
  PxAutoCorrectMode = 0;

  std::shared_ptr<TBitmap32> copy;
  // The target pointer is empty, so the call has to create the bitmap before copying size and
  // pixels.
  AssignBitmap(copy, bmp);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Width(), 2);
  EXPECT_EQ(copy->Pixel(0, 0), bmp.Pixel(0, 0));

  std::vector<std::string> lines;
  DebugTrace("dropped");
  // The trace keeps a pointer to this local list, so it must be detached before the test ends.
  // Messages sent before attaching or after detaching are lost.
  AttachDebugTrace(&lines);
  DebugTrace("kept");
  DetachDebugTrace();
  DebugTrace("dropped");
  ASSERT_EQ(lines.size(), 1u);
  // Only the end is compared, because the stored line has more text in front of the message.
  EXPECT_EQ(lines[0].substr(lines[0].size() - 5), " kept");
}

}  // namespace
