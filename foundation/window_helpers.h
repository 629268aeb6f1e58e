// Window and process helpers of the application windows and the page
// editor: placing dialogs over the editor, modal dialogs with the other
// forms disabled, the busy mode, the translucent dimmer, docking the
// progress dialog, window-state and monitor helpers, mouse forwarding,
// the parent-chain log and ending child processes by name. GUI thread only.
// The snapshot shade lives in imaging/snapshot_shade (it blends pictures).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/component_ref.h"
#include "platform/controls.h"

struct TWindowStateRec {
  uint8_t State = 0;  // 0 normal, 1 minimised, 2 maximised
  TRect Bounds;       // the form's bounds before it was maximised
};

struct TMouseForward {
  TComponentRef<TControl> Target;
  bool Pressed = false;
  TPoint Point;
};

// The placement rule on its own: O the editor's client origin on the
// screen, editor and form sizes, the screen height.
TPoint PlaceOverEditorPos(TPoint origin, TSize editor, TSize form, int32_t screenHeight, uint8_t mode);
void PlaceFormOverEditor(TControl* Editor, TForm* Form, uint8_t Mode);
// Disables the other forms around ShowModal; they and the style come back
// whatever happens.
void ShowModalOnTop(TForm* Form);
// Disables every visible, enabled top-level form of the program except
// Except; returns them for EnableWindows. Only the program's own forms.
std::vector<TComponentRef<TForm>> DisableProcessWindows(TForm* Except);
void EnableWindows(std::vector<TComponentRef<TForm>>& windows);
void BringEditorToFront(TControl* Editor);
TControl* ParentFormOrSelf(TControl* Control);
// Mode 1 centres Dialog in Host and docks it there (its old parent kept);
// Mode 0 moves it away, hides it and gives it back its old parent.
void DockProgressDialog(TControl*& Host, TForm* Dialog, uint8_t Mode, bool NoShow);
// An embedded grey form at AlphaBlendValue 100 over the editor's client area.
void ShowDimmer(TForm*& Dimmer, TControl* Editor);
void FreeDimmer(TForm*& Dimmer);
void DragFormByCaption(TForm* Form);
void AddToFormList(TForm* Form);  // no part of the program reads the list
TPoint MonitorSize(TControl* Form);
// Each side limited to the inclusive size of the rectangle (40, 40,
// width - 40, height - 80): width - 79, height - 119.
TPoint LimitToMonitor(TControl* Form, TPoint Wanted);
TPoint LimitToMonitorSize(TPoint monitor, TPoint Wanted);
// The work area of the control's screen.
TRect GetMonitorRect(TControl* Window);
void ApplyWindowState(TForm* Form, TWindowStateRec& R, uint8_t Mode);
void SetChildrenEnabled(TControl* Control, bool Enabled);
// Mode 1: hourglass, focus kept, the editor's children (and with AllWindows
// the other forms) disabled; Mode 0 undoes it. What died between the two
// is skipped.
void SetBusyMode(TControl* Editor, uint8_t Mode, bool AllWindows);
std::string GetWindowTextStr(TControl* Window);
// Logs the chain to SysLog while a sink is attached; returns the top-most
// ancestor of Window.
TControl* LogWindowChain(TControl* Window, uint32_t Value);
void InitMouseForward(TMouseForward& F);
bool PtInVCentredBox(TPoint P, TPoint BoxSize, TPoint AreaSize);
// Kind 0 press, 1 move (while pressed), 2 release (while pressed).
bool ForwardMouse(uint8_t Kind, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, TMouseForward& F);
// Ends (SIGTERM) this program's child processes whose executable base name
// or full path equals Name, case-insensitively; True when the last kill worked.
bool KillProcessByName(const std::string& Name);
