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
thread_local TQfdDamage LastDamage;

// The first four trailer bytes (0, 1, 2, 3) read as a block tag.
constexpr int32_t QfdTrailerHead = 0x03020100;

}  // namespace

namespace {

// The reader of the current version. A first pass walks the blocks: it
// reads everything but the page records (their place in the file is
// noted) and finds what makes the file unreadable before anything
// changes. The second pass reads each page record from the file straight
// into the document, unpacking from a buffer of one block. A file that
// ends inside a block keeps what it holds: whole blocks, the cut block as
// far as it goes, the rest zero; such a load gives False. A page or
// picture block whose head does not hold (a wrong tag, lengths that do not
// end where a block begins) is stepped past to the next block found by its
// tag and lengths that fit; what is lost on the way is counted.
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
    WalkPages();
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
      if (!ReadPageRecord(p, rec, buffer) && !p.Lost) ++Damage.LostPages;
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
    if (Cut || !Trailer || PicturesDamaged) Damage.LostPictures = CountMissingPictures(doc);
    Damage.Cut = Cut || !Trailer;
    for (TStagedPicture& pic : Pictures) {
      store.AddEncodedBlocks(pic.ID, pic.Name, pic.Kind, std::move(pic.Picture), std::move(pic.Mask));
      if (progress) progress->StepProgress();
    }
    store.ResetNextID();
    return Trailer && !Cut;
  }

  uint8_t ProductType() const { return H.Info[0]; }
  bool WasCut() const { return Cut; }
  const TQfdDamage& Damaged() const { return Damage; }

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
    bool Lost = false;    // its block was not found (counted when walking)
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
      // Stepped over by its length (image length + 12 covers the rest of the
      // block) when that leads to a block; else the page walk looks for one.
      const int64_t at = S.Position();
      int32_t n = 0;
      if (I32At(at, n) && n >= 0 && n <= End - at - 4 && BlockStartsAt(at + 4 + n)) S.SetPosition(at + 4 + n);
      return;
    }
    int32_t skip = 0, w = 0, h = 0, len = 0;
    if (!ReadI32OrCut(skip) || !ReadI32OrCut(w) || !ReadI32OrCut(h)) return;
    // A length that cannot be right in a file with its trailer is damage:
    // the page walk looks for the next block from here.
    if (I32At(S.Position(), len) && (len < 0 || (Trailer && len > Left() - 4))) return;
    int64_t m = 0;
    if (!ReadLengthOrCut(INT32_MAX, m)) return;
    const std::vector<uint8_t> image = ReadBytes(m);
    if (Cut) return;
    PreviewWrong = false;
    PreviewLoaded = BitmapFromBmpImage(image.data(), image.size(), Preview);
  }

  // ---- finding blocks ----

  // The 32-bit value at `at`; false (v kept) when fewer than 4 bytes are
  // left there. The position is kept.
  bool I32At(int64_t at, int32_t& v) {
    if (at < 0 || End - at < 4) return false;
    const int64_t keep = S.Position();
    S.SetPosition(at);
    v = S.ReadI32();
    S.SetPosition(keep);
    return true;
  }

  // A page or picture block, the trailer or the end of the bytes.
  bool BlockStartsAt(int64_t at) {
    int32_t v = 0;
    return at == End || (I32At(at, v) && (v == QfdTagPage || v == QfdTagImage || v == QfdTrailerHead));
  }

  enum TFit { fitNone, fitWhole, fitCut };

  // Whether a page block starts at `at`: its tag, its index and its lengths
  // in range, whole when the bytes hold it (and, chained, it ends where a
  // block, the trailer or the end of the bytes begins), cut when the bytes
  // end inside it. Blocks looked for must be chained; the block in place
  // need not be, so that damage past its end does not take it too.
  TFit PageBlockAt(int64_t at, int32_t& index, bool chained) {
    int32_t tag = 0, w = 0, h = 0, k = 0, p = 0;
    if (!I32At(at, tag) || tag != QfdTagPage) return fitNone;
    if (!I32At(at + 4, index) || !I32At(at + 8, w) || !I32At(at + 12, h) || !I32At(at + 16, k)) return fitCut;
    if (index < 0 || index >= H.PageCount || w < 0 || h < 0 || w > 65535 || h > 65535 || k < 0) return fitNone;
    const int64_t pAt = at + 20 + k;
    if (!I32At(pAt, p)) return fitCut;
    if (p < 0 || static_cast<size_t>(p) > 3 * QfdPageBytes) return fitNone;
    if (H.Compression == qcNone && static_cast<size_t>(p) != QfdPageBytes) return fitNone;
    const int64_t next = pAt + 4 + p;
    if (next > End) return fitCut;
    return !chained || BlockStartsAt(next) ? fitWhole : fitNone;
  }

  TFit PictureBlockAt(int64_t at, bool chained) {
    int32_t tag = 0, a = 0, b = 0;
    if (!I32At(at, tag) || tag != QfdTagImage) return fitNone;
    const int64_t aAt = at + 4 + 4 + 256 + 1;
    if (!I32At(aAt, a)) return fitCut;
    if (a < 0) return fitNone;
    const int64_t bAt = aAt + 4 + a;
    if (!I32At(bAt, b)) return fitCut;
    if (b < 0) return fitNone;
    const int64_t next = bAt + 4 + b;
    if (next > End) return fitCut;
    return !chained || BlockStartsAt(next) ? fitWhole : fitNone;
  }

  // The first whole block from `from` on: a page block of index minIndex or
  // above (index set; only when pages) or a picture block (index -1); -1
  // when there is none.
  int64_t FindBlock(int64_t from, int32_t minIndex, bool pages, int32_t& index) {
    std::vector<uint8_t> chunk(size_t(1) << 20);
    for (int64_t at = from; End - at >= 4;) {
      const int64_t n = std::min<int64_t>(static_cast<int64_t>(chunk.size()), End - at);
      S.SetPosition(at);
      S.ReadBuffer(chunk.data(), n);
      for (int64_t i = 0; i + 4 <= n; ++i) {
        if (chunk[i] != 0 || chunk[i + 1] != 0 || chunk[i + 3] != 0) continue;
        const uint8_t t = chunk[i + 2];
        int32_t found = -1;
        if (t == 0x10 && pages && PageBlockAt(at + i, found, true) == fitWhole && found >= minIndex) {
          index = found;
          return at + i;
        }
        if (t == 0x20 && PictureBlockAt(at + i, true) == fitWhole) {
          index = -1;
          return at + i;
        }
      }
      at += std::max<int64_t>(n - 3, 1);
    }
    return -1;
  }

  void LosePages(int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) Pages[static_cast<size_t>(i)].Lost = true;
    Damage.LostPages += to - from;
  }

  void WalkPages() {
    for (int32_t i = 0; i < H.PageCount && !Cut;) {
      const int64_t at = S.Position();
      int32_t index = 0;
      // Only a file without its trailer may end inside a block.
      const TFit fit = PageBlockAt(at, index, false);
      if (fit == fitWhole || (fit == fitCut && !Trailer)) {
        WalkPage(Pages[static_cast<size_t>(i++)]);
        continue;
      }
      // A page block whose head does not hold: on to the next block found.
      Damage.Skipped = true;
      const int64_t next = FindBlock(at + 1, i, true, index);
      if (next < 0) {
        LosePages(i, H.PageCount);
        S.SetPosition(End);
        NoMoreBlocks = true;
        return;
      }
      S.SetPosition(next);
      if (index < 0) {  // a picture block: the pages left are lost
        LosePages(i, H.PageCount);
        return;
      }
      LosePages(i, index);
      i = index;
    }
  }

  void WalkPage(TPage& page) {
    int32_t tag = 0, v = 0;
    if (Cut || !ReadI32OrCut(tag)) return;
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
    for (int32_t i = 0; i < H.PictureCount && !Cut && !NoMoreBlocks;) {
      // Attempts past the end add nothing; a huge count must not spin.
      if (Left() < 4) {
        Cut = true;
        break;
      }
      const int64_t at = S.Position();
      const TFit fit = PictureBlockAt(at, false);
      if (fit == fitNone || (fit == fitCut && Trailer)) {
        int32_t v = 0;
        if (I32At(at, v) && v == QfdTrailerHead) break;  // the attempts left meet the trailer
        // A picture block whose head does not hold: on to the next one found.
        Damage.Skipped = PicturesDamaged = true;
        int32_t index = 0;
        const int64_t next = FindBlock(at + 1, 0, false, index);
        if (next < 0) break;
        S.SetPosition(next);
        continue;
      }
      ++i;
      S.ReadI32();  // the tag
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

  // True when the page was read whole.
  bool ReadPageRecord(const TPage& p, TPxPageRec& rec, std::vector<uint8_t>& buffer) {
    if (p.DataSize < 0) {
      std::memset(static_cast<void*>(&rec), 0, sizeof rec);
      return false;
    }
    S.SetPosition(p.DataAt);
    if (H.Compression == qcNone) {
      // Straight from the file into the record.
      S.ReadBuffer(&rec, p.DataSize);
      std::memset(reinterpret_cast<uint8_t*>(&rec) + p.DataSize, 0, QfdPageBytes - static_cast<size_t>(p.DataSize));
      ForgetPageHandles(rec);
      return static_cast<size_t>(p.DataSize) == QfdPageBytes;
    }
    buffer.resize(static_cast<size_t>(p.DataSize));
    if (p.DataSize > 0) S.ReadBuffer(buffer.data(), p.DataSize);
    return UnpackCurrentPage(buffer.data(), buffer.size(), H.Compression, rec, &Env);
  }

  // Pictures that the slots of the document's pages use and that the file
  // did not give.
  int32_t CountMissingPictures(const TPxDocRec& doc) const {
    std::vector<int32_t> have, missing;
    for (const TStagedPicture& pic : Pictures) have.push_back(pic.ID);
    std::sort(have.begin(), have.end());
    for (int32_t pg = 0; pg < doc.PageCount; ++pg) {
      const TPxPageRec& page = doc.Pages[pg];
      for (int32_t o = 0; o < PageObjCount(page); ++o)
        for (int32_t k = 0; k <= ObjPiPMax(page.Objs[o]); ++k) {
          const int32_t id = page.Objs[o].PiPs[k].ImgID;
          if (id >= 0 && !std::binary_search(have.begin(), have.end(), id)) missing.push_back(id);
        }
    }
    std::sort(missing.begin(), missing.end());
    return static_cast<int32_t>(std::unique(missing.begin(), missing.end()) - missing.begin());
  }

  int64_t Left() const { return End - S.Position(); }

  TStream& S;
  const TQfdEnv& Env;
  int64_t End;
  TQfdHeader H{};
  bool Trailer = false;
  bool Cut = false;
  bool NoMoreBlocks = false;     // a damaged block with no block after it
  bool PicturesDamaged = false;  // a picture block was stepped past
  TQfdDamage Damage;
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
    LastDamage = reader.Damaged();
    if (end >= 0) LastDamage.Cut = true;
    return whole;
  } catch (const std::exception&) {
    // The file changed under the reader.
    QfdMessage(env, 534);
    return false;
  }
}

}  // namespace

