// The print-size table: 237 constant rows keyed by TPaper_Size (several rows
// may share a size; every lookup takes the first), and the lookups the
// option-coded file names and the print layout read it through.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/geometry.h"
#include "photos/photo_types.h"

struct TPrintSizeRow {
  int16_t Id = 0;
  std::string ShortCode;
  std::string FileCode;     // the 8-character size field of the option prefix
  std::string DisplayName;  // UTF-8
  std::string MaskCode;
  int32_t WidthMM = 0, HeightMM = 0;
  int32_t WidthPx = 0, HeightPx = 0;  // at 300 dpi
  int32_t MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
  uint8_t Orientation = 1;  // 1 landscape, 2 portrait
  std::string LabMask;
};

constexpr int32_t PrintSizeRowCount = 237;
const std::vector<TPrintSizeRow>& PrintSizeRows();
// First row of that id, or null.
const TPrintSizeRow* FindPrintSizeRow(int32_t id);

// The enumerator's name ("ps04x06", "psAlbumCover226"); "" outside 0..300.
const char* PaperSizeName(int32_t id);

std::string GetSizeDisplayName(int32_t id);  // "?" when no row
std::string GetSizeShortCode(int32_t id);    // "?"
std::string GetSizeFileCode(int32_t id);     // psAll "????????", no row "04x06___"
double GetSizeInches(int32_t id, int32_t side);  // 0 long, 1 short; no row 6
TPoint GetSizePixels(int32_t id, int32_t dpi);   // (long, short); no row (0, 0)
double GetSizeAspect(int32_t id);                // long / short; no row 1.5
TPoint GetSizePixelsFor(TPoint size, int32_t id);
int32_t SizeIdOfFileCode(const std::string& code);   // ASCII case folded; 14
int32_t SizeIdOfShortCode(const std::string& code);  // 14
bool IsAlbumCoverSize(int32_t id);
bool IsAlbumPageSize(int32_t id);

std::string PaperMaterialCode(int32_t paper);  // "Glo_" ...; "" outside
std::string RetouchLetter(int32_t retouch);    // "S" ...; ""
std::string DateCode(int32_t date);            // "D_", "N_"; ""

uint32_t PackCMYD(int32_t c, int32_t m, int32_t y, int32_t d);
xTypes_Photo::TCMYD_Halvora UnpackCMYD(uint32_t packed);
std::string SignedHex2(int32_t value);
// Hexadecimal digits only (no sign, at most 8); false for anything else.
bool HexToInt(const std::string& text, int32_t& value);
bool PointInRect(TPoint p, const TRect& r);  // all four edges inclusive
