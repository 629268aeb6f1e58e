// Feeds the picture store: a stream added as a picture (JPEG, BMP, PNG with
// its private chunks, GIF), then decoded back with effects; and, when it is
// a JPEG that the store took, the input taken as a stored picture block (its
// first half) with a mask block (the rest), as documents bring them.
// Every JPEG that does not decode is drawn as the error picture, which was
// most of the time of an input drawn two or three times over; a block
// without the JPEG start fails at its first two bytes into that same
// picture every time. The error picture is still reached by the mask block
// of every JPEG taken, and by every stream that is no picture.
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
  const int32_t id = store.AddStream(&stream, "fuzz", bmp, mask, hasMask, windows);
  const size_t half = size / 2;
  const bool block = id >= 0 && half >= 2 && data[0] == 0xFF && data[1] == 0xD8;
  if (block) {
    std::vector<uint8_t> picture(data, data + half), maskBlock(data + half, data + size);
    store.AddEncodedBytes(100, "block.jpg", 0, picture, maskBlock);
  }
  TPxEfts efts = PxDefEfts;
  // Modes from the size, so that the small seeds take every one of them.
  efts.ColorMode = (size / 3) % 3;
  efts.Flip = (size / 15) % 4;
  // The effects run over the added picture only, and only when it is small:
  // their code is the same for any size, and over a photo they were most of
  // the time. The block shows as it is.
  const bool small = int64_t{bmp.Width()} * bmp.Height() <= 256 * 256;
  const int32_t ids[] = {id, 100};
  for (size_t k = 0; k < (block ? 2u : 1u); ++k) {
    std::unique_ptr<TBitmap32> out, outMask;
    bool maskOk = false;
    std::string name;
    store.GetBitmap(ids[k], name, out, outMask, k == 0 && small ? efts : PxDefEfts, maskOk);
  }
  return 0;
}
