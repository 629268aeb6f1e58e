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
#include "platform/component.h"

class TControl;

struct TMenuCommand {
  int32_t Command = 0;   // 0 marks a separator
  std::string Caption;   // UTF-8
  std::string Verb;      // language-independent name of the command
  bool Enabled = true;
  bool Checked = false;  // drawn with a check mark
  bool IsSeparator() const { return Command == 0; }
};

// Modal; the chosen command number, 0 when cancelled.
int32_t TrackPopupMenu(const std::vector<TMenuCommand>& items, TPoint screen, TControl* owner);
// The menu as it would show, written to a PNG file (galleries).
bool SavePopupMenuPicture(const std::vector<TMenuCommand>& items, const std::string& pngPath);

namespace MenuTestHook {
// While enabled no menu shows: each tracked menu is recorded and answered
// with the next queued choice, given as the index among its non-separator
// commands (-1: cancelled; no queued choice: cancelled).
void Enable();
void Disable();
bool Enabled();
void QueueChoice(int index);
// Answers the next menu with the command whose Verb is verb (cancelled when
// it has none).
void QueueVerb(const std::string& verb);
const std::vector<std::vector<TMenuCommand>>& Shown();
void Clear();
}  // namespace MenuTestHook

// A pop-up menu of named items, owned by a component. Popup shows the
// visible items (a caption "-" is a separator) and runs the chosen item's
// OnClick after the menu has closed. The item's Name is the command's Verb.
class TMenuItem final : public TComponent {
public:
  explicit TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
  std::string Caption;  // UTF-8
  bool Visible = true;
  bool Enabled = true;
  std::function<void(TComponent* Sender)> OnClick;
  bool IsSeparator() const { return Caption == "-"; }
};

class TPopupMenu final : public TComponent {
public:
  explicit TPopupMenu(TComponent* AOwner, TControl* control = nullptr) : TComponent(AOwner), FControl(control) {}
  // Appends an item owned by the menu.
  TMenuItem* Add(const std::string& name, const std::string& caption, std::function<void(TComponent*)> onClick);
  const std::vector<TMenuItem*>& Items() const { return FItems; }
  TMenuItem* Item(const std::string& name) const;
  // The chosen item, or null when cancelled.
  TMenuItem* Popup(TPoint screen);

private:
  TControl* FControl;
  std::vector<TMenuItem*> FItems;
};
