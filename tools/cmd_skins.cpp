// brevano-tool skins OUTDIR: draws the skinned controls' default pictures
// from the table below into OUTDIR (resources/skins/BITMAP in the tree). The
// table holds every picture's name, size, frame count, look and colours; the
// drawing is plain shapes, so the pictures are ours and reviewable here.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/tool_commands.h"

namespace {

enum TSkinLook {
  slScrollThumb,   // caps of two lines, a fill line, a nine-line grip
  slBar,           // upper half filled, lower half empty
  slButton,        // round step button with a glyph, one frame per state
  slThumb,         // slider thumb, one frame per state
  slPanel,         // rounded opaque background
  slBubble,        // value bubble
  slTitle,         // zoom title: magnifier glyph and a label
  slFitButton,     // fit-to-window button
  slProgressBack,  // empty progress bar (24-bit)
  slProgressBar,   // full progress bar (24-bit)
  slKnobBack,      // dial disc with tick marks (8-bit palettised)
  slKnobBtn,       // dial button: lit, normal, disabled
  slCheckBox,      // check box: unchecked, hover, down; checked, hover, down; disabled
  slRadio,         // radio button, the same seven states
  slFolder,        // folder glyph: back with a tab, lighter front
  slDocIcon,       // document page with a folded corner and a kind label (8-bit palettised)
  slFileIcon,      // generic file page
  slPickerList,    // drop-down field with an arrow: normal, over, pressed
  slPickerText,    // colour drop-down with a letter over the colour lines
  slPickerSolid,   // colour drop-down with a sample well
  slSpinArrow,     // 5 x 3 arrow of the spin box: up (glPlus) or down (glMinus)
  slSortUp,        // header sort arrow pointing up (ascending)
  slSortDown,      // header sort arrow pointing down (descending)
};

enum TGlyph { glNone, glMinus, glPlus };

struct TSkinRow {
  const char* Name;
  int Width;
  int Height;
  int Frames;
  TSkinLook Look;
  QRgb Main;    // face or filled colour
  QRgb Second;  // edge, empty or glyph colour
  TGlyph Glyph;
  bool Alpha;   // 32-bit with alpha, or opaque 24-bit
};

// Frames stack vertically and are as wide as the picture. The left step
// button ("ZoomIn") decreases the value, so it carries the minus.
const TSkinRow SkinTable[] = {
    {"SCRL_VERT", 13, 14, 1, slScrollThumb, 0xFFB4B4B4, 0xFF8C8C8C, glNone, true},
    {"SCRL_HORZ", 14, 13, 1, slScrollThumb, 0xFFB4B4B4, 0xFF8C8C8C, glNone, true},
    {"TBB_Bar", 115, 12, 2, slBar, 0xFF3F64CA, 0xFFC8CCD4, glNone, true},
    {"TBB_Ctl", 14, 42, 3, slThumb, 0xFFF4F4F4, 0xFF3F64CA, glNone, true},
    {"TBB_Fit", 82, 69, 3, slFitButton, 0xFFF0F2F6, 0xFF5A6478, glNone, true},
    {"TBB_Title", 72, 13, 1, slTitle, 0xFF505A6E, 0xFF505A6E, glNone, true},
    {"TraceBarEx_Btn_Back.bmp", 201, 28, 1, slPanel, 0xFF2E3138, 0xFF44484F, glNone, true},
    {"TraceBarEx_Btn_Bar.bmp", 136, 10, 2, slBar, 0xFFF08C28, 0xFF5C6068, glNone, true},
    {"TraceBarEx_Btn_ZoomIn.bmp", 14, 42, 3, slButton, 0xFF5C6068, 0xFFFFFFFF, glMinus, true},
    {"TraceBarEx_Btn_ZoomOut.bmp", 14, 42, 3, slButton, 0xFF5C6068, 0xFFFFFFFF, glPlus, true},
    {"TraceBarEx_Btn_Ctl.bmp", 11, 36, 3, slThumb, 0xFFFFFFFF, 0xFFF08C28, glNone, true},
    {"TraceBarEx_Hint.bmp", 35, 20, 1, slBubble, 0xFF000000, 0xFF000000, glNone, true},
    {"PROGRESS_BACK_380", 380, 16, 1, slProgressBack, 0xFFE4E6EA, 0xFFA8ACB4, glNone, false},
    {"PROGRESS_BAR_380", 380, 16, 1, slProgressBar, 0xFF3F8AE0, 0xFF2A64B0, glNone, false},
    {"PROGRESS_BACK_400", 400, 16, 1, slProgressBack, 0xFFE4E6EA, 0xFFA8ACB4, glNone, false},
    {"PROGRESS_BAR_400", 400, 16, 1, slProgressBar, 0xFF3F8AE0, 0xFF2A64B0, glNone, false},
    {"KnobBack", 55, 55, 1, slKnobBack, 0xFF3A3E46, 0xFF8A9099, glNone, false},
    {"KnobBtn", 8, 24, 3, slKnobBtn, 0xFFF08C28, 0xFFE8E8E8, glNone, true},
    {"BtnXP_Check", 15, 105, 7, slCheckBox, 0xFF3F64CA, 0xFF7A808A, glNone, false},
    {"BtnXP_Radio", 15, 105, 7, slRadio, 0xFF3F64CA, 0xFF7A808A, glNone, false},
    {"BtnXP_PhotoSize", 15, 105, 7, slRadio, 0xFFE07020, 0xFF7A808A, glNone, false},
    {"BtnXP_PhotoDW", 15, 105, 7, slRadio, 0xFF2E8B57, 0xFF7A808A, glNone, false},
    {"BtnXP_PhotoDS", 15, 105, 7, slRadio, 0xFF8A4FC8, 0xFF7A808A, glNone, false},
    {"STFolderImage", 16, 16, 1, slFolder, 0xFFF2C14E, 0xFFB8862B, glNone, true},
    {"ICN_PowerPoint", 100, 100, 1, slDocIcon, 0xFFD04A26, 0xFFFFFFFF, glNone, false},
    {"ICN_Excel", 100, 100, 1, slDocIcon, 0xFF1F7A45, 0xFFFFFFFF, glNone, false},
    {"ICN_HWP", 100, 100, 1, slDocIcon, 0xFF2C6FC4, 0xFFFFFFFF, glNone, false},
    {"ICN_InDesign", 100, 100, 1, slDocIcon, 0xFFC8306E, 0xFFFFFFFF, glNone, false},
    {"ICN_Zip", 100, 100, 1, slDocIcon, 0xFF8A6A2C, 0xFFFFFFFF, glNone, false},
    {"ICN_File", 32, 32, 1, slFileIcon, 0xFFF4F6F8, 0xFF7A808A, glNone, true},
    {"SpinNum_Up_DarkSky", 5, 3, 1, slSpinArrow, 0xFFD59409, 0xFFFFFFFF, glPlus, false},
    {"SpinNum_Up_LightSky", 5, 3, 1, slSpinArrow, 0xFFEBC784, 0xFFFFFFFF, glPlus, false},
    {"SpinNum_Dn_DarkSky", 5, 3, 1, slSpinArrow, 0xFFD59409, 0xFFFFFFFF, glMinus, false},
    {"SpinNum_Dn_LightSky", 5, 3, 1, slSpinArrow, 0xFFEBC784, 0xFFFFFFFF, glMinus, false},
    {"PickerList_Base", 110, 84, 3, slPickerList, 0xFF3F64CA, 0xFFB4B8C0, glNone, false},
    {"PickerColor_TextL", 57, 75, 3, slPickerText, 0xFF3F64CA, 0xFFB4B8C0, glNone, false},
    {"PickerColor_TextS", 45, 75, 3, slPickerText, 0xFF3F64CA, 0xFFB4B8C0, glNone, false},
    {"PickerColor_TextS2", 45, 75, 3, slPickerText, 0xFF3F64CA, 0xFFB4B8C0, glPlus, false},
    {"PickerColor_SolidL", 57, 75, 3, slPickerSolid, 0xFF3F64CA, 0xFFB4B8C0, glNone, false},
    {"PickerColor_SolidS", 38, 75, 3, slPickerSolid, 0xFF3F64CA, 0xFFB4B8C0, glNone, false},
    {"PickerColor_GuideS", 38, 75, 3, slPickerSolid, 0xFF3F64CA, 0xFFB4B8C0, glMinus, false},
    {"SORT_ARROW_1", 9, 6, 1, slSortUp, 0xFF6A7080, 0xFF6A7080, glNone, true},
    {"SORT_ARROW_0", 9, 6, 1, slSortDown, 0xFF6A7080, 0xFF6A7080, glNone, true},
};

// A white page with a folded top-right corner; document icons carry a
// coloured band with the kind's short label.
void DrawPage(QPainter& p, const TSkinRow& r, bool band) {
  const double w = r.Width, h = r.Height, fold = w * 0.28;
  QPainterPath page;
  page.moveTo(w * 0.16, h * 0.06);
  page.lineTo(w * 0.84 - fold, h * 0.06);
  page.lineTo(w * 0.84, h * 0.06 + fold);
  page.lineTo(w * 0.84, h * 0.94);
  page.lineTo(w * 0.16, h * 0.94);
  page.closeSubpath();
  p.setPen(QPen(QColor(0x7A, 0x80, 0x8A), std::max(1.0, w / 50)));
  p.setBrush(band ? QColor(Qt::white) : QColor::fromRgba(r.Main));
  p.drawPath(page);
  p.setBrush(QColor(0xD8, 0xDC, 0xE2));
  QPainterPath corner;
  corner.moveTo(w * 0.84 - fold, h * 0.06);
  corner.lineTo(w * 0.84 - fold, h * 0.06 + fold);
  corner.lineTo(w * 0.84, h * 0.06 + fold);
  corner.closeSubpath();
  p.drawPath(corner);
  if (!band) return;
  const QRectF label(w * 0.06, h * 0.52, w * 0.88, h * 0.26);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(r.Main));
  p.drawRoundedRect(label, w * 0.04, w * 0.04);
  const std::string name = r.Name;
  const char* text = name == "ICN_PowerPoint" ? "PPT" : name == "ICN_Excel" ? "XLS" : name == "ICN_HWP" ? "HWP"
                     : name == "ICN_InDesign" ? "INDD" : "ZIP";
  QFont f("Liberation Sans");
  f.setBold(true);
  f.setPixelSize(static_cast<int>(h * 0.18));
  p.setFont(f);
  p.setPen(QColor::fromRgba(r.Second));
  p.drawText(label, Qt::AlignCenter, QString::fromLatin1(text));
}

