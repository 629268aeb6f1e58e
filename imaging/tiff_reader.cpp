/*
 * Decodes a TIFF from the stream's current position into a 32-bit bitmap. libtiff reaches the
 * stream through the callbacks below, which share one TTiffIo and catch stream exceptions.
 * LoadTiffStream opens the data, checks the declared size against the stored bytes, and then
 * decodes into a bitmap of its own that replaces the caller's on success.
 */
#include "imaging/tiff_reader.h"
#include "imaging/picture_file.h"

#include <tiffio.h>

#include <algorithm>

#include "imaging/picture_limits.h"

namespace {

struct TTiffIo {
  TStream* Stream;
  int64_t Base;  // stream position of the TIFF header
};

// Repeats until the request is filled or the stream ends, because one stream read may deliver less
// than asked. An exception becomes a count of 0, as it must not unwind through libtiff's C code.
tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t size) {
  auto* io = static_cast<TTiffIo*>(h);
  try {
    tsize_t done = 0;
    while (done < size) {
      const int64_t n = io->Stream->Read(static_cast<uint8_t*>(buf) + done, size - done);
      if (n <= 0) break;
      done += static_cast<tsize_t>(n);
    }
    return done;
  } catch (const std::exception&) {
    return 0;
  }
}
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }
// libtiff's offsets count from Base. With Base 100, SEEK_SET to 8 moves the stream to 108 and
// returns 8; a target before Base is refused with -1.
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* io = static_cast<TTiffIo*>(h);
  try {
    int64_t target;
    const int64_t o = static_cast<int64_t>(off);
    if (whence == SEEK_SET) target = io->Base + o;
    else if (whence == SEEK_CUR) target = io->Stream->Position() + o;
    else target = io->Stream->Size() + o;
    if (target < io->Base) return static_cast<toff_t>(-1);
    return static_cast<toff_t>(io->Stream->Seek(target, soBeginning) - io->Base);
  } catch (const std::exception&) {
    return static_cast<toff_t>(-1);
  }
}
// The stream belongs to the caller and stays open.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) {
  auto* io = static_cast<TTiffIo*>(h);
  try {
    return static_cast<toff_t>(std::max<int64_t>(0, io->Stream->Size() - io->Base));
  } catch (const std::exception&) {
    return 0;
  }
}
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

// Whether the strips (or tiles) stored in the file can unpack to the rows
// the header declares, by the compression's largest expansion.
bool StripsCanHold(TIFF* tif, uint32_t w, uint32_t h, int64_t fileBytes) {
  uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  // Rounded up to whole bytes: 10 pixels of one 1-bit sample take (10 + 7) / 8 = 2 bytes.
  const int64_t rowBytes = (int64_t(w) * bits * samples + 7) / 8;
  const uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  int64_t stored = 0;
  // Adding stops once the sum reaches the file size, so a long list of invented counts costs
  // little.
  for (uint32_t i = 0; i < count && stored < fileBytes; ++i) stored += int64_t(TIFFGetStrileByteCount(tif, i));
  stored = std::min(stored, fileBytes);
  int64_t ratio;
  switch (compression) {
    case COMPRESSION_NONE: ratio = 1; break;
    case COMPRESSION_PACKBITS: ratio = PackBitsMaxRatio; break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: ratio = DeflateMaxRatio; break;
    case COMPRESSION_LZW: ratio = LzwMaxRatio; break;
    // Fax and the other codings: at least one bit a row.
    default: ratio = std::max<int64_t>(LzwMaxRatio, rowBytes * 8); break;
  }
  return PackedDataCanHold(rowBytes * h, stored, ratio);
}

}  // namespace

bool LoadTiffStream(TBitmap32& bmp, TStream& stream) {
  // These handlers are process-wide; null silences libtiff's messages.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TTiffIo io{&stream, 0};
  try {
    io.Base = stream.Position();
  } catch (const std::exception&) {
    return false;
  }
  TIFF* tif = TIFFClientOpen("stream", "rm", &io, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                             TiffUnmap);
  if (!tif) return false;
  uint32_t w = 0, h = 0;
  bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) == 1 &&
            PictureSizeAcceptable(w, h);
  // Checked before the bitmap is allocated, so a tiny file with a huge declared size is turned
  // away cheaply.
  if (ok) {
    try {
      ok = StripsCanHold(tif, w, h, stream.Size() - io.Base);
    } catch (const std::exception&) {
      ok = false;
    }
  }
  if (ok) {
    try {
      TBitmap32 result(static_cast<int32_t>(w), static_cast<int32_t>(h), pf32bit);
      // libtiff's raster is bottom-up like the bitmap's block, red first.
      ok = TIFFReadRGBAImage(tif, w, h, reinterpret_cast<uint32_t*>(result.Bits()), 0) == 1;
      if (ok) {
        uint8_t* p = result.Bits();
        const size_t n = size_t(w) * h;
        for (size_t i = 0; i < n; ++i, p += 4) std::swap(p[0], p[2]);
        bmp = std::move(result);
      }
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  // Must run while io is alive, since closing may still use the callbacks.
  TIFFClose(tif);
  return ok;
}

bool LoadTiffFile(TBitmap32& bmp, const std::string& fileName) {
  return ReadPictureFile(fileName, [&](TStream& file) { return LoadTiffStream(bmp, file); });
}
