#include "document/doc_records.h"

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/doc_patterns.h"
#include "foundation/host_params.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

const char* const PxDefDesigner = "Designer : Quillfen Design Team";
const char* const PxDefEMail = "design@quillfen.example";

TDocRecordPtr<TPxDocRec> PxDoc;
TDocRecordPtr<TPxDocRec> PxTplDoc;
TDocRecordPtr<TPxPageRec> PxPageBuf;
TDocRecordPtr<TPxPageRec> PxObjTplPage;
TDocRecordPtr<TPxPageRec> PxLayoutPage;
bool SkipTextChange = false;
TPxPiPWindows PxPiPWindows;
const TFPoly PxEmptyFPoly = {};

const char* const PxPlaceholderTexts[PxPlaceholderCount] = {
    "Text here",         "글씨를 넣어",  "글씨를 입력", "글자를 입력",
    "텍스트를 넣어",     "텍스트를 입력", "여기에 글씨를 입력해 주세요",
    "프롤로그 내용을",   "제목을 넣어",  "제목을 입력", "내용을 넣어",
    "내용을 입력"};

const char* const PxMaskNames[PxMaskNameCount] = {
    "Mask001", "Mask002", "Mask003", "Mask004", "Mask009", "Mask010",
    "Mask011", "Mask012", "Mask013", "Mask014", "Mask015", "Mask016",
    "Mask017", "Mask018", "Mask019", "Mask020", "Mask021", "Mask022"};

const TAttrRec PxAttrRecs[PxAttrRecCount] = {
    {paNone, "None", "", "None"},       {paPoly1, "Poly", "", "Polygon"},
    {paPoly2, "Poly", "", "Polygon"},   {paPoly3, "Poly", "", "Polygon"},
    {paPoly4, "Poly", "", "Polygon"},   {paPoly5, "Poly", "", "Polygon"},
    {paPoly6, "Poly", "", "Polygon"},   {paPoly7, "Poly", "", "Polygon"},
    {paPoly8, "Poly", "", "Polygon"},   {paPoly9, "Poly", "", "Polygon"},
    {paText, "Poly", "", "Text"},       {paImgS, "ImgS", "", "Image"},
    {paImgM, "ImgM", "", "Frame"},      {paIDPhoto, "IDPhoto", "", "IDPhoto"},
    {paImgC, "ImgC", "", "ClipArt"},    {paPage, "Page", "", "Page"},
    {paImgB, "Back", "", "BackGround"}};

const TShapeRec PxShapeRecs[PxShapeRecCount] = {
    {0, "None"},    {1, "Rect"},    {2, "RRect"}, {3, "SRect"},    {4, "Triangle"},
    {5, "LBlock"},  {6, "Polygon"}, {7, "Star"},  {8, "HelpRect"}, {9, "HelpCircle"}};

