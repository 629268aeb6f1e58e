/*
 * Builds test JPEGs byte by byte. EncodeJpeg runs libjpeg into memory, and Segment and
 * InsertAfterSoi splice further data in behind SOI. TExifWriter collects directory entries, and
 * TiffBlock lays them out in two steps, first sizes and offsets, then bytes. Values are turned
 * into file byte order as they are added, so the byte order is fixed at construction.
 */
#include "tests/imaging/jpeg_fixture.h"

#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <stdexcept>

namespace jpegfixture {

std::string EncodeJpeg(int width, int height, int components, const TPixelFn& pixel, int quality, bool arithmetic) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error manager must be set before the compressor is created. The standard one ends the
  // process on a fatal error, so there is no failure path below.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  jpeg_mem_dest(&c, &mem, &memSize);
  c.image_width = width;
  c.image_height = height;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : (components == 4 ? JCS_CMYK : JCS_RGB);
  jpeg_set_defaults(&c);
  if (components == 4) {
    // Without this call libjpeg's default for CMYK input would be YCCK, and the values would not
    // be stored as given.
    jpeg_set_colorspace(&c, JCS_CMYK);
    c.write_Adobe_marker = TRUE;
  }
  jpeg_set_quality(&c, quality, TRUE);
  c.arith_code = arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int ch = 0; ch < components; ++ch) row[static_cast<size_t>(x) * components + ch] = pixel(x, y, ch);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<char*>(mem), memSize);
  jpeg_destroy_compress(&c);
  // jpeg_mem_dest allocated the buffer with malloc, and destroying the compressor does not free
  // it. The string has its copy by now.
  std::free(mem);
  return out;
}

std::string EncodeGradientJpeg(int width, int height, int components) {
  return EncodeJpeg(width, height, components, [width, height](int x, int y, int ch) {
    // Red runs from 0 to 255 across and green down; a side of 1 divides by 1 instead of 0.
    const int v = ch == 0 ? x * 255 / (width > 1 ? width - 1 : 1)
                : ch == 1 ? y * 255 / (height > 1 ? height - 1 : 1)
                          : 128;
    return static_cast<uint8_t>(v);
  });
}

std::string Segment(uint8_t marker, const std::string& data) {
  // The 16-bit length includes its own two bytes, so data can hold at most 65533 bytes.
  if (data.size() + 2 > 0xFFFF) throw std::length_error("segment too long");
  std::string s;
  s += '\xFF';
  s += static_cast<char>(marker);
  const size_t len = data.size() + 2;
  s += static_cast<char>(len >> 8);
  s += static_cast<char>(len & 0xFF);
  return s + data;
}

std::string InsertAfterSoi(const std::string& jpeg, const std::vector<std::string>& segments) {
  std::string out = jpeg.substr(0, 2);
  for (const auto& s : segments) out += s;
  return out + jpeg.substr(2);
}

std::string TExifWriter::U16(uint16_t v) const {
  std::string s(2, '\0');
  if (FLittle) { s[0] = char(v & 0xFF); s[1] = char(v >> 8); }
  else { s[0] = char(v >> 8); s[1] = char(v & 0xFF); }
  return s;
}

std::string TExifWriter::U32(uint32_t v) const {
  return FLittle ? U16(uint16_t(v & 0xFFFF)) + U16(uint16_t(v >> 16)) : U16(uint16_t(v >> 16)) + U16(uint16_t(v & 0xFFFF));
}

void TExifWriter::Short(TDir dir, uint16_t tag, uint16_t value) { FDirs[dir].push_back({tag, 3, 1, U16(value)}); }
void TExifWriter::Long(TDir dir, uint16_t tag, uint32_t value) { FDirs[dir].push_back({tag, 4, 1, U32(value)}); }
void TExifWriter::Ascii(TDir dir, uint16_t tag, const std::string& text) {
  FDirs[dir].push_back({tag, 2, uint32_t(text.size() + 1), text + std::string(1, '\0')});
}
void TExifWriter::RawAscii(TDir dir, uint16_t tag, const std::string& bytes) {
  FDirs[dir].push_back({tag, 2, uint32_t(bytes.size()), bytes});
}
void TExifWriter::Rationals(TDir dir, uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& values) {
  std::string d;
  for (auto [n, den] : values) d += U32(n) + U32(den);
  FDirs[dir].push_back({tag, 5, uint32_t(values.size()), d});
}
void TExifWriter::Thumbnail(const std::string& jpeg, uint16_t compression) {
  FThumb = jpeg;
  FThumbCompression = compression;
}

