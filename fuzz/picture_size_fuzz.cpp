// Feeds the header size readers of every picture kind (by content).
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
  if (size > (1u << 20)) return 0;
  TBytesViewStream in(data, size);
  TPoint s;
  if (GetImageStreamSize(in, s)) {
    volatile int64_t sink = int64_t(s.X) * s.Y;
    (void)sink;
  }
  return 0;
}