// Frame 0 normal, 1 hover (lighter), 2 pressed (darker).
QColor StateColor(QRgb c, int frame) {
  QColor q = QColor::fromRgba(c);
  return frame == 1 ? q.lighter(118) : (frame == 2 ? q.darker(125) : q);
}

void DrawScrollThumb(QImage& img, const TSkinRow& r) {
  const bool horz = r.Width > r.Height;
  const int along = horz ? r.Width : r.Height, across = horz ? r.Height : r.Width;
  for (int a = 0; a < along; ++a)
    for (int c = 0; c < across; ++c) {
      QColor col = QColor::fromRgba(r.Main);
      const bool cap = a < 2 || a >= along - 2;
      const bool edge = c == 0 || c == across - 1;
      if (cap || edge) col = QColor::fromRgba(r.Second);
      if ((a == 0 || a == along - 1) && (c == 0 || c == across - 1)) col.setAlpha(0);  // rounded corners
      // Grip: lines 2..10 along, three ridges.
      if (!cap && !edge && a >= 2 && a <= 10 && (a == 4 || a == 6 || a == 8) && c >= 3 && c <= across - 4)
        col = QColor::fromRgba(r.Second).darker(120);
      img.setPixelColor(horz ? a : c, horz ? c : a, col);
    }
}

