// Gallery picture of the shell file list: a generated folder sorted by size
// (descending, with the header arrow) and one file marked cut.
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <fstream>

#include "photos/file_uris.h"
#include "photos/shell_list.h"
#include "platform/clipboard.h"

bool SaveShellListGallery(const QString& dir) {
  QTemporaryDir tmp;
  if (!tmp.isValid()) return false;
  const std::string folder = tmp.path().toStdString();
  const struct {
    const char* Name;
    size_t Size;
  } files[] = {{"beach.jpg", 2400000}, {"notes.txt", 1536}, {"family.png", 880000}, {"empty.dat", 0},
               {"party.jpg", 3100000}, {"small.txt", 100}};
  for (const auto& f : files) std::ofstream(folder + "/" + f.Name, std::ios::binary) << std::string(f.Size, 'x');
  SetClipboardData(WriteFileUris({folder + "/family.png"}, true));
  TCustomShellList list(nullptr);
  list.SetBounds(0, 0, 460, 180);
  list.ClipboardChanged();
  list.SetFolder(PathToPidl(folder));
  list.SortBy(1);
  list.SortBy(1);
  list.SetSelected(0, true);
  const QImage img = list.Widget()->grab().toImage();
  ClearClipboard();
  const QString path = dir + QStringLiteral("/shell_list_by_size.png");
  if (img.isNull() || !img.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}
