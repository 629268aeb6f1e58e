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
    sink = sink + static_cast<size_t>(info.Width + info.Height + info.Orientation + info.OrientPos + info.ThumbPos +
                                      info.ThumbSize + info.ThumbWidth + info.ThumbHeight + info.ColorInfo.Code +
                                      info.ColorInfo.IccSize + info.DateFound + info.PseudoRGBA);
    for (uint8_t b : JpegIccStream) sink = sink + b;
    (void)sink;
  }
  TBytesViewStream again(data, size);
  (void)IsJpegStream(again);
  return 0;
}