void DrawBar(QPainter& p, const TSkinRow& r) {
  const int half = r.Height / 2;
  const qreal rad = half / 2.0;
  for (int i = 0; i < 2; ++i) {
    QRectF box(0.5, i * half + 0.5, r.Width - 1, half - 1);
    p.setPen(QColor::fromRgba(i == 0 ? r.Main : r.Second).darker(130));
    p.setBrush(QColor::fromRgba(i == 0 ? r.Main : r.Second));
    p.drawRoundedRect(box, rad, rad);
  }
}

void DrawButton(QPainter& p, const TSkinRow& r, int frame, int fh) {
  const QRectF box(0.5, frame * fh + 0.5, r.Width - 1, fh - 1);
  p.setPen(StateColor(r.Main, frame).darker(140));
  p.setBrush(StateColor(r.Main, frame));
  p.drawEllipse(box);
  p.setPen(QPen(QColor::fromRgba(r.Second), 2, Qt::SolidLine, Qt::FlatCap));
  const QPointF c = box.center();
  const qreal arm = r.Width / 4.0;
  if (r.Glyph != glNone) p.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
  if (r.Glyph == glPlus) p.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
}

void DrawThumb(QPainter& p, const TSkinRow& r, int frame, int fh) {
  const QRectF box(0.5, frame * fh + 0.5, r.Width - 1, fh - 1);
  p.setPen(QPen(StateColor(r.Second, frame), 1.5));
  p.setBrush(StateColor(r.Main, frame));
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r.Width / 3.0, r.Width / 3.0);
}

