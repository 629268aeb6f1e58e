// The system's raw picture file: a 32-byte "DR" header (width and height as
// 16-bit values) and rows from the top of red, green, blue bytes.
#pragma once
#include <string>

#include "foundation/geometry.h"
#include "foundation/streams.h"
#include "imaging/bitmap32.h"

constexpr int32_t RawHeaderSize = 32;

// Header size from the stream's position; bytes 0..7 must match exactly.
bool ReadRawHeaderSize(TStream& stream, TPoint& size);
// pf32bit, alpha 255. False, Bmp unchanged, for a wrong header or short data.
bool LoadRawStream(TBitmap32& bmp, TStream& stream);
bool LoadRawFile(TBitmap32& bmp, const std::string& fileName);
// False (stream untouched) for pictures wider or taller than 65535 or empty.
bool WriteRawStream(const TBitmap32& bmp, TMemoryStream& stream);
// Written through a temporary file; False when the picture or a write fails.
bool SaveRawFile(const TBitmap32& bmp, const std::string& fileName);
