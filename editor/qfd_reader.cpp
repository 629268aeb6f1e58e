// The reader of the current QFD version, in two passes: the first walks
// the blocks and finds what makes the file unreadable, the second reads the
// page records into the document. Older magics go to their own readers.
// Also the decoding of a page's pictures from the store.
#include "editor/qfd_file.h"

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/doc_units.h"
#include "editor/doc_codecs.h"
#include "editor/qfd_file_internal.h"
#include "imaging/bitmap32_ops.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>

namespace {

thread_local bool LastLoadCut = false;

}  // namespace

namespace {

// The reader of the current version. A first pass walks the blocks: it
// reads everything but the page records (their place in the file is
// noted) and finds what makes the file unreadable before anything
// changes. The second pass reads each page record from the file straight
// into the document, unpacking from a buffer of one block. A file that
// ends inside a block keeps what it holds: whole blocks, the cut block as
// far as it goes, the rest zero; such a load gives False.
class TCurrentReader {
public:
  // end: where the file's bytes are taken to stop (-1: its size).
  TCurrentReader(TStream& s, const TQfdEnv& env, int64_t end = -1) : S(s), Env(env), End(end < 0 ? s.Size() : end) {}

  void Walk() {
    Trailer = HasQfdTrailer(S);
    if (Left() < static_cast<int64_t>(sizeof H)) throw EQfdFormatError("no whole header");
    S.ReadBuffer(&H, sizeof H);  // a file without a whole header is unreadable
    InvertQfdHeader(H);
    if (H.PageCount < 0 || H.PageCount > PxMaxPages) throw EQfdFormatError("page count out of range");
    if (H.Compression > qcLzh) throw EQfdFormatError("unknown compression");
    if (H.PictureCount < 0) throw EQfdFormatError("negative picture count");
    WalkSettings();
    WalkPreview();
    Pages.resize(static_cast<size_t>(H.PageCount));
    for (TPage& page : Pages) WalkPage(page);
    WalkPictures();
  }

  // Moves everything into the document, the store, the strip and the
  // preview; true when the file was whole.
  bool Commit(TPxDocRec& doc, TObjFileDB& store, int mode, IQfdProgress* progress, IQfdThumbs* previews,
              TBitmap32* previewBmp) {
    ResetDocForLoad(doc, store);
    uint8_t* header = PxDocHeaderBytes(doc);
    if (HaveSettings) {
      if (Settings.size() != PxDocSettingsSize) QfdMessage(Env, 535);
      Settings.resize(PxDocSettingsSize, 0);
      std::memcpy(header + PxDocSettingsOffset, Settings.data(), PxDocSettingsSize);
    }
    std::memcpy(header + PxDocInfoOffset, H.Info, PxDocInfoSize);
    std::memcpy(header + PxDocVendorOffset, H.Vendor, PxDocVendorSize);
    if (PreviewWrong) QfdMessage(Env, 536);
    if (previewBmp && PreviewLoaded) *previewBmp = std::move(Preview);
    const int32_t pictureCount = H.PictureCount;  // packed: read before std::min binds it
    if (progress) progress->BeginProgress(H.PageCount + std::min(pictureCount, INT32_MAX - PxMaxPages));
    std::vector<uint8_t> buffer;
    int32_t dropped = 0;
    bool coverKept = false;
    const TBitmap32 noThumb;
    for (int32_t i = 0; i < H.PageCount; ++i) {
      TPage& p = Pages[static_cast<size_t>(i)];
      TPxPageRec& rec = doc.Pages[i - dropped];
      ReadPageRecord(p, rec, buffer);
      const bool isCover = p.Tagged && (rec.Attr == ppaCoverSingle || rec.Attr == ppaCoverDouble);
      if (isCover && (mode == 1 || (mode == 2 && coverKept))) {
        ++dropped;
        continue;
      }
      if (isCover) coverKept = true;
      if (previews) {
        previews->AddPage(i - dropped, ShortStrText(rec.Name), p.ThumbLoaded ? p.Thumb : noThumb,
                          PageSizeInPixels(rec), rec.Attr);
        previews->Repaint();
      }
      p.Thumb = TBitmap32();
      if (progress) progress->StepProgress();
    }
    // A cover dropped last leaves no record behind the kept pages.
    if (dropped) std::memset(static_cast<void*>(&doc.Pages[H.PageCount - dropped]), 0, sizeof(TPxPageRec));
    doc.PageCount = H.PageCount - dropped;
    for (TStagedPicture& pic : Pictures) {
      store.AddEncodedBlocks(pic.ID, pic.Name, pic.Kind, std::move(pic.Picture), std::move(pic.Mask));
      if (progress) progress->StepProgress();
    }
    store.ResetNextID();
    return Trailer && !Cut;
  }

