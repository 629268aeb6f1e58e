/*
 * Decodes uncompressed and bit-field BMP data into an opaque or alpha-carrying 32-bit bitmap, and
 * can report the picture size from the headers alone. LoadBmpStream reads strictly forward through
 * file header, info header, masks and palette, then jumps to the pixel data and converts it row by
 * row. ReadBmpHeaderSize repeats the same header tests, so a change to the accepted depths, header
 * sizes or compression values has to be made in both. The work is done in a local bitmap that
 * replaces the caller's only at the very end.
 */
#include "imaging/bmp_reader.h"
#include "imaging/picture_file.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/picture_limits.h"

namespace {

uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t LE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Bit-field channel: shift and width of a mask, to scale values to 8 bits.
struct TField {
  uint32_t Mask = 0;
  int Shift = 0, Bits = 0;
  explicit TField(uint32_t m = 0) : Mask(m) {
    if (!m) return;
    while (!(m & 1)) { m >>= 1; ++Shift; }
    while (m & 1) { m >>= 1; ++Bits; }
  }
  // Scales with rounding so that the largest field value becomes 255: in a 5-bit field 31 gives
  // 255 and 16 gives (16 * 255 + 15) / 31 = 132. The case of 32 bits is split off because shifting
  // a 32-bit value by 32 is undefined.
  uint8_t Get(uint32_t v) const {
    if (!Bits) return 0;
    const uint32_t x = (v & Mask) >> Shift;
    const uint32_t max = Bits >= 32 ? 0xFFFFFFFFu : (1u << Bits) - 1;
    return static_cast<uint8_t>((uint64_t(x) * 255 + max / 2) / max);
  }
};

}  // namespace