void DrawFit(QPainter& p, const TSkinRow& r, int frame, int fh) {
  const QRectF box(2.5, frame * fh + 2.5, r.Width - 5, fh - 5);
  p.setPen(StateColor(r.Second, frame));
  p.setBrush(StateColor(r.Main, frame == 1 ? 2 : frame));
  p.drawRoundedRect(box, 4, 4);
  // An outline with four corner arrows: "fit the page to the window".
  const QPointF c = box.center();
  const QRectF page(c.x() - 9, c.y() - 6, 18, 12);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor::fromRgba(r.Second), 1.2));
  p.drawRect(page);
  for (int sx : {-1, 1})
    for (int sy : {-1, 1}) {
      const QPointF corner(c.x() + sx * 14, c.y() + sy * 8);
      p.drawLine(corner, corner - QPointF(sx * 4, 0));
      p.drawLine(corner, corner - QPointF(0, sy * 3));
    }
}

void DrawTitle(QPainter& p, const TSkinRow& r) {
  p.setPen(QPen(QColor::fromRgba(r.Main), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(1.5, 1.5, 7, 7));
  p.drawLine(QPointF(7.5, 7.5), QPointF(11, 11));
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(10);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor::fromRgba(r.Second));
  p.drawText(QRectF(15, 0, r.Width - 15, r.Height), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("ZOOM"));
}

void DrawPanel(QPainter& p, const TSkinRow& r) {
  p.fillRect(QRect(0, 0, r.Width, r.Height), QColor::fromRgba(r.Main));
  p.setPen(QColor::fromRgba(r.Second));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(0.5, 0.5, r.Width - 1, r.Height - 1), 5, 5);
}

void DrawBubble(QPainter& p, const TSkinRow& r) {
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, r.Width, r.Height - 4), 5, 5);
  path.moveTo(r.Width / 2.0 - 4, r.Height - 4);
  path.lineTo(r.Width / 2.0, r.Height);
  path.lineTo(r.Width / 2.0 + 4, r.Height - 4);
  p.fillPath(path.simplified(), QColor::fromRgba(r.Main));
}