  uint8_t ProductType() const { return H.Info[0]; }
  bool WasCut() const { return Cut; }

private:
  struct TStagedPicture {
    int32_t ID = 0;
    std::string Name;
    uint8_t Kind = 0;
    TPictureBlock Mask;
    TPictureBlock Picture;
  };

  struct TPage {
    bool Tagged = false;  // false: a zero page (wrong tag, or nothing of it in the file)
    TBitmap32 Thumb;
    bool ThumbLoaded = false;
    int64_t DataAt = 0;
    int64_t DataSize = -1;  // -1: no record in the file
  };

  // Length fields: negative or above most refuses the file; a block that
  // reaches past the end is cut to what the file holds (Cut set).
  bool ReadLengthOrCut(int64_t most, int64_t& n, int32_t* stored = nullptr) {
    if (Left() < 4) {
      Cut = true;
      return false;
    }
    const int32_t v = S.ReadI32();
    if (v < 0 || v > most) throw EQfdFormatError("block length out of range");
    if (stored) *stored = v;
    n = std::min<int64_t>(v, Left());
    if (n < v) Cut = true;
    return true;
  }

  std::vector<uint8_t> ReadBytes(int64_t n) {
    std::vector<uint8_t> b(static_cast<size_t>(n));
    if (n > 0) S.ReadBuffer(b.data(), n);
    return b;
  }

  bool ReadI32OrCut(int32_t& v) {
    if (Left() < 4) {
      Cut = true;
      return false;
    }
    v = S.ReadI32();
    return true;
  }

  void SkipBlockOrCut(int64_t most) {
    int64_t n = 0;
    if (ReadLengthOrCut(most, n)) S.SetPosition(S.Position() + n);
  }

  void WalkSettings() {
    int32_t tag = 0;
    if (!ReadI32OrCut(tag)) return;
    if (tag != QfdTagSettings) {
      // The settings stay as they were. A block with another tag is stepped
      // over by its length; one that is missing altogether is the preview's.
      if (tag == QfdTagPreview) {
        S.SetPosition(S.Position() - 4);
      } else {
        SkipBlockOrCut(INT32_MAX);
      }
      return;
    }
    int64_t n = 0;
    if (!ReadLengthOrCut(1167, n)) return;
    const std::vector<uint8_t> block = ReadBytes(n);
    HaveSettings = true;
    if (!Cut) {
      Settings = QfdUnpack(block.data(), block.size(), H.Compression, 1167);
      return;
    }
    // Cut: as much as the bytes give.
    Settings.assign(1167, 0);
    size_t got = 0;
    if (H.Compression == qcNone) {
      got = block.size();
      std::memcpy(Settings.data(), block.data(), got);
    } else if (H.Compression == qcRle) {
      bool whole = false;
      got = static_cast<size_t>(RleDecodePrefix(block.data(), static_cast<int32_t>(block.size()), Settings.data(),
                                                1167, whole));
    } else {
      try {
        got = static_cast<size_t>(LzhUnpackPadded(block.data(), block.size(), Settings.data(), 1167));
      } catch (const std::exception& e) {
        throw EQfdFormatError(e.what());
      }
    }
    Settings.resize(got);
  }

  // A wrong tag, or a file that ends before the preview is whole, shows 536.
  void WalkPreview() {
    PreviewWrong = true;
    int32_t tag = 0;
    if (Cut || !ReadI32OrCut(tag)) return;
    if (tag != QfdTagPreview) {
      SkipBlockOrCut(INT32_MAX);  // image length + 12 covers the rest of the block
      return;
    }
    int32_t skip = 0, w = 0, h = 0;
    if (!ReadI32OrCut(skip) || !ReadI32OrCut(w) || !ReadI32OrCut(h)) return;
    int64_t m = 0;
    if (!ReadLengthOrCut(INT32_MAX, m)) return;
    const std::vector<uint8_t> image = ReadBytes(m);
    if (Cut) return;
    PreviewWrong = false;
    PreviewLoaded = BitmapFromBmpImage(image.data(), image.size(), Preview);
  }

