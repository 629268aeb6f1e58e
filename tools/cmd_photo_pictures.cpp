// brevano-tool skins photos OUTDIR: draws the photo browser's pictures at
// the sizes it expects into OUTDIR (resources/photos in the tree): BITMAP/
// opaque, PNGIMAGES/ with alpha. Plain shapes only, so every picture is ours.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using TDraw = std::function<void(QPainter&, int w, int h)>;

// One row of the picture table. Name is also the file name without its extension, and Width and
// Height set both the image size and the w and h that Draw receives.
struct TPhotoPicture {
  const char* Name;
  int Width;
  int Height;
  bool Alpha;  // PNGIMAGES with alpha, else an opaque BITMAP
  TDraw Draw;
};

// The placeholder of a cell whose thumbnail is not made yet: a pale photo
// frame with hills and a sun.
void DummyBase(QPainter& p, int w, int h) {
  p.fillRect(0, 0, w, h, QColor(255, 255, 255));
  // At 56x56 the frame runs from 3.5 to 52.5 across and from 7.5 to 48.5 down; hills and sun are
  // placed relative to it.
  const QRectF frame(3.5, 7.5, w - 7, h - 15);
  p.setPen(QPen(QColor(200, 204, 212), 2));
  p.setBrush(QColor(240, 242, 246));
  p.drawRoundedRect(frame, 3, 3);
  QPainterPath hills;
  // The hills stay 2 pixels inside the frame, clear of its line, which reaches 1 pixel inwards.
  hills.moveTo(frame.left() + 2, frame.bottom() - 2);
  hills.lineTo(frame.left() + frame.width() * 0.35, frame.top() + frame.height() * 0.45);
  hills.lineTo(frame.left() + frame.width() * 0.55, frame.top() + frame.height() * 0.7);
  hills.lineTo(frame.left() + frame.width() * 0.72, frame.top() + frame.height() * 0.55);
  hills.lineTo(frame.right() - 2, frame.bottom() - 2);
  hills.closeSubpath();
  // Without this the hills and the sun would get the frame's outline.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(206, 212, 222));
  p.drawPath(hills);
  p.setBrush(QColor(222, 226, 234));
  p.drawEllipse(QPointF(frame.right() - frame.width() * 0.25, frame.top() + frame.height() * 0.28), 4, 4);
}

