// The document preview inside a QFD document file: an uncompressed 32-bit
// BMP in the file's preview block, found from the header by two offsets.
#pragma once
#include <string>

#include "foundation/geometry.h"
#include "foundation/streams.h"
#include "imaging/bitmap32.h"

// The twelve document magics "QFDE", "QFD1".."QFD9", "QFDx", "QFDa".
bool IsQfdPreviewMagic(const uint8_t* fourBytes);
// Bmp becomes pf32bit. True with the opaque preview; False with "Doc Error"
// drawn on Bmp when the file has no readable preview.
bool LoadQfdPreview(TBitmap32& bmp, TStream& stream);
bool LoadQfdPreviewFile(TBitmap32& bmp, const std::string& fileName);
