// Feeds the JPEG decoder glue (scaled, oriented, grey, CMYK and PseudoRGBA
// paths, the error picture) with arbitrary bytes. The first byte picks the
// orientation and scale; pictures above a megapixel that the input could
// hold are skipped.
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/jpeg_codec.h"

// Pictures that fail to decode get text drawn on them, which needs Qt's
// font machinery: an offscreen GUI application for the whole run.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const uint8_t control = data[0];
  TBytesViewStream probe(data + 1, size - 1);
  TJpegTInfo info;
  // Large pictures are skipped unless their header is forged (far more
  // pixels than so few bytes can hold).
  const int64_t pixels = ReadJpegInfoFromStream(probe, info, 1) ? int64_t(info.Width) * info.Height : 0;
  if (pixels > (1 << 20) && pixels <= int64_t(size) * 262144) return 0;
  TBytesViewStream in(data + 1, size - 1);
  TBitmap32 bmp;
  const int32_t orientation = control % 9, scale = (control >> 4) & 3;
  if (control & 0x40) {
    LoadJpegStreamScaled(bmp, in, 1 + (control & 0x3F), orientation);
  } else {
    DecodeJpeg(bmp, in, orientation, scale);
  }
  volatile uint32_t sink = 0;
  const uint8_t* p = bmp.Bits();
  for (size_t i = 0; p && i < bmp.ByteSize(); ++i) sink = sink + p[i];
  (void)sink;
  return 0;
}
