// Feeds the JPEG header reader (segment walk, EXIF directories, XMP, ICC
// chunks, comments, thumbnail) with arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "imaging/jpeg_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TBytesViewStream stream(data, size);
  TJpegTInfo info;
  if (ReadJpegInfoFromStream(stream, info, 0)) {
    // Touch every field so that uninitialised values show.
    volatile size_t sink = info.Make.size() + info.Model.size() + info.Software.size() + info.Resolution.size() +
                           info.FNumber.size() + info.Exposure.size() + info.ColorInfo.Name.size();
    for (int64_t v : {int64_t(info.Width), int64_t(info.Height), int64_t(info.Orientation), int64_t(info.OrientPos),
                      int64_t(info.ThumbPos), int64_t(info.ThumbSize), int64_t(info.ThumbWidth),
                      int64_t(info.ThumbHeight), int64_t(info.ColorInfo.Code), int64_t(info.ColorInfo.IccSize),
                      int64_t(info.DateFound), int64_t(info.PseudoRGBA)})
      sink = sink + static_cast<size_t>(v);
    for (uint8_t b : JpegIccStream) sink = sink + b;
    (void)sink;
  }
  TBytesViewStream again(data, size);
  (void)IsJpegStream(again);
  return 0;
}
