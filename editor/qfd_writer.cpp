// The QFD writer: the header and the blocks of the current version, and
// the whole file written through a temporary file, its page blocks packed
// on kept threads a few pages ahead of the one being written.
#include "editor/qfd_file.h"

#include "document/doc_ops.h"
#include "editor/doc_codecs.h"
#include "foundation/save_temp.h"
#include "platform/cores.h"
#include "platform/kept_threads.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

namespace {

void WriteBytesTo(TStream& s, const std::vector<uint8_t>& b) {
  if (!b.empty()) s.WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
}

}  // namespace

void WriteQfdHeader(TStream& s, const TPxDocRec& doc, int32_t pictureCount, int32_t random, uint8_t compression) {
  TQfdHeader h{};
  TDocVersionRec row{};
  GetWriterDocVersion(row);
  std::memcpy(h.Magic, row.Magic, 4);
  h.HeaderSize = static_cast<int32_t>(sizeof(TQfdHeader) - 8);
  std::string banner = std::string(QfdBanner) + "\r" + "Brevano photo product document" + "\r";
  SetShortStrBytes(h.Banner, banner);
  h.Two = 2;
  h.PageCount = DocPageCount(doc);
  h.PictureCount = pictureCount;
  h.Random = random;
  std::memcpy(h.Info, PxDocHeaderBytes(doc) + PxDocInfoOffset, PxDocInfoSize);
  std::memcpy(h.Vendor, PxDocHeaderBytes(doc) + PxDocVendorOffset, PxDocVendorSize);
  h.Compression = compression;
  InvertQfdHeader(h);
  s.WriteBuffer(&h, sizeof h);
}

void WriteSettingsBlock(TStream& s, const TPxDocRec& doc, uint8_t compression) {
  const std::vector<uint8_t> packed = QfdPack(PxDocHeaderBytes(doc) + PxDocSettingsOffset, PxDocSettingsSize, compression);
  s.WriteI32(QfdTagSettings);
  s.WriteI32(static_cast<int32_t>(packed.size()));
  WriteBytesTo(s, packed);
}

void WritePreviewBlock(TStream& s, const TBitmap32* bmp) {
  TBitmap32 copy;
  if (bmp) copy = *bmp;
  if (copy.PixelFormat() != pf32bit && !copy.Empty()) {
    copy.SetPixelFormat(pf32bit);
    uint32_t* px = copy.Pixels32();
    for (size_t i = 0, n = static_cast<size_t>(copy.Width()) * static_cast<size_t>(copy.Height()); i < n; ++i)
      px[i] |= 0xFF000000u;
  }
  // Silver one-pixel frame around the whole area.
  const int32_t w = copy.Width(), ht = copy.Height();
  for (int32_t x = 0; x < w; ++x) {
    copy.Pixel(x, 0) = 0xFFC0C0C0u;
    copy.Pixel(x, ht - 1) = 0xFFC0C0C0u;
  }
  for (int32_t y = 0; y < ht; ++y) {
    copy.Pixel(0, y) = 0xFFC0C0C0u;
    copy.Pixel(w - 1, y) = 0xFFC0C0C0u;
  }
  const std::vector<uint8_t> image = BmpImageFromBitmap(copy);
  s.WriteI32(QfdTagPreview);
  s.WriteI32(static_cast<int32_t>(image.size() + 12));
  s.WriteI32(w);
  s.WriteI32(ht);
  s.WriteI32(static_cast<int32_t>(image.size()));
  WriteBytesTo(s, image);
}

void WriteThumbBlock(TStream& s, const TBitmap32& bmp, uint8_t compression) {
  const std::vector<uint8_t> image = BmpImageFromBitmap(bmp);
  const std::vector<uint8_t> packed = QfdPack(image.data(), image.size(), compression);
  s.WriteI32(bmp.Width());
  s.WriteI32(bmp.Height());
  s.WriteI32(static_cast<int32_t>(packed.size()));
  WriteBytesTo(s, packed);
}

namespace {

// The page block of a page record already turned into its stored bytes.
void WritePageBlockBytes(TStream& s, const uint8_t* raw, int32_t index, const TBitmap32& thumb, uint8_t compression) {
  s.WriteI32(QfdTagPage);
  s.WriteI32(index);
  WriteThumbBlock(s, thumb, compression);
  if (compression == qcNone) {
    s.WriteI32(static_cast<int32_t>(QfdPageBytes));
    s.WriteBuffer(raw, static_cast<int64_t>(QfdPageBytes));
  } else {
    const std::vector<uint8_t> packed = QfdPack(raw, QfdPageBytes, compression);
    s.WriteI32(static_cast<int32_t>(packed.size()));
    WriteBytesTo(s, packed);
  }
}

}  // namespace