const TPxProductType PxProductTypes[PxProductTypeCount] = {
    {0, "AlbumCS", 621},  {1, "AlbumMC", 622},  {2, "AlbumPA", 623},  {3, "AlbumMN", 624},
    {4, "RScreen", 625},  {5, "PhBoard", 626},  {6, "Calndar", 627},  {7, "PhFancy", 628},
    {8, "IDPhoto", 629},  {9, "PhLarge", 630},  {10, "PhPhoto", 631}, {11, "PPuzzle", 632},
    {12, "UVPrint", 633}, {13, "PhFrame", 634}, {14, "BBBoard", 635}, {15, "PhStand", 636},
    {16, "PhTable", 637}, {17, "Greetng", 638}, {18, "Package", 639}, {19, "BbyCard", 640},
    {20, "PmStand", 641}, {21, "PSnapPr", 642}, {22, "MugCups", 643}, {23, "TShirts", 644},
    {24, "Shuffle", 645}, {25, "SprngPB", 646}, {26, "PhLargF", 647}, {27, "UVPrinF", 648},
    {28, "FlaaniM", 649}, {29, "MetalAc", 650}, {30, "CharPtb", 651}, {31, "CharCal", 652},
    {32, "PhTmplt", 653}, {33, "RingCal", 654},
    {34, "Reser07", 655}, {35, "Reser08", 655}, {36, "Reser09", 655}, {37, "Reser10", 655},
    {38, "Resrv11", 649}, {39, "Reser12", 650}, {40, "Reser13", 651}, {41, "Reser14", 652},
    {42, "Reser15", 653}, {43, "Reser16", 654},
    {44, "Reser17", 655}, {45, "Reser18", 655}, {46, "Reser19", 655}, {47, "Reser20", 655},
    {48, "Resrv21", 649}, {49, "Reser22", 650}, {50, "Reser23", 651}, {51, "Reser24", 652},
    {52, "Reser25", 653}, {53, "Reser26", 654},
    {54, "Reser27", 655}, {55, "Reser28", 655}, {56, "Reser29", 655}, {57, "Reser30", 655},
    {58, "Resrv31", 649}, {59, "Reser32", 650}, {60, "Reser33", 651}, {61, "Reser34", 652},
    {62, "Reser35", 653}, {63, "Reser36", 654},
    {64, "Reser37", 655},
    {65, "IntrWeb", 656}, {66, "UnKnown", 657}, {67, "NewDocu", 658}, {68, "OpenDoc", 659},
    {69, "CloseWn", 660}};

// ---- text conversions -----------------------------------------------------

size_t Cp949CutLength(std::string_view ansi, size_t maxBytes) {
  size_t i = 0;
  while (i < ansi.size()) {
    uint8_t c = uint8_t(ansi[i]);
    size_t len = (c >= 0x81 && c <= 0xFE && i + 1 < ansi.size()) ? 2 : 1;
    if (i + len > maxBytes) break;
    i += len;
  }
  return i;
}

std::u16string PxWStrToU16(const TPxWStr& w) {
  return std::u16string(w.Text, size_t(PxWStrLength(w)));
}

std::string PxWStrToStr(const TPxWStr& w) { return Utf16ToUtf8(PxWStrToU16(w)); }

void SetPxWStr(TPxWStr& w, std::u16string_view text) {
  std::memset(static_cast<void*>(&w), 0, sizeof(w));
  size_t n = text.size() > size_t(PxMaxWStr) ? size_t(PxMaxWStr) : text.size();
  // Never keep half of a surrogate pair at the cut.
  if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  for (size_t i = 0; i < n; ++i) w.Text[i] = text[i];
  w.Len = uint16_t(n);
}

TPxWStr StrToPxWStr(std::u16string_view text) {
  TPxWStr w;
  SetPxWStr(w, text);
  return w;
}

TPxWStr StrToPxWStr(std::string_view utf8) { return StrToPxWStr(std::u16string_view(Utf8ToUtf16(utf8))); }

TPxWStr ShortStrToPxWStr(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size());
  for (char c : bytes) units.push_back(char16_t(uint8_t(c)));
  return StrToPxWStr(std::u16string_view(units));
}

// ---- defaults and small records ------------------------------------------

TPxMargins MakePxMargins(TUnit unit, float left, float top, float right, float bottom,
                         float centre, float band) {
  TPxMargins m = PxDefMargins;
  m.Unit = unit;
  m.Left = left;
  m.Top = top;
  m.Right = right;
  m.Bottom = bottom;
  m.Centre = centre;
  m.Band = band;
  return m;
}

TPxBackground MakePxBackground(uint8_t style, TColor c1, TColor c2, TColor c3) {
  TPxBackground b = PxDefBackground;
  b.Style = style;
  b.Color1 = c1;
  b.Color2 = c2;
  b.Color3 = c3;
  return b;
}

const TAttrRec& GetAttrRec(TPxAttr attr) {
  for (const TAttrRec& row : PxAttrRecs)
    if (row.Attr == attr) return row;
  return PxAttrRecs[0];
}

