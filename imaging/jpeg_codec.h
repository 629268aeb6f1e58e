// JPEG decoding into 32-bit (or 8-bit grey) bitmaps with DCT scaling, EXIF
// orientation and colour management, baseline encoding with the encoder's
// comment marker (and the four-channel "PseudoRGBA" form that carries the
// alpha channel), reduced loads, square thumbnails and lossless turns.
// Records and shared state (JpegLastError, JpegLastKind ...) are in jpeg_info.h.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/streams.h"
#include "imaging/bitmap32.h"
#include "imaging/jpeg_info.h"

// Comment texts the encoder writes (each followed by one zero byte).
extern const char* const JpegEncoderComment;        // 29 bytes with the zero
extern const char* const JpegEncoderCommentPseudo;  // 51 bytes with the zero

// Decoded pictures stay within the picture limits (imaging/picture_limits.h):
// larger outputs take the next DCT reduction.

// Orientation: a TJpegTOrient ordinal (0: from EXIF, scale by size).
// Scale: 0 full, 1 half, 2 quarter, 3 eighth. False when the error picture
// was drawn instead (JpegLastKind 0).
bool DecodeJpeg(TBitmap32& bmp, TStream& stream, int32_t orientation, int32_t scale);
// Readies the codec before the first picture: the library (and the colour
// profile files it writes on a worker), the decoder's code, through a small
// picture made here at every reduction, and a few MB of heap for the first
// bitmaps. Call on the thread that decodes. The last error and kind stay as
// they were.
void WarmJpegDecoder();
bool LoadJpegFile(TBitmap32& bmp, const std::string& fileName, int32_t orientation, int32_t scale);
// Longer side becomes size (bilinear after the smallest DCT reduction that
// still covers it). False when the decode failed (Bmp then holds the error
// picture at that size).
bool LoadJpegStreamScaled(TBitmap32& bmp, TStream& stream, int32_t size, int32_t orientation);
bool LoadJpegFileScaled(TBitmap32& bmp, const std::string& fileName, int32_t size, int32_t orientation);
// size x size, the shorter side filling it and the longer cropped evenly.
bool LoadJpegStreamSquareThumb(TBitmap32& bmp, TStream& stream, int32_t size);
bool LoadJpegFileSquareThumb(TBitmap32& bmp, const std::string& fileName, int32_t size, int32_t unused = 0);

// The thumbnail embedded in the EXIF block (info is filled from the header),
// turned by orientation (jtoAuto: by the photo's own EXIF orientation).
// 1: decoded into Bmp; 0: no thumbnail, an unreadable file or a thumbnail
// that does not decode, Bmp unchanged (callers then decode the photo).
int32_t LoadJpegExifThumbStream(TStream& stream, TJpegTInfo& info, TBitmap32& bmp, int32_t orientation);
int32_t LoadJpegExifThumbFile(const std::string& fileName, TJpegTInfo& info, TBitmap32& bmp, int32_t orientation);

// Writes a baseline JPEG of bmp (pf8bit grey, pf24bit, pf32bit) into the
// stream from its start and cuts the stream there. False when the library
// reports an error or a write fails.
bool EncodeJpeg(const TBitmap32& bmp, TStream& stream, int32_t quality);
// Written to a temporary file beside fileName, renamed over it when complete.
bool SaveJpegFile(const TBitmap32* bmp, const std::string& fileName, int32_t quality);
// Arms the four-channel encoding (B, G, R, A stored as the four channels of
// a CMYK JPEG) for the calling thread's next EncodeJpeg of a pf32bit bitmap.
void SetJpegPseudoRGBA();

bool ReencodeJpegScaled(TStream& src, TStream& dst, int32_t size, int32_t orientation);
bool ReencodeJpegFileScaled(const std::string& fileName, TStream& dst, int32_t size, int32_t orientation);

// Lossless turn: mode 0 by 270 degrees (90 counter-clockwise), 1 by 90
// clockwise, 2 by 180. Markers are copied and the EXIF orientation is set to
// 1. Pictures whose edge blocks cannot be turned losslessly are decoded,
// turned and encoded at quality 98 with their APP1/APP2 segments kept.
// With JpegTurnAsShown added to the mode the turn is of the picture as it is
// shown: its EXIF orientation is applied in the same lossless step.
constexpr int32_t JpegTurnAsShown = 0x10;
bool TranscodeJpeg(TMemoryStream& src, TStream& dst, int32_t mode);
bool TranscodeJpegFile(const std::string& srcName, const std::string& dstName, int32_t mode);

// The picture store's copy of a photo: non-sRGB and CMYK photos are colour-
// managed into an sRGB copy at quality 98; camera photos larger than
// maxSide or maxBytes are reduced to a longer side of 3000. False when no
// copy was made.
bool MakeReducedJpegCopy(const std::string& srcName, std::string& dstName, int32_t maxSide, int32_t maxBytes);

// The codec's error picture background (201 x 256, drawn in code).
const TBitmap32& JpegErrorPicture();
// Bmp := the error picture with "Jpeg Err #<code>" and the wrapped message.
void DrawJpegErrorPicture(TBitmap32& bmp, const TJpegError& error);
