/*
 * Fits UTF-8 texts into pixel widths by measuring growing prefixes on a canvas, and answers small
 * questions about texts and controls. DrawTextEllipsis leaves both place and wording to
 * TextEllipsisLayout, which hands texts that are too wide to CutTextWithEllipsis. FitLabelText
 * uses the same cutter on a scratch canvas of its own. No state is kept between calls.
 */
#include "foundation/text_fitting.h"

#include <cmath>

#include "foundation/charset.h"
#include "foundation/text_routines.h"
#include "platform/application.h"

namespace {

// Continuation bytes and invalid lead bytes count as one, so a loop stepping by this length
// advances on malformed text too.
size_t CharLen(unsigned char c) {
  if (c >= 0xF0 && c <= 0xF4) return 4;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  return 1;
}

}  // namespace

bool HasDBCSLeadByte(const std::string& s) {
  if (IsAsciiText(s)) return false;
  for (unsigned char c : Utf8ToCp949(s))
    if (c >= 0x81 && c <= 0xFE) return true;
  return false;
}

bool ListContainsText(const std::vector<std::string>& list, const std::string& s) {
  std::string key = UpperCase(Trim(s));
  for (const auto& item : list)
    if (UpperCase(Trim(item)) == key) return true;
  return false;
}

TSize TextExtentW(TCanvas& canvas, const std::u16string& w) {
  if (w.empty()) return TSize{0, 0};
  return canvas.TextExtent(Utf16ToUtf8(w));
}

std::string CutTextWithEllipsis(TCanvas& canvas, const std::string& text, int32_t limit) {
  size_t fitting = 0, lastLen = 0;  // bytes of the last fitting prefix and of its last character
  size_t i = 0;
  while (i < text.size()) {
    size_t n = CharLen(static_cast<unsigned char>(text[i]));
    if (i + n > text.size()) n = text.size() - i;
    // With 10 pixels a character and limit 35, "abcdef" first fails at "abcd" (40): fitting is 3,
    // lastLen 1, and the result is "ab..". If the first character is already too wide, both are 0
    // and only ".." remains.
    if (canvas.TextWidth(text.substr(0, i + n)) > limit)
      return text.substr(0, fitting - lastLen) + "..";
    fitting = i + n;
    lastLen = n;
    i += n;
  }
  return text;
}

bool TextEllipsisLayout(TCanvas& canvas, TPoint pos, int32_t width, const std::string& text,
                        uint8_t align, TPoint& at, std::string& shown) {
  int32_t tw = canvas.TextWidth(text);
  if (tw < width) {
    switch (align) {
      case 0: at = TPoint{pos.X, pos.Y}; break;
      case 1: at = TPoint{width - tw, pos.Y}; break;
      // In the default rounding mode halves go to the even number: width 100 and text 95 give 2.5,
      // hence 2.
      case 2: at = TPoint{static_cast<int32_t>(std::nearbyint((width - tw) / 2.0)), pos.Y}; break;
      default: return false;
    }
    shown = text;
    return true;
  }
  at = pos;
  shown = CutTextWithEllipsis(canvas, text, width);
  return true;
}

void DrawTextEllipsis(TCanvas& canvas, TPoint pos, int32_t width, const std::string& text,
                      uint8_t align) {
  TPoint at;
  std::string shown;
  if (TextEllipsisLayout(canvas, pos, width, text, align, at, shown))
    canvas.TextOut(at.X, at.Y, shown);
}

std::string FitLabelText(const TFont& font, int32_t labelWidth, const std::string& text) {
  TCanvas scratch;
  scratch.Font = font;
  int32_t limit = labelWidth - 16;
  if (scratch.TextWidth(text) < limit) return text;
  return CutTextWithEllipsis(scratch, text, limit);
}

bool IsParentFormActive(const TControl* control) {
  if (!control) return false;
  TForm* form = control->ParentForm();
  return form && form->Active();
}

bool IsCursorOverControl(const TControl* control) {
  if (!control) return false;
  TPoint p = control->ScreenToClient(Screen.CursorPos());
  // The right and bottom edges are exclusive, so adjoining controls do not both claim a pixel.
  return p.X >= 0 && p.X < control->Width() && p.Y >= 0 && p.Y < control->Height();
}
