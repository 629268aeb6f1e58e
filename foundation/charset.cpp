/*
 * Converts text between UTF-8, UTF-16LE and code page 949 through iconv, and checks and counts
 * UTF-8 by its own decoder. The public conversions hand bytes to one loop, which lets iconv run
 * until it stops, puts a replacement in for the offending unit and goes on behind it. UTF-16
 * strings are turned into little-endian bytes before the loop and back after it. Converters are
 * kept per thread and reused, so the loop resets their state before each conversion and after each
 * replacement.
 */
#include "foundation/charset.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <utility>

namespace {

enum TCharset { csUtf8, csUtf16, csCp949 };

const char* IconvName(TCharset cs) {
  switch (cs) {
    case csUtf8: return "UTF-8";
    // The byte order is named outright so that iconv neither writes nor expects a byte order mark.
    case csUtf16: return "UTF-16LE";
    case csCp949: return "CP949";
  }
  return "UTF-8";
}

// Length of a well-formed UTF-8 sequence at p, 0 when it is not one.
size_t Utf8SeqLen(const unsigned char* p, size_t left) {
  // Needs at least one byte at p. A sequence cut short by the end of the text gives 0, like a
  // malformed one.
  unsigned char c = p[0];
  if (c < 0x80) return 1;
  size_t n;
  uint32_t cp;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
  else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
  else return 0;
  if (left < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Refuses overlong forms and surrogates: E0 80 80 decodes to 0, below 0x800, and ED A0 80
  // decodes to D800.
  if (n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
  if (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
  return n;
}

// Bytes to skip when the source can not be converted at p.
size_t SkipUnit(TCharset from, const unsigned char* p, size_t left) {
  switch (from) {
    case csUtf8: {
      size_t n = Utf8SeqLen(p, left);
      return n == 0 ? 1 : n;
    }
    case csUtf16: {
      if (left < 2) return left;
      uint16_t u = uint16_t(p[0] | (p[1] << 8));
      // A high surrogate followed by a low one is skipped as one character of 4 bytes; a lone
      // surrogate takes 2.
      if (u >= 0xD800 && u <= 0xDBFF && left >= 4) {
        uint16_t v = uint16_t(p[2] | (p[3] << 8));
        if (v >= 0xDC00 && v <= 0xDFFF) return 4;
      }
      return 2;
    }
    case csCp949: {
      // A lead byte with a plausible trail byte is one (unknown) character.
      if (p[0] >= 0x81 && p[0] <= 0xFE && left >= 2 && p[1] >= 0x41) return 2;
      return 1;
    }
  }
  return 1;
}

std::string Replacement(TCharset to, bool unmappable) {
  switch (to) {
    case csUtf8: return unmappable ? "?" : "\xEF\xBF\xBD";
    // The lengths are explicit because "?\0" holds a zero byte, at which a plain C string would
    // end.
    case csUtf16: return unmappable ? std::string("?\0", 2) : std::string("\xFD\xFF", 2);
    case csCp949: return "?";
  }
  return "?";
}

// One converter per direction and thread, opened on first use.
iconv_t Converter(TCharset from, TCharset to) {
  struct TCache {
    std::map<std::pair<int, int>, iconv_t> Cds;
    ~TCache() {
      for (auto& kv : Cds)
        if (kv.second != reinterpret_cast<iconv_t>(-1)) iconv_close(kv.second);
    }
  };
  thread_local TCache cache;
  auto key = std::make_pair(int(from), int(to));
  auto it = cache.Cds.find(key);
  if (it != cache.Cds.end()) return it->second;
  iconv_t cd = iconv_open(IconvName(to), IconvName(from));
  // A failed open is remembered as well, so it is not tried again on this thread; the destructor
  // passes over such entries.
  cache.Cds[key] = cd;
  return cd;
}

// Tells whether the unit at p converts by itself. It borrows the converter that Convert is using,
// so it resets the state before and after the trial.
bool ConvertsAlone(iconv_t cd, TCharset from, const unsigned char* p, size_t left) {
  char unit[4];
  size_t n = std::min(SkipUnit(from, p, left), sizeof unit);
  std::memcpy(unit, p, n);
  char out[16];
  char* in = unit;
  char* outPtr = out;
  size_t outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  bool ok = iconv(cd, &in, &n, &outPtr, &outLeft) != static_cast<size_t>(-1) && n == 0;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return ok;
}

std::string Convert(TCharset from, TCharset to, const char* data, size_t size) {
  std::string out;
  if (size == 0) return out;
  iconv_t cd = Converter(from, to);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Twice the input covers ASCII going to UTF-16. A bad code page 949 byte becomes three bytes of
  // UTF-8, so the buffer may still have to grow.
  out.resize(size * 2 + 16);
  size_t outUsed = 0;
  char* in = const_cast<char*>(data);
  size_t inLeft = size;
  while (inLeft > 0) {
    char* outPtr = out.data() + outUsed;
    size_t outLeft = out.size() - outUsed;
    size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // iconv moves in, inLeft and the output position even when it fails, so what was converted
    // before the stop is kept and E2BIG can resume after growing.
    outUsed = out.size() - outLeft;
    if (r != static_cast<size_t>(-1)) break;
    int err = errno;
    if (err == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ: a bad or unmappable unit; EINVAL: an incomplete one at the end.
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    bool badSource = err == EINVAL;
    // A well-formed sequence that iconv refuses is a character the target lacks, which gets the
    // unmappable replacement instead of the bad-input one.
    if (!badSource && from == csUtf8) badSource = Utf8SeqLen(p, inLeft) == 0;
    if (!badSource && from == csUtf16) {
      uint16_t u = inLeft >= 2 ? uint16_t(p[0] | (p[1] << 8)) : 0;
      badSource = inLeft < 2 || (u >= 0xD800 && u <= 0xDFFF && SkipUnit(from, p, inLeft) != 4);
    }
    if (!badSource && from == csCp949) badSource = true;
    // Some converters (code page 949's unmapped pairs) step over the bad unit
    // before they report it: the end, or a unit that converts on its own, is
    // then the next good one.
    bool consumed = inLeft == 0 || ConvertsAlone(cd, from, p, inLeft);
    // An incomplete tail is replaced as a whole, by one replacement. For a four-byte UTF-8
    // character that code page 949 lacks, with iconv stopped on it, skip is 4 and a single '?' is
    // written.
    size_t skip = err == EINVAL ? inLeft : consumed ? 0 : SkipUnit(from, p, inLeft);
    std::string rep = Replacement(to, !badSource);
    if (out.size() - outUsed < rep.size()) out.resize(out.size() * 2 + rep.size());
    std::memcpy(out.data() + outUsed, rep.data(), rep.size());
    outUsed += rep.size();
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush any shift state.
  for (;;) {
    char* outPtr = out.data() + outUsed;
    size_t outLeft = out.size() - outUsed;
    size_t r = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    outUsed = out.size() - outLeft;
    if (r == static_cast<size_t>(-1) && errno == E2BIG) {
      out.resize(out.size() * 2 + 16);
      continue;
    }
    break;
  }
  out.resize(outUsed);
  return out;
}

std::u16string BytesToU16(const std::string& bytes) {
  // An odd last byte is dropped. The bytes AC 20 give U+20AC whatever the byte order of the
  // machine.
  std::u16string s(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = char16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
  return s;
}

std::string U16ToBytes(std::u16string_view s) {
  std::string b(s.size() * 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    b[2 * i] = char(s[i] & 0xFF);
    b[2 * i + 1] = char(s[i] >> 8);
  }
  return b;
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::string Cp949ToUtf8(std::string_view ansi) {
  // ASCII bytes are the same in both encodings, so such text, empty text included, is copied
  // without iconv. The UTF-16 routines cannot do this, as their units differ in width.
  if (IsAscii(ansi)) return std::string(ansi);
  return Convert(csCp949, csUtf8, ansi.data(), ansi.size());
}

std::string Utf8ToCp949(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return Convert(csUtf8, csCp949, utf8.data(), utf8.size());
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  return BytesToU16(Convert(csUtf8, csUtf16, utf8.data(), utf8.size()));
}

std::string Utf16ToUtf8(std::u16string_view wide) {
  std::string b = U16ToBytes(wide);
  return Convert(csUtf16, csUtf8, b.data(), b.size());
}

std::u16string Cp949ToUtf16(std::string_view ansi) {
  return BytesToU16(Convert(csCp949, csUtf16, ansi.data(), ansi.size()));
}

std::string Utf16ToCp949(std::u16string_view wide) {
  std::string b = U16ToBytes(wide);
  return Convert(csUtf16, csCp949, b.data(), b.size());
}

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t left = text.size();
  while (left > 0) {
    size_t n = Utf8SeqLen(p, left);
    if (n == 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

size_t Utf8Length(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t left = text.size(), count = 0;
  while (left > 0) {
    size_t n = Utf8SeqLen(p, left);
    // Steps one byte at a time through bad input, so 61 E2 82 counts as 3, although Convert would
    // put one replacement for the cut-off tail.
    if (n == 0) n = 1;
    p += n;
    left -= n;
    ++count;
  }
  return count;
}
