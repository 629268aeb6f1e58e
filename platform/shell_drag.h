// Drags of files to other programs (file managers, desktops): a QDrag with
// the file lists of photos' clipboard forms, the system's modal drag loop.
// Esc or another button cancels, releasing drops. Tests replace the loop.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/clipboard.h"

class TControl;

constexpr uint32_t DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4;

// The effect the target chose among allowed, DROPEFFECT_NONE when cancelled.
uint32_t RunShellDrag(TControl* source, const TMimeData& data, uint32_t allowed);
// Replaces the drag loop; an empty function restores it.
void SetShellDragHook(std::function<uint32_t(const TMimeData& data, uint32_t allowed)> hook);
