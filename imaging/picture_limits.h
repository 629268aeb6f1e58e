// Sizes the picture readers accept before they allocate anything, and the
// bounds on how many pixels a file of a given length can hold.
#pragma once
#include <cstdint>

constexpr int64_t MaxPictureSide = 30000;
constexpr int64_t MaxPicturePixels = int64_t(1) << 28;

inline bool PictureSizeAcceptable(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= MaxPictureSide && height <= MaxPictureSide &&
         width * height <= MaxPicturePixels;
}

// A JPEG frame is read unless both sides are 12000 or more; its decoded
// (DCT-scaled) size must then be acceptable as above.
inline bool JpegFrameAcceptable(int64_t width, int64_t height) {
  return width > 0 && height > 0 && (width < 12000 || height < 12000);
}

// Largest expansion of packed data: deflate codes a 258-byte match in as few
// as 2 bits; PackBits repeats one byte 128 times for a 2-byte pair; LZW
// (TIFF, with its table cleared before 4096 codes) stays below 4096.
constexpr int64_t DeflateMaxRatio = 1032;
constexpr int64_t PackBitsMaxRatio = 64;
constexpr int64_t LzwMaxRatio = 4096;

// Whether packedBytes of data can unpack to unpackedBytes at the given
// ratio (a little slack for headers counted on either side).
inline bool PackedDataCanHold(int64_t unpackedBytes, int64_t packedBytes, int64_t ratio) {
  if (packedBytes < 0) packedBytes = 0;
  return unpackedBytes <= (packedBytes + 64) * ratio;
}
