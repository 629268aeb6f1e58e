/*
 * Reads the merged picture of a Photoshop file into a 32-bit bitmap. LoadPsdStream checks the
 * header, steps over the sections between it and the pixels, then takes the colour planes one
 * after another and spreads each over its own byte of the pixels, with UnpackBits expanding
 * compressed rows. Declared sizes are weighed against the bytes left in the stream before the
 * picture is allocated, and the caller's bitmap is replaced only after the last plane is in.
 */
#include "imaging/psd_reader.h"
#include "imaging/picture_file.h"

#include <cstring>
#include <vector>

#include "imaging/picture_limits.h"

namespace {

uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

struct THeader {
  int32_t Channels, Width, Height;
};

// "8BPS", version 1, six zero bytes, channels 1..24, size, depth 8, mode RGB.
bool ParseHeader(const uint8_t* h, THeader& out) {
  if (std::memcmp(h, "8BPS", 4) != 0 || BE16(h + 4) != 1) return false;
  for (int i = 6; i < 12; ++i)
    if (h[i] != 0) return false;
  const uint32_t channels = BE16(h + 12), height = BE32(h + 14), width = BE32(h + 18);
  if (channels < 1 || channels > 24 || BE16(h + 22) != 8 || BE16(h + 24) != 3) return false;
  if (!PictureSizeAcceptable(width, height)) return false;
  out = {static_cast<int32_t>(channels), static_cast<int32_t>(width), static_cast<int32_t>(height)};
  return true;
}

// Each section starts with a big-endian byte count; a count larger than the rest of the stream is
// refused instead of being sought past.
bool SkipSection(TStream& s) {
  uint8_t len[4];
  if (!s.TryReadBuffer(len, 4)) return false;
  const int64_t n = BE32(len);
  if (n > s.Remaining()) return false;
  s.Seek(n, soCurrent);
  return true;
}

}  // namespace

size_t UnpackBits(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t width) {
  size_t in = 0, out = 0;
  while (in < srcLen && out < width) {
    // The control byte is signed: 2 means three literal bytes follow, -2 (0xFE) means the next
    // byte is repeated three times, and -128 does nothing.
    const int8_t n = static_cast<int8_t>(src[in++]);
    if (n >= 0) {
      const size_t count = size_t(n) + 1;
      // Literals beyond width are still consumed, so the returned count covers the whole run.
      for (size_t i = 0; i < count && in < srcLen; ++i, ++in)
        if (out < width) dst[out++] = src[in];
    } else if (n != -128) {
      if (in >= srcLen) break;
      const uint8_t v = src[in++];
      for (int i = 0; i < 1 - n && out < width; ++i) dst[out++] = v;
    }
  }
  return in;
}

bool ReadPsdHeaderSize(TStream& stream, TPoint& size) {
  size = {};
  uint8_t h[26];
  THeader hd;
  try {
    if (!stream.TryReadBuffer(h, 26) || !ParseHeader(h, hd)) return false;
  } catch (const EStreamError&) {
    return false;
  }
  size = {hd.Width, hd.Height};
  return true;
}

bool LoadPsdStream(TBitmap32& bmp, TStream& stream) {
  try {
    if (stream.Remaining() < 26) return false;
    uint8_t h[26];
    THeader hd;
    if (!stream.TryReadBuffer(h, 26) || !ParseHeader(h, hd) || hd.Channels < 3) return false;
    uint8_t len[4];
    if (!stream.TryReadBuffer(len, 4) || BE32(len) != 0) return false;  // colour-mode data
    if (!SkipSection(stream) || !SkipSection(stream)) return false;  // resources, layers
    uint8_t comp[2];
    if (!stream.TryReadBuffer(comp, 2)) return false;
    const uint16_t compression = BE16(comp);
    if (compression > 1) return false;

    const int32_t w = hd.Width, hgt = hd.Height;
    // Planes are stored channel by channel, so channels after the fourth lie at the end and can
    // stay unread.
    const int32_t used = hd.Channels >= 4 ? 4 : 3;
    std::vector<uint32_t> counts;
    if (compression == 1) {
      // The table of packed row lengths covers all the channels, used or not, and has to be read
      // whole to reach the first packed row.
      const int64_t n = int64_t(hd.Channels) * hgt;
      if (n * 2 > stream.Remaining()) return false;
      std::vector<uint8_t> raw(static_cast<size_t>(n * 2));
      if (!stream.TryReadBuffer(raw.data(), n * 2)) return false;
      counts.resize(static_cast<size_t>(n));
      for (int64_t i = 0; i < n; ++i) counts[i] = BE16(raw.data() + i * 2);
    }
    // The channels read must be in the file (packed ones able to unpack to
    // their rows) before the picture is allocated.
    const int64_t unpacked = int64_t(used) * w * hgt;
    if (compression == 1) {
      int64_t packed = 0;
      for (size_t i = 0, n = size_t(used) * hgt; i < n; ++i) packed += counts[i];
      if (packed > stream.Remaining() || !PackedDataCanHold(unpacked, packed, PackBitsMaxRatio)) return false;
    } else if (unpacked > stream.Remaining()) {
      return false;
    }
    TBitmap32 result(w, hgt, pf32bit);
    std::vector<uint8_t> packed, row(static_cast<size_t>(w));
    static constexpr int kByte[4] = {2, 1, 0, 3};  // red, green, blue, alpha
    for (int32_t ch = 0; ch < used; ++ch) {
      for (int32_t y = 0; y < hgt; ++y) {
        if (compression == 1) {
          // The table runs through all rows of one channel before the next: with 10 rows, channel
          // 1 row 2 is entry 12.
          const uint32_t n = counts[size_t(ch) * hgt + y];
          packed.resize(n);
          if (!stream.TryReadBuffer(packed.data(), n)) return false;
          // UnpackBits leaves missing bytes alone, so without clearing, a short row would show the
          // end of the row before it.
          std::memset(row.data(), 0, row.size());
          UnpackBits(packed.data(), n, row.data(), row.size());
        } else if (!stream.TryReadBuffer(row.data(), w)) {
          return false;
        }
        // Steps of four bytes from the channel's own offset turn the plane into interleaved
        // pixels; red goes to byte 2.
        uint8_t* dst = result.ScanLine(y) + kByte[ch];
        for (int32_t x = 0; x < w; ++x) dst[size_t(x) * 4] = row[x];
      }
    }
    if (used == 3) {
      // Without a fourth plane nothing has written alpha yet, so the picture is made opaque here.
      uint8_t* p = result.Bits();
      for (size_t i = 0, n = size_t(w) * hgt; i < n; ++i) p[i * 4 + 3] = 255;
    }
    bmp = std::move(result);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool LoadPsdFile(TBitmap32& bmp, const std::string& fileName) {
  return ReadPictureFile(fileName, [&](TStream& file) { return LoadPsdStream(bmp, file); });
}
