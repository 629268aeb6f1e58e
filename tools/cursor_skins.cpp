// The program's cursor pictures (CURSOR resources): 32 x 32 with alpha,
// black shapes with a white rim, drawn from the table below. The hot spots
// live with the cursor table (foundation/cursors.cpp); every shape puts its
// working point there. Called by `brevano-tool skins cursors OUTDIR`.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/cursors.h"

namespace {

// Each value has its own branch in DrawCursor. That switch has no default, so a look added here
// without a branch would leave just the badge on the picture.
enum TCursorLook {
  clArrow, clArrowSmall, clHand, clGrab, clZoom, clRuler, clPageArrow, clPen, clSpoid, clErase, clFill,
  clMove, clIBeam, clRotate, clResize,
};
// A small sign in the lower right corner, drawn over the main shape by DrawBadge.
enum TBadge { bgNone, bgHand, bgHint, bgPlus, bgMinus, bgRing, bgMove, bgCross, bgToggle, bgGear, bgLock, bgLockNo };

struct TCursorRow {
  const char* Name;
  TCursorLook Look;
  TBadge Badge;
  // For other looks: arrow 1 is the larger arrow, grab 1 adds a sheet, move 1 adds a centre dot,
  // and for the I-beam it is the x position of the stem.
  int Value;  // zoom: +1/-1; page arrow: -1 left, 1 right; resize: angle in degrees
};

// Name is both the file name and the key looked up in CursorPictures for the printed hot spot, so
// it has to match there exactly. Row order affects nothing but the order of output.
const TCursorRow CursorTable[] = {
    {"Cur_Default_Black", clArrow, bgNone, 0},     {"Cur_Default_Black32", clArrow, bgNone, 1},
    {"Cur_Default_Small", clArrowSmall, bgNone, 0}, {"Cur_Default_Hand", clArrow, bgHand, 0},
    {"Cur_Hand", clHand, bgNone, 0},               {"Cur_HandGrab", clGrab, bgNone, 0},
    {"Cur_Hint", clArrow, bgHint, 0},              {"Cur_Zoom_In", clZoom, bgNone, 1},
    {"Cur_Zoom_Out", clZoom, bgNone, -1},          {"Cur_Doc_Ruler", clRuler, bgNone, 0},
    {"Cur_Page_Left", clPageArrow, bgNone, -1},    {"Cur_Page_Right", clPageArrow, bgNone, 1},
    {"Cur_Draw_Pen", clPen, bgNone, 0},            {"Cur_Draw_Spoid", clSpoid, bgNone, 0},
    {"Cur_Draw_Erase", clErase, bgNone, 0},        {"Cur_Draw_Fill", clFill, bgNone, 0},
    {"Cur_Doc_Move", clMove, bgNone, 0},           {"Cur_Doc_Drag", clGrab, bgNone, 1},
    {"Cur_Doc_Text", clIBeam, bgNone, 15},         {"Cur_Txt_Lock", clIBeam, bgLock, 10},
    {"Cur_Txt_Lock_No", clIBeam, bgLockNo, 10},    {"Cur_Path_Add", clArrow, bgPlus, 0},
    {"Cur_Path_Close", clArrow, bgRing, 0},        {"Cur_Path_Delete", clArrow, bgMinus, 0},
    {"Cur_Path_Move", clArrow, bgMove, 0},         {"Cur_Path_Start", clArrow, bgCross, 0},
    {"Cur_Path_Toggle", clArrow, bgToggle, 0},     {"Cur_Obj_Move", clMove, bgNone, 1},
    {"Cur_Obj_Property", clArrow, bgGear, 0},      {"Cur_Obj_Rotate", clRotate, bgNone, 0},
    {"Cur_Obj_Lock", clArrow, bgLock, 0},          {"Cur_Obj_Lock_No", clArrow, bgLockNo, 0},
    {"Cur_Obj_Resize_000", clResize, bgNone, 0},   {"Cur_Obj_Resize_010", clResize, bgNone, 10},
    {"Cur_Obj_Resize_020", clResize, bgNone, 20},  {"Cur_Obj_Resize_030", clResize, bgNone, 30},
    {"Cur_Obj_Resize_040", clResize, bgNone, 40},  {"Cur_Obj_Resize_050", clResize, bgNone, 50},
    {"Cur_Obj_Resize_060", clResize, bgNone, 60},  {"Cur_Obj_Resize_070", clResize, bgNone, 70},
    {"Cur_Obj_Resize_080", clResize, bgNone, 80},  {"Cur_Obj_Resize_090", clResize, bgNone, 90},
    {"Cur_Obj_Resize_100", clResize, bgNone, 100}, {"Cur_Obj_Resize_110", clResize, bgNone, 110},
    {"Cur_Obj_Resize_120", clResize, bgNone, 120}, {"Cur_Obj_Resize_130", clResize, bgNone, 130},
    {"Cur_Obj_Resize_140", clResize, bgNone, 140}, {"Cur_Obj_Resize_150", clResize, bgNone, 150},
    {"Cur_Obj_Resize_160", clResize, bgNone, 160}, {"Cur_Obj_Resize_170", clResize, bgNone, 170},
    {"Cur_Obj_Resize_360", clResize, bgNone, 360}, {"Cur_Obj_Resize_045", clResize, bgNone, 45},
    {"Cur_Obj_Resize_135", clResize, bgNone, 135},
};

const QColor Ink(0, 0, 0), Rim(255, 255, 255);

// Black fill with a white rim: the rim is the path stroked wider underneath.
void Shape(QPainter& p, const QPainterPath& path, qreal rim = 2.0) {
  // A pen is centred on the path, so half its width falls outside: rim 1.2 strokes 2.4 wide and
  // shows 1.2 of white. The fill has to come second to cover the inner half.
  p.strokePath(path, QPen(Rim, rim * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.fillPath(path, Ink);
}

// The white stroke is 3 wider than the black one, 1.5 on either side. Each call paints its own
// white first, so where two lines cross, the later one's rim covers the earlier one's black.
void Line(QPainter& p, QPointF a, QPointF b, qreal width) {
  QPainterPath path;
  path.moveTo(a);
  path.lineTo(b);
  p.strokePath(path, QPen(Rim, width + 3, Qt::SolidLine, Qt::RoundCap));
  p.strokePath(path, QPen(Ink, width, Qt::SolidLine, Qt::RoundCap));
}

QPainterPath ArrowPath(qreal s, QPointF tip) {
  const QPointF pts[] = {{0, 0}, {0, 21}, {5, 16}, {9, 25}, {12, 24}, {8, 15}, {15, 15}};
  QPainterPath path;
  path.moveTo(tip + pts[0] * s);
  for (const QPointF& q : pts) path.lineTo(tip + q * s);
  path.closeSubpath();
  return path;
}

QPainterPath HandPath(bool grab) {
  QPainterPath path;
  path.addRoundedRect(QRectF(8, 14, 16, 13), 4, 4);
  const int fingerTop = grab ? 11 : 5;
  // Fingers are 3 wide at a pitch of 4, and the two outer ones start 2 lower. The open hand's
  // middle fingers run from y 5 to 17, reaching into the palm that starts at 14; the grabbing hand
  // keeps the length but starts at 11, so the fingers barely show.
  for (int i = 0; i < 4; ++i) path.addRoundedRect(QRectF(8.5 + i * 4, fingerTop + (i == 0 || i == 3 ? 2 : 0), 3, 12), 1.5, 1.5);
  path.addRoundedRect(QRectF(4, grab ? 16 : 13, 6, 3.5), 1.7, 1.7);  // thumb
  return path.simplified();
}

// Appends a closed triangle to path, keeping what is already there. The y axis points down, so 90
// degrees points down. Tip 13,0 with angle 0, len 7 and half 5 has its base at x 6, with corners
// at y 5 and -5.
void Arrowhead(QPainterPath& path, QPointF tip, qreal angleDeg, qreal len, qreal half) {
  const qreal a = angleDeg * M_PI / 180;
  const QPointF dir(std::cos(a), std::sin(a)), nrm(-dir.y(), dir.x());
  const QPointF base = tip - dir * len;
  path.moveTo(tip);
  path.lineTo(base + nrm * half);
  path.lineTo(base - nrm * half);
  path.closeSubpath();
}

// Badges are placed around the box centre 24.5,24.5 or at fixed points near it. The ones that need
// more than a few strokes return early; the switch at the end handles the rest.
void DrawBadge(QPainter& p, TBadge b) {
  if (b == bgNone) return;
  const QRectF box(18, 18, 13, 13);
  const QPointF c = box.center();
  if (b == bgHand) {
    p.save();
    // Half size from 16,16 puts the palm, 8 to 24 across, at 20 to 28. The scale also halves the
    // rim, so the 3 passed here shows as 1.5. The restore keeps the transform from leaking into
    // later drawing.
    p.translate(16, 16);
    p.scale(0.5, 0.5);
    Shape(p, HandPath(false), 3);
    p.restore();
    return;
  }
  if (b == bgLock || b == bgLockNo) {
    QPainterPath body;
    body.addRoundedRect(QRectF(19, 24, 11, 7), 1, 1);
    Shape(p, body, 1.2);
    QPainterPath shackle;
    shackle.addEllipse(QRectF(21, 19, 7, 9));
    QPainterPathStroker st;
    st.setWidth(1.8);
    // Cutting the body out of the ring leaves the part above y 24, so the shackle's rim does not
    // run across the lock's face.
    QPainterPath ring = st.createStroke(shackle).subtracted(body);
    Shape(p, ring, 1.0);
    // Drawn last so that the stroke lies over the finished padlock.
    if (b == bgLockNo) Line(p, QPointF(18, 31), QPointF(31, 18), 1.6);
    return;
  }
  if (b == bgGear) {
    QPainterPath g;
    g.addEllipse(c, 4.5, 4.5);
    // Eight teeth, 45 degrees apart, each a 2.6 square centred 5 from the middle. They begin
    // inside the disc of radius 4.5, so they join it without a gap.
    for (int i = 0; i < 8; ++i) {
      const qreal a = i * M_PI / 4;
      g.addRect(QRectF(c.x() + 5 * std::cos(a) - 1.3, c.y() + 5 * std::sin(a) - 1.3, 2.6, 2.6));
    }
    QPainterPath hole;
    hole.addEllipse(c, 1.6, 1.6);
    Shape(p, g.simplified().subtracted(hole), 1.2);
    return;
  }
  if (b == bgHint) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(13);
    f.setBold(true);
    // The question mark is turned into a path because Shape needs one to give it the same white
    // rim as the other signs.
    QPainterPath t;
    t.addText(QPointF(20, 30), f, QStringLiteral("?"));
    Shape(p, t, 1.5);
    return;
  }
  switch (b) {
    case bgPlus:
      Line(p, QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()), 2);
      Line(p, QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4), 2);
      break;
    case bgMinus: Line(p, QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()), 2); break;
    case bgCross:
      Line(p, QPointF(c.x() - 3.5, c.y() - 3.5), QPointF(c.x() + 3.5, c.y() + 3.5), 2);
      Line(p, QPointF(c.x() - 3.5, c.y() + 3.5), QPointF(c.x() + 3.5, c.y() - 3.5), 2);
      break;
    case bgRing: {
      QPainterPath r;
      r.addEllipse(c, 4, 4);
      // Shape fills whatever it is given, so the circle is first turned into the outline of a
      // stroke 2 wide; passed directly it would come out as a solid disc.
      QPainterPathStroker st;
      st.setWidth(2);
      Shape(p, st.createStroke(r), 1.2);
      break;
    }
    case bgToggle: {
      QPainterPath r;
      r.moveTo(c + QPointF(-4, 3));
      r.lineTo(c + QPointF(0, -4));
      r.lineTo(c + QPointF(4, 3));
      // The open angle is converted to a stroke outline for the same reason: filled as it is, it
      // would become a triangle.
      QPainterPathStroker st;
      st.setWidth(2);
      Shape(p, st.createStroke(r), 1.2);
      break;
    }
    case bgMove: {
      QPainterPath m;
      // The four heads point right, down, left and up, with tips 5 from the centre; the two lines
      // afterwards form the shafts.
      for (int i = 0; i < 4; ++i) Arrowhead(m, c + QPointF(5 * std::cos(i * M_PI / 2), 5 * std::sin(i * M_PI / 2)), i * 90, 3, 2.5);
      Shape(p, m, 1.0);
      Line(p, c + QPointF(-3, 0), c + QPointF(3, 0), 1.2);
      Line(p, c + QPointF(0, -3), c + QPointF(0, 3), 1.2);
      break;
    }
    default: break;
  }
}

