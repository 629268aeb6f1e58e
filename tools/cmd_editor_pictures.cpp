// brevano-tool skins editor OUTDIR: draws the page editor's pictures (knobs,
// marks, badges, overlays, the information strip) at the sizes the editor
// expects into OUTDIR (resources/editor in the tree): PNGIMAGE/ with alpha,
// BITMAP/ opaque. Plain shapes only, so every picture is ours.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using TDraw = std::function<void(QPainter&, int w, int h)>;

// One row of EditorPictures. Name becomes the file name and Alpha also picks the subfolder, so
// changing the flag moves the picture to another place.
struct TEditorPicture {
  const char* Name;
  int Width;
  int Height;
  bool Alpha;  // PNGIMAGE with alpha, else an opaque BITMAP
  TDraw Draw;
};

void Knob(QPainter& p, int w, int h) {
  // Everything is a fraction of the size, so the same painter draws the 17 and 34 pixel knobs. The
  // integer division gives a pen of 1 at 17 and 2 at 34.
  p.setPen(QPen(QColor(40, 40, 40), std::max(1, w / 12)));
  p.setBrush(QColor(255, 255, 255));
  p.drawEllipse(QRectF(w * 0.12, h * 0.12, w * 0.76, h * 0.76));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 40, 40));
  // The margins of 34 percent around a width of 32 percent keep the dot centred in the ring, which
  // uses 12 and 76 percent.
  p.drawEllipse(QRectF(w * 0.34, h * 0.34, w * 0.32, h * 0.32));
}

void Rota(QPainter& p, int w, int h) {
  p.setPen(QPen(QColor(30, 90, 200), std::max(2, h / 8), Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // The ellipse reaches to 1.1 h, below the picture, but only its upper part is drawn, which gives
  // a flat bow.
  const QRectF arc(w * 0.18, h * 0.2, w * 0.64, h * 0.9);
  // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock, so this runs
  // from 20 to 160 degrees.
  p.drawArc(arc, 20 * 16, 140 * 16);
  QPainterPath head;
  // The arrow head sits at the right end of the bow and is filled without a pen, so it keeps its
  // exact outline.
  head.moveTo(w * 0.86, h * 0.22);
  head.lineTo(w * 0.98, h * 0.62);
  head.lineTo(w * 0.66, h * 0.52);
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 90, 200));
  p.drawPath(head);
}

void Cross(QPainter& p, int w, int h) {
  // Both dark lines come first and both white ones after them. The white core then stays unbroken
  // at the crossing, and its dark rim keeps it visible on light and dark pictures alike.
  p.setPen(QPen(QColor(20, 20, 20), 3));
  p.drawLine(w / 2, 1, w / 2, h - 2);
  p.drawLine(1, h / 2, w - 2, h / 2);
  p.setPen(QPen(QColor(255, 255, 255), 1));
  p.drawLine(w / 2, 1, w / 2, h - 2);
  p.drawLine(1, h / 2, w - 2, h / 2);
}

void Corner(QPainter& p, int w, int h) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 40, 40));
  // Two 4-pixel bars meet in the top left corner; the rest of the canvas stays transparent.
  p.drawRect(0, 0, w, 4);
  p.drawRect(0, 0, 4, h);
}

void MoveMark(QPainter& p, int w, int h) {
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(QColor(250, 250, 250));
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 4, 4);
  // Cross sets its own pens and draws over the card, so it has to come last.
  Cross(p, w, h);
}

void PropButton(QPainter& p, int w, int h) {
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(QColor(245, 245, 245, 235));
  // A corner radius of half the height turns the short sides into half circles.
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), h / 2.0, h / 2.0);
  p.setPen(QColor(40, 40, 40));
  QFont f("Liberation Sans");
  // A size in pixels keeps the dots independent of the screen resolution; at h = 26 it is 13.
  f.setPixelSize(h / 2);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QStringLiteral("..."));
}

