/*
 * Finds a picture's pixel size from its header, or decodes it into a bitmap, choosing the reader
 * from the stream's content and not from the file name. The stream functions do the dispatch:
 * Stream_Format names the kind and a switch passes the stream on to the reader for it.
 * GetImageFileSize and LoadImageFile open the file and go the same way, while the size functions
 * named after one kind go straight to that reader. Sizes are worked out in a local and handed over
 * only once accepted, so a failed call reports (0, 0). No state is kept between calls.
 */
#include "imaging/picture_reader.h"
#include "imaging/picture_file.h"

#include <cstring>
#include <filesystem>

#include "foundation/file_format.h"
#include "imaging/bmp_reader.h"
#include "imaging/gif_reader.h"
#include "imaging/heif_decoder.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_limits.h"
#include "imaging/png_reader.h"
#include "imaging/psd_reader.h"
#include "imaging/qfd_preview.h"
#include "imaging/raw_picture.h"
#include "imaging/resample.h"
#include "imaging/tiff_reader.h"
#include "imaging/webp_decoder.h"

namespace {

// Opens the file and runs the header reader; Size stays (0, 0) unless the
// reader accepts a size within the limits.
template <typename Fn>
bool WithFile(const std::string& fileName, TPoint& size, Fn read) {
  size = {};
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    TPoint s;
    // The reader fills a local point, so a size it set before failing, or one beyond the limits,
    // never reaches the caller.
    if (!read(static_cast<TStream&>(file), s) || !PictureSizeAcceptable(s.X, s.Y)) return false;
    size = s;
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

// The 24 bytes are the signature (8), the chunk length (4), the chunk name (4) and then width and
// height, big-endian, at offsets 16 and 20. IHDR must be the first chunk, so nothing further has
// to be read.
bool PngHeaderSize(TStream& s, TPoint& size) {
  static constexpr uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  uint8_t h[24];
  if (!s.TryReadBuffer(h, 24) || std::memcmp(h, kSig, 8) != 0 || std::memcmp(h + 12, "IHDR", 4) != 0) return false;
  auto be32 = [](const uint8_t* p) { return int64_t(p[0]) << 24 | int64_t(p[1]) << 16 | int64_t(p[2]) << 8 | p[3]; };
  const int64_t w = be32(h + 16), hg = be32(h + 20);
  // The fields are unsigned 32-bit values held in 64 bits; above INT32_MAX the casts below would
  // turn them negative. Zero passes here and is refused by the callers' PictureSizeAcceptable.
  if (w > INT32_MAX || hg > INT32_MAX) return false;
  size = {static_cast<int32_t>(w), static_cast<int32_t>(hg)};
  return true;
}

// Walks the GIF's blocks (extensions are skipped by their sub-block chains)
// up to the first image descriptor.
bool GifHeaderSize(TStream& s, TPoint& size) {
  uint8_t h[13];
  if (!s.TryReadBuffer(h, 13) || std::memcmp(h, "GIF", 3) != 0) return false;
  // Bit 7 announces a global colour table of 3-byte entries, 2 ^ (n + 1) of them with n in the low
  // three bits. For 0xF7, n is 7, so 256 entries or 768 bytes are skipped to reach the first
  // block.
  if (h[10] & 0x80) s.Seek(3 * (int64_t(1) << ((h[10] & 7) + 1)), soCurrent);
  for (;;) {
    uint8_t b;
    if (!s.TryReadBuffer(&b, 1)) return false;
    if (b == 0x2C) {
      uint8_t d[9];
      if (!s.TryReadBuffer(d, 9)) return false;
      // The first four bytes are the image's left and top; width and height follow, low byte
      // first, so 0x40 0x01 gives 320. This is the size of the first image, not of the logical
      // screen in the file header.
      size = {d[4] | d[5] << 8, d[6] | d[7] << 8};
      return true;
    }
    if (b != 0x21) return false;  // trailer or damage
    uint8_t label, len;
    if (!s.TryReadBuffer(&label, 1)) return false;
    for (;;) {
      if (!s.TryReadBuffer(&len, 1)) return false;
      if (len == 0) break;
      // A sub-block claiming more bytes than are left means a cut-off file; the walk ends here
      // instead of seeking past the end.
      if (s.Remaining() < len) return false;
      s.Seek(len, soCurrent);
    }
  }
}

// Tags 256 and 257 of the first directory, in the header's byte order.
bool TiffHeaderSize(TStream& s, TPoint& size) {
  uint8_t h[8];
  if (!s.TryReadBuffer(h, 8)) return false;
  bool little;
  if (h[0] == 'I' && h[1] == 'I') little = true;
  else if (h[0] == 'M' && h[1] == 'M') little = false;
  else return false;
  auto u16 = [little](const uint8_t* p) { return little ? uint32_t(p[0] | p[1] << 8) : uint32_t(p[0] << 8 | p[1]); };
  auto u32 = [little](const uint8_t* p) {
    return little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                  : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  };
  if (u16(h + 2) != 42) return false;
  // Kept in 64 bits so that adding 2 for the entry count cannot wrap when the offset is close to 2
  // ^ 32.
  const int64_t ifd = u32(h + 4);
  if (ifd + 2 > s.Size()) return false;
  s.Seek(ifd, soBeginning);
  uint8_t cnt[2];
  if (!s.TryReadBuffer(cnt, 2)) return false;
  const uint32_t n = u16(cnt);
  // -1 marks a tag not met yet. The loop stops once both are found, and a tag still missing at the
  // end fails the w <= 0 or hg <= 0 test.
  int64_t w = -1, hg = -1;
  for (uint32_t i = 0; i < n && (w < 0 || hg < 0); ++i) {
    uint8_t e[12];
    if (!s.TryReadBuffer(e, 12)) return false;
    const uint32_t tag = u16(e), type = u16(e + 2);
    if (tag != 256 && tag != 257) continue;
    // A 16-bit value (type 3) sits in the first two bytes of the 4-byte field. In a big-endian
    // file 640 is stored as 02 80 00 00, which read as 32 bits would give 41943040.
    const int64_t v = type == 3 ? u16(e + 8) : u32(e + 8);
    (tag == 256 ? w : hg) = v;
  }
  if (w <= 0 || hg <= 0 || w > INT32_MAX || hg > INT32_MAX) return false;
  size = {static_cast<int32_t>(w), static_cast<int32_t>(hg)};
  return true;
}

// JPEG kinds have no case because LoadImageStream deals with them before calling this. Exceptions
// from a reader pass through to that caller, which turns them into false.
bool LoadByKind(TFormat kind, TStream& stream, TBitmap32& out) {
  switch (kind) {
    case fmtBmp: return LoadBmpStream(out, stream);
    case fmtPNG: return LoadPngEx(out, stream, nullptr, nullptr) > 0;
    case fmtGIF: return LoadGifFromStream(out, stream);
    case fmtTif: return LoadTiffStream(out, stream);
    case fmtPSD: return LoadPsdStream(out, stream);
    case fmtRAW: return LoadRawStream(out, stream);
    case fmtWebP: return DecodeWebP(out, stream);
    case fmtHeif: return DecodeHeif(out, stream);
    case fmtQFD: return LoadQfdPreview(out, stream);
    default: return false;
  }
}

}  // namespace

// Does not apply PictureSizeAcceptable, so a JPEG with sides over 30000 still reports its size.
bool GetJpegFileSize(const std::string& fileName, TPoint& size) {
  size = {};
  TJpegTInfo info;
  if (!ReadJpegInfo(fileName, info, 0) || info.Width <= 0 || info.Height <= 0) return false;
  size = {info.Width, info.Height};
  return true;
}

bool GetBmpFileSize(const std::string& fileName, TPoint& size) {
  return WithFile(fileName, size, [](TStream& s, TPoint& p) { return ReadBmpHeaderSize(s, p); });
}
bool GetPngFileSize(const std::string& fileName, TPoint& size) { return WithFile(fileName, size, PngHeaderSize); }
bool GetGifFileSize(const std::string& fileName, TPoint& size) { return WithFile(fileName, size, GifHeaderSize); }
bool GetTiffFileSize(const std::string& fileName, TPoint& size) { return WithFile(fileName, size, TiffHeaderSize); }
bool GetPsdFileSize(const std::string& fileName, TPoint& size) {
  return WithFile(fileName, size, [](TStream& s, TPoint& p) { return ReadPsdHeaderSize(s, p); });
}
bool GetRawFileSize(const std::string& fileName, TPoint& size) {
  return WithFile(fileName, size, [](TStream& s, TPoint& p) { return ReadRawHeaderSize(s, p); });
}
// The size comes from decoding the whole preview, so this costs a full load and reports the
// preview's dimensions.
bool GetQfdFileSize(const std::string& fileName, TPoint& size) {
  size = {};
  TBitmap32 preview;
  if (!LoadQfdPreviewFile(preview, fileName)) return false;
  size = {preview.Width(), preview.Height()};
  return true;
}

bool GetImageStreamSize(TStream& stream, TPoint& size) {
  size = {};
  bool ok = false;
  try {
    // The header readers start where detection leaves the stream; PngHeaderSize, for one, expects
    // the signature as its very next bytes.
    const TFormat kind = Stream_Format(stream, true);
    TPoint s;
    switch (kind) {
      case fmtJpg: case fmtJpgP: case fmtMPO: {
        TJpegTInfo info;
        ok = ReadJpegInfoFromStream(stream, info, 0);
        s = {info.Width, info.Height};
        break;
      }
      case fmtBmp: ok = ReadBmpHeaderSize(stream, s); break;
      case fmtPNG: ok = PngHeaderSize(stream, s); break;
      case fmtGIF: ok = GifHeaderSize(stream, s); break;
      case fmtTif: ok = TiffHeaderSize(stream, s); break;
      case fmtPSD: ok = ReadPsdHeaderSize(stream, s); break;
      case fmtRAW: ok = ReadRawHeaderSize(stream, s); break;
      case fmtWebP: ok = GetWebPStreamSize(stream, s); break;
      case fmtHeif: ok = GetHeifStreamSize(stream, s); break;
      case fmtQFD: {
        TBitmap32 preview;
        ok = LoadQfdPreview(preview, stream);
        s = {preview.Width(), preview.Height()};
        break;
      }
      default: break;
    }
    const bool isJpeg = kind == fmtJpg || kind == fmtJpgP || kind == fmtMPO;
    // The product is taken in 64 bits because 65535 x 65535 overflows 32. Two negative sides would
    // also give a positive product, which is why s.X is tested separately.
    ok = ok && (isJpeg ? int64_t(s.X) * s.Y >= 1 && s.X > 0 : PictureSizeAcceptable(s.X, s.Y));
    if (ok) size = s;
  } catch (const std::exception&) {
    // Standard exceptions, a failed allocation included, count as an unreadable picture. size is
    // still (0, 0), since it is assigned last.
    ok = false;
  }
  return ok;
}

bool GetImageFileSize(const std::string& fileName, TPoint& size) {
  size = {};
  return ReadPictureFile(fileName, [&](TStream& file) { return GetImageStreamSize(file, size); });
}

bool LoadImageStream(TStream& stream, TBitmap32& bmp, int32_t maxSide) {
  TFormat kind;
  try {
    kind = Stream_Format(stream, true);
  } catch (const EStreamError&) {
    return false;
  }
  if (kind == fmtEtc) return false;
  // Returns the decoder's result directly, so the conversion to pf32bit at the end does not touch
  // a JPEG. With maxSide above 0 the limit is passed into the load, not applied to a full-size
  // bitmap afterwards.
  if (kind == fmtJpg || kind == fmtJpgP || kind == fmtMPO)
    return maxSide <= 0 ? DecodeJpeg(bmp, stream, jtoAuto, 0) : LoadJpegStreamScaled(bmp, stream, maxSide, jtoAuto);
  // Decoding goes into a separate bitmap, so a reader that fails halfway leaves no partial picture
  // in bmp.
  TBitmap32 picture;
  bool ok = false;
  try {
    ok = LoadByKind(kind, stream, picture);
    if (ok) {
      // Converted before resampling, so the resampler is given 32-bit pixels whatever depth the
      // reader produced.
      picture.SetPixelFormat(pf32bit);
      if (maxSide > 0) ResampleBitmapFit(&picture, &bmp, maxSide, rkBilinear);
      else bmp = std::move(picture);
    }
  } catch (const std::exception&) {
    ok = false;
  }
  // Also runs after a failure, so past this point bmp is pf32bit whether or not the load worked.
  bmp.SetPixelFormat(pf32bit);
  return ok;
}

// The error_code overload reports a bad path without throwing; a missing file or a directory gives
// false before an open is tried.
bool LoadImageFile(const std::string& fileName, TBitmap32& bmp, int32_t maxSide) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return false;
  return ReadPictureFile(fileName, [&](TStream& file) { return LoadImageStream(file, bmp, maxSide); });
}
