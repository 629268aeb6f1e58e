/*
 * Draws small line pictures into a box of a 32-bit bitmap and finds which picture belongs to a
 * button name. DrawEditorGlyph copies the box into a QImage, sets up a painter scaled to a 24-unit
 * grid, lets Paint draw over the copy, and writes the pixels back. Paint relies on the pen and the
 * empty brush it is handed; its cases change them without undoing it, because the painter serves
 * one glyph and is then gone. EditorGlyphOfButton takes no part in drawing, but its egNone for an
 * unknown name is a value DrawEditorGlyph accepts and ignores.
 */
#include "app/editor/glyphs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstring>

namespace {

// Red sits in the lowest byte, then green, then blue, so 0x0000FF becomes red 255. The top byte is
// dropped and the result is opaque.
QColor QtColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Places 2 * points corners, alternating between the outer and the inner radius. The first is
// straight up, since y grows downwards and the angle starts at -90 degrees. With 5 points the step
// is 36 degrees, so the second corner lies at -54 degrees on the inner radius.
QPainterPath Star(double cx, double cy, double outer, double inner, int points) {
  QPainterPath p;
  for (int i = 0; i < points * 2; ++i) {
    const double a = -M_PI / 2 + M_PI * i / points, r = i % 2 ? inner : outer;
    const QPointF pt(cx + r * std::cos(a), cy + r * std::sin(a));
    if (i == 0) p.moveTo(pt);
    else p.lineTo(pt);
  }
  p.closeSubpath();
  return p;
}

// The line stays open: the last point is not joined to the first and nothing is filled, whatever
// the brush.
void Polyline(QPainter& p, std::initializer_list<QPointF> pts) { p.drawPolyline(std::data(pts), int(pts.size())); }

// One glyph in the 24 x 24 grid: strokes with the pen, fills with the brush.
void Paint(QPainter& p, TEditorGlyph g, const QColor& ink) {
  const QBrush fill(ink);
  // fillPath uses the brush given here and draws no outline, so the shape keeps its exact size
  // whatever the current pen is.
  auto filled = [&](const QPainterPath& path) { p.fillPath(path, fill); };
  switch (g) {
    case egNone:
    // Neither value has a picture. With no default case, a value without a case of its own also
    // draws nothing.
    case egCount: break;
    case egPhoto:
      p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
      Polyline(p, {{4.5, 17.5}, {9.5, 11.5}, {13, 15}, {15.5, 12.5}, {19.5, 17.5}});
      // Set after the frame and the hills; any earlier and the frame would be filled solid.
      p.setBrush(fill);
      p.drawEllipse(QPointF(15.5, 8.8), 1.4, 1.4);
      break;
    case egFrame:
      p.drawRect(QRectF(3, 3, 18, 18));
      p.drawRect(QRectF(7.5, 7.5, 9, 9));
      p.drawLine(QPointF(3, 3), QPointF(7.5, 7.5));
      p.drawLine(QPointF(21, 3), QPointF(16.5, 7.5));
      p.drawLine(QPointF(3, 21), QPointF(7.5, 16.5));
      p.drawLine(QPointF(21, 21), QPointF(16.5, 16.5));
      break;
    case egText:
      Polyline(p, {{5, 7.5}, {5, 4.5}, {19, 4.5}, {19, 7.5}});
      p.drawLine(QPointF(12, 4.5), QPointF(12, 19.5));
      p.drawLine(QPointF(8.5, 19.5), QPointF(15.5, 19.5));
      break;
    case egLines: {
      p.drawLine(QPointF(3, 6.5), QPointF(21, 6.5));
      QPen dashed = p.pen();
      // Dash lengths count in pen widths: at width 1.7 the dash is 2.2 * 1.7 = 3.74 units and the
      // gap 2.72. Flat caps keep that gap, as round ones would add half a width at both ends of
      // each dash.
      dashed.setDashPattern({2.2, 1.6});
      dashed.setCapStyle(Qt::FlatCap);
      p.setPen(dashed);
      p.drawLine(QPointF(3, 12), QPointF(21, 12));
      // A dash of almost no length with round caps becomes a dot about 1.1 widths long. The caps
      // take one width from the gap of 2.2, so 1.2 widths stay open.
      dashed.setDashPattern({0.1, 2.2});
      dashed.setCapStyle(Qt::RoundCap);
      p.setPen(dashed);
      p.drawLine(QPointF(3.5, 17.5), QPointF(21, 17.5));
      break;
    }
    // The centre is below 12 because a five-pointed star reaches 9.5 up but only about 7.7 down.
    // It spans about 3.3 to 20.5, which looks centred.
    case egSymbol: p.drawPath(Star(12, 12.8, 9.5, 4, 5)); break;
    case egShape:
      p.drawEllipse(QPointF(8.5, 8.5), 5.5, 5.5);
      p.drawRoundedRect(QRectF(10, 10, 11, 11), 1.5, 1.5);
      break;
    case egLayout:
      p.drawRoundedRect(QRectF(3, 4, 18, 16), 1.5, 1.5);
      p.drawLine(QPointF(10.5, 4), QPointF(10.5, 20));
      p.drawLine(QPointF(10.5, 12), QPointF(21, 12));
      break;
    case egProduct: {
      // An open photo book.
      QPainterPath left, right;
      left.moveTo(11.2, 7);
      left.cubicTo(8.5, 5.2, 5.5, 5, 2.5, 5.8);
      left.lineTo(2.5, 18.5);
      left.cubicTo(5.5, 17.7, 8.5, 17.9, 11.2, 19.8);
      left.closeSubpath();
      // Mirror image of the left page about x = 12 (11.2 and 12.8, 2.5 and 21.5), so a change to
      // one page needs the same change in the other.
      right.moveTo(12.8, 7);
      right.cubicTo(15.5, 5.2, 18.5, 5, 21.5, 5.8);
      right.lineTo(21.5, 18.5);
      right.cubicTo(18.5, 17.7, 15.5, 17.9, 12.8, 19.8);
      right.closeSubpath();
      p.drawPath(left);
      p.drawPath(right);
      break;
    }
    case egIcon: {
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.setBrush(fill);
      // Without a pen the eyes keep radius 1.4; an outline would widen them by half its width.
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(8.8, 9.8), 1.4, 1.4);
      p.drawEllipse(QPointF(15.2, 9.8), 1.4, 1.4);
      p.setBrush(Qt::NoBrush);
      QPen pen(ink, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      p.setPen(pen);
      // Angles are in sixteenths of a degree, counted counter-clockwise from three o'clock.
      // Starting at -20 and going 140 degrees clockwise passes through the bottom, which makes the
      // smile.
      p.drawArc(QRectF(7, 8, 10, 9), -20 * 16, -140 * 16);
      break;
    }
    case egInfograph:
      p.drawLine(QPointF(3, 20.5), QPointF(21, 20.5));
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      // All three bars end at y = 19 (13 + 6, 8 + 11, 3.5 + 15.5), clear of the base line at 20.5.
      // A new height needs a matching top.
      p.drawRect(QRectF(5, 13, 3.5, 6));
      p.drawRect(QRectF(10.25, 8, 3.5, 11));
      p.drawRect(QRectF(15.5, 3.5, 3.5, 15.5));
      break;
    case egVector: {
      QPainterPath curve;
      curve.moveTo(4.5, 19.5);
      curve.cubicTo(6, 8, 18, 16, 19.5, 4.5);
      p.drawPath(curve);
      p.drawLine(QPointF(4.5, 19.5), QPointF(13, 19.5));
      p.setBrush(fill);
      p.setPen(Qt::NoPen);
      // The squares are centred on the two ends of the curve: 2.5 + 2 = 4.5 and 17.5 + 2 = 19.5.
      p.drawRect(QRectF(2.5, 17.5, 4, 4));
      p.drawRect(QRectF(17.5, 2.5, 4, 4));
      p.drawEllipse(QPointF(14.2, 19.5), 1.8, 1.8);
      break;
    }
    case egBackground: {
      const QRectF r(3, 4, 18, 16);
      // Save and restore keep the clip and the thin pen to the hatching; the outline afterwards
      // needs the normal pen and must not be cut at the edge.
      p.save();
      p.setClipRect(r);
      QPen thin = p.pen();
      thin.setWidthF(1.1);
      p.setPen(thin);
      // Each line runs 16 units right while rising 16, so the loop starts 16 units left of the
      // box. At d = -16 a line just touches the top left corner, and the next ones cover the left
      // part. The clip cuts off what sticks out.
      for (double d = -16; d < 24; d += 4.5) p.drawLine(QPointF(r.left() + d, r.bottom()), QPointF(r.left() + d + 16, r.top()));
      p.restore();
      p.drawRoundedRect(r, 1.5, 1.5);
      break;
    }
    case egUndo: {
      QPainterPath arc;
      arc.moveTo(19.5, 19);
      arc.cubicTo(19.5, 12, 15.5, 9, 6.5, 9);
      p.drawPath(arc);
      Polyline(p, {{10.5, 5}, {6.5, 9}, {10.5, 13}});
      break;
    }
    // Undo mirrored about x = 12; keep the two in step.
    case egRedo: {
      QPainterPath arc;
      arc.moveTo(4.5, 19);
      arc.cubicTo(4.5, 12, 8.5, 9, 17.5, 9);
      p.drawPath(arc);
      Polyline(p, {{13.5, 5}, {17.5, 9}, {13.5, 13}});
      break;
    }
    // A standing figure beside a double-headed height arrow.
    case egLongLeg:
      p.drawEllipse(QPointF(10, 4.8), 2.3, 2.3);
      p.drawLine(QPointF(10, 7.5), QPointF(10, 13));
      Polyline(p, {{6, 10}, {10, 8.8}, {14, 10}});
      Polyline(p, {{7.2, 21.5}, {10, 13}, {12.8, 21.5}});
      p.drawLine(QPointF(19.5, 3.5), QPointF(19.5, 20.5));
      Polyline(p, {{17.3, 5.8}, {19.5, 3.5}, {21.7, 5.8}});
      Polyline(p, {{17.3, 18.2}, {19.5, 20.5}, {21.7, 18.2}});
      break;
    case egRetouch: {
      QPen wand = p.pen();
      wand.setWidthF(2.6);
      p.setPen(wand);
      p.drawLine(QPointF(4, 20), QPointF(14, 10));
      p.setPen(Qt::NoPen);
      filled(Star(18, 6, 3.6, 1.1, 4));
      filled(Star(19.5, 14, 2.4, 0.8, 4));
      filled(Star(10.5, 4.5, 2.4, 0.8, 4));
      break;
    }
    case egThumbnail:
      Polyline(p, {{7, 2.5}, {7, 17}, {21.5, 17}});
      Polyline(p, {{2.5, 7}, {17, 7}, {17, 21.5}});
      break;
    case egBGRemove: {
      // A person kept over a checkered (transparent) ground.
      p.setPen(Qt::NoPen);
      // Squares in weaker ink let the bitmap show through, so the person in full ink stands out.
      QColor light = ink;
      light.setAlphaF(0.45);
      // Six by six cells of 3 units cover 3 to 21. Cells with an even x + y are painted, the
      // others leave the background as it is.
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
          if ((x + y) % 2 == 0) p.fillRect(QRectF(3 + x * 3, 3 + y * 3, 3, 3), light);
      p.setBrush(fill);
      p.drawEllipse(QPointF(12, 9.5), 3.6, 3.6);
      QPainterPath body;
      body.moveTo(5.5, 21);
      body.cubicTo(5.5, 14.5, 18.5, 14.5, 18.5, 21);
      body.closeSubpath();
      p.drawPath(body);
      break;
    }
    case egPreview: {
      QPainterPath eye;
      eye.moveTo(2, 12);
      // A quadratic curve gets halfway to its control point, so the lids peak at y = 7.25 and
      // 16.75. The iris of radius 3.6 (8.4 to 15.6) fits between them.
      eye.quadTo(12, 2.5, 22, 12);
      eye.quadTo(12, 21.5, 2, 12);
      p.drawPath(eye);
      p.drawEllipse(QPointF(12, 12), 3.6, 3.6);
      p.setBrush(fill);
      p.drawEllipse(QPointF(12, 12), 1.2, 1.2);
      break;
    }
    case egOrder:
      Polyline(p, {{2, 4}, {5, 4}, {8, 15.5}, {19, 15.5}, {21.5, 7}, {6, 7}});
      p.setBrush(fill);
      p.drawEllipse(QPointF(9, 19.5), 1.5, 1.5);
      p.drawEllipse(QPointF(18, 19.5), 1.5, 1.5);
      break;
    case egRotateLeft:
    case egRotateRight: {
      // Three quarters of a turn ending at the top, the arrow pointing on.
      const bool left = g == egRotateLeft;
      const QRectF circle(5, 6, 14, 14);
      QPainterPath arc;
      // arcMoveTo puts the start on the circle; without it arcTo would add a line from the origin.
      // Positive angles turn counter-clockwise: left goes from 180 by +270 to 450, right from 0 by
      // -270, and both end at the top.
      arc.arcMoveTo(circle, left ? 180 : 0);
      arc.arcTo(circle, left ? 180 : 0, left ? 270 : -270);
      p.drawPath(arc);
      if (left) Polyline(p, {{14, 2.5}, {10.5, 6}, {14, 9.5}});
      else Polyline(p, {{10, 2.5}, {13.5, 6}, {10, 9.5}});
      break;
    }
    case egMinimize: p.drawLine(QPointF(5, 17), QPointF(19, 17)); break;
    case egMaximize: p.drawRect(QRectF(5, 5, 14, 14)); break;
    case egRestore:
      // The window behind is an open line whose ends meet the front square at (8, 8) and (16, 16),
      // so no hidden edge shows through.
      Polyline(p, {{8, 8}, {8, 4}, {20, 4}, {20, 16}, {16, 16}});
      p.drawRect(QRectF(4, 8, 12, 12));
      break;
    case egClose:
      p.drawLine(QPointF(5, 5), QPointF(19, 19));
      p.drawLine(QPointF(19, 5), QPointF(5, 19));
      break;
  }
}

}  // namespace

