// Feeds the picture store: a stream added as a picture (JPEG, BMP, PNG with
// its private chunks, GIF), then decoded back with effects; and the same
// bytes taken as a stored picture block with a mask block, as documents
// bring them.
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/picture_io.h"
#include "document/picture_store.h"
#include "imaging/bitmap32.h"

// The error picture draws text, which needs Qt's font machinery: an
// offscreen GUI application for the whole run.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TObjFileDB store(nullptr);
  TBitmap32 bmp, mask;
  bool hasMask = false;
  TPxPiPWindows windows;
  TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  stream.SetPosition(0);
  unsigned sum = 0;
  const int32_t id = store.AddStream(&stream, "fuzz", bmp, mask, hasMask, windows);
  for (size_t i = 0; i < bmp.ByteSize(); ++i) sum += bmp.Bits()[i];
  const size_t half = size / 2;
  std::vector<uint8_t> picture(data, data + half), maskBlock(data + half, data + size);
  store.AddEncodedBytes(100, "block.jpg", 0, picture, maskBlock);
  TPxEfts efts = PxDefEfts;
  efts.ColorMode = size % 3;
  efts.Flip = size % 4;
  for (int32_t which : {id, int32_t{100}}) {
    std::unique_ptr<TBitmap32> out, outMask;
    bool maskOk = false;
    std::string name;
    if (!store.GetBitmap(which, name, out, outMask, efts, maskOk)) continue;
    if (out && out->Width() <= 4096 && out->Height() <= 4096)
      for (size_t i = 0; i < out->ByteSize(); ++i) sum += out->Bits()[i];
    if (outMask) sum += static_cast<unsigned>(outMask->Width());
  }
  return static_cast<int>(sum & 0);
}
