// Feeds the picture text stamp reader, then draws what it read.
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/meta_tags.h"
#include "imaging/bitmap32.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Has to come before the application is created, which reads it; the 0 keeps a value already set
  // in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Never deleted, so it lasts for all inputs of the run.
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TMetaTagRec rec;
  if (!ReadMetaTagBytes(bytes, rec)) return 0;
  TBitmap32 bmp(64, 48);
  TCanvas canvas(bmp.View());
  DrawMetaTags(canvas, TRect{0, 0, 64, 48}, rec);
  // Flushed before the pixels are read below.
  canvas.Flush();
  // The volatile sum forces each pixel byte and block bound to be really read.
  volatile uint32_t sink = 0;
  for (size_t i = 0; i < bmp.ByteSize(); ++i) sink = sink + bmp.Bits()[i];
  for (const TMetaTagBlock& b : rec.Blocks)
    for (int32_t v : b.Bounds) sink = sink + static_cast<uint32_t>(v);
  (void)sink;
  return 0;
}
