#include "document/text_render.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstring>

#include "imaging/bitmap32.h"
#include "platform/fonts.h"

namespace {

// 72 dots per inch: point sizes are pixel sizes, and may be fractional.
constexpr int DotsPerMeter72 = 2835;

QString ToQString(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

QFont MakeFont(const std::string& family, uint8_t styles, double pixels) {
  QFont f(QString::fromStdString(family));
  f.setPointSizeF(pixels > 0 ? pixels : 0.01);
  f.setBold(styles & fsBold);
  f.setItalic(styles & fsItalic);
  f.setUnderline(styles & fsUnderline);
  f.setStrikeOut(styles & fsStrikeOut);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

}  // namespace

bool TextFaceInstalled(const std::string& face) {
  const QString name = QString::fromStdString(SubstituteFontName(face));
  return QFontDatabase::families().contains(name, Qt::CaseInsensitive);
}

TText_Render::TText_Render(TBitmap32& bitmap, const TFont& font) : FBitmap(bitmap) {
  FFaceFound = TextFaceInstalled(font.Name);
  FFamily = SubstituteFontName(FFaceFound ? font.Name : "Arial");
  FStyles = font.Style;
  const uint32_t c = font.Color;
  const uint32_t a = (c >> 24) == 0 ? 255 : (c >> 24);
  FArgb = FFaceFound ? (a << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF) : 0xFFFF0000u;

  const int32_t w = std::max(1, bitmap.Width()), h = std::max(1, bitmap.Height());
  FImage = std::make_unique<QImage>(w, h, QImage::Format_ARGB32);
  FImage->setDotsPerMeterX(DotsPerMeter72);
  FImage->setDotsPerMeterY(DotsPerMeter72);
  FImage->fill(0);
  if (!bitmap.Empty() && bitmap.PixelFormat() == pf32bit)
    for (int32_t y = 0; y < bitmap.Height(); ++y)
      std::memcpy(FImage->scanLine(y), bitmap.ScanLine(y), size_t(w) * 4);
  FPainter = std::make_unique<QPainter>(FImage.get());
  FPainter->setRenderHint(QPainter::TextAntialiasing, true);
  FPainter->setRenderHint(QPainter::Antialiasing, true);
}

TText_Render::~TText_Render() {
  FPainter->end();
  if (!FBitmap.Empty() && FBitmap.PixelFormat() == pf32bit)
    for (int32_t y = 0; y < FBitmap.Height(); ++y)
      std::memcpy(FBitmap.ScanLine(y), FImage->constScanLine(y), size_t(FBitmap.Width()) * 4);
}

void TText_Render::MeasureText(const std::u16string& text, const std::u16string& prefix, float height,
                               float /*charScale*/, TFPoint& size) {
  const double px = std::trunc(std::fabs(double(height)));
  const QFont f = MakeFont(FFamily, FStyles, px);
  const QFontMetricsF m(f, FImage.get());
  const QString s = ToQString(prefix + text);
  const double w = m.horizontalAdvance(s) + 2 * TextRenderPaddingEm * px;
  size = {float(std::fabs(w)), float(std::fabs(m.lineSpacing()))};
}

void TText_Render::MeasureLines(const std::vector<std::u16string>& lines, const std::u16string& prefix,
                                float height, float charScale, TFPoint& size) {
  size = {0, 0};
  for (size_t i = 0; i < lines.size(); ++i) {
    TFPoint s{};
    MeasureText(lines[i], prefix, height, charScale, s);
    if (i < size_t(TextRenderMaxLines)) LineWidths[i] = s.X;
    size.X = std::max(size.X, s.X);
    size.Y = std::max(size.Y, s.Y);
  }
}

void TText_Render::DrawText(TPoint pos, const std::u16string& text, const std::u16string& prefix, float height,
                            float /*charScale*/, float angle, TFQuad& quad) {
  quad = {};
  const double px = std::fabs(double(height));
  const QFont f = MakeFont(FFamily, FStyles, px);
  const QFontMetricsF m(f, FImage.get());
  FPainter->save();
  FPainter->translate(pos.X, pos.Y);
  FPainter->rotate(-angle);
  FPainter->setFont(f);
  FPainter->setPen(QColor::fromRgba(FArgb));
  FPainter->drawText(QPointF(TextRenderPaddingEm * px, m.ascent()), ToQString(prefix + text));
  FPainter->restore();
}
