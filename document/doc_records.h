// The document model's fixed records: a document of 100 pages, a page of 150
// objects, an object of 71 picture slots, laid out byte for byte as the
// document file stores them, plus their enumerations, defaults, name tables
// and the global buffers. Operations on the records are in doc_ops.h.
#pragma once
#include "foundation/charset.h"
#include "foundation/geometry.h"
#include "foundation/stored_strings.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class TBitmap32;
class TControl;

static_assert(std::endian::native == std::endian::little,
              "the records are stored as they lie in memory");

// Capacities of the records.
constexpr int32_t PxMaxPages = 100;
constexpr int32_t PxMaxObjs = 150;
constexpr int32_t PxMaxPiPs = 71;      // slots 0..70
constexpr int32_t PxMaxPiPIndex = 70;
constexpr int32_t PxMaxPts = 100;
constexpr int32_t PxMaxWStr = 1024;

// Handle of a decoded picture in the process-wide picture table
// (doc_bitmaps.h); 0 = none. Stored in the 4-byte Bmp/Msk fields.
using TPxBitmapHandle = uint32_t;

enum TPxAttr : uint8_t {
  paNone = 0,
  paPoly1, paPoly2, paPoly3, paPoly4, paPoly5, paPoly6, paPoly7, paPoly8, paPoly9,
  paText = 10,
  paImgS = 11,     // picture
  paImgM = 12,     // frame with photo windows
  paIDPhoto = 13,
  paImgC = 14,     // clip art
  paPage = 15,
  paImgB = 16,     // page background
  paImgU = 17,
  paReserved2, paReserved3, paReserved4, paReserved5, paReserved6, paReserved7,
  paReserved8 = 24
};

inline bool IsPolyAttr(TPxAttr a) { return a >= paPoly1 && a <= paPoly9; }

enum TPxPageAttr : uint8_t {
  ppaNone, ppaPageSingle, ppaPageDouble, ppaCoverSingle, ppaCoverDouble,
  ppaEndPageSingle, ppaEndPageDouble, ppaCoverProduct
};

enum TPxLock : uint8_t { plLockNone, plLockMRZ, plLockRZ, plLockFix };

enum TPxTextAlign : uint8_t { ptaLeft, ptaRight, ptaCenter, ptaBalance };

enum TXferImg : uint8_t { xiMove, xiSwap };

enum TZoomStyle : uint8_t { zsZoomInFix, zsZoomPercent };

// Font style bits of TPxTextInfo.FontStyles.
constexpr uint8_t pfsBold = 1, pfsItalic = 2, pfsUnderline = 4, pfsStrikeOut = 8;

#pragma pack(push, 1)

// string[N] is TShortStr<N> (foundation/stored_strings.h): Len comes from
// files, so read it through ShortStrBytes, which clamps it to N.
using TPxStrObjName = TShortStr<32>;
using TPxStrHint = TShortStr<32>;

// Object text: UTF-16LE code units, Len clamped to 1024 on reading.
struct TPxWStr {
  uint16_t Len;
  char16_t Text[PxMaxWStr];
};

struct TPxDateTime {
  uint16_t Year;
  uint8_t Month;
  uint8_t Day;
  uint8_t Hour;
  uint8_t Minute;
  uint8_t Second;
  uint8_t Spare;
};

struct TPxPageDim {
  TUnit Unit;
  uint8_t Spare[3];
  float Width;
  float Height;
  float Dpi;
};

struct TPxMargins {
  TUnit Unit;
  uint8_t Spare[3];
  float Left;
  float Top;
  float Right;
  float Bottom;
  float Centre;  // centre strip of a spread
  float Band;    // band on each side of the centre strip
};

struct TPxBackground {
  uint8_t Style;
  uint8_t Spare1[3];
  TColor Color1;
  TColor Color2;
  TColor Color3;
  uint8_t Byte16;   // stored and returned, 0
  uint8_t Spare2[3];
  float Single20;   // stored and returned, 1.0
};

