// Text objects: the stored text (lines joined by backslash, "n", blank) and
// its lines, the object's box from its text and font, the drawing of the
// lines with alignment, spacing and angle, and the ID-photo name label.
#pragma once
#include <string>
#include <vector>

#include "document/doc_records.h"
#include "document/page_view.h"
#include "platform/canvas.h"

class TBitmap32;

constexpr char16_t PxLineSeparator[] = u"\\n ";

// Joins lines with the separator; text that would pass 1,024 code units is
// cut at the last whole character that fits.
void LinesToObjText(const std::vector<std::u16string>& lines, TPxWStr& text);
// Splits at the separator, suffix appended to every line; the last part is
// trimmed of trailing blanks and control characters and left out when empty.
void ObjTextToLines(const TPxWStr& text, std::vector<std::u16string>& lines, const std::u16string& suffix);
// ANSI text of a code page (949: Korean) to UTF-16.
void AnsiToWideCP(const std::string& text, int codePage, std::u16string& wide);

// The object's 4-point box from its text, font and line spacing, measured at
// 75 pixels per inch, turned about CtrlPt by Angle: where its lines are drawn.
void TextObjBox(const TPxObjRec& obj, TFPoly& box);
// Sets the object's box to TextObjBox; Attr becomes paText.
void FitTextObjBox(const TPxView& view, TPxObjRec& obj);
// Draws the lines with their top-left at pos (bitmap pixels), the block
// turned about pos by angle. ptaBalance places lines like ptaCenter.
void DrawTextObj(TBitmap32& bmp, TFPoint pos, TColor color, float angle, float height,
                 const std::string& fontName, TFontStyles styles, float lineSpacing, float charScale,
                 TPxTextAlign align, const TPxWStr& text);
// The hint (CP949) at the top-left of the polygon's bounds, the part from
// its first "(" on one line lower, each with a one-pixel shadow.
void DrawIDPhotoHint(TCanvas& canvas, const TFPoly& poly, const std::string& hint, TColor shadowColor,
                     TColor textColor);
