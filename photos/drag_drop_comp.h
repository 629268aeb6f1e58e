// The program's own drag and drop between its controls: a small top-most
// window with a translucent picture of the item follows the pointer, and the
// control under the pointer is found by walking the program's forms. It does
// not use the platform's drag manager or the desktop's drag and drop; a drag
// begun there is ended when this one starts.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "platform/controls.h"
#include "platform/mouse_hook.h"

class TDragForm;

// What is dragged.
struct TDragDrop_Source {
  TControl* Control = nullptr;
  int32_t Value = 0;
  std::string Kind;                  // "Img", "Doc", "ClipArt", "Page", "BackGround", ...
  std::vector<std::string> Strings;  // replaced at each start
};

// The state of the current drag (screen coordinates).
struct TDragDrop_Info {
  bool Active = false;
  TPoint Start;   // the drag window's top-left at start: cursor - 10
  TPoint Pos;     // the drag window's top-left now
  TPoint Offset;  // Start - the source control's client origin
  bool Tracking = false;
  TPoint Press;   // cursor when tracking began
  TDragDrop_Source Source;
  TDragForm* Form = nullptr;
};
using pDragDrop_Info = TDragDrop_Info*;

using TDragDrop_OnDebug = std::function<void(const std::string& Msg)>;
using TDragDrop_OnDragOver =
    std::function<void(pDragDrop_Info pInfo, TControl* Target, TPoint TargetXY, bool& Accept)>;
using TDragDrop_OnDrop = std::function<void(pDragDrop_Info pInfo, TControl* Target, TPoint TargetXY)>;

// The drag window: stay-on-top, frameless while dragging, lets input
// through, alpha 200 over an accepting control and 80 elsewhere; it tracks
// the pointer through the application's mouse hook.
class TDragForm final : public TForm {
public:
  explicit TDragForm(TComponent* AOwner);
  ~TDragForm() override;

  // Shows Picture at Info->Pos and begins tracking the pointer.
  void ShowDrag(pDragDrop_Info Info, const TBitmap32& Picture);
  const TBitmap32& Bitmap() const { return FBitmap; }
  pDragDrop_Info Info() const { return FInfo; }

  // The drag window's mouse handlers, in screen coordinates. The hook calls
  // them while tracking; a move with no button held ends the drag like a
  // release, so that a lost release cannot leave the window following.
  void TrackDown(TPoint Cursor);
  void TrackMove(TPoint Cursor, TShiftState Shift);
  void TrackUp(TPoint Cursor);

  TDragDrop_OnDebug OnDebug;
  TDragDrop_OnDragOver OnDragOver;
  TDragDrop_OnDrop OnDrop;

protected:
  void Paint() override;

private:
  void Unhook();
  pDragDrop_Info FInfo = nullptr;
  TBitmap32 FBitmap;
  TMouseHookHandle FHook = 0;
};

class TDragDrop_Comp final : public TComponent {
public:
  explicit TDragDrop_Comp(TComponent* AOwner);
  ~TDragDrop_Comp() override;

  // Begins a drag at the cursor while the user holds the button.
  void StartDrag(TControl* Source, const TBitmap32& Picture, const std::vector<std::string>* Strings,
                 const std::string& Kind, int32_t Value);

  TDragDrop_Info Info;
  TDragDrop_OnDebug OnDebug;
  TDragDrop_OnDragOver OnDragOver;
  TDragDrop_OnDrop OnDrop;
};

// The showing control of the program under a screen point, the drag window
// left out: top-level forms from the most recently activated, inclusive
// edges, then the deepest control inside. Null outside every form.
TControl* FindDropTarget(TPoint ScreenPoint, const TForm* DragWindow);
// Control itself, the deepest child under the point (the last child in the
// list that answers wins), or null when the point misses it. LocalPoint is
// in the coordinates of Control's bounds: its parent's client area, the
// screen for a top-level form.
TControl* FindDeepestControl(TControl* Control, TPoint ScreenPoint, TPoint LocalPoint);
