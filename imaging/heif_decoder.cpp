/*
 * Decodes the primary image of a HEIF stream with libheif, which is bound at run time on first
 * use. DecodeHeif reads the rest of the stream into memory, opens it with THeifRead, and checks
 * the size the library reports. HeifCanHold then parses the boxes on its own to see whether the
 * data can account for the picture, and only after that is libheif asked to decode. The size
 * queries stop at the image handle and run neither check. The buffer must outlive THeifRead,
 * because libheif reads from it without a copy.
 */
#include "imaging/heif_decoder.h"
#include "imaging/picture_file.h"

#include <dlfcn.h>
#include <libheif/heif.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "imaging/picture_limits.h"

namespace {

// libheif is opened with the first HEIF file, not with the program: it and
// the codecs it brings are a good part of what the start-up has to load.
static_assert(LIBHEIF_NUMERIC_VERSION >> 24 == 1, "the library is opened by the name of major version 1");

// The pointer types are taken from libheif's own declarations, so a call through them is checked
// like a direct one. No entry may be called unless Loaded is true.
struct THeifApi {
  decltype(&heif_context_alloc) ContextAlloc = nullptr;
  decltype(&heif_context_free) ContextFree = nullptr;
  decltype(&heif_context_set_maximum_image_size_limit) SetMaximumImageSizeLimit = nullptr;
  decltype(&heif_context_read_from_memory_without_copy) ReadFromMemoryWithoutCopy = nullptr;
  decltype(&heif_context_get_number_of_top_level_images) NumberOfTopLevelImages = nullptr;
  decltype(&heif_context_get_primary_image_handle) PrimaryImageHandle = nullptr;
  decltype(&heif_image_handle_release) ImageHandleRelease = nullptr;
  decltype(&heif_image_handle_get_width) HandleWidth = nullptr;
  decltype(&heif_image_handle_get_height) HandleHeight = nullptr;
  decltype(&heif_decode_image) DecodeImage = nullptr;
  decltype(&heif_image_release) ImageRelease = nullptr;
  decltype(&heif_image_get_plane_readonly) PlaneReadonly = nullptr;
  decltype(&heif_image_get_width) ImageWidth = nullptr;
  decltype(&heif_image_get_height) ImageHeight = nullptr;
  bool Loaded = false;  // every entry found
};

const THeifApi& Heif() {
  // A local static is set up once, even with several threads. A failed load is remembered too and
  // not tried again; the library stays open, so the pointers remain valid.
  static const THeifApi api = [] {
    THeifApi a;
    // RTLD_NOW resolves the library's functions here, so one that cannot be resolved fails the
    // load and not some later call.
    void* lib = dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return a;
    bool all = true;
    auto find = [&](auto& entry, const char* name) {
      // The cast takes its type from the member being filled; a single name not found leaves
      // Loaded false.
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(lib, name));
      all = all && entry;
    };
    find(a.ContextAlloc, "heif_context_alloc");
    find(a.ContextFree, "heif_context_free");
    find(a.SetMaximumImageSizeLimit, "heif_context_set_maximum_image_size_limit");
    find(a.ReadFromMemoryWithoutCopy, "heif_context_read_from_memory_without_copy");
    find(a.NumberOfTopLevelImages, "heif_context_get_number_of_top_level_images");
    find(a.PrimaryImageHandle, "heif_context_get_primary_image_handle");
    find(a.ImageHandleRelease, "heif_image_handle_release");
    find(a.HandleWidth, "heif_image_handle_get_width");
    find(a.HandleHeight, "heif_image_handle_get_height");
    find(a.DecodeImage, "heif_decode_image");
    find(a.ImageRelease, "heif_image_release");
    find(a.PlaneReadonly, "heif_image_get_plane_readonly");
    find(a.ImageWidth, "heif_image_get_width");
    find(a.ImageHeight, "heif_image_get_height");
    a.Loaded = all;
    return a;
  }();
  return api;
}

