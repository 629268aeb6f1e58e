// brevano-tool skins dialogs OUTDIR: draws the small dialogs' pictures
// (backgrounds, button strips, warning sign, colour marker, preview header
// buttons) into OUTDIR (resources/dialogs/BITMAP in the tree). The wording
// is drawn by the dialogs at run time, so the pictures carry none.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using TDraw = std::function<void(QPainter&, int w, int h)>;

// One row of the table below. Draw receives the size as arguments, so one painter can serve rows
// of different size, as Panel does for heights 207 and 280.
struct TDialogPicture {
  const char* Name;
  int Width;
  int Height;
  // False drops the alpha channel before saving, so the painter of such a row has to cover the
  // whole canvas itself.
  bool Alpha;
  TDraw Draw;
};

const QColor Accent(0xD7, 0x00, 0x6B);
const QColor Border(0xC8, 0xCC, 0xD4);
const QColor KeyColour(0xFF, 0xFE, 0xFD);  // TColor $FDFEFF: transparent in the colour dialog

// A white panel with a thin frame and an accent line under the top edge.
void Panel(QPainter& p, int w, int h) {
  p.fillRect(0, 0, w, h, Qt::white);
  p.setPen(QPen(Border, 1));
  p.setBrush(Qt::NoBrush);
  // The half-pixel inset puts the 1-pixel pen on pixel centres and keeps the frame crisp under
  // antialiasing. At w = 400 the outline runs from 0.5 to 399.5.
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 7, 7);
  p.setPen(Qt::NoPen);
  p.setBrush(Accent);
  p.drawRect(QRectF(24, 14, w - 48, 3));
}

