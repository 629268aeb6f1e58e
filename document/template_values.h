// Values of the template texts turned into record values (units, numbers,
// points, colours, shapes, outlines, text blocks), the drag-source kinds,
// the "::" lines of the product list and template sections, and the URL
// helpers of layout downloads. Parsers that can meet malformed text report
// it through their result instead of throwing.
#pragma once
#include "document/doc_records.h"

#include <string>
#include <string_view>
#include <vector>

void UnitName(uint8_t unit, std::string& text);  // other values leave text
TUnit ParseUnitName(std::string_view text);

// Only 0..9 . - + of text count; nothing left gives 0. A leftover that is no
// number ("1.2.3") gives 0 and ok = false.
float ParseNumber(std::string_view text, bool* ok = nullptr);
// "x,y"; "x," repeats x; without a comma (0, 0).
bool ParseFPoint(std::string_view text, TFPoint& pt);
// RRGGBB -> $00BBGGRR, AARRGGBB -> $AABBGGRR, other lengths $FFFFFF; a
// non-hex digit gives $FFFFFF and ok = false.
TColor ParseHexColor(std::string_view text, bool* ok = nullptr);
TColor RGBToColor(uint8_t r, uint8_t g, uint8_t b);
uint8_t ParseShapeName(std::string_view text);
TPxLock ParseLockName(std::string_view text);
bool ParseTrue(std::string_view text);
// Appends blank-separated x,y items; points beyond 100 are not stored.
bool ParsePointList(std::string_view text, TFPoly& poly);
// "Shape L,T W,H params": the generated polygon. Code 0 leaves poly as it
// is; false (poly unchanged) when a count is missing or not an integer.
bool ParseGenPts(std::string_view text, TFPoly& poly);
bool ParseOutLine(std::string_view text, TPxLineInfo& line);
// "font,height,text": the text followed by one blank.
bool ParseTextInfo(std::string_view text, TPxTextInfo& info);
float PointsToInch(float pt);
int32_t InchToPoints(float inch);

// Drag-source kind of a kind word: FRAME 8, BACKGROUND 7, TPLT 6, MASK 5,
// CLIPART 4, IMG/FBD/KTU 3, OBJ 2, PAGE 1, DOC 0, anything else 2.
uint8_t DragKindOf(std::string_view word);

// Tokens of a "::" line; at most ten, further ones are dropped.
constexpr int32_t MaxTokens = 10;
struct TTokens {
  int32_t Count = 0;
  std::string Tokens[MaxTokens];  // Tokens[0] is token 1
};
TTokens SplitTokens(std::string_view line);

// The "[Session::" section of a product type; false for types 65 and 66 and
// when there is none (out is then left alone).
bool ExtractSession(const std::vector<std::string>& lines, uint8_t type,
                    std::vector<std::string>& out);
// The product row named name (or "*" + name): option (token 3, at most 10
// bytes stored), code (token 6, 20 bytes) and value (token 4). False with
// empty results when no row matches or its value is not an integer.
bool FindTemplateRow(const std::vector<std::string>& lines, std::string_view name,
                     std::string& code, int32_t& value, std::string& opt);

// "%XX" bytes, "%%" and "+"; false (with the error text) for an escape that
// is cut off or not hex.
bool DecodeUrlText(std::string_view text, std::string& res, std::string* error = nullptr);
// The name after the last "/" of an http(s) URL, made safe as one name in a
// folder; empty for other text.
std::string UrlFileName(std::string_view url);
