// Picture files of every kind the system accepts, read into 32-bit bitmaps
// by content, and their pixel sizes read from the headers alone. Each kind
// has its own reader (jpeg_codec, png_reader, gif_reader, bmp_reader,
// tiff_reader, psd_reader, raw_picture, webp_decoder, heif_decoder,
// qfd_preview); this unit dispatches to them.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/geometry.h"
#include "foundation/streams.h"
#include "imaging/bitmap32.h"

// Size readers: Size is (0, 0) on entry and for a missing file; True when
// width x height > 0. Sides beyond the picture limits give False (JPEG
// excepted: the decoder reduces those by DCT scaling).
bool GetJpegFileSize(const std::string& fileName, TPoint& size);
bool GetBmpFileSize(const std::string& fileName, TPoint& size);
bool GetPngFileSize(const std::string& fileName, TPoint& size);
bool GetGifFileSize(const std::string& fileName, TPoint& size);
bool GetTiffFileSize(const std::string& fileName, TPoint& size);
bool GetPsdFileSize(const std::string& fileName, TPoint& size);
bool GetRawFileSize(const std::string& fileName, TPoint& size);
bool GetQfdFileSize(const std::string& fileName, TPoint& size);
// By the file's kind (content checked).
bool GetImageFileSize(const std::string& fileName, TPoint& size);
// The same on a stream, from its current position.
bool GetImageStreamSize(TStream& stream, TPoint& size);

// Loads by content from the stream's position. maxSide > 0: the picture's
// longer side becomes maxSide (JPEG through the scaled load). Bmp ends as
// pf32bit (a grey JPEG stays pf8bit when maxSide <= 0). False when the kind
// is not a picture or its reader fails.
bool LoadImageStream(TStream& stream, TBitmap32& bmp, int32_t maxSide);
bool LoadImageFile(const std::string& fileName, TBitmap32& bmp, int32_t maxSide);