void WritePageBlock(TStream& s, const TPxPageRec& page, int32_t index, const TBitmap32& thumb, uint8_t compression) {
  std::vector<uint8_t> raw(QfdPageBytes);
  WritePageRecBytes(page, raw.data());
  WritePageBlockBytes(s, raw.data(), index, thumb, compression);
}

void WritePictureBlock(TStream& s, const TObjFileItem& item) {
  s.WriteI32(QfdTagImage);
  s.WriteI32(item.ID);
  TShortStr<255> name{};
  // Only the file's own name goes into the document: documents are uploaded,
  // and the customer's folders are nobody else's business.
  std::string base = item.Name;
  const size_t cut = base.find_last_of("/\\");
  if (cut != std::string::npos) base = base.substr(cut + 1);
  SetShortStrBytes(name, base);
  s.WriteBuffer(&name, sizeof name);
  s.WriteU8(0);  // kind
  for (const TPictureBlock* block : {&item.Mask, &item.Frame}) {
    std::vector<uint8_t> b = block->Bytes();
    InvertBlockHead(b.data(), b.size(), 1);
    s.WriteI32(static_cast<int32_t>(b.size()));
    WriteBytesTo(s, b);
  }
}

namespace {

std::vector<int32_t> UsedIDs(const TPxDocRec& doc) { return CollectUsedImageIDs(doc, nullptr); }

}  // namespace

int32_t CountUsedPictures(const TPxDocRec& doc, const TObjFileDB& store) {
  const std::vector<int32_t> used = UsedIDs(doc);
  int32_t n = 0;
  for (int32_t id : used)
    if (store.Exists(id)) ++n;
  return n;
}

int32_t WritePictureBlocks(TStream& s, const TPxDocRec& doc, const TObjFileDB& store, IQfdProgress* progress) {
  const std::vector<int32_t> used = UsedIDs(doc);
  int32_t written = 0;
  for (const TObjFileItem& item : store.Items()) {
    if (item.Frame.empty() || !std::binary_search(used.begin(), used.end(), item.ID)) continue;
    WritePictureBlock(s, item);
    ++written;
    if (progress) progress->StepProgress();
  }
  return written;
}

void WriteQfdTrailer(TStream& s) {
  uint8_t tail[128];
  for (int i = 0; i < 128; ++i) tail[i] = static_cast<uint8_t>(i);
  s.WriteBuffer(tail, sizeof tail);
  s.WriteBuffer(QfdEndBanner, static_cast<int64_t>(std::strlen(QfdEndBanner)));
}

