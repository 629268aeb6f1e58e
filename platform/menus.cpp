/*
 * Runs pop-up menus on two levels. TPopupMenu::Popup turns its visible items into a numbered
 * command list, hands that to TrackPopupMenu and maps the returned number back to an item.
 * TrackPopupMenu shows a modal QMenu, or answers from the queue when the test hook is on. The hook
 * is a single state for the whole process, so queued answers stay until they are used or cleared.
 */
#include "platform/menus.h"

#include <QAction>
#include <QMenu>
#include <deque>

#include "platform/controls.h"

namespace {
struct THook {
  bool Enabled = false;
  // An index, -1 for cancelled, or -2 for "take the next entry of Verbs".
  std::deque<int> Choices;
  std::deque<std::string> Verbs;  // parallel to Choices when index is -2
  std::vector<std::vector<TMenuCommand>> Shown;
};
THook& Hook() {
  static THook h;
  return h;
}

void FillMenu(QMenu& menu, const std::vector<TMenuCommand>& items) {
  for (const auto& it : items) {
    if (it.IsSeparator()) {
      menu.addSeparator();
      continue;
    }
    QAction* a = menu.addAction(QString::fromStdString(it.Caption));
    a->setData(it.Command);
    a->setEnabled(it.Enabled);
    // Just the checked commands are made checkable, so choosing another one does not toggle a mark
    // on it.
    if (it.Checked) {
      a->setCheckable(true);
      a->setChecked(true);
    }
  }
}
}  // namespace

int32_t TrackPopupMenu(const std::vector<TMenuCommand>& items, TPoint screen, TControl* owner) {
  THook& h = Hook();
  if (h.Enabled) {
    h.Shown.push_back(items);
    int choice = -1;
    std::string verb;
    if (!h.Choices.empty()) {
      choice = h.Choices.front();
      h.Choices.pop_front();
      if (choice == -2 && !h.Verbs.empty()) {
        verb = h.Verbs.front();
        h.Verbs.pop_front();
        // A disabled command answers 0, as a user could not have picked it either.
        for (const auto& it : items)
          if (!it.IsSeparator() && it.Verb == verb) return it.Enabled ? it.Command : 0;
        return 0;
      }
    }
    int n = 0;
    for (const auto& it : items) {
      if (it.IsSeparator()) continue;
      // With Open, a separator and Delete, choice 1 skips the separator and returns Delete's
      // number. A choice of -1 matches no n, so the menu counts as cancelled.
      if (n++ == choice) return it.Enabled ? it.Command : 0;
    }
    return 0;
  }
  QMenu menu(owner ? owner->Widget() : nullptr);
  FillMenu(menu, items);
  QAction* chosen = menu.exec(QPoint(screen.X, screen.Y));
  return chosen ? chosen->data().toInt() : 0;
}

bool SavePopupMenuPicture(const std::vector<TMenuCommand>& items, const std::string& pngPath) {
  QMenu menu;
  FillMenu(menu, items);
  menu.adjustSize();
  return menu.grab().save(QString::fromStdString(pngPath), "PNG");
}

namespace MenuTestHook {
void Enable() { Hook().Enabled = true; }
void Disable() { Hook().Enabled = false; }
bool Enabled() { return Hook().Enabled; }
// Other negative values become -1, so that -2 cannot be queued without its verb.
void QueueChoice(int index) { Hook().Choices.push_back(index < 0 ? -1 : index); }
void QueueVerb(const std::string& verb) {
  Hook().Choices.push_back(-2);
  Hook().Verbs.push_back(verb);
}
const std::vector<std::vector<TMenuCommand>>& Shown() { return Hook().Shown; }
// Leaves the hook enabled or disabled as it was.
void Clear() {
  Hook().Choices.clear();
  Hook().Verbs.clear();
  Hook().Shown.clear();
}
}  // namespace MenuTestHook

TMenuItem* TPopupMenu::Add(const std::string& name, const std::string& caption,
                           std::function<void(TComponent*)> onClick) {
  auto* item = new TMenuItem(this);
  item->SetName(name);
  item->Caption = caption;
  item->OnClick = std::move(onClick);
  FItems.push_back(item);
  return item;
}

TMenuItem* TPopupMenu::Item(const std::string& name) const {
  for (TMenuItem* it : FItems)
    if (!name.empty() && it->Name() == name) return it;
  return nullptr;
}

TMenuItem* TPopupMenu::Popup(TPoint screen) {
  std::vector<TMenuCommand> commands;
  std::vector<TMenuItem*> byCommand;
  for (TMenuItem* it : FItems) {
    if (!it->Visible) continue;
    if (it->IsSeparator()) {
      // A separator is added just after a command, so leading and doubled ones vanish; the loop
      // below drops trailing ones.
      if (!commands.empty() && !commands.back().IsSeparator()) commands.push_back(TMenuCommand{});
      continue;
    }
    byCommand.push_back(it);
    TMenuCommand c;
    // Numbers are positions in byCommand plus one, since 0 means separator or cancelled. Open, a
    // hidden Print and Delete become Open 1 and Delete 2; an answer of 2 then picks byCommand[1],
    // Delete.
    c.Command = int32_t(byCommand.size());
    c.Caption = it->Caption;
    c.Verb = it->Name();
    c.Enabled = it->Enabled;
    commands.push_back(c);
  }
  while (!commands.empty() && commands.back().IsSeparator()) commands.pop_back();
  if (commands.empty()) return nullptr;
  const int32_t chosen = TrackPopupMenu(commands, screen, FControl);
  if (chosen < 1 || chosen > int32_t(byCommand.size())) return nullptr;
  TMenuItem* item = byCommand[size_t(chosen - 1)];
  if (item->OnClick) item->OnClick(item);
  return item;
}
