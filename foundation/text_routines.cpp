/*
 * Converts typed or received text to numbers and back, and holds the character tests and string
 * helpers this needs. The parsers trim their input, screen decimal texts with the character tests,
 * let std::from_chars convert, and insist that it used up the whole text. Every failure ends in
 * the caller's default. FirstDigitPos and LastDigitPos count from 1, and FillDigitGaps turns their
 * results back into 0-based indexes.
 */
#include "foundation/text_routines.h"

#include <charconv>
#include <cfloat>
#include <cmath>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Without the cast, bytes above 127 would be negative where char is signed, and Trim would eat the
// ends of UTF-8 texts.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Length of the UTF-8 character starting with lead byte c (1 for stray bytes).
size_t CharLen(unsigned char c) {
  if (c >= 0xF0 && c <= 0xF4) return 4;
  if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
  if (c >= 0xC2) return 2;
  return 1;
}

}  // namespace

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

// Only a screen for the characters: "1-2" passes here and is turned down later by ParseIntDef.
bool IsIntText(std::string_view s) {
  if (Trim(s).empty()) return false;
  for (char c : s)
    if (!IsDigit(c) && c != '-') return false;
  return true;
}

bool IsFloatText(std::string_view s) {
  std::string t = Trim(s);
  return !t.empty() && IsNumberText(3, t);
}

bool IsNumberChar(uint8_t mode, char ch) {
  switch (mode) {
    case 0: return ch == '+' || ch == '-' || IsDigit(ch);
    case 1: return IsDigit(ch);
    case 2: return ch == '-' || IsDigit(ch);
    case 3: return ch == '+' || ch == '-' || ch == '.' || IsDigit(ch);
    default: return false;
  }
}

bool IsNumberText(uint8_t mode, std::string_view s) {
  for (char c : s)
    if (!IsNumberChar(mode, c)) return false;
  return true;
}

bool IsAsciiText(std::string_view s) {
  for (unsigned char c : s)
    if (c > 127) return false;
  return true;
}

int32_t ParseInt(std::string_view s) { return ParseIntDef(s, 0); }

int32_t ParseIntDef(std::string_view text, int32_t def) {
  std::string s = Trim(text);
  // std::from_chars does not accept a leading '+', so it is removed first. A lone '+' stays and
  // fails the screen below.
  if (s.size() > 1 && s[0] == '+') s.erase(0, 1);
  if (s.size() > 1 && s[0] == '$') {
    uint32_t v = 0;
    const char* b = s.data() + 1;
    const char* e = s.data() + s.size();
    // Eight hexadecimal digits always fit 32 bits. "$0000000FF" has nine, loses one zero and reads
    // as 255; "$123456789" still has nine after the loop and gives def.
    if (e - b > 8) {
      // Leading zeros may make the text longer without making the value larger.
      while (e - b > 8 && *b == '0') ++b;
      if (e - b > 8) return def;
    }
    auto r = std::from_chars(b, e, v, 16);
    if (r.ec != std::errc() || r.ptr != e) return def;
    return static_cast<int32_t>(v);
  }
  if (!IsIntText(s) || s == "-") return def;
  int32_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  // The end pointer catches a '-' inside the text: for "1-2" the conversion stops after the 1,
  // short of the end.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return def;
  return v;
}

float ParseFloatDef(std::string_view text, float def) {
  std::string s = Trim(text);
  if (s.size() > 1 && s[0] == '+') s.erase(0, 1);
  // Lets through only signs, points and digits, so exponents, "inf" and "nan" never reach the
  // conversion.
  if (!IsFloatText(s)) return def;
  if (s == "-") return 0.0f;
  // Accepted form: optional '-', digits with at most one '.', one digit at least.
  size_t i = s[0] == '-' ? 1 : 0;
  // Turns down what the screen lets through: "1.2.3" for its second point, "1-2" for the inner
  // sign and "-." for having no digit.
  bool digits = false, dot = false;
  for (size_t k = i; k < s.size(); ++k) {
    if (IsDigit(s[k])) digits = true;
    else if (s[k] == '.' && !dot) dot = true;
    else return def;
  }
  if (!digits) return def;
  // Read as a double so that the size can be compared with FLT_MAX before narrowing; converting a
  // finite value beyond the float range would be undefined.
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (r.ptr != s.data() + s.size()) return def;
  // std::from_chars reports too large and too small with the same code and leaves v untouched, so
  // the text itself must tell them apart. A non-zero digit before the point means too large and
  // gives def; "0." followed by 400 zeros and a 1 reads as 0.
  if (r.ec == std::errc::result_out_of_range) {
    // Only a value too small to hold gets here without overflow: it reads as 0.
    bool nonZero = false;
    for (char c : s)
      if (c >= '1' && c <= '9') nonZero = true;
    size_t intEnd = s.find('.');
    std::string intPart = s.substr(i, intEnd == std::string::npos ? std::string::npos : intEnd - i);
    if (nonZero && intPart.find_first_not_of('0') != std::string::npos) return def;
    return s[0] == '-' ? -0.0f : 0.0f;
  }
  if (r.ec != std::errc() || !std::isfinite(v) || std::fabs(v) > FLT_MAX) return def;
  return static_cast<float>(v);
}

int32_t FirstDigitPos(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (IsDigit(s[i])) return static_cast<int32_t>(i + 1);
  return -1;
}

int32_t LastDigitPos(std::string_view s) {
  for (size_t i = s.size(); i > 0; --i)
    if (IsDigit(s[i - 1])) return static_cast<int32_t>(i);
  return -1;
}

std::string FillDigitGaps(std::string_view text) {
  std::string s = Trim(text);
  int32_t first = FirstDigitPos(s), last = LastDigitPos(s);
  if (first < 0 || first == last) return s;
  // In "a1é2" the digits stand at bytes 2 and 5. The prefix "a" is copied, the loop adds "1", one
  // "0" for the two bytes of "é", and "2", which gives "a102".
  std::string out = s.substr(0, first - 1);
  // One '0' per character, not per byte of a multi-byte character.
  size_t i = first - 1;
  while (i < static_cast<size_t>(last)) {
    if (IsDigit(s[i])) {
      out += s[i++];
    } else {
      out += '0';
      i += CharLen(static_cast<unsigned char>(s[i]));
    }
  }
  // The 1-based position of the last digit is also the 0-based index of the byte after it, so the
  // tail starts there.
  out += s.substr(last);
  return out;
}

std::string ZeroPad(int32_t value, int32_t width) {
  std::string s = std::to_string(value);
  // The cast keeps the comparison signed; against an unsigned size a negative width would turn
  // into a huge one.
  if (width > static_cast<int32_t>(s.size())) s.insert(0, width - s.size(), '0');
  return s;
}

std::string BoolToText(bool b) { return b ? "True" : "False"; }

std::string IfThenStr(bool cond, std::string_view trueText, std::string_view falseText) {
  return std::string(cond ? trueText : falseText);
}

char UnitLetter(TUnit u) {
  switch (u) {
    case unCm: return 'c';
    case unInch: return 'i';
    case unmm: return 'm';
    default: return 'p';
  }
}

std::string RemoveSpaces(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}
