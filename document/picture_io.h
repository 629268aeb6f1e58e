// Picture input and output shared by the picture store and the page editor:
// recognising and decoding a picture stream, the store's JPEG blocks,
// saving a bitmap as JPEG, a two-page spread, BMP, PNG or PSD, and three
// small bitmap fillers. Writers report failure; files are written beside
// the target and renamed over it when complete.
#pragma once
#include "document/doc_records.h"
#include "foundation/geometry.h"
#include "foundation/save_temp.h"  // WriteFileReplacing
#include "foundation/streams.h"

#include <cstdint>
#include <string>
#include <vector>

class TBitmap32;

// From the first 4 bytes at the position (restored): "BM" fmtBmp, FF D8
// fmtJpg, "PNG" at 1..3 fmtPNG, "GIF" fmtGIF, else (or shorter) fmtEtc.
TFormat SniffPictureStream(TStream& stream);

// Decodes JPEG, BMP, PNG (with its mask and photo windows) or GIF into
// 32-bit bitmaps. Windows is cleared and hasMask False first. False, the
// bitmaps untouched, for other formats and for a BMP, PNG or GIF that does
// not decode (a JPEG that does not decode leaves the error picture and
// counts as read, as its bytes are stored as they are).
bool LoadPictureStream(TStream& stream, TBitmap32& bmp, TBitmap32& mask, TPxPiPWindows& windows, bool& hasMask);

// JPEG at quality 98 of bmp; False when the encoder fails.
bool EncodeJpegBuffer(const TBitmap32& bmp, std::vector<uint8_t>& block);

// The whole stream from position 0 into block; a nil stream empties the
// block and gives False.
bool StreamToBuffer(TStream* stream, std::vector<uint8_t>& block);

// The whole file image of a BMP in the bitmap's own depth (32, 24, or 8 bits
// with a grey palette), bottom-up rows.
std::vector<uint8_t> BmpFileBytes(const TBitmap32& bmp);
std::vector<uint8_t> PngFileBytes(const TBitmap32& bmp);  // RGBA, alpha from the fourth byte
std::vector<uint8_t> PsdFileBytes(const TBitmap32& bmp);  // 4 channels, raw, big-endian

// The spread's half names: "a" / "b" inserted before the extension's dot
// (appended when the name has none).
std::string SpreadHalfName(const std::string& fileName, char half);

// fmtJpg, fmtEtc: JPEG at quality 100 (quality is accepted and not used);
// fmtJpgP: with singlePage 1 as fmtJpg, else two half-width JPEGs; fmtBmp,
// fmtPNG, fmtPSD; any other format writes nothing and gives False.
bool SaveBitmapAs(const TBitmap32* bmp, TFormat format, const std::string& fileName, int32_t singlePage,
                  int32_t quality);
bool SaveBitmapPsd(const std::string& fileName, const TBitmap32& bmp);

// 7 x 7 drop-shadow corner 0..3 (the table turned clockwise per corner).
void MakeShadowCorner(TBitmap32& bmp, uint8_t corner);
void BmpFillChecker(TBitmap32* bmp, int32_t cell, TColor color);
// pf32bit: c := round(c * alpha / 255) + offset, clamped; alpha unchanged.
void BmpPremultiply(TBitmap32* bmp, int32_t offset);