std::string ProductTypeName(uint8_t type) {
  for (const TPxProductType& row : PxProductTypes)
    if (row.Type == type) return row.Name;
  return "CloseWn";
}

void SetDragInfo(TDragInfo& info, const std::string& kind, int32_t value) {
  info.Kind = kind;
  info.Value = value;
}

TPxDateTime DateTimeToPxTime(TDateTime dt) {
  TPxDateTime t{};
  if (!std::isfinite(dt) || dt < -693593.0 || dt > 2958466.0) return t;  // years 1..9999
  double dayPart = std::trunc(dt);
  int64_t ms = std::llround(std::fabs(dt - dayPart) * 86400000.0);
  int64_t days = int64_t(dayPart);
  if (ms >= 86400000) { ms -= 86400000; ++days; }
  // Civil date from days since 1970-01-01 (1899-12-30 is 25569 days before).
  int64_t z = days - 25569 + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  t.Year = uint16_t(y);
  t.Month = uint8_t(m);
  t.Day = uint8_t(d);
  int64_t secs = ms / 1000;
  t.Hour = uint8_t(secs / 3600);
  t.Minute = uint8_t(secs / 60 % 60);
  t.Second = uint8_t(secs % 60);
  return t;
}

TDateTime PxNow() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  time_t secs = tv.tv_sec;
  tm local{};
  localtime_r(&secs, &local);
  double unixLocal = double(secs) + double(local.tm_gmtoff) + tv.tv_usec / 1e6;
  return unixLocal / 86400.0 + 25569.0;
}

// ---- initialisation ------------------------------------------------------

namespace {

// Prototype records built once; initialising copies them, which keeps the
// start-up of two 190 MB documents short.
struct TProto {
  TPxPiPRec PiP;
  TPxObjRec Obj;
  TPxPageRec* Page = nullptr;
};
TProto* GProto = nullptr;

void BuildPiPDefaults(TPxPiPRec& p) {
  std::memset(static_cast<void*>(&p), 0, sizeof(p));
  p.ImgID = -1;
  p.DimWH = {1.0f, 1.0f};
  p.PrevScale = 0.25f;
  p.PtUnit = unInch;
  p.ImgQuad = {{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}};
  p.WinQuad = p.ImgQuad;
  p.Efts = PxDefEfts;
}

void BuildObjDefaults(TPxObjRec& o) {
  std::memset(static_cast<void*>(&o), 0, sizeof(o));
  SetShortStrBytes(o.Hint, "Obj");
  o.Attr = paNone;
  o.Lock = plLockNone;
  o.PtUnit = unInch;
  o.Color = 0xFFFFFF;
  o.Line.Width = 0.1f;
  o.TextInfo.Version = 2;
  SetShortStrBytes(o.TextInfo.FontName, "Arial");
  o.TextInfo.FontHeight = 20.0f;
  o.TextInfo.TextAlign = ptaLeft;
  o.TextInfo.CharScale = 100.0f;
  o.TextInfo.LineSpacing = 100.0f;
  for (TPxPiPRec& p : o.PiPs) p = GProto->PiP;
}

void SetPageHeaderDefaults(TPxPageRec& p) {
  SetShortStrBytes(p.Tag, "Page");
  p.Attr = ppaPageSingle;
  SetShortStrBytes(p.Name, "NoName");
  p.Dim = PxDefPageDim;
  p.Margins = PxDefMargins;
  p.Background = PxDefBackground;
}

void EnsureProto() {
  if (GProto) return;
  GProto = new TProto();
  BuildPiPDefaults(GProto->PiP);
  BuildObjDefaults(GProto->Obj);
  GProto->Page = NewPageBuf();
  std::memset(static_cast<void*>(GProto->Page), 0, sizeof(TPxPageRec));
  SetPageHeaderDefaults(*GProto->Page);
  for (TPxObjRec& o : GProto->Page->Objs) o = GProto->Obj;
}

}  // namespace

void InitPiPRec(TPxPiPRec& pip) {
  EnsureProto();
  pip = GProto->PiP;
}

