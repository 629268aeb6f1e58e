// The QFD document file: one TPxDocRec with page thumbnails, a preview and
// optionally the pictures its slots use, as fixed records and tagged blocks.
// This unit writes the current version ("QFDa") and reads it; it also holds
// the version table and hands older magics to their readers. Readers parse
// everything first and change the document, the store and the strip only
// when the whole file was read.
#pragma once
#include <chrono>
#include "document/doc_records.h"
#include "document/picture_store.h"
#include "foundation/streams.h"
#include "imaging/bitmap32.h"

#include <cstdint>
#include <functional>
#include <memory>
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

// Raised by the block readers for data that cannot be read; the loaders
// turn it into message 534 and False.
class EQfdFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// ---- whole files ---------------------------------------------------------------

// Writes a temporary file in the target folder and renames it over the
// target only when complete; False when anything failed (the old file then
// stays). previewBmp is the caller's preview, already fitted into 300 x 300.
bool SaveQfdFile(const std::string& fileName, const TPxDocRec& doc, const TObjFileDB& store, bool withPictures,
                 IQfdProgress* progress, uint8_t compression, IQfdThumbs* previews, const TBitmap32* previewBmp,
                 const TQfdEnv& env = {});

// Mode 0 all pages, 1 without cover pages, 2 with the first cover page only.
// ProductType receives header byte 225 (66 when nothing was read). On
// refusal (message 534) the document, store, strip and preview are
// untouched. A complete file without its trailer loads and gives False.
bool LoadQfdFile(const std::string& fileName, TPxDocRec& doc, TObjFileDB& store, int mode, uint8_t& productType,
                 IQfdProgress* progress, IQfdThumbs* previews, TBitmap32* previewBmp, const TQfdEnv& env = {});
// Whether the last LoadQfdFile of this thread read a file that ends inside
// its blocks (cut short, or zeros from some point on): it kept only part.
bool QfdLastLoadWasCut();

// Decodes the pictures of one page (objects 0..ObjCount-1, slots 0..PiPMax)
// into the slots' cached bitmaps; pictures named ".JP..." without a mask
// become opaque. Nothing for a page index outside the document.
bool LoadPageImages(TPxDocRec& doc, const TObjFileDB& store, int32_t pageIndex, IQfdProgress* progress);

// Reads the header (inverting back) and the settings block of a current
// file at the stream's position; Info receives the 363 bytes of header
// bytes 400..762, settings the 389 bytes of header bytes 0..388.
bool ReadQfdInfoCur(TStream& s, int32_t& pageCount, uint8_t info[363], uint8_t settings[389], uint8_t& compression,
                    int32_t& pictureCount, const TQfdEnv& env = {});

// ---- building blocks -----------------------------------------------------------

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

void WriteQfdHeader(TStream& s, const TPxDocRec& doc, int32_t pictureCount, int32_t random, uint8_t compression);
void WriteSettingsBlock(TStream& s, const TPxDocRec& doc, uint8_t compression);
// Draws the silver border on a copy and writes it uncompressed.
void WritePreviewBlock(TStream& s, const TBitmap32* bmp);
void WriteThumbBlock(TStream& s, const TBitmap32& bmp, uint8_t compression);
void WritePageBlock(TStream& s, const TPxPageRec& page, int32_t index, const TBitmap32& thumb, uint8_t compression);
void WritePictureBlock(TStream& s, const TObjFileItem& item);
// Every store item that some slot of doc uses, in store order; returns the count.
int32_t WritePictureBlocks(TStream& s, const TPxDocRec& doc, const TObjFileDB& store, IQfdProgress* progress);
void WriteQfdTrailer(TStream& s);
// The last 1,024 bytes hold "QFD Document Format Ver "; position restored.
bool HasQfdTrailer(TStream& s);
int32_t CountUsedPictures(const TPxDocRec& doc, const TObjFileDB& store);

// Block readers at the stream's position; damaged or oversized data raises
// EQfdFormatError.
// Settings: returns the unpacked block (389 bytes expected); a wrong tag
// gives False with only the tag read.
bool ReadSettingsBlock(TStream& s, uint8_t compression, std::vector<uint8_t>& settings);
// A wrong tag gives False and steps over the block by its stored length.
bool ReadDocPreview(TStream& s, TBitmap32& bmp, bool& loaded);
// Thumbnail: loaded tells whether bmp was replaced.
void ReadThumbBlock(TStream& s, uint8_t compression, TBitmap32& bmp, bool& loaded);
// The page block of a file of the given version. A wrong tag gives False,
// the page zeroed and the block stepped over by its stored lengths. A
// current run-length page that does not unpack to one page exactly shows
// text 537 through env (when given) and is taken as far as it goes.
bool ReadPageBlock(TDocVersion version, TStream& s, TPxPageRec& page, uint8_t compression, TBitmap32& thumb,
                   bool& thumbLoaded, const TQfdEnv* env = nullptr);

struct TQfdPicture {
  int32_t ID = 0;
  std::string Name;
  uint8_t Kind = 0;
  std::vector<uint8_t> Mask;
  std::vector<uint8_t> Picture;
};
// -1 for a wrong tag (only the tag read, or nothing when fewer than 4 bytes
// are left); else the stored id. invertHeads: the blocks' first 300 bytes
// are stored inverted.
int32_t ReadPictureBlock(TStream& s, TQfdPicture& pic, bool invertHeads = true);

// Frees the cached pictures of the whole document and clears the store.
void ResetDocForLoad(TPxDocRec& doc, TObjFileDB& store);
