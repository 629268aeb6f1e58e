// The QFD document file's format, shared by the writer and every reader:
// the version table, the header's layout, the block tags, what the file
// code talks to (messages, progress, the page strip), and the pieces that
// all of them use: inverted bytes, the BMP file images of the preview and
// the thumbnails, packing, and the trailer check.
#pragma once
#include "document/doc_records.h"
#include "foundation/streams.h"
#include "imaging/bitmap32.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// ---- version table -----------------------------------------------------------

enum TDocVersion : uint8_t {
  dvUnknown, dvVer_06, dvVer_08, dvVer_10, dvVer_12, dvVer_14, dvVer_16, dvVer_18,
  dvVer_20, dvVer_22, dvVer_24, dvVer_26, dvVer_30, dvVer_31
};

#pragma pack(push, 1)
struct TDocVersionRec {
  char Magic[4];
  TDocVersion Version;
  uint8_t Current;          // the row the writer uses
  TShortStr<10> VersionText;
  TShortStr<10> Tag;
  TShortStr<10> Date;
  uint8_t Spare;
};

// The header of the current version; bytes 209..1827 are stored inverted.
struct TQfdHeader {
  char Magic[4];
  int32_t HeaderSize;       // 1820
  TShortStr<200> Banner;
  int32_t Two;              // 2
  int32_t PageCount;
  int32_t PictureCount;     // pictures in the store when written
  int32_t Random;           // 0..255
  uint8_t Info[363];        // document header bytes 400..762
  uint8_t Vendor[1159];     // document header bytes 763..1921
  uint8_t Zero[80];
  uint8_t Compression;      // 0 none, 1 run-length, 2 LZHUF
};
#pragma pack(pop)

static_assert(sizeof(TDocVersionRec) == 40);
static_assert(offsetof(TDocVersionRec, VersionText) == 6 && offsetof(TDocVersionRec, Tag) == 17 &&
              offsetof(TDocVersionRec, Date) == 28);
static_assert(sizeof(TQfdHeader) == 1828);
static_assert(offsetof(TQfdHeader, Two) == 209 && offsetof(TQfdHeader, PageCount) == 213 &&
              offsetof(TQfdHeader, PictureCount) == 217 && offsetof(TQfdHeader, Random) == 221 &&
              offsetof(TQfdHeader, Info) == 225 && offsetof(TQfdHeader, Vendor) == 588 &&
              offsetof(TQfdHeader, Zero) == 1747 && offsetof(TQfdHeader, Compression) == 1827);

constexpr int QfdVersionCount = 13;
extern const TDocVersionRec DocVersions[QfdVersionCount];

constexpr int32_t QfdTagSettings = 0x03000000;
constexpr int32_t QfdTagPreview = 0x04000000;
constexpr int32_t QfdTagPage = 0x00100000;
constexpr int32_t QfdTagImage = 0x00200000;

constexpr uint8_t qcNone = 0, qcRle = 1, qcLzh = 2;
constexpr size_t QfdPageBytes = sizeof(TPxPageRec);  // 1,907,588
constexpr size_t QfdInvertFrom = 209;
constexpr int32_t QfdBlockHeadInvert = 300;
extern const char* const QfdBanner;     // first line of the header banner
extern const char* const QfdEndBanner;  // after the 128 trailer bytes

// False when the file is missing or its magic is in no row (row zeroed).
bool FindDocVersion(const std::string& fileName, TDocVersionRec& row);
bool FindDocVersionMagic(const uint8_t magic[4], TDocVersionRec& row);
void GetWriterDocVersion(TDocVersionRec& row);

// ---- what the file code talks to ----------------------------------------------

// Receives the reader's message boxes: language text numbers (533..537) with
// their texts, or textNo 0 for the older readers' own boxes.
using TQfdMessageSink = std::function<void(int32_t textNo, const std::string& text, const std::string& caption)>;

class IQfdProgress {
public:
  virtual ~IQfdProgress() = default;
  virtual void BeginProgress(int32_t max) = 0;
  virtual void StepProgress() = 0;
  // The run is over: the bar goes away.
  virtual void EndProgress() {}
};

class TProgressOSX;

// The progress bar of the editor window behind IQfdProgress: each step
// moves the bar by one, repaints it and lets pending messages through.
class TQfdProgressBar final : public IQfdProgress {
public:
  explicit TQfdProgressBar(TProgressOSX* bar) : FBar(bar) {}
  void BeginProgress(int32_t max) override;
  void StepProgress() override;
  void EndProgress() override;

private:
  TProgressOSX* FBar;
  int32_t FPosition = 0;
  std::chrono::steady_clock::time_point FShown{};
};

// The page-thumbnail strip.
class IQfdThumbs {
public:
  virtual ~IQfdThumbs() = default;
  // The thumbnail of page index for writing; False when it has none.
  virtual bool GetPageBitmap(int32_t index, TBitmap32& bmp) = 0;
  virtual void AddPage(int32_t index, const std::string& name, const TBitmap32& thumb, TFPoint sizeInPixels,
                       TPxPageAttr kind) = 0;
  virtual void Repaint() {}
};

struct TQfdEnv {
  TQfdMessageSink Message;           // unset: the platform's message box
  std::function<int32_t()> Random;   // header +221; unset: a random 0..255
};

// The texts of the reader's boxes (Korean language file).
std::string QfdLangText(int32_t textNo);
// Message box with a language text (caption 533), through env's sink.
void QfdMessage(const TQfdEnv& env, int32_t textNo);
// Message box with the given text and caption, through env's sink.
void QfdBox(const TQfdEnv& env, const std::string& text, const std::string& caption);

// Raised by the block readers for data that cannot be read; the loaders
// turn it into message 534 and False.
class EQfdFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// ---- shared pieces -------------------------------------------------------------

void InvertBytes(uint8_t* p, size_t n);
void InvertQfdHeader(TQfdHeader& header);
// Inverts the first 300 bytes of a block of at least 300 bytes; mode 1
// before writing, 2 after reading (both invert).
void InvertBlockHead(uint8_t* block, size_t length, int mode);

// 32-bit BMP file image (file header, 40-byte info header, bottom-up rows).
std::vector<uint8_t> BmpImageFromBitmap(const TBitmap32& bmp);
// Reads an uncompressed 24- or 32-bit BMP file image into a 32-bit bitmap
// (24-bit: alpha 255); False for anything else or damaged data.
bool BitmapFromBmpImage(const uint8_t* data, size_t size, TBitmap32& bmp);

// Packs bytes with the file's compression (0 returns them as they are).
std::vector<uint8_t> QfdPack(const uint8_t* data, size_t size, uint8_t compression);
// Unpacks into at most capacity bytes; EQfdFormatError on damaged data.
std::vector<uint8_t> QfdUnpack(const uint8_t* data, size_t size, uint8_t compression, size_t capacity);
// The last 1,024 bytes hold "QFD Document Format Ver "; position restored.
bool HasQfdTrailer(TStream& s);
