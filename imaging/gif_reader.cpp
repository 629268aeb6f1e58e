/*
 * Decodes the first image of a GIF stream through giflib. LoadGifFromStream opens the decoder with
 * GifRead as its data source, lets DecodeFirstImage walk the records up to an image, and closes
 * the decoder again. The caller's bitmap is assigned only after the whole image has been decoded,
 * so a failure leaves it as it was.
 */
#include "imaging/gif_reader.h"
#include "imaging/picture_file.h"

#include <gif_lib.h>

#include <vector>

#include "imaging/picture_limits.h"

namespace {

int GifRead(GifFileType* gif, GifByteType* buf, int len) {
  // giflib hands back the stream given to DGifOpen as UserData. Its C code calls this function, so
  // an exception must end here; it becomes a count of 0, which giflib takes as a read error.
  auto* s = static_cast<TStream*>(gif->UserData);
  try {
    int done = 0;
    // A stream may deliver less than asked, so reading goes on until len bytes are there or the
    // data ends.
    while (done < len) {
      const int64_t n = s->Read(buf + done, len - done);
      if (n <= 0) break;
      done += static_cast<int>(n);
    }
    return done;
  } catch (const std::exception&) {
    return 0;
  }
}

// Reads up to the first image and decodes it; the colour of each index comes
// from the local or the global colour map.
bool DecodeFirstImage(GifFileType* gif, TBitmap32& out) {
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
    if (type == TERMINATE_RECORD_TYPE) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return false;
      // The extension's data blocks must be read to the end, marked by a null ext, before the next
      // record type can be read.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return false;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) != GIF_OK) return false;
    const GifImageDesc& d = gif->Image;
    if (!PictureSizeAcceptable(d.Width, d.Height)) return false;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) return false;
    // The indices are kept as the rows arrive and the picture is made only
    // once all are read: a file that ends early costs only what it held.
    const size_t width = static_cast<size_t>(d.Width);
    std::vector<GifPixelType> indices;
    for (int n = 0; n < d.Height; ++n) {
      // The row pointer is worked out after the resize, which may move the buffer.
      indices.resize(indices.size() + width);
      if (DGifGetLine(gif, indices.data() + indices.size() - width, d.Width) != GIF_OK) return false;
    }
    TBitmap32 bmp(d.Width, d.Height, pf32bit);
    auto putRow = [&](int y, const GifPixelType* line) {
      uint32_t* row = reinterpret_cast<uint32_t*>(bmp.ScanLine(y));
      for (int x = 0; x < d.Width; ++x) {
        const int i = line[x];
        // An index beyond the colour map becomes black instead of reading past the map.
        const GifColorType c = i < map->ColorCount ? map->Colors[i] : GifColorType{0, 0, 0};
        row[x] = 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
      }
    };
    const GifPixelType* line = indices.data();
    if (d.Interlace) {
      // Interlaced rows arrive in four passes while line simply runs on: a picture 10 rows high
      // gets rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
      static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < d.Height; y += kStep[pass], line += width) putRow(y, line);
    } else {
      for (int y = 0; y < d.Height; ++y, line += width) putRow(y, line);
    }
    out = std::move(bmp);
    return true;
  }
}

}  // namespace

bool LoadGifFromStream(TBitmap32& bmp, TStream& stream) {
  int error = 0;
  GifFileType* gif = DGifOpen(&stream, GifRead, &error);
  if (!gif) return false;
  bool ok = false;
  try {
    ok = DecodeFirstImage(gif, bmp);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  DGifCloseFile(gif, &error);
  return ok;
}

bool LoadGifFile(TBitmap32& bmp, const std::string& fileName) {
  return ReadPictureFile(fileName, [&](TStream& file) { return LoadGifFromStream(bmp, file); });
}