struct TPxLineInfo {
  uint8_t Show;  // Boolean
  uint8_t Spare[3];
  TColor Color;
  float Width;   // in the object's point unit
};

struct TPxTextInfo {
  int32_t Version;       // 2
  TShortStr<40> FontName;
  uint8_t Spare[3];
  float FontHeight;      // in the object's point unit
  uint8_t FontStyles;    // pfsBold | pfsItalic | pfsUnderline | pfsStrikeOut
  TPxTextAlign TextAlign;
  float CharScale;       // per cent
  float LineSpacing;     // per cent; pitch = FontHeight * 1.2 * LineSpacing / 100
  TPxWStr Text;
};

// TCurvePoints laid out the same way but without member initialisers, so
// that the records stay trivial: constructing a TPoint at the unaligned
// offset 2 inside a packed record would be undefined.
struct TPxCurvePoint {
  int32_t X;
  int32_t Y;
  operator TPoint() const { return {X, Y}; }
};

struct TPxCurvePoints {
  TPxCurvePoint P1;
  TPxCurvePoint P2;
  TPxCurvePoint P3;
  operator TCurvePoints() const { return {P1, P2, P3}; }
  TPxCurvePoints& operator=(const TCurvePoints& c) {
    P1 = {c.P1.X, c.P1.Y};
    P2 = {c.P2.X, c.P2.Y};
    P3 = {c.P3.X, c.P3.Y};
    return *this;
  }
};

struct TPxEfts {
  uint8_t AutoRetouch;   // 0 off
  uint8_t ColorMode;     // 0 colour, 1 grey, 2 sepia
  TPxCurvePoints Curve;
  int8_t BalanceB;       // signed shifts
  int8_t BalanceG;
  int8_t BalanceR;
  int32_t Value29;       // -1; stored and returned unchanged
  uint8_t Flip;          // 0 none, 1 horizontal, 2 vertical, 3 both
  uint8_t Sharpen;       // 0..2
  uint8_t Spare[3];
};

struct TPxPiPRec {
  int32_t ImgID;         // id in the picture store; -1 = empty
  uint8_t Selected;      // Boolean
  uint8_t Spare1[3];
  TFPoint DimWH;
  float PrevScale;
  TUnit PtUnit;          // unit of the two quads
  uint8_t Spare2[3];
  TFQuad ImgQuad;        // where the whole picture lies
  TFQuad WinQuad;        // the window through which it shows
  TPxEfts Efts;
  uint8_t Spare3[2];
  TPxBitmapHandle Bmp;   // decoded picture, memory only; 0 on disk
  TPxBitmapHandle Msk;   // decoded mask, memory only; 0 on disk
};

struct TPxObjRec {
  TShortStr<32> Tag;
  TPxStrObjName Name;
  TPxStrHint Hint;
  TPxAttr Attr;
  uint8_t Visible;       // Boolean, the layer list's eye flag
  uint8_t Spare1[3];
  int32_t Layer;
  uint8_t Selected;      // Boolean
  TPxLock Lock;
  uint8_t Include_Imgs;  // Boolean, kept by InitObjRec
  TUnit PtUnit;          // unit of every point coordinate of the object
  TFPoint CtrlPt;        // centre of rotation and scaling
  float Angle;           // degrees
  TColor Color;
  // The polygon, also seen as one TFPoly (same bytes) for the geometry
  // routines. PtsCnt comes from files: read it through ObjPtsCount.
  union {
    TFPoly Poly;
    struct {
      int32_t PtsCnt;    // 0..100
      TFPoint Pts[PxMaxPts];
    };
  };
  TPxLineInfo Line;
  TPxTextInfo TextInfo;
  int32_t PiPMax;        // highest used slot, 0..70
  TPxPiPRec PiPs[PxMaxPiPs];
};

