// Small picture files whose headers declare far more pixels than their data
// can hold (a few hundred bytes each), for the reader and thumbnail tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace forged {

inline std::string BE16(uint32_t v) { return {char(v >> 8), char(v)}; }
inline std::string BE32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
inline std::string LE16(uint32_t v) { return {char(v), char(v >> 8)}; }
inline std::string LE32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

inline uint32_t Crc32(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// A zlib stream of one stored block.
inline std::string StoredZlib(const std::string& data) {
  uint32_t a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  const uint16_t n = uint16_t(data.size());
  return std::string("\x78\x01\x01", 3) + LE16(n) + LE16(uint16_t(~n)) + data + BE32(b << 16 | a);
}

inline std::string Chunk(const std::string& type, const std::string& data) {
  return BE32(uint32_t(data.size())) + type + data + BE32(Crc32(type + data));
}

// A PNG of the given colour type (8 bits) with a valid header and CRCs and a
// few bytes of image data.
inline std::string Png(uint32_t w, uint32_t h, uint8_t colorType = 2) {
  const std::string ihdr = BE32(w) + BE32(h) + std::string{char(8), char(colorType), 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", StoredZlib(std::string(16, '\0'))) +
         Chunk("IEND", "");
}

// The frame header of a real JPEG (from a small encoded one) given new sides.
inline std::string PatchJpegSides(std::string jpeg, uint16_t w, uint16_t h) {
  const size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos) return jpeg;
  jpeg.replace(sof + 5, 4, BE16(h) + BE16(w));
  return jpeg;
}

// A GIF with a 2-colour table whose image descriptor declares w x h and
// whose data ends after one byte.
inline std::string Gif(uint16_t w, uint16_t h) {
  return "GIF89a" + LE16(w) + LE16(h) + std::string("\x80\x00\x00", 3) + std::string("\0\0\0\xFF\xFF\xFF", 6) + "," +
         LE16(0) + LE16(0) + LE16(w) + LE16(h) + std::string("\x00\x02\x01\x44\x00\x3B", 6);
}

// A little-endian grey TIFF with one strip of 16 bytes (compression 1 none or
// 8 deflate).
inline std::string Tiff(uint32_t w, uint32_t h, uint16_t compression) {
  struct TEntry { uint16_t tag, type; uint32_t value; };
  const std::vector<TEntry> entries = {{256, 4, w},   {257, 4, h},           {258, 3, 8}, {259, 3, compression},
                                       {262, 3, 1},   {273, 4, 0},           {277, 3, 1}, {278, 4, h},
                                       {279, 4, 16}};
  const uint32_t data = 8 + 2 + uint32_t(entries.size()) * 12 + 4;
  std::string ifd = LE16(uint16_t(entries.size()));
  for (const auto& e : entries) {
    const uint32_t v = e.tag == 273 ? data : e.value;
    ifd += LE16(e.tag) + LE16(e.type) + LE32(1) + (e.type == 3 ? LE16(uint16_t(v)) + LE16(0) : LE32(v));
  }
  const std::string strip = compression == 8 ? StoredZlib(std::string(5, '\0')) : std::string(16, '\0');
  return std::string("II*\0", 4) + LE32(8) + ifd + LE32(0) + strip.substr(0, 16) + std::string(16 - std::min<size_t>(16, strip.size()), '\0');
}

// A raw RGB PSD (compression 0) declaring w x h with 12 bytes of pixels.
inline std::string Psd(uint32_t w, uint32_t h) {
  return "8BPS" + BE16(1) + std::string(6, '\0') + BE16(3) + BE32(h) + BE32(w) + BE16(8) + BE16(3) + BE32(0) +
         BE32(0) + BE32(0) + BE16(0) + std::string(12, '\x40');
}

}  // namespace forged
