/*
 * Turns one picture into a 32-bit bitmap and saves it as PNG. The options choose between the
 * embedded thumbnail, the JPEG decoder and the general reader; all three fill the same bitmap,
 * which is then brought to 32 bits, measured and handed to the writer. Bad arguments end in the
 * usage text, and a failed read or write returns 1.
 */
#include "tools/tool_commands.h"

#include <cstdio>
#include <utility>

#include "foundation/file_format.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_reader.h"
#include "tools/tool_pictures.h"

// Decodes any picture kind with the system's own readers and writes a PNG.
// --scale 1|2|4|8 applies the JPEG decoder's DCT reduction; --exif-thumb
// decodes a JPEG's embedded EXIF thumbnail instead of the photo.
int CmdDecode(const TToolArgs& args) {
  static const char* usage = "decode IN OUT.png [--scale 1|2|4|8 | --exif-thumb]";
  int32_t denom = 1;
  bool exifThumb = false;
  if (args.size() == 3 && args[2] == "--exif-thumb") {
    exifThumb = true;
  } else if (args.size() == 4 && args[2] == "--scale") {
    if (!ParseToolInt(args[3], denom) || (denom != 1 && denom != 2 && denom != 4 && denom != 8)) return ToolUsage(usage);
  } else if (args.size() != 2) {
    return ToolUsage(usage);
  }
  TBitmap32 bmp;
  bool ok;
  // The kind chooses the reader below. The scale reaches only the JPEG branch; other pictures are
  // decoded at full size.
  const TFormat kind = File_Format(args[0], true);
  if (exifThumb) {
    TJpegTInfo info;
    ok = LoadJpegExifThumbFile(args[0], info, bmp, jtoAuto) == 1;
    if (!ok) {
      std::fprintf(stderr, "decode: %s: no EXIF thumbnail\n", args[0].c_str());
      return 1;
    }
  } else if (kind == fmtJpg || kind == fmtJpgP || kind == fmtMPO) {
    // The decoder takes the reduction as a power of two: 8 becomes 3, 4 becomes 2, 2 becomes 1 and
    // 1 becomes 0.
    const int32_t scale = denom == 8 ? 3 : denom == 4 ? 2 : denom == 2 ? 1 : 0;
    ok = LoadJpegFile(bmp, args[0], denom == 1 ? jtoAuto : jtoNormal, scale);
    if (!ok) std::fprintf(stderr, "decode: Jpeg Err #%d %s\n", JpegLastError.Code, JpegLastError.Msg.c_str());
    if (ok) std::printf("kind: %d\n", JpegLastKind);
  } else {
    ok = LoadImageFile(args[0], bmp, 0);
  }
  if (!ok) {
    std::fprintf(stderr, "decode: %s: cannot decode\n", args[0].c_str());
    return 1;
  }
  if (bmp.PixelFormat() != pf32bit) {
    // The format has to be remembered before the conversion changes it. Grey pixels carry no
    // alpha, so byte 3 of each converted pixel is set to 255 to make the PNG opaque.
    const bool grey = bmp.PixelFormat() == pf8bit;
    bmp.SetPixelFormat(pf32bit);
    if (grey)
      for (size_t i = 0, n = size_t(bmp.Width()) * bmp.Height(); i < n; ++i) bmp.Bits()[i * 4 + 3] = 255;
  }
  std::printf("size: %d %d\n", bmp.Width(), bmp.Height());
  // The bitmap is moved into the writer, so its size is printed before this call.
  if (!SaveToolPicture(args[1], std::move(bmp))) {
    std::fprintf(stderr, "decode: cannot write %s: %s\n", args[1].c_str(), ToolWriteReason().c_str());
    return 1;
  }
  return 0;
}
