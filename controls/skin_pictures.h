// Default pictures of the skinned controls, read from the BITMAP resources
// (resources/skins/BITMAP/) into bitmaps, and the frame helpers the
// controls compose with.
#pragma once
#include <string>

#include "foundation/geometry.h"
#include "imaging/bitmap32.h"

// False (bitmap left empty) when the resource is missing. 32-bit results
// keep the file's alpha (255 where it has none).
bool LoadSkinBitmap(const std::string& name, TBitmap32& bmp, TPixelFormat format = pf32bit);
// A copy made 32-bit; pictures without alpha (24- and 8-bit) become opaque.
TBitmap32 As32WithAlpha(const TBitmap32& src);
// Alpha-draws part of src (a frame of a strip, half of a bar) at (x, y).
void DrawPartAlpha(TBitmap32& dst, int32_t x, int32_t y, const TBitmap32& src, const TRect& part, uint8_t alpha = 255);
// Frame index of a vertical strip of frameCount equal frames.
TRect FrameRect(const TBitmap32& strip, int32_t index, int32_t frameCount);
