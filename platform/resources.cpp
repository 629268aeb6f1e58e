/*
 * Finds compiled-in resources through one map from lower-case type and name to a path under
 * :/resources. The first lookup walks the tree, taking a file's folder as its type. The data,
 * picture and name-list functions then work from the same map, which does not change after it is
 * built.
 */
#include "platform/resources.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// (TYPE, lower-case name) -> resource path; built on first use.
using TIndex = std::map<std::pair<std::string, std::string>, QString>;

std::string Lower(const QString& s) { return s.toLower().toUtf8().toStdString(); }

const TIndex& Index() {
  static TIndex index;
  static std::once_flag once;
  std::call_once(once, [] {
    QDirIterator it(QStringLiteral(":/resources"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QFileInfo fi(path);
      const std::string type = Lower(fi.dir().dirName());
      const QString file = fi.fileName();
      // With its extension dropped as well, SCRL_VERT.png in a BITMAP folder is entered as
      // scrl_vert.png and scrl_vert. emplace keeps the first entry when two folders hold the same
      // type and name.
      index.emplace(std::make_pair(type, Lower(file)), path);
      const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
      // A dot in first place does not count, since cutting there would leave an empty name.
      if (dot > 0) index.emplace(std::make_pair(type, Lower(file.left(dot))), path);
    }
  });
  return index;
}

const QString* Lookup(const std::string& type, const std::string& name) {
  const TIndex& index = Index();
  auto it = index.find({Lower(QString::fromUtf8(type.c_str())), Lower(QString::fromUtf8(name.c_str()))});
  // The pointer stays valid for the rest of the run, because the map is static and no longer
  // changes.
  return it == index.end() ? nullptr : &it->second;
}

}  // namespace

bool FindResource(const std::string& type, const std::string& name) { return Lookup(type, name) != nullptr; }

bool LoadResourceData(const std::string& type, const std::string& name, std::string& bytes) {
  const QString* path = Lookup(type, name);
  if (!path) return false;
  QFile f(*path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray data = f.readAll();
  bytes.assign(data.constData(), static_cast<size_t>(data.size()));
  return true;
}

std::vector<std::string> ResourceNames(const std::string& type) {
  std::vector<std::string> names;
  const std::string t = Lower(QString::fromUtf8(type.c_str()));
  for (const auto& [key, path] : Index()) {
    if (key.first != t) continue;
    QString file = QFileInfo(path).fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) file = file.left(dot);
    const std::string n = file.toUtf8().toStdString();
    // A file has up to two keys; only the one equal to its name without extension is listed, so
    // the file does not appear twice.
    if (Lower(file) == key.second && (names.empty() || names.back() != n)) names.push_back(n);
  }
  return names;
}

bool LoadResourcePicture(const std::string& type, const std::string& name, TResourcePicture& picture) {
  const QString* path = Lookup(type, name);
  if (!path) return false;
  QImageReader reader(*path);
  reader.setAutoTransform(false);
  QImage img = reader.read();
  if (img.isNull()) return false;
  // Must be worked out before the conversion below, which makes each image 32 bits deep. A palette
  // image with colours and no alpha counts as 24.
  picture.BitDepth = img.hasAlphaChannel() ? 32 : (img.isGrayscale() && img.depth() <= 8 ? 8 : 24);
  img = img.convertToFormat(QImage::Format_ARGB32);
  picture.Width = img.width();
  picture.Height = img.height();
  picture.Pixels.resize(static_cast<size_t>(picture.Width) * picture.Height * 4);
  // Copied by row, so a row's start in the source comes from Qt. A 10 by 4 picture takes 160
  // bytes, and row 2 starts at byte 80.
  for (int y = 0; y < picture.Height; ++y)
    std::memcpy(picture.Pixels.data() + static_cast<size_t>(y) * picture.Width * 4, img.constScanLine(y),
                static_cast<size_t>(picture.Width) * 4);
  return true;
}
