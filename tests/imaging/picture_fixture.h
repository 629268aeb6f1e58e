// Builders of small picture files of every kind for the reader tests.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace picfixture {

// (x, y) -> $AARRGGBB
using TColorFn = std::function<uint32_t(int x, int y)>;

// PNG chunk with length and CRC.
std::string PngChunk(const std::string& type, const std::string& data);
std::string ZtxtChunk(const std::string& key, const std::string& text);
// Colour type 0 (grey from the red byte), 2, 3 (palette of the distinct
// colours, with tRNS for entries whose alpha is below 255), 4, 6; depth 8 or
// 16. extraBefore go behind IHDR, extraAfter behind IDAT.
std::string MakePng(int w, int h, int colorType, int depth, const TColorFn& color,
                    const std::vector<std::string>& extraBefore = {}, const std::vector<std::string>& extraAfter = {});

// GIF with a 256-entry global table (index i = (i, 255 - i, i / 2)), a
// comment extension holding commas and a graphics control block before the
// image; pixels are table indices.
std::string MakeGif(int w, int h, const std::function<uint8_t(int x, int y)>& index, bool interlace = false);
uint32_t GifTableColor(uint8_t index);

// Uncompressed RGB TIFF written by libtiff in either byte order.
std::string MakeTiff(int w, int h, bool bigEndian, const TColorFn& color);

// PSD composite: channels 3 or 4 (alpha), compression 0 raw or 1 PackBits;
// depth and mode as given (8 and 3 for a readable file).
std::string MakePsd(int w, int h, int channels, int compression, const TColorFn& color, int depth = 8, int mode = 3);

// BMP of 24 or 32 bits a pixel, bottom-up unless topDown.
std::string MakeBmp(int w, int h, int bpp, bool topDown, const TColorFn& color);

// Document file with the given preview BMP bytes (width and height as stored
// in the preview block).
std::string MakeQfd(int w, int h, const std::string& bmp);

}  // namespace picfixture