void Warning(QPainter& p, int w, int h) {
  QPainterPath tri;
  tri.moveTo(w / 2.0, 2);
  tri.lineTo(w - 2, h - 3);
  tri.lineTo(2, h - 3);
  tri.closeSubpath();
  p.setPen(QPen(QColor(120, 60, 0), 1.5));
  p.setBrush(QColor(255, 200, 0));
  p.drawPath(tri);
  p.setPen(QPen(QColor(30, 30, 30), 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(w / 2.0, h * 0.35), QPointF(w / 2.0, h * 0.62));
  // The round cap of the pen turns this single point into a dot 3.5 pixels wide.
  p.drawPoint(QPointF(w / 2.0, h * 0.76));
}

// A map pin: the frame number is written in its round head.
void DropBadge(QPainter& p, int w, int h) {
  QPainterPath pin;
  // At w = 38 the radius is 18 and the head spans 1 to 37, which leaves a pixel on each side for
  // the 2-pixel white outline.
  const double r = w / 2.0 - 1;
  pin.addEllipse(QPointF(w / 2.0, r + 1), r, r);
  QPainterPath tip;
  // The tip starts inside the head: at r = 18 its upper edge lies at y = 28.8 and reaches 12.6 to
  // each side, where the circle is about 15 wide on each side. The overlap leaves no gap.
  tip.moveTo(w / 2.0 - r * 0.7, r * 1.6);
  tip.lineTo(w / 2.0, h - 1);
  tip.lineTo(w / 2.0 + r * 0.7, r * 1.6);
  tip.closeSubpath();
  // Uniting the two paths leaves one outer contour. Drawn separately, each would get its own white
  // line through the pin.
  pin = pin.united(tip);
  p.setPen(QPen(QColor(255, 255, 255), 2));
  p.setBrush(QColor(232, 84, 40));
  p.drawPath(pin);
}

void Checker(QPainter& p, int w, int h) {
  p.fillRect(0, 0, w, h, QColor(150, 150, 150));
  p.fillRect(0, 0, w / 2, h / 2, QColor(140, 140, 140));
  // Taking the rest of the size, w - w / 2, also covers the last column and row of an odd size. At
  // 10 x 10 the tile has four squares of 5, and it continues the pattern when repeated.
  p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(140, 140, 140));
}

void BarCode(QPainter& p, int w, int h) {
  p.fillRect(0, 0, w, h, Qt::white);
  int x = 20;
  // The bars come from the index alone and have no relation to the digits below, so every run
  // gives the same picture. Even steps are black and odd ones are gaps, each followed by one more
  // white pixel.
  for (int i = 0; x < w - 20; ++i) {
    // Widths repeat as 2, 4, 6, 3, 5. The first black bar starts at 20, the gap after it at 23,
    // and the next black bar, 6 wide, at 28.
    const int bw = 2 + (i * 7 % 5);
    if (i % 2 == 0) p.fillRect(x, 14, bw, h - 50, Qt::black);
    x += bw + 1;
  }
  p.setPen(Qt::black);
  QFont f("Liberation Mono");
  f.setPixelSize(24);
  p.setFont(f);
  // At h = 176 the bars end at row 139 and this box starts at 142, so text and bars stay apart.
  p.drawText(QRect(0, h - 34, w, 30), Qt::AlignCenter, QStringLiteral("8 801234 567890"));
}

void SpringTab(QPainter& p, int w, int h) {
  // One ring every 20 pixels; at w = 2000 that makes 100 rings, the last from 1986 to 1996.
  for (int x = 6; x < w; x += 20) {
    p.setPen(QPen(QColor(90, 90, 96), 3));
    p.setBrush(Qt::NoBrush);
    // The arc's box begins above the picture and only its lower half is drawn, so each ring looks
    // like a loop hanging in from the top edge. At h = 31 it ends at about row 22, where the hole
    // begins.
    p.drawArc(QRect(x, -h / 2, 10, h + 6), 180 * 16, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QRect(x + 2, h - 10, 6, 6));
  }
}

void ShadowCentre(QPainter& p, int w, int h) {
  QLinearGradient g(0, 0, w, 0);
  g.setColorAt(0.0, QColor(0, 0, 0, 0));
  // The peak lies in the middle and both ends are fully transparent, so the shadow has no visible
  // edge.
  g.setColorAt(0.5, QColor(0, 0, 0, 70));
  g.setColorAt(1.0, QColor(0, 0, 0, 0));
  p.fillRect(0, 0, w, h, g);
}

