// The composite picture of a Photoshop file: 8-bit RGB, raw or PackBits,
// alpha from the fourth channel. Layers are not read.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/geometry.h"
#include "foundation/streams.h"
#include "imaging/bitmap32.h"

// False, Bmp unchanged, for a short, refused or damaged file.
bool LoadPsdStream(TBitmap32& bmp, TStream& stream);
bool LoadPsdFile(TBitmap32& bmp, const std::string& fileName);
// Width and height of an accepted 26-byte header at the stream's position.
bool ReadPsdHeaderSize(TStream& stream, TPoint& size);
// PackBits: decodes src into exactly width bytes (bytes beyond discarded,
// missing ones left as they are); returns the bytes of src consumed.
size_t UnpackBits(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t width);
