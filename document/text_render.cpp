/*
 * Measures and paints strings through Qt at one resolution, 72 dots per inch, so that a font's
 * point size is also its pixel size. The constructor settles family, style and colour once, and
 * the measuring and drawing calls share them in either order. Measuring needs no more than a
 * one-pixel image as its device. Drawing copies the rows the text can reach out of the bitmap,
 * paints on the copy and writes the rows back.
 */
#include "document/text_render.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/bitmap32.h"
#include "platform/fonts.h"

namespace {

// 72 dots per inch: point sizes are pixel sizes, and may be fractional.
constexpr int DotsPerMeter72 = 2835;

// The length is passed along, so a zero code unit inside the text does not end it.
QString ToQString(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

QFont MakeFont(const std::string& family, uint8_t styles, double pixels) {
  QFont f(QString::fromStdString(family));
  // Qt refuses point sizes of zero or less, so a height of 0 gets a tiny size instead.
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

bool TextFaceInstalled(const std::string& face) { return !InstalledFamilyOf(SubstituteFontName(face)).empty(); }

TText_Render::TText_Render(TBitmap32& bitmap, const TFont& font) : FBitmap(bitmap) {
  // The face by any of its names, whatever the locale lists it under.
  const std::string family = InstalledFamilyOf(SubstituteFontName(font.Name));
  FFaceFound = !family.empty();
  FFamily = FFaceFound ? family : SubstituteFontName("Arial");
  FStyles = font.Style;
  // The colour holds red in its low byte and Qt wants it above green, so the two ends swap; alpha
  // 0 counts as opaque. 0x00804020 becomes 0xFF204080.
  const uint32_t c = font.Color;
  const uint32_t a = (c >> 24) == 0 ? 255 : (c >> 24);
  FArgb = FFaceFound ? (a << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF) : 0xFFFF0000u;
  FImage = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32);  // the device for measuring
  FImage->setDotsPerMeterX(DotsPerMeter72);
  FImage->setDotsPerMeterY(DotsPerMeter72);
}

// Defined here because the header only declares QImage, and unique_ptr needs the whole type to
// delete it.
TText_Render::~TText_Render() = default;

void TText_Render::MeasureText(const std::u16string& text, const std::u16string& prefix, float height,
                               float /*charScale*/, TFPoint& size) {
  // The fraction is dropped here but kept by DrawText: height 12.9 is measured at 12, with padding
  // of 2 pixels a side.
  const double px = std::trunc(std::fabs(double(height)));
  const QFont f = MakeFont(FFamily, FStyles, px);
  const QFontMetricsF m(f, FImage.get());
  const QString s = ToQString(prefix + text);
  const double w = m.horizontalAdvance(s) + 2 * TextRenderPaddingEm * px;
  size = {float(std::fabs(w)), float(std::fabs(m.lineSpacing()))};
}

void TText_Render::MeasureLines(const std::vector<std::u16string>& lines, const std::u16string& prefix,
                                float height, float charScale, TFPoint& size) {
  // No lines give a size of 0 by 0. LineWidths is not cleared, so entries past the current lines
  // keep widths of an earlier call.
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
  if (FBitmap.Empty() || FBitmap.PixelFormat() != pf32bit) return;
  const double px = std::fabs(double(height));
  const QFont f = MakeFont(FFamily, FStyles, px);
  const QFontMetricsF m(f, FImage.get());
  const QString shown = ToQString(prefix + text);
  // The painter works on a top-down copy of the rows the turned line box can
  // reach (with two em to spare), not of the whole bitmap.
  const double w = m.horizontalAdvance(shown) + 2 * TextRenderPaddingEm * px, h = m.height();
  // Rows grow downwards, hence the minus. At 90 degrees a box 100 wide and 20 high reaches from
  // 100 rows above pos down to pos.
  const double rad = -double(angle) * 3.14159265358979323846 / 180.0, sn = std::sin(rad), cs = std::cos(rad);
  // Starting at 0 accounts for the fourth corner, pos itself.
  double lo = 0, hi = 0;
  for (const auto& [x, y] : {std::pair{w, 0.0}, std::pair{0.0, h}, std::pair{w, h}}) {
    const double dy = x * sn + y * cs;
    lo = std::min(lo, dy);
    hi = std::max(hi, dy);
  }
  const double spare = 2 * px + 4;
  const int32_t bh = FBitmap.Height(), bw = FBitmap.Width();
  const double top = std::clamp(std::floor(pos.Y + lo - spare), 0.0, double(bh));
  const double bottom = std::clamp(std::ceil(pos.Y + hi + spare), 0.0, double(bh));
  // Negated so that a NaN bound also leaves here, before the conversion to integers.
  if (!(bottom > top)) return;
  const int32_t y0 = int32_t(top), y1 = int32_t(bottom);
  QImage band(bw, y1 - y0, QImage::Format_ARGB32);
  // Must match the measuring image, or the glyphs would come out at another size than the width
  // and ascent taken from it.
  band.setDotsPerMeterX(DotsPerMeter72);
  band.setDotsPerMeterY(DotsPerMeter72);
  for (int32_t y = y0; y < y1; ++y) std::memcpy(band.scanLine(y - y0), FBitmap.ScanLine(y), size_t(bw) * 4);
  {
    // The inner block ends the painter before the band's pixels are read back.
    QPainter painter(&band);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The band starts at row y0. Moving before rotating makes pos the centre of the turn.
    painter.translate(pos.X, pos.Y - y0);
    painter.rotate(-angle);
    painter.setFont(f);
    painter.setPen(QColor::fromRgba(FArgb));
    // Qt places text by its baseline, so the ascent brings the top of the line to pos.
    painter.drawText(QPointF(TextRenderPaddingEm * px, m.ascent()), shown);
  }
  for (int32_t y = y0; y < y1; ++y) std::memcpy(FBitmap.ScanLine(y), band.constScanLine(y - y0), size_t(bw) * 4);
}