void DrawFolder(QPainter& p, const TSkinRow& r) {
  const QColor face = QColor::fromRgba(r.Main), edge = QColor::fromRgba(r.Second);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(edge, 1));
  p.setBrush(face.darker(112));
  QPainterPath back;  // back panel with the tab on its upper left
  back.moveTo(1.5, 3.5);
  back.lineTo(6.0, 3.5);
  back.lineTo(7.5, 5.0);
  back.lineTo(14.5, 5.0);
  back.lineTo(14.5, 13.5);
  back.lineTo(1.5, 13.5);
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(face);
  p.drawRoundedRect(QRectF(1.5, 6.5, 13.0, 7.0), 1.0, 1.0);
}

void DrawProgress(QPainter& p, const TSkinRow& r, bool full) {
  QLinearGradient g(0, 0, 0, r.Height);
  const QColor a = QColor::fromRgba(r.Main), b = QColor::fromRgba(r.Second);
  g.setColorAt(0, full ? a.lighter(125) : a.lighter(105));
  g.setColorAt(1, full ? a.darker(110) : a.darker(104));
  p.fillRect(QRect(0, 0, r.Width, r.Height), g);
  p.setPen(b);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(0, 0, r.Width - 1, r.Height - 1));
}

// Flat colours only, so that the picture fits a palette of its own exactly.
void DrawKnobBack(QPainter& p, const TSkinRow& r) {
  p.fillRect(QRect(0, 0, r.Width, r.Height), QColor(0xEC, 0xEC, 0xEC));
  const QPointF c(r.Width / 2.0, r.Height / 2.0);
  p.setPen(QColor::fromRgba(r.Second));
  p.setBrush(QColor::fromRgba(r.Main));
  p.drawEllipse(QRectF(1.5, 1.5, r.Width - 3, r.Height - 3));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(r.Main).lighter(125));
  p.drawEllipse(c, 14, 14);
  p.setPen(QPen(QColor::fromRgba(r.Second), 1));
  for (int a = 0; a < 360; a += 30) {
    const double t = a * 3.14159265358979 / 180.0;
    p.drawLine(QPointF(c.x() + 24 * std::cos(t), c.y() + 24 * std::sin(t)),
               QPointF(c.x() + 26 * std::cos(t), c.y() + 26 * std::sin(t)));
  }
}

// Frame 0 lit, 1 normal, 2 disabled.
void DrawKnobBtn(QPainter& p, const TSkinRow& r, int frame, int fh) {
  const QColor face = frame == 0 ? QColor::fromRgba(r.Main) : (frame == 1 ? QColor::fromRgba(r.Second) : QColor(0x90, 0x90, 0x90));
  p.setPen(face.darker(150));
  p.setBrush(face);
  p.drawEllipse(QRectF(0.5, frame * fh + 0.5, r.Width - 1, fh - 1));
}

