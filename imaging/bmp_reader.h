// Windows BMP reading: 1, 4, 8, 16, 24 and 32 bits a pixel, uncompressed or
// with bit fields, bottom-up or top-down. Run-length files are refused.
// In place of the platform bitmap's stream loading.
#pragma once
#include <string>

#include "foundation/geometry.h"
#include "foundation/streams.h"
#include "imaging/bitmap32.h"

// pf32bit. 32-bit files keep their fourth byte unless it is zero in every
// pixel (an unused byte); every other depth is opaque. False, Bmp unchanged,
// for anything else.
bool LoadBmpStream(TBitmap32& bmp, TStream& stream);
bool LoadBmpFile(TBitmap32& bmp, const std::string& fileName);
// Width and height (top-down files count positive) from the first 26 bytes.
bool ReadBmpHeaderSize(TStream& stream, TPoint& size);
