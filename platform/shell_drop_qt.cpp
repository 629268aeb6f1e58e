/*
 * Translates between Qt's drop events and the effect bits of the drag code: an event becomes a
 * TExternalDrop, and the chosen effect is written back as the answer.
 */
#include "platform/shell_drop_qt.h"

#include <QMimeData>

#include "platform/keys.h"

uint32_t DropEffectsOf(Qt::DropActions a) {
  uint32_t e = 0;
  if (a & Qt::CopyAction) e |= DROPEFFECT_COPY;
  if (a & Qt::MoveAction) e |= DROPEFFECT_MOVE;
  if (a & Qt::LinkAction) e |= DROPEFFECT_LINK;
  return e;
}

Qt::DropAction DropActionOf(uint32_t effect) {
  // When several bits are set, move wins over copy and copy over link: 3 (copy and move) gives
  // MoveAction.
  if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
  if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
  if (effect & DROPEFFECT_LINK) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

TExternalDrop ExternalDropOf(QDropEvent* e, QPoint point) {
  TExternalDrop d;
  if (const QMimeData* m = e->mimeData())
    for (const QString& f : m->formats()) d.Data.Formats.emplace_back(f.toStdString(), m->data(f).toStdString());
  d.KeyState = ShiftStateFromQt(static_cast<unsigned>(e->modifiers().toInt()),
                                static_cast<unsigned>(e->buttons().toInt()));
  d.Offered = DropEffectsOf(e->possibleActions());
  d.Point = TPoint{point.x(), point.y()};
  return d;
}

void AnswerDrop(QDropEvent* e, uint32_t effect) {
  if (effect == DROPEFFECT_NONE) {
    e->setDropAction(Qt::IgnoreAction);
    e->ignore();
    return;
  }
  e->setDropAction(DropActionOf(effect));
  // Plain accept keeps the action just set; acceptProposedAction would put the proposed one back.
  e->accept();
}