void ColourPickerBack(QPainter& p, int w, int h) {
  p.fillRect(0, 0, w, h, KeyColour);
  // DrawDialogPictures switches antialiasing on before every painter. Here it has to go off again:
  // blended pixels along the rounded frame would no longer equal KeyColour and would stay visible
  // as a fringe.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Border, 1));
  p.setBrush(Qt::white);
  // Without antialiasing a 1-pixel outline reaches one pixel beyond the rectangle's width and
  // height, so w - 1 and h - 1 end in the last column and row.
  p.drawRoundedRect(QRect(0, 0, w - 1, h - 1), 10, 10);
  p.setPen(Qt::NoPen);
  p.setBrush(Accent);
  p.drawRect(QRect(18, 42, w - 36, 2));
  // Wells of the square, the bar, the swatch and the hex field.
  p.setPen(QPen(QColor(0x9A, 0x9E, 0xA8), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(30, 71, 185, 185));
  p.drawRect(QRect(220, 71, 19, 185));
  p.setBrush(QColor(0xF4, 0xF5, 0xF7));
  p.drawRect(QRect(124, 261, 104, 28));
  p.setPen(QPen(Border, 1));
  // Ends at w - 19 to leave 18 free pixels on both sides: at w = 267 it covers columns 18 to 248,
  // like the accent line above.
  p.drawLine(18, 304, w - 19, 304);
}

void ProgressBase(QPainter& p, int w, int h) {
  // The same ground colour is passed as "under" for DLG_Btn_Stop, so that button's corners merge
  // with this picture. Change both together.
  p.fillRect(0, 0, w, h, QColor(0xF7, 0xF8, 0xFA));
  p.setPen(QPen(QColor(0x9A, 0x9E, 0xA8), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(0, 0, w - 1, h - 1));
  p.setPen(Qt::NoPen);
  p.setBrush(Accent);
  p.drawRect(QRect(34, 30, w - 68, 3));
}

// Three frames: normal, hover (lighter), pressed (darker).
TDraw Button(QColor face, QColor under = Qt::white) {
  // The colours are captured by value because the painter is kept in the table long after this
  // call has returned.
  return [face, under](QPainter& p, int w, int h) {
    p.fillRect(0, 0, w, h, under);
    // A strip of 102 gives frames of 34. With 3 pixels left free above and below, the faces are 28
    // high and start at rows 3, 37 and 71.
    const int fh = h / 3;
    for (int f = 0; f < 3; ++f) {
      const QColor c = f == 1 ? face.lighter(115) : f == 2 ? face.darker(125) : face;
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawRoundedRect(QRectF(1, f * fh + 3, w - 2, fh - 6), 5, 5);
    }
  };
}

// Three frames of a small square button with a glyph.
TDraw GlyphButton(QColor face, QColor glyph, std::function<void(QPainter&, QRectF)> mark, QColor under = Qt::white) {
  return [=](QPainter& p, int w, int h) {
    p.fillRect(0, 0, w, h, under);
    const int fh = h / 3;
    for (int f = 0; f < 3; ++f) {
      const QRectF r(0.5, f * fh + 0.5, w - 1, fh - 1);
      p.setPen(Qt::NoPen);
      p.setBrush(f == 1 ? face.lighter(115) : f == 2 ? face.darker(125) : face);
      p.drawRoundedRect(r, 3, 3);
      // The pen grows with the button: about 1.8 at width 16 and 3.1 at width 28, with 1.5 as the
      // floor. The pressed glyph is lightened to stand out from the darkened face.
      p.setPen(QPen(f == 2 ? glyph.lighter(130) : glyph, std::max(1.5, w / 9.0), Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      // The mark inherits the pen and the empty brush set above, so it only has to stroke lines
      // inside r.
      mark(p, r);
    }
  };
}

void CrossMark(QPainter& p, QRectF r) {
  // A 16-pixel button gives r a width of 15 and m = 4.5, so the strokes run from 5 to 11.
  const qreal m = r.width() * 0.3;
  p.drawLine(QPointF(r.left() + m, r.top() + m), QPointF(r.right() - m, r.bottom() - m));
  p.drawLine(QPointF(r.right() - m, r.top() + m), QPointF(r.left() + m, r.bottom() - m));
}

std::function<void(QPainter&, QRectF)> ArrowMark(bool left) {
  return [left](QPainter& p, QRectF r) {
    const qreal cx = r.center().x(), cy = r.center().y(), s = r.width() * 0.18;
    // The sign of dx picks the direction: the tip lies at cx - dx, so a positive dx points left.
    // Both arms span 2s across and 2s down, which makes them 45 degrees steep.
    const qreal dx = left ? s : -s;
    p.drawPolyline(QPolygonF({QPointF(cx + dx, cy - 2 * s), QPointF(cx - dx, cy), QPointF(cx + dx, cy + 2 * s)}));
  };
}

void Warning(QPainter& p, int w, int h) {
  QPainterPath tri;
  tri.moveTo(w / 2.0, 2);
  tri.lineTo(w - 2, h - 3);
  tri.lineTo(2, h - 3);
  tri.closeSubpath();
  p.setPen(QPen(QColor(0x5A, 0x46, 0x00), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(0xF6, 0xC3, 0x2B));
  p.drawPath(tri);
  p.setPen(QPen(QColor(0x30, 0x28, 0x10), w / 10.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(w / 2.0, h * 0.34), QPointF(w / 2.0, h * 0.64));
  // A point drawn with a round cap becomes a disc as wide as the pen, 4.8 pixels at w = 48.
  p.drawPoint(QPointF(w / 2.0, h * 0.78));
}

// Ring of the colour dialog's point and bar position: black outside, white inside.
void Marker(QPainter& p, int w, int h) {
  // The middle stays empty and transparent, so the colour under the marker can be seen.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, 1.6));
  p.drawEllipse(QRectF(1.5, 1.5, w - 3, h - 3));
  p.setPen(QPen(Qt::white, 1.2));
  p.drawEllipse(QRectF(3, 3, w - 6, h - 6));
}

// Strip heights must divide by three, since the painters cut them with h / 3. The glyph buttons
// have square frames: 16 x 48 gives three of 16 x 16.
const TDialogPicture Pictures[] = {
    {"DLG_YN_Back", 400, 207, false, Panel},
    {"DLG_Order_Back", 400, 280, false, Panel},
    {"DLG_Progress_Base", 450, 144, false, ProgressBase},
    {"DLG_ColorPicker_Back", 267, 385, false, ColourPickerBack},
    {"DLG_Btn_Yes", 51, 102, true, Button(Accent)},
    {"DLG_Btn_No", 77, 102, true, Button(QColor(0x8A, 0x8F, 0x99))},
    {"DLG_Btn_Order_Yes", 80, 102, true, Button(Accent)},
    {"DLG_Btn_Order_No", 80, 102, true, Button(QColor(0x8A, 0x8F, 0x99))},
    {"DLG_Btn_Stop", 65, 102, true, Button(QColor(0x5C, 0x60, 0x68), QColor(0xF7, 0xF8, 0xFA))},
    {"DLG_Btn_Ok", 65, 102, true, Button(Accent)},
    {"DLG_Btn_Close", 16, 48, true, GlyphButton(QColor(0xEE, 0xEF, 0xF2), QColor(0x50, 0x54, 0x5C), CrossMark)},
    {"DLG_Btn_WinClose", 19, 57, true, GlyphButton(QColor(0x4A, 0x4A, 0x4A), QColor(0xF0, 0xF0, 0xF0), CrossMark, QColor(0x36, 0x36, 0x36))},
    {"DLG_Btn_PagePrev", 28, 84, true, GlyphButton(QColor(0xE4, 0xE6, 0xEA), QColor(0x40, 0x44, 0x4C), ArrowMark(true), QColor(0xF4, 0xF5, 0xF7))},
    {"DLG_Btn_PageNext", 28, 84, true, GlyphButton(QColor(0xE4, 0xE6, 0xEA), QColor(0x40, 0x44, 0x4C), ArrowMark(false), QColor(0xF4, 0xF5, 0xF7))},
    {"DLG_Warning", 48, 44, true, Warning},
    {"DLG_Marker", 15, 15, true, Marker},
};

}  // namespace

int DrawDialogPictures(const std::string& outDir) {
  const QString dir = QString::fromStdString(outDir);
  QDir().mkpath(dir);
  for (const TDialogPicture& d : Pictures) {
    QImage img(d.Width, d.Height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before painting.
    img.fill(Qt::transparent);
    {
      // The inner block ends the painter before the image is converted or saved.
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing, true);
      d.Draw(p, d.Width, d.Height);
    }
    if (!d.Alpha) img = img.convertToFormat(QImage::Format_RGB888);
    const QString path = dir + QLatin1Char('/') + QString::fromLatin1(d.Name) + QStringLiteral(".png");
    // The first failed write ends the run with 1; pictures written before it stay in the folder.
    if (!img.save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
      return 1;
    }
    std::printf("%s: %dx%d\n", d.Name, d.Width, d.Height);
  }
  return 0;
}