void ShadowRight(QPainter& p, int w, int h) {
  QLinearGradient g(0, 0, w, 0);
  // Darkest at the left edge, where the picture joins what casts the shadow, and gone at the right
  // one.
  g.setColorAt(0.0, QColor(0, 0, 0, 60));
  g.setColorAt(1.0, QColor(0, 0, 0, 0));
  p.fillRect(0, 0, w, h, g);
}

// The strip's fold shadow (dark in the middle) and bottom shadows (dark at
// the top edge, fading down and towards both ends).
void StripFold(QPainter& p, int w, int h) {
  QLinearGradient g(0, 0, w, 0);
  g.setColorAt(0.0, QColor(0, 0, 0, 0));
  g.setColorAt(0.5, QColor(0, 0, 0, 90));
  g.setColorAt(1.0, QColor(0, 0, 0, 0));
  p.fillRect(0, 0, w, h, g);
}

void StripBottom(QPainter& p, int w, int h) {
  // A linear gradient varies in one direction only, so the fade downwards is made by filling row
  // by row with a weaker gradient.
  for (int y = 0; y < h; ++y) {
    // Multiplying before dividing keeps the precision of the integers: at h = 4 the rows get 110,
    // 82, 55 and 27, and the ends a third of that.
    const int a = 110 * (h - y) / h;
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0.0, QColor(0, 0, 0, a / 3));
    g.setColorAt(0.08, QColor(0, 0, 0, a));
    g.setColorAt(0.92, QColor(0, 0, 0, a));
    g.setColorAt(1.0, QColor(0, 0, 0, a / 3));
    p.fillRect(0, y, w, 1, g);
  }
}

// The layer list's 16 x 16 icons on the row colours (base rows $707070,
// the cursor row $909090): a padlock closed or open, an eye open or struck.
void LayerIcon(QPainter& p, int w, int h, bool sel, bool eye, bool on) {
  // The row colour is painted into the icon because these pictures are saved without alpha. The
  // glyph coordinates below are fixed for 16 x 16 and do not follow w and h.
  p.fillRect(0, 0, w, h, sel ? QColor(0x90, 0x90, 0x90) : QColor(0x70, 0x70, 0x70));
  // A switched-off icon uses the same dark ink on both rows; only the switched-on ink depends on
  // sel.
  const QColor ink = on ? (sel ? QColor(255, 255, 255) : QColor(230, 230, 230)) : QColor(0x48, 0x48, 0x48);
  p.setPen(QPen(ink, 1.6));
  p.setBrush(Qt::NoBrush);
  if (eye) {
    QPainterPath lid;
    lid.moveTo(1.5, 8);
    // A quadratic curve goes halfway to its control point, so the lids reach y = 4.75 and 11.25,
    // not 1.5 and 14.5.
    lid.quadTo(8, 1.5, 14.5, 8);
    lid.quadTo(8, 14.5, 1.5, 8);
    p.drawPath(lid);
    p.setBrush(ink);
    p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
    if (!on) p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
  } else {
    // The shackle starts on the right. Closed, it sweeps 180 degrees and gets a left leg from the
    // next line; open, it stops at 150 degrees and has no left leg.
    p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, on ? 180 * 16 : 150 * 16);
    if (on) p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7.5));
    p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7.5));
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(3, 7.5, 10, 7), 1.5, 1.5);
  }
}

