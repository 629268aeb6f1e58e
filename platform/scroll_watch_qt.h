// Qt side of TScrollingControl: reports what can move, reshape or repaint a
// scroll area's native bars.
#pragma once
#include <QEvent>
#include <QObject>
#include <functional>

#include "platform/scroll_view.h"

class QAbstractScrollArea;
class QScrollBar;
class QWidget;

// Calls back on the events that move, reshape, show, hide or paint what it watches.
class TScrollBarWatch final : public QObject {
public:
  explicit TScrollBarWatch(std::function<void()> changed) : FChanged(std::move(changed)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Resize:
      case QEvent::Move:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Paint: FChanged(); break;
      default: break;
    }
    return false;
  }

private:
  std::function<void()> FChanged;
};

// Both bars' range and value changes, their geometry, and the viewport's paints
// (the page of a bar changes without a signal).
void WatchScrollBars(QAbstractScrollArea* area, const std::function<void()>& changed);

// A shown bar as the skin sees it: its place in the parent's client area (the
// control's own origin, left/top, added when it has a parent), the whole
// content as Max (range + page, as the system's bars count it), page and position.
TScrollViewState ShownBarState(const QScrollBar* bar, QWidget* control, bool hasParent, int32_t left, int32_t top);