bool ReadRest(TStream& s, std::vector<uint8_t>& out) {
  const int64_t n = s.Remaining();
  // The length is checked before the buffer is allocated: at least 20 bytes, at most 2 GiB.
  if (n < 20 || n > (int64_t(1) << 31)) return false;
  out.resize(static_cast<size_t>(n));
  int64_t done = 0;
  while (done < n) {
    const int64_t got = s.Read(out.data() + done, n - done);
    // The stream ended before the length it reported, so the buffer is incomplete and the read
    // fails.
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

// ---- What the primary image's decode allocates, read from the boxes ----

uint64_t BE(const uint8_t* p, int bytes) {
  // Big-endian: the bytes 01 2C give 300. A width of 0 gives 0, which the iloc parsing relies on
  // for fields that are absent.
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

// A view into the file buffer, not a copy; it is valid only as long as that buffer.
struct TBoxView {
  const uint8_t* Data = nullptr;  // body, after the header
  size_t Size = 0;
};

// The boxes inside [p, p + n): type and body, in order. Stops at the first
// box that does not fit.
std::vector<std::pair<std::string, TBoxView>> Boxes(const uint8_t* p, size_t n) {
  std::vector<std::pair<std::string, TBoxView>> out;
  for (size_t at = 0; at + 8 <= n;) {
    uint64_t size = BE(p + at, 4), head = 8;
    // A size of 1 means that the real size follows the type in 8 bytes, making the header 16 long;
    // 0 means that the box runs to the end of the range.
    if (size == 1) {
      if (at + 16 > n) break;
      size = BE(p + at + 8, 8), head = 16;
    } else if (size == 0) {
      size = n - at;
    }
    // A size below the header would wrap the body length around, and could keep the loop from
    // advancing. Comparing with n - at avoids the overflow that at + size could have.
    if (size < head || size > n - at) break;
    out.push_back({std::string(reinterpret_cast<const char*>(p + at + 4), 4), {p + at + head, size_t(size - head)}});
    at += size;
  }
  return out;
}

// What the various boxes say about one item, gathered under its ID. Numbers stay 0 and lists empty
// where no box supplied them.
struct TItem {
  std::string Type;
  int64_t Width = 0, Height = 0;            // ispe
  int64_t CodedWidth = 0, CodedHeight = 0;  // the HEVC sequence parameter set
  int64_t CodedBytes = 0;                   // the item's data as iloc places it
  std::vector<uint8_t> Data;                // kept for grid items
  std::vector<uint32_t> Tiles;              // dimg references
};

// Reads exp-Golomb and fixed fields from a NAL unit's payload with its
// emulation prevention bytes removed.
class TBitReader {
 public:
  TBitReader(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      // The test looks at the raw bytes, so 00 00 03 01 is kept as 00 00 01.
      if (i >= 2 && p[i] == 3 && p[i - 1] == 0 && p[i - 2] == 0) continue;
      FBytes.push_back(p[i]);
    }
  }
  // Past the end the bits read as 0 and FEnd is set, so a caller can read a run of fields and
  // check Ended once. With n above 32 only the last 32 bits remain in v, which is enough for
  // skipping.
  uint32_t Bits(int n) {
    uint32_t v = 0;
    while (n-- > 0) {
      const size_t byte = FPos >> 3;
      if (byte >= FBytes.size()) FEnd = true;
      v = v << 1 | (byte < FBytes.size() ? (FBytes[byte] >> (7 - (FPos & 7))) & 1 : 0);
      ++FPos;
    }
    return v;
  }
  uint32_t Ue() {
    int zeros = 0;
    while (!FEnd && Bits(1) == 0) ++zeros;
    // Example: 00101 has two zeros, then the 1 that ends the count, then the bits 01, giving 4 - 1
    // + 1 = 4. More than 31 zeros would not fit the result and is treated like the end of the
    // data.
    if (zeros > 31) FEnd = true;
    return FEnd ? 0 : (uint32_t(1) << zeros) - 1 + Bits(zeros);
  }
  bool Ended() const { return FEnd; }

 private:
  std::vector<uint8_t> FBytes;
  size_t FPos = 0;
  bool FEnd = false;
};

// pic_width and pic_height of an HEVC sequence parameter set (NAL type 33).
bool SpsSize(const uint8_t* nal, size_t n, int64_t& w, int64_t& h) {
  // The type lies in bits 1 to 6 of the first byte: 0x42 gives 33. The header is two bytes long,
  // so the fields begin at nal + 2.
  if (n < 3 || (nal[0] >> 1 & 0x3F) != 33) return false;
  TBitReader r(nal + 2, n - 2);
  r.Bits(4);
  const int subLayers = int(r.Bits(3));
  r.Bits(1);
  r.Bits(96);  // general profile, tier and level
  // subLayers comes from three bits and is at most 7, so eight entries are enough.
  bool profile[8] = {}, level[8] = {};
  for (int i = 0; i < subLayers; ++i) profile[i] = r.Bits(1), level[i] = r.Bits(1);
  // With any sub-layers present, the flag pairs are padded to eight: 2 sub-layers leave 12 bits to
  // skip.
  if (subLayers > 0) r.Bits(2 * (8 - subLayers));
  for (int i = 0; i < subLayers; ++i) r.Bits((profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
  r.Ue();
  // Chroma format 3 carries one extra flag, which must be passed over or the width would be read
  // one bit early.
  if (r.Ue() == 3) r.Bits(1);
  w = r.Ue(), h = r.Ue();
  // w and h count only when no field ran past the end; on False they may hold leftovers.
  return !r.Ended();
}

// Walks the arrays of NAL units in a decoder configuration, whose count is in byte 22. SpsSize
// turns down other unit types, so the array's own type byte is not needed. With several parameter
// sets the largest width and height are kept, since any of them may be the one used.
void ReadHvcc(const TBoxView& b, TItem& item) {
  if (b.Size < 23) return;
  const uint8_t* p = b.Data + 23;
  const uint8_t* end = b.Data + b.Size;
  for (uint32_t arrays = b.Data[22]; arrays > 0 && end - p >= 3; --arrays) {
    uint32_t nalus = uint32_t(BE(p + 1, 2));
    p += 3;
    for (; nalus > 0 && end - p >= 2; --nalus) {
      const size_t len = BE(p, 2);
      // A unit longer than the rest of the box ends the walk; sizes found so far stay.
      if (size_t(end - p - 2) < len) return;
      int64_t w = 0, h = 0;
      if (SpsSize(p + 2, len, w, h)) {
        item.CodedWidth = std::max(item.CodedWidth, w);
        item.CodedHeight = std::max(item.CodedHeight, h);
      }
      p += 2 + len;
    }
  }
}

// The items of the meta box with their types, sizes, data sizes and tile
// references; False when the boxes cannot be read.
bool ReadItems(const std::vector<uint8_t>& file, std::map<uint32_t, TItem>& items, uint32_t& primary) {
  const uint8_t* base = file.data();
  TBoxView meta;
  for (const auto& [type, b] : Boxes(base, file.size()))
    if (type == "meta") meta = b;
  // The body of meta starts with four bytes of version and flags; its child boxes come after them.
  if (meta.Size < 4) return false;
  const auto children = Boxes(meta.Data + 4, meta.Size - 4);
  // Found ahead of the main loop because iloc may point into idat and can come before it.
  TBoxView idat;
  for (const auto& [type, b] : children)
    if (type == "idat") idat = b;
  primary = 0;
  // Properties and associations are only collected in the loop and joined after it, so the order
  // of the boxes does not matter.
  std::vector<std::pair<std::string, TBoxView>> properties;
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> associations;
  for (const auto& [type, b] : children) {
    const uint8_t* p = b.Data;
    const size_t n = b.Size;
    if (n < 4) continue;
    // The iprp box has no version field; for it this is merely the first byte of a child, and its
    // branch ignores it.
    const int version = p[0];
    if (type == "pitm") {
      if (n >= size_t(version ? 8 : 6)) primary = uint32_t(BE(p + 4, version ? 4 : 2));
    } else if (type == "iinf") {
      const size_t skip = version ? 8 : 6;
      if (n < skip) return false;
      for (const auto& [t, e] : Boxes(p + skip, n - skip)) {
        // Entries before version 2 have no four-character item type, so there is nothing to take
        // from them.
        if (t != "infe" || e.Size < 4 || e.Data[0] < 2) continue;
        const size_t idBytes = e.Data[0] == 2 ? 2 : 4;
        if (e.Size < 4 + idBytes + 2 + 4) continue;
        items[uint32_t(BE(e.Data + 4, int(idBytes)))].Type =
            std::string(reinterpret_cast<const char*>(e.Data + 4 + idBytes + 2), 4);
      }
    } else if (type == "iloc") {
      if (n < 8) return false;
      // Each half byte gives a field width in bytes: 0x44 means 4-byte offsets and 4-byte lengths,
      // and a width of 0 means that the field is absent.
      const int offsetSize = p[4] >> 4, lengthSize = p[4] & 15, baseSize = p[5] >> 4;
      const int indexSize = version ? p[5] & 15 : 0, idBytes = version < 2 ? 2 : 4;
      size_t at = 6;
      auto take = [&](int bytes) -> uint64_t {
        // Running past the box throws, which leaves all the nested loops at once; HeifCanHold
        // catches it and rejects the file.
        if (at + bytes > n) throw std::out_of_range("iloc");
        const uint64_t v = BE(p + at, bytes);
        at += bytes;
        return v;
      };
      for (uint64_t count = take(idBytes); count > 0; --count) {
        TItem& item = items[uint32_t(take(idBytes))];
        const int method = version ? int(take(2) & 15) : 0;
        take(2);
        const uint64_t offset0 = take(baseSize);
        // An item listed again starts its byte count anew instead of adding to the earlier one.
        item.CodedBytes = 0;
        for (uint64_t extents = take(2); extents > 0; --extents) {
          take(indexSize);
          const uint64_t offset = offset0 + take(offsetSize), length = take(lengthSize);
          const TBoxView from = method == 1 ? idat : TBoxView{base, file.size()};
          // Method 0 places data in the file and 1 in idat. Other methods, and offsets past the
          // source, add nothing to the count.
          if (method > 1 || offset > from.Size) continue;
          // A length of 0 means the rest of the source. Clipping counts only bytes that exist:
          // offset 900 and length 500 in a 1000-byte file count as 100.
          const uint64_t got = std::min<uint64_t>(length ? length : from.Size - offset, from.Size - offset);
          item.CodedBytes += int64_t(got);
          // Kept for every item, since its type may not be known yet. Only the short grid
          // description is needed, so each extent adds at most 64 bytes and none is added once 64
          // are held.
          if (item.Data.size() < 64 && from.Data)
            item.Data.insert(item.Data.end(), from.Data + offset, from.Data + offset + std::min<uint64_t>(got, 64));
        }
      }
    } else if (type == "iref") {
      const size_t idBytes = version ? 4 : 2;
      for (const auto& [t, r] : Boxes(p + 4, n - 4)) {
        // A dimg entry holds the ID of the derived item, a count, and the IDs of its sources; for
        // a grid these are its tiles.
        if (t != "dimg" || r.Size < idBytes + 2) continue;
        const size_t count = BE(r.Data + idBytes, 2);
        if (r.Size < idBytes + 2 + count * idBytes) continue;
        auto& tiles = items[uint32_t(BE(r.Data, int(idBytes)))].Tiles;
        for (size_t i = 0; i < count; ++i)
          tiles.push_back(uint32_t(BE(r.Data + idBytes + 2 + i * idBytes, int(idBytes))));
      }
    } else if (type == "iprp") {
      for (const auto& [t, c] : Boxes(p, n)) {
        if (t == "ipco") properties = Boxes(c.Data, c.Size);
        if (t != "ipma" || c.Size < 8) continue;
        // The version picks the width of the item IDs, and the lowest flag bit the width of the
        // property indices.
        const size_t idBytes = c.Data[0] ? 4 : 2, indexBytes = c.Data[3] & 1 ? 2 : 1;
        size_t at = 8;
        // The count comes from the file; the bounds test ends the loop when the box is used up,
        // however large the count is.
        for (uint64_t count = BE(c.Data + 4, 4); count > 0 && at + idBytes + 1 <= c.Size; --count) {
          const uint32_t id = uint32_t(BE(c.Data + at, int(idBytes)));
          size_t k = c.Data[at + idBytes];
          at += idBytes + 1;
          std::vector<uint32_t> list;
          // The top bit of an entry is a flag and not part of the index: 0x83 names property 3.
          for (; k > 0 && at + indexBytes <= c.Size; --k, at += indexBytes)
            list.push_back(uint32_t(BE(c.Data + at, int(indexBytes))) & (indexBytes == 2 ? 0x7FFF : 0x7F));
          associations.push_back({id, list});
        }
      }
    }
  }
  for (const auto& [id, list] : associations)
    for (uint32_t index : list) {
      // Indices start at 1, hence the index - 1 below; 0 stands for no property.
      if (index < 1 || index > properties.size()) continue;
      const auto& [t, b] = properties[index - 1];
      TItem& item = items[id];
      if (t == "ispe" && b.Size >= 12)
        item.Width = int64_t(BE(b.Data + 4, 4)), item.Height = int64_t(BE(b.Data + 8, 4));
      if (t == "hvcC") ReadHvcc(b, item);
    }
  // Without a primary item that some box described there is nothing to measure.
  return primary != 0 && items.count(primary);
}

// An HEVC picture codes at least one bypass bin (mpm_idx or the remaining
// intra mode, one bit each) per coding unit of at most 64 x 64 pixels: 32768
// pixels a byte at most. Half that keeps a margin.
constexpr int64_t HevcPixelsPerByte = 16384;

// Whether the file can hold the pictures libheif and its decoder allocate for
// the primary image: every HEVC item's size (ispe or parameter set, the larger)
// within what its data can code and its parameter sets no larger than its
// ispe, and a grid no larger than its tiles cover.
// Other codecs (AV1) code a uniform picture in next to nothing: the size limit
// only.
bool HeifCanHold(const std::vector<uint8_t>& file) {
  std::map<uint32_t, TItem> items;
  uint32_t primary = 0;
  try {
    if (!ReadItems(file, items, primary)) return false;
  } catch (const std::out_of_range&) {
    return false;
  }
  auto sides = [](const TItem& item) {
    return std::pair{std::max(item.Width, item.CodedWidth), std::max(item.Height, item.CodedHeight)};
  };
  // Covers every hvc1 item, tiles included, not just the primary one.
  for (const auto& [id, item] : items) {
    if (item.Type != "hvc1") continue;
    const auto [w, h] = sides(item);
    // Example: 4000 x 3000 is 12,000,000 pixels, which needs 733 bytes at 16384 pixels each; with
    // the 64 allowed extra, 669 coded bytes suffice. PictureSizeAcceptable comes first, so the
    // product is formed only for accepted sides.
    if (!PictureSizeAcceptable(w, h) || w * h > (item.CodedBytes + 64) * HevcPixelsPerByte) return false;
    // The stream may round the picture up to its blocks and crop it back,
    // never more: the size read from the ispe is what the decoder allocates.
    if (item.Width > 0 && (item.CodedWidth > item.Width + 64 || item.CodedHeight > item.Height + 64)) return false;
  }
  const TItem& image = items[primary];
  // A primary image that is not a grid is done: if it is hvc1, the loop above has tested it.
  if (image.Type != "grid") return true;
  const std::vector<uint8_t>& d = image.Data;
  // The lowest bit of the second byte selects 4-byte output sizes instead of 2-byte ones, so the
  // description takes 12 or 8 bytes.
  const size_t field = d.size() >= 2 && d[1] & 1 ? 4 : 2;
  if (d.size() < 4 + 2 * field) return false;
  // Both counts are stored less one, so a byte of 0 means one row or column.
  const int64_t rows = d[2] + 1, columns = d[3] + 1;
  const int64_t w = int64_t(BE(d.data() + 4, int(field))), h = int64_t(BE(d.data() + 4 + field, int(field)));
  if (!PictureSizeAcceptable(w, h) || int64_t(image.Tiles.size()) != rows * columns) return false;
  std::map<uint32_t, int64_t> hevcBytes;  // each tile's data counted once
  bool allHevc = true;
  for (uint32_t id : image.Tiles) {
    const auto it = items.find(id);
    if (it == items.end()) return false;
    const auto [tw, th] = sides(it->second);
    // Every tile must be large enough for an even layout: 8 columns of 512 cover 4096, enough for
    // a width of 4032.
    if (tw * columns < w || th * rows < h) return false;
    // The size is assigned, not added, so a grid that names one 1000-byte tile twelve times has
    // 1000 bytes to show for it, not 12000.
    if (it->second.Type == "hvc1")
      hevcBytes[id] = it->second.CodedBytes;
    else
      allHevc = false;
  }
  int64_t bytes = 0;
  for (const auto& [id, n] : hevcBytes) bytes += n;
  // One tile of another codec makes the byte count say nothing about the whole, so the check
  // applies only when all are hvc1.
  return !allHevc || w * h <= (bytes + 64) * HevcPixelsPerByte;
}

// One context per read over data that outlives it; released in every case.
// Without the library nothing decodes.
class THeifRead final {
 public:
  // Each step that fails returns early and leaves FHandle null; callers must test Handle() before
  // using the other methods.
  explicit THeifRead(const std::vector<uint8_t>& data) : FApi(Heif()) {
    if (!FApi.Loaded || !(FContext = FApi.ContextAlloc())) return;
    // Set before the data is read, so that the limit already holds while libheif parses it.
    FApi.SetMaximumImageSizeLimit(FContext, static_cast<int>(MaxPictureSide));
    if (FApi.ReadFromMemoryWithoutCopy(FContext, data.data(), data.size(), nullptr).code != heif_error_Ok) return;
    if (FApi.NumberOfTopLevelImages(FContext) < 1) return;
    // The primary image: the first top-level one need not be it.
    if (FApi.PrimaryImageHandle(FContext, &FHandle).code != heif_error_Ok) FHandle = nullptr;
  }
  ~THeifRead() {
    // Released in the reverse order of creation. Without the library all three are null, so no
    // unbound entry is called.
    if (FImage) FApi.ImageRelease(FImage);
    if (FHandle) FApi.ImageHandleRelease(FHandle);
    if (FContext) FApi.ContextFree(FContext);
  }
  THeifRead(const THeifRead&) = delete;
  THeifRead& operator=(const THeifRead&) = delete;

  const THeifApi& Api() const { return FApi; }
  heif_image_handle* Handle() const { return FHandle; }
  // Needs a non-null Handle(); without the library the entry itself is null as well.
  int Width() const { return FApi.HandleWidth(FHandle); }
  int Height() const { return FApi.HandleHeight(FHandle); }
  // The image stays owned by this object and goes with it, so the caller must not release it. Call
  // this once per object, since FImage holds just one image.
  heif_image* Decode() {
    if (!FHandle) return nullptr;
    if (FApi.DecodeImage(FHandle, &FImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
      FImage = nullptr;
    return FImage;
  }

 private:
  const THeifApi& FApi;
  heif_context* FContext = nullptr;
  heif_image_handle* FHandle = nullptr;
  heif_image* FImage = nullptr;
};

}  // namespace

bool DecodeHeif(TBitmap32& bmp, TStream& stream) {
  try {
    // Declared before read and therefore destroyed after it, as the borrowed buffer requires.
    std::vector<uint8_t> data;
    if (!ReadRest(stream, data)) return false;
    THeifRead read(data);
    if (!read.Handle()) return false;
    const int w = read.Width(), h = read.Height();
    if (!PictureSizeAcceptable(w, h) || !HeifCanHold(data)) return false;
    heif_image* image = read.Decode();
    if (!image) return false;
    const THeifApi& api = read.Api();
    int stride = 0;
    const uint8_t* plane = api.PlaneReadonly(image, heif_channel_interleaved, &stride);
    // w and h come from the handle, not from the decoded image, so the plane must be shown to
    // cover them before the copy. The stride may exceed w * 4 where rows are padded.
    if (!plane || stride < w * 4 || api.ImageWidth(image, heif_channel_interleaved) < w ||
        api.ImageHeight(image, heif_channel_interleaved) < h)
      return false;
    TBitmap32 result(w, h, pf32bit);
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = plane + size_t(y) * stride;
      uint8_t* d = result.ScanLine(y);
      for (int x = 0; x < w; ++x, s += 4, d += 4) {
        // Turns RGBA into the bitmap's blue, green, red, alpha order; alpha is carried over as
        // decoded.
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = s[3];
      }
    }
    bmp = std::move(result);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool LoadHeifFile(TBitmap32& bmp, const std::string& fileName) {
  return ReadPictureFile(fileName, [&](TStream& file) { return DecodeHeif(bmp, file); });
}

bool GetHeifStreamSize(TStream& stream, TPoint& size) {
  // Cleared first, so a failure reports 0 x 0 and not the caller's old value.
  size = {};
  try {
    std::vector<uint8_t> data;
    if (!ReadRest(stream, data)) return false;
    THeifRead read(data);
    if (!read.Handle()) return false;
    size = {read.Width(), read.Height()};
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool GetHeifFileSize(const std::string& fileName, TPoint& size) {
  size = {};
  return ReadPictureFile(fileName, [&](TStream& file) { return GetHeifStreamSize(file, size); });
}
