// brevano-tool skins tools OUTDIR: draws the photo tools' pictures into
// OUTDIR (resources/app in the tree): the four 17 x 17 line markers of the
// work view and the hint picture of the empty crop box, under PNGIMAGE/.
// Plain shapes only, so every picture is ours.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using TDraw = std::function<void(QPainter&, int w, int h)>;

struct TToolPicture {
  const char* Name;
  int Width;
  int Height;
  TDraw Draw;
};

// A rounded square with a light edge and an up-down grip.
TDraw Marker(QColor face) {
  return [face](QPainter& p, int w, int h) {
    p.setPen(QPen(face.darker(150), 1));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
    p.setPen(QPen(QColor(255, 255, 255), 1.4));
    const double cx = w / 2.0;
    p.drawLine(QPointF(cx - 3, 6), QPointF(cx, 3.5));
    p.drawLine(QPointF(cx + 3, 6), QPointF(cx, 3.5));
    p.drawLine(QPointF(cx - 3, h - 6), QPointF(cx, h - 3.5));
    p.drawLine(QPointF(cx + 3, h - 6), QPointF(cx, h - 3.5));
    p.drawLine(QPointF(cx - 3.5, h / 2.0), QPointF(cx + 3.5, h / 2.0));
  };
}

// An empty photo frame with a mountain and sun, and a dashed crop window.
void TrimBoxHelp(QPainter& p, int w, int h) {
  p.fillRect(QRect(0, 0, w, h), QColor(0xF4, 0xF4, 0xF4));
  const QRectF photo(8.5, 8.5, w - 17, h - 17);
  p.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1));
  p.setBrush(QColor(0xFF, 0xFF, 0xFF));
  p.drawRect(photo);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xF2, 0xC1, 0x4E));
  p.drawEllipse(QPointF(photo.left() + 20, photo.top() + 15), 6, 6);
  p.setBrush(QColor(0x8E, 0xA4, 0xC8));
  QPolygonF hill({QPointF(photo.left() + 4, photo.bottom() - 3), QPointF(photo.left() + 34, photo.top() + 18),
                  QPointF(photo.left() + 52, photo.bottom() - 18), QPointF(photo.left() + 64, photo.top() + 26),
                  QPointF(photo.right() - 4, photo.bottom() - 3)});
  p.drawPolygon(hill);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0x4F, 0x4F, 0x4F), 1, Qt::DashLine));
  p.drawRect(QRectF(photo.left() + 22, photo.top() + 4, 46, photo.height() - 8));
}

const TToolPicture ToolPictures[] = {
    {"Spot_leg_Red.png", 17, 17, Marker(QColor(0xE0, 0x3C, 0x3C))},
    {"Spot_leg_Green.png", 17, 17, Marker(QColor(0x3C, 0xB0, 0x50))},
    {"Spot_leg_Blue.png", 17, 17, Marker(QColor(0x3C, 0x6C, 0xD8))},
    {"Spot_leg_Orange.png", 17, 17, Marker(QColor(0xF5, 0x8C, 0x1E))},
    {"TrimBoxHelp", 108, 73, TrimBoxHelp},
};

}  // namespace

int DrawToolPictures(const std::string& outDir) {
  const QString dir = QString::fromStdString(outDir) + QStringLiteral("/PNGIMAGE");
  QDir().mkpath(dir);
  for (const TToolPicture& t : ToolPictures) {
    QImage img(t.Width, t.Height, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing, true);
      t.Draw(p, t.Width, t.Height);
    }
    QString name = QString::fromLatin1(t.Name);
    if (!name.endsWith(QStringLiteral(".png"))) name += QStringLiteral(".png");
    const QString path = dir + QLatin1Char('/') + name;
    if (!img.save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
      return 1;
    }
    std::printf("%s: %dx%d\n", t.Name, t.Width, t.Height);
  }
  return 0;
}