// Frames 0..2 unchecked (normal, hover, down), 3..5 checked, 6 disabled.
void DrawCheck(QPainter& p, const TSkinRow& r, int frame, int fh, bool radio) {
  const bool checked = frame >= 3 && frame <= 5;
  const int look = frame == 6 ? 0 : frame % 3;
  QColor edge = QColor::fromRgba(r.Second), fill(Qt::white), mark = QColor::fromRgba(r.Main);
  if (look == 1) edge = mark;
  if (look == 2) fill = QColor(0xD8, 0xE0, 0xF4);
  if (frame == 6) edge = QColor(0xB8, 0xB8, 0xB8), fill = QColor(0xF0, 0xF0, 0xF0), mark = QColor(0xB8, 0xB8, 0xB8);
  const QRectF box(1.5, frame * fh + 1.5, r.Width - 3, fh - 3);
  p.fillRect(QRect(0, frame * fh, r.Width, fh), Qt::white);
  p.setPen(QPen(edge, 1));
  p.setBrush(fill);
  if (radio) p.drawEllipse(box); else p.drawRoundedRect(box, 2, 2);
  if (!checked && frame != 6) return;
  if (frame == 6) return;
  if (radio) {
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawEllipse(box.center(), 3.2, 3.2);
  } else {
    p.setPen(QPen(mark, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal y0 = frame * fh;
    p.drawPolyline(QPolygonF({QPointF(4, y0 + 7.5), QPointF(6.5, y0 + 10), QPointF(11, y0 + 4.5)}));
  }
}

// Drop-down faces: frame 0 normal, 1 over (accent edge), 2 pressed (tinted);
// a down arrow at the right. Text styles carry a letter above the colour
// lines the control draws at y 17..19; the small text style (glPlus) a
// smaller letter; solid and guide styles leave the sample area empty.
void DrawPicker(QPainter& p, const TSkinRow& r, int frame, int fh) {
  const qreal y0 = frame * fh;
  const QColor edge = frame == 0 ? QColor::fromRgba(r.Second) : QColor::fromRgba(r.Main);
  const QColor face = frame == 2 ? QColor(0xE6, 0xEC, 0xF8) : QColor(Qt::white);
  p.fillRect(QRectF(0, y0, r.Width, fh), Qt::white);
  p.setPen(QPen(edge, 1));
  p.setBrush(face);
  p.drawRoundedRect(QRectF(0.5, y0 + 0.5, r.Width - 1, fh - 1), 3, 3);
  const bool list = r.Look == slPickerList;
  const qreal ax = r.Width - (list ? 13.0 : 9.0), ay = y0 + fh / 2.0;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x50, 0x54, 0x5C));
  p.drawPolygon(QPolygonF({QPointF(ax - 4, ay - 2), QPointF(ax + 4, ay - 2), QPointF(ax, ay + 3)}));
  if (list) {
    p.setPen(QPen(QColor(0xD8, 0xDC, 0xE2), 1));
    p.drawLine(QPointF(r.Width - 24.5, y0 + 5), QPointF(r.Width - 24.5, y0 + fh - 5));
  } else if (r.Look == slPickerText) {
    QFont f("Liberation Serif");
    f.setBold(true);
    f.setPixelSize(r.Glyph == glPlus ? 11 : 14);
    p.setFont(f);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.drawText(QRectF(8, y0 + 1, 14, 16), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("A"));
  }
}

