// Feeds the document preview reader (offset chase to the preview BMP).
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/qfd_preview.h"

// Pictures that fail to decode get text drawn on them, which needs Qt's
// font machinery: an offscreen GUI application for the whole run.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  TBytesViewStream in(data, size);
  TBitmap32 bmp(16, 16);
  LoadQfdPreview(bmp, in);
  volatile uint32_t sink = 0;
  for (size_t i = 0; i < bmp.ByteSize(); ++i) sink = sink + bmp.Bits()[i];
  (void)sink;
  return 0;
}
