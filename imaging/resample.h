// Resampling of 32-bit bitmaps to a new size (kinds 0 bilinear, 1 point
// sampling, 2 Lanczos-3) and quarter turns. Target sides below 1 count as 1.
#pragma once
#include <cstdint>

#include "imaging/bitmap32.h"

enum : uint8_t { rkBilinear = 0, rkPoint = 1, rkLanczos3 = 2 };

// Both bitmaps become pf32bit. Same size as Src: Dst is a copy whatever the
// kind; unknown kinds and empty sources leave Dst as it was. Src may be Dst.
void ResampleBitmap(TBitmap32* src, TBitmap32* dst, int32_t width, int32_t height, uint8_t kind);
// Longer side becomes Size.
void ResampleBitmapFit(TBitmap32* src, TBitmap32* dst, int32_t size, uint8_t kind);
// Bilinear to the height, keeping the aspect.
void ResampleToHeight(TBitmap32* src, TBitmap32* dst, int32_t height);

// The kinds themselves: pf32bit bitmaps, distinct, target sides >= 1.
bool ResampleBilinear(const TBitmap32& src, int32_t width, int32_t height, TBitmap32& dst);
void ResamplePoint(const TBitmap32& src, int32_t width, int32_t height, TBitmap32& dst);
// False (Dst untouched) when Src has no pixels. Weights are not normalised.
// A side of 1 from a longer source has no Lanczos scale; that call resamples
// bilinearly instead.
bool ResampleLanczos3(const TBitmap32& src, int32_t width, int32_t height, TBitmap32& dst);
// Lanczos-3 runs AVX2 kernels where the processor has them, SSE2 ones
// elsewhere, with the same results; false keeps it to SSE2 (tests). Returns
// the previous setting.
bool SetResampleAvx2(bool allowed);
float SincPi(float x);
float Lanczos3Weight(float x);

// Turns 1: 90 degrees clockwise, 2: 180, 3: 90 counter-clockwise, 0: copy;
// other values leave Dst alone. Src may be Dst.
void QuarterTurnCopy(TBitmap32* src, TBitmap32* dst, uint8_t turns);
void RotateBitmap(TBitmap32* bmp, uint8_t turns);
