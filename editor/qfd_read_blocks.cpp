// The QFD block readers and the parsed form that the readers of the older
// versions fill: each block read at the stream's position, the document
// replaced only when the whole file was parsed.
#include "editor/qfd_read_blocks.h"

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/doc_units.h"
#include "editor/doc_codecs.h"
#include "editor/qfd_file_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

int32_t ReadLength(TStream& s, int64_t most) {
  const int32_t n = s.ReadI32();
  if (n < 0 || n > s.Remaining() || n > most) throw EQfdFormatError("block length out of range");
  return n;
}

std::vector<uint8_t> ReadBlock(TStream& s, int32_t n) {
  std::vector<uint8_t> b(static_cast<size_t>(n));
  if (n > 0) s.ReadBuffer(b.data(), n);
  return b;
}

// The next n bytes of s (n checked by ReadLength), stepped over: in place
// for memory streams, else read into copy.
const uint8_t* BlockView(TStream& s, int32_t n, std::vector<uint8_t>& copy) {
  const uint8_t* memory = nullptr;
  if (auto* m = dynamic_cast<TMemoryStream*>(&s)) {
    memory = m->Memory();
  } else if (auto* v = dynamic_cast<TBytesViewStream*>(&s)) {
    memory = v->Memory();
  }
  if (!memory) {
    copy = ReadBlock(s, n);
    return copy.data();
  }
  const int64_t at = s.Position();
  s.SetPosition(at + n);
  return memory + at;
}

}  // namespace

// A page record read as bytes keeps no picture handles.
void ForgetPageHandles(TPxPageRec& page) {
  for (TPxObjRec& o : page.Objs)
    for (TPxPiPRec& p : o.PiPs) {
      p.Bmp = 0;
      p.Msk = 0;
    }
}

// The page record of a current page block of n bytes (as much of the block
// as the file holds), the rest of the record zero. Run-length pages unpack
// into room for three pages and must come to one page exactly (537
// otherwise; records past a damaged one are lost); LZHUF pages are taken as
// far as they go, a cut stream read on with zero bits. The usual page
// unpacks straight into the record. True when the block gave one page
// exactly (an LZHUF stream also ending with the block's bytes).
bool UnpackCurrentPage(const uint8_t* block, size_t n, uint8_t compression, TPxPageRec& page, const TQfdEnv* env) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&page);
  size_t got = 0;
  bool whole = false;
  if (compression == qcNone) {
    got = std::min(n, QfdPageBytes);
    std::memcpy(bytes, block, got);
    whole = n == QfdPageBytes;
  } else if (compression == qcLzh) {
    try {
      got = static_cast<size_t>(LzhUnpackPadded(block, n, bytes, static_cast<int32_t>(QfdPageBytes), &whole));
    } catch (const ELzrw1Exception& e) {
      throw EQfdFormatError(e.what());
    } catch (const ElzhException& e) {
      throw EQfdFormatError(e.what());
    }
    whole = whole && got == QfdPageBytes;
  } else {
    const int32_t count = static_cast<int32_t>(std::min<size_t>(n, INT32_MAX));
    const int32_t direct = RleDecode(block, count, bytes, static_cast<int32_t>(QfdPageBytes));
    if (direct >= 0) {
      got = static_cast<size_t>(direct);
    } else {
      // Longer than a page, or damaged: again with the room for three, as
      // far as the whole records go. Either way not one page exactly.
      std::vector<uint8_t> raw(3 * QfdPageBytes);
      bool done = false;
      const int32_t produced = RleDecodePrefix(block, count, raw.data(), static_cast<int32_t>(raw.size()), done);
      got = std::min(static_cast<size_t>(produced), QfdPageBytes);
      std::memcpy(bytes, raw.data(), got);
      if (env) QfdMessage(*env, 537);
    }
    if (direct >= 0 && got != QfdPageBytes && env) QfdMessage(*env, 537);
    whole = direct >= 0 && got == QfdPageBytes;
  }
  std::memset(bytes + got, 0, QfdPageBytes - got);
  ForgetPageHandles(page);
  return whole;
}