void Protect(QPainter& p, int w, int h) {
  p.setPen(QPen(QColor(120, 120, 120, 200), 6, Qt::DashLine));
  p.setBrush(QColor(255, 255, 255, 60));
  p.drawRoundedRect(QRectF(8, 8, w - 16, h - 16), 30, 30);
  p.setPen(QPen(QColor(110, 110, 110, 220), 14, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  const int cx = w / 2, cy = h / 2;
  // The arc ends at cy - 75 and its round caps add 7 pixels, so it reaches into the body that
  // starts at cy - 70. The padlock has fixed pixel sizes and does not scale with the picture.
  p.drawArc(QRect(cx - 60, cy - 150, 120, 150), 0, 180 * 16);
  p.fillRect(QRect(cx - 95, cy - 70, 190, 160), QColor(110, 110, 110, 220));
}

void VTab(QPainter& p, int w, int h) {
  p.setPen(QPen(QColor(70, 70, 70), 1));
  p.setBrush(QColor(235, 235, 235, 230));
  // Starting at -8 pushes the left rounded corners out of the picture, so the tab has a straight
  // left side and its right side ends at w - 0.5.
  p.drawRoundedRect(QRectF(-8, 0.5, w + 7.5, h - 1), 8, 8);
  p.setPen(QPen(QColor(90, 90, 90), 2));
  // Three grip lines, 5 pixels apart around the middle: x = 9, 14 and 19 at w = 29.
  for (int i = -1; i <= 1; ++i) p.drawLine(w / 2 + i * 5, h / 2 - 14, w / 2 + i * 5, h / 2 + 14);
}

void BaseWarn(QPainter& p, int w, int h) {
  p.setPen(QPen(QColor(200, 120, 0), 2));
  p.setBrush(QColor(255, 244, 214));
  p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 8, 8);
}

void InfoStrip(QPainter& p, int w, int h) {
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, QColor(250, 250, 252));
  g.setColorAt(1, QColor(222, 224, 230));
  p.fillRect(0, 0, w, h, g);
  p.setPen(QColor(170, 172, 180));
  // The brush is still empty here. Setting the blue one before this outline would fill the strip
  // and hide the gradient.
  p.drawRect(0, 0, w - 1, h - 1);
  p.setBrush(QColor(63, 100, 202));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRect(10, 5, 14, 14));
}

void ZoomIcon(QPainter& p, int w, int h) {
  p.fillRect(0, 0, w, h, QColor(128, 128, 128));
  p.setPen(QPen(Qt::white, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRect(3, 3, 10, 10));
  // The handle starts just outside the ring, whose edge on the diagonal lies near 11.5.
  p.drawLine(12, 12, w - 3, h - 3);
}

void DocSign(QPainter& p, int w, int h, bool lock) {
  p.fillRect(0, 0, w, h, QColor(240, 240, 240));
  p.setPen(QColor(60, 60, 60));
  p.setBrush(lock ? QColor(200, 170, 60) : QColor(255, 255, 255));
  if (lock) {
    // At 12 x 15 the body starts at row 7, just under the ends of the shackle arc, which lie at
    // about 6.5.
    p.drawRect(1, h / 2, w - 3, h / 2 - 1);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRect(3, 1, w - 7, h - 4), 0, 180 * 16);
  } else {
    p.drawRect(1, 1, w - 3, h - 3);
    p.drawLine(3, 5, w - 4, 5);
    p.drawLine(3, 8, w - 4, 8);
  }
}

// The text tool of the frame palette: a capital T on a light card.
void TextTool(QPainter& p, int w, int h) {
  p.fillRect(0, 0, w, h, QColor(255, 255, 255));
  p.setPen(QPen(QColor(128, 128, 128), 1));
  p.setBrush(Qt::NoBrush);
  // The shorter side decides: at 42 x 53 the box is 34 square and starts at x = 4, y = 4, which
  // leaves 15 rows free below it.
  const int side = std::min(w, h) - 8;
  const QRect box((w - side) / 2, 4, side, side);
  p.drawRect(box);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  f.setPixelSize(side * 3 / 4);
  p.setFont(f);
  p.setPen(QColor(80, 80, 80));
  p.drawText(box, Qt::AlignCenter, QStringLiteral("T"));
}