std::string TExifWriter::TiffBlock() const {
  // Directories in the order IFD0, EXIF, GPS, IFD1, each followed by its
  // out-of-entry values; the thumbnail last.
  std::vector<TEntry> dirs[4] = {FDirs[0], FDirs[1], FDirs[2], FDirs[3]};
  // Pointer entries go in with a placeholder 0, so that the sizes below count them; the real
  // offsets are filled in once known.
  if (!FDirs[dExif].empty()) dirs[dIfd0].push_back({34665, 4, 1, U32(0)});
  if (!FDirs[dGps].empty()) dirs[dIfd0].push_back({34853, 4, 1, U32(0)});
  if (!FThumb.empty()) {
    dirs[dIfd1].push_back({259, 3, 1, U16(FThumbCompression)});
    dirs[dIfd1].push_back({513, 4, 1, U32(0)});
    dirs[dIfd1].push_back({514, 4, 1, U32(uint32_t(FThumb.size()))});
  }
  auto dirSize = [](const std::vector<TEntry>& d) {
    // Entry count, 12 bytes per entry and the link to the next directory; values over 4 bytes
    // follow, padded to even length. A short and a 6-byte text take 2 + 24 + 4 + 6 = 36.
    size_t n = 2 + 12 * d.size() + 4;
    for (const auto& e : d)
      if (e.Data.size() > 4) n += (e.Data.size() + 1) & ~size_t(1);
    return n;
  };
  uint32_t offs[4];
  uint32_t at = 8;
  for (int i = 0; i < 4; ++i) {
    offs[i] = at;
    // IFD0 is written even when empty; other empty directories take no room.
    if (!dirs[i].empty() || i == 0) at += uint32_t(dirSize(dirs[i]));
  }
  const uint32_t thumbOff = at;
  for (auto& e : dirs[dIfd0]) {
    if (e.Tag == 34665) e.Data = U32(offs[dExif]);
    if (e.Tag == 34853) e.Data = U32(offs[dGps]);
  }
  for (auto& e : dirs[dIfd1])
    if (e.Tag == 513) e.Data = U32(thumbOff);

  std::string out = FLittle ? "II" : "MM";
  out += U16(42) + U32(8);
  for (int i = 0; i < 4; ++i) {
    // Rebuilt on each call, so ValueFieldOffset reflects the latest TiffBlock.
    FValueFields[i].clear();
    if (dirs[i].empty() && i != 0) continue;
    const uint32_t base = offs[i];
    uint32_t dataAt = base + 2 + 12 * uint32_t(dirs[i].size()) + 4;
    std::string entries = U16(uint16_t(dirs[i].size()));
    std::string data;
    for (const auto& e : dirs[i]) {
      // entries already holds the 2-byte count, and the value field is 8 bytes into an entry: the
      // first one in IFD0 is at 8 + 2 + 0 + 8 = 18.
      FValueFields[i].push_back({e.Tag, base + 2 + uint32_t(entries.size() - 2) + 8});
      entries += U16(e.Tag) + U16(e.Type) + U32(e.Count);
      if (e.Data.size() <= 4) {
        entries += e.Data + std::string(4 - e.Data.size(), '\0');
      } else {
        entries += U32(dataAt);
        std::string d = e.Data;
        // The padding matches dirSize and is not part of the entry's count.
        if (d.size() & 1) d += '\0';
        data += d;
        dataAt += uint32_t(d.size());
      }
    }
    // Only IFD0 links onward, to IFD1; EXIF and GPS are reached through their pointer entries.
    const bool linkIfd1 = i == dIfd0 && !dirs[dIfd1].empty();
    entries += U32(linkIfd1 ? offs[dIfd1] : 0);
    out += entries + data;
  }
  return out + FThumb;
}

std::string TExifWriter::App1() const { return Segment(0xE1, std::string("Exif\0\0", 6) + TiffBlock()); }

uint32_t TExifWriter::ValueFieldOffset(TDir dir, uint16_t tag) const {
  for (auto [t, off] : FValueFields[dir])
    if (t == tag) return off;
  // 0 means not found; a real value field never starts there, as the header does.
  return 0;
}

}  // namespace jpegfixture
