// The photo browser's file table: at most 3,500 entries of 1,373 packed
// bytes each. The same entry bytes are stored in every thumbnail cache
// record, so the layout is a file layout.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/geometry.h"
#include "foundation/stored_strings.h"

enum TBrowserMode : uint8_t { bmImage, bmOrder };

constexpr int32_t ImgDBCapacity = 3500;

#pragma pack(push, 1)
// A point at any byte offset: trivial (no initialisers) and of alignment 1,
// so entries may be created and copied in place. Copy it out as a TPoint.
struct TPackedPoint {
  int32_t X;
  int32_t Y;
  TPackedPoint& operator=(const TPoint& p) {
    X = p.X;
    Y = p.Y;
    return *this;
  }
  operator TPoint() const { return TPoint{X, Y}; }
};

// Point fields are copied, never bound by reference.
struct TImgDBEntry {
  uint8_t Format;              // TFormat
  int32_t FileSize;            // clamped to 2^31 - 1
  TLenStr<514> Path;           // full path, or the bare name (joined to the folder by every use)
  TLenStr<514> SourceName;
  TShortStr<80> DateText;
  TShortStr<80> TimeText;
  uint32_t FileTime;           // DOS date-time
  TPackedPoint PixelSize;
  uint8_t Orientation;         // 1 width >= height, 2 portrait
  uint16_t PaperSize;          // TPaper_Size
  uint8_t Reserved1[16];
  double ExifDate;
  int32_t Dpi;
  uint8_t Retouch;             // TRetouchType
  uint32_t CMYD;               // packed, C in the lowest byte
  uint8_t Reserved2[96];
  TPackedPoint Cell;
  uint8_t Selected;
  uint8_t InBand;
  int32_t Copies;
  int32_t ImageId;
  TPackedPoint ThumbOffset;
  TPackedPoint ThumbExtent;
};
#pragma pack(pop)

static_assert(sizeof(TImgDBEntry) == 1373);
static_assert(alignof(TPackedPoint) == 1 && std::is_trivially_default_constructible_v<TPackedPoint>);
static_assert(offsetof(TImgDBEntry, FileSize) == 1);
static_assert(offsetof(TImgDBEntry, Path) == 5);
static_assert(offsetof(TImgDBEntry, SourceName) == 519);
static_assert(offsetof(TImgDBEntry, DateText) == 1033);
static_assert(offsetof(TImgDBEntry, TimeText) == 1114);
static_assert(offsetof(TImgDBEntry, FileTime) == 1195);
static_assert(offsetof(TImgDBEntry, PixelSize) == 1199);
static_assert(offsetof(TImgDBEntry, Orientation) == 1207);
static_assert(offsetof(TImgDBEntry, PaperSize) == 1208);
static_assert(offsetof(TImgDBEntry, ExifDate) == 1226);
static_assert(offsetof(TImgDBEntry, Dpi) == 1234);
static_assert(offsetof(TImgDBEntry, Retouch) == 1238);
static_assert(offsetof(TImgDBEntry, CMYD) == 1239);
static_assert(offsetof(TImgDBEntry, Cell) == 1339);
static_assert(offsetof(TImgDBEntry, Selected) == 1347);
static_assert(offsetof(TImgDBEntry, InBand) == 1348);
static_assert(offsetof(TImgDBEntry, Copies) == 1349);
static_assert(offsetof(TImgDBEntry, ImageId) == 1353);
static_assert(offsetof(TImgDBEntry, ThumbOffset) == 1357);
static_assert(offsetof(TImgDBEntry, ThumbExtent) == 1365);

inline void ClearEntry(TImgDBEntry& e) { std::memset(static_cast<void*>(&e), 0, sizeof e); }

// Entries 1..Count in display order; slot 0 is never used and stays zeroed.
// About 4.8 MB: owners keep it on the heap.
struct TImgDB {
  int32_t Count = 0;
  int32_t Focus = 0;  // 1-based, 0 for none
  std::array<TImgDBEntry, ImgDBCapacity + 1> Items;

  TImgDB() { Clear(); }
  void Clear() {
    Count = 0;
    Focus = 0;
    std::memset(static_cast<void*>(Items.data()), 0, sizeof(TImgDBEntry) * Items.size());
  }
};
