#include "platform/scroll_watch_qt.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

void WatchScrollBars(QAbstractScrollArea* area, const std::function<void()>& changed) {
  for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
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