// Names must match exactly, including case. egRestore has no row, so a caller that wants it has to
// pick it itself.
TEditorGlyph EditorGlyphOfButton(const std::string& button) {
  static const struct {
    const char* Name;
    TEditorGlyph Glyph;
  } table[] = {
      {"Btn_Menu_01_Photo", egPhoto},       {"Btn_Menu_02_Frame", egFrame},         {"Btn_Menu_03_Text", egText},
      {"Btn_Menu_04_Lines", egLines},       {"Btn_Menu_05_Symbol", egSymbol},       {"Btn_Menu_06_Shape", egShape},
      {"Btn_Menu_07_Layout", egLayout},     {"Btn_Menu_08_Product", egProduct},     {"Btn_Menu_09_Icon", egIcon},
      {"Btn_Menu_10_Infograph", egInfograph}, {"Btn_Menu_11_Vector", egVector}, {"Btn_Menu_12_BackGround", egBackground},
      {"Btn_Menu_Undo", egUndo},            {"Btn_Menu_Redo", egRedo},              {"Btn_Menu_LongLeg", egLongLeg},
      {"Btn_Menu_Retouch", egRetouch},      {"Btn_Menu_Thumbnail", egThumbnail},    {"Btn_Menu_BGRemove", egBGRemove},
      {"Btn_Menu_Preview", egPreview},      {"Btn_Menu_Order", egOrder},            {"Btn_RotateL", egRotateLeft},
      {"Btn_RotateR", egRotateRight},       {"Btn_Win_Minimize", egMinimize},
      {"Btn_Win_Maximize", egMaximize},     {"Btn_Win_Close", egClose},
  };
  for (const auto& row : table)
    if (button == row.Name) return row.Glyph;
  return egNone;
}