// Records already at their defaults are not written, so that the pages of a
// record block that only hold defaults stay shared (see MapImageBlock).
void InitObjRec(TPxObjRec& obj, bool full) {
  EnsureProto();
  const auto* proto = reinterpret_cast<const uint8_t*>(&GProto->Obj);
  auto* bytes = reinterpret_cast<uint8_t*>(&obj);
  if (full) {
    constexpr size_t keep = offsetof(TPxObjRec, Include_Imgs);
    if (std::memcmp(bytes, proto, keep) == 0 &&
        std::memcmp(bytes + keep + 1, proto + keep + 1, sizeof(TPxObjRec) - keep - 1) == 0)
      return;
    uint8_t includeImgs = obj.Include_Imgs;
    std::memcpy(&obj, &GProto->Obj, sizeof(TPxObjRec));
    obj.Include_Imgs = includeImgs;
  } else {
    if (obj.PiPMax != 0) obj.PiPMax = 0;
    if (std::memcmp(obj.PiPs, GProto->Obj.PiPs, sizeof(obj.PiPs)) != 0)
      std::memcpy(obj.PiPs, GProto->Obj.PiPs, sizeof(obj.PiPs));
  }
}

void InitPageRec(TPxPageRec& page, bool full) {
  EnsureProto();
  if (full) {
    const TPxPageRec& proto = *GProto->Page;
    constexpr size_t dim = offsetof(TPxPageRec, Dim), count = offsetof(TPxPageRec, ObjCount);
    if (std::memcmp(&page, &proto, offsetof(TPxPageRec, Reserved)) != 0 ||
        std::memcmp(&page.Dim, &proto.Dim, count - dim) != 0)
      SetPageHeaderDefaults(page);
  }
  if (page.ObjCount != 0) page.ObjCount = 0;
  for (TPxObjRec& o : page.Objs) InitObjRec(o, true);
}

namespace {
bool ResetImageBlock(void* block, size_t size);
}  // namespace

void InitDocRec(TPxDocRec& doc) {
  EnsureProto();
  // A block mapped from the record image gets its pages back from the image
  // (the same bytes the copy below writes); only the header is written.
  const bool reset = ResetImageBlock(&doc, sizeof(TPxDocRec));
  std::memset(static_cast<void*>(&doc), 0, PxDocHeaderSize);
  SetShortStrBytes(doc.Designer, PxDefDesigner);
  SetShortStrBytes(doc.EMail, PxDefEMail);
  SetShortStrBytes(doc.Description, "ObjViewer Document");
  doc.Created = DateTimeToPxTime(PxNow());
  doc.Modified = doc.Created;
  doc.Flag1 = 1;
  doc.Flag2 = 1;
  doc.SettingsRev = 5;
  doc.CurPage = 0;
  doc.PageCount = 1;
  doc.ProductType = PxProductUnknown;
  SetShortStrBytes(doc.ProductNo, "0000");
  SetShortStrBytes(doc.ProductDesc, "UnDefined");
  doc.ProductWidth = 6;
  doc.ProductHeight = 4;
  doc.ProductUnit = unInch;
  SetShortStrBytes(doc.Title, "noname.qfd");
  SetShortStrBytes(doc.Vendor, "No Vendor");
  if (reset) return;
  // A cleared page with every object at its defaults is the prototype page
  // (Include_Imgs 0 after the clear), so the copy is exact.
  for (TPxPageRec& p : doc.Pages) std::memcpy(&p, GProto->Page, sizeof(TPxPageRec));
}

void ClearDocRec(TPxDocRec& doc) {
  EnsureProto();
  const bool reset = ResetImageBlock(&doc, sizeof(TPxDocRec));
  std::memset(static_cast<void*>(&doc), 0, PxDocHeaderSize);
  if (!reset)
    for (TPxPageRec& p : doc.Pages) std::memcpy(&p, GProto->Page, sizeof(TPxPageRec));
}

