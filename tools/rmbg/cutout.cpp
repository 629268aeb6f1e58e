#include "tools/rmbg/cutout.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace rmbg {

namespace {

// Foreground of a GrabCut mask as 0/255.
cv::Mat Foreground(const cv::Mat& mask) {
  cv::Mat fg = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
  return fg;
}

// Specks and holes smoothed away; only regions of a real share of the
// largest one kept (a subject in several parts stays whole).
cv::Mat CleanForeground(const cv::Mat& fg) {
  cv::Mat m;
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, {5, 5});
  cv::morphologyEx(fg, m, cv::MORPH_OPEN, kernel);
  cv::morphologyEx(m, m, cv::MORPH_CLOSE, kernel);
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(m, labels, stats, centroids, 8, CV_32S);
  int largest = 0;
  for (int i = 1; i < n; ++i) largest = std::max(largest, stats.at<int>(i, cv::CC_STAT_AREA));
  cv::Mat keep = cv::Mat::zeros(m.size(), CV_8U);
  for (int i = 1; i < n; ++i)
    if (stats.at<int>(i, cv::CC_STAT_AREA) * 10 >= largest) keep.setTo(255, labels == i);
  return keep;
}

// libturbojpeg straight into BGR; the stored orientation is kept.
bool ReadJpeg(const std::string& file, cv::Mat& bgr) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return false;
  tjhandle tj = tjInitDecompress();
  if (!tj) return false;
  int w = 0, h = 0, sub = 0, space = 0;
  bool ok = tjDecompressHeader3(tj, bytes.data(), bytes.size(), &w, &h, &sub, &space) == 0 && w > 0 && h > 0 &&
            int64_t(w) * h <= int64_t(100) * 1000 * 1000;
  if (ok) {
    bgr.create(h, w, CV_8UC3);
    ok = tjDecompress2(tj, bytes.data(), bytes.size(), bgr.data, w, int(bgr.step), h, TJPF_BGR, 0) == 0;
  }
  tjDestroy(tj);
  return ok;
}

// libpng, 8-bit RGBA from BGRA, fast deflate: a 12-megapixel cut-out is
// written in a fraction of a second, at a size close to the best level's.
bool WritePng(const std::string& file, const cv::Mat& bgra) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = png && info;
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  else if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(bgra.cols), png_uint_32(bgra.rows), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int y = 0; y < bgra.rows; ++y) png_write_row(png, bgra.ptr<png_byte>(y));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool ReadJpegFile(const std::string& file, cv::Mat& bgr) { return ReadJpeg(file, bgr); }

int WorkSide(int size) { return std::clamp(size, 64, 2048); }

cv::Mat CutOutSubject(const cv::Mat& bgr, int workSide) {
  const int longest = std::max(bgr.cols, bgr.rows);
  const double scale = longest > workSide ? double(workSide) / longest : 1.0;
  cv::Mat small;
  if (scale < 1.0)
    cv::resize(bgr, small, cv::Size(), scale, scale, cv::INTER_AREA);
  else
    small = bgr;

  cv::Mat alphaSmall = cv::Mat::zeros(small.size(), CV_8U);
  if (small.cols >= 8 && small.rows >= 8) {
    // The subject is taken to lie inside a centred rectangle: its outside
    // is background for certain, its inside a first guess.
    const int mx = std::max(2, small.cols / 20), my = std::max(2, small.rows / 20);
    const cv::Rect seed(mx, my, small.cols - 2 * mx, small.rows - 2 * my);
    cv::Mat mask, bgdModel, fgdModel;
    cv::grabCut(small, mask, seed, bgdModel, fgdModel, 3, cv::GC_INIT_WITH_RECT);

    // Refinement: what survives cleaning is the probable subject, the rest
    // of the rectangle probable background; then a few more rounds.
    const cv::Mat clean = CleanForeground(Foreground(mask));
    if (cv::countNonZero(clean) > 0) {
      cv::Mat refined(mask.size(), CV_8U, cv::Scalar(cv::GC_BGD));
      refined(seed).setTo(cv::GC_PR_BGD);
      refined.setTo(cv::GC_PR_FGD, clean);
      refined.setTo(cv::GC_FGD, (mask == cv::GC_FGD) & clean);
      cv::grabCut(small, refined, seed, bgdModel, fgdModel, 1, cv::GC_INIT_WITH_MASK);
      alphaSmall = CleanForeground(Foreground(refined));
    }
  }

  // The mask back at the photo's size; the blur turns the steps of the
  // reduced mask into a soft edge about one reduced pixel wide.
  cv::Mat alpha;
  cv::resize(alphaSmall, alpha, bgr.size(), 0, 0, cv::INTER_LINEAR);
  const double sigma = std::max(0.8, 0.6 / scale);
  cv::GaussianBlur(alpha, alpha, cv::Size(), sigma, sigma);

  std::vector<cv::Mat> channels;
  cv::split(bgr, channels);
  channels.push_back(alpha);
  cv::Mat bgra;
  cv::merge(channels, bgra);
  return bgra;
}

bool RemoveBackgroundFile(const std::string& in, const std::string& out, int size,
                          const std::function<void(const char*)>& stage, std::string& error) {
  try {
    cv::Mat photo;
    if (!ReadJpeg(in, photo)) {
      error = "cannot read " + in;
      return false;
    }
    stage("model");
    const cv::Mat cut = CutOutSubject(photo, WorkSide(size));
    stage("load");
    stage("save");
    if (!WritePng(out, cut)) {
      std::remove(out.c_str());
      error = "cannot write " + out;
      return false;
    }
    return true;
  } catch (const cv::Exception& e) {
    std::remove(out.c_str());
    error = e.what();
    return false;
  }
}

}  // namespace rmbg
