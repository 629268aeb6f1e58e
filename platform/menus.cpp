#include "platform/menus.h"

#include <QAction>
#include <QMenu>
#include <deque>

#include "platform/controls.h"

namespace {
struct THook {
  bool Enabled = false;
  std::deque<int> Choices;
  std::vector<std::vector<TMenuCommand>> Shown;
};
THook& Hook() {
  static THook h;
  return h;
}
}  // namespace

int32_t TrackPopupMenu(const std::vector<TMenuCommand>& items, TPoint screen, TControl* owner) {
  THook& h = Hook();
  if (h.Enabled) {
    h.Shown.push_back(items);
    int choice = -1;
    if (!h.Choices.empty()) {
      choice = h.Choices.front();
      h.Choices.pop_front();
    }
    int n = 0;
    for (const auto& it : items) {
      if (it.IsSeparator()) continue;
      if (n++ == choice) return it.Enabled ? it.Command : 0;
    }
    return 0;
  }
  QMenu menu(owner ? owner->Widget() : nullptr);
  for (const auto& it : items) {
    if (it.IsSeparator()) {
      menu.addSeparator();
      continue;
    }
    QAction* a = menu.addAction(QString::fromStdString(it.Caption));
    a->setData(it.Command);
    a->setEnabled(it.Enabled);
  }
  QAction* chosen = menu.exec(QPoint(screen.X, screen.Y));
  return chosen ? chosen->data().toInt() : 0;
}

namespace MenuTestHook {
void Enable() { Hook().Enabled = true; }
void Disable() { Hook().Enabled = false; }
bool Enabled() { return Hook().Enabled; }
void QueueChoice(int index) { Hook().Choices.push_back(index); }
const std::vector<std::vector<TMenuCommand>>& Shown() { return Hook().Shown; }
void Clear() {
  Hook().Choices.clear();
  Hook().Shown.clear();
}
}  // namespace MenuTestHook