// The header rules of LoadBmpStream: a size only for what it decodes.
bool ReadBmpHeaderSize(TStream& stream, TPoint& size) {
  size = {};
  uint8_t h[34] = {};
  try {
    // 18 bytes are the 14-byte file header plus the info header's own size field, which decides
    // how the rest is laid out.
    if (!stream.TryReadBuffer(h, 18) || h[0] != 'B' || h[1] != 'M') return false;
    const uint32_t headerSize = LE32(h + 14);
    if (headerSize != 12 && (headerSize < 40 || headerSize > 124)) return false;
    if (!stream.TryReadBuffer(h + 18, headerSize == 12 ? 8 : 16)) return false;
    int64_t w, hg;
    uint32_t bpp, compression = 0;
    if (headerSize == 12) {
      w = LE16(h + 18);
      hg = static_cast<int16_t>(LE16(h + 20));
      bpp = LE16(h + 24);
    } else {
      w = static_cast<int32_t>(LE32(h + 18));
      hg = static_cast<int32_t>(LE32(h + 22));
      bpp = LE16(h + 28);
      compression = LE32(h + 30);
    }
    // Heights are held in 64 bits, so negating the smallest 32-bit value does not overflow; the
    // result, 2147483648, is then refused by the INT32_MAX test.
    if (hg < 0) hg = -hg;
    if (w <= 0 || hg <= 0 || hg > INT32_MAX) return false;
    if (compression != 0 && compression != 3) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (compression == 3 && bpp != 16 && bpp != 32) return false;
    size = {static_cast<int32_t>(w), static_cast<int32_t>(hg)};
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

bool LoadBmpStream(TBitmap32& bmp, TStream& stream) {
  try {
    const int64_t start = stream.Position();
    uint8_t fh[14];
    if (!stream.TryReadBuffer(fh, 14) || fh[0] != 'B' || fh[1] != 'M') return false;
    const uint32_t dataOffset = LE32(fh + 10);
    // Zeroed, so fields beyond a shorter header read as 0.
    uint8_t ih[124] = {};
    if (!stream.TryReadBuffer(ih, 4)) return false;
    const uint32_t headerSize = LE32(ih);
    if (headerSize != 12 && (headerSize < 40 || headerSize > 124)) return false;
    if (!stream.TryReadBuffer(ih + 4, headerSize - 4)) return false;
    int64_t w, h;
    uint32_t bpp, compression = 0, colours = 0;
    if (headerSize == 12) {
      w = LE16(ih + 4);
      h = static_cast<int16_t>(LE16(ih + 6));
      bpp = LE16(ih + 10);
    } else {
      w = static_cast<int32_t>(LE32(ih + 4));
      h = static_cast<int32_t>(LE32(ih + 8));
      bpp = LE16(ih + 14);
      compression = LE32(ih + 16);
      colours = LE32(ih + 32);
    }
    const bool topDown = h < 0;
    if (topDown) h = -h;
    if (!PictureSizeAcceptable(w, h)) return false;
    if (compression != 0 && compression != 3) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (compression == 3 && bpp != 16 && bpp != 32) return false;

    // Bit fields follow a 40-byte header; later headers hold them inside.
    TField fr, fg, fb, fa;
    if (bpp == 16 || bpp == 32) {
      uint32_t masks[4] = {0, 0, 0, 0};
      if (compression == 3) {
        if (headerSize == 40) {
          uint8_t m[12];
          if (!stream.TryReadBuffer(m, 12)) return false;
          masks[0] = LE32(m), masks[1] = LE32(m + 4), masks[2] = LE32(m + 8);
        } else {
          masks[0] = LE32(ih + 40), masks[1] = LE32(ih + 44), masks[2] = LE32(ih + 48);
          masks[3] = headerSize >= 56 ? LE32(ih + 52) : 0;
        }
      } else if (bpp == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
      } else {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000;
      }
      fr = TField(masks[0]), fg = TField(masks[1]), fb = TField(masks[2]), fa = TField(masks[3]);
    }
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
      const uint32_t maxColours = 1u << bpp;
      // A count of 0, or one too large for the depth, means the full palette. Entries the file
      // does not supply stay opaque black, so every index a pixel can hold is within the vector.
      const uint32_t n = colours == 0 || colours > maxColours ? maxColours : colours;
      const int entry = headerSize == 12 ? 3 : 4;
      std::vector<uint8_t> raw(size_t(n) * entry);
      if (!stream.TryReadBuffer(raw.data(), static_cast<int64_t>(raw.size()))) return false;
      palette.assign(maxColours, 0xFF000000u);
      for (uint32_t i = 0; i < n; ++i)
        palette[i] = 0xFF000000u | uint32_t(raw[i * entry + 2]) << 16 | uint32_t(raw[i * entry + 1]) << 8 | raw[i * entry];
    }
    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which gives 4 units
    // or 16 bytes.
    const int64_t stride = ((w * bpp + 31) / 32) * 4;
    // Tested before the bitmap is allocated, so a short file with large dimensions costs no
    // memory. An offset past the end makes the right side negative and fails too.
    if (stride * h > stream.Size() - start - dataOffset) return false;
    stream.Seek(start + dataOffset, soBeginning);
    TBitmap32 result(static_cast<int32_t>(w), static_cast<int32_t>(h), pf32bit);
    std::vector<uint8_t> row(static_cast<size_t>(stride));
    bool anyAlpha = false;
    for (int64_t r = 0; r < h; ++r) {
      if (!stream.TryReadBuffer(row.data(), stride)) return false;
      const int32_t y = static_cast<int32_t>(topDown ? r : h - 1 - r);
      uint32_t* d = reinterpret_cast<uint32_t*>(result.ScanLine(y));
      for (int64_t x = 0; x < w; ++x) {
        uint32_t v;
        switch (bpp) {
          case 1: v = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
          case 4: v = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
          case 8: v = palette[row[x]]; break;
          case 24: v = 0xFF000000u | uint32_t(row[x * 3 + 2]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3]; break;
          default: {
            const uint32_t raw = bpp == 16 ? LE16(row.data() + x * 2) : LE32(row.data() + x * 4);
            // Without an alpha mask the pixel counts as opaque, which also sets anyAlpha and so
            // skips the repair pass after the loop.
            const uint8_t a = fa.Bits ? fa.Get(raw) : 255;
            anyAlpha = anyAlpha || a != 0;
            v = uint32_t(a) << 24 | uint32_t(fr.Get(raw)) << 16 | uint32_t(fg.Get(raw)) << 8 | fb.Get(raw);
          }
        }
        d[x] = v;
      }
    }
    if ((bpp == 16 || bpp == 32) && !anyAlpha) {
      uint8_t* p = result.Bits();
      for (size_t i = 0, n = size_t(w) * h; i < n; ++i) p[i * 4 + 3] = 255;
    }
    bmp = std::move(result);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool LoadBmpFile(TBitmap32& bmp, const std::string& fileName) {
  return ReadPictureFile(fileName, [&](TStream& file) { return LoadBmpStream(bmp, file); });
}
