/*
 * Takes file drags arriving from outside the program on a control's widget and passes local paths
 * to the control's sink. RegisterFileDrop installs an event filter owned by the widget and records
 * it under the control; the filter turns Qt's enter, move, leave and drop events into sink calls
 * with screen points. The dragged list is split into lines, and each URL is reduced to a decoded
 * path or dropped. The record holds weak pointers, so a filter that died with its widget reads as
 * no sink.
 */
#include "platform/file_drop.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QWidget>
#include <map>

#include "platform/controls.h"

namespace {

const char* const UriListType = "text/uri-list";

class TDropFilter final : public QObject {
public:
  TDropFilter(QWidget* w, TFileDropSink* sink) : QObject(w), Sink(sink) {}
  TFileDropSink* Sink;

  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::DragEnter: {
        auto* d = static_cast<QDragEnterEvent*>(e);
        const std::vector<std::string> paths = Paths(d->mimeData());
        // A drag without one usable local path is refused before the sink hears of it.
        if (!paths.empty() && Sink->FileDragEnter(Screen(d), paths)) {
          d->setDropAction(Qt::CopyAction);
          d->accept();
        } else {
          d->ignore();
        }
        return true;
      }
      case QEvent::DragMove: {
        auto* d = static_cast<QDragMoveEvent*>(e);
        if (Sink->FileDragOver(Screen(d))) {
          // The action is set to copy rather than taking the proposed one, which could be a move.
          d->setDropAction(Qt::CopyAction);
          d->accept();
        } else {
          d->ignore();
        }
        return true;
      }
      case QEvent::DragLeave:
        Sink->FileDragLeave();
        return true;
      case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        d->setDropAction(Qt::CopyAction);
        // The event is answered before the sink runs, so the source is told "copy" whatever the
        // sink does with the files.
        d->accept();
        Sink->FileDrop(Screen(d), Paths(d->mimeData()));
        return true;
      }
      default:
        return false;
    }
  }

private:
  static std::vector<std::string> Paths(const QMimeData* m) {
    if (!m || !m->hasFormat(QString::fromLatin1(UriListType))) return {};
    return LocalPathsFromUriList(m->data(QString::fromLatin1(UriListType)).toStdString());
  }
  // Enter and move events derive from QDropEvent, so one helper serves all three. The cast relies
  // on the constructor having made the widget the parent.
  TPoint Screen(const QDropEvent* d) const {
    auto* w = static_cast<QWidget*>(parent());
    const QPoint g = w->mapToGlobal(d->position().toPoint());
    return TPoint{g.x(), g.y()};
  }
};

// The pointer turns null when the widget deletes its child filter, but the entry stays until a
// lookup or a revoke removes it. Keys are compared, never dereferenced.
std::map<const TControl*, QPointer<TDropFilter>>& Filters() {
  static std::map<const TControl*, QPointer<TDropFilter>> filters;
  return filters;
}

int Registrations = 0;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%20" gives 2 * 16 + 0 = 32, a space. A cut-off escape such as "%2" or a non-hex digit fails the
// whole string, so no half-decoded path gets out.
bool PercentDecode(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    if (i + 2 >= s.size()) return false;
    const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  // A decoded NUL would end the path early wherever it is used as a C string.
  return out.find('\0') == std::string::npos;
}

bool IEquals(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  // Both strings must end together, else "local" would match "localhost".
  return i == a.size() && !b[i];
}

// The local path of one URL, or "".
std::string LocalPath(std::string url) {
  if (url.size() < 5 || !IEquals(url.substr(0, 5), "file:")) return "";
  std::string rest = url.substr(5);
  // The cut is made before decoding, so an escaped "%3F" or "%23" stays part of the file name.
  const size_t cut = rest.find_first_of("?#");
  if (cut != std::string::npos) rest.resize(cut);
  if (rest.rfind("//", 0) == 0) {
    const size_t slash = rest.find('/', 2);
    const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    if (!host.empty() && !IEquals(host, "localhost")) return "";
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  if (rest.empty() || rest[0] != '/') return "";
  std::string path;
  if (!PercentDecode(rest, path)) return "";
  return path;
}

}  // namespace

void RegisterFileDrop(TControl* control, TFileDropSink* sink) {
  if (!control || !sink) return;
  // Without this the old filter would stay on the widget and the old sink would still be called.
  RevokeFileDrop(control);
  QWidget* w = control->Widget();
  auto* f = new TDropFilter(w, sink);
  w->installEventFilter(f);
  w->setAcceptDrops(true);
  Filters()[control] = f;
  ++Registrations;
}

void RevokeFileDrop(TControl* control) {
  auto& m = Filters();
  auto it = m.find(control);
  if (it == m.end()) return;
  // Null means the widget already deleted the filter; then just the map entry is left to remove.
  if (TDropFilter* f = it->second.data()) {
    if (auto* w = static_cast<QWidget*>(f->parent())) {
      w->removeEventFilter(f);
      w->setAcceptDrops(false);
    }
    delete f;
  }
  m.erase(it);
}

TFileDropSink* FileDropSinkOf(const TControl* control) {
  auto& m = Filters();
  auto it = m.find(control);
  if (it == m.end()) return nullptr;
  if (!it->second) {
    m.erase(it);
    return nullptr;
  }
  return it->second->Sink;
}

int FileDropRegistrations() { return Registrations; }

std::vector<std::string> LocalPathsFromUriList(const std::string& bytes) {
  std::vector<std::string> paths;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    // A last line without a line feed runs to the end; pos then passes the size and the loop
    // stops.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos) continue;
    const size_t b = line.find_last_not_of(" \t");
    line = line.substr(a, b - a + 1);
    if (line[0] == '#') continue;
    const std::string p = LocalPath(line);
    if (!p.empty()) paths.push_back(p);
  }
  return paths;
}
