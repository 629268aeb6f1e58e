/*
 * Reads and writes an uncompressed picture: a fixed header, then rows of three-byte pixels from
 * the top. Loading fills a new bitmap and hands it over only when the last row has arrived. Saving
 * builds the whole file in memory first, then goes through a temporary neighbour of the target
 * name.
 */
#include "imaging/raw_picture.h"
#include "imaging/picture_file.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "imaging/picture_limits.h"

namespace {

constexpr uint8_t kMagic[8] = {'D', 'R', 1, 1, 32, 0, 0, 0};

bool ReadHeader(TStream& s, TPoint& size) {
  uint8_t h[RawHeaderSize];
  if (!s.TryReadBuffer(h, RawHeaderSize) || std::memcmp(h, kMagic, 8) != 0) return false;
  // Both sides are little-endian: bytes 0x80 0x02 give 640.
  size = {h[8] | h[9] << 8, h[10] | h[11] << 8};
  return true;
}

}  // namespace

bool ReadRawHeaderSize(TStream& stream, TPoint& size) {
  size = {};
  try {
    TPoint s;
    if (!ReadHeader(stream, s)) return false;
    // The size is handed out before the test, so a header with a zero side fills it and still
    // returns false.
    size = s;
    return s.X > 0 && s.Y > 0;
  } catch (const EStreamError&) {
    return false;
  }
}

bool LoadRawStream(TBitmap32& bmp, TStream& stream) {
  try {
    TPoint size;
    if (!ReadHeader(stream, size) || !PictureSizeAcceptable(size.X, size.Y)) return false;
    // Multiplied in 64 bits and checked before the bitmap is allocated, so a short file costs no
    // picture memory.
    if (int64_t(size.X) * size.Y * 3 > stream.Remaining()) return false;
    TBitmap32 result(size.X, size.Y, pf32bit);
    std::vector<uint8_t> row(size_t(size.X) * 3);
    for (int32_t y = 0; y < size.Y; ++y) {
      if (!stream.TryReadBuffer(row.data(), static_cast<int64_t>(row.size()))) return false;
      uint8_t* d = result.ScanLine(y);
      for (int32_t x = 0; x < size.X; ++x, d += 4) {
        // The file stores red first and the bitmap blue first, so bytes 0 and 2 change places.
        d[0] = row[x * 3 + 2];
        d[1] = row[x * 3 + 1];
        d[2] = row[x * 3];
        d[3] = 255;
      }
    }
    bmp = std::move(result);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool LoadRawFile(TBitmap32& bmp, const std::string& fileName) {
  return ReadPictureFile(fileName, [&](TStream& file) { return LoadRawStream(bmp, file); });
}

bool WriteRawStream(const TBitmap32& src, TMemoryStream& stream) {
  // The header holds 16-bit sides; wider pictures cannot be stored.
  if (src.Empty() || src.Width() > 0xFFFF || src.Height() > 0xFFFF) return false;
  TBitmap32 converted;
  const TBitmap32* bmp = &src;
  // The copy loop needs real colour bytes, so an 8-bit picture is expanded first, in a copy
  // because src is const.
  if (src.PixelFormat() == pf8bit) {
    converted = src;
    converted.SetPixelFormat(pf32bit);
    bmp = &converted;
  }
  const int32_t w = bmp->Width(), h = bmp->Height();
  const int32_t bpp = bmp->PixelFormat() == pf24bit ? 3 : 4;
  // Zero-filled, so the header bytes not set below are written as 0.
  std::vector<uint8_t> out(size_t(w) * h * 3 + RawHeaderSize, 0);
  std::memcpy(out.data(), kMagic, 8);
  out[8] = uint8_t(w & 0xFF);
  out[9] = uint8_t(w >> 8);
  out[10] = uint8_t(h & 0xFF);
  out[11] = uint8_t(h >> 8);
  out[12] = 24;
  uint8_t* d = out.data() + RawHeaderSize;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = bmp->ScanLine(y);
    for (int32_t x = 0; x < w; ++x, s += bpp, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
  // The stream is replaced only once the data is complete, which keeps it untouched on the early
  // return.
  stream = TMemoryStream(std::move(out));
  return true;
}

bool SaveRawFile(const TBitmap32& bmp, const std::string& fileName) {
  TMemoryStream data;
  if (!WriteRawStream(bmp, data)) return false;
  // An existing picture under fileName stays whole while the new data is being written.
  const std::string tmp = fileName + ".part";
  std::error_code ec;
  try {
    data.SaveToFile(tmp);
  } catch (const EStreamError&) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  std::filesystem::rename(tmp, fileName, ec);
  if (ec) std::filesystem::remove(tmp, ec);
  return !ec;
}
