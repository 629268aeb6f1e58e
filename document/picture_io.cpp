/*
 * Turns picture bytes into bitmaps and bitmaps into file images. Loading looks at the leading
 * bytes, runs the matching decoder into a local bitmap and hands the result over on success.
 * Saving builds a BMP, PNG or PSD completely in memory before WriteFileReplacing gets it, while
 * JPEG goes through SaveJpegFile. The BMP and PSD builders write into a buffer already sized and
 * zeroed, so header fields they skip read as zero. Bitmap pixels lie as blue, green, red, alpha,
 * and the PNG and PSD builders reorder them.
 */
#include "document/picture_io.h"

#include "document/picture_store.h"
#include "document/picture_xfer.h"
#include "imaging/bitmap32.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/bmp_reader.h"
#include "imaging/gif_reader.h"
#include "imaging/jpeg_codec.h"
#include "imaging/pixel_primitives.h"
#include "imaging/png_reader.h"
#include "imaging/resample.h"
#include "foundation/save_temp.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

TFormat SniffPictureStream(TStream& stream) {
  const int64_t pos = stream.Position();
  uint8_t b[4] = {};
  const int64_t n = stream.Read(b, 4);
  // The decoder that LoadPictureStream picks reads from this same stream next and must start at
  // the signature.
  stream.SetPosition(pos);
  // A short read is refused before any match, so a stream holding just the two bytes "BM" gives
  // fmtEtc.
  if (n < 4) return fmtEtc;
  if (b[0] == 'B' && b[1] == 'M') return fmtBmp;
  if (b[0] == 0xFF && b[1] == 0xD8) return fmtJpg;
  if (b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return fmtPNG;
  if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return fmtGIF;
  return fmtEtc;
}

bool LoadPictureStream(TStream& stream, TBitmap32& bmp, TBitmap32& mask, TPxPiPWindows& windows, bool& hasMask) {
  std::memset(&windows, 0, sizeof windows);
  hasMask = false;
  // Decoding goes into this local, so a failed decode returns without having touched the caller's
  // bmp.
  TBitmap32 pic;
  switch (SniffPictureStream(stream)) {
    case fmtJpg:
      // At the scale the store's decoding of the same bytes takes.
      DecodeJpeg(pic, stream, PxJpegOrient, JpegScaleInForce(stream));
      ForceBitmap32(&pic);
      // Unlike the BMP and PNG branches, this one overwrites the alpha byte, so the picture is
      // opaque whatever the decoder left there.
      SetBitmapAlpha(&pic, 255);
      break;
    case fmtBmp:
      if (!LoadBmpStream(pic, stream)) return false;
      break;
    case fmtPNG: {
      std::vector<std::string> lines;
      TBitmap32 m;
      // Kind 0 means failure, and kind 3 with a non-empty m means a separate mask. The text lines
      // are parsed for photo windows whichever nonzero kind came back.
      const int32_t kind = LoadPngEx(pic, stream, &lines, &m);
      if (kind == 0) return false;
      ParsePiPWindows(lines, windows);
      if (kind == 3 && !m.Empty()) {
        mask = std::move(m);
        hasMask = true;
      }
      break;
    }
    case fmtGIF:
      if (!LoadGifFromStream(pic, stream)) return false;
      ForceBitmap32(&pic);
      SetBitmapAlpha(&pic, 255);
      break;
    default:
      // Formats the store cannot keep as JPEG blocks are refused rather than
      // storing whatever the caller's bitmap held.
      return false;
  }
  bmp = std::move(pic);
  return true;
}

// The block is left as it was when the encoder fails. An encoder that reports success but wrote no
// bytes also counts as a failure.
bool EncodeJpegBuffer(const TBitmap32& bmp, std::vector<uint8_t>& block) {
  TMemoryStream s;
  if (!EncodeJpeg(bmp, s, 98)) return false;
  block = s.TakeBytes();
  return !block.empty();
}

// The stream's position is not restored: after a successful call it stands at the end. A negative
// size is treated as an empty stream.
bool StreamToBuffer(TStream* stream, std::vector<uint8_t>& block) {
  block.clear();
  if (!stream) return false;
  const int64_t size = stream->Size();
  block.resize(static_cast<size_t>(size > 0 ? size : 0));
  stream->SetPosition(0);
  if (!block.empty()) stream->ReadBuffer(block.data(), static_cast<int64_t>(block.size()));
  return true;
}

// ---- file images ---------------------------------------------------------------

namespace {

// Lowest byte first, so 1078 (0x436) is stored as 36 04 00 00. The buffer must already reach at +
// 4.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Highest byte first, in the given number of bytes: 8 in two bytes becomes 00 08.
void PutBE(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
}

// Works on a copy, so the caller's bitmap keeps its format. A 32-bit source keeps its alpha, and
// other depths have none to keep and become opaque.
TBitmap32 Opaque32(const TBitmap32& src) {
  TBitmap32 b = src;
  if (b.PixelFormat() != pf32bit) {
    b.SetPixelFormat(pf32bit);
    SetBitmapAlpha(&b, 255);
  }
  return b;
}

}  // namespace

std::vector<uint8_t> BmpFileBytes(const TBitmap32& bmp) {
  const int32_t bits = bmp.PixelFormat() == pf8bit ? 8 : bmp.PixelFormat() == pf24bit ? 24 : 32;
  // A negative size cast straight to unsigned would ask for a huge buffer, hence the floor at 0.
  const uint32_t w = static_cast<uint32_t>(std::max(0, bmp.Width()));
  const uint32_t h = static_cast<uint32_t>(std::max(0, bmp.Height()));
  const uint32_t palette = bits == 8 ? 1024 : 0;
  const uint32_t stride = static_cast<uint32_t>(bmp.Empty() ? 0 : bmp.Stride());
  const uint32_t pixels = stride * h;
  // 54 is the 14-byte file header plus the 40-byte info header. A 3 x 2 picture at 24 bits with
  // 12-byte rows makes 54 + 24 = 78 bytes.
  std::vector<uint8_t> out(54 + palette + pixels, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<uint32_t>(out.size()));
  Put32(out, 10, 54 + palette);
  Put32(out, 14, 40);
  Put32(out, 18, w);
  Put32(out, 22, h);
  // The plane count and the depth are 16-bit fields, but their values fit the low byte and the
  // high byte is already zero.
  out[26] = 1;
  out[28] = static_cast<uint8_t>(bits);
  Put32(out, 34, pixels);
  if (bits == 8) {
    // The fourth byte of a BMP palette entry is reserved, so anything above bit 23 is cleared.
    for (int i = 0; i < 256; ++i) Put32(out, 54 + 4 * static_cast<size_t>(i), bmp.Palette()[static_cast<size_t>(i)] & 0xFFFFFF);
    Put32(out, 46, 256);
  }
  // The bitmap's rows lie bottom-up with BMP's own row padding.
  if (pixels) std::memcpy(out.data() + 54 + palette, bmp.Bits(), pixels);
  return out;
}

std::vector<uint8_t> PngFileBytes(const TBitmap32& src) {
  const TBitmap32 bmp = Opaque32(src);
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  // Built before setjmp: a vector created after it could be jumped over by a libpng error without
  // its destructor running.
  std::vector<uint8_t> row(static_cast<size_t>(bmp.Width()) * 4);
  // A libpng error in the calls below jumps back here with a nonzero value. Both structs are then
  // freed and the partial output is dropped, so an empty vector is the failure signal.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return out;
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bmp.Width()), static_cast<png_uint_32>(bmp.Height()), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < bmp.Height(); ++y) {
    const uint8_t* s = bmp.ScanLine(y);
    for (int32_t x = 0; x < bmp.Width(); ++x) {
      // PNG wants red first, so pixel bytes 10 20 30 FF are written as 30 20 10 FF.
      row[4 * x] = s[4 * x + 2];
      row[4 * x + 1] = s[4 * x + 1];
      row[4 * x + 2] = s[4 * x];
      row[4 * x + 3] = s[4 * x + 3];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> PsdFileBytes(const TBitmap32& src) {
  const TBitmap32 bmp = Opaque32(src);
  const size_t w = static_cast<size_t>(std::max(0, bmp.Width()));
  const size_t h = static_cast<size_t>(std::max(0, bmp.Height()));
  // 40 is the 26-byte header, three empty section lengths of 4 bytes and the 2-byte compression
  // field. Each channel then follows as a whole plane: for a 2 x 1 picture the green plane starts
  // at 42.
  std::vector<uint8_t> out(40 + 4 * w * h, 0);
  std::memcpy(out.data(), "8BPS", 4);
  PutBE(out, 4, 1, 2);
  PutBE(out, 12, 4, 2);
  // Height comes before width in this header.
  PutBE(out, 14, static_cast<uint32_t>(h), 4);
  PutBE(out, 18, static_cast<uint32_t>(w), 4);
  PutBE(out, 22, 8, 2);
  PutBE(out, 24, 3, 2);
  // Colour mode data, image resources, layer and mask information: empty;
  // compression 0 (raw).
  static const int order[4] = {2, 1, 0, 3};  // R, G, B, A planes from B, G, R, A pixels
  for (int plane = 0; plane < 4; ++plane) {
    uint8_t* d = out.data() + 40 + static_cast<size_t>(plane) * w * h;
    for (size_t y = 0; y < h; ++y) {
      const uint8_t* s = bmp.ScanLine(static_cast<int32_t>(y));
      for (size_t x = 0; x < w; ++x) d[y * w + x] = s[4 * x + static_cast<size_t>(order[plane])];
    }
  }
  return out;
}

std::string SpreadHalfName(const std::string& fileName, char half) {
  const size_t slash = fileName.find_last_of("/\\");
  const size_t dot = fileName.find_last_of('.');
  // A dot inside a folder name or at the start of the file name is no extension. Thus "a.b/page"
  // becomes "a.b/pagea", while "out/page.jpg" becomes "out/pagea.jpg". Without a slash, slash + 1
  // wraps to 0 and still catches a leading dot.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return fileName + half;
  return fileName.substr(0, dot) + half + fileName.substr(dot);
}

bool SaveBitmapPsd(const std::string& fileName, const TBitmap32& bmp) {
  return WriteFileReplacing(fileName, PsdFileBytes(bmp));
}

bool SaveBitmapAs(const TBitmap32* bmp, TFormat format, const std::string& fileName, int32_t singlePage,
                  int32_t /*quality*/) {
  if (!bmp) return false;
  switch (format) {
    case fmtJpg:
    case fmtEtc: return SaveJpegFile(bmp, fileName, 100);
    case fmtJpgP: {
      if (singlePage == 1) return SaveJpegFile(bmp, fileName, 100);
      TBitmap32 full = *bmp;
      // The row copies below count 3 bytes per pixel, so the copy must be 24-bit.
      full.SetPixelFormat(pf24bit);
      const int32_t w = full.Width(), h = full.Height();
      // Width 101 gives a left half of 50 and a right half of 51, which is later resampled to 50.
      // A width below 2 leaves no half and fails.
      const int32_t half = w / 2;
      if (half <= 0 || h <= 0) return false;
      TBitmap32 left(half, h, pf24bit), right(w - half, h, pf24bit);
      for (int32_t y = 0; y < h; ++y) {
        std::memcpy(left.ScanLine(y), full.ScanLine(y), static_cast<size_t>(half) * 3);
        std::memcpy(right.ScanLine(y), full.ScanLine(y) + static_cast<size_t>(half) * 3,
                    static_cast<size_t>(w - half) * 3);
      }
      if (right.Width() != half) {
        // An odd width: the right half is squeezed into the same width.
        TBitmap32 squeezed;
        ResampleBitmap(&right, &squeezed, half, h, rkBilinear);
        squeezed.SetPixelFormat(pf24bit);
        right = std::move(squeezed);
      }
      // The right half is attempted only once the left is written, so False can come back with the
      // "a" file already in place.
      return SaveJpegFile(&left, SpreadHalfName(fileName, 'a'), 100) &&
             SaveJpegFile(&right, SpreadHalfName(fileName, 'b'), 100);
    }
    case fmtBmp: return WriteFileReplacing(fileName, BmpFileBytes(*bmp));
    case fmtPNG: {
      const std::vector<uint8_t> png = PngFileBytes(*bmp);
      // Testing for an empty result first keeps a failed encoding from replacing an existing file
      // with nothing.
      return !png.empty() && WriteFileReplacing(fileName, png);
    }
    case fmtPSD: return SaveBitmapPsd(fileName, *bmp);
    default: return false;
  }
}

// ---- fillers -------------------------------------------------------------------

void MakeShadowCorner(TBitmap32& bmp, uint8_t corner) {
  static const uint8_t table[7][7] = {
      {0, 0, 0, 1, 1, 2, 2},       {0, 1, 2, 4, 6, 7, 7},         {1, 4, 6, 10, 12, 14, 16},
      {2, 5, 11, 17, 21, 24, 27},  {4, 10, 17, 25, 32, 37, 40},   {5, 12, 21, 32, 40, 47, 52},
      {7, 14, 24, 37, 47, 54, 60},
  };
  bmp = TBitmap32(7, 7, pf32bit);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      // Corner n is the table turned by n x 90 degrees clockwise.
      uint8_t v;
      // Only the low two bits count, so corner 5 equals corner 1. For corner 1 the top-left pixel
      // reads table[6][0], which is 7: the bottom-left value has turned to the top.
      switch (corner & 3) {
        case 1: v = table[6 - x][y]; break;
        case 2: v = table[6 - y][6 - x]; break;
        case 3: v = table[x][6 - y]; break;
        default: v = table[y][x]; break;
      }
      bmp.Pixel(x, y) = 0xFF000000u | (uint32_t(v) << 16) | (uint32_t(v) << 8) | v;
    }
}

void BmpFillChecker(TBitmap32* bmp, int32_t cell, TColor color) {
  if (!bmp) return;
  ForceBitmap32(bmp);
  const int32_t w = bmp->Width(), h = bmp->Height();
  uint32_t* px = bmp->Pixels32();
  for (size_t i = 0, n = static_cast<size_t>(w) * static_cast<size_t>(h); i < n; ++i) px[i] = 0xFFFFFFFFu;
  if (cell > 0) {
    // TColor keeps red in its low byte, the pixel word in bits 16 to 23, hence the swap.
    const uint32_t c = 0xFF000000u | SwapRB(color & 0xFFFFFF);
    // The extra cells cover the cut-off edge. With width 10 and cell 4 there are 4 columns: the
    // third covers 8 to 9 and the fourth starts at 12, where the inner loop has nothing to draw.
    for (int32_t r = 0; r < h / cell + 2; ++r)
      for (int32_t col = 0; col < w / cell + 2; ++col) {
        if ((col + r) % 2 != 0) continue;
        for (int32_t y = r * cell; y < std::min(h, (r + 1) * cell); ++y)
          for (int32_t x = col * cell; x < std::min(w, (col + 1) * cell); ++x) bmp->Pixel(x, y) = c;
      }
  }
  SetBitmapAlpha(bmp, 255);
}

void BmpPremultiply(TBitmap32* bmp, int32_t offset) {
  if (!bmp || bmp->PixelFormat() != pf32bit) return;
  uint8_t* p = bmp->Bits();
  for (size_t i = 0, n = static_cast<size_t>(bmp->Width()) * static_cast<size_t>(bmp->Height()); i < n; ++i, p += 4) {
    const uint8_t a = p[3];
    // The sum is formed as an int and then clamped, so it cannot wrap: alpha 128, colour 200 and
    // offset -10 give 100 - 10 = 90. The offset applies at alpha 0 too.
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::clamp(MulTable[a][p[c]] + offset, 0, 255));
  }
}
