/*
 * Converts text records to lines and back, measures text blocks and draws them. TextObjBox and
 * DrawTextObj both split with ObjTextToLines, using the same two-blank suffix, and measure through
 * TText_Render, so the box and the drawn text break at the same places. FitTextObjBox writes the
 * measured box into the record. DrawIDPhotoHint stands apart and writes straight to a canvas with
 * its own font settings.
 */
#include "document/text_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/doc_units.h"
#include "document/text_render.h"
#include "foundation/charset.h"
#include "foundation/language_texts.h"
#include "imaging/bitmap32.h"

namespace {

constexpr size_t SeparatorLength = 3;
const std::u16string Separator(PxLineSeparator, SeparatorLength);

bool IsTrailingJunk(char16_t c) { return c <= 0x20; }

std::u16string TrimU16(const std::u16string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsTrailingJunk(s[a])) ++a;
  while (b > a && IsTrailingJunk(s[b - 1])) --b;
  return s.substr(a, b - a);
}

}  // namespace

void LinesToObjText(const std::vector<std::u16string>& lines, TPxWStr& text) {
  std::u16string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += Separator;
    joined += lines[i];
  }
  SetPxWStr(text, joined);  // clears the record; cuts before a split surrogate pair
}

void ObjTextToLines(const TPxWStr& text, std::vector<std::u16string>& lines, const std::u16string& suffix) {
  lines.clear();
  std::u16string rest = PxWStrToU16(text);
  for (size_t at; (at = rest.find(Separator)) != std::u16string::npos;) {
    // Empty lines between separators are kept and hold just the suffix.
    lines.push_back(rest.substr(0, at) + suffix);
    rest.erase(0, at + SeparatorLength);
  }
  // Only the last line loses its trailing blanks and control characters; if nothing is left it is
  // dropped, so a separator at the end adds no line.
  size_t end = rest.size();
  while (end > 0 && IsTrailingJunk(rest[end - 1])) --end;
  rest.resize(end);
  if (!rest.empty()) lines.push_back(rest + suffix);
}

void AnsiToWideCP(const std::string& text, int codePage, std::u16string& wide) {
  if (codePage == 949) {
    wide = Cp949ToUtf16(text);
    return;
  }
  // Other code pages are read as Latin-1, byte for code unit.
  wide.assign(text.begin(), text.end());
  for (auto& c : wide) c = char16_t(static_cast<unsigned char>(c));
}

void TextObjBox(const TPxObjRec& obj, TFPoly& box) {
  // Measuring is done in pixels at 75 dpi, and the sizes go back to the object's unit at the same
  // 75.
  const float h = ConvertUnit(obj.PtUnit, unPix, std::fabs(obj.TextInfo.FontHeight), 75.0f);
  TFont font;
  font.Name = ShortStrText(obj.TextInfo.FontName);
  font.Style = obj.TextInfo.FontStyles;
  // The direction of the old top edge is undone about CtrlPt to find the upright top left corner.
  // The new corners are turned by obj.Angle at the end.
  const float angle0 = FPointAngle(obj.Pts[0], obj.Pts[1]);
  const TFPoint p = RotateFPointAround(obj.Pts[0], obj.CtrlPt, -angle0);

  TPxWStr measured = obj.TextInfo.Text;
  // An empty object is measured with its hint, or a stock text, so that its box keeps a size; the
  // record's own text stays empty.
  if (PxWStrLength(measured) == 0) {
    const std::string hint = ShortStrText(obj.Hint);
    measured = StrToPxWStr(hint.empty() ? std::string("Text here") : hint);
  }
  std::vector<std::u16string> lines;
  ObjTextToLines(measured, lines, u"  ");
  // Text made of blanks alone yields no lines; one letter still gives a height to measure.
  if (lines.empty()) lines.push_back(u"I");

  // Measuring needs a font and a device, not the view's pictures.
  TBitmap32 scratch(1, 1);
  TFPoint size{};
  {
    TText_Render render(scratch, font);
    render.MeasureLines(lines, u"WW", h, obj.TextInfo.CharScale, size);
  }
  // LineSpacing is in per cent: 2 lines of height 20 at 100 give 2 * 1 * 20 * 1.2 = 48.
  const float totalH = std::fabs(float(lines.size()) * (obj.TextInfo.LineSpacing / 100.0f) * size.Y * 1.2f);
  const float w = ConvertUnit(unPix, obj.PtUnit, size.X, 75.0f);
  const float th = ConvertUnit(unPix, obj.PtUnit, totalH, 75.0f);
  const TFPoint corners[4] = {p, {p.X + w, p.Y}, {p.X + w, p.Y + th}, {p.X, p.Y + th}};
  box = TFPoly{};
  box.Count = 4;
  for (int i = 0; i < 4; ++i) box.Points[i] = RotateFPointAround(corners[i], obj.CtrlPt, obj.Angle);
}

