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

}  // namespace

bool LoadTiffStream(TBitmap32& bmp, TStream& stream) {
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
  TIFFClose(tif);
  return ok;
}

bool LoadTiffFile(TBitmap32& bmp, const std::string& fileName) {
  return ReadPictureFile(fileName, [&](TStream& file) { return LoadTiffStream(bmp, file); });
}