  void WalkPage(TPage& page) {
    int32_t tag = 0, v = 0;
    if (Cut || !ReadI32OrCut(tag)) return;
    if (tag != QfdTagPage) {
      // Stepped over by its lengths; the page stays zeroed.
      if (!ReadI32OrCut(v) || !ReadI32OrCut(v) || !ReadI32OrCut(v)) return;
      SkipBlockOrCut(INT32_MAX);
      if (!Cut) SkipBlockOrCut(static_cast<int64_t>(3 * QfdPageBytes));
      return;
    }
    page.Tagged = true;
    int32_t w = 0, h = 0;
    if (!ReadI32OrCut(v) || !ReadI32OrCut(w) || !ReadI32OrCut(h)) return;
    int64_t k = 0;
    if (!ReadLengthOrCut(INT32_MAX, k)) return;
    if (Cut) {
      S.SetPosition(End);  // a cut thumbnail is none
      return;
    }
    S.SetPosition(S.Position() - 12);
    ReadThumbBlock(S, H.Compression, page.Thumb, page.ThumbLoaded);
    int64_t p = 0;
    int32_t stored = 0;
    if (!ReadLengthOrCut(static_cast<int64_t>(3 * QfdPageBytes), p, &stored)) return;
    if (H.Compression == qcNone && static_cast<size_t>(stored) != QfdPageBytes)
      throw EQfdFormatError("page block of the wrong size");
    if (H.Compression == qcLzh && p >= 4) {
      int32_t announced = 0;
      S.ReadBuffer(&announced, 4);
      S.SetPosition(S.Position() - 4);
      if (announced < 0 || static_cast<size_t>(announced) > QfdPageBytes)
        throw EQfdFormatError(LzhMsgTooLong);
    }
    page.DataAt = S.Position();
    page.DataSize = p;
    S.SetPosition(S.Position() + p);
  }

  void WalkPictures() {
    for (int32_t i = 0; i < H.PictureCount && !Cut; ++i) {
      // Attempts past the end add nothing; a huge count must not spin.
      if (Left() < 4) {
        Cut = true;
        break;
      }
      if (S.ReadI32() != QfdTagImage) continue;
      TStagedPicture pic;
      TShortStr<255> name{};
      if (Left() < static_cast<int64_t>(4 + sizeof name + 1)) {
        Cut = true;
        break;
      }
      pic.ID = S.ReadI32();
      S.ReadBuffer(&name, sizeof name);
      pic.Name = std::string(ShortStrBytes(name));
      pic.Kind = S.ReadU8();
      // Each block goes to the store's file as it is read: the pictures of
      // a large document never sit on the heap together.
      for (TPictureBlock* block : {&pic.Mask, &pic.Picture}) {
        int64_t n = 0;
        if (!ReadLengthOrCut(INT32_MAX, n)) break;
        std::vector<uint8_t> bytes = ReadBytes(n);
        if (Cut) break;
        InvertBlockHead(bytes.data(), bytes.size(), 2);
        *block = TPictureBlock(bytes);
      }
      if (Cut) break;                     // a cut picture is none
      if (pic.Picture.empty()) continue;  // a block without a picture stores nothing
      Pictures.push_back(std::move(pic));
    }
    // Ids must be unique and leave room for the counter.
    std::vector<int32_t> ids;
    for (const auto& p : Pictures) ids.push_back(p.ID);
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) throw EQfdFormatError("picture id stored twice");
    if (!ids.empty() && (ids.front() < 0 || ids.back() == INT32_MAX)) throw EQfdFormatError("picture id out of range");
  }

  void ReadPageRecord(const TPage& p, TPxPageRec& rec, std::vector<uint8_t>& buffer) {
    if (p.DataSize < 0) {
      std::memset(static_cast<void*>(&rec), 0, sizeof rec);
      return;
    }
    S.SetPosition(p.DataAt);
    if (H.Compression == qcNone) {
      // Straight from the file into the record.
      S.ReadBuffer(&rec, p.DataSize);
      std::memset(reinterpret_cast<uint8_t*>(&rec) + p.DataSize, 0, QfdPageBytes - static_cast<size_t>(p.DataSize));
      ForgetPageHandles(rec);
      return;
    }
    buffer.resize(static_cast<size_t>(p.DataSize));
    if (p.DataSize > 0) S.ReadBuffer(buffer.data(), p.DataSize);
    UnpackCurrentPage(buffer.data(), buffer.size(), H.Compression, rec, &Env);
  }

  int64_t Left() const { return End - S.Position(); }

  TStream& S;
  const TQfdEnv& Env;
  int64_t End;
  TQfdHeader H{};
  bool Trailer = false;
  bool Cut = false;
  bool HaveSettings = false;
  std::vector<uint8_t> Settings;
  TBitmap32 Preview;
  bool PreviewLoaded = false;
  bool PreviewWrong = false;
  std::vector<TPage> Pages;
  std::vector<TStagedPicture> Pictures;
};

constexpr int64_t ZeroTailMin = 4096;

