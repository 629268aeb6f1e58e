#include "imaging/webp_decoder.h"
#include "imaging/picture_file.h"

#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <utility>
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
uint32_t LE32(const uint8_t* p) { return LE24(p) | uint32_t(p[3]) << 24; }

// The lossy bitstream of a RIFF/WEBP file (a "VP8 " chunk, first or after
// "VP8X" and its optional chunks, as libwebp finds it), or of a bare key
// frame. Empty when there is none.
std::pair<const uint8_t*, size_t> LossyBitstream(const std::vector<uint8_t>& file) {
  const uint8_t* p = file.data();
  size_t n = file.size();
  if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WEBP", 4) != 0)
    return n >= 10 && p[3] == 0x9D && p[4] == 0x01 && p[5] == 0x2A ? std::pair{p, n} : std::pair{p, size_t(0)};
  n = std::min<size_t>(n, size_t(LE32(p + 4)) + 8);
  for (size_t at = 12; at + 8 <= n;) {
    const size_t size = LE32(p + at + 4);
    if (size > n - at - 8) break;
    if (std::memcmp(p + at, "VP8 ", 4) == 0) return {p + at + 8, size};
    if (std::memcmp(p + at, "VP8L", 4) == 0) break;
    at += 8 + size + (size & 1);
  }
  return {p, 0};
}

// Whether a lossy key frame's first partition can hold the modes of every
// macroblock it declares. Each macroblock codes its intra-4x4 flag (fixed
// probability 145) and its chroma mode (first bit at 142), which the boolean
// coder cannot code in less than 1.65 bits together; libwebp refuses a frame
// that reads past the end of that partition. One bit per macroblock keeps a
// margin above that.
bool LossyFrameCanHold(const uint8_t* frame, size_t size) {
  if (size < 10) return false;
  const size_t partition = std::min<size_t>(LE24(frame) >> 5, size - 10);
  const int64_t w = (frame[6] | frame[7] << 8) & 0x3FFF, h = (frame[8] | frame[9] << 8) & 0x3FFF;
  const int64_t macroblocks = ((w + 15) >> 4) * ((h + 15) >> 4);
  return macroblocks <= int64_t(partition) * 8 + 64;
}

}  // namespace

bool DecodeWebP(TBitmap32& bmp, TStream& stream) {
  try {
    std::vector<uint8_t> data;
    if (!ReadRest(stream, data)) return false;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) || WebPGetFeatures(data.data(), data.size(), &config.input) != VP8_STATUS_OK)
      return false;
    const int w = config.input.width, h = config.input.height;
    if (!PictureSizeAcceptable(w, h) || config.input.has_animation) return false;
    // A lossy frame must be able to code its macroblocks. A lossless picture
    // has no such bound (a uniform one of any size fits in a few bytes): its
    // rows are decoded into the bitmap as they come, and the system commits
    // the bitmap's memory only as it is written.
    if (config.input.format != 2) {
      const auto [frame, size] = LossyBitstream(data);
      if (!LossyFrameCanHold(frame, size)) return false;
    }
    TBitmap32 result = TBitmap32::Uninitialized(w, h, pf32bit);
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = result.Bits();
    config.output.u.RGBA.stride = result.Stride();
    config.output.u.RGBA.size = result.ByteSize();
    config.options.flip = 1;  // rows bottom-up, as the bitmap keeps them
    const bool ok = WebPDecode(data.data(), data.size(), &config) == VP8_STATUS_OK;
    WebPFreeDecBuffer(&config.output);
    if (!ok) return false;
    bmp = std::move(result);
    return true;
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
