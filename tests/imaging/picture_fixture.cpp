/*
 * Builds picture files for the reader tests: the picture builders ask a callback for a pixel's
 * colour or table index and return the complete file as a string. PNG, PSD, BMP and the document
 * format are assembled by hand from byte-order helpers and zlib, while giflib and libtiff write
 * GIF and TIFF. GIF bytes arrive through a write callback; TIFF takes a detour through a temporary
 * file.
 */
#include "tests/imaging/picture_fixture.h"

#include <gif_lib.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace picfixture {

namespace {

std::string BE32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string BE16(uint16_t v) { return {char(v >> 8), char(v)}; }
std::string LE32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string LE16(uint16_t v) { return {char(v), char(v >> 8)}; }

// Gives a zlib stream, as PNG's IDAT and zTXt hold. compressBound sizes the buffer for the worst
// case; compress then sets size to the bytes really written, and the resize cuts the unused rest.
std::string Deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
  out.resize(size);
  return out;
}

// The process id keeps test programs running side by side apart, the counter does so for calls
// within one.
std::string TempName(const char* ext) {
  static int counter = 0;
  return (std::filesystem::temp_directory_path() /
          ("brevano-fixture-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ext))
      .string();
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// EGifOpen got the output string as user data, so the bytes are appended there. giflib takes a
// return value other than n for a write error.
int GifWrite(GifFileType* gif, const GifByteType* bytes, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
  return n;
}

std::string PackBitsRow(const std::string& row) {
  std::string out;
  size_t i = 0;
  while (i < row.size()) {
    size_t run = 1;
    while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
    // Repeats pay from three bytes on. The header is 1 - run, so three equal bytes give -2 (0xFE)
    // and the longest run, 128, gives -127; -128, which means no operation, is not produced.
    if (run >= 3) {
      out += char(int8_t(1 - int(run)));
      out += row[i];
      i += run;
      continue;
    }
    size_t lit = 0;
    while (i + lit < row.size() && lit < 128) {
      // Ends the literal where a run of three begins: abbb becomes 00 a FE b. This cannot happen
      // at lit 0, since run would then have been 3 or more, so the outer loop moves on by at least
      // one byte.
      if (i + lit + 2 < row.size() && row[i + lit] == row[i + lit + 1] && row[i + lit] == row[i + lit + 2]) break;
      ++lit;
    }
    out += char(lit - 1);
    out += row.substr(i, lit);
    i += lit;
  }
  return out;
}

}  // namespace

std::string PngChunk(const std::string& type, const std::string& data) {
  const std::string td = type + data;
  // The CRC covers type and data, while the length counts the data alone.
  return BE32(uint32_t(data.size())) + td + BE32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(td.data()), td.size())));
}

std::string ZtxtChunk(const std::string& key, const std::string& text) {
  return PngChunk("zTXt", key + std::string(1, '\0') + std::string(1, '\0') + Deflate(text));
}

std::string MakePng(int w, int h, int colorType, int depth, const TColorFn& color,
                    const std::vector<std::string>& extraBefore, const std::vector<std::string>& extraAfter) {
  // Distinct colours are numbered in the order they are first met, row by row. Pixels store the
  // number in one byte, so a palette picture may have at most 256 colours.
  std::vector<uint32_t> palette;
  std::map<uint32_t, int> index;
  if (colorType == 3)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (!index.count(color(x, y))) {
          index[color(x, y)] = int(palette.size());
          palette.push_back(color(x, y));
        }
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw += '\0';
    for (int x = 0; x < w; ++x) {
      const uint32_t c = color(x, y);
      const uint8_t a = c >> 24, r = c >> 16, g = c >> 8, b = c;
      std::string px;
      switch (colorType) {
        case 0: px = {char(r)}; break;
        case 2: px = {char(r), char(g), char(b)}; break;
        case 3: px = {char(index[c])}; break;
        case 4: px = {char(r), char(a)}; break;
        default: px = {char(r), char(g), char(b), char(a)}; break;
      }
      // Doubling a byte, 80 to 80 80, scales 8 bits to 16 exactly (times 257), so a reader that
      // reduces it gets the same value back.
      if (depth == 16)
        for (char ch : px) raw += std::string{ch, ch};
      else
        raw += px;
    }
  }
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8);
  png += PngChunk("IHDR", BE32(w) + BE32(h) + char(depth) + char(colorType) + std::string(3, '\0'));
  for (const auto& c : extraBefore) png += c;
  if (colorType == 3) {
    std::string plte, trns;
    bool anyTrns = false;
    for (uint32_t c : palette) {
      plte += {char(c >> 16), char(c >> 8), char(c)};
      trns += char(c >> 24);
      anyTrns = anyTrns || (c >> 24) != 255;
    }
    // PNG requires this order: PLTE, then tRNS, then IDAT.
    png += PngChunk("PLTE", plte);
    if (anyTrns) png += PngChunk("tRNS", trns);
  }
  png += PngChunk("IDAT", Deflate(raw));
  for (const auto& c : extraAfter) png += c;
  return png + PngChunk("IEND", "");
}

uint32_t GifTableColor(uint8_t i) { return 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | (i / 2); }

