#include "tools/tool_pictures.h"

#include "foundation/save_temp.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

bool LoadToolPicture(const std::string& path, TBitmap32& bmp) {
  QImage image(QString::fromStdString(path));
  if (image.isNull()) return false;
  // ARGB32 is B, G, R, A in memory with straight alpha: our 32-bit pixel.
  image = image.convertToFormat(QImage::Format_ARGB32);
  TBitmap32 out(image.width(), image.height(), pf32bit);
  for (int32_t y = 0; y < out.Height(); ++y)
    std::memcpy(out.ScanLine(y), image.constScanLine(y), size_t(out.Width()) * 4);
  bmp = std::move(out);
  return true;
}

bool SaveToolPicture(const std::string& path, TBitmap32 bmp) {
  if (bmp.Empty()) return false;
  bmp.SetPixelFormat(pf32bit);
  // The image is a view of the bitmap's own block, whose rows are turned
  // top-down in place first (the bitmap is this call's own).
  const size_t rowBytes = size_t(bmp.Stride());
  uint8_t* const block = bmp.Bits();
  for (int32_t top = 0, bottom = bmp.Height() - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(block + size_t(top) * rowBytes, block + size_t(top + 1) * rowBytes, block + size_t(bottom) * rowBytes);
  const QImage image(block, bmp.Width(), bmp.Height(), qsizetype(rowBytes), QImage::Format_ARGB32);
  // Encoded whole in memory, then written by the one writer: the old file
  // stays until the new one is complete.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, QFileInfo(QString::fromStdString(path)).suffix().toLower().toLatin1());
  if (!writer.write(image)) {
    SetLastSaveError(0);
    return false;
  }
  return WriteFileReplacing(path, bytes.constData(), size_t(bytes.size()));
}

std::string ToolWriteReason() {
  const int err = LastSaveError();
  return err ? std::strerror(err) : "cannot encode the picture";
}

bool ParseToolInt(const std::string& text, int32_t& value) {
  try {
    size_t used = 0;
    const long long n = std::stoll(text, &used);
    if (used != text.size() || n < INT32_MIN || n > INT32_MAX) return false;
    value = int32_t(n);
    return true;
  } catch (...) {
    return false;
  }
}
