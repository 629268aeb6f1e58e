/*
 * Moves MIME data between plain byte strings and QClipboard, and passes the clipboard's change
 * signal on to registered handlers. Reading takes a full copy of the formats at that moment. The
 * handler list is one static table; the Qt signal is connected to it once, when a handler is
 * added.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <map>

bool TMimeData::Has(const std::string& type) const {
  for (const auto& f : Formats)
    if (f.first == type) return true;
  return false;
}

std::string TMimeData::Get(const std::string& type) const {
  for (const auto& f : Formats)
    if (f.first == type) return f.second;
  return std::string();
}

// Replaces the bytes in place when the type is present, so its position in the list stays as it
// was.
void TMimeData::Set(const std::string& type, std::string bytes) {
  for (auto& f : Formats)
    if (f.first == type) {
      f.second = std::move(bytes);
      return;
    }
  Formats.emplace_back(type, std::move(bytes));
}

namespace {

struct THandlers {
  std::map<int, std::function<void()>> List;
  int Next = 1;
  bool Connected = false;
};

THandlers& Handlers() {
  static THandlers h;
  return h;
}

// The lookup in the live list skips a handler that an earlier one removed during this same round.
void Notify() {
  // A handler may remove itself: run over a copy.
  auto copy = Handlers().List;
  for (auto& h : copy)
    if (Handlers().List.count(h.first)) h.second();
}

}  // namespace

TMimeData ClipboardData() {
  TMimeData d;
  QClipboard* cb = QGuiApplication::clipboard();
  if (!cb) return d;
  const QMimeData* m = cb->mimeData(QClipboard::Clipboard);
  if (!m) return d;
  for (const QString& f : m->formats()) d.Formats.emplace_back(f.toStdString(), m->data(f).toStdString());
  return d;
}

void SetClipboardData(const TMimeData& data) {
  QClipboard* cb = QGuiApplication::clipboard();
  if (!cb) return;
  // The clipboard takes ownership of the object, so it is not deleted here.
  auto* m = new QMimeData;
  for (const auto& f : data.Formats)
    m->setData(QString::fromStdString(f.first), QByteArray::fromStdString(f.second));
  cb->setMimeData(m, QClipboard::Clipboard);
}

void ClearClipboard() {
  if (QClipboard* cb = QGuiApplication::clipboard()) cb->clear(QClipboard::Clipboard);
}

int AddClipboardHandler(std::function<void()> handler) {
  THandlers& h = Handlers();
  // Without a clipboard the flag stays false and the next registration tries to connect again; the
  // handler is stored either way.
  if (!h.Connected) {
    if (QClipboard* cb = QGuiApplication::clipboard()) {
      QObject::connect(cb, &QClipboard::dataChanged, cb, [] { Notify(); });
      h.Connected = true;
    }
  }
  const int id = h.Next++;
  h.List[id] = std::move(handler);
  return id;
}

void RemoveClipboardHandler(int handle) { Handlers().List.erase(handle); }
