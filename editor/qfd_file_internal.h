// Shared by the document file readers of every version: the parsed form of
// a file, which replaces the current document only when complete, the page
// record of a current page block, and the hand-over to the readers of older
// versions.
#pragma once
#include "editor/qfd_read_blocks.h"

#include <memory>
#include <vector>

struct TParsedPage {
  TParsedPage() = default;
  TParsedPage(TParsedPage&&) = default;
  TParsedPage& operator=(TParsedPage&&) = default;
  // Hands its record to the next page read (a few are kept).
  ~TParsedPage();

  std::unique_ptr<TPxPageRec> Page;  // null: a zero page
  TBitmap32 Thumb;
  bool ThumbLoaded = false;
};

struct TQfdParsed {
  IQfdProgress* Progress = nullptr;
  const TQfdEnv* Env = nullptr;
  // Box text shown for each page of a version whose pages are not converted.
  std::string OldPageNotice;
  int32_t PageCount = 0;
  int32_t PictureCount = 0;
  uint8_t Compression = 0;
  int32_t Dropped = 0;  // covers left out by the load mode

  bool HaveSettings = false;
  std::vector<uint8_t> Settings;  // 389 bytes: document header 0..388
  bool OldSettings = false;       // 385 bytes of an older layout (CopyDocSettings)
  bool HaveInfo = false;
  std::vector<uint8_t> Info;      // 363 bytes: header 400..762
  bool HaveVendor = false;
  std::vector<uint8_t> Vendor;    // 1,159 bytes: header 763..1921
  // Product fields of the older headers (applied after Info).
  bool SetProduct = false;
  uint8_t ProductType = 0;
  TShortStr<20> ProductNo{};
  int32_t ProductWidth = 0;
  int32_t ProductHeight = 0;
  TUnit ProductUnit = unPix;
  bool RemapUnit = false;  // versions 1.2 to 1.6: 0 and 2 swap

  TBitmap32 Preview;
  bool PreviewLoaded = false;
  std::vector<TParsedPage> Pages;  // the pages kept
  std::vector<TQfdPicture> Pictures;

  // Reads PageCount page blocks with the cover filter of the load mode.
  void ReadPages(TStream& s, TDocVersion version, int mode);
  // PictureCount attempts; wrong tags add nothing.
  void ReadPictures(TStream& s, bool invertHeads);
  // Resets the document and the store and moves everything in; raises
  // EQfdFormatError (before changing anything) for unusable picture ids.
  bool Commit(TPxDocRec& doc, TObjFileDB& store, IQfdThumbs* previews, TBitmap32* previewBmp);
};

// The whole file into s; text 534 when it cannot be read.
bool LoadQfdStream(const std::string& fileName, TMemoryStream& s, const TQfdEnv& env);
// Keeps the buffer of a loaded stream (unless large) for the next load.
struct TQfdStreamKeeper {
  TMemoryStream& Stream;
  ~TQfdStreamKeeper();
};

// A page record read as bytes keeps no picture handles.
void ForgetPageHandles(TPxPageRec& page);
// The page record of a current page block of n bytes (as much of the block
// as the file holds), the rest of the record zero; text 537 through env
// (when given) for a run-length page that is not one page exactly; True
// when the block gave one page exactly.
bool UnpackCurrentPage(const uint8_t* block, size_t n, uint8_t compression, TPxPageRec& page, const TQfdEnv* env);

// The info readers' settings block: copied into settings zero-filled (text
// 535 when its size is off); a wrong tag leaves settings as it was.
void ReadInfoSettings(TStream& s, uint8_t compression, uint8_t settings[389], const TQfdEnv& env);

// The page converters of the older versions, by the unpacked LZHUF block;
// a layout they do not know leaves the page zeroed.
void ConvertOldPage(TDocVersion version, const std::vector<uint8_t>& raw, TPxPageRec& page);

// The readers of the older versions.
bool LoadOldQfdFile(TDocVersion version, const std::string& fileName, TPxDocRec& doc, TObjFileDB& store, int mode,
                    uint8_t& productType, IQfdProgress* progress, IQfdThumbs* previews, TBitmap32* previewBmp,
                    const TQfdEnv& env);