QImage DrawSkin(const TSkinRow& r) {
  QImage img(r.Width, r.Height, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  if (r.Look == slSpinArrow) {
    // Rows of 1, 3 and 5 pixels, the point up or down (colours as TColor $BBGGRR).
    const QColor fore = QColor::fromRgb(qBlue(r.Main), qGreen(r.Main), qRed(r.Main));
    img.fill(QColor::fromRgba(r.Second));
    for (int y = 0; y < 3; ++y) {
      const int row = r.Glyph == glPlus ? y : 2 - y;
      for (int x = 2 - row; x <= 2 + row; ++x) img.setPixelColor(x, y, fore);
    }
    return img;
  }
  const int fh = r.Height / r.Frames;
  if (r.Look == slScrollThumb) {
    DrawScrollThumb(img, r);
    return img;
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  for (int frame = 0; frame < r.Frames; ++frame) {
    switch (r.Look) {
      case slBar: if (frame == 0) DrawBar(p, r); break;
      case slButton: DrawButton(p, r, frame, fh); break;
      case slThumb: DrawThumb(p, r, frame, fh); break;
      case slFitButton: DrawFit(p, r, frame, fh); break;
      case slTitle: DrawTitle(p, r); break;
      case slPanel: DrawPanel(p, r); break;
      case slBubble: DrawBubble(p, r); break;
      case slProgressBack: DrawProgress(p, r, false); break;
      case slProgressBar: DrawProgress(p, r, true); break;
      case slKnobBack: DrawKnobBack(p, r); break;
      case slKnobBtn: DrawKnobBtn(p, r, frame, fh); break;
      case slCheckBox: DrawCheck(p, r, frame, fh, false); break;
      case slRadio: DrawCheck(p, r, frame, fh, true); break;
      case slFolder: DrawFolder(p, r); break;
      case slDocIcon: DrawPage(p, r, true); break;
      case slFileIcon: DrawPage(p, r, false); break;
      case slPickerList:
      case slPickerText:
      case slPickerSolid: DrawPicker(p, r, frame, fh); break;
      case slSpinArrow: break;
      case slSortUp:
      case slSortDown: {
        const bool up = r.Look == slSortUp;
        QPolygonF tri;
        tri << QPointF(0.5, up ? r.Height - 0.5 : 0.5) << QPointF(r.Width - 0.5, up ? r.Height - 0.5 : 0.5)
            << QPointF(r.Width / 2.0, up ? 0.5 : r.Height - 0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(r.Main));
        p.drawPolygon(tri);
        break;
      }
      case slScrollThumb: break;
    }
  }
  return img;
}

}  // namespace

int DrawEditorPictures(const std::string& outDir);
int DrawPhotoPictures(const std::string& outDir);
int DrawDialogPictures(const std::string& outDir);
int DrawToolPictures(const std::string& outDir);
int DrawEditorWindowSkins(const std::string& outDir);  // cmd_window_skins.cpp
bool DrawCursorSkins(const std::string& outDir);
bool DrawInfoBarSkins(const std::string& outDir);  // skins_info_bar.cpp

int CmdSkins(const TToolArgs& args) {
  if (args.size() == 2 && args[0] == "editor") return DrawEditorPictures(args[1]);
  // The editor window's buttons and tabs (resources/app/BITMAP in the tree).
  if (args.size() == 2 && args[0] == "window") return DrawEditorWindowSkins(args[1]);
  // The small dialogs' pictures (resources/dialogs/BITMAP in the tree).
  if (args.size() == 2 && args[0] == "dialogs") return DrawDialogPictures(args[1]);
  // The photo tools' pictures (resources/app in the tree).
  if (args.size() == 2 && args[0] == "tools") return DrawToolPictures(args[1]);
  // The photo browser's pictures (resources/photos in the tree).
  if (args.size() == 2 && args[0] == "photos") return DrawPhotoPictures(args[1]);
  // The cursor pictures (resources/cursors/CURSOR in the tree).
  if (args.size() == 2 && args[0] == "cursors") return DrawCursorSkins(args[1]) ? 0 : 1;
  // The photo info bar's pictures (resources/skins/BITMAP in the tree).
  if (args.size() == 2 && args[0] == "infobar") return DrawInfoBarSkins(args[1]) ? 0 : 1;
  if (args.size() != 1)
    return ToolUsage("skins OUTDIR | skins editor OUTDIR | skins photos OUTDIR | skins dialogs OUTDIR | skins tools OUTDIR | skins window OUTDIR | skins cursors OUTDIR | skins infobar OUTDIR");
  const QString dir = QString::fromStdString(args[0]);
  QDir().mkpath(dir);
  for (const TSkinRow& r : SkinTable) {
    QImage img = DrawSkin(r);
    if (r.Look == slKnobBack || r.Look == slDocIcon) img = img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    else if (!r.Alpha) img = img.convertToFormat(QImage::Format_RGB888);
    const QString path = dir + QLatin1Char('/') + QString::fromLatin1(r.Name) + QStringLiteral(".png");
    if (!img.save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
      return 1;
    }
    std::printf("%s: %dx%d, %d frame(s)\n", r.Name, r.Width, r.Height, r.Frames);
  }
  return 0;
}