// The low-resolution strip's icon: a white "i" in a blue disc on black.
void InfoIcon(QPainter& p, int w, int h) {
  p.fillRect(0, 0, w, h, QColor(0, 0, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(52, 120, 220));
  p.drawEllipse(QRectF(0.5, 0.5, w - 1, h - 1));
  p.setBrush(QColor(255, 255, 255));
  // The dot and stem of the "i". At 14x14 the dot sits at (7, 3.92) and the stem covers 5.8 to 8.2
  // across and 5.88 to 11.2 down.
  p.drawEllipse(QPointF(w / 2.0, h * 0.28), 1.4, 1.4);
  p.drawRect(QRectF(w / 2.0 - 1.2, h * 0.42, 2.4, h * 0.38));
}

// Resolution classes: the old set a filled disc, the new set three bars.
void DpiDisc(QPainter& p, int w, int h, QColor c) {
  p.fillRect(0, 0, w, h, QColor(255, 255, 255));
  p.setPen(QPen(c.darker(140), 1));
  p.setBrush(c);
  // At 15x15 this is a disc 10 pixels wide, from 2.5 to 12.5, with a darker rim of the same
  // colour.
  p.drawEllipse(QRectF(2.5, 2.5, w - 5, h - 5));
}

// The first lit bars, counted from the shortest, take the colour and the rest stay grey, so the
// class can be read from the count as well as the colour.
void DpiBars(QPainter& p, int w, int h, int lit, QColor c) {
  p.fillRect(0, 0, w, h, QColor(255, 255, 255));
  p.setPen(Qt::NoPen);
  for (int k = 0; k < 3; ++k) {
    // Heights are 4, 8 and 12 on a shared baseline 2 pixels above the bottom. At 15x15 the tops
    // lie at 9, 5 and 1, and the bars start at 2, 6 and 10 with 1 pixel between them.
    const int bh = 4 + 4 * k;
    p.setBrush(k < lit ? c : QColor(210, 210, 210));
    p.drawRect(QRectF(2 + 4 * k, h - 2 - bh, 3, bh));
  }
}

// Draws a white tick on a green disc. With alpha the corners stay transparent and the disc lets a
// little of the background through; without it the corners are white.
void Check(QPainter& p, int w, int h, bool alpha) {
  if (!alpha) p.fillRect(0, 0, w, h, QColor(255, 255, 255));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 170, 80, alpha ? 230 : 255));
  p.drawEllipse(QRectF(0.5, 0.5, w - 1, h - 1));
  QPainterPath tick;
  tick.moveTo(w * 0.25, h * 0.52);
  tick.lineTo(w * 0.43, h * 0.70);
  tick.lineTo(w * 0.76, h * 0.32);
  // The line grows with the picture but never gets thinner than 2 pixels: 18 wide gives 2.25, and
  // below 16 the minimum applies.
  p.setPen(QPen(QColor(255, 255, 255), std::max(2.0, w / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Qt fills an open path as if it were closed, so a brush left on would turn the tick into a
  // triangle.
  p.setBrush(Qt::NoBrush);
  p.drawPath(tick);
}

// DrawPhotoPictures walks this table, so a new picture needs just a row here. The bar sets light
// 3, 2 and 1 bars for good, normal and bad.
const TPhotoPicture PhotoPictures[] = {
    {"Dummy_Base", 56, 56, false, DummyBase},
    {"Info", 14, 14, false, InfoIcon},
    {"DPI_Good", 15, 15, false, [](QPainter& p, int w, int h) { DpiDisc(p, w, h, QColor(60, 180, 75)); }},
    {"DPI_Normal", 15, 15, false, [](QPainter& p, int w, int h) { DpiDisc(p, w, h, QColor(240, 190, 40)); }},
    {"DPI_Bad", 15, 15, false, [](QPainter& p, int w, int h) { DpiDisc(p, w, h, QColor(220, 50, 40)); }},
    {"DPI_Good2", 15, 15, false, [](QPainter& p, int w, int h) { DpiBars(p, w, h, 3, QColor(60, 180, 75)); }},
    {"DPI_Normal2", 15, 15, false, [](QPainter& p, int w, int h) { DpiBars(p, w, h, 2, QColor(240, 190, 40)); }},
    {"DPI_Bad2", 15, 15, false, [](QPainter& p, int w, int h) { DpiBars(p, w, h, 1, QColor(220, 50, 40)); }},
    {"UsedIcon", 18, 18, false, [](QPainter& p, int w, int h) { Check(p, w, h, false); }},
    {"Checker_g", 18, 18, true, [](QPainter& p, int w, int h) { Check(p, w, h, true); }},
};

}  // namespace

// Draws and saves the table's pictures in order. The first failed save ends the run with 1,
// leaving the pictures already written in place.
int DrawPhotoPictures(const std::string& outDir) {
  const QString dir = QString::fromStdString(outDir);
  for (const TPhotoPicture& e : PhotoPictures) {
    QImage img(e.Width, e.Height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before painting; pictures with alpha
    // keep this transparency where nothing is drawn.
    img.fill(Qt::transparent);
    {
      // The inner block ends the painter before the image is converted and saved, since an image
      // must not be replaced while a painter is active on it.
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      e.Draw(p, e.Width, e.Height);
    }
    const QString sub = e.Alpha ? QStringLiteral("PNGIMAGES") : QStringLiteral("BITMAP");
    // mkpath succeeds if the folder already exists, so it can run for every picture; if it fails,
    // the save below reports the error.
    QDir().mkpath(dir + QLatin1Char('/') + sub);
    // RGB888 has no alpha channel, so the opaque pictures rely on their draw function filling the
    // whole background.
    if (!e.Alpha) img = img.convertToFormat(QImage::Format_RGB888);
    const QString path =
        dir + QLatin1Char('/') + sub + QLatin1Char('/') + QString::fromLatin1(e.Name) + QStringLiteral(".png");
    if (!img.save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
      return 1;
    }
    std::printf("%s/%s: %dx%d\n", sub.toUtf8().constData(), e.Name, e.Width, e.Height);
  }
  return 0;
}
