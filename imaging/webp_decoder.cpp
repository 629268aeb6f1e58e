#include "imaging/webp_decoder.h"
#include "imaging/picture_file.h"

#include <webp/decode.h>

#include <cstring>
#include <vector>

#include "imaging/picture_limits.h"

namespace {

bool ReadRest(TStream& s, std::vector<uint8_t>& out) {
  const int64_t n = s.Remaining();
  if (n <= 0 || n > (int64_t(1) << 31)) return false;
  out.resize(static_cast<size_t>(n));
  int64_t done = 0;
  while (done < n) {
    const int64_t got = s.Read(out.data() + done, n - done);
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

uint32_t LE24(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

}  // namespace

bool DecodeWebP(TBitmap32& bmp, TStream& stream) {
  try {
    std::vector<uint8_t> data;
    if (!ReadRest(stream, data)) return false;
    int w = 0, h = 0;
    if (!WebPGetInfo(data.data(), data.size(), &w, &h) || !PictureSizeAcceptable(w, h)) return false;
    uint8_t* pixels = WebPDecodeBGRA(data.data(), data.size(), &w, &h);
    if (!pixels) return false;
    bool ok = true;
    try {
      TBitmap32 result(w, h, pf32bit);
      for (int y = 0; y < h; ++y) std::memcpy(result.ScanLine(y), pixels + size_t(y) * w * 4, size_t(w) * 4);
      bmp = std::move(result);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    WebPFree(pixels);
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

bool LoadWebPFile(TBitmap32& bmp, const std::string& fileName) {
  return ReadPictureFile(fileName, [&](TStream& file) { return DecodeWebP(bmp, file); });
}

bool GetWebPStreamSize(TStream& stream, TPoint& size) {
  size = {};
  try {
    const int64_t start = stream.Position();
    const int64_t total = stream.Size() - start;
    if (total < 16) return false;
    uint8_t h[30] = {};
    const int64_t n = stream.Read(h, 30);
    stream.Seek(start, soBeginning);
    if (n < 16 || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WEBP", 4) != 0) return false;
    const int64_t riff = int64_t(h[4]) | int64_t(h[5]) << 8 | int64_t(h[6]) << 16 | int64_t(h[7]) << 24;
    if (riff + 8 != total) return false;
    if (std::memcmp(h + 12, "VP8 ", 4) == 0) {
      if (n < 30) return true;
      size = {(h[26] | h[27] << 8) & 0x3FFF, (h[28] | h[29] << 8) & 0x3FFF};
    } else if (std::memcmp(h + 12, "VP8X", 4) == 0) {
      if (n < 30) return true;
      size = {static_cast<int32_t>(LE24(h + 24) + 1), static_cast<int32_t>(LE24(h + 27) + 1)};
    } else if (std::memcmp(h + 12, "VP8L", 4) == 0) {
      // Lossless: signature byte 0x2F, then 14 bits width - 1, 14 bits height - 1.
      if (n < 25 || h[20] != 0x2F) return false;
      const uint32_t bits = uint32_t(h[21]) | uint32_t(h[22]) << 8 | uint32_t(h[23]) << 16 | uint32_t(h[24]) << 24;
      size = {static_cast<int32_t>((bits & 0x3FFF) + 1), static_cast<int32_t>(((bits >> 14) & 0x3FFF) + 1)};
    } else {
      return false;
    }
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

bool GetWebPFileSize(const std::string& fileName, TPoint& size) {
  size = {};
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    if (file.Size() < 16) return false;
    return GetWebPStreamSize(file, size);
  } catch (const EStreamError&) {
    return false;
  }
}
