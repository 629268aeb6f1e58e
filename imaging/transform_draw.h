// Drawing a picture scaled (percent) and turned (degrees, clockwise on the
// screen) about an anchor point into part of a destination bitmap, in 22.10
// fixed point. The page renderer draws every photo into its frame this way.
#pragma once
#include <cstdint>

#include "foundation/geometry.h"
#include "imaging/bitmap32.h"

// Anchor 0..8: the point Pos is that cell of the picture's 3 x 3 grid, read
// row by row from the top left (4 = centre). Sampling 0 nearest, 1 bilinear
// (edges fade out over one pixel). Anchors above 8 and other samplings draw
// nothing.
void DrawTransformed(TBitmap32* dst, const TRect& clipRect, TBitmap32* src, TPoint pos, float angle,
                     TFPoint scale, uint8_t alpha, uint8_t anchor, uint8_t sampling);
// As DrawTransformed, writing only destination pixels that are already
// opaque (sampling 0) or not fully transparent (sampling 1).
void DrawTransformedMasked(TBitmap32* dst, const TRect& clipRect, TBitmap32* src, TPoint pos, float angle,
                           TFPoint scale, uint8_t alpha, uint8_t anchor, uint8_t sampling);
// Bilinear drawing centred on Pos with the picture's alpha combined with an
// 8-bit mask of the picture's size. A mask of any other size or format is
// ignored (the picture is drawn as without a mask).
void DrawTransformedWithMask(TBitmap32* dst, const TRect& clipRect, TBitmap32* src, TPoint pos, float angle,
                             TFPoint scale, const TBitmap32* mask);
