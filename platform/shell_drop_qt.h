// Qt side of outside drops on the shell views: Qt's drop actions as the
// shell's drop effects and back, and a drop event read as a TExternalDrop.
#pragma once
#include <QDropEvent>
#include <QPoint>
#include <cstdint>

#include "platform/shell_drag.h"

uint32_t DropEffectsOf(Qt::DropActions a);
Qt::DropAction DropActionOf(uint32_t effect);
// The event's formats, keys and offered effects, at `point` (the view's own coordinates).
TExternalDrop ExternalDropOf(QDropEvent* e, QPoint point);
// Accepts the event with the effect's action, or ignores it for DROPEFFECT_NONE.
void AnswerDrop(QDropEvent* e, uint32_t effect);