bool ReadSettingsBlock(TStream& s, uint8_t compression, std::vector<uint8_t>& settings) {
  if (s.ReadI32() != QfdTagSettings) return false;
  const int32_t n = ReadLength(s, 1167);
  const std::vector<uint8_t> block = ReadBlock(s, n);
  settings = QfdUnpack(block.data(), block.size(), compression, 1167);
  return true;
}

void ReadThumbBlock(TStream& s, uint8_t compression, TBitmap32& bmp, bool& loaded) {
  loaded = false;
  const int32_t w = s.ReadI32();
  const int32_t h = s.ReadI32();
  const int32_t k = ReadLength(s, INT32_MAX);
  std::vector<uint8_t> copy;
  const uint8_t* block = BlockView(s, k, copy);
  if (compression == qcNone) {
    loaded = BitmapFromBmpImage(block, static_cast<size_t>(k), bmp);
    return;
  }
  // Thumbnails are small pictures; larger sides are not unpacked at all.
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return;
  const size_t expected = static_cast<size_t>(w) * static_cast<size_t>(h) * 4 + 54;
  try {
    const std::vector<uint8_t> image = QfdUnpack(block, static_cast<size_t>(k), compression, expected);
    if (image.size() == expected) loaded = BitmapFromBmpImage(image.data(), image.size(), bmp);
  } catch (const EQfdFormatError&) {
    // A thumbnail that does not unpack leaves the old one, without a message.
  }
}

namespace {

void SkipBlock(TStream& s, int64_t most = INT32_MAX) {
  const int32_t n = ReadLength(s, most);
  s.SetPosition(s.Position() + n);
}

}  // namespace

bool ReadDocPreview(TStream& s, TBitmap32& bmp, bool& loaded) {
  loaded = false;
  if (s.ReadI32() != QfdTagPreview) {
    SkipBlock(s);  // image length + 12 covers the rest of the block
    return false;
  }
  s.ReadI32();  // image length + 12
  ReadThumbBlock(s, qcNone, bmp, loaded);
  return true;
}

namespace {

// The rest of a page block after a wrong tag, stepped over by its lengths.
void SkipWrongPageBlock(TStream& s) {
  s.ReadI32();  // page index
  s.ReadI32();  // thumbnail width
  s.ReadI32();  // thumbnail height
  SkipBlock(s);
  SkipBlock(s, static_cast<int64_t>(3 * QfdPageBytes));
}

}  // namespace

bool ReadPageBlock(TDocVersion version, TStream& s, TPxPageRec& page, uint8_t compression, TBitmap32& thumb,
                   bool& thumbLoaded, const TQfdEnv* env) {
  thumbLoaded = false;
  if (s.ReadI32() != QfdTagPage) {
    // The page stays zeroed; the block is stepped over by its lengths.
    std::memset(static_cast<void*>(&page), 0, sizeof page);
    SkipWrongPageBlock(s);
    return false;
  }
  s.ReadI32();  // page index
  ReadThumbBlock(s, compression, thumb, thumbLoaded);
  const int32_t p = ReadLength(s, static_cast<int64_t>(3 * QfdPageBytes));
  std::vector<uint8_t> copy;
  if (version == dvVer_31 && compression == qcNone) {
    if (static_cast<size_t>(p) != QfdPageBytes) throw EQfdFormatError("page block of the wrong size");
    s.ReadBuffer(&page, p);
    ForgetPageHandles(page);
    return true;
  }
  const uint8_t* block = BlockView(s, p, copy);
  if (version != dvVer_31) {
    // Older pages are converted by the length of their unpacked layout,
    // whatever the compression they were stored with.
    const std::vector<uint8_t> raw = QfdUnpack(block, static_cast<size_t>(p), compression, QfdPageBytes);
    ConvertOldPage(version, raw, page);
    return true;
  }
  UnpackCurrentPage(block, static_cast<size_t>(p), compression, page, env);
  return true;
}

int32_t ReadPictureBlock(TStream& s, TQfdPicture& pic, bool invertHeads) {
  if (s.Remaining() < 4) {
    s.SetPosition(s.Size());
    return -1;
  }
  if (s.ReadI32() != QfdTagImage) return -1;
  pic.ID = s.ReadI32();
  TShortStr<255> name{};
  s.ReadBuffer(&name, sizeof name);
  pic.Name = std::string(ShortStrBytes(name));
  pic.Kind = s.ReadU8();
  for (std::vector<uint8_t>* block : {&pic.Mask, &pic.Picture}) {
    const int32_t n = ReadLength(s, INT32_MAX);
    *block = ReadBlock(s, n);
    if (invertHeads) InvertBlockHead(block->data(), block->size(), 2);
  }
  return pic.ID;
}

