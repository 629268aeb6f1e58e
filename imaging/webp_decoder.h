// WebP decoding over libwebp (decoding only).
#pragma once
#include <string>

#include "foundation/geometry.h"
#include "foundation/streams.h"
#include "imaging/bitmap32.h"

// The stream from its position; False, Bmp unchanged, when it does not decode.
bool DecodeWebP(TBitmap32& bmp, TStream& stream);
bool LoadWebPFile(TBitmap32& bmp, const std::string& fileName);
// Size from the RIFF header (the RIFF size must match the stream). Lossy
// "VP8 ", extended "VP8X" and lossless "VP8L" headers give sizes.
bool GetWebPStreamSize(TStream& stream, TPoint& size);
bool GetWebPFileSize(const std::string& fileName, TPoint& size);
