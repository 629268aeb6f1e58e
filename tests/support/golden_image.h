// Golden pictures: a rendered bitmap compared with a PNG under
// tests/fixtures/, with a small tolerance for anti-aliasing and font
// hinting. On a mismatch the actual picture is written beside the golden
// one (NAME.actual.png); BREVANO_UPDATE_GOLDEN=1 writes missing goldens.
#pragma once
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "imaging/bitmap32.h"

namespace testsupport {

inline QImage BitmapToImage(const TBitmap32& bmp) {
  QImage img(bmp.Width(), bmp.Height(), QImage::Format_ARGB32);
  for (int32_t y = 0; y < bmp.Height(); ++y)
    for (int32_t x = 0; x < bmp.Width(); ++x) img.setPixel(x, y, bmp.Pixel(x, y));
  return img;
}

// Empty when the picture matches: at most maxBadShare of the pixels may
// differ by more than channelTolerance in any channel.
inline std::string CompareWithGolden(const TBitmap32& bmp, const std::string& relPath, int channelTolerance = 24,
                                     double maxBadShare = 0.002) {
  const std::filesystem::path golden = std::filesystem::path(BREVANO_SOURCE_DIR) / "tests/fixtures" / relPath;
  const QImage actual = BitmapToImage(bmp);
  const std::filesystem::path side = golden.string() + ".actual.png";
  if (!std::filesystem::exists(golden)) {
    const char* update = std::getenv("BREVANO_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
      actual.save(QString::fromStdString(golden.string()));
      return "";
    }
    actual.save(QString::fromStdString(side.string()));
    return "no golden picture " + golden.string();
  }
  QImage expected(QString::fromStdString(golden.string()));
  expected = expected.convertToFormat(QImage::Format_ARGB32);
  if (expected.size() != actual.size()) {
    actual.save(QString::fromStdString(side.string()));
    return "size differs from " + golden.string();
  }
  int64_t bad = 0;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
      const int d = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                              std::abs(qBlue(a) - qBlue(e)), std::abs(qAlpha(a) - qAlpha(e))});
      if (d > channelTolerance) ++bad;
    }
  if (double(bad) > maxBadShare * double(actual.width()) * double(actual.height())) {
    actual.save(QString::fromStdString(side.string()));
    return std::to_string(bad) + " pixels differ from " + golden.string() + " (actual: " + side.string() + ")";
  }
  std::filesystem::remove(side);
  return "";
}

}  // namespace testsupport
