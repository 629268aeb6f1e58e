/*
 * Follows two stored lengths through a document file to its preview block, checking a tag at each
 * stop, and decodes the BMP found there from memory. Positions count from where the stream stood
 * on entry, so the document may begin inside a larger stream. The public loaders turn a failed
 * search into an error picture on the caller's bitmap.
 */
#include "imaging/qfd_preview.h"

#include <cstring>
#include <vector>

#include "imaging/bmp_reader.h"
#include "imaging/error_pictures.h"
#include "imaging/picture_limits.h"

namespace {

// Stored layout (little-endian Integers): at 4 the header length a; at a + 8
// the settings block (tag $03000000, length c); at a + c + 16 the preview
// block (tag $04000000, block length, width, height, BMP length m) with the
// BMP itself at a + c + 36.
constexpr uint32_t kSettingsTag = 0x03000000;
constexpr uint32_t kPreviewTag = 0x04000000;
constexpr int64_t kBmpHeader = 54;

// Reads all n bytes or fails. The range test subtracts instead of adding, so a large position
// cannot overflow.
bool ReadAt(TStream& s, int64_t pos, void* buf, int64_t n) {
  if (pos < 0 || n < 0 || pos > s.Size() || n > s.Size() - pos) return false;
  s.Seek(pos, soBeginning);
  int64_t done = 0;
  while (done < n) {
    const int64_t got = s.Read(static_cast<uint8_t*>(buf) + done, n - done);
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

bool ReadI32(TStream& s, int64_t pos, int32_t& v) {
  uint8_t b[4];
  if (!ReadAt(s, pos, b, 4)) return false;
  // Built from unsigned bytes, lowest first, so the result does not depend on the machine's byte
  // order.
  v = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  return true;
}

bool LoadPreview(TBitmap32& bmp, TStream& s) {
  const int64_t base = s.Position();
  if (s.Size() - base <= 19) return false;
  uint8_t magic[4];
  if (!ReadAt(s, base, magic, 4) || !IsQfdPreviewMagic(magic)) return false;
  int32_t a = 0, tag = 0, c = 0, w = 0, h = 0, m = 0;
  if (!ReadI32(s, base + 4, a) || a < 0) return false;
  if (!ReadI32(s, base + int64_t(a) + 8, tag) || uint32_t(tag) != kSettingsTag) return false;
  if (!ReadI32(s, base + int64_t(a) + 12, c) || c < 0) return false;
  // With base 0, a = 100 and c = 40 the block is at 156 and its BMP at 176. The sum is 64-bit
  // because a and c may each be near the 32-bit limit.
  const int64_t block = base + int64_t(a) + c + 16;
  if (!ReadI32(s, block, tag) || uint32_t(tag) != kPreviewTag) return false;
  if (!ReadI32(s, block + 8, w) || !ReadI32(s, block + 12, h) || !ReadI32(s, block + 16, m)) return false;
  // The length must match exactly: a 10 by 5 preview has 10 * 5 * 4 + 54 = 254 bytes.
  if (!PictureSizeAcceptable(w, h) || int64_t(m) != int64_t(w) * h * 4 + kBmpHeader) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(m));
  if (!ReadAt(s, block + 20, bytes.data(), m)) return false;
  TBytesViewStream view(bytes.data(), bytes.size());
  TBitmap32 result;
  // The BMP's own size must agree with the block's, since the alpha loop runs over w * h pixels.
  if (!LoadBmpStream(result, view) || result.Width() != w || result.Height() != h) return false;
  uint8_t* p = result.Bits();
  for (size_t i = 0, n = size_t(w) * h; i < n; ++i) p[i * 4 + 3] = 255;
  bmp = std::move(result);
  return true;
}

}  // namespace

bool IsQfdPreviewMagic(const uint8_t* b) {
  if (std::memcmp(b, "QFD", 3) != 0) return false;
  const uint8_t k = b[3];
  return k == 'E' || (k >= '1' && k <= '9') || k == 'x' || k == 'a';
}

bool LoadQfdPreview(TBitmap32& bmp, TStream& stream) {
  bmp.SetPixelFormat(pf32bit);
  bool ok = false;
  try {
    ok = LoadPreview(bmp, stream);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) DrawDocError(bmp);
  return ok;
}

bool LoadQfdPreviewFile(TBitmap32& bmp, const std::string& fileName) {
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    return LoadQfdPreview(bmp, file);
  } catch (const EStreamError&) {
    // The stream loader never ran here, so its format change and error picture are repeated.
    bmp.SetPixelFormat(pf32bit);
    DrawDocError(bmp);
    return false;
  }
}
