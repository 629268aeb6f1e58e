// PNG reading over libpng, with the system's two private chunks: "ExtA"
// (a complete 8-bit grey PNG used as the picture's mask) and "ExtS" (text
// lines in code page 949), plus the zTXt keyword/text pairs.
// This is the layer in place of the PNG picture component; writing is not here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "imaging/bitmap32.h"

// Result of the chunk scan over the first 30 chunks.
struct TPngChunkScan {
  int32_t Kind = 0;  // 0 not a PNG, 1 plain, 2 last special chunk zTXt, 3 ExtA or ExtS
  int64_t ExtAPos = -1, ExtALen = 0;  // stream position and length of the chunk data
  int64_t ExtSPos = -1, ExtSLen = 0;
};
// Scans from the stream's current position; the position is restored.
TPngChunkScan ScanPngChunks(TStream& stream);

// A decoded PNG: rows top-down, 4 bytes a pixel (B, G, R, A), alpha 255
// unless the colour type carries alpha (palette transparency is not used).
struct TPngImage {
  int32_t Width = 0, Height = 0;
  int32_t ColorType = 0, BitDepth = 0;
  std::vector<uint8_t> Pixels;                          // Width * Height * 4
  std::vector<uint8_t> Grey;                            // 8-bit grey files only: one byte a pixel
  std::vector<std::pair<std::string, std::string>> ZTexts;  // zTXt keyword, text
};
// Decodes the PNG at the stream's current position. False for anything
// libpng refuses, sizes beyond the picture limits, or a short stream.
bool ReadPngImage(TStream& stream, TPngImage& png);
// Bmp := the PNG as pf32bit.
void PngToBitmap32(TBitmap32& bmp, const TPngImage& png);

// Kind as ScanPngChunks gives it; kind 0 (and a PNG that does not decode)
// leaves everything unchanged. lines and mask may be null.
int32_t LoadPngEx(TBitmap32& bmp, TStream& stream, std::vector<std::string>* lines, TBitmap32* mask);
int32_t LoadPngExFile(TBitmap32& bmp, const std::string& fileName, std::vector<std::string>* lines, TBitmap32* mask);

// Lines of single-byte text ending in CR LF, CR or LF, converted to UTF-8.
std::vector<std::string> SplitAnsiLines(const std::string& bytes);
