// The application object and the screen: message pumping, posted messages
// and calls, the busy guard, the override cursor and screen metrics. Both
// globals construct without work; InitializePlatform (platform/platform.h)
// installs what needs a running QApplication.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base_types.h"
#include "platform/controls.h"

class QObject;
class QCursor;
struct TPixelView;

class TApplication final {
public:
  // Handles pending events. Refused (returns at once, counted) while a
  // control paints: a paint must not re-enter the program.
  void ProcessMessages();
  // For a loop that pumps after every item: the posted events (queued calls,
  // renders) at every call, the window system's events and timers when a
  // millisecond has passed since they were last handled. Refused the same.
  void ProcessMessagesPaced();
  // For a transfer that pumps between its blocks: a full ProcessMessages
  // when ms milliseconds have passed since the last one, nothing otherwise.
  void ProcessMessagesEvery(int ms);
  // Handles events as they come for ms milliseconds, idle only while none
  // waits (a sleep between pumps would hold up whatever runs on this thread,
  // a page load among them). Refused like ProcessMessages; then it sleeps.
  void WaitMessages(int ms);
  int RefusedPumps() const { return FRefusedPumps; }

  // Queued for target's WndProc after the current handler returns; dropped
  // when the target is destroyed first. Held while the target's window is busy.
  void PostMessage(TControl* target, uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);
  // Runs fn after the current handler returns; with a context control, only
  // while it lives (and after its window stops being busy).
  void PostCall(TControl* context, std::function<void()> fn);

  // A long operation marks its window busy: input to it (mouse, keys, wheel,
  // close) is dropped, painting goes on, posted messages wait. Nests.
  void BeginBusy(TControl* window);
  void EndBusy(TControl* window);
  // True when control or one of its parents is marked busy.
  bool IsBusy(const TControl* control) const;
  bool AnyBusy() const { return !FBusy.empty(); }

  TForm* MainForm = nullptr;
  std::string Title;
  bool Terminated() const { return FTerminated; }
  void Terminate();
  // Minimises the program's top-level forms.
  void Minimize();
  // Runs the event loop until Terminate or the main form closes.
  int Run();
  void Beep();
  // Beeps so far (tests check refused input with it).
  int BeepCount() const { return FBeeps; }

  TNotifyEvent OnActivate, OnDeactivate;
  // The application became active or inactive: OnActivate/OnDeactivate, then
  // WM_ACTIVATEAPP (WParam 1 or 0) to every top-level form. The layer calls
  // it on Qt's application state; tests call it directly.
  void ActivationChanged(bool active);

  // Used by the layer: messages held for busy windows.
  void HoldMessage(TControl* target, const TMessage& message);
  void HoldCall(TControl* target, std::function<void()> fn);
  void ControlDestroyed(const TControl* control);
  void InstallFilter();
  void RemoveFilter();
  bool InPaintNow() const { return FPaintDepth > 0; }
  void EnterPaint() { ++FPaintDepth; }
  void LeavePaint() { --FPaintDepth; }

private:
  void ReleaseHeld();
  struct THeld {
    TControl* Target;
    bool IsCall;
    TMessage Message;
    std::function<void()> Call;
  };
  std::map<const TControl*, int> FBusy;
  std::vector<THeld> FHeld;
  QObject* FFilter = nullptr;
  int FRefusedPumps = 0;
  int FBeeps = 0;
  int FPaintDepth = 0;
  int64_t FLastPumpNs = 0;  // steady clock of the last full pump
  bool FTerminated = false;
};

class TScreen final {
public:
  // Of the primary screen (or of control's screen).
  int32_t Width(const TControl* control = nullptr) const;
  int32_t Height(const TControl* control = nullptr) const;
  TRect WorkAreaRect(const TControl* control = nullptr) const;
  int MonitorCount() const;
  int PixelsPerInch() const { return 96; }
  TPoint CursorPos() const;
  // Moves the pointer (the offscreen platform keeps the point for tests).
  void SetCursorPos(TPoint p);

  // Global override cursor (crHourGlass while busy); crDefault removes it.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor cursor);
  // Program cursors by number; the picture is 32-bit with alpha.
  void RegisterCursor(TCursor id, const TPixelView& picture, int32_t hotX, int32_t hotY);
  // The Qt cursor drawn for a cursor number.
  QCursor QtCursor(TCursor cursor) const;
  // Drops the program cursors and the override (before the QApplication goes).
  void ClearCursors();

  // Every form of the program: the most recently activated first, forms
  // never activated after them in creation order.
  int FormCount() const { return static_cast<int>(FForms.size()); }
  TForm* Forms(int index) const { return FForms.at(static_cast<size_t>(index)); }
  void AddForm(TForm* form);
  void RemoveForm(TForm* form);
  // Called by the layer when a form's window became active.
  void FormActivated(TForm* form);

private:
  TCursor FCursor = crDefault;
  bool FOverride = false;
  std::map<TCursor, std::shared_ptr<QCursor>> FCursors;
  std::vector<TForm*> FForms;
};

extern TApplication Application;
extern TScreen Screen;

// RAII busy mark for one window.
class TBusyGuard final {
public:
  explicit TBusyGuard(TControl* window) : FWindow(window) { Application.BeginBusy(window); }
  ~TBusyGuard() { Application.EndBusy(FWindow); }
  TBusyGuard(const TBusyGuard&) = delete;
  TBusyGuard& operator=(const TBusyGuard&) = delete;
private:
  TControl* FWindow;
};
