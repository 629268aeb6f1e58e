/*
 * Keeps pictures as encoded JPEG blocks, each under an id with a name and an optional mask block,
 * and decodes them on request. Adding takes ready blocks or decodes a stream, keeping JPEG bytes
 * as they are and encoding other formats. GetBitmap goes the other way: it decodes the block, then
 * applies the effects and the mask. Between calls FItems holds at least one item, so an empty
 * store is a single item without a frame; FCounter supplies ids and FCursor carries the First and
 * Next walk. Decoding follows the global scale and orientation, and a locked cache holds reduced
 * pictures that were already corrected.
 */
#include "document/picture_store.h"

#include "document/doc_switches.h"
#include "document/photo_filters.h"
#include "document/picture_io.h"
#include "document/raster_marks.h"
#include "imaging/bitmap32.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/correction_library.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_info.h"
#include "imaging/resample.h"
#include "foundation/charset.h"
#include "foundation/file_format.h"
#include "foundation/file_helpers.h"

#include <filesystem>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

// PxJpegScaleSetting is the wanted value and PxJpegScale the one in force. JpegScaleOff sets the
// latter to 0, which means decoding at full size, and JpegScaleOn copies the setting back.
int32_t PxJpegScaleSetting = 1;
int32_t PxJpegScale = 1;  // JpegScaleOn's value at start
int32_t PxJpegOrient = 0;

void JpegScaleOn() { PxJpegScale = PxJpegScaleSetting; }
void JpegScaleOff() { PxJpegScale = 0; }

int32_t JpegScaleInForce(TStream& stream) {
  if (PxJpegScale == 0) return 0;
  const int64_t pos = stream.Position();
  // The header is read only when the stream stands at its start. From any other position the
  // switch value is used as it is.
  if (pos != 0) return PxJpegScale;
  TJpegTInfo info;
  const bool known = ReadJpegInfoFromStream(stream, info, 0);
  // Reading the header moves the stream, and the callers decode from it right afterwards.
  stream.SetPosition(pos);
  return known ? JpegScaleForSize(TPoint{info.Width, info.Height}) : PxJpegScale;
}

namespace {

// The picture shown for a block that does not decode or an id that is not
// there: the "Image_Error" picture, or the codec's own when it is missing.
void LoadErrorPicture(TBitmap32& bmp) {
  std::shared_ptr<TBitmap32> pic;
  if (LoadPngResource(pic, "Image_Error") && pic) {
    bmp = *pic;
  } else {
    bmp = JpegErrorPicture();
  }
}

// Only a converted picture gets alpha 255. One that decoded to 32 bits keeps the decoder's fourth
// byte.
void MakeOpaque32(TBitmap32& bmp) {
  const bool wasGrey = bmp.PixelFormat() != pf32bit;
  if (wasGrey) bmp.SetPixelFormat(pf32bit);
  if (wasGrey) SetBitmapAlpha(&bmp, 255);
}

}  // namespace