// Width and height scale separately, so a box that is not square stretches the picture. The box
// may stick out of the bitmap; pixels outside are skipped on the way back.
void DrawEditorGlyph(TBitmap32& bmp, const TRect& box, TEditorGlyph g, TColor ink) {
  const int32_t w = box.Right - box.Left, h = box.Bottom - box.Top;
  // The loops below handle a pixel as one 32-bit value, so other formats are left untouched.
  if (g == egNone || w <= 0 || h <= 0 || bmp.Empty() || bmp.PixelFormat() != pf32bit) return;
  QImage img(w, h, QImage::Format_ARGB32);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t bx = box.Left + x, by = box.Top + y;
      const bool inside = bx >= 0 && by >= 0 && bx < bmp.Width() && by < bmp.Height();
      // The copy starts from the present pixels so that smooth edges blend with what is there.
      // Alpha is forced to full for that blend, and places outside the bitmap get black that is
      // not copied back.
      img.setPixel(x, y, inside ? (bmp.Pixel(bx, by) | 0xFF000000u) : 0xFF000000u);
    }
  {
    // The inner block ends the painter before the image is read.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on the pen width counts in grid units too. In a 12 px box 24 / 12 = 2 units give 1
    // px; in a 48 px box 1.7 units give 3.4 px.
    p.scale(w / 24.0, h / 24.0);
    const QColor c = QtColor(ink);
    // About 1.7 px at 24 px, never thinner than one pixel.
    p.setPen(QPen(c, std::max(1.7, 24.0 / std::min(w, h)), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    Paint(p, g, c);
  }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t bx = box.Left + x, by = box.Top + y;
      // Every pixel of the box inside the bitmap is written, also those the glyph did not touch,
      // so the whole area ends up with full alpha.
      if (bx >= 0 && by >= 0 && bx < bmp.Width() && by < bmp.Height()) bmp.Pixel(bx, by) = img.pixel(x, y);
    }
}
