// GIF reading over giflib: the first image of the file as a 32-bit opaque
// picture (transparency is not used). In place of the GIF picture component.
#pragma once
#include <string>

#include "foundation/streams.h"
#include "imaging/bitmap32.h"

// False, Bmp unchanged, when the data is not a readable GIF.
bool LoadGifFromStream(TBitmap32& bmp, TStream& stream);
bool LoadGifFile(TBitmap32& bmp, const std::string& fileName);