namespace {

// The corrected reduced copies made so far, by the block's bytes, the
// orientation and the scale: each picture is corrected once for them.
struct TCorrectedCopy {
  uint64_t Hash = 0;
  // Compared together with the hash, so blocks with equal hashes but different lengths are not
  // confused.
  size_t Size = 0;
  int32_t Orient = 0, Scale = 0;
  TBitmap32 Bmp;
  // The clock value at the last hit or at insertion. The smallest one is dropped first.
  uint64_t Used = 0;
};
// 67,108,864 bytes, counted at 4 bytes per pixel. KeepCorrected lets one picture take at most a
// quarter of it, which is 2048 x 2048 pixels.
constexpr size_t CorrectedCopiesBytes = size_t(64) << 20;
// Guards both GCorrected and GCorrectedClock. Hashing, decoding and correcting run outside it, so
// threads wait only for the lookup and the copying.
std::mutex GCorrectedLock;
std::vector<TCorrectedCopy> GCorrected;
uint64_t GCorrectedClock = 0;

uint64_t BlockHash(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  // The multiplication is meant to wrap, which unsigned arithmetic defines.
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

size_t CopyBytes(const TBitmap32& b) { return size_t(b.Width()) * size_t(b.Height()) * 4; }

// Blue, green and red of src into dst of the same size; dst keeps its alpha.
void CopyColours(const TBitmap32& src, TBitmap32& dst) {
  for (int32_t y = 0; y < dst.Height(); ++y) {
    const uint8_t* s = src.ScanLine(y);
    uint8_t* d = dst.ScanLine(y);
    for (int32_t x = 0; x < dst.Width(); ++x) std::memcpy(d + 4 * x, s + 4 * x, 3);
  }
}

// bmp must already be 32-bit and have its final size, as the size is part of the match and
// CopyColours steps 4 bytes per pixel.
bool FindCorrected(uint64_t hash, size_t size, int32_t orient, int32_t scale, TBitmap32& bmp) {
  std::lock_guard<std::mutex> g(GCorrectedLock);
  for (TCorrectedCopy& c : GCorrected)
    if (c.Hash == hash && c.Size == size && c.Orient == orient && c.Scale == scale &&
        c.Bmp.Width() == bmp.Width() && c.Bmp.Height() == bmp.Height()) {
      c.Used = ++GCorrectedClock;
      // Copied while the lock is held, because another thread could erase the entry once it is
      // released.
      CopyColours(c.Bmp, bmp);
      return true;
    }
  return false;
}

void KeepCorrected(uint64_t hash, size_t size, int32_t orient, int32_t scale, const TBitmap32& bmp) {
  if (CopyBytes(bmp) > CorrectedCopiesBytes / 4) return;
  std::lock_guard<std::mutex> g(GCorrectedLock);
  // The newcomer is counted first, so room is made before it goes in: 60 MB held plus 10 MB new
  // evicts entries until the sum is at most 64 MB.
  size_t total = CopyBytes(bmp);
  for (const TCorrectedCopy& c : GCorrected) total += CopyBytes(c.Bmp);
  // The longest unused go first.
  while (total > CorrectedCopiesBytes && !GCorrected.empty()) {
    auto oldest = std::min_element(GCorrected.begin(), GCorrected.end(),
                                   [](const TCorrectedCopy& a, const TCorrectedCopy& b) { return a.Used < b.Used; });
    total -= CopyBytes(oldest->Bmp);
    GCorrected.erase(oldest);
  }
  GCorrected.push_back({hash, size, orient, scale, bmp, ++GCorrectedClock});
}

}  // namespace

// Corrects the picture at full size and averages the result down into bmp, so a reduced copy gets
// the colours of the whole picture. When the full decode does not fit bmp, the reduced bitmap is
// corrected directly.
bool AutoCorrectAtFullSize(const uint8_t* block, size_t size, int32_t orient, int32_t scale, TBitmap32& bmp) {
  // The tone table is the same for every size; so is a picture decoded whole.
  if (scale <= 0 || PxAutoCorrectMode == 1) return AutoCorrectBitmap(&bmp);
  if (!PerfectlyClearEntry() || bmp.Empty()) return false;
  // Must come before the lookup, which copies colours into 4-byte pixels.
  ForceBitmap32(&bmp);
  const uint64_t hash = BlockHash(block, size);
  if (FindCorrected(hash, size, orient, scale, bmp)) return true;
  TBitmap32 full;
  TBytesViewStream stream(block, size);
  SetJpegPseudoRGBA();
  // Scales 1, 2 and 3 reduce by 2, 4 and 8. Anything higher is held at 8.
  const int32_t d = 1 << std::min(scale, 3);
  // The reduced size is rounded up: a full width of 1001 at d = 4 must match a bmp width of 251.
  // Any other size means bmp is not this reduction, and the blocks below would not line up with
  // its pixels.
  if (!DecodeJpeg(full, stream, orient, 0) || (full.Width() + d - 1) / d != bmp.Width() ||
      (full.Height() + d - 1) / d != bmp.Height())
    return AutoCorrectBitmap(&bmp);
  MakeOpaque32(full);
  if (!AutoCorrectBitmap(&full)) return false;
  // Blue, green and red of each d x d block (cut at the edges), as the
  // decoder reduces; bmp keeps its alpha.
  const int32_t w = full.Width(), h = full.Height();
  // One output row of blue, green and red totals, cleared for each row. An 8 x 8 block adds up to
  // at most 64 x 255 = 16320, far below the 32-bit limit.
  std::vector<uint32_t> sums(size_t(bmp.Width()) * 3);
  for (int32_t Y = 0; Y < bmp.Height(); ++Y) {
    std::fill(sums.begin(), sums.end(), 0u);
    const int32_t y1 = std::min(h, (Y + 1) * d);
    for (int32_t y = Y * d; y < y1; ++y) {
      const uint8_t* src = full.ScanLine(y);
      for (int32_t x = 0; x < w; ++x) {
        uint32_t* s3 = &sums[size_t(x / d) * 3];
        s3[0] += src[4 * x], s3[1] += src[4 * x + 1], s3[2] += src[4 * x + 2];
      }
    }
    uint8_t* dst = bmp.ScanLine(Y);
    for (int32_t X = 0; X < bmp.Width(); ++X) {
      // The number of pixels really summed, which is smaller at the right and bottom edges. With w
      // = 1001 and d = 4, column 250 is 1 pixel wide, so over 4 rows n is 4.
      const uint32_t n = uint32_t((std::min(w, (X + 1) * d) - X * d) * (y1 - Y * d));
      // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3.
      for (int c = 0; c < 3; ++c) dst[4 * X + c] = uint8_t((sums[size_t(X) * 3 + size_t(c)] + n / 2) / n);
    }
  }
  // Only results averaged down from full size are kept. The fallbacks above return without
  // caching.
  KeepCorrected(hash, size, orient, scale, bmp);
  return true;
}

// For a bitmap already decoded from this item. With no such item, scaling off, unreadable bytes or
// no readable JPEG header, it corrects bmp as it stands.
bool AutoCorrectStorePicture(const TObjFileDB& store, int32_t id, TBitmap32& bmp) {
  const TObjFileItem* item = store.Item(id);
  if (!item || PxJpegScale == 0) return AutoCorrectBitmap(&bmp);
  std::vector<uint8_t> block;
  try {
    block = item->Frame.Bytes();
  } catch (const EReadError&) {
    return AutoCorrectBitmap(&bmp);
  }
  TBytesViewStream stream(block.data(), block.size());
  TJpegTInfo info;
  if (!ReadJpegInfoFromStream(stream, info, 0)) return AutoCorrectBitmap(&bmp);
  // The scale is derived from the header just as JpegScaleInForce does it, so this path and
  // DecodeJpegBuffer can share cached copies.
  return AutoCorrectAtFullSize(block.data(), block.size(), PxJpegOrient, JpegScaleForSize({info.Width, info.Height}),
                               bmp);
}

bool DecodeJpegBuffer(const uint8_t* block, size_t size, std::unique_ptr<TBitmap32>& bmp, uint8_t isMask,
                      uint8_t autoRetouch, int32_t orient) {
  if (!bmp) bmp = std::make_unique<TBitmap32>(10, 10, pf32bit);
  TBytesViewStream stream(block, size);
  // Read only: pictures decode on workers too.
  const int32_t scale = JpegScaleInForce(stream);
  SetJpegPseudoRGBA();
  const bool ok = DecodeJpeg(*bmp, stream, orient, scale);
  if (!ok) {
    // The caller gets a picture to show together with the False.
    LoadErrorPicture(*bmp);
    return false;
  }
  // Masks skip both steps, as their values must not be retouched. GetBitmap converts the depth of
  // a mask itself where it needs to.
  if (isMask == 0) {
    MakeOpaque32(*bmp);
    if (autoRetouch == 1) AutoCorrectAtFullSize(block, size, orient, scale, *bmp);
  }
  return true;
}
namespace {

// Reads the whole stream wherever it stands and puts the position back afterwards.
std::vector<uint8_t> StreamBytes(TStream& s) {
  const int64_t size = s.Size();
  std::vector<uint8_t> out(static_cast<size_t>(size > 0 ? size : 0));
  const int64_t pos = s.Position();
  s.SetPosition(0);
  if (!out.empty()) s.ReadBuffer(out.data(), static_cast<int64_t>(out.size()));
  s.SetPosition(pos);
  return out;
}

void FillStream(TMemoryStream* s, const std::vector<uint8_t>& bytes) {
  // Lets a caller of GetData pass null for the part it does not want.
  if (!s) return;
  // Setting the size first drops the tail of any longer earlier contents.
  s->SetSize(static_cast<int64_t>(bytes.size()));
  s->SetPosition(0);
  if (!bytes.empty()) s->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  s->SetPosition(0);
}

}  // namespace

TObjFileDB::TObjFileDB(TComponent* owner) : TComponent(owner) { FItems.emplace_back(); }

TObjFileDB::~TObjFileDB() = default;

// FCounter is left alone, so ids given out before are not handed out again until ResetNextID runs.
// SIZE_MAX in FCursor means no walk is under way.
void TObjFileDB::Clear() {
  FItems.clear();
  FItems.emplace_back();
  FCursor = SIZE_MAX;
}

// -1 stands for no picture, and an item without a frame counts as absent, so the blank head is not
// found.
const TObjFileItem* TObjFileDB::Find(int32_t id) const {
  if (id == -1) return nullptr;
  for (const auto& item : FItems)
    if (item.ID == id && !item.Frame.empty()) return &item;
  return nullptr;
}

// The cast is sound because this overload runs on a non-const store. The pointer goes into FItems,
// so adding or deleting an item can invalidate it.
TObjFileItem* TObjFileDB::Find(int32_t id) {
  return const_cast<TObjFileItem*>(static_cast<const TObjFileDB*>(this)->Find(id));
}

void TObjFileDB::Store(TObjFileItem item) {
  // The blank head is overwritten rather than kept in front of the first real item.
  if (IsEmpty()) {
    FItems.front() = std::move(item);
  } else {
    FItems.push_back(std::move(item));
  }
}

bool TObjFileDB::AddEncodedBytes(int32_t id, const std::string& name, uint8_t kind, std::vector<uint8_t> picture,
                                 std::vector<uint8_t> mask) {
  // AddEncodedBlocks tests the same again. Here it saves building blocks for an item that will be
  // refused.
  if (picture.empty() || (id >= 0 && Exists(id))) return false;
  return AddEncodedBlocks(id, name, kind, TPictureBlock(picture), TPictureBlock(mask));
}

bool TObjFileDB::AddEncodedBlocks(int32_t id, const std::string& name, uint8_t kind, TPictureBlock picture,
                                  TPictureBlock mask) {
  if (picture.empty()) return false;
  if (id >= 0 && Exists(id)) return false;
  // With FCounter at 5, id 9 is stored as 9 and moves the counter to 10, and a following negative
  // id gets 11. INT32_MAX is refused because adding 1 would overflow.
  const int32_t top = id >= 0 ? std::max(FCounter, id) : FCounter;
  if (top == INT32_MAX) return false;
  FCounter = top + 1;
  TObjFileItem item;
  item.ID = id >= 0 ? id : FCounter;
  item.Name = name.substr(0, 255);
  item.Kind = kind;
  item.Frame = std::move(picture);
  item.Mask = std::move(mask);
  Store(std::move(item));
  return true;
}

bool TObjFileDB::AddEncoded(int32_t id, const std::string& name, uint8_t kind, TStream* picture, TStream* mask) {
  if (!picture) return false;
  return AddEncodedBytes(id, name, kind, StreamBytes(*picture), mask ? StreamBytes(*mask) : std::vector<uint8_t>{});
}

// The caller must have raised FCounter first, as its current value becomes the id. Nothing is
// stored on failure, and exceptions are left for AddFile and AddStream to catch.
int32_t TObjFileDB::AddPictureStream(TStream& stream, const std::string& name, uint8_t kind, TBitmap32& bmp,
                                     TBitmap32& mask, bool& hasMask, TPxPiPWindows& windows) {
  const int64_t pos = stream.Position();
  if (!LoadPictureStream(stream, bmp, mask, windows, hasMask)) return -1;
  // Decoding has consumed the stream, and both the format test and the byte copy must start at the
  // picture again.
  stream.SetPosition(pos);
  TObjFileItem item;
  std::vector<uint8_t> frame, maskBlock;
  if (SniffPictureStream(stream) == fmtJpg) {
    // A JPEG is kept byte for byte.
    const int64_t n = stream.Size() - pos;
    frame.resize(static_cast<size_t>(n > 0 ? n : 0));
    if (!frame.empty()) stream.ReadBuffer(frame.data(), static_cast<int64_t>(frame.size()));
  } else {
    SetJpegPseudoRGBA();
    if (!EncodeJpegBuffer(bmp, frame)) return -1;
    // A mask that cannot be encoded refuses the whole picture, rather than storing it without its
    // mask.
    if (hasMask && !EncodeJpegBuffer(mask, maskBlock)) return -1;
  }
  if (frame.empty()) return -1;
  item.Frame = TPictureBlock(frame);
  item.Mask = TPictureBlock(maskBlock);
  item.ID = FCounter;
  item.Name = name.substr(0, 255);
  item.Kind = kind;
  Store(std::move(item));
  return FCounter;
}

int32_t TObjFileDB::AddFile(const std::string& fileName, TBitmap32& bmp, TBitmap32& mask, bool& hasMask,
                            TPxPiPWindows& windows) {
  if (FCounter == INT32_MAX) return -1;
  ++FCounter;  // a failed call still uses up its id
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return -1;
  const TFormat kind = File_Format(fileName, true);
  std::string source = fileName;
  if (kind == fmtJpg) {
    // Large or non-sRGB photos are stored as a reduced copy.
    std::string copy = (std::filesystem::path(GetSpecialFolder(7)) / "Quillfen" /
                        std::filesystem::path(fileName).filename()).string();
    std::filesystem::create_directories(std::filesystem::path(copy).parent_path(), ec);
    // When no reduced copy is made, source still names the original file. The stored name and kind
    // come from the original either way.
    if (MakeReducedJpegCopy(fileName, copy, 3000, 5242880)) source = copy;
  }
  try {
    TFileStream file(source, fmOpenRead | fmShareDenyNone);
    return AddPictureStream(file, Utf8ToCp949(fileName), kind, bmp, mask, hasMask, windows);
  } catch (const std::exception&) {
    return -1;
  }
}

int32_t TObjFileDB::AddStream(TStream* stream, const std::string& name, TBitmap32& bmp, TBitmap32& mask,
                              bool& hasMask, TPxPiPWindows& windows) {
  if (FCounter == INT32_MAX) return -1;
  // Raised before the null test, so a refused stream uses up an id as a failed file does.
  ++FCounter;
  if (!stream) return -1;
  try {
    return AddPictureStream(*stream, name, SniffPictureStream(*stream), bmp, mask, hasMask, windows);
  } catch (const std::exception&) {
    return -1;
  }
}

bool TObjFileDB::SetMask(int32_t id, const TBitmap32& mask) {
  TObjFileItem* item = Find(id);
  if (!item) return false;
  std::vector<uint8_t> block;
  // The new mask is encoded before the item is touched, so a failure leaves the old mask in place.
  if (!EncodeJpegBuffer(mask, block)) return false;
  item->Mask = TPictureBlock(block);
  return true;
}

int32_t TObjFileDB::Duplicate(int32_t id) {
  const TObjFileItem* src = Find(id);
  if (!src || FCounter == INT32_MAX) return -1;
  // A full copy is taken first, because Store may move the items in memory and leave src dangling.
  TObjFileItem copy = *src;
  copy.ID = ++FCounter;
  const int32_t newId = copy.ID;
  Store(std::move(copy));
  return newId;
}

void TObjFileDB::Delete(int32_t id) {
  if (id == -1) return;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i].ID != id) continue;
    if (FItems.size() == 1) {
      // The only item is emptied in place; its id stays counted by ResetNextID.
      FItems[0] = TObjFileItem{};
      // ResetNextID would then continue from 65536.
      FItems[0].ID = 65535;
    } else {
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      // Keeps a walk on the same item when an earlier one goes: with the cursor at 3, deleting
      // index 1 moves that item to 2. If the cursor's own item goes, the next one slides into its
      // place.
      if (FCursor != SIZE_MAX && FCursor > i) --FCursor;
      if (FCursor >= FItems.size()) FCursor = SIZE_MAX;
    }
    return;
  }
}