struct TPxPageRec {
  TShortStr<32> Tag;
  TPxPageAttr Attr;
  TShortStr<32> Name;
  TShortStr<48> Reserved;
  TPxPageDim Dim;
  TPxMargins Margins;
  TPxBackground Background;
  int32_t ObjCount;      // 0..150; read through PageObjCount
  TPxObjRec Objs[PxMaxObjs];
};

struct TPxDocRec {
  TShortStr<48> Designer;
  TShortStr<48> EMail;
  TShortStr<255> Description;
  TPxDateTime Created;
  TPxDateTime Modified;
  uint8_t Flag1;
  uint8_t Flag2;
  TShortStr<12> Code;
  int32_t SettingsRev;
  uint8_t Spare1[3];
  int32_t CurPage;
  int32_t PageCount;     // 0..100
  uint8_t ProductType;   // row of PxProductTypes
  TShortStr<20> ProductNo;
  TShortStr<80> ProductDesc;
  int32_t ProductWidth;
  int32_t ProductHeight;
  TUnit ProductUnit;
  TShortStr<250> Title;
  TShortStr<104> Vendor;
  TShortStr<80> ProductName;
  TShortStr<20> ProductCode;
  TShortStr<10> ProductOpt;
  int32_t ProductValue;
  uint8_t Reserved[937];
  uint8_t RunTime[42];   // never stored
  TPxPageRec Pages[PxMaxPages];
};

// Photo windows found in a frame picture, in picture coordinates.
struct TPxPiPWindows {
  int32_t Count;         // 0..71
  TFQuad Quads[PxMaxPiPs];
};

#pragma pack(pop)

static_assert(sizeof(TShortStr<32>) == 33);
static_assert(sizeof(TPxWStr) == 2050);
static_assert(sizeof(TPxDateTime) == 8);
static_assert(sizeof(TPxPageDim) == 16);
static_assert(offsetof(TPxPageDim, Width) == 4 && offsetof(TPxPageDim, Dpi) == 12);
static_assert(sizeof(TPxMargins) == 28);
static_assert(offsetof(TPxMargins, Left) == 4 && offsetof(TPxMargins, Centre) == 20 &&
              offsetof(TPxMargins, Band) == 24);
static_assert(sizeof(TPxBackground) == 24);
static_assert(offsetof(TPxBackground, Color1) == 4 && offsetof(TPxBackground, Color3) == 12 &&
              offsetof(TPxBackground, Byte16) == 16 && offsetof(TPxBackground, Single20) == 20);
static_assert(sizeof(TPxLineInfo) == 12);
static_assert(offsetof(TPxLineInfo, Color) == 4 && offsetof(TPxLineInfo, Width) == 8);
static_assert(sizeof(TPxTextInfo) == 2112);
static_assert(offsetof(TPxTextInfo, FontName) == 4 && offsetof(TPxTextInfo, FontHeight) == 48 &&
              offsetof(TPxTextInfo, FontStyles) == 52 && offsetof(TPxTextInfo, TextAlign) == 53 &&
              offsetof(TPxTextInfo, CharScale) == 54 && offsetof(TPxTextInfo, LineSpacing) == 58 &&
              offsetof(TPxTextInfo, Text) == 62);
static_assert(sizeof(TPxCurvePoints) == sizeof(TCurvePoints));
static_assert(sizeof(TPxEfts) == 38);
static_assert(std::is_trivial_v<TPxObjRec> && std::is_trivial_v<TPxPageRec>);
static_assert(offsetof(TPxEfts, Curve) == 2 && offsetof(TPxEfts, BalanceB) == 26 &&
              offsetof(TPxEfts, Value29) == 29 && offsetof(TPxEfts, Flip) == 33 &&
              offsetof(TPxEfts, Sharpen) == 34);
static_assert(sizeof(TPxPiPRec) == 136);
static_assert(offsetof(TPxPiPRec, Selected) == 4 && offsetof(TPxPiPRec, DimWH) == 8 &&
              offsetof(TPxPiPRec, PrevScale) == 16 && offsetof(TPxPiPRec, PtUnit) == 20 &&
              offsetof(TPxPiPRec, ImgQuad) == 24 && offsetof(TPxPiPRec, WinQuad) == 56 &&
              offsetof(TPxPiPRec, Efts) == 88 && offsetof(TPxPiPRec, Bmp) == 128 &&
              offsetof(TPxPiPRec, Msk) == 132);
