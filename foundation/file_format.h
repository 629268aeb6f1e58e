// File kinds: the table of extensions and first two bytes that every reader,
// filter and drop handler takes its kinds from, detection by name and by
// content, and file size / time look-ups.
// Content detection follows the table order on purpose (FF D8 is always
// fmtJpg, "PK" is fmtPPT, any RIFF is fmtWebP); HEIF is known by its "ftyp"
// box and brand, never by its first two bytes, and two zero bytes are no
// format. Callers rely on these kinds.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/geometry.h"
#include "foundation/streams.h"

enum TFormatKind : uint16_t {
  fkPicture = 0, fkDocument = 1, fkDrawing = 2, fkArchive = 3, fkOther = 4
};

struct TFormatInfo {
  TFormat Format;
  const char* Ext;  // with its dot, lower case; "" for fmtEtc
  uint16_t Magic;   // first two bytes, first byte high
  uint16_t Kind;    // TFormatKind
};

constexpr int32_t FormatInfoCount = 31;
extern const TFormatInfo FormatInfos[FormatInfoCount];

// "fmtJpg" ... "fmtEtc"; "" for a value outside the enumeration.
const char* FormatName(TFormat f);

// The first row of that format; the fmtEtc row when there is none.
TFormatInfo File_FormatInfo(TFormat f);

// "RIFF", a size field that matches the stream size, "WEBP"; position kept.
// Streams shorter than 16 bytes are not WebP.
bool Stream_IsWebP(TStream& stream);
// Bytes 4..7 are "ftyp"; position kept.
bool Stream_IsHeif(TStream& stream);
// By content: WebP, HEIF, then the first two bytes (at the current position
// when fromCurrent, else at 0) against the table. The position is set back
// to where it was. A stream that cannot supply two bytes gives fmtEtc.
TFormat Stream_Format(TStream& stream, bool fromCurrent);
// By the lower-case extension, or with checkContent by the file's first
// bytes (a missing or unreadable file gives fmtEtc). Never fails.
TFormat File_Format(const std::string& fileName, bool checkContent);
// True when the existing folder holds a plain, not hidden file whose kind by
// name is in formats.
bool File_IsExistsFormat(const std::string& folder, TFormats formats);

// Size as a 32-bit value widened to 64 bits; -1 when nothing is found.
int64_t File_Size(const std::string& fileName);
bool File_GetSize(const std::string& fileName, int32_t& size);
// Zeroes info; fills it when the file is found; returns Found.
bool File_GetInfo(const std::string& fileName, TFileInfo& info);