void FitTextObjBox(const TPxView& /*view*/, TPxObjRec& obj) {
  TFPoly box{};
  TextObjBox(obj, box);
  // Copied only now because TextObjBox works from the old points.
  for (int i = 0; i < 4; ++i) obj.Pts[i] = box.Points[i];
  obj.PtsCnt = 4;
  obj.Attr = paText;
}

void DrawTextObj(TBitmap32& bmp, TFPoint pos, TColor color, float angle, float height,
                 const std::string& fontName, TFontStyles styles, float lineSpacing, float charScale,
                 TPxTextAlign align, const TPxWStr& text) {
  std::vector<std::u16string> lines;
  ObjTextToLines(text, lines, u"  ");
  if (lines.empty()) return;
  // The stock prompt is swapped for the language text when it is the only line. It is trimmed
  // first because ObjTextToLines added two blanks.
  if (lines.size() == 1 && TrimU16(lines[0]) == u"제목을 넣어주세요") lines[0] = LangText(682);

  TFont font;
  font.Name = fontName;
  font.Color = color;
  font.Style = styles;
  TText_Render render(bmp, font);
  TFPoint size{};
  render.MeasureLines(lines, u" ", height, charScale, size);
  // Distance between line tops, taken from the nominal height: 20 at a spacing of 150 gives 36.
  const float pitch = std::fabs(height * lineSpacing * 1.2f / 100.0f);
  for (size_t i = 0; i < lines.size(); ++i) {
    float x = pos.X;
    // A single line starts at pos.X whatever the alignment. Lines past TextRenderMaxLines do so
    // too, as LineWidths is not read beyond that limit.
    if (lines.size() > 1 && i < size_t(TextRenderMaxLines)) {
      const float wi = render.LineWidths[i];
      if (align == ptaRight) x = pos.X + size.X - wi;
      // A balanced block is centred line by line.
      else if (align == ptaCenter || align == ptaBalance) x = pos.X + (size.X - wi) / 2;
    }
    // Each upright start is turned about pos, so the whole block turns as one; DrawText takes the
    // angle with the opposite sign.
    const TFPoint start = RotateFPointAround({x, pos.Y + float(i) * pitch}, pos, angle);
    TFQuad quad{};
    render.DrawText({FastRound(start.X), FastRound(start.Y)}, lines[i], u" ", height, charScale, -angle, quad);
  }
}

void DrawIDPhotoHint(TCanvas& canvas, const TFPoly& poly, const std::string& hint, TColor shadowColor,
                     TColor textColor) {
  if (FPolyCount(poly) == 0 || hint.empty()) return;
  const TFRect b = FPolyBounds(poly);
  const TPoint t{FastRound(b.Left), FastRound(b.Top)};
  const std::string text = Cp949ToUtf8(hint);
  // The hint breaks before its first bracket: "3x4(cm)" gives "3x4" and "(cm)". Without one,
  // substr takes the whole text as the first line.
  const size_t paren = text.find('(');
  const std::string first = text.substr(0, paren);
  const std::string second = paren == std::string::npos ? std::string() : text.substr(paren);

  const TFont saved = canvas.Font;
  const TBrushStyle savedBrush = canvas.Brush.Style;
  canvas.Font.Name = "Arial";
  canvas.Font.Height = -11;
  canvas.Font.PixelHeight = 0;
  canvas.Font.Style &= ~fsBold;
  canvas.Brush.Style = bsClear;
  auto write = [&](int32_t x, int32_t y, const std::string& s, TColor c) {
    canvas.Font.Color = c;
    canvas.TextOut(x, y, s);
  };
  if (!first.empty()) {
    // The shadow goes first, one pixel further right and down, so the text covers it.
    write(t.X + 2, t.Y + 2, first, shadowColor);
    write(t.X + 1, t.Y + 1, first, textColor);
  }
  if (!second.empty()) {
    write(t.X + 2, t.Y + 11 + 4, second, shadowColor);
    write(t.X + 1, t.Y + 11 + 3, second, textColor);
  }
  // Only the height is given back; the face, colour and style stay set.
  canvas.Font.Height = saved.Height;
  canvas.Brush.Style = savedBrush;
}
