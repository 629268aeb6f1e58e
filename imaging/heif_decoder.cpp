#include "imaging/heif_decoder.h"
#include "imaging/picture_file.h"

#include <libheif/heif.h>

#include <vector>

#include "imaging/picture_limits.h"

namespace {

bool ReadRest(TStream& s, std::vector<uint8_t>& out) {
  const int64_t n = s.Remaining();
  if (n < 20 || n > (int64_t(1) << 31)) return false;
  out.resize(static_cast<size_t>(n));
  int64_t done = 0;
  while (done < n) {
    const int64_t got = s.Read(out.data() + done, n - done);
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

// One context per read over data that outlives it; released in every case.
class THeifRead final {
 public:
  explicit THeifRead(const std::vector<uint8_t>& data) : FContext(heif_context_alloc()) {
    if (!FContext) return;
    heif_context_set_maximum_image_size_limit(FContext, static_cast<int>(MaxPictureSide));
    if (heif_context_read_from_memory_without_copy(FContext, data.data(), data.size(), nullptr).code != heif_error_Ok)
      return;
    if (heif_context_get_number_of_top_level_images(FContext) < 1) return;
    // The primary image: the first top-level one need not be it.
    if (heif_context_get_primary_image_handle(FContext, &FHandle).code != heif_error_Ok) FHandle = nullptr;
  }
  ~THeifRead() {
    if (FImage) heif_image_release(FImage);
    if (FHandle) heif_image_handle_release(FHandle);
    if (FContext) heif_context_free(FContext);
  }
  THeifRead(const THeifRead&) = delete;
  THeifRead& operator=(const THeifRead&) = delete;

  heif_image_handle* Handle() const { return FHandle; }
  heif_image* Decode() {
    if (!FHandle) return nullptr;
    if (heif_decode_image(FHandle, &FImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
      FImage = nullptr;
    return FImage;
  }

 private:
  heif_context* FContext = nullptr;
  heif_image_handle* FHandle = nullptr;
  heif_image* FImage = nullptr;
};

}  // namespace

bool DecodeHeif(TBitmap32& bmp, TStream& stream) {
  try {
    std::vector<uint8_t> data;
    if (!ReadRest(stream, data)) return false;
    THeifRead read(data);
    if (!read.Handle()) return false;
    const int w = heif_image_handle_get_width(read.Handle()), h = heif_image_handle_get_height(read.Handle());
    if (!PictureSizeAcceptable(w, h)) return false;
    heif_image* image = read.Decode();
    if (!image) return false;
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    if (!plane || stride < w * 4 || heif_image_get_width(image, heif_channel_interleaved) < w ||
        heif_image_get_height(image, heif_channel_interleaved) < h)
      return false;
    TBitmap32 result(w, h, pf32bit);
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = plane + size_t(y) * stride;
      uint8_t* d = result.ScanLine(y);
      for (int x = 0; x < w; ++x, s += 4, d += 4) {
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
  size = {};
  try {
    std::vector<uint8_t> data;
    if (!ReadRest(stream, data)) return false;
    THeifRead read(data);
    if (!read.Handle()) return false;
    size = {heif_image_handle_get_width(read.Handle()), heif_image_handle_get_height(read.Handle())};
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool GetHeifFileSize(const std::string& fileName, TPoint& size) {
  size = {};
  return ReadPictureFile(fileName, [&](TStream& file) { return GetHeifStreamSize(file, size); });
}
