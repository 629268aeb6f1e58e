#include "platform/trash.h"

#include <QFile>
#include <QString>

bool MoveToTrash(const std::string& fileName) {
  return QFile::moveToTrash(QString::fromStdString(fileName));
}
