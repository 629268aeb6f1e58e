// Strings stored inside fixed-size records. A TLenStr field is a 16-bit
// little-endian length followed by the characters (no terminator); a short
// string field (string[N]) is one length byte followed by N characters. The
// bytes are ANSI text (code page 949); converting them is the caller's
// business (foundation/charset.h). The capacity belongs to the field, and a
// length read from a file is clamped to it before use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#pragma pack(push, 1)
// FieldSize: the whole field, length word included (514 in the caches).
template <size_t FieldSize>
struct TLenStr {
  static_assert(FieldSize > 2);
  static constexpr size_t Capacity = FieldSize - 2;
  uint8_t Len[2];
  char Chars[Capacity];
};

template <int N>
struct TShortStr {
  static_assert(N >= 1 && N <= 255);
  static constexpr size_t Capacity = N;
  uint8_t Len;
  char Data[N];
};
#pragma pack(pop)

static_assert(sizeof(TLenStr<514>) == 514);
static_assert(sizeof(TShortStr<255>) == 256);

template <size_t FieldSize>
uint16_t LenStrLength(const TLenStr<FieldSize>& s) {
  return static_cast<uint16_t>(s.Len[0] | (s.Len[1] << 8));
}

template <size_t FieldSize>
std::string LenStrToStr(const TLenStr<FieldSize>& s) {
  size_t n = LenStrLength(s);
  if (n > TLenStr<FieldSize>::Capacity) n = TLenStr<FieldSize>::Capacity;
  return std::string(s.Chars, n);
}

// Stores at most the field's capacity (and at most maxChars when given, for
// fields whose writers keep fewer); the rest of the field is zeroed.
template <size_t FieldSize>
void StrToLenStr(std::string_view s, TLenStr<FieldSize>& d,
                 size_t maxChars = TLenStr<FieldSize>::Capacity) {
  size_t n = s.size();
  if (n > maxChars) n = maxChars;
  if (n > TLenStr<FieldSize>::Capacity) n = TLenStr<FieldSize>::Capacity;
  std::memset(&d, 0, sizeof d);
  d.Len[0] = static_cast<uint8_t>(n);
  d.Len[1] = static_cast<uint8_t>(n >> 8);
  if (n > 0) std::memcpy(d.Chars, s.data(), n);
}

template <int N>
std::string ShortStrToStr(const TShortStr<N>& s) {
  size_t n = s.Len > N ? size_t(N) : s.Len;
  return std::string(s.Data, n);
}

template <int N>
void StrToShortStr(std::string_view s, TShortStr<N>& d) {
  size_t n = s.size() > size_t(N) ? size_t(N) : s.size();
  std::memset(&d, 0, sizeof d);
  d.Len = static_cast<uint8_t>(n);
  if (n > 0) std::memcpy(d.Data, s.data(), n);
}
