// Sizes the picture readers accept before they allocate anything.
#pragma once
#include <cstdint>

constexpr int64_t MaxPictureSide = 30000;
constexpr int64_t MaxPicturePixels = 600000000;

inline bool PictureSizeAcceptable(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= MaxPictureSide && height <= MaxPictureSide &&
         width * height <= MaxPicturePixels;
}