void ResetDocForLoad(TPxDocRec& doc, TObjFileDB& store) {
  // The pass over all 100 pages is needed only when some picture is alive:
  // handles are never reused, so with an empty table the ones left in the
  // slots find nothing.
  if (PxBitmapCount() != 0) FreeDocBitmaps(doc);
  store.Clear();
}

void ReadInfoSettings(TStream& s, uint8_t compression, uint8_t settings[389], const TQfdEnv& env) {
  std::vector<uint8_t> block;
  if (!ReadSettingsBlock(s, compression, block)) return;
  if (block.size() != PxDocSettingsSize) QfdMessage(env, 535);
  std::memset(settings, 0, PxDocSettingsSize);
  std::memcpy(settings, block.data(), std::min(block.size(), PxDocSettingsSize));
}

bool ReadQfdInfoCur(TStream& s, int32_t& pageCount, uint8_t info[363], uint8_t settings[389], uint8_t& compression,
                    int32_t& pictureCount, const TQfdEnv& env) {
  try {
    TQfdHeader h;
    s.ReadBuffer(&h, sizeof h);
    InvertQfdHeader(h);
    if (h.PageCount < 0 || h.PageCount > PxMaxPages || h.Compression > qcLzh) return false;
    pageCount = h.PageCount;
    std::memcpy(info, h.Info, sizeof h.Info);
    compression = h.Compression;
    pictureCount = h.PictureCount;
    ReadInfoSettings(s, compression, settings, env);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- the shared load path -----------------------------------------------------------

namespace {

// Page records of the last loads, kept for the next one: a fresh record of
// 1.9 MB costs its page faults on every load.
constexpr size_t KeptPageRecords = 2;
thread_local std::vector<std::unique_ptr<TPxPageRec>> KeptPages;

std::unique_ptr<TPxPageRec> TakePageRecord() {
  if (KeptPages.empty()) return std::unique_ptr<TPxPageRec>(new TPxPageRec);
  std::unique_ptr<TPxPageRec> page = std::move(KeptPages.back());
  KeptPages.pop_back();
  return page;
}

void KeepPageRecord(std::unique_ptr<TPxPageRec>& page) {
  if (page && KeptPages.size() < KeptPageRecords) KeptPages.push_back(std::move(page));
}

}  // namespace

TParsedPage::~TParsedPage() { KeepPageRecord(Page); }

void TQfdParsed::ReadPages(TStream& s, TDocVersion version, int mode) {
  bool coverKept = false;
  for (int32_t i = 0; i < PageCount; ++i) {
    TParsedPage pp;
    // A wrong tag makes a zero page, kept without a record of its own.
    const int64_t at = s.Position();
    if (s.ReadI32() != QfdTagPage) {
      SkipWrongPageBlock(s);
      Pages.push_back(std::move(pp));
      if (Progress) Progress->StepProgress();
      continue;
    }
    s.SetPosition(at);
    pp.Page = TakePageRecord();  // every byte is written by ReadPageBlock
    ReadPageBlock(version, s, *pp.Page, Compression, pp.Thumb, pp.ThumbLoaded, Env);
    // Versions without a converter say so once per page and keep it empty.
    if (!OldPageNotice.empty() && Env) QfdBox(*Env, OldPageNotice, "Error");
    const TPxPageAttr kind = pp.Page->Attr;
    const bool isCover = kind == ppaCoverSingle || kind == ppaCoverDouble;
    const bool filter = mode == 1 || (mode == 2 && coverKept);
    if (filter && isCover) {
      ++Dropped;
      continue;
    }
    if (isCover) coverKept = true;
    Pages.push_back(std::move(pp));
    if (Progress) Progress->StepProgress();
  }
}

void TQfdParsed::ReadPictures(TStream& s, bool invertHeads) {
  for (int32_t i = 0; i < PictureCount; ++i) {
    // Attempts past the end add nothing; a huge count must not spin.
    if (s.Remaining() < 4) break;
    TQfdPicture pic;
    if (ReadPictureBlock(s, pic, invertHeads) == -1) continue;
    if (pic.Picture.empty()) continue;  // a block without a picture stores nothing
    Pictures.push_back(std::move(pic));
    if (Progress) Progress->StepProgress();
  }
}

bool TQfdParsed::Commit(TPxDocRec& doc, TObjFileDB& store, IQfdThumbs* previews, TBitmap32* previewBmp) {
  // Ids must be unique and leave room for the counter before anything changes.
  std::vector<int32_t> ids;
  for (const auto& p : Pictures) ids.push_back(p.ID);
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) throw EQfdFormatError("picture id stored twice");
  if (!ids.empty() && (ids.front() < 0 || ids.back() == INT32_MAX)) throw EQfdFormatError("picture id out of range");

  ResetDocForLoad(doc, store);
  uint8_t* header = PxDocHeaderBytes(doc);
  if (HaveSettings) {
    if (OldSettings) {
      CopyDocSettings(Settings.data(), doc);
    } else {
      std::memcpy(header + PxDocSettingsOffset, Settings.data(), PxDocSettingsSize);
    }
  }
  if (HaveInfo) std::memcpy(header + PxDocInfoOffset, Info.data(), PxDocInfoSize);
  if (HaveVendor) std::memcpy(header + PxDocVendorOffset, Vendor.data(), PxDocVendorSize);
  if (SetProduct) {
    doc.ProductType = ProductType;
    doc.ProductNo = ProductNo;
    doc.ProductWidth = ProductWidth;
    doc.ProductHeight = ProductHeight;
    doc.ProductUnit = ProductUnit;
  }
  if (RemapUnit) {
    // Versions 1.2 to 1.6 numbered the units 0 inch, 1 cm, 2 pixel.
    if (doc.ProductUnit == 0) {
      doc.ProductUnit = unInch;
    } else if (doc.ProductUnit == 2) {
      doc.ProductUnit = unPix;
    }
  }
  if (previewBmp && PreviewLoaded) *previewBmp = std::move(Preview);
  const TBitmap32 noThumb;
  for (size_t i = 0; i < Pages.size(); ++i) {
    if (Pages[i].Page)
      doc.Pages[i] = *Pages[i].Page;
    else
      std::memset(static_cast<void*>(&doc.Pages[i]), 0, sizeof(TPxPageRec));
    if (previews) {
      const TBitmap32& thumb = Pages[i].ThumbLoaded ? Pages[i].Thumb : noThumb;
      previews->AddPage(static_cast<int32_t>(i), ShortStrText(doc.Pages[i].Name), thumb,
                        PageSizeInPixels(doc.Pages[i]), doc.Pages[i].Attr);
      previews->Repaint();
    }
  }
  doc.PageCount = static_cast<int32_t>(Pages.size());
  for (auto& p : Pictures) {
    store.AddEncodedBytes(p.ID, p.Name, p.Kind, std::move(p.Picture), std::move(p.Mask));
  }
  store.ResetNextID();
  return true;
}

namespace {

// The file bytes of the last load, kept for the next one unless large: a
// fresh buffer costs its page faults on every load.
constexpr size_t KeptFileBytes = size_t(8) << 20;
thread_local std::vector<uint8_t> KeptFile;

}  // namespace

bool LoadQfdStream(const std::string& fileName, TMemoryStream& s, const TQfdEnv& env) {
  try {
    TFileStream f(fileName, fmOpenRead | fmShareDenyNone);
    const int64_t size = f.Size();
    std::vector<uint8_t> bytes = std::move(KeptFile);
    KeptFile = std::vector<uint8_t>();
    bytes.resize(static_cast<size_t>(size));  // every byte is read over
    f.ReadBuffer(bytes.data(), size);
    s = TMemoryStream(std::move(bytes));
  } catch (const std::exception&) {
    QfdMessage(env, 534);
    return false;
  }
  return true;
}

TQfdStreamKeeper::~TQfdStreamKeeper() {
  std::vector<uint8_t> bytes = Stream.TakeBytes();
  if (bytes.capacity() <= KeptFileBytes) KeptFile = std::move(bytes);
}