// Draws the look first and the badge last, so the badge covers the main shape where they overlap.
void DrawCursor(QPainter& p, const TCursorRow& r) {
  switch (r.Look) {
    case clArrow: Shape(p, ArrowPath(r.Value == 1 ? 1.15 : 1.0, QPointF(1, 1)), r.Value == 1 ? 1.5 : 1.2); break;
    case clArrowSmall: Shape(p, ArrowPath(0.7, QPointF(1, 1)), 1.0); break;
    case clHand: Shape(p, HandPath(false)); break;
    case clGrab:
      Shape(p, HandPath(true));
      // The sheet is drawn after the hand and therefore lies over its lower right corner.
      if (r.Value == 1) {  // dragging the page: a small sheet under the hand
        QPainterPath sheet;
        sheet.addRect(QRectF(20, 22, 9, 8));
        Shape(p, sheet, 1.0);
      }
      break;
    case clZoom: {
      QPainterPath ring;
      ring.addEllipse(QPointF(12, 12), 8, 8);
      QPainterPathStroker st;
      st.setWidth(2.5);
      Shape(p, st.createStroke(ring), 1.2);
      Line(p, QPointF(18, 18), QPointF(27, 27), 4);
      // The horizontal bar alone reads as minus; a positive Value adds the upright that makes it a
      // plus.
      Line(p, QPointF(8, 12), QPointF(16, 12), 2);
      if (r.Value > 0) Line(p, QPointF(12, 8), QPointF(12, 16), 2);
      break;
    }
    case clRuler:
      Line(p, QPointF(15, 2), QPointF(15, 28), 1);
      Line(p, QPointF(2, 15), QPointF(28, 15), 1);
      // Ticks on both axes every 5 pixels from 5 to 25, each reaching 2 pixels to either side of
      // its line.
      for (int t = 5; t <= 25; t += 5) {
        Line(p, QPointF(t, 13), QPointF(t, 17), 1);
        Line(p, QPointF(13, t), QPointF(17, t), 1);
      }
      break;
    case clPageArrow: {
      QPainterPath a;
      // The sign mirrors one outline: going left, the tip is at 4 and the tail at 4 + 21 = 25;
      // going right, the tip is at 27 and the tail at 27 - 21 = 6.
      const qreal s = r.Value;  // -1 left, 1 right
      const qreal tipX = r.Value < 0 ? 4 : 27;
      a.moveTo(tipX, 15);
      a.lineTo(tipX - s * 10, 6);
      a.lineTo(tipX - s * 10, 11);
      a.lineTo(tipX - s * 21, 11);
      a.lineTo(tipX - s * 21, 19);
      a.lineTo(tipX - s * 10, 19);
      a.lineTo(tipX - s * 10, 24);
      a.closeSubpath();
      Shape(p, a);
      break;
    }
    case clPen: {
      QPainterPath pen;
      pen.moveTo(2, 29);
      pen.lineTo(5, 21);
      pen.lineTo(23, 3);
      pen.lineTo(28, 8);
      pen.lineTo(10, 26);
      pen.closeSubpath();
      Shape(p, pen, 1.2);
      Line(p, QPointF(6, 22), QPointF(9, 25), 0.8);
      break;
    }
    case clSpoid: {
      Line(p, QPointF(3, 28), QPointF(17, 14), 2.5);
      QPainterPath bulb;
      bulb.addEllipse(QPointF(23, 8), 5, 5);
      bulb.addRect(QRectF(14, 12, 6, 6));
      Shape(p, bulb.simplified(), 1.2);
      break;
    }
    case clErase: {
      QPainterPath e;
      e.moveTo(3, 22);
      e.lineTo(17, 8);
      e.lineTo(26, 17);
      e.lineTo(12, 31);
      e.closeSubpath();
      Shape(p, e, 1.2);
      Line(p, QPointF(8, 17), QPointF(17, 26), 1);
      break;
    }
    case clFill: {
      QPainterPath bucket;
      bucket.moveTo(4, 14);
      bucket.lineTo(14, 4);
      bucket.lineTo(24, 14);
      bucket.lineTo(14, 24);
      bucket.closeSubpath();
      Shape(p, bucket, 1.2);
      QPainterPath drop;
      drop.moveTo(27, 16);
      drop.cubicTo(QPointF(30, 21), QPointF(29, 25), QPointF(27, 25));
      drop.cubicTo(QPointF(25, 25), QPointF(24, 21), QPointF(27, 16));
      Shape(p, drop, 1.0);
      break;
    }
    case clMove: {
      QPainterPath m;
      const QPointF c(15, 15);
      // Tips lie 13 from the centre 15,15, at 2 and 28. The heads are 6 long, so the shafts from 5
      // to 25 end inside them.
      for (int i = 0; i < 4; ++i) Arrowhead(m, c + QPointF(13 * std::cos(i * M_PI / 2), 13 * std::sin(i * M_PI / 2)), i * 90, 6, 4.5);
      Shape(p, m, 1.2);
      Line(p, QPointF(5, 15), QPointF(25, 15), 2);
      Line(p, QPointF(15, 5), QPointF(15, 25), 2);
      if (r.Value == 1) {
        QPainterPath dot;
        dot.addEllipse(c, 2.5, 2.5);
        Shape(p, dot, 1.0);
      }
      break;
    }
    case clIBeam: {
      // At 15 the beam is centred for plain text; the lock cursors use 10, where the serifs end at
      // 14 and the badge on the right stays clear.
      const qreal x = r.Value;
      Line(p, QPointF(x, 6), QPointF(x, 24), 1.5);
      Line(p, QPointF(x - 4, 5), QPointF(x + 4, 5), 1.5);
      Line(p, QPointF(x - 4, 25), QPointF(x + 4, 25), 1.5);
      break;
    }
    case clRotate: {
      QPainterPath arc;
      // Sets the start on the arc itself, so no straight line leads into it. Qt measures these
      // angles counterclockwise: from 120 a sweep of 280 ends at 400, that is 40 degrees, leaving
      // a gap of 80 at the top.
      arc.arcMoveTo(QRectF(5, 5, 20, 20), 120);
      arc.arcTo(QRectF(5, 5, 20, 20), 120, 280);
      QPainterPathStroker st;
      st.setWidth(2.5);
      QPainterPath shape = st.createStroke(arc);
      // The end point of the arc, near 22.7,8.6, anchors the arrowhead, so changing the angles
      // above moves the head along with it.
      const QPointF end = arc.currentPosition();
      Arrowhead(shape, end + QPointF(3, 4), 55, 7, 5);
      Shape(p, shape.simplified(), 1.2);
      QPainterPath dot;
      dot.addEllipse(QPointF(15, 15), 1.5, 1.5);
      Shape(p, dot, 1.0);
      break;
    }
    case clResize: {
      p.save();
      p.translate(15.5, 15.5);
      // Positive angles turn clockwise on screen, so 45 tilts the double arrow down to the right.
      // The remainder makes 360 the same picture as 0.
      p.rotate(r.Value % 360);
      QPainterPath a;
      Arrowhead(a, QPointF(13, 0), 0, 7, 5);
      Arrowhead(a, QPointF(-13, 0), 180, 7, 5);
      // The bar reaches from -7 to 7 while the heads' bases lie at -6 and 6, an overlap of one
      // pixel that leaves no seam.
      a.addRect(QRectF(-7, -1.25, 14, 2.5));
      Shape(p, a.simplified(), 1.3);
      // Needed before DrawBadge, which works in plain picture coordinates.
      p.restore();
      break;
    }
  }
  DrawBadge(p, r.Badge);
}

}  // namespace

// A picture that cannot be saved is reported and the rest are still drawn; the result is false if
// at least one failed.
bool DrawCursorSkins(const std::string& outDir) {
  QDir().mkpath(QString::fromStdString(outDir));
  bool ok = true;
  for (const TCursorRow& r : CursorTable) {
    QImage img(32, 32, QImage::Format_ARGB32);
    // A new QImage starts with undefined pixels, so it has to be cleared before anything is drawn
    // on it.
    img.fill(Qt::transparent);
    {
      // The painter lives in its own block so that it has finished with img before the save below.
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing, true);
      DrawCursor(p, r);
    }
    const QString path = QString::fromStdString(outDir) + QLatin1Char('/') + QString::fromLatin1(r.Name) +
                         QStringLiteral(".png");
    if (!img.save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
      ok = false;
      continue;
    }
    // The pair stays -1,-1 in the printed line when CursorPictures has no entry of this name; the
    // picture is written regardless.
    int hx = -1, hy = -1;
    for (const TCursorPicture& c : CursorPictures())
      if (std::strcmp(c.Name, r.Name) == 0) hx = c.HotX, hy = c.HotY;
    std::printf("%s: 32x32 cursor, hot spot %d,%d\n", r.Name, hx, hy);
  }
  return ok;
}
