#include "editor/qfd_file.h"

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/doc_units.h"
#include "imaging/bitmap32_ops.h"
#include "editor/doc_codecs.h"
#include "editor/qfd_file_internal.h"
#include "controls/progress_osx.h"
#include "foundation/save_temp.h"
#include "platform/kept_threads.h"
#include "platform/message_box.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

namespace {

constexpr TDocVersionRec Row(const char (&magic)[5], TDocVersion v, uint8_t current, const char* ver,
                             const char* tag, const char* date) {
  TDocVersionRec r{};
  for (int i = 0; i < 4; ++i) r.Magic[i] = magic[i];
  r.Version = v;
  r.Current = current;
  auto put = [](TShortStr<10>& s, const char* t) {
    int n = 0;
    while (t[n] && n < 10) {
      s.Data[n] = t[n];
      ++n;
    }
    s.Len = static_cast<uint8_t>(n);
  };
  put(r.VersionText, ver);
  put(r.Tag, tag);
  put(r.Date, date);
  return r;
}

}  // namespace

const TDocVersionRec DocVersions[QfdVersionCount] = {
    Row("QFD\r", dvVer_06, 0, "v0.6", "QFD ", "2008.07.20"),
    Row("QFDE", dvVer_08, 0, "v0.8", "QFDE", "2008.08.20"),
    Row("QFD1", dvVer_10, 0, "v1.0", "QFD1", "2008.10.27"),
    Row("QFD2", dvVer_12, 0, "v1.2", "QFD2", "2008.11.01"),
    Row("QFD3", dvVer_14, 0, "v1.4", "QFD3", "2008.11.08"),
    Row("QFD4", dvVer_16, 0, "v1.6", "QFD4", "2009.02.09"),
    Row("QFD5", dvVer_18, 0, "v1.8", "QFD5", "2009.03.27"),
    Row("QFD6", dvVer_20, 0, "v2.0", "QFD6", "2010.01.13"),
    Row("QFD7", dvVer_22, 0, "v2.2", "QFD7", "2010.09.30"),
    Row("QFD8", dvVer_24, 0, "v2.4", "QFD8", "2013.11.10"),
    Row("QFD9", dvVer_26, 0, "v2.6", "QFD9", "2014.02.01"),
    Row("QFDx", dvVer_30, 0, "v3.0", "QFDx", "2022.09.19"),
    Row("QFDa", dvVer_31, 1, "v3.1", "QFDa", "2022.10.25"),
};

const char* const QfdBanner = " Quillfen Document format (qfd) ";
const char* const QfdEndBanner = "QFD Document Format Ver 2.2, 2010.10.03 End ";

bool FindDocVersionMagic(const uint8_t magic[4], TDocVersionRec& row) {
  row = TDocVersionRec{};
  for (const auto& r : DocVersions) {
    if (std::memcmp(r.Magic, magic, 4) == 0) {
      row = r;
      return true;
    }
  }
  return false;
}

bool FindDocVersion(const std::string& fileName, TDocVersionRec& row) {
  row = TDocVersionRec{};
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t magic[4];
  const ssize_t n = ::read(fd, magic, 4);
  ::close(fd);
  if (n != 4) return false;
  return FindDocVersionMagic(magic, row);
}

void GetWriterDocVersion(TDocVersionRec& row) {
  for (const auto& r : DocVersions)
    if (r.Current) row = r;
}

std::string QfdLangText(int32_t textNo) {
  switch (textNo) {
    case 533: return "오류";
    case 534:
      return "네트워크 오류가 발생하였거나, 잘못된 문서 형식입니다. \n\n재 시도후, 동일 증상이 발생하면, "
             "관리자에게 문의바랍니다.\n";
    case 535: return "문서보안규격에 문제가 발생하였습니다.";
    case 536: return "미리보기가 잘못 구성되어 있습니다.\n\n새버전을 설치하셔서, 다시 사용하셔야 됩니다.";
    case 537: return "페이지가 잘못된 사이즈로 저장되어 있습니다.\n\n새버전을 설치하셔서, 다시 사용하셔야 됩니다.";
  }
  return std::string();
}

void QfdMessage(const TQfdEnv& env, int32_t textNo) {
  const std::string text = QfdLangText(textNo);
  const std::string caption = QfdLangText(533);
  if (env.Message) {
    env.Message(textNo, text, caption);
    return;
  }
  TDialogRequest request;
  request.Text = text;
  request.Caption = caption;
  request.Flags = MB_OK | MB_ICONERROR;
  RunDialog(request);
}

void QfdBox(const TQfdEnv& env, const std::string& text, const std::string& caption) {
  if (env.Message) {
    env.Message(0, text, caption);
    return;
  }
  TDialogRequest request;
  request.Text = text;
  request.Caption = caption;
  request.Flags = MB_OK | MB_ICONERROR;
  RunDialog(request);
}

