// In-program drag and drop with the class library's semantics: BeginDrag,
// OnStartDrag creating the drag object, OnDragOver on the control under the
// pointer (Source, State, Accept), OnDragDrop, OnEndDrag, Esc cancels. It
// runs inside the normal event loop (no nested loop), so timers and paints
// go on during a drag. Files dropped from the desktop are a different route
// (Qt drop events with local paths) and never come through here.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/base_types.h"
#include "platform/component.h"
#include "platform/pixel_view.h"

class TControl;

class TDragObject : public TComponent {
public:
  TDragObject() : TComponent(nullptr) {}
  // The control dragged, for drag objects that stand for one.
  virtual TControl* Control() const { return nullptr; }
  // The picture shown under the pointer and its hot spot; false: none.
  virtual bool GetDragImage(TPixelView& picture, TPoint& hotSpot);
  // What OnDragOver and OnDragDrop receive as Source: the control for a
  // control drag object, else the object itself.
  TComponent* Source();
  TPoint DragPos;  // screen coordinates of the pointer
  TControl* DragTarget = nullptr;
  bool Cancelled = false;
};

class TDragControlObject : public TDragObject {
public:
  explicit TDragControlObject(TControl* control) : FControl(control) {}
  TControl* Control() const override { return FControl; }
private:
  TControl* FControl;
};

namespace DragManager {
// Called by TControl::BeginDrag.
void Begin(TControl* source, bool immediate, int32_t threshold);
// Where the button went down (screen), for the threshold.
void NotePress(TPoint screen);
bool Pending();
bool Active();
TControl* Source();
TDragObject* Object();
TControl* CurrentTarget();
bool Accepted();
// The pointer moved with the button held; starts a pending drag past its
// threshold, then reports dsDragEnter/dsDragMove/dsDragLeave.
void MoveTo(TPoint screen);
// Button released: drop on an accepting target, then OnEndDrag.
void Drop(TPoint screen);
// Esc or a lost grab: dsDragLeave, OnEndDrag with no target.
void Cancel();
void ControlDestroyed(TControl* control);
// Hides (false) or shows again the drag object's picture at once.
void SetDragImageVisible(bool visible);
bool DragImageVisible();
// The showing control under a screen point. Replaceable (tests place
// controls without a window manager); an empty function restores the default.
void SetControlAtFunction(std::function<TControl*(TPoint)> fn);
TControl* ControlAt(TPoint screen);
}  // namespace DragManager