static_assert(sizeof(TPxObjRec) == 12716);
static_assert(offsetof(TPxObjRec, Name) == 33 && offsetof(TPxObjRec, Hint) == 66 &&
              offsetof(TPxObjRec, Attr) == 99 && offsetof(TPxObjRec, Visible) == 100 &&
              offsetof(TPxObjRec, Layer) == 104 && offsetof(TPxObjRec, Selected) == 108 &&
              offsetof(TPxObjRec, Lock) == 109 && offsetof(TPxObjRec, Include_Imgs) == 110 &&
              offsetof(TPxObjRec, PtUnit) == 111 && offsetof(TPxObjRec, CtrlPt) == 112 &&
              offsetof(TPxObjRec, Angle) == 120 && offsetof(TPxObjRec, Color) == 124 &&
              offsetof(TPxObjRec, PtsCnt) == 128 && offsetof(TPxObjRec, Pts) == 132 &&
              offsetof(TPxObjRec, Line) == 932 && offsetof(TPxObjRec, TextInfo) == 944 &&
              offsetof(TPxObjRec, PiPMax) == 3056 && offsetof(TPxObjRec, PiPs) == 3060);
static_assert(offsetof(TPxObjRec, TextInfo) + offsetof(TPxTextInfo, CharScale) == 998);
static_assert(sizeof(TPxPageRec) == 1907588);
static_assert(offsetof(TPxPageRec, Attr) == 33 && offsetof(TPxPageRec, Name) == 34 &&
              offsetof(TPxPageRec, Reserved) == 67 && offsetof(TPxPageRec, Dim) == 116 &&
              offsetof(TPxPageRec, Margins) == 132 && offsetof(TPxPageRec, Background) == 160 &&
              offsetof(TPxPageRec, ObjCount) == 184 && offsetof(TPxPageRec, Objs) == 188);
static_assert(sizeof(TPxDocRec) == 190760764);
static_assert(offsetof(TPxDocRec, EMail) == 49 && offsetof(TPxDocRec, Description) == 98 &&
              offsetof(TPxDocRec, Created) == 354 && offsetof(TPxDocRec, Modified) == 362 &&
              offsetof(TPxDocRec, Flag1) == 370 && offsetof(TPxDocRec, Flag2) == 371 &&
              offsetof(TPxDocRec, Code) == 372 && offsetof(TPxDocRec, SettingsRev) == 385 &&
              offsetof(TPxDocRec, CurPage) == 392 && offsetof(TPxDocRec, PageCount) == 396 &&
              offsetof(TPxDocRec, ProductType) == 400 && offsetof(TPxDocRec, ProductNo) == 401 &&
              offsetof(TPxDocRec, ProductDesc) == 422 && offsetof(TPxDocRec, ProductWidth) == 503 &&
              offsetof(TPxDocRec, ProductHeight) == 507 && offsetof(TPxDocRec, ProductUnit) == 511 &&
              offsetof(TPxDocRec, Title) == 512 && offsetof(TPxDocRec, Vendor) == 763 &&
              offsetof(TPxDocRec, ProductName) == 868 && offsetof(TPxDocRec, ProductCode) == 949 &&
              offsetof(TPxDocRec, ProductOpt) == 970 && offsetof(TPxDocRec, ProductValue) == 981 &&
              offsetof(TPxDocRec, Reserved) == 985 && offsetof(TPxDocRec, RunTime) == 1922 &&
              offsetof(TPxDocRec, Pages) == 1964);
static_assert(sizeof(TPxPiPWindows) == 2276);

