// Unit-wide switches and small services of the document model: the decode
// scale for a picture size, smooth lines, the automatic correction used by
// the page editor, PNG resources, bitmap copies and the debug trace.
#pragma once
#include "foundation/geometry.h"

#include <memory>
#include <string>
#include <vector>

class TBitmap32;

// Decode scale index for a picture: larger side up to 1600 -> 0 (full),
// up to 3200 -> 1, up to 7200 -> 2, above -> 3.
int32_t JpegScaleForSize(TPoint size);

// 2 switches anti-aliased lines on, 3 off; other values change nothing.
void SetSmoothLines(int mode);

// 0 the photo-correction library, 1 the built-in tone table at 30 %.
extern int32_t PxAutoCorrectMode;
// False (picture untouched) when the chosen correction is not available.
bool AutoCorrectBitmap(TBitmap32* bmp);

// Loads the "PNGIMAGE" resource name; false when it is missing.
bool LoadPngResource(std::shared_ptr<TBitmap32>& bmp, const std::string& name);
// dst := copy of src; an empty dst first becomes a 10 x 10 32-bit bitmap.
void AssignBitmap(std::shared_ptr<TBitmap32>& dst, const TBitmap32& src);

// Lines go to the attached list (time, blank, text); none is attached here.
void AttachDebugTrace(std::vector<std::string>* lines);
void DetachDebugTrace();
void DebugTrace(const std::string& text);
