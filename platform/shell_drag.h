// Drags of files to other programs (file managers, desktops): a QDrag with
// the file lists of photos' clipboard forms, the system's modal drag loop.
// Esc or another button cancels, releasing drops. Tests replace the loop.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/base_types.h"
#include "platform/clipboard.h"
#include "platform/keys.h"

class TControl;

constexpr uint32_t DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4;

// A drag from another program over a view: its data, the keys and
// buttons held, the effects the source offers, the point in client pixels.
struct TExternalDrop {
  TMimeData Data;
  TShiftState KeyState = 0;
  uint32_t Offered = 0;
  TPoint Point;
};

// The effect the target chose among allowed, DROPEFFECT_NONE when cancelled.
uint32_t RunShellDrag(TControl* source, const TMimeData& data, uint32_t allowed);
// Replaces the drag loop; an empty function restores it.
void SetShellDragHook(std::function<uint32_t(const TMimeData& data, uint32_t allowed)> hook);