void TQfdProgressBar::BeginProgress(int32_t max) {
  FPosition = 0;
  TProgressOSX::BeginProgress(FBar, max, "");
}

void TQfdProgressBar::StepProgress() {
  ++FPosition;
  // The bar takes every step; it is drawn (and the event loop run) at most
  // 25 times a second, which on a real display costs more than a step.
  const auto now = std::chrono::steady_clock::now();
  if (FBar && now - FShown < std::chrono::milliseconds(40)) {
    FBar->SetProgress(FPosition);
    return;
  }
  FShown = now;
  TProgressOSX::StepProgress(FBar, FPosition, "");
}

void TQfdProgressBar::EndProgress() { TProgressOSX::EndProgress(FBar); }

// ---- small pieces --------------------------------------------------------------

void InvertBytes(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(~p[i]);
}

void InvertQfdHeader(TQfdHeader& header) {
  InvertBytes(reinterpret_cast<uint8_t*>(&header) + QfdInvertFrom, sizeof(TQfdHeader) - QfdInvertFrom);
}

void InvertBlockHead(uint8_t* block, size_t length, int /*mode*/) {
  if (length < static_cast<size_t>(QfdBlockHeadInvert)) return;
  InvertBytes(block, QfdBlockHeadInvert);
}

namespace {

void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void WriteBytesTo(TStream& s, const std::vector<uint8_t>& b) {
  if (!b.empty()) s.WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
}

}  // namespace

// ---- BMP images -------------------------------------------------------------------

std::vector<uint8_t> BmpImageFromBitmap(const TBitmap32& src) {
  TBitmap32 bmp32;
  const TBitmap32* bmp = &src;
  if (src.PixelFormat() != pf32bit) {
    bmp32 = src;
    // 24-bit and grey pictures become opaque 32-bit ones.
    bmp32.SetPixelFormat(pf32bit);
    uint32_t* px = bmp32.Pixels32();
    for (size_t i = 0, n = static_cast<size_t>(bmp32.Width()) * static_cast<size_t>(bmp32.Height()); i < n; ++i)
      px[i] |= 0xFF000000u;
    bmp = &bmp32;
  }
  const uint32_t w = static_cast<uint32_t>(std::max(0, bmp->Width()));
  const uint32_t h = static_cast<uint32_t>(std::max(0, bmp->Height()));
  const uint32_t pixels = w * h * 4;
  std::vector<uint8_t> out(54 + static_cast<size_t>(pixels), 0);
  out[0] = 'B';
  out[1] = 'M';
  PutLE32(&out[2], 54 + pixels);
  PutLE32(&out[10], 54);
  PutLE32(&out[14], 40);
  PutLE32(&out[18], w);
  PutLE32(&out[22], h);  // positive: bottom-up rows
  out[26] = 1;           // planes
  out[28] = 32;          // bits per pixel
  PutLE32(&out[34], pixels);
  if (pixels) std::memcpy(&out[54], bmp->Bits(), pixels);  // bottom row first, as stored
  return out;
}

