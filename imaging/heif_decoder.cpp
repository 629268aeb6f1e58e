#include "imaging/heif_decoder.h"
#include "imaging/picture_file.h"

#include <dlfcn.h>
#include <libheif/heif.h>

#include <type_traits>
#include <vector>

#include "imaging/picture_limits.h"

namespace {

// libheif is opened with the first HEIF file, not with the program: it and
// the codecs it brings are a good part of what the start-up has to load.
static_assert(LIBHEIF_NUMERIC_VERSION >> 24 == 1, "the library is opened by the name of major version 1");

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
  static const THeifApi api = [] {
    THeifApi a;
    void* lib = dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return a;
    bool all = true;
    auto find = [&](auto& entry, const char* name) {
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
// Without the library nothing decodes.
class THeifRead final {
 public:
  explicit THeifRead(const std::vector<uint8_t>& data) : FApi(Heif()) {
    if (!FApi.Loaded || !(FContext = FApi.ContextAlloc())) return;
    FApi.SetMaximumImageSizeLimit(FContext, static_cast<int>(MaxPictureSide));
    if (FApi.ReadFromMemoryWithoutCopy(FContext, data.data(), data.size(), nullptr).code != heif_error_Ok) return;
    if (FApi.NumberOfTopLevelImages(FContext) < 1) return;
    // The primary image: the first top-level one need not be it.
    if (FApi.PrimaryImageHandle(FContext, &FHandle).code != heif_error_Ok) FHandle = nullptr;
  }
  ~THeifRead() {
    if (FImage) FApi.ImageRelease(FImage);
    if (FHandle) FApi.ImageHandleRelease(FHandle);
    if (FContext) FApi.ContextFree(FContext);
  }
  THeifRead(const THeifRead&) = delete;
  THeifRead& operator=(const THeifRead&) = delete;

  const THeifApi& Api() const { return FApi; }
  heif_image_handle* Handle() const { return FHandle; }
  int Width() const { return FApi.HandleWidth(FHandle); }
  int Height() const { return FApi.HandleHeight(FHandle); }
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
    std::vector<uint8_t> data;
    if (!ReadRest(stream, data)) return false;
    THeifRead read(data);
    if (!read.Handle()) return false;
    const int w = read.Width(), h = read.Height();
    if (!PictureSizeAcceptable(w, h)) return false;
    heif_image* image = read.Decode();
    if (!image) return false;
    const THeifApi& api = read.Api();
    int stride = 0;
    const uint8_t* plane = api.PlaneReadonly(image, heif_channel_interleaved, &stride);
    if (!plane || stride < w * 4 || api.ImageWidth(image, heif_channel_interleaved) < w ||
        api.ImageHeight(image, heif_channel_interleaved) < h)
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