// Rows with Alpha false need a painter that fills its whole canvas, because their transparency is
// lost on saving. The lambdas fix the extra flags of DocSign and LayerIcon so that they fit TDraw.
const TEditorPicture EditorPictures[] = {
    {"CLIP_ICON_Text", 42, 53, false, TextTool},
    {"SPOT_KNOB", 17, 17, true, Knob},
    {"SPOT_KNOBX2", 34, 34, true, Knob},
    {"SPOT_ROTA", 30, 25, true, Rota},
    {"SPOT_ROTAX2", 60, 50, true, Rota},
    {"SPOT_MOVE2", 17, 17, true, Cross},
    {"SPOT_FRAME", 15, 15, true, Corner},
    {"Frame_Move", 23, 24, true, MoveMark},
    {"SPOT_PROP", 50, 26, true, PropButton},
    {"Warning", 36, 36, true, Warning},
    {"Icon_Drop", 38, 46, true, DropBadge},
    {"Back_Pattern", 10, 10, true, Checker},
    {"Bar_Code", 418, 176, true, BarCode},
    {"Spring_Tab", 2000, 31, true, SpringTab},
    {"Page_ShadowC", 199, 491, true, ShadowCentre},
    {"Page_ShadowR", 108, 546, true, ShadowRight},
    {"Page_Protect", 828, 528, true, Protect},
    {"ShadowCD", 35, 4, true, StripFold},
    {"ShadowBD", 161, 4, true, StripBottom},
    {"ShadowBS", 80, 4, true, StripBottom},
    {"SPLT_VTab", 29, 86, true, VTab},
    {"Dlg_BaseWarn", 233, 60, true, BaseWarn},
    {"Bar_Info", 475, 24, false, InfoStrip},
    {"Icon_Zoom", 20, 20, false, ZoomIcon},
    {"DOC_Info", 12, 15, false, [](QPainter& p, int w, int h) { DocSign(p, w, h, false); }},
    {"DOC_Lock", 12, 15, false, [](QPainter& p, int w, int h) { DocSign(p, w, h, true); }},
    {"icon_key_base_lock", 16, 16, false, [](QPainter& p, int w, int h) { LayerIcon(p, w, h, false, false, true); }},
    {"icon_key_base_unlock", 16, 16, false, [](QPainter& p, int w, int h) { LayerIcon(p, w, h, false, false, false); }},
    {"icon_key_sel_lock", 16, 16, false, [](QPainter& p, int w, int h) { LayerIcon(p, w, h, true, false, true); }},
    {"icon_key_sel_unlock", 16, 16, false, [](QPainter& p, int w, int h) { LayerIcon(p, w, h, true, false, false); }},
    {"icon_eye_base_enable", 16, 16, false, [](QPainter& p, int w, int h) { LayerIcon(p, w, h, false, true, true); }},
    {"icon_eye_base_disable", 16, 16, false, [](QPainter& p, int w, int h) { LayerIcon(p, w, h, false, true, false); }},
    {"icon_eye_sel_enable", 16, 16, false, [](QPainter& p, int w, int h) { LayerIcon(p, w, h, true, true, true); }},
    {"icon_eye_sel_disable", 16, 16, false, [](QPainter& p, int w, int h) { LayerIcon(p, w, h, true, true, false); }},
};

}  // namespace

int DrawEditorPictures(const std::string& outDir) {
  const QString dir = QString::fromStdString(outDir);
  for (const TEditorPicture& e : EditorPictures) {
    QImage img(e.Width, e.Height, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
      // The painter must be finished before the image under it is replaced or written, hence the
      // block.
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      e.Draw(p, e.Width, e.Height);
    }
    const QString sub = e.Alpha ? QStringLiteral("PNGIMAGE") : QStringLiteral("BITMAP");
    // Called for each picture; it succeeds at once when the folder exists. A failure here shows up
    // as a failed save below.
    QDir().mkpath(dir + QLatin1Char('/') + sub);
    if (!e.Alpha) img = img.convertToFormat(QImage::Format_RGB888);
    const QString path = dir + QLatin1Char('/') + sub + QLatin1Char('/') + QString::fromLatin1(e.Name) +
                         QStringLiteral(".png");
    if (!img.save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
      return 1;
    }
    std::printf("%s/%s: %dx%d\n", sub.toUtf8().constData(), e.Name, e.Width, e.Height);
  }
  return 0;
}
