/*
 * Parses template texts into numbers, points, colours and records, and searches the "::" lines for
 * sections and product rows. The parsers are layered: ParseNumber filters its text and hands it to
 * ToFloat, ParseFPoint builds on ParseNumber, and ParsePointList and ParseGenPts build on
 * ParseFPoint. Failures travel up as bool results, often after the remaining items have been
 * parsed and stored, so a false result does not by itself mean an untouched target.
 */
#include "document/template_values.h"

#include "document/shape_gen.h"
#include "foundation/charset.h"
#include "foundation/text_routines.h"
#include "foundation/url_routines.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

bool ContainsUpper(const std::string& upper, const char* word) {
  return upper.find(word) != std::string::npos;
}

bool SameTextAscii(std::string_view a, std::string_view b) { return UpperCase(a) == UpperCase(b); }

// Strict decimal: [sign] digits [. digits] with at least one digit.
bool ToFloat(std::string_view s, float& out) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::string_view body = s.substr(i);
  size_t digits = 0, dots = 0;
  // Only digits and dots may follow the sign, so "1e5" and "3-4" are refused here.
  for (char c : body) {
    if (c >= '0' && c <= '9') ++digits;
    else if (c == '.') ++dots;
    else return false;
  }
  if (digits == 0 || dots > 1) return false;
  double v = 0;
  std::string tmp(body);
  // The text holds at least one digit, so front and back exist. ".5" becomes "0.5" and "5."
  // becomes "5".
  if (tmp.front() == '.') tmp.insert(tmp.begin(), '0');
  if (tmp.back() == '.') tmp.pop_back();
  auto res = std::from_chars(tmp.data(), tmp.data() + tmp.size(), v);
  if (res.ec != std::errc() || res.ptr != tmp.data() + tmp.size()) return false;
  out = float(neg ? -v : v);
  return true;
}

bool ToInt(std::string_view s, int32_t& out) {
  std::string t = Trim(s);
  if (t.empty()) return false;
  const char* b = t.data();
  // from_chars accepts a minus but no plus sign.
  if (*b == '+') ++b;
  // "12x" stores 12 before the end test fails, so out may be used only when the result is true.
  auto res = std::from_chars(b, t.data() + t.size(), out);
  return res.ec == std::errc() && res.ptr == t.data() + t.size();
}

// "a,b,rest": a missing comma leaves that item empty and the whole remainder
// for the next step.
void SplitCommaItems(std::string_view text, std::string& first, std::string& second,
                     std::string& rest) {
  // Commas after the second stay in rest, which lets a text block contain them. "a,b" gives first
  // "a", an empty second and rest "b".
  std::string_view r = text;
  size_t c = r.find(',');
  first = c == std::string_view::npos ? std::string() : std::string(r.substr(0, c));
  if (c != std::string_view::npos) r = r.substr(c + 1);
  c = r.find(',');
  second = c == std::string_view::npos ? std::string() : std::string(r.substr(0, c));
  if (c != std::string_view::npos) r = r.substr(c + 1);
  rest = std::string(r);
}

// Any run of bytes up to 0x20 separates items, so no empty item arises. The uint8_t cast keeps
// UTF-8 bytes from 0x80 up from counting as blanks where char is signed.
std::vector<std::string> SplitBlanks(std::string_view text) {
  std::vector<std::string> items;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && uint8_t(text[i]) <= ' ') ++i;
    size_t b = i;
    while (i < text.size() && uint8_t(text[i]) > ' ') ++i;
    if (i > b) items.emplace_back(text.substr(b, i - b));
  }
  return items;
}

