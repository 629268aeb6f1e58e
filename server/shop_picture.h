// Pictures of the bundled shop's catalogue: drawn at start from a few
// parameters (shape, hue, size) and written as PNG, so that every palette
// thumbnail and clip art is our own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum TShopShape { ssDisc, ssSquare, ssRing, ssStar, ssStripes, ssGradient, ssFrame };

struct TShopPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgba;  // rows top-down, straight alpha
};

// A picture of the given shape in the colour of hue (0..359); areas outside
// the shape are transparent when transparent is set, white otherwise.
TShopPicture DrawShopPicture(TShopShape shape, int hue, int width, int height, bool transparent);

// PNG file bytes: 8-bit RGB when every pixel is opaque, RGBA otherwise.
std::string EncodePng(const TShopPicture& picture);
