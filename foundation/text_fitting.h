// Text helpers of the windows and components: fitting a text into a width
// with an ellipsis of two dots, measuring wide text, and small questions
// about controls (is its form active, is the mouse over it).
// Texts are UTF-8 and are cut between whole characters.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/controls.h"

// Some character of s is a double-byte character of code page 949.
bool HasDBCSLeadByte(const std::string& s);
// Some item equals s after both are trimmed and upper-cased.
bool ListContainsText(const std::vector<std::string>& list, const std::string& s);
TSize TextExtentW(TCanvas& canvas, const std::u16string& w);

// The longest prefix of text whose width stays within limit ends the text
// as soon as a prefix is wider than limit: that prefix less its last
// character, followed by "..". A text no prefix of which is wider comes back
// whole.
std::string CutTextWithEllipsis(TCanvas& canvas, const std::string& text, int32_t limit);

// Where DrawTextEllipsis puts the text: a text narrower than width at
// pos.X (align 0), at width - text width (1) or at the rounded half of
// (width - text width) (2), the last two from the canvas' left edge; other
// aligns draw nothing (false). A text as wide or wider is cut and drawn at pos.
bool TextEllipsisLayout(TCanvas& canvas, TPoint pos, int32_t width, const std::string& text,
                        uint8_t align, TPoint& at, std::string& shown);
void DrawTextEllipsis(TCanvas& canvas, TPoint pos, int32_t width, const std::string& text,
                      uint8_t align);
// The text as a label of that width shows it: cut to width - 16 in font.
std::string FitLabelText(const TFont& font, int32_t labelWidth, const std::string& text);

bool IsParentFormActive(const TControl* control);
bool IsCursorOverControl(const TControl* control);