// UTF-8 text cut so that its code page 949 form fits maxBytes.
std::string FitAnsi(std::string_view utf8, size_t maxBytes) {
  // The limit counts code page bytes: a Hangul syllable takes 2 there but 3 in UTF-8. Text that
  // fits is returned as given, without conversion there and back.
  std::string ansi = Utf8ToCp949(utf8);
  if (ansi.size() <= maxBytes) return std::string(utf8);
  return Cp949ToUtf8(std::string_view(ansi).substr(0, Cp949CutLength(ansi, maxBytes)));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void UnitName(uint8_t unit, std::string& text) {
  static const char* const names[] = {"pix", "cm", "inch", "mm"};
  if (unit <= unmm) text = names[unit];
}

TUnit ParseUnitName(std::string_view text) {
  // The unit may stand anywhere in the text, so "10mm" works. Whatever matches none of the three,
  // empty text included, counts as inches.
  std::string u = UpperCase(text);
  if (ContainsUpper(u, "PIX")) return unPix;
  if (ContainsUpper(u, "MM")) return unmm;
  if (ContainsUpper(u, "CM")) return unCm;
  return unInch;
}

float ParseNumber(std::string_view text, bool* ok) {
  // "12.5 mm" keeps "12.5". Signs pass the filter wherever they stand, so "3-4" reaches ToFloat
  // whole and fails.
  std::string kept;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+') kept += c;
  if (ok) *ok = true;
  if (kept.empty()) return 0.0f;
  float v = 0;
  if (!ToFloat(kept, v)) {
    if (ok) *ok = false;
    return 0.0f;
  }
  return v;
}

bool ParseFPoint(std::string_view text, TFPoint& pt) {
  std::string t = Trim(text);
  size_t c = t.find(',');
  // A missing comma is no error. ParseGenPts relies on this when its position or size item is
  // absent.
  if (c == std::string::npos) {
    pt = {0, 0};
    return true;
  }
  bool okX = true, okY = true;
  std::string xs = t.substr(0, c);
  std::string rest = Trim(std::string_view(t).substr(c + 1));
  pt.X = ParseNumber(xs, &okX);
  pt.Y = ParseNumber(rest.empty() ? xs : rest, &okY);
  return okX && okY;
}

TColor ParseHexColor(std::string_view text, bool* ok) {
  std::string t = Trim(text);
  if (ok) *ok = true;
  // A wrong length is not reported: "FFF" gives white with ok still true.
  if (t.size() != 6 && t.size() != 8) return 0xFFFFFF;
  uint32_t v = 0;
  for (char c : t) {
    int h = HexValue(c);
    if (h < 0) {
      if (ok) *ok = false;
      return 0xFFFFFF;
    }
    v = v << 4 | uint32_t(h);
  }
  // Red and blue change places: "FF8000" becomes 0x000080FF. With eight digits the first two stay
  // in the top byte.
  uint32_t a = t.size() == 8 ? v >> 24 : 0;
  uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
  return a << 24 | b << 16 | g << 8 | r;
}

TColor RGBToColor(uint8_t r, uint8_t g, uint8_t b) { return r + g * 256u + b * 65536u; }

uint8_t ParseShapeName(std::string_view text) {
  for (const TShapeRec& row : PxShapeRecs)
    if (SameTextAscii(text, row.Name)) return row.Code;
  return 0;
}

TPxLock ParseLockName(std::string_view text) {
  if (SameTextAscii(text, "LockRZ")) return plLockRZ;
  if (SameTextAscii(text, "LockMRZ")) return plLockMRZ;
  return plLockNone;
}

bool ParseTrue(std::string_view text) { return SameTextAscii(text, "True"); }

bool ParsePointList(std::string_view text, TFPoly& poly) {
  // New points follow those already stored; a caller that wants a fresh list must set Count to 0
  // first.
  poly.Count = FPolyCount(poly);
  bool ok = true;
  for (const std::string& item : SplitBlanks(text)) {
    TFPoint p;
    // The call stands before && so that it also runs after an earlier failure. A malformed item
    // still adds its point, with 0 for the bad coordinate.
    ok = ParseFPoint(item, p) && ok;
    if (poly.Count < MaxFPolyPoints) poly.Points[poly.Count++] = p;
  }
  return ok;
}

bool ParseGenPts(std::string_view text, TFPoly& poly) {
  std::vector<std::string> items = SplitBlanks(text);
  // Items past the end read as empty text, so the cases below may ask for any index.
  auto item = [&items](size_t i) { return i < items.size() ? items[i] : std::string(); };
  uint8_t code = ParseShapeName(item(0));
  if (code == scNone) return true;
  TFPoint lt, wh;
  bool ok = ParseFPoint(item(1), lt);
  ok = ParseFPoint(item(2), wh) && ok;
  // The second pair is a size, not a corner: "10,20 30,40" gives right 40 and bottom 60.
  TFRect r{lt.X, lt.Y, lt.X + wh.X, lt.Y + wh.Y};
  TPxShapeParams p;
  bool numOk = true;
  switch (code) {
    case scRRect:
      p.Radius = ParseNumber(item(3), &numOk);
      // A bad count returns before GenShape and so leaves poly alone. A malformed radius or bend
      // instead goes on as 0 and shows only in the result.
      if (!ToInt(item(4), p.Segments)) return false;
      break;
    case scSRect:
      p.Radius = ParseNumber(item(3), &numOk);
      if (!ToInt(item(4), p.Segments)) return false;
      {
        bool bendOk = true;
        p.Bend = ParseNumber(item(5), &bendOk);
        numOk = numOk && bendOk;
      }
      break;
    case scPolygon:
    case scStar:
      if (!ToInt(item(3), p.N)) return false;
      p.Inner = 0.5f;
      break;
    default:
      break;
  }
  GenShape(code, r, p, poly);
  return ok && numOk;
}

bool ParseOutLine(std::string_view text, TPxLineInfo& line) {
  std::string a, b, rest;
  SplitCommaItems(text, a, b, rest);
  bool okColor = true, okWidth = true;
  // "True,FF0000,2" gives Show 1, Color 0x0000FF and Width 2. The three fields are written even
  // when the result is false.
  line.Show = ParseTrue(Trim(a)) ? 1 : 0;
  line.Color = ParseHexColor(b, &okColor);
  line.Width = ParseNumber(Trim(rest), &okWidth);
  return okColor && okWidth;
}

bool ParseTextInfo(std::string_view text, TPxTextInfo& info) {
  std::string font, height, rest;
  SplitCommaItems(text, font, height, rest);
  bool ok = true;
  info.Version = 2;
  SetShortStrText(info.FontName, Trim(font));
  info.FontHeight = ParseNumber(height, &ok);
  info.FontStyles = 0;
  info.TextAlign = ptaLeft;
  info.CharScale = 100.0f;
  info.LineSpacing = 100.0f;
  // Template texts are read into UTF-8, so the text is decoded rather than
  // taken byte by byte (the same for ASCII).
  std::u16string units = Utf8ToUtf16(rest);
  // Leaves room for the blank added below. The cut can part a surrogate pair, so a first half left
  // at the end is removed next.
  if (units.size() > size_t(PxMaxWStr - 1)) units.resize(size_t(PxMaxWStr - 1));
  if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
  units += u' ';
  SetPxWStr(info.Text, units);
  return ok;
}

// 72 points make an inch: 36 gives 0.5. The floor of 1/24 inch equals 3 points, the same minimum
// that InchToPoints keeps.
float PointsToInch(float pt) { return std::fmax(1.0f / 24.0f, pt / 72.0f); }

int32_t InchToPoints(float inch) { return std::max(int32_t(3), FastRound(inch * 72.0f)); }

uint8_t DragKindOf(std::string_view word) {
  static const struct {
    const char* Word;
    uint8_t Kind;
  } kinds[] = {{"FRAME", 8}, {"BACKGROUND", 7}, {"TPLT", 6}, {"MASK", 5}, {"CLIPART", 4},
               {"IMG", 3},   {"FBD", 3},        {"KTU", 3},  {"OBJ", 2},  {"PAGE", 1},
               {"DOC", 0}};
  std::string u = UpperCase(word);
  for (const auto& k : kinds)
    if (u == k.Word) return k.Kind;
  return 2;
}

TTokens SplitTokens(std::string_view line) {
  TTokens t;
  std::string rest = Trim(line);
  for (;;) {
    // Only leading blanks are removed from a token: "a :: b" gives "a " and "b". An empty token
    // between two separators still counts.
    rest = TrimLeft(rest);
    size_t p = rest.find("::");
    std::string token = p == std::string::npos ? rest : rest.substr(0, p);
    // Past the limit the loop runs on without storing, so Count stays at ten.
    if (t.Count < MaxTokens) t.Tokens[t.Count++] = token;
    if (p == std::string::npos) break;
    rest.erase(0, p + 2);
    if (rest.empty()) break;  // a trailing "::" adds no empty token
  }
  return t;
}

bool ExtractSession(const std::vector<std::string>& lines, uint8_t type,
                    std::vector<std::string>& out) {
  if (type == 65 || type == 66) return false;
  std::string name = UpperCase(ProductTypeName(type));
  size_t i = 0;
  for (; i < lines.size(); ++i) {
    std::string u = UpperCase(lines[i]);
    // The heading must hold both the marker and the product type name, in any letter case.
    if (ContainsUpper(u, "[SESSION::") && u.find(name) != std::string::npos) break;
  }
  if (i == lines.size()) return false;
  // Cleared only once a heading is found. out must not be the same vector as lines, which is still
  // being read.
  out.clear();
  out.push_back(lines[i]);
  // The section runs to the next heading or the end of the list; lines that begin with "//" are
  // left out.
  for (++i; i < lines.size(); ++i) {
    if (UpperCase(lines[i]).find("[SESSION::") != std::string::npos) break;
    if (lines[i].rfind("//", 0) == 0) continue;
    out.push_back(lines[i]);
  }
  return true;
}

bool FindTemplateRow(const std::vector<std::string>& lines, std::string_view name,
                     std::string& code, int32_t& value, std::string& opt) {
  code.clear();
  opt.clear();
  value = 0;
  // The wanted name is cut to 80 code page bytes and trimmed; the name in the row is compared as
  // it stands, with case.
  std::string want = Trim(FitAnsi(name, 80));
  for (const std::string& line : lines) {
    TTokens t = SplitTokens(Trim(line));
    if (t.Count != 6 && t.Count != 7) continue;
    if (t.Tokens[0] != want && t.Tokens[0] != "*" + want) continue;
    int32_t v = 0;
    // The first matching row decides. A bad value ends the search, and because the results are
    // stored after this test they are still empty then.
    if (!ToInt(t.Tokens[3], v)) return false;
    opt = FitAnsi(Trim(t.Tokens[2]), 10);
    code = FitAnsi(Trim(t.Tokens[5]), 20);
    value = v;
    return true;
  }
  return false;
}

bool DecodeUrlText(std::string_view text, std::string& res, std::string* error) {
  res.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      res += ' ';
    } else if (c != '%') {
      res += c;
    } else if (i + 1 < text.size() && text[i + 1] == '%') {
      res += '%';
      ++i;
    } else {
      // Both a missing and a non-hex digit become -1, so a cut-off escape and "%G1" fail the same
      // way.
      int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
      int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
      if (hi < 0 || lo < 0) {
        if (error) {
          char msg[96];
          std::snprintf(msg, sizeof msg,
                        "Error decoding URL style (%%XX) encoded string at position %d",
                        int(i + 1));
          *error = msg;
        }
        // No partly decoded text is handed back.
        res.clear();
        return false;
      }
      res += char(hi * 16 + lo);
      i += 2;
    }
  }
  return true;
}

std::string UrlFileName(std::string_view url) {
  std::string u = UpperCase(url);
  if (u.find("HTTP://") == std::string::npos && u.find("HTTPS://") == std::string::npos) return {};
  // A path ending in "/a/b.jpg" gives "b.jpg". A query after the last slash stays in the name
  // passed to SafeFileName.
  size_t p = url.rfind('/');
  std::string name(p == std::string_view::npos ? url : url.substr(p + 1));
  return SafeFileName(name);
}
