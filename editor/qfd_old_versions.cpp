// Readers of the document file versions before the current one: their
// header layouts, settings sizes and page converters. Each reader follows
// the current reader's steps through the shared parsed form, so a damaged
// file changes nothing.
#include "editor/qfd_old_versions.h"

#include "editor/qfd_file_internal.h"

#include "document/doc_ops.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>

namespace {

// The copy through memcpy matters because many stored fields sit at odd offsets, such as the page
// count at header byte 161, where reading through an int32_t pointer would be undefined.
int32_t I32At(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
float F32At(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// The length byte comes from the file, so it is cut twice: to srcMax, the width of the stored
// field, and to N, the room in dst. A damaged length of 200 in a 32-character field therefore
// reads 32 bytes and not its neighbours.
template <int N>
void ShortStrAt(TShortStr<N>& dst, const uint8_t* src, int srcMax) {
  const int len = std::min<int>(src[0], srcMax);
  SetShortStrBytes(dst, std::string_view(reinterpret_cast<const char*>(src + 1), static_cast<size_t>(std::min(len, N))));
}

// ---- page layouts -------------------------------------------------------------

struct TOldPageLayout {
  size_t Size;         // unpacked page block
  size_t Head;         // objects start here
  int32_t Objects;     // object records stored
  size_t ObjSize;
  int32_t Slots;       // slot records stored per object
  size_t SlotSize;
  size_t ObjCountAt;
  bool HasKind;        // +33 page kind, name at +34, dpi at +80
  int Background;      // 0 none, 1 first colour at +84, 2 margins +84 and background +112
  bool OldObject06, OldObject10;
};

constexpr TOldPageLayout Layout06 = {417064, 88, 51, 8176, 61, 100, 84, false, 0, true, false};
constexpr TOldPageLayout Layout10 = {508488, 88, 50, 10168, 71, 128, 84, false, 0, false, true};
constexpr TOldPageLayout Layout22 = {621692, 92, 50, 12432, 71, 132, 88, true, 0, false, false};
constexpr TOldPageLayout Layout24 = {621756, 156, 50, 12432, 71, 132, 152, true, 0, false, false};
constexpr TOldPageLayout Layout26a = {635952, 152, 50, 12716, 71, 136, 148, true, 1, false, false};
constexpr TOldPageLayout Layout26b = {635940, 140, 50, 12716, 71, 136, 136, true, 2, false, false};
constexpr TOldPageLayout Layout30 = {1907588, 188, 150, 12716, 71, 136, 184, true, 3, false, false};

// These sums prove that the last object ends exactly where the block ends, for example 92 + 50 *
// 12432 = 621692. Together with the length check in ConvertWith they keep every object read inside
// the block.
static_assert(Layout06.Head + Layout06.Objects * Layout06.ObjSize == Layout06.Size);
static_assert(Layout10.Head + Layout10.Objects * Layout10.ObjSize == Layout10.Size);
static_assert(Layout22.Head + Layout22.Objects * Layout22.ObjSize == Layout22.Size);
static_assert(Layout24.Head + Layout24.Objects * Layout24.ObjSize == Layout24.Size);
static_assert(Layout26a.Head + Layout26a.Objects * Layout26a.ObjSize == Layout26a.Size);
static_assert(Layout26b.Head + Layout26b.Objects * Layout26b.ObjSize == Layout26b.Size);
// Version 3.0 must match the current record in size, because its head and slots are copied using
// the current record's own offsets.
static_assert(Layout30.Size == sizeof(TPxPageRec));

void ConvertHead(const TOldPageLayout& l, const uint8_t* src, TPxPageRec& page) {
  ShortStrAt(page.Tag, src, 32);
  if (l.Background == 3) {
    // The current head, byte for byte, except the reserved text: it stays
    // empty after conversion, as in every other version.
    std::memcpy(static_cast<void*>(&page), src, offsetof(TPxPageRec, Objs));
    std::memset(&page.Reserved, 0, sizeof page.Reserved);
  } else {
    // Without a kind byte the name follows the tag directly at +33 and the page counts as single.
    // The unit at +68 and the sizes after it have the same place either way.
    page.Attr = l.HasKind ? static_cast<TPxPageAttr>(src[33]) : ppaPageSingle;
    ShortStrAt(page.Name, src + (l.HasKind ? 34 : 33), 32);
    page.Dim.Unit = static_cast<TUnit>(src[68]);
    page.Dim.Width = F32At(src + 72);
    page.Dim.Height = F32At(src + 76);
    page.Dim.Dpi = l.HasKind ? F32At(src + 80) : 300.0f;
    // Defaults go in first, and the layout then replaces what it stores: nothing for Background 0,
    // only the first colour for 1, both records for 2.
    page.Margins = PxDefMargins;
    page.Background = PxDefBackground;
    if (l.Background == 1) page.Background.Color1 = static_cast<TColor>(I32At(src + 84));
    if (l.Background == 2) {
      std::memcpy(&page.Margins, src + 84, sizeof page.Margins);
      std::memcpy(&page.Background, src + 112, sizeof page.Background);
    }
  }
  // A negative count becomes 0, and a count of 60 in a layout of 50 objects becomes 50, so later
  // loops over the page stay within the converted records.
  page.ObjCount = std::clamp(I32At(src + l.ObjCountAt), 0, std::min(l.Objects, PxMaxObjs));
}

// Slot fields common to every layout: +0 ImgID .. +88 end of WinQuad.
void ConvertSlotCommon(const uint8_t* src, TPxPiPRec& pip) {
  pip.ImgID = I32At(src);
  pip.Selected = src[4];
  std::memcpy(&pip.DimWH, src + 8, 8);
  pip.PrevScale = F32At(src + 16);
  pip.PtUnit = static_cast<TUnit>(src[20]);
  std::memcpy(&pip.ImgQuad, src + 24, 32);
  std::memcpy(&pip.WinQuad, src + 56, 32);
}

// Objects of versions 0.6 and 1.0: their own layouts and a byte-string text.
void ConvertEarlyObject(bool v06, const uint8_t* src, int32_t slots, size_t slotSize, TPxObjRec& obj) {
  // For example, CtrlPt is read at +112 in version 1.0 and at +108 in 0.6, and the slots start at
  // +1080 and +1076.
  const int d = v06 ? -4 : 0;  // v0.6 fields after Attr sit 4 bytes earlier
  ShortStrAt(obj.Tag, src, 32);
  ShortStrAt(obj.Name, src + 33, 32);
  ShortStrAt(obj.Hint, src + 66, 32);
  obj.Attr = static_cast<TPxAttr>(src[99]);
  // Neither flag is read from these layouts. The record was zeroed before, so without these two
  // lines both would stay 0.
  obj.Visible = 1;
  obj.Include_Imgs = 1;
  obj.Layer = I32At(src + (v06 ? 100 : 104));
  obj.Selected = src[v06 ? 104 : 108];
  obj.Lock = static_cast<TPxLock>(src[v06 ? 105 : 109]);
  obj.PtUnit = static_cast<TUnit>(src[v06 ? 106 : 110]);
  std::memcpy(&obj.CtrlPt, src + 112 + d, 8);
  obj.Angle = F32At(src + 120 + d);
  obj.Color = static_cast<TColor>(I32At(src + 124 + d));
  std::memcpy(&obj.Poly, src + 128 + d, sizeof(TFPoly));
  obj.PtsCnt = ClampCount(obj.PtsCnt, PxMaxPts);
  std::memcpy(&obj.Line, src + 932 + d, sizeof obj.Line);
  TPxTextInfo& t = obj.TextInfo;
  t.Version = 2;
  ShortStrAt(t.FontName, src + 944 + d, 40);
  t.FontHeight = F32At(src + 988 + d);
  // The early layouts supply only font name, height and text. The rest gets fixed values, since
  // the zeroed record would leave CharScale and LineSpacing at 0.
  t.FontStyles = 0;
  t.TextAlign = ptaLeft;
  t.CharScale = 100.0f;
  t.LineSpacing = 100.0f;
  const uint8_t* text = src + 992 + d;
  // The text field takes 84 bytes, a length byte and 83 characters, and ends where the slot
  // maximum begins: 992 + 84 = 1076. A larger length byte would pull that number into the text.
  const size_t textLen = std::min<size_t>(text[0], 83);
  t.Text = ShortStrToPxWStr(std::string_view(reinterpret_cast<const char*>(text + 1), textLen));
  obj.PiPMax = ClampCount(I32At(src + 1076 + d), PxMaxPiPIndex);
  const uint8_t* slot = src + 1080 + d;
  for (int32_t i = 0; i < PxMaxPiPs; ++i) {
    TPxPiPRec& pip = obj.PiPs[i];
    InitPiPRec(pip);
    if (i >= slots) continue;  // slots the layout lacks keep the defaults
    const uint8_t* s = slot + static_cast<size_t>(i) * slotSize;
    ConvertSlotCommon(s, pip);
    pip.Efts.Value29 = I32At(s + 88);
    pip.Efts.AutoRetouch = s[92];
    // A version 0.6 slot is 100 bytes long, so +118 to +120 would already belong to the next slot.
    // Its colour mode, curve and balance keep what InitPiPRec set.
    if (!v06) {
      pip.Efts.ColorMode = s[93];
      std::memcpy(&pip.Efts.Curve, s + 94, sizeof pip.Efts.Curve);
      // The balance bytes are signed: a stored 246 means -10.
      pip.Efts.BalanceR = static_cast<int8_t>(s[118]);
      pip.Efts.BalanceG = static_cast<int8_t>(s[119]);
      pip.Efts.BalanceB = static_cast<int8_t>(s[120]);
    }
  }
}

// Objects of versions 2.2 to 3.0: the current layout up to the slots, with
// PtUnit at +110 and no Include_Imgs.
void ConvertLaterObject(const TOldPageLayout& l, const uint8_t* src, TPxObjRec& obj) {
  // The block copy has to run before the corrections below, which it would otherwise overwrite.
  std::memcpy(static_cast<void*>(&obj), src, offsetof(TPxObjRec, PiPMax));
  obj.PtUnit = static_cast<TUnit>(src[110]);
  obj.Include_Imgs = 1;
  obj.PtsCnt = ClampCount(obj.PtsCnt, PxMaxPts);
  if (l.Background == 3) {
    // PiPMax and all 71 slots as stored.
    std::memcpy(&obj.PiPMax, src + offsetof(TPxObjRec, PiPMax), 4 + sizeof obj.PiPs);
    // Clamped only now, because the copy above has just put the unchecked stored value into
    // PiPMax.
    obj.PiPMax = ClampCount(obj.PiPMax, PxMaxPiPIndex);
  } else {
    obj.PiPMax = ClampCount(I32At(src + 3056), PxMaxPiPIndex);
    // Version 2.6 kept only slots 0..PiPMax; the earlier ones all 71.
    const int32_t last = l.SlotSize == 136 ? obj.PiPMax : PxMaxPiPIndex;
    // In version 2.6 with PiPMax 2, slots 0 to 2 are read and the others only get their defaults.
    // The start at +3060 fits the object size: 3060 + 71 * 132 = 12432.
    for (int32_t i = 0; i < PxMaxPiPs; ++i) {
      TPxPiPRec& pip = obj.PiPs[i];
      InitPiPRec(pip);
      if (i > last) continue;
      const uint8_t* s = src + 3060 + static_cast<size_t>(i) * l.SlotSize;
      ConvertSlotCommon(s, pip);
      std::memcpy(&pip.Efts, s + 88, sizeof pip.Efts);
    }
  }
  // Picture handles mean something only in the running program, so stored values are dropped, as
  // ForgetPageHandles does for current pages.
  for (TPxPiPRec& pip : obj.PiPs) pip.Bmp = pip.Msk = 0;
}

// Zeroing comes first because ReadPages passes in reused page records that still hold an earlier
// load's data. A block of the wrong length raises no error: the page stays empty and still counts
// as a page of the document.
void ConvertWith(const TOldPageLayout& l, const std::vector<uint8_t>& raw, TPxPageRec& page) {
  std::memset(static_cast<void*>(&page), 0, sizeof page);
  if (raw.size() != l.Size) return;
  const uint8_t* src = raw.data();
  ConvertHead(l, src, page);
  // Version 3.0 converts ObjCount records, the others every stored one.
  const int32_t n = l.Background == 3 ? page.ObjCount : l.Objects;
  // In version 3.0 the records past ObjCount stay zero; in the other layouts they are converted
  // too, although ObjCount does not include them.
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* o = src + l.Head + static_cast<size_t>(i) * l.ObjSize;
    if (l.OldObject06 || l.OldObject10) {
      ConvertEarlyObject(l.OldObject06, o, l.Slots, l.SlotSize, page.Objs[i]);
    } else {
      ConvertLaterObject(l, o, page.Objs[i]);
    }
  }
}

}  // namespace

void ConvertPage06(const std::vector<uint8_t>& raw, TPxPageRec& page) { ConvertWith(Layout06, raw, page); }
void ConvertPage10(const std::vector<uint8_t>& raw, TPxPageRec& page) { ConvertWith(Layout10, raw, page); }
void ConvertPage22(const std::vector<uint8_t>& raw, TPxPageRec& page) { ConvertWith(Layout22, raw, page); }
void ConvertPage24(const std::vector<uint8_t>& raw, TPxPageRec& page) { ConvertWith(Layout24, raw, page); }
void ConvertPage26(const std::vector<uint8_t>& raw, TPxPageRec& page) {
  // Any length other than 635940 selects the first layout, whose own length check then leaves the
  // page empty unless the block has 635952 bytes.
  ConvertWith(raw.size() == Layout26b.Size ? Layout26b : Layout26a, raw, page);
}
void ConvertPage30(const std::vector<uint8_t>& raw, TPxPageRec& page) { ConvertWith(Layout30, raw, page); }

// ReadPageBlock comes here for every version but the current one. Versions without a converter get
// a zeroed page, and ReadPages shows the text of OldPageNotice for it.
void ConvertOldPage(TDocVersion version, const std::vector<uint8_t>& raw, TPxPageRec& page) {
  switch (version) {
    case dvVer_06: ConvertPage06(raw, page); break;
    case dvVer_10: ConvertPage10(raw, page); break;
    case dvVer_22: ConvertPage22(raw, page); break;
    case dvVer_24: ConvertPage24(raw, page); break;
    case dvVer_26: ConvertPage26(raw, page); break;
    case dvVer_30: ConvertPage30(raw, page); break;
    default: std::memset(static_cast<void*>(&page), 0, sizeof page); break;
  }
}

// ---- headers --------------------------------------------------------------------

namespace {

struct TOldHeaderLayout {
  size_t Size;
  // The compression byte can lie outside this range: in versions 1.2 to 1.6 it is at 326 while the
  // range ends at 278. In version 0.6 the counts lie before the range as well and are stored
  // plain.
  size_t InvFrom, InvTo;  // inclusive
  size_t PageCountAt, PictureCountAt, CompressionAt;
  size_t ProductAt;       // 0: none
  size_t VendorAt;        // 0: none
  bool Current;           // the current 1,828-byte header
};

TOldHeaderLayout HeaderLayout(TDocVersion v) {
  switch (v) {
    case dvVer_06: return {559, 174, 558, 161, 165, 173, 0, 0, false};
    case dvVer_08: return {178, 161, 177, 165, 169, 177, 0, 0, false};
    case dvVer_10: return {279, 161, 278, 165, 169, 278, 177, 0, false};
    case dvVer_12:
    case dvVer_14:
    case dvVer_16: return {327, 209, 278, 213, 217, 326, 225, 0, false};
    case dvVer_18:
    case dvVer_20: return {1486, 209, 278, 213, 217, 1485, 225, 246, false};
    default: return {sizeof(TQfdHeader), QfdInvertFrom, sizeof(TQfdHeader) - 1, 213, 217, 1827, 0, 0, true};
  }
}

// The versions with a text are those ConvertOldPage cannot convert. The two switches must change
// together, or a converted page would still bring up the box.
const char* OldPageNotice(TDocVersion v) {
  switch (v) {
    case dvVer_08: return "QFD v0.8 Found.";
    case dvVer_12:
    case dvVer_14:
    case dvVer_16:
    case dvVer_18: return "QFD v1.6 Found.";
    case dvVer_20: return "QFD v2.0 Found.";
    default: return "";
  }
}

// Reads and inverts back an older header; fills the parsed form's counts,
// product fields and header copies.
void ReadOldHeader(TDocVersion v, TStream& s, TQfdParsed& parsed, std::vector<uint8_t>& header) {
  const TOldHeaderLayout l = HeaderLayout(v);
  header.resize(l.Size);
  s.ReadBuffer(header.data(), static_cast<int64_t>(l.Size));
  // The end is inclusive, hence the + 1: version 0.8 inverts 177 - 161 + 1 = 17 bytes. No field
  // may be trusted to the offsets below before this step.
  InvertBytes(header.data() + l.InvFrom, l.InvTo - l.InvFrom + 1);
  const uint8_t* h = header.data();
  parsed.PageCount = I32At(h + l.PageCountAt);
  parsed.PictureCount = I32At(h + l.PictureCountAt);
  parsed.Compression = h[l.CompressionAt];
  // Commit writes one entry of doc.Pages per page read, so the count must be bounded here. The
  // picture count needs no upper limit, because ReadPictures stops at the end of the stream.
  if (parsed.PageCount < 0 || parsed.PageCount > PxMaxPages) throw EQfdFormatError("page count out of range");
  if (parsed.Compression > qcLzh) throw EQfdFormatError("unknown compression");
  if (parsed.PictureCount < 0) throw EQfdFormatError("negative picture count");
  // Set even for layouts that lack these parts, so that Commit overwrites the previous document's
  // bytes with zeros instead of keeping them.
  parsed.HaveInfo = parsed.HaveVendor = true;
  if (l.Current) {
    parsed.Info.assign(h + 225, h + 225 + PxDocInfoSize);
    parsed.Vendor.assign(h + 588, h + 588 + PxDocVendorSize);
    return;
  }
  // Up to version 2.0 both header copies start from zero.
  parsed.Info.assign(PxDocInfoSize, 0);
  parsed.Vendor.assign(PxDocVendorSize, 0);
  // The product fields take 21 bytes: type, number with its length byte, width at +12, height at
  // +16 and unit at +20. In versions 1.8 and 2.0 they end at 225 + 21 = 246, where the vendor
  // bytes start.
  if (l.ProductAt) {
    const uint8_t* p = h + l.ProductAt;
    parsed.SetProduct = true;
    parsed.ProductType = p[0];
    ShortStrAt(parsed.ProductNo, p + 1, 10);
    parsed.ProductWidth = I32At(p + 12);
    parsed.ProductHeight = I32At(p + 16);
    parsed.ProductUnit = static_cast<TUnit>(p[20]);
    // LoadOldQfdFile reports the product type from Info[0], so it is needed here as well as in
    // ProductType.
    parsed.Info[0] = p[0];
  }
  if (l.VendorAt) parsed.Vendor.assign(h + l.VendorAt, h + l.VendorAt + PxDocVendorSize);
  // Only marked here; Commit translates the unit, turning a stored 2 into unPix.
  parsed.RemapUnit = v == dvVer_12 || v == dvVer_14 || v == dvVer_16;
}

}  // namespace

bool LoadOldQfdFile(TDocVersion version, const std::string& fileName, TPxDocRec& doc, TObjFileDB& store, int mode,
                    uint8_t& productType, IQfdProgress* progress, IQfdThumbs* previews, TBitmap32* previewBmp,
                    const TQfdEnv& env) {
  productType = PxProductUnknown;
  TMemoryStream s;
  // Hands the file buffer back for the next load on every way out. Declared after s, it is
  // destroyed before it, while the stream still exists.
  const TQfdStreamKeeper keep{s};
  if (!LoadQfdStream(fileName, s, env)) return false;
  const bool trailer = HasQfdTrailer(s);
  // Version 2.0 files without their trailer are not read at all.
  if (version == dvVer_20 && !trailer) return false;
  TQfdParsed parsed;
  parsed.Progress = progress;
  parsed.Env = &env;
  parsed.OldPageNotice = OldPageNotice(version);
  try {
    std::vector<uint8_t> header;
    ReadOldHeader(version, s, parsed, header);
    // Relies on TDocVersion being declared in ascending order.
    const bool oldSettings = version <= dvVer_18;
    const size_t settingsSize = oldSettings ? 385 : PxDocSettingsSize;
    std::vector<uint8_t> settings;
    if (version == dvVer_06) {
      // Version 0.6 has no settings block; these bytes were already inverted back with the header.
      settings.assign(header.begin() + 174, header.begin() + 174 + 385);
      parsed.HaveSettings = true;
    } else if (ReadSettingsBlock(s, parsed.Compression, settings)) {
      // A wrong size is reported, but loading goes on with what was read.
      if (settings.size() != settingsSize) QfdMessage(env, 535);
      parsed.HaveSettings = true;
    }
    if (parsed.HaveSettings) {
      // Commit copies a fixed number of bytes, so 385 old bytes are padded with zeros to 389 and
      // longer data is cut.
      settings.resize(PxDocSettingsSize, 0);
      parsed.Settings = std::move(settings);
      parsed.OldSettings = oldSettings;
    }
    if (version != dvVer_06 && !ReadDocPreview(s, parsed.Preview, parsed.PreviewLoaded)) QfdMessage(env, 536);
    // The page count is at most PxMaxPages, so limiting the other term to INT32_MAX - PxMaxPages
    // keeps the sum from overflowing however large the stored picture count is.
    if (progress) progress->BeginProgress(parsed.PageCount + std::min(parsed.PictureCount, INT32_MAX - PxMaxPages));
    // Pages and pictures must be read in this order, since each reader starts where the one before
    // left the stream. Mode 1 drops cover pages, mode 2 keeps only the first.
    parsed.ReadPages(s, version, mode);
    parsed.ReadPictures(s, version != dvVer_06);
    parsed.Commit(doc, store, previews, previewBmp);
    productType = parsed.Info[0];
  } catch (const std::exception&) {
    // Bad header values, block lengths out of range and repeated picture ids all end in this one
    // message.
    QfdMessage(env, 534);
    return false;
  }
  switch (version) {
    case dvVer_06:
    case dvVer_08:
    case dvVer_10: return false;  // these readers never reported success
    case dvVer_12:
    case dvVer_14:
    case dvVer_16:
    case dvVer_18:
    case dvVer_20: return true;
    default: return trailer;
  }
}

// ---- header readers for the page import -----------------------------------------

bool ReadQfdInfo20(TStream& s, int32_t& pageCount, uint8_t info[21], uint8_t& productType, uint8_t settings[389],
                   uint8_t& compression, int32_t& pictureCount, const TQfdEnv& env) {
  try {
    TQfdParsed parsed;
    std::vector<uint8_t> header;
    ReadOldHeader(dvVer_20, s, parsed, header);
    pageCount = parsed.PageCount;
    pictureCount = parsed.PictureCount;
    compression = parsed.Compression;
    std::memcpy(info, header.data() + 225, 21);
    productType = header[225];
    // Without a settings tag the caller's settings stay untouched and the result is still true. If
    // this step throws, the result is false although the outputs above are already filled.
    ReadInfoSettings(s, compression, settings, env);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The current reader serves here because these versions have the same 1,828-byte header, as the
// default row of HeaderLayout shows.
bool ReadQfdInfo22(TStream& s, int32_t& pageCount, uint8_t info[363], uint8_t settings[389], uint8_t& compression,
                   int32_t& pictureCount, const TQfdEnv& env) {
  return ReadQfdInfoCur(s, pageCount, info, settings, compression, pictureCount, env);
}

bool ReadQfdInfo26(TStream& s, int32_t& pageCount, uint8_t info[363], uint8_t settings[389], uint8_t& compression,
                   int32_t& pictureCount, const TQfdEnv& env) {
  return ReadQfdInfoCur(s, pageCount, info, settings, compression, pictureCount, env);
}