namespace {

// The record blocks are large and touched in full at once. On 2 MB pages
// (transparent huge pages, where the system offers them) that costs a few
// hundred page faults instead of ~100,000, which dominates start-up time.
constexpr size_t HugePage = size_t(2) << 20;

size_t BlockLength(size_t size) { return (size + HugePage - 1) & ~(HugePage - 1); }

void* AllocBlock(size_t size) {
  size_t len = BlockLength(size);
  void* raw = mmap(nullptr, len + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = (start + HugePage - 1) & ~uintptr_t(HugePage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  size_t tail = (start + len + HugePage) - (aligned + len);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + len), tail);
  madvise(reinterpret_cast<void*>(aligned), len, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

// The record image: a document's bytes as the blocks start out (header
// zero, then the prototype page a hundred times) in a memory file. The
// record blocks are private copy-on-write mappings of it, placed so that
// their pages lie on the image's pages: the bytes they read are those of a
// full fill, a page that is only read costs no memory of its own, and a
// block is made without touching it. Written with pwrite, so building it
// maps nothing into the process either.
constexpr size_t MemPage = 4096;
size_t MemPageRound(size_t n) { return (n + MemPage - 1) & ~(MemPage - 1); }

struct TImageBlock {
  uint8_t* Base;  // start of the mapping, on a page boundary
  size_t Length;
};
std::mutex GImageLock;  // the image and its blocks
int GImageFd = -1;
size_t GImageLength = 0;
std::vector<TImageBlock> GImageBlocks;
bool GImageAllowed = true;

// Caller holds GImageLock.
bool MakeRecordImageLocked() {
  if (GImageFd >= 0) return true;
  if (!GImageAllowed) return false;
  int fd = memfd_create("brevano-records", MFD_CLOEXEC);
  if (fd < 0) return false;
  const size_t length = MemPageRound(sizeof(TPxDocRec));
  bool ok = ftruncate(fd, off_t(length)) == 0;
  const auto* src = reinterpret_cast<const uint8_t*>(GProto->Page);
  for (int32_t i = 0; ok && i < PxMaxPages; ++i) {
    size_t done = 0;
    const off_t at = off_t(offsetof(TPxDocRec, Pages) + size_t(i) * sizeof(TPxPageRec));
    while (ok && done < sizeof(TPxPageRec)) {
      const ssize_t n = pwrite(fd, src + done, sizeof(TPxPageRec) - done, at + off_t(done));
      if (n > 0) done += size_t(n);
      else ok = n < 0 && errno == EINTR;
    }
  }
  if (!ok) {
    close(fd);
    GImageAllowed = false;  // no second try on every block
    return false;
  }
  GImageFd = fd;
  GImageLength = length;
  return true;
}

// A block of size bytes whose first page record lies on the image's first
// page (prefix = the block's bytes before it, at most the document header,
// which reads as zero); null when there is no image.
void* MapImageBlock(size_t prefix, size_t size) {
  std::lock_guard<std::mutex> hold(GImageLock);
  const size_t at = offsetof(TPxDocRec, Pages) - prefix;
  if (!MakeRecordImageLocked() || at + size > GImageLength) return nullptr;
  const size_t length = MemPageRound(at + size);
  void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, GImageFd, 0);
  if (base == MAP_FAILED) return nullptr;
  GImageBlocks.push_back({static_cast<uint8_t*>(base), length});
  return static_cast<uint8_t*>(base) + at;
}

std::vector<TImageBlock>::iterator FindImageBlockLocked(const void* block) {
  auto* p = static_cast<const uint8_t*>(block);
  for (auto it = GImageBlocks.begin(); it != GImageBlocks.end(); ++it)
    if (p >= it->Base && p < it->Base + MemPage) return it;
  return GImageBlocks.end();
}

// Drops what was written to a whole image block mapped at offset 0, so that
// it reads as the image again. False for any other block.
bool ResetImageBlock(void* block, size_t size) {
  std::lock_guard<std::mutex> hold(GImageLock);
  auto it = FindImageBlockLocked(block);
  if (it == GImageBlocks.end() || it->Base != block || MemPageRound(size) != it->Length) return false;
  return madvise(it->Base, it->Length, MADV_DONTNEED) == 0;
}

void FreeBlock(void* block, size_t size) {
  if (!block) return;
  {
    std::lock_guard<std::mutex> hold(GImageLock);
    auto it = FindImageBlockLocked(block);
    if (it != GImageBlocks.end()) {
      munmap(it->Base, it->Length);
      GImageBlocks.erase(it);
      if (GImageBlocks.empty() && GImageFd >= 0) {
        close(GImageFd);
        GImageFd = -1;
        GImageLength = 0;
      }
      return;
    }
  }
  munmap(block, BlockLength(size));
}

}  // namespace

TRecordChanges::TRecordChanges(const void* block, size_t size) {
  std::lock_guard<std::mutex> hold(GImageLock);
  if (!block || FindImageBlockLocked(block) == GImageBlocks.end()) return;
  const uintptr_t from = reinterpret_cast<uintptr_t>(block) & ~uintptr_t(MemPage - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(block) + size;
  const size_t pages = (to - from + MemPage - 1) / MemPage;
  // One entry per page: bit 63 present, 62 swapped, 61 a page of the file.
  std::vector<uint64_t> entries(pages);
  const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  const size_t want = pages * sizeof(uint64_t);
  size_t got = 0;
  while (got < want) {
    const ssize_t n = pread(fd, reinterpret_cast<uint8_t*>(entries.data()) + got, want - got,
                            off_t(from / MemPage * sizeof(uint64_t) + got));
    if (n > 0) got += size_t(n);
    else if (n == 0 || errno != EINTR) break;
  }
  close(fd);
  if (got < want) return;
  Written.resize(pages);
  for (size_t i = 0; i < pages; ++i) {
    const uint64_t e = entries[i];
    const bool present = e >> 63 & 1, swapped = e >> 62 & 1, file = e >> 61 & 1;
    Written[i] = swapped || (present && !file);
  }
  First = reinterpret_cast<const uint8_t*>(from);
  All = false;
}

bool TRecordChanges::Any(const void* p, size_t n) const {
  if (All) return true;
  const size_t a = size_t(static_cast<const uint8_t*>(p) - First) / MemPage;
  const size_t b = (size_t(static_cast<const uint8_t*>(p) - First) + (n ? n - 1 : 0)) / MemPage;
  for (size_t i = a; i <= b && i < Written.size(); ++i)
    if (Written[i]) return true;
  return false;
}

void SetDocRecordImageAllowed(bool allowed) {
  std::lock_guard<std::mutex> hold(GImageLock);
  GImageAllowed = allowed;
}

bool DocRecordBlockShared(const void* block) {
  std::lock_guard<std::mutex> hold(GImageLock);
  return FindImageBlockLocked(block) != GImageBlocks.end();
}

TPxPageRec* NewPageBuf() { return static_cast<TPxPageRec*>(AllocBlock(sizeof(TPxPageRec))); }

void FreePageBuf(TPxPageRec*& page) {
  FreeBlock(page, sizeof(TPxPageRec));
  page = nullptr;
}

void WritePageRecBytes(const TPxPageRec& page, uint8_t* dst) {
  std::memcpy(dst, &page, sizeof(TPxPageRec));
  for (size_t o = 0; o < size_t(PxMaxObjs); ++o)
    for (size_t s = 0; s < size_t(PxMaxPiPs); ++s) {
      size_t at = offsetof(TPxPageRec, Objs) + o * sizeof(TPxObjRec) + offsetof(TPxObjRec, PiPs) +
                  s * sizeof(TPxPiPRec) + offsetof(TPxPiPRec, Bmp);
      std::memset(dst + at, 0, 8);
    }
}

void ReadPageRecBytes(const uint8_t* src, TPxPageRec& page) {
  std::memcpy(&page, src, sizeof(TPxPageRec));
  for (TPxObjRec& o : page.Objs)
    for (TPxPiPRec& p : o.PiPs) {
      p.Bmp = 0;
      p.Msk = 0;
    }
}

namespace {

struct TRecordBlocks {
  TPxDocRec* Doc = nullptr;
  TPxDocRec* TplDoc = nullptr;
  TPxPageRec* PageBuf = nullptr;
  TPxPageRec* ObjTplPage = nullptr;
  TPxPageRec* LayoutPage = nullptr;
  TPxPageUndo* Undo = nullptr;
};

// Fresh blocks are zero, so only the defaults are written. Reads the
// prototypes and nothing else of the globals: safe on a worker.
void FreeRecordBlocks(TRecordBlocks& b) {
  for (void* block : {static_cast<void*>(b.Doc), static_cast<void*>(b.TplDoc)})
    if (block) FreeBlock(block, sizeof(TPxDocRec));
  for (TPxPageRec* page : {b.PageBuf, b.ObjTplPage, b.LayoutPage})
    if (page) FreePageBuf(page);
  if (b.Undo) FreeBlock(b.Undo, sizeof(TPxPageUndo));
  b = {};
}

// The blocks as mappings of the record image: only the documents' headers
// are written.
bool MapRecordBlocks(TRecordBlocks& b) {
  constexpr size_t DocPrefix = offsetof(TPxDocRec, Pages);
  constexpr size_t UndoPrefix = offsetof(TPxPageUndo, Scratch);
  static_assert(sizeof(TPxPageUndo) == UndoPrefix + 4 * sizeof(TPxPageRec) &&
                offsetof(TPxPageUndo, Ring) == UndoPrefix + sizeof(TPxPageRec));
  b.Doc = static_cast<TPxDocRec*>(MapImageBlock(DocPrefix, sizeof(TPxDocRec)));
  b.TplDoc = static_cast<TPxDocRec*>(MapImageBlock(DocPrefix, sizeof(TPxDocRec)));
  b.PageBuf = static_cast<TPxPageRec*>(MapImageBlock(0, sizeof(TPxPageRec)));
  b.ObjTplPage = static_cast<TPxPageRec*>(MapImageBlock(0, sizeof(TPxPageRec)));
  b.LayoutPage = static_cast<TPxPageRec*>(MapImageBlock(0, sizeof(TPxPageRec)));
  b.Undo = static_cast<TPxPageUndo*>(MapImageBlock(UndoPrefix, sizeof(TPxPageUndo)));
  if (!b.Doc || !b.TplDoc || !b.PageBuf || !b.ObjTplPage || !b.LayoutPage || !b.Undo) {
    FreeRecordBlocks(b);
    return false;
  }
  InitDocRec(*b.Doc);
  InitDocRec(*b.TplDoc);
  return true;
}

bool MakeRecordBlocks(TRecordBlocks& b) {
  if (MapRecordBlocks(b)) return true;
  b.Doc = static_cast<TPxDocRec*>(AllocBlock(sizeof(TPxDocRec)));
  b.TplDoc = static_cast<TPxDocRec*>(AllocBlock(sizeof(TPxDocRec)));
  b.PageBuf = NewPageBuf();
  b.ObjTplPage = NewPageBuf();
  b.LayoutPage = NewPageBuf();
  b.Undo = static_cast<TPxPageUndo*>(AllocBlock(sizeof(TPxPageUndo)));
  if (!b.Doc || !b.TplDoc || !b.PageBuf || !b.ObjTplPage || !b.LayoutPage || !b.Undo) return false;
  InitDocRec(*b.Doc);
  InitDocRec(*b.TplDoc);
  for (TPxPageRec* p : {b.PageBuf, b.ObjTplPage, b.LayoutPage}) InitPageRec(*p, true);
  for (TPxPageRec& p : b.Undo->Ring) InitPageRec(p, true);
  InitPageRec(b.Undo->Scratch, true);
  return true;
}

void PublishRecordBlocks(const TRecordBlocks& b) {
  PxDoc = b.Doc;
  PxTplDoc = b.TplDoc;
  PxPageBuf = b.PageBuf;
  PxObjTplPage = b.ObjTplPage;
  PxLayoutPage = b.LayoutPage;
  PxPageUndo = b.Undo;
}

// What is set at once: the patterns, the prototypes, the host parameter
// block and the small work records.
void PrepareDocRecords() {
  CreatePxPatterns();
  EnsureProto();
  InitSystemEnv();
  std::memset(static_cast<void*>(&PxPiPWindows), 0, sizeof(PxPiPWindows));
  SkipTextChange = false;
}

// The worker and its blocks; GWorkerPending is set while they wait to be
// joined, so that a use of a null pointer with no worker costs one load.
std::mutex GWorkerLock;
// Joined at exit too, should the process end without FinalizeDocRecords.
struct TRecordWorker : std::thread {
  ~TRecordWorker() {
    if (joinable()) join();
  }
  TRecordWorker& operator=(std::thread&& t) {
    std::thread::operator=(std::move(t));
    return *this;
  }
};
TRecordWorker GRecordWorker;
TRecordBlocks GPending;
bool GPendingOk = false;
std::atomic<bool> GWorkerPending{false};

// Caller holds GWorkerLock.
void JoinRecordWorkerLocked() {
  if (!GRecordWorker.joinable()) return;
  GRecordWorker.join();
  GWorkerPending.store(false, std::memory_order_release);
  TRecordBlocks b = GPending;
  GPending = {};
  // A worker that could not get its blocks leaves them to be made here.
  if (!GPendingOk) {
    FreeRecordBlocks(b);
    if (!MakeRecordBlocks(b)) throw std::bad_alloc();
  }
  PublishRecordBlocks(b);
}

}  // namespace

void JoinDocRecords() {
  if (!GWorkerPending.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> hold(GWorkerLock);
  JoinRecordWorkerLocked();
}

void InitializeDocRecords() {
  std::lock_guard<std::mutex> hold(GWorkerLock);
  JoinRecordWorkerLocked();
  if (PxDoc.Published()) return;
  PrepareDocRecords();
  TRecordBlocks b;
  if (!MakeRecordBlocks(b)) throw std::bad_alloc();
  PublishRecordBlocks(b);
}

void InitializeDocRecordsLater() {
  std::lock_guard<std::mutex> hold(GWorkerLock);
  if (PxDoc.Published() || GRecordWorker.joinable()) return;
  PrepareDocRecords();
  GPendingOk = false;
  GRecordWorker = std::thread([] { GPendingOk = MakeRecordBlocks(GPending); });
  GWorkerPending.store(true, std::memory_order_release);
}

bool DocRecordsPending() { return GWorkerPending.load(std::memory_order_acquire); }

void FinalizeDocRecords() {
  JoinDocRecords();
  TPxDocRec* doc = PxDoc.Published();
  if (!doc) return;
  TPxDocRec* tplDoc = PxTplDoc.Published();
  // With no picture in the table every handle left in the records is stale
  // and freeing it does nothing: the records need not be walked (and mapped).
  const bool pictures = PxBitmapCount() != 0;
  if (pictures) {
    FreeDocBitmaps(*doc);
    FreeDocBitmaps(*tplDoc);
  }
  for (TDocRecordPtr<TPxPageRec>* slot : {&PxPageBuf, &PxObjTplPage, &PxLayoutPage}) {
    TPxPageRec* page = slot->Published();
    if (pictures) ReleasePageBitmaps(*page, 0);
    FreePageBuf(page);
    *slot = nullptr;
  }
  FreeBlock(doc, sizeof(TPxDocRec));
  FreeBlock(tplDoc, sizeof(TPxDocRec));
  FreeBlock(PxPageUndo.Published(), sizeof(TPxPageUndo));
  PxDoc = nullptr;
  PxTplDoc = nullptr;
  PxPageUndo = nullptr;
  FreePxPatterns();
}