bool QfdLastLoadWasCut() { return LastLoadCut; }

TQfdDamage QfdLastLoadDamage() { return LastDamage; }

std::string QfdDamageText(const TQfdDamage& damage) {
  std::string lost;
  if (damage.LostPages > 0) lost = "페이지 " + std::to_string(damage.LostPages) + "개";
  if (damage.LostPictures > 0)
    lost += (lost.empty() ? "" : ", ") + std::string("사진 ") + std::to_string(damage.LostPictures) + "장";
  std::string text = "디자인 파일이 손상되었습니다.\r\n";
  // The particle follows the last counter: 개 takes 를, 장 takes 을.
  if (!lost.empty()) text += lost + (damage.LostPictures > 0 ? "을" : "를") + " 읽지 못했습니다.\r\n";
  return text + "읽을 수 있는 부분만 열었습니다. 빠진 사진과 페이지를 확인해 주세요.";
}

bool LoadQfdFile(const std::string& fileName, TPxDocRec& doc, TObjFileDB& store, int mode, uint8_t& productType,
                 IQfdProgress* progress, IQfdThumbs* previews, TBitmap32* previewBmp, const TQfdEnv& env) {
  productType = PxProductUnknown;
  LastLoadCut = false;
  LastDamage = TQfdDamage();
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