std::string MakeGif(int w, int h, const std::function<uint8_t(int x, int y)>& index, bool interlace) {
  std::string out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &err);
  if (!gif) throw std::runtime_error("EGifOpen");
  GifColorType colors[256];
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = GifTableColor(uint8_t(i));
    colors[i] = {GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
  }
  ColorMapObject* map = GifMakeMapObject(256, colors);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 8, 0, map);
  // A comma is the byte that introduces an image descriptor, so a reader that searches for it
  // instead of skipping blocks would stop inside this comment.
  EGifPutComment(gif, ",,,, a comment with commas ,,,,");
  const GifByteType gce[4] = {0, 0, 0, 0};
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
  EGifPutImageDesc(gif, 0, 0, w, h, interlace, nullptr);
  std::vector<GifPixelType> line(w);
  auto put = [&](int y) {
    for (int x = 0; x < w; ++x) line[x] = index(x, y);
    EGifPutLine(gif, line.data(), w);
  };
  // giflib writes lines as they come, so an interlaced picture has to be delivered in pass order:
  // with 13 rows that is 0 8, then 4 12, then 2 6 10, then the odd ones.
  if (interlace) {
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int y = kStart[p]; y < h; y += kStep[p]) put(y);
  } else {
    for (int y = 0; y < h; ++y) put(y);
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

std::string MakeTiff(int w, int h, bool bigEndian, const TColorFn& color) {
  const std::string path = TempName(".tif");
  // In libtiff's mode string b means big-endian, not binary, and l means little-endian.
  TIFF* t = TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl");
  if (!t) throw std::runtime_error("TIFFOpen");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
  std::vector<uint8_t> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = color(x, y);
      row[x * 3] = uint8_t(c >> 16), row[x * 3 + 1] = uint8_t(c >> 8), row[x * 3 + 2] = uint8_t(c);
    }
    TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
  }
  // The directory is written on closing, so the file can be read back only after this.
  TIFFClose(t);
  std::string bytes = Slurp(path);
  std::filesystem::remove(path);
  return bytes;
}

std::string MakePsd(int w, int h, int channels, int compression, const TColorFn& color, int depth, int mode) {
  std::string out = "8BPS" + BE16(1) + std::string(6, '\0') + BE16(uint16_t(channels)) + BE32(h) + BE32(w) +
                    BE16(uint16_t(depth)) + BE16(uint16_t(mode));
  out += BE32(0);                         // colour-mode data
  out += BE32(6) + std::string(6, 'r');   // image resources, skipped
  out += BE32(4) + std::string(4, 'l');   // layers, skipped
  out += BE16(uint16_t(compression));
  // Planes come in the order red, green, blue, alpha; a fifth one repeats red through ch % 4.
  static constexpr int kShift[4] = {16, 8, 0, 24};
  std::vector<std::string> rows;
  for (int ch = 0; ch < channels; ++ch)
    for (int y = 0; y < h; ++y) {
      std::string row;
      for (int x = 0; x < w; ++x) row += char((color(x, y) >> kShift[ch % 4]) & 0xFF);
      rows.push_back(compression == 1 ? PackBitsRow(row) : row);
    }
  // PackBits rows differ in length, so the lengths of all rows stand in one table ahead of the
  // data.
  if (compression == 1)
    for (const auto& r : rows) out += BE16(uint16_t(r.size()));
  for (const auto& r : rows) out += r;
  return out;
}

std::string MakeBmp(int w, int h, int bpp, bool topDown, const TColorFn& color) {
  // Rows are padded to four bytes: 13 pixels at 24 bits are 312 bits, giving 10 words or 40 bytes,
  // one of them padding.
  const int stride = ((w * bpp + 31) / 32) * 4;
  std::string pixels;
  for (int r = 0; r < h; ++r) {
    const int y = topDown ? r : h - 1 - r;
    std::string row;
    for (int x = 0; x < w; ++x) {
      const uint32_t c = color(x, y);
      row += {char(c), char(c >> 8), char(c >> 16)};
      if (bpp == 32) row += char(c >> 24);
    }
    row.resize(stride, '\0');
    pixels += row;
  }
  // A negative height marks rows stored from the top.
  std::string info = LE32(40) + LE32(w) + LE32(uint32_t(topDown ? -h : h)) + LE16(1) + LE16(uint16_t(bpp)) + LE32(0) +
                     LE32(uint32_t(pixels.size())) + LE32(2835) + LE32(2835) + LE32(0) + LE32(0);
  return "BM" + LE32(uint32_t(14 + info.size() + pixels.size())) + LE32(0) + LE32(uint32_t(14 + info.size())) + info +
         pixels;
}

std::string MakeQfd(int w, int h, const std::string& bmp) {
  const std::string header(20, 'h');  // a = 20
  const std::string settings(12, 's');  // c = 12
  std::string out = "QFDa" + LE32(uint32_t(header.size())) + header;
  out += LE32(0x03000000) + LE32(uint32_t(settings.size())) + settings;
  // The block length counts the three numbers in front of the BMP, 12 bytes, as well as the BMP.
  out += LE32(0x04000000) + LE32(uint32_t(12 + bmp.size())) + LE32(w) + LE32(h) + LE32(uint32_t(bmp.size())) + bmp;
  return out + std::string(16, 'x');  // further blocks
}

}  // namespace picfixture
