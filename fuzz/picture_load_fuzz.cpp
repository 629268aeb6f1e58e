// Feeds loading by content (GIF, BMP, TIFF, WebP, HEIF and the rest through
// their readers). Pictures whose header gives no size, or more than a
// megapixel that the input could hold, are skipped.
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/file_format.h"
#include "imaging/picture_reader.h"

// Pictures that fail to decode get text drawn on them, which needs Qt's
// font machinery: an offscreen GUI application for the whole run.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  TBytesViewStream probe(data + 1, size - 1);
  TPoint s;
  if (!GetImageStreamSize(probe, s)) return 0;
  // Large pictures are skipped unless their header is forged: more pixels
  // than any reader's data bound lets so few bytes hold (a lossless WebP has
  // none: libwebp reserves the whole picture for it).
  const int64_t pixels = int64_t(s.X) * s.Y;
  TBytesViewStream kind(data + 1, size - 1);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool lossless = Stream_Format(kind, true) == fmtWebP && bytes.find("VP8L") != std::string_view::npos;
  if (pixels > (1 << 20) && (pixels <= int64_t(size) * 262144 || lossless)) return 0;
  TBytesViewStream in(data + 1, size - 1);
  TBitmap32 bmp;
  if (LoadImageStream(in, bmp, data[0] & 1 ? 64 : 0)) {
    volatile uint32_t sink = 0;
    for (size_t i = 0; i < bmp.ByteSize(); ++i) sink = sink + bmp.Bits()[i];
    (void)sink;
  }
  return 0;
}
