// An application-wide mouse hook: sees every press, move and release that
// reaches a window of the program, in screen coordinates, before the control
// under the pointer (or the one holding the implicit capture) gets it. A hook
// that answers true swallows the event for the controls; Qt's own bookkeeping
// (the implicit grab ending on release) still sees it.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/base_types.h"
#include "platform/keys.h"

enum TMouseHookMsg : uint8_t { mhMouseMove, mhButtonDown, mhButtonUp };

struct TMouseHookEvent {
  TMouseHookMsg Msg = mhMouseMove;
  TMouseButton Button = mbLeft;  // of a press or release
  TShiftState Shift = 0;         // modifiers and the buttons held after the event
  TPoint Screen;
};

using TMouseHookProc = std::function<bool(const TMouseHookEvent& Event)>;
using TMouseHookHandle = int32_t;

// Hooks run newest first; the first that swallows ends the walk. 0 is no handle.
TMouseHookHandle SetMouseHook(TMouseHookProc Proc);
void UnhookMouse(TMouseHookHandle Handle);
// Runs the hooks as a real event would (tests drive input this way); true
// when one swallowed it.
bool CallMouseHooks(const TMouseHookEvent& Event);
