/*
 * Shortens text by whole characters to fit a pixel width, then checks that layout, drawing and
 * label fitting agree with that cut. Expected positions and limits are derived from widths
 * measured with the same pinned font, so no glyph width is written down as a number. The width
 * limit applies to the text before the two dots, not to the dots themselves.
 */
#include "foundation/text_fitting.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TFont PinnedFont() {
  TFont f;
  f.Name = "Liberation Sans";
  f.Height = -14;
  return f;
}

}  // namespace

TEST(TextFitting, CutsWholeCharactersWithTwoDots) {
  TCanvas c;
  c.Font = PinnedFont();
  const std::string text = "abcdefgh";
  int32_t w3 = c.TextWidth("abc"), w4 = c.TextWidth("abcd");
  // If both widths were equal, w4 - 1 would fall below w3 and the second cut would come earlier.
  ASSERT_LT(w3, w4);
  // The first prefix wider than the limit is "abcd": "abc" less its last character.
  EXPECT_EQ(CutTextWithEllipsis(c, text, w3), "ab..");
  EXPECT_EQ(CutTextWithEllipsis(c, text, w4 - 1), "ab..");
  EXPECT_EQ(CutTextWithEllipsis(c, text, c.TextWidth(text)), text);  // nothing wider
  EXPECT_EQ(CutTextWithEllipsis(c, text, 0), "..");

  const std::string korean = "\xED\x95\x9C\xEA\xB8\x80\xEB\xAC\xB8\xEC\x9E\x90";  // 한글문자
  // The limit holds two characters of three bytes each. The third overruns it, so the second is
  // dropped too and one remains.
  std::string cut = CutTextWithEllipsis(c, korean, c.TextWidth("\xED\x95\x9C\xEA\xB8\x80"));
  EXPECT_EQ(cut, "\xED\x95\x9C..");  // cut between characters, never inside one

  EXPECT_TRUE(HasDBCSLeadByte(korean));
  EXPECT_FALSE(HasDBCSLeadByte("plain"));
  EXPECT_EQ(TextExtentW(c, u"").cx, 0);
  EXPECT_EQ(TextExtentW(c, u"abc").cx, w3);
}

TEST(TextFitting, EllipsisLayout) {
  TCanvas c;
  c.Font = PinnedFont();
  const std::string text = "Photo";
  int32_t tw = c.TextWidth(text);
  // Align 1 gives x = width - tw, here 20. Text that is not narrower than the width keeps the
  // given x of 7, even with align 1.
  struct {
    uint8_t align;
    int32_t width;
    int32_t x;
    std::string shown;
  } cases[] = {
      {0, tw + 20, 7, text},
      {1, tw + 20, 20, text},             // from the canvas' left edge
      {2, tw + 21, 10, text},             // 10.5: halves to even
      {0, tw, 7, CutTextWithEllipsis(c, text, tw)},  // exactly as wide: cut path
      {1, tw - 1, 7, CutTextWithEllipsis(c, text, tw - 1)},
  };
  for (const auto& k : cases) {
    TPoint at;
    std::string shown;
    ASSERT_TRUE(TextEllipsisLayout(c, TPoint{7, 3}, k.width, text, k.align, at, shown));
    EXPECT_EQ(at.X, k.x) << int(k.align) << " " << k.width;
    EXPECT_EQ(at.Y, 3);
    EXPECT_EQ(shown, k.shown);
  }
  EXPECT_EQ(CutTextWithEllipsis(c, text, tw), text);
  TPoint at;
  std::string shown;
  EXPECT_FALSE(TextEllipsisLayout(c, TPoint{0, 0}, tw + 10, text, 3, at, shown));

  // Drawing puts the text where the layout says.
  std::vector<uint8_t> pixels(200 * 30 * 4, 255);
  // The view points into the vector, which must outlive the canvas drawing on it.
  TPixelView view{pixels.data(), 200, 30, 200 * 4, TPixelViewFormat::pvBGRA32, TPixelRowOrder::roTopDown};
  {
    TCanvas d(view);
    d.Font = PinnedFont();
    d.Font.Color = 0;
    d.Brush.Style = bsClear;
    DrawTextEllipsis(d, TPoint{0, 5}, 200, text, 1);
    d.Flush();
  }
  int32_t leftmost = 200;
  // Byte 0 of a pixel is blue. Black ink on white pulls it below 128.
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 200; ++x)
      if (pixels[(y * 200 + x) * 4] < 128 && x < leftmost) leftmost = x;
  EXPECT_NEAR(leftmost, 200 - tw, 3);
}

TEST(TextFitting, LabelsAndLists) {
  TFont f = PinnedFont();
  TCanvas c;
  c.Font = f;
  std::string text = "A rather long file name.jpg";
  int32_t tw = c.TextWidth(text);
  EXPECT_EQ(FitLabelText(f, tw + 17, text), text);  // narrower than width - 16
  // After the margin of 16, tw / 2 pixels are left for the text.
  std::string fitted = FitLabelText(f, tw / 2 + 16, text);
  ASSERT_GE(fitted.size(), 3u);
  EXPECT_EQ(fitted.substr(fitted.size() - 2), "..");
  EXPECT_LE(c.TextWidth(fitted.substr(0, fitted.size() - 2)), tw / 2);

  std::vector<std::string> list = {" Arial ", "굴림", "dotum"};
  // Blanks at the ends and letter case are ignored on both sides, but the whole text must match.
  EXPECT_TRUE(ListContainsText(list, "ARIAL"));
  EXPECT_TRUE(ListContainsText(list, " Dotum"));
  EXPECT_FALSE(ListContainsText(list, "Ari"));
  EXPECT_FALSE(IsParentFormActive(nullptr));
  EXPECT_FALSE(IsCursorOverControl(nullptr));
}
