// The photo info bar's pictures, drawn from the table below: the button
// strips (normal, hover, pressed, 15 pixels a frame) of the order, image
// and compact sets, the three resolution icons and the 300 x 40 backgrounds
// with the buttons painted in at the places the bar puts the live ones.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <string>

namespace {

enum TGlyphKind { gkRetouch, gkTrim, gkRota, gkErase };

struct TStripRow {
  const char* Name;
  int Width;
  TGlyphKind Glyph;
  QRgb Face;
  QRgb Ink;
};

constexpr QRgb OrderFace = 0xFFD7EDF9, OrderInk = 0xFF2F5F9E;  // the order cells' $F9EDD7
constexpr QRgb ImageFace = 0xFFFAEDB4, ImageInk = 0xFF8A6410;  // the image cells' $B4EDFA

const TStripRow Strips[] = {
    {"Btn_Retouch", 15, gkRetouch, OrderFace, OrderInk},  {"Btn_Trim", 15, gkTrim, OrderFace, OrderInk},
    {"Btn_Rota", 15, gkRota, OrderFace, OrderInk},        {"Btn_Erase", 15, gkErase, OrderFace, OrderInk},
    {"Btn_Retouchi", 15, gkRetouch, ImageFace, ImageInk}, {"Btn_Trimi", 15, gkTrim, ImageFace, ImageInk},
    {"Btn_Rotai", 15, gkRota, ImageFace, ImageInk},       {"Btn_Erasei", 15, gkErase, ImageFace, ImageInk},
    // The compact set: its widths put the live controls where the compact
    // overlay draws them (trim 0, icon 48, rotate 65, erase 82, copies 98).
    {"Btn_Retouchv", 15, gkRetouch, OrderFace, OrderInk}, {"Btn_Trimv", 48, gkTrim, OrderFace, OrderInk},
    {"Btn_Rotav", 15, gkRota, OrderFace, OrderInk},       {"Btn_Erasev", 14, gkErase, OrderFace, OrderInk},
};

const TStripRow* Strip(const char* name) {
  for (const TStripRow& r : Strips)
    if (std::string(r.Name) == name) return &r;
  return nullptr;
}

void DrawGlyph(QPainter& p, TGlyphKind g, QRectF box, QColor ink) {
  const double cx = box.center().x(), cy = box.center().y();
  p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (g) {
    case gkRetouch: {  // a wand with a spark
      p.drawLine(QPointF(cx - 4, cy + 4), QPointF(cx + 2, cy - 2));
      p.setPen(QPen(ink, 1.0));
      p.drawLine(QPointF(cx + 3, cy - 5), QPointF(cx + 3, cy - 1));
      p.drawLine(QPointF(cx + 1, cy - 3), QPointF(cx + 5, cy - 3));
      break;
    }
    case gkTrim: {  // crop corners
      p.drawLine(QPointF(cx - 3, cy - 5), QPointF(cx - 3, cy + 3));
      p.drawLine(QPointF(cx - 3, cy + 3), QPointF(cx + 5, cy + 3));
      p.drawLine(QPointF(cx - 5, cy - 3), QPointF(cx + 3, cy - 3));
      p.drawLine(QPointF(cx + 3, cy - 3), QPointF(cx + 3, cy + 5));
      break;
    }
    case gkRota: {  // a turning arrow
      p.drawArc(QRectF(cx - 4, cy - 4, 8, 8), 90 * 16, 270 * 16);
      QPainterPath head;
      head.moveTo(cx, cy - 6.5);
      head.lineTo(cx + 3, cy - 4);
      head.lineTo(cx, cy - 1.5);
      head.closeSubpath();
      p.setBrush(ink);
      p.drawPath(head);
      break;
    }
    case gkErase: {  // a cross
      p.setPen(QPen(QColor(0xC0, 0x30, 0x30), 1.6, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(cx - 3.5, cy - 3.5), QPointF(cx + 3.5, cy + 3.5));
      p.drawLine(QPointF(cx + 3.5, cy - 3.5), QPointF(cx - 3.5, cy + 3.5));
      break;
    }
  }
}

// One 15-pixel-high frame: 0 normal, 1 hover, 2 pressed.
void DrawFrame(QPainter& p, const TStripRow& r, int x, int y, int frame) {
  QColor face = QColor::fromRgba(r.Face);
  if (frame == 1) face = face.lighter(112);
  if (frame == 2) face = face.darker(118);
  const QRectF box(x + 0.5, y + 0.5, r.Width - 1, 14);
  p.setPen(QPen(QColor::fromRgba(r.Ink).lighter(frame == 2 ? 100 : 150), 1));
  p.setBrush(face);
  p.drawRoundedRect(box, 2.5, 2.5);
  QRectF glyph(x, y, r.Width, 15);
  if (frame == 2) glyph.translate(0.5, 0.5);
  DrawGlyph(p, r.Glyph, glyph, QColor::fromRgba(r.Ink));
}

QImage DrawStrip(const TStripRow& r) {
  QImage img(r.Width, 45, QImage::Format_ARGB32);
  img.fill(QColor::fromRgba(r.Face));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  for (int f = 0; f < 3; ++f) DrawFrame(p, r, 0, f * 15, f);
  return img;
}

QImage DrawDPI(QColor c, int bars) {
  QImage img(15, 15, QImage::Format_ARGB32);
  img.fill(QColor::fromRgba(OrderFace));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(c.darker(140), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(0.5, 0.5, 14, 14), 2, 2);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 3; ++i) {
    p.setBrush(i < bars ? c : QColor(0xC8, 0xCC, 0xD2));
    const int h = 3 + i * 3;
    p.drawRect(QRectF(3 + i * 3.5, 12 - h, 2.5, h));
  }
  return img;
}

struct TPlaced {
  const char* Strip;
  int Left;
};

// A background: the cell's face, a slot for the copies box, the colour
// adjustment row, and the buttons painted at their places.
QImage DrawBack(QRgb face, std::initializer_list<TPlaced> buttons, int copiesLeft) {
  QImage img(300, 40, QImage::Format_ARGB32);
  img.fill(QColor::fromRgba(face));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(0, 20, 300, 20, QColor::fromRgba(face).lighter(104));
  p.setPen(QColor::fromRgba(face).darker(115));
  p.drawLine(0, 19, 299, 19);
  p.drawLine(0, 39, 299, 39);
  if (copiesLeft >= 0) {
    p.setPen(QColor::fromRgba(OrderInk).lighter(160));
    p.setBrush(Qt::NoBrush);
    p.drawRect(copiesLeft - 1, 1, 44, 17);
  }
  p.setRenderHint(QPainter::Antialiasing, true);
  for (const TPlaced& b : buttons)
    if (const TStripRow* r = Strip(b.Strip)) DrawFrame(p, *r, b.Left, 2, 0);
  return img;
}

bool Save(const QImage& img, const QString& dir, const char* name) {
  const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
  if (!img.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s: %dx%d\n", name, img.width(), img.height());
  return true;
}

}  // namespace

bool DrawInfoBarSkins(const std::string& outDir) {
  const QString dir = QString::fromStdString(outDir);
  QDir().mkpath(dir);
  bool ok = true;
  for (const TStripRow& r : Strips) ok &= Save(DrawStrip(r), dir, r.Name);
  ok &= Save(DrawDPI(QColor(0x2E, 0xA0, 0x4A), 3), dir, "BTN_DPI_Good");
  ok &= Save(DrawDPI(QColor(0xE0, 0xA0, 0x20), 2), dir, "BTN_DPI_Normal");
  ok &= Save(DrawDPI(QColor(0xD0, 0x38, 0x30), 1), dir, "BTN_DPI_Bad");
  // The retouch slot stays empty: the bar paints it in when retouch is offered.
  ok &= Save(DrawBack(OrderFace, {{"Btn_Trim", 98}, {"Btn_Rota", 114}, {"Btn_Erase", 130}}, 39), dir, "Base_Order");
  ok &= Save(DrawBack(OrderFace, {{"Btn_Trim", 65}, {"Btn_Rota", 81}, {"Btn_Erase", 97}}, 6), dir, "Base_Order2");
  ok &= Save(DrawBack(OrderFace, {{"Btn_Trimv", 0}, {"Btn_Rotav", 65}, {"Btn_Erasev", 82}}, 98), dir, "Base_Orderv");
  ok &= Save(DrawBack(ImageFace, {}, -1), dir, "Base_Image");
  return ok;
}