bool BitmapFromBmpImage(const uint8_t* data, size_t size, TBitmap32& bmp) {
  if (size < 54 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t offBits = GetLE32(data + 10);
  const uint32_t infoSize = GetLE32(data + 14);
  const int32_t w = static_cast<int32_t>(GetLE32(data + 18));
  const int32_t hRaw = static_cast<int32_t>(GetLE32(data + 22));
  const uint16_t bpp = GetLE16(data + 28);
  const uint32_t compression = GetLE32(data + 30);
  if (infoSize < 40 || (bpp != 32 && bpp != 24) || compression != 0) return false;
  if (w <= 0 || hRaw == 0 || hRaw == INT32_MIN || w > 16384) return false;
  const bool bottomUp = hRaw > 0;
  const int32_t h = bottomUp ? hRaw : -hRaw;
  if (h > 16384) return false;
  const size_t stride = bpp == 32 ? static_cast<size_t>(w) * 4 : (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  if (offBits < 14 + infoSize || offBits > size || (size - offBits) / stride < static_cast<size_t>(h)) return false;
  TBitmap32 out(w, h, pf32bit);
  for (int32_t row = 0; row < h; ++row) {
    const uint8_t* src = data + offBits + static_cast<size_t>(row) * stride;
    uint8_t* dst = out.ScanLine(bottomUp ? h - 1 - row : row);
    if (bpp == 32) {
      std::memcpy(dst, src, static_cast<size_t>(w) * 4);
    } else {
      for (int32_t x = 0; x < w; ++x) {
        dst[4 * x] = src[3 * x];
        dst[4 * x + 1] = src[3 * x + 1];
        dst[4 * x + 2] = src[3 * x + 2];
        dst[4 * x + 3] = 255;
      }
    }
  }
  bmp = std::move(out);
  return true;
}

// ---- packing ------------------------------------------------------------------------

std::vector<uint8_t> QfdPack(const uint8_t* data, size_t size, uint8_t compression) {
  switch (compression) {
    case qcRle: return RlePack(data, size);
    case qcLzh: return LzhPack(data, size);
    default: return std::vector<uint8_t>(data, data + size);
  }
}

std::vector<uint8_t> QfdUnpack(const uint8_t* data, size_t size, uint8_t compression, size_t capacity) {
  switch (compression) {
    case qcNone:
      if (size > capacity) throw EQfdFormatError("block longer than its record");
      return std::vector<uint8_t>(data, data + size);
    case qcRle: {
      std::vector<uint8_t> out;
      if (!RleUnpack(data, size, capacity, out)) throw EQfdFormatError("damaged run-length block");
      return out;
    }
    case qcLzh:
      try {
        return LzhUnpack(data, size, static_cast<int32_t>(std::min<size_t>(capacity, INT32_MAX)));
      } catch (const ELzrw1Exception& e) {
        throw EQfdFormatError(e.what());
      } catch (const ElzhException& e) {
        throw EQfdFormatError(e.what());
      }
  }
  throw EQfdFormatError("unknown compression");
}

// ---- writing -----------------------------------------------------------------------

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

bool HasQfdTrailer(TStream& s) {
  const int64_t pos = s.Position();
  const int64_t size = s.Size();
  if (size <= 1024) return false;
  std::string last(1024, '\0');
  s.SetPosition(size - 1024);
  s.ReadBuffer(last.data(), 1024);
  s.SetPosition(pos);
  return last.find("QFD Document Format Ver ") != std::string::npos;
}

namespace {

// Writes to a file descriptor as a TStream would (write-only use).
class TFdWriteStream final : public TStream {
public:
  explicit TFdWriteStream(int fd) : FFd(fd) {}
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* buffer, int64_t count) override {
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(FFd, p + done, static_cast<size_t>(count - done));
      if (n <= 0) break;
      done += n;
    }
    FPos += done;
    return done;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    if (origin == soCurrent && offset == 0) return FPos;
    throw EStreamError("seek on a write stream");
  }
  void SetSize(int64_t) override { throw EStreamError("resize of a write stream"); }

private:
  int FFd;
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
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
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
  const int fd = temp.Fd();
  bool ok = false;
  try {
    TFdWriteStream s(fd);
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

// ---- reading ------------------------------------------------------------------------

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

// A page record read as bytes keeps no picture handles.
void ForgetPageHandles(TPxPageRec& page) {
  for (TPxObjRec& o : page.Objs)
    for (TPxPiPRec& p : o.PiPs) {
      p.Bmp = 0;
      p.Msk = 0;
    }
}

}  // namespace

namespace {

// The page record of a current page block of n bytes (as much of the block
// as the file holds), the rest of the record zero. Run-length pages unpack
// into room for three pages and must come to one page exactly (537
// otherwise; records past a damaged one are lost); LZHUF pages are taken as
// far as they go, a cut stream read on with zero bits. The usual page
// unpacks straight into the record.
void UnpackCurrentPage(const uint8_t* block, size_t n, uint8_t compression, TPxPageRec& page, const TQfdEnv* env) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&page);
  size_t got = 0;
  if (compression == qcNone) {
    got = std::min(n, QfdPageBytes);
    std::memcpy(bytes, block, got);
  } else if (compression == qcLzh) {
    try {
      got = static_cast<size_t>(LzhUnpackPadded(block, n, bytes, static_cast<int32_t>(QfdPageBytes)));
    } catch (const ELzrw1Exception& e) {
      throw EQfdFormatError(e.what());
    } catch (const ElzhException& e) {
      throw EQfdFormatError(e.what());
    }
  } else {
    const int32_t count = static_cast<int32_t>(std::min<size_t>(n, INT32_MAX));
    const int32_t direct = RleDecode(block, count, bytes, static_cast<int32_t>(QfdPageBytes));
    if (direct >= 0) {
      got = static_cast<size_t>(direct);
    } else {
      // Longer than a page, or damaged: again with the room for three, as
      // far as the whole records go. Either way not one page exactly.
      std::vector<uint8_t> raw(3 * QfdPageBytes);
      bool whole = false;
      const int32_t produced = RleDecodePrefix(block, count, raw.data(), static_cast<int32_t>(raw.size()), whole);
      got = std::min(static_cast<size_t>(produced), QfdPageBytes);
      std::memcpy(bytes, raw.data(), got);
      if (env) QfdMessage(*env, 537);
    }
    if (direct >= 0 && got != QfdPageBytes && env) QfdMessage(*env, 537);
  }
  std::memset(bytes + got, 0, QfdPageBytes - got);
  ForgetPageHandles(page);
}

}  // namespace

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
thread_local bool LastLoadCut = false;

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
