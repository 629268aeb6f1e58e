// Gallery sheet of the program's cursors: every number 100..172 as
// registered, at four times its size on a mid-tone background, with a red
// dot on its hot spot.
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <cstdio>
#include <string>

#include "foundation/cursors.h"
#include "platform/application.h"

bool SaveCursorGallery(const QString& dir) {
  InitializeCursors();
  constexpr int Scale = 3, Cell = 34 * Scale, Cols = 10;
  const int count = LastProgramCursor - FirstProgramCursor + 1;
  QImage sheet(Cols * Cell, ((count + Cols - 1) / Cols) * Cell, QImage::Format_RGB32);
  sheet.fill(QColor(120, 150, 190));
  QPainter p(&sheet);
  for (int i = 0; i < count; ++i) {
    const QCursor c = Screen.QtCursor(static_cast<TCursor>(FirstProgramCursor + i));
    const QPixmap pm = c.pixmap();
    const QPoint at((i % Cols) * Cell + Scale, (i / Cols) * Cell + Scale);
    p.drawPixmap(QRect(at, pm.size() * Scale), pm);
    p.fillRect(QRect(at + c.hotSpot() * Scale, QSize(Scale, Scale)), Qt::red);
  }
  p.end();
  const QString path = dir + QStringLiteral("/cursors.png");
  if (!sheet.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}