// The pieces of the document header that the document file stores:
// bytes 0..388 (settings) and 400..1921 (product and title, then the block
// from Vendor on that the editor reads and writes as one).
constexpr size_t PxDocHeaderSize = 1964;
constexpr size_t PxDocSettingsOffset = 0;
constexpr size_t PxDocSettingsSize = 389;
constexpr size_t PxDocInfoOffset = 400;
constexpr size_t PxDocInfoSize = 363;
constexpr size_t PxDocVendorOffset = 763;
constexpr size_t PxDocVendorSize = 1159;
static_assert(PxDocInfoOffset + PxDocInfoSize == PxDocVendorOffset);
static_assert(PxDocVendorOffset + PxDocVendorSize == offsetof(TPxDocRec, RunTime));

inline uint8_t* PxDocHeaderBytes(TPxDocRec& doc) { return reinterpret_cast<uint8_t*>(&doc); }
inline const uint8_t* PxDocHeaderBytes(const TPxDocRec& doc) {
  return reinterpret_cast<const uint8_t*>(&doc);
}

// ---- string[N] and TPxWStr ------------------------------------------------

// The stored bytes (code page 949), length clamped to N.
template <int N>
inline std::string_view ShortStrBytes(const TShortStr<N>& s) {
  return std::string_view(s.Data, s.Len > N ? size_t(N) : size_t(s.Len));
}

// Stores raw bytes, cut to N; the unused tail is zeroed.
template <int N>
inline void SetShortStrBytes(TShortStr<N>& s, std::string_view bytes) {
  size_t n = bytes.size() > size_t(N) ? size_t(N) : bytes.size();
  s.Len = uint8_t(n);
  for (size_t i = 0; i < size_t(N); ++i) s.Data[i] = i < n ? bytes[i] : '\0';
}

// Length of the longest prefix of CP949 bytes, at most maxBytes long, that
// does not split a double-byte character.
size_t Cp949CutLength(std::string_view ansi, size_t maxBytes);

// The text as UTF-8, and stored from UTF-8 (cut on a character boundary).
template <int N>
inline std::string ShortStrText(const TShortStr<N>& s) {
  return Cp949ToUtf8(ShortStrBytes(s));
}
template <int N>
inline void SetShortStrText(TShortStr<N>& s, std::string_view utf8) {
  std::string ansi = Utf8ToCp949(utf8);
  SetShortStrBytes(s, std::string_view(ansi).substr(0, Cp949CutLength(ansi, N)));
}

inline int32_t PxWStrLength(const TPxWStr& w) { return w.Len > PxMaxWStr ? PxMaxWStr : w.Len; }
std::u16string PxWStrToU16(const TPxWStr& w);
std::string PxWStrToStr(const TPxWStr& w);  // UTF-8

// Clears all 2,050 bytes, then stores the UTF-16 form; text beyond 1,024 code
// units is cut before a character that would be split (surrogate pair).
TPxWStr StrToPxWStr(std::string_view utf8);
TPxWStr StrToPxWStr(std::u16string_view text);
void SetPxWStr(TPxWStr& w, std::u16string_view text);
// Text of an older layout's string[N]: one code unit per byte value.
TPxWStr ShortStrToPxWStr(std::string_view bytes);

// ---- clamped counts -------------------------------------------------------

inline int32_t ClampCount(int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }
inline int32_t PageObjCount(const TPxPageRec& p) { return ClampCount(p.ObjCount, PxMaxObjs); }
inline int32_t ObjPtsCount(const TPxObjRec& o) { return ClampCount(o.PtsCnt, PxMaxPts); }
inline int32_t ObjPiPMax(const TPxObjRec& o) { return ClampCount(o.PiPMax, PxMaxPiPIndex); }
inline int32_t DocPageCount(const TPxDocRec& d) { return ClampCount(d.PageCount, PxMaxPages); }

// ---- defaults -------------------------------------------------------------

