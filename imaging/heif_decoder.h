// HEIF/HEIC decoding over libheif (decoding only): the file's primary image
// as RGBA. No EXIF orientation is applied here.
#pragma once
#include <string>

#include "foundation/geometry.h"
#include "foundation/streams.h"
#include "imaging/bitmap32.h"

// The stream from its position; False, Bmp unchanged, when it does not decode.
bool DecodeHeif(TBitmap32& bmp, TStream& stream);
bool LoadHeifFile(TBitmap32& bmp, const std::string& fileName);
bool GetHeifStreamSize(TStream& stream, TPoint& size);
bool GetHeifFileSize(const std::string& fileName, TPoint& size);
