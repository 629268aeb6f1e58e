#include "tools/tool_pictures.h"

#include "foundation/save_temp.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QString>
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

bool SaveToolPicture(const std::string& path, const TBitmap32& bmp) {
  if (bmp.Empty()) return false;
  TBitmap32 pixels = bmp;
  pixels.SetPixelFormat(pf32bit);
  QImage image(pixels.Width(), pixels.Height(), QImage::Format_ARGB32);
  for (int32_t y = 0; y < pixels.Height(); ++y)
    std::memcpy(image.scanLine(y), pixels.ScanLine(y), size_t(pixels.Width()) * 4);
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