namespace {

// Writes to a file descriptor as a TStream would (write-only use).
class TFdWriteStream final : public TStream {
public:
  explicit TFdWriteStream(TSaveTemp& temp) : FTemp(temp) {}
  int64_t Read(void*, int64_t) override { return 0; }
  // All or nothing: a short write ends the save (the temporary keeps its errno).
  int64_t Write(const void* buffer, int64_t count) override {
    if (count <= 0) return 0;
    if (!FTemp.Write(buffer, static_cast<size_t>(count))) return 0;
    FPos += count;
    return count;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    if (origin == soCurrent && offset == 0) return FPos;
    throw EStreamError("seek on a write stream");
  }
  void SetSize(int64_t) override { throw EStreamError("resize of a write stream"); }

private:
  TSaveTemp& FTemp;
  int64_t FPos = 0;
};

// Page blocks 0..count-1 in order. Packing is what takes the time, and
// pages pack independently: the blocks are built on kept threads, a few
// pages ahead of the one being written. The document and the strip are
// read on this thread only (the progress bar lets messages through).
void WritePageBlocks(TStream& s, const TPxDocRec& doc, int32_t count, uint8_t compression, IQfdThumbs* previews,
                     IQfdProgress* progress) {
  auto source = [&](int32_t i, uint8_t* raw, TBitmap32& thumb) {
    WritePageRecBytes(doc.Pages[i], raw);
    // A page the strip cannot show gets an empty thumbnail (0 x 0).
    if (!previews || !previews->GetPageBitmap(i, thumb)) thumb = TBitmap32();
  };
  // Page bytes are copied whole into these, so they need no zeroing.
  auto pageBuffer = [] { return std::unique_ptr<uint8_t[]>(new uint8_t[QfdPageBytes]); };
  const unsigned cores = AllowedCores();
  if (compression == qcNone || count < 2 || cores < 2) {
    const std::unique_ptr<uint8_t[]> raw = pageBuffer();
    for (int32_t i = 0; i < count; ++i) {
      TBitmap32 thumb;
      source(i, raw.get(), thumb);
      WritePageBlockBytes(s, raw.get(), i, thumb, compression);
      if (progress) progress->StepProgress();
    }
    return;
  }
  struct TSlot {
    TMemoryStream Block;
    std::exception_ptr Error;
    bool Done = false;
  };
  std::vector<TSlot> slots(static_cast<size_t>(count));
  std::mutex lock;
  std::condition_variable done;
  const int32_t ahead = static_cast<int32_t>(cores) + 2;  // pages packed or packing beyond the one written
  int32_t started = 0;
  // Page buffers, taken from spare and given back by the task (under lock).
  std::vector<std::unique_ptr<uint8_t[]>> buffers;
  std::vector<uint8_t*> spare;
  // Declared last: on the way out it waits for every task before the buffers and slots go.
  KeptThreads::TGroup group;
  auto start = [&](int32_t i) {
    uint8_t* raw = nullptr;
    {
      std::lock_guard<std::mutex> g(lock);
      if (!spare.empty()) {
        raw = spare.back();
        spare.pop_back();
      }
    }
    if (!raw) {
      buffers.push_back(pageBuffer());
      raw = buffers.back().get();
    }
    auto thumb = std::make_shared<TBitmap32>();
    source(i, raw, *thumb);
    auto task = [&, i, raw, thumb] {
      TSlot& slot = slots[static_cast<size_t>(i)];
      try {
        WritePageBlockBytes(slot.Block, raw, i, *thumb, compression);
      } catch (...) {
        slot.Error = std::current_exception();
      }
      std::lock_guard<std::mutex> g(lock);
      spare.push_back(raw);
      slot.Done = true;
      done.notify_all();
    };
    if (!group.Start(task)) task();
  };
  for (int32_t i = 0; i < count; ++i) {
    while (started < count && started <= i + ahead) start(started++);
    TSlot& slot = slots[static_cast<size_t>(i)];
    {
      std::unique_lock<std::mutex> g(lock);
      done.wait(g, [&] { return slot.Done; });
    }
    if (slot.Error) std::rethrow_exception(slot.Error);
    const std::vector<uint8_t> block = slot.Block.TakeBytes();
    WriteBytesTo(s, block);
    if (progress) progress->StepProgress();
  }
}

}  // namespace

bool SaveQfdFile(const std::string& fileName, const TPxDocRec& doc, const TObjFileDB& store, bool withPictures,
                 IQfdProgress* progress, uint8_t compression, IQfdThumbs* previews, const TBitmap32* previewBmp,
                 const TQfdEnv& env) {
  if (compression > qcLzh) return false;
  const std::filesystem::path target(fileName);
  std::error_code ec;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  TSaveTemp temp(target.has_parent_path() ? fileName : (std::filesystem::path(".") / target).string());
  if (!temp.Valid()) return false;
  bool ok = false;
  try {
    TFdWriteStream s(temp);
    const int32_t pageCount = DocPageCount(doc);
    if (progress) progress->BeginProgress(CountUsedPictures(doc, store) + pageCount + 2);
    int32_t totalCount = 0, totalBytes = 0;
    store.GetTotals(totalCount, totalBytes);
    int32_t random = 0;
    if (env.Random) {
      random = env.Random() & 0xFF;
    } else {
      std::random_device rd;
      random = static_cast<int32_t>(rd() & 0xFF);
    }
    WriteQfdHeader(s, doc, totalCount, random, compression);
    WriteSettingsBlock(s, doc, compression);
    if (progress) progress->StepProgress();
    WritePreviewBlock(s, previewBmp);
    if (progress) progress->StepProgress();
    WritePageBlocks(s, doc, pageCount, compression, previews, progress);
    if (withPictures) WritePictureBlocks(s, doc, store, progress);
    WriteQfdTrailer(s);
    ok = true;
  } catch (const std::exception&) {
    ok = false;
  }
  return ok && temp.Commit();
}
