// JPEG records, the codec's shared state, and the header reader that learns
// a JPEG's size, EXIF texts, date, orientation, GPS position, thumbnail and
// colour information without decoding it. The decoder and encoder are in
// jpeg_codec.h. The JPEG library is linked (libjpeg-turbo, IJG v62 API).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/streams.h"

enum TJpegTOrient : uint8_t {
  jtoAuto = 0,
  jtoNormal,
  jtoMirror,
  jtoR180,
  jtoR180m,
  jtoL90m,
  jtoR90,
  jtoR90m,
  jtoL90,
};

struct TOrientTbl {
  TJpegTOrient Orient;
  const char* Name;
};
extern const TOrientTbl OrientTbl[9];

struct TJpegError {
  int32_t Code = 0;  // the library's message code, or -1000
  std::string Msg;
};

// Colour codes of TJpegTColorInfo.Code.
enum TJpegColorCode : int32_t {
  jccGrey = 0,
  jccSRGB = 1,
  jccAdobeRGB = 2,
  jccAppleRGB = 3,
  jccColorMatchRGB = 4,
  jccCmyk = 5,
  jccCmykMicroSoft = 6,
};

struct TJpegTColorInfo {
  int32_t Code = jccSRGB;
  std::string Name;  // profile name from the XMP packet
  int32_t IccSize = 0;
  int32_t Components = 3;
};

struct TJpegGps {
  char LatRef = 0;
  float Latitude = 0;
  char LonRef = 0;
  float Longitude = 0;
};

struct TJpegTInfo {
  int64_t FileSize = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  std::string Make;      // at most 80 characters
  std::string Model;     // at most 80
  std::string Software;  // at most 80
  std::string Resolution;  // at most 20
  TJpegTColorInfo ColorInfo;
  bool DateFound = false;
  TDateTime Date = 0;
  std::string FNumber;   // at most 16
  std::string Exposure;  // at most 16
  TJpegGps Gps;
  bool OrientFound = false;
  int32_t OrientPos = 0;
  int32_t Orientation = 1;
  bool ThumbFound = false;
  int32_t ThumbPos = 0;
  int32_t ThumbSize = 0;
  int32_t ThumbWidth = 0;
  int32_t ThumbHeight = 0;
  bool PseudoRGBA = false;
};

// Codec state shared with jpeg_codec, per thread: the last decode or header
// read of the calling thread (pictures are decoded on several at once).
extern thread_local TJpegError JpegLastError;
extern thread_local int32_t JpegLastKind;             // 0 none/failed, 1 grey, 2 colour or CMYK, 3 PseudoRGBA
extern thread_local std::vector<uint8_t> JpegIccStream;  // ICC profile of the last header read
extern bool JpegColorManage;

// The size of the codec's error picture; before a frame header is found the
// reader reports three times these.
constexpr int32_t JpegErrorPictureWidth = 201;
constexpr int32_t JpegErrorPictureHeight = 256;

// Defaults of a record, Date := the clock's now.
void InitJpegInfo(TJpegTInfo& info);
// Reads the markers from the stream's current position (see .cpp).
bool ReadJpegMarkers(TStream& stream, TJpegTInfo& info, int32_t keepStoredSize);
bool ReadJpegInfoFromStream(TStream& stream, TJpegTInfo& info, int32_t keepStoredSize);
bool ReadJpegInfo(const std::string& fileName, TJpegTInfo& info, int32_t keepStoredSize);
// At least 4 bytes, FF D8 at the start and FF D9 at the end. Keeps the position.
bool IsJpegStream(TStream& stream);

// The linked library is initialised: runs the colour-management set-up once
// when JpegColorManage is on. False when the library is unavailable.
bool LoadJpegLibrary();
void UnloadJpegLibrary();
// Tests: makes the library count as unavailable (every codec call fails).
void JpegSetUnavailableForTest(bool unavailable);
// Folder that receives the colour profile copies at binding ("" = none).
void SetJpegLibraryFolder(const std::string& folder);

enum TJpegMsgClass : int32_t { jmcNone = 0, jmcError = 1, jmcTrace = 2, jmcWarning = 3 };
// Class of a library message code, from the message's symbolic name in the
// linked build's table (JERR_ error, JWRN_ warning, JTRC_ trace, JMSG_ none);
// codes outside the table are errors.
int32_t JpegMessageClass(int32_t code);

// The clock InitJpegInfo uses (tests replace it); returns local time.
using TJpegClock = TDateTime (*)();
void SetJpegInfoClock(TJpegClock clock);
// Days since 1899-12-30 of a civil date and time.
TDateTime JpegEncodeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                             int32_t second);
// "YYYY-MM-DD HH:MM:SS" of a date-time.
std::string JpegFormatDateTime(TDateTime value);