constexpr float PxFitFactor = 1.04f;     // FitPiPImage: 4 % beyond covering
constexpr float PxDefaultDpi = 300.0f;   // rulers and picture insertion
constexpr TColor PxWinOutlineColor = 0x004CCB8B;  // photo window, RGB 139,203,76
constexpr TColor PxImgOutlineColor = 0x00FF845A;  // placement, RGB 90,132,255
constexpr TColor PxNoColor = 0xFF000000;

constexpr TPxPageDim PxDefPageDim = {unInch, {0, 0, 0}, 6.0f, 4.0f, 300.0f};
constexpr TPxMargins PxDefMargins = {unmm, {0, 0, 0}, 3.0f, 3.0f, 3.0f, 3.0f, 11.0f, 7.0f};
constexpr TPxBackground PxDefBackground = {1, {0, 0, 0}, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                           0, {0, 0, 0}, 1.0f};
constexpr TPxEfts PxDefEfts = {0, 0, {{0, 0}, {128, 128}, {255, 255}}, 0, 0, 0, -1, 0, 0,
                               {0, 0, 0}};

// Designer line and contact address written by InitDocRec (build settings).
extern const char* const PxDefDesigner;
extern const char* const PxDefEMail;

TPxMargins MakePxMargins(TUnit unit, float left, float top, float right, float bottom,
                         float centre, float band);
// Style and the three colours; the two stored-and-returned fields at defaults.
TPxBackground MakePxBackground(uint8_t style, TColor c1, TColor c2, TColor c3);

// ---- tables ---------------------------------------------------------------

constexpr int PxPlaceholderCount = 12;
extern const char* const PxPlaceholderTexts[PxPlaceholderCount];  // UTF-8

constexpr int PxMaskNameCount = 18;
extern const char* const PxMaskNames[PxMaskNameCount];  // resources of type "MASK"

struct TAttrRec {
  TPxAttr Attr;
  const char* ShortName;
  const char* Text;
  const char* DisplayName;
};
constexpr int PxAttrRecCount = 17;
extern const TAttrRec PxAttrRecs[PxAttrRecCount];
// The row of Attr; row 0 when none matches.
const TAttrRec& GetAttrRec(TPxAttr attr);

struct TShapeRec {
  uint8_t Code;
  const char* Name;
};
constexpr int PxShapeRecCount = 10;
extern const TShapeRec PxShapeRecs[PxShapeRecCount];

struct TPxProductType {
  uint8_t Type;
  const char* Name;   // session name, at most 7 characters
  int32_t TextNo;     // language text naming the product
};
constexpr int PxProductTypeCount = 70;
constexpr uint8_t PxProductUnknown = 66;
extern const TPxProductType PxProductTypes[PxProductTypeCount];
// "CloseWn" when no row has that type.
std::string ProductTypeName(uint8_t type);

// What is being dragged onto the page editor: filled by the drag sources,
// read by the drop dispatcher. Not a file record. The picture is shared with
// the drag component that shows it.
struct TDragInfo {
  TControl* Source = nullptr;      // the control the drag started from
  std::string Kind;                // one of the kind words ("Img", "Doc", ...)
  std::string Text;                // name text
  std::vector<std::string> Items;  // file names, URLs or item values
  int32_t Value = 0;
  std::shared_ptr<TBitmap32> Picture;
};
// Sets the kind word and the value; source, name, items and picture stay.
void SetDragInfo(TDragInfo& info, const std::string& kind, int32_t value);

// ---- initialisation ------------------------------------------------------

// Clears all bytes, sets the header defaults (Created/Modified = now) and
// initialises every page (InitPageRec full).
void InitDocRec(TPxDocRec& doc);
// Every byte zero, then every page initialised (InitPageRec full): no
// header defaults, unlike InitDocRec.
void ClearDocRec(TPxDocRec& doc);
// Full: Tag, Attr, Name, Dim, Margins, Background to the defaults. Always:
// ObjCount 0 and InitObjRec(full) on all 150 objects.
void InitPageRec(TPxPageRec& page, bool full);
// Full: every field to its default except Include_Imgs. Always: PiPMax 0 and
// all 71 slots to their defaults (ImgID -1, no bitmaps). Does not free bitmaps.
void InitObjRec(TPxObjRec& obj, bool full);
void InitPiPRec(TPxPiPRec& pip);