// An unknown id empties name, whereas GetData leaves it as it was.
bool TObjFileDB::GetName(int32_t id, std::string& name) const {
  const TObjFileItem* item = Find(id);
  name = item ? item->Name : std::string();
  return item != nullptr;
}

bool TObjFileDB::GetData(int32_t id, std::string& name, TMemoryStream* picture, TMemoryStream* mask) const {
  const TObjFileItem* item = Find(id);
  if (!item) return false;
  name = item->Name;
  FillStream(picture, item->Frame.Bytes());
  FillStream(mask, item->Mask.Bytes());
  return true;
}

// The order matters: colour effects come first, then the mask, then flipping and sharpening. A
// damaged frame still returns True, with the error picture run through the effects; False means
// that the id was not found.
bool TObjFileDB::GetBitmap(int32_t id, std::string& name, std::unique_ptr<TBitmap32>& bmp,
                           std::unique_ptr<TBitmap32>& mask, const TPxEfts& efts, bool& maskOk) const {
  maskOk = false;
  mask.reset();
  const TObjFileItem* item = Find(id);
  if (!item) {
    if (!bmp) bmp = std::make_unique<TBitmap32>(10, 10, pf32bit);
    // ShowImgErr chooses between the error picture and a single white pixel for an unknown id.
    if (ShowImgErr) {
      LoadErrorPicture(*bmp);
    } else {
      *bmp = TBitmap32(1, 1, pf32bit);
      bmp->Pixel(0, 0) = 0xFFFFFFFFu;
    }
    return false;
  }
  name = item->Name;
  std::vector<uint8_t> block;
  try {
    block = item->Frame.Bytes();
  } catch (const EReadError&) {
    block.clear();  // decodes as a damaged block
  }
  DecodeJpegBuffer(block.data(), block.size(), bmp, 0, efts.AutoRetouch, PxJpegOrient);
  // Taken before the mask goes through the decoder, so that it describes the picture.
  const bool pseudoRGBA = JpegLastKind == 3;
  if (efts.ColorMode == 1) BmpGrayscale(bmp.get());
  if (efts.ColorMode == 2) BmpSepia(bmp.get());
  BmpToneCurve(bmp.get(), efts.Curve.P1, efts.Curve.P2, efts.Curve.P3);
  // Going through uint8_t stops a negative shift from spilling over its neighbours: blue -1, green
  // 2 and red 0 pack to 0x0002FF.
  const int32_t shifts = static_cast<int32_t>(static_cast<uint8_t>(efts.BalanceB)) |
                         (static_cast<int32_t>(static_cast<uint8_t>(efts.BalanceG)) << 8) |
                         (static_cast<int32_t>(static_cast<uint8_t>(efts.BalanceR)) << 16);
  BmpColorBalance(bmp.get(), 3, shifts);
  if (!item->Mask.empty()) {
    try {
      block = item->Mask.Bytes();
    } catch (const EReadError&) {
      block.clear();
    }
    if (pseudoRGBA) {
      // Here the mask is returned as a bitmap of its own and maskOk tells whether it decoded. In
      // the other branch it is folded into the picture's alpha, mask stays null and maskOk stays
      // False.
      maskOk = DecodeJpegBuffer(block.data(), block.size(), mask, 1, 0, 0);
    } else {
      std::unique_ptr<TBitmap32> grey;
      if (DecodeJpegBuffer(block.data(), block.size(), grey, 1, 0, 0)) {
        if (grey->PixelFormat() != pf32bit) grey->SetPixelFormat(pf32bit);
        // The mask follows the picture's size (they may decode at different
        // scales), rather than being cut or padded to it.
        if (grey->Width() != bmp->Width() || grey->Height() != bmp->Height()) {
          TBitmap32 scaled;
          ResampleBitmap(grey.get(), &scaled, bmp->Width(), bmp->Height(), 0);
          *grey = std::move(scaled);
        }
        CopyMaskToAlpha(*bmp, TRect{0, 0, 0, 0}, *grey);
      } else {
        // An unreadable mask leaves the picture fully opaque rather than hiding it.
        SetBitmapAlpha(bmp.get(), 255);
      }
    }
  }
  // Runs after the mask is in the alpha, so that colours and transparency are mirrored together.
  BmpFlip(bmp.get(), efts.Flip);
  BmpSharpen(bmp.get(), efts.Sharpen);
  return true;
}

