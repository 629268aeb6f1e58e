// TIFF reading over libtiff on the program's streams: the whole picture
// through libtiff's RGBA reader.
#pragma once
#include <string>

#include "foundation/streams.h"
#include "imaging/bitmap32.h"

// False, Bmp unchanged, when libtiff cannot open or read the data.
bool LoadTiffStream(TBitmap32& bmp, TStream& stream);
bool LoadTiffFile(TBitmap32& bmp, const std::string& fileName);