// Where the run of zero bytes that ends the stream starts (its size when the
// last byte is not zero).
int64_t ZeroTailStart(TStream& s) {
  int64_t end = s.Size();
  uint8_t chunk[65536];
  while (end > 0) {
    const int64_t n = std::min<int64_t>(end, sizeof chunk);
    s.SetPosition(end - n);
    s.ReadBuffer(chunk, n);
    int64_t i = n;
    while (i > 0 && chunk[i - 1] == 0) --i;
    end -= n - i;
    if (i > 0) break;
  }
  return end;
}

bool LoadCurrentQfdFile(const std::string& fileName, TPxDocRec& doc, TObjFileDB& store, int mode,
                        uint8_t& productType, IQfdProgress* progress, IQfdThumbs* previews, TBitmap32* previewBmp,
                        const TQfdEnv& env) {
  std::unique_ptr<TBufferedFileStream> file;
  try {
    file = std::make_unique<TBufferedFileStream>(fileName);
  } catch (const std::exception&) {
    QfdMessage(env, 534);
    return false;
  }
  // A file without its trailer that ends in a long run of zeros (a copy
  // overwritten from some point on) is read as one cut where the zeros
  // start, so that no block is taken from them. Blocks end in a few zero
  // bytes at most, or in zeros that read the same when cut.
  int64_t end = -1;
  try {
    if (!HasQfdTrailer(*file)) {
      const int64_t zeros = ZeroTailStart(*file);
      if (file->Size() - zeros >= ZeroTailMin) end = zeros;
      file->SetPosition(0);
    }
  } catch (const std::exception&) {
    QfdMessage(env, 534);
    return false;
  }
  TCurrentReader reader(*file, env, end);
  try {
    reader.Walk();
  } catch (const std::exception&) {
    QfdMessage(env, 534);
    return false;
  }
  try {
    const bool whole = reader.Commit(doc, store, mode, progress, previews, previewBmp);
    productType = reader.ProductType();
    LastLoadCut = reader.WasCut() || end >= 0;
    return whole;
  } catch (const std::exception&) {
    // The file changed under the reader.
    QfdMessage(env, 534);
    return false;
  }
}

}  // namespace

bool QfdLastLoadWasCut() { return LastLoadCut; }

bool LoadQfdFile(const std::string& fileName, TPxDocRec& doc, TObjFileDB& store, int mode, uint8_t& productType,
                 IQfdProgress* progress, IQfdThumbs* previews, TBitmap32* previewBmp, const TQfdEnv& env) {
  productType = PxProductUnknown;
  LastLoadCut = false;
  TDocVersionRec row{};
  if (!FindDocVersion(fileName, row)) {
    std::error_code ec;
    if (std::filesystem::exists(fileName, ec)) QfdMessage(env, 534);
    return false;
  }
  if (!row.Current) return LoadOldQfdFile(row.Version, fileName, doc, store, mode, productType, progress, previews,
                                          previewBmp, env);
  return LoadCurrentQfdFile(fileName, doc, store, mode, productType, progress, previews, previewBmp, env);
}

// ---- pictures of a page --------------------------------------------------------------

bool LoadPageImages(TPxDocRec& doc, const TObjFileDB& store, int32_t pageIndex, IQfdProgress* progress) {
  if (pageIndex < 0 || pageIndex >= DocPageCount(doc)) return false;
  TPxPageRec& page = doc.Pages[pageIndex];
  const int32_t objs = PageObjCount(page);
  int32_t total = 0;
  for (int32_t o = 0; o < objs; ++o)
    for (int32_t i = 0; i <= ObjPiPMax(page.Objs[o]); ++i)
      if (page.Objs[o].PiPs[i].ImgID != -1) ++total;
  if (progress) progress->BeginProgress(total);
  for (int32_t o = 0; o < objs; ++o) {
    TPxObjRec& obj = page.Objs[o];
    for (int32_t i = 0; i <= ObjPiPMax(obj); ++i) {
      TPxPiPRec& pip = obj.PiPs[i];
      if (pip.ImgID == -1) continue;
      std::string name;
      std::unique_ptr<TBitmap32> bmp, mask;
      bool maskOk = false;
      store.GetBitmap(pip.ImgID, name, bmp, mask, pip.Efts, maskOk);
      std::string upper = name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (upper.find(".JP") != std::string::npos && !(maskOk && mask)) SetBitmapAlpha(bmp.get(), 255);
      SetPiPBmp(pip, std::shared_ptr<TBitmap32>(std::move(bmp)));
      SetPiPMsk(pip, maskOk && mask ? std::shared_ptr<TBitmap32>(std::move(mask)) : nullptr);
      if (progress) progress->StepProgress();
    }
  }
  return true;
}
