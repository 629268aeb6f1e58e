// The shop's background remover on a 12-megapixel photo on one core: the
// whole run (decode, cut, PNG with alpha) against a bare decode of the same
// photo. Target: under 3 s.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/bitmap32.h"
#include "imaging/jpeg_codec.h"
#include "tools/rmbg/cutout.h"

namespace {

// Times each call separately and returns the middle of the sorted times, so one slow run among
// three does not count. An even number of runs gives the upper of the two middle values. At least
// one run is needed, since the last line indexes the vector unchecked.
double MedianMs(int runs, const std::function<void()>& fn) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  // OpenCV would otherwise spread its loops over several threads, and the printed figures are for
  // one core.
  cv::setNumThreads(1);
  const fs::path dir = fs::temp_directory_path() / ("rmbg_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string photo = (dir / "photo.jpg").string(), out = (dir / "out.png").string();
  {
    // A textured subject on a plain, slightly noisy field.
    cv::Mat m(3000, 4000, CV_8UC3, cv::Scalar(200, 214, 222));
    cv::Mat noise(m.size(), CV_8UC3);
    // Storing into 8 bits saturates, so the negative half of the noise becomes 0 and the field is
    // only ever brightened.
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(4));
    m += noise;
    cv::Mat subject(m.size(), CV_8UC3);
    cv::randu(subject, cv::Scalar(30, 50, 150), cv::Scalar(90, 110, 200));
    cv::Mat mask = cv::Mat::zeros(m.size(), CV_8U);
    // The ellipse spans x 1100 to 2900 and y 400 to 2600, so the subject touches no edge of the
    // picture.
    cv::ellipse(mask, {2000, 1500}, {900, 1100}, 0, 0, 360, cv::Scalar(255), cv::FILLED);
    subject.copyTo(m, mask);
    TBitmap32 b(m.cols, m.rows, pf32bit);
    for (int y = 0; y < m.rows; ++y)
      for (int x = 0; x < m.cols; ++x) {
        const cv::Vec3b& p = m.at<cv::Vec3b>(y, x);
        // OpenCV keeps blue first, so p[2] is red; the pixel is packed as opaque ARGB.
        b.Pixel(x, y) = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      }
    if (!SaveJpegFile(&b, photo, 92)) {
      std::fprintf(stderr, "cannot write %s\n", photo.c_str());
      return 1;
    }
  }
  const double decode = MedianMs(3, [&] {
    cv::Mat bgr;
    rmbg::ReadJpegFile(photo, bgr);
  });
  std::string error;
  bool ok = true;
  // The call stands before "&& ok", so every run is made even after a failure, and one failure is
  // enough to keep ok false.
  const double removal = MedianMs(3, [&] { ok = rmbg::RemoveBackgroundFile(photo, out, 512, [](const char*) {}, error) && ok; });
  if (!ok) std::fprintf(stderr, "removal failed: %s\n", error.c_str());
  std::printf("12-megapixel photo on one core: removal %.0f ms, bare decode %.0f ms, ratio %.2f (target: removal < 3000 ms)\n",
              removal, decode, removal / decode);
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
