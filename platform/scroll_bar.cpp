/*
 * Keeps range, page and position in its own fields and mirrors them into a QScrollBar. The setters
 * clamp the fields and then call Sync to push them to the bar. User actions come back through the
 * bar's signal to Report, which stores the position and calls OnScroll; FSyncing keeps the two
 * directions apart.
 */
#include "platform/scroll_bar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

namespace {
class TReleaseWatcher final : public QObject {
public:
  explicit TReleaseWatcher(std::function<void()> fn) : FFn(std::move(fn)) {}
  // Returns false so that the bar still handles the release itself.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease) FFn();
    return false;
  }
  std::function<void()> FFn;
};
}  // namespace

TScrollBar::TScrollBar(TComponent* AOwner) : TControl(AOwner) {
  FBar = new QScrollBar(Qt::Horizontal, Widget());
  FBar->setGeometry(0, 0, 0, 0);
  QObject::connect(FBar, &QScrollBar::actionTriggered, FBar, [this](int action) {
    if (FSyncing) return;
    // Qt emits actionTriggered after moving the slider position but before changing the value, so
    // value() would still give the old place.
    const int pos = FBar->sliderPosition();
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: Report(scLineDown, pos); break;
      case QAbstractSlider::SliderSingleStepSub: Report(scLineUp, pos); break;
      case QAbstractSlider::SliderPageStepAdd: Report(scPageDown, pos); break;
      case QAbstractSlider::SliderPageStepSub: Report(scPageUp, pos); break;
      case QAbstractSlider::SliderToMinimum: Report(scTop, pos); break;
      case QAbstractSlider::SliderToMaximum: Report(scBottom, pos); break;
      case QAbstractSlider::SliderMove: Report(scTrack, pos); break;
      default: break;
    }
  });
  // The end of a mouse scroll has no action of its own; it repeats the last stored position.
  auto* watcher = new TReleaseWatcher([this] { Report(scEndScroll, FPosition); });
  watcher->setParent(FBar);
  FBar->installEventFilter(watcher);
  Sync();
}

TScrollBar::~TScrollBar() { BeginDestroy(); }

void TScrollBar::Report(TScrollCode code, int32_t pos) {
  if (Destroying()) return;
  // With a range of 0 to 100 and a page of 10 the highest position is 90. The inner max keeps the
  // upper bound from falling below FMin.
  pos = std::clamp(pos, FMin, std::max(FMin, FMax - FPageSize));
  // Stored before the call, so a handler that reads Position() gets the new value.
  FPosition = pos;
  int32_t reported = pos;
  if (OnScroll) OnScroll(this, code, reported);
}

void TScrollBar::Sync() {
  FSyncing = true;
  FBar->setOrientation(FKind == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
  // The range goes in before the value, because QScrollBar clamps setValue to the range it has at
  // that moment.
  FBar->setRange(FMin, std::max(FMin, FMax - FPageSize));
  FBar->setPageStep(std::max(1, FPageSize));
  FBar->setSingleStep(std::max(1, FSmallChange));
  FBar->setValue(FPosition);
  FSyncing = false;
}

void TScrollBar::SetKind(TScrollBarKind kind) {
  FKind = kind;
  Sync();
}

void TScrollBar::SetParams(int32_t position, int32_t min, int32_t max) {
  FMin = min;
  FMax = std::max(min, max);
  // The page is fitted to the new range first, since the position's limit depends on it. A max
  // below min has already been raised to min, giving an empty range.
  FPageSize = std::clamp(FPageSize, 0, FMax - FMin);
  FPosition = std::clamp(position, FMin, std::max(FMin, FMax - FPageSize));
  Sync();
}

void TScrollBar::SetPageSize(int32_t page) {
  FPageSize = std::clamp(page, 0, FMax - FMin);
  FPosition = std::clamp(FPosition, FMin, std::max(FMin, FMax - FPageSize));
  Sync();
}

void TScrollBar::SetSmallChange(int32_t step) {
  FSmallChange = step;
  Sync();
}

void TScrollBar::SetEnabled(bool enabled) {
  TControl::SetEnabled(enabled);
  FBar->setEnabled(enabled);
}

void TScrollBar::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  TControl::SetBounds(left, top, width, height);
  FBar->setGeometry(0, 0, Width(), Height());
}
