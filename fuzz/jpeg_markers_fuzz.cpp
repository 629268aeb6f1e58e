// Feeds the JPEG header reader (segment walk, EXIF directories, XMP, ICC
// chunks, comments, thumbnail) with arbitrary bytes, from memory and again
// from a file through the buffered file stream (small blocks, so that reads
// cross them), which must give the same facts.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_file.h"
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

  TBytesViewStream memory(data, size);
  TJpegTInfo want, got;
  const bool wantRead = ReadJpegInfoFromStream(memory, want, 0);
  const std::vector<uint8_t> wantIcc = JpegIccStream;
  static const std::string path = "/tmp/jpeg_markers_fuzz_" + std::to_string(getpid()) + ".jpg";
  if (!WriteInput(path, data, size)) return 0;
  bool gotRead = false;
  try {
    TBufferedFileStream file(path, 37);
    gotRead = ReadJpegInfoFromStream(file, got, 0);
  } catch (const EStreamError&) {
    __builtin_trap();
  }
  if (gotRead != wantRead || got.Width != want.Width || got.Height != want.Height ||
      got.Orientation != want.Orientation || got.DateFound != want.DateFound || got.ThumbPos != want.ThumbPos ||
      got.ThumbSize != want.ThumbSize || got.FileSize != want.FileSize || JpegIccStream != wantIcc)
    __builtin_trap();
  return 0;
}
