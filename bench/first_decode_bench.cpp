// The first JPEG decode of a process against later ones, with the library
// folder set and the codec readied (WarmJpegDecoder) as the program does at
// start-up: a photo without an ICC profile should cost no more the first
// time (no colour profile is made for it). NO_WARM=1 leaves out the warm-up.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/color_management.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_info.h"

namespace {

double DecodeMs(const std::string& file) {
  TBitmap32 bmp;
  const auto t0 = std::chrono::steady_clock::now();
  LoadJpegFile(bmp, file, 1, 1);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("first_decode_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir / "lib");
  const std::string photo = (dir / "photo.jpg").string();
  {
    TBitmap32 src(1600, 1200, pf32bit);
    for (int32_t y = 0; y < src.Height(); ++y)
      for (int32_t x = 0; x < src.Width(); ++x)
        src.Pixel(x, y) = 0xFF000000u | uint32_t(x * 255 / 1600) << 16 | uint32_t(y * 255 / 1200) << 8 | 0x60;
    if (!SaveJpegFile(&src, photo, 90)) {
      std::fprintf(stderr, "cannot write %s\n", photo.c_str());
      return 1;
    }
  }
  if (!getenv("NO_FOLDER")) SetJpegLibraryFolder((dir / "lib").string() + "/");
  if (!getenv("NO_WARM")) {
    WarmJpegDecoder();
    CmsWaitForFiles();  // done long before a user opens a photo
  }
  const double first = DecodeMs(photo);
  const int32_t made = CmsProfilesMade();
  std::vector<double> later;
  for (int i = 0; i < 9; ++i) later.push_back(DecodeMs(photo));
  std::sort(later.begin(), later.end());
  const double median = later[later.size() / 2];
  CmsWaitForFiles();
  std::printf("first decode %.2f ms, later decodes (median of 9) %.2f ms, ratio %.2f (target <= 1.10)\n", first,
              median, first / median);
  std::printf("profiles made by the first decode: %d\n", made);
  fs::remove_all(dir);
  return 0;
}
