/*
 * Plays a file manager's drag by sending enter, move and drop events straight to the widget, all
 * three with the same point, offered actions and data.
 */
#include "tests/app/drop_fixture.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace appfixture {

void DropFromFileManager(QWidget* w, const std::string& file, TPoint p) {
  QMimeData mime;
  mime.setData("text/uri-list", QByteArray::fromStdString("file://" + file + "\r\n"));
  const QPoint at(p.X, p.Y);
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &enter);
  QDragMoveEvent over(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &over);
  QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &drop);
}

}  // namespace appfixture
