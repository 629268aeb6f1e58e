/*
 * Runs an outgoing drag, either through an installed hook or through Qt's modal loop, and
 * translates effect bits to Qt actions and back. The caller waits until the drag ends.
 */
#include "platform/shell_drag.h"

#include <QDrag>
#include <QMimeData>
#include <QWidget>

#include "platform/controls.h"

namespace {
std::function<uint32_t(const TMimeData&, uint32_t)>& Hook() {
  static std::function<uint32_t(const TMimeData&, uint32_t)> h;
  return h;
}
}  // namespace

void SetShellDragHook(std::function<uint32_t(const TMimeData& data, uint32_t allowed)> hook) {
  Hook() = std::move(hook);
}

uint32_t RunShellDrag(TControl* source, const TMimeData& data, uint32_t allowed) {
  // The mask drops effects the caller did not allow. The hook comes before the source check, so it
  // also works with a null source.
  if (Hook()) return Hook()(data, allowed) & allowed;
  if (!source) return DROPEFFECT_NONE;
  auto* mime = new QMimeData;
  for (const auto& f : data.Formats)
    mime->setData(QString::fromStdString(f.first), QByteArray::fromStdString(f.second));
  QDrag drag(source->Widget());
  // The drag takes ownership of the mime data, so it is not deleted here.
  drag.setMimeData(mime);
  Qt::DropActions actions;
  if (allowed & DROPEFFECT_COPY) actions |= Qt::CopyAction;
  if (allowed & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
  if (allowed & DROPEFFECT_LINK) actions |= Qt::LinkAction;
  const Qt::DropAction done = drag.exec(actions, (allowed & DROPEFFECT_COPY) ? Qt::CopyAction : Qt::MoveAction);
  switch (done) {
    case Qt::CopyAction: return DROPEFFECT_COPY;
    case Qt::MoveAction: return DROPEFFECT_MOVE;
    case Qt::LinkAction: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
  }
}
