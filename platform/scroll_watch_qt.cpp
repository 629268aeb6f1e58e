/*
 * Connects a scroll area's bars to one callback and describes a bar in the terms a skin uses.
 * Signals cover range and value, while event filters catch geometry changes and paints.
 */
#include "platform/scroll_watch_qt.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <algorithm>

void WatchScrollBars(QAbstractScrollArea* area, const std::function<void()>& changed) {
  for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
    // With the area as context, the connections end when it is destroyed.
    QObject::connect(bar, &QScrollBar::rangeChanged, area, changed);
    QObject::connect(bar, &QScrollBar::valueChanged, area, changed);
    auto* filter = new TScrollBarWatch(changed);
    filter->setParent(bar);
    bar->installEventFilter(filter);
  }
  auto* paints = new TScrollBarWatch(changed);
  paints->setParent(area->viewport());
  area->viewport()->installEventFilter(paints);
}

TScrollViewState ShownBarState(const QScrollBar* bar, QWidget* control, bool hasParent, int32_t left, int32_t top) {
  TScrollViewState s;
  const QRect r = bar->geometry();
  // The bar's geometry is relative to its own parent widget, so it is mapped up to the control.
  QPoint origin = bar->parentWidget()->mapTo(control, r.topLeft());
  if (hasParent) origin += QPoint(left, top);
  s.Left = origin.x();
  s.Top = origin.y();
  s.Width = r.width();
  s.Height = r.height();
  s.Visible = s.Width * s.Height > 1;
  // A maximum of 300 with a page of 100 gives 400.
  s.Max = bar->maximum() + bar->pageStep();
  s.PageSize = std::min(bar->pageStep(), s.Max);
  s.Position = bar->value();
  return s;
}
