// Pop-up command menus at a screen point (context menus). A menu is a list of
// commands with numbers and captions, separators in between; tracking returns
// the chosen number or 0. Tests answer menus through MenuTestHook instead of
// showing them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base_types.h"

class TControl;

struct TMenuCommand {
  int32_t Command = 0;   // 0 marks a separator
  std::string Caption;   // UTF-8
  std::string Verb;      // language-independent name of the command
  bool Enabled = true;
  bool IsSeparator() const { return Command == 0; }
};

// Modal; the chosen command number, 0 when cancelled.
int32_t TrackPopupMenu(const std::vector<TMenuCommand>& items, TPoint screen, TControl* owner);

namespace MenuTestHook {
// While enabled no menu shows: each tracked menu is recorded and answered
// with the next queued choice, given as the index among its non-separator
// commands (-1: cancelled; no queued choice: cancelled).
void Enable();
void Disable();
bool Enabled();
void QueueChoice(int index);
const std::vector<std::vector<TMenuCommand>>& Shown();
void Clear();
}  // namespace MenuTestHook