TPxPageRec* NewPageBuf();           // not initialised
void FreePageBuf(TPxPageRec*& page);

TPxDateTime DateTimeToPxTime(TDateTime dt);
TDateTime PxNow();  // local time

// A page record as the document file holds it: the same bytes with every
// slot's Bmp and Msk zero (on writing) or empty (on reading).
void WritePageRecBytes(const TPxPageRec& page, uint8_t* dst);
void ReadPageRecBytes(const uint8_t* src, TPxPageRec& page);

// ---- global buffers (valid between InitializeDocRecords and Finalize) ----

// Joins the worker of InitializeDocRecordsLater, if one runs, and publishes
// its blocks; nothing else (no records are made when none were asked for).
void JoinDocRecords();

// A record block's pointer. Every use goes through Get, which joins the
// start-up worker while the block is not published yet, so no reader sees
// the block half filled or null because the worker has not finished.
template <class T>
class TDocRecordPtr {
public:
  constexpr TDocRecordPtr() = default;
  TDocRecordPtr(const TDocRecordPtr&) = delete;
  TDocRecordPtr& operator=(const TDocRecordPtr&) = delete;
  TDocRecordPtr& operator=(T* p) {
    P.store(p, std::memory_order_release);
    return *this;
  }
  T* Get() const {
    T* p = P.load(std::memory_order_acquire);
    if (!p) [[unlikely]] {
      JoinDocRecords();
      p = P.load(std::memory_order_acquire);
    }
    return p;
  }
  operator T*() const { return Get(); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  // The pointer as it stands, without joining.
  T* Published() const { return P.load(std::memory_order_acquire); }

private:
  std::atomic<T*> P{nullptr};
};

extern TDocRecordPtr<TPxDocRec> PxDoc;     // current document
extern TDocRecordPtr<TPxDocRec> PxTplDoc;  // template document
// Heap blocks like the documents (the records are too large for static
// initialisation to stay free of work).
extern TDocRecordPtr<TPxPageRec> PxPageBuf;
extern TDocRecordPtr<TPxPageRec> PxObjTplPage;  // object templates of the "OBJ" template text
extern TDocRecordPtr<TPxPageRec> PxLayoutPage;  // layout page applied to the current page
extern bool SkipTextChange;
extern TPxPiPWindows PxPiPWindows;  // trivially zero  // work record for inserting frame pictures
extern const TFPoly PxEmptyFPoly;

// Allocates and initialises the document buffers and the static pages, sets
// the host parameter block's defaults. Idempotent; joins the worker of
// InitializeDocRecordsLater.
void InitializeDocRecords();
// The same, with the record blocks made and filled on a worker: the patterns
// and the host parameter block are set at once; the blocks are published by
// the first use of any of the pointers above (or InitializeDocRecords).
void InitializeDocRecordsLater();
bool DocRecordsPending();  // a worker runs or waits to be joined
// The record blocks are mappings of one shared record image where the system
// offers memory files (see doc_records.cpp); with false, blocks made from now
// on are filled in full instead. True: the block is such a mapping.
void SetDocRecordImageAllowed(bool allowed);
bool DocRecordBlockShared(const void* block);

// Which parts of a record block may differ from the record image, as the
// block stands now: the pages written since it was mapped. For a block not
// mapped from the image, every part. Lets a pass that only acts on
// non-default records skip the rest without reading (and mapping) it.
class TRecordChanges {
public:
  TRecordChanges(const void* block, size_t size);
  // [p, p + n) lies in the block.
  bool Any(const void* p, size_t n) const;

private:
  const uint8_t* First = nullptr;  // start of the first page
  std::vector<uint8_t> Written;    // per page, 1 = may differ
  bool All = true;
};
// Frees the cached pictures of both documents and the static pages, and the
// document buffers.
void FinalizeDocRecords();