void TObjFileDB::GetTotals(int32_t& count, int32_t& bytes) const {
  count = 0;
  int64_t sum = 0;
  if (!IsEmpty()) {
    for (const auto& item : FItems) {
      ++count;
      sum += static_cast<int64_t>(item.Frame.size() + item.Mask.size());
    }
  }
  // Summed in 64 bits and capped, so a larger total reports 2,147,483,647 instead of turning
  // negative. The sizes are those of the encoded blocks.
  bytes = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

bool TObjFileDB::First(int32_t& id) {
  FCursor = 0;
  if (IsEmpty()) {
    id = -1;
    return false;
  }
  id = FItems[0].ID;
  return true;
}

bool TObjFileDB::Next(int32_t& id) {
  if (FCursor == SIZE_MAX || FCursor >= FItems.size()) return false;
  const TObjFileItem& item = FItems[FCursor];
  if (item.Frame.empty()) {
    id = -1;
    FCursor = SIZE_MAX;
    return false;
  }
  id = item.ID;
  ++FCursor;
  // id already holds the last item when this gives False. With the cursor at SIZE_MAX, a further
  // call returns False and leaves id alone.
  if (FCursor >= FItems.size()) {
    FCursor = SIZE_MAX;
    return false;
  }
  return true;
}

int32_t TObjFileDB::ResetNextID() {
  int32_t top = 0;
  for (const auto& item : FItems) top = std::max(top, item.ID);
  // Ids 4 and 9 give 10. The adding methods raise the counter before using it, so the next
  // automatic id is 11.
  FCounter = top == INT32_MAX ? INT32_MAX : top + 1;
  return FCounter;
}

void TObjFileDB::Purge(const TPxDocRec& doc, const TPxPageUndo* undo) {
  if (IsEmpty()) return;
  const std::vector<int32_t> used = CollectUsedImageIDs(doc, undo);
  // The binary search relies on CollectUsedImageIDs returning its ids sorted. Pictures that only
  // undo still refers to are kept when undo is passed.
  auto inUse = [&](int32_t id) { return id != -1 && std::binary_search(used.begin(), used.end(), id); };
  // Unused items go; the head stays as the empty item when all go.
  std::vector<TObjFileItem> kept;
  for (auto& item : FItems)
    if (!item.Frame.empty() && inUse(item.ID)) kept.push_back(std::move(item));
  if (kept.empty()) {
    kept.emplace_back();
    kept.front().ID = 65535;  // as Delete leaves the only item
  }
  FItems = std::move(kept);
  // The items have shifted, so an earlier cursor position means nothing now.
  FCursor = SIZE_MAX;
}

void TObjFileDB::DumpList(std::vector<std::string>& list) const {
  auto state = [](bool set) { return std::string(set ? "Allocated" : "Nil"); };
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TObjFileItem& item = FItems[i];
    list.push_back(std::string(41, '-'));
    list.push_back(" ID    : " + std::to_string(item.ID));
    list.push_back(" Name  : " + item.Name);
    list.push_back("  Frame: " + state(!item.Frame.empty()));
    list.push_back("  FSize: " + std::to_string(item.Frame.size()));
    list.push_back("  Mask : " + state(!item.Mask.empty()));
    list.push_back("  MSize: " + std::to_string(item.Mask.size()));
    // Prev and Next are worked out from the position in FItems; the first item shows Nil for Prev
    // and the last shows Nil for Next.
    list.push_back("  Prev : " + state(i > 0));
    list.push_back("  Next : " + state(i + 1 < FItems.size()));
  }
}
