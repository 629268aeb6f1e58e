/*
 * Places and shows pop-up windows, and passes hint texts to Qt's tooltips. PopupBeside finds a
 * spot with PlacePopup and hands it to PopupAt, which sets FPopped and shows the widget. Closing
 * starts with a hide, from ClosePopup or from Qt; the watcher turns the hide event into Closed,
 * which raises OnClosePopup.
 */
#include "platform/popup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

#include "platform/application.h"

TRect PlacePopup(const TRect& anchor, TSize size, const TRect& workArea) {
  int32_t x = anchor.Left, y = anchor.Bottom;
  // Flips only when there is room above. With a work area from 0 to 1000, an anchor from 950 to
  // 980 and a height of 200, 1180 is too low and 750 fits, so y is 750.
  if (y + size.cy > workArea.Bottom && anchor.Top - size.cy >= workArea.Top) y = anchor.Top - size.cy;
  x = std::min(x, workArea.Right - size.cx);
  y = std::min(y, workArea.Bottom - size.cy);
  // Left and top are clamped last, so a pop-up larger than the work area keeps its top left corner
  // in view.
  x = std::max(x, workArea.Left);
  y = std::max(y, workArea.Top);
  return TRect{x, y, x + size.cx, y + size.cy};
}

// Notices the pop-up widget hiding (Qt closes pop-ups on outside presses).
class TPopupWidgetWatcher final : public QObject {
public:
  explicit TPopupWidgetWatcher(TPopupWindow* owner) : FOwner(owner) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Hide) FOwner->Closed();
    return false;
  }
  TPopupWindow* FOwner;
  QMetaObject::Connection FState;
};

TPopupWindow::TPopupWindow(TComponent* AOwner) : TCustomControl(AOwner, TTopLevel{}) {
  Widget()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  SetVisible(false);
  auto* watcher = new TPopupWidgetWatcher(this);
  Widget()->installEventFilter(watcher);
  // The watcher is the connection's context object, so deleting it in the destructor ends the
  // connection too.
  watcher->FState = QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, watcher,
                                     [this](Qt::ApplicationState st) {
                                       if (st != Qt::ApplicationActive && FPopped) ClosePopup();
                                     });
  FWatcher = watcher;
}

TPopupWindow::~TPopupWindow() {
  BeginDestroy();
  auto* watcher = static_cast<TPopupWidgetWatcher*>(FWatcher);
  Widget()->removeEventFilter(watcher);
  delete watcher;
}

void TPopupWindow::PopupBeside(TControl* anchor) {
  if (!anchor) return;
  const TPoint tl = anchor->ClientToScreen(TPoint{0, 0});
  const TRect a{tl.X, tl.Y, tl.X + anchor->Width(), tl.Y + anchor->Height()};
  const TRect r = PlacePopup(a, TSize{Width(), Height()}, Screen.WorkAreaRect(anchor));
  PopupAt(TPoint{r.Left, r.Top});
}

void TPopupWindow::PopupAt(TPoint screen) {
  SetBounds(screen.X, screen.Y, Width(), Height());
  FPopped = true;
  PaintToSurface();
  Widget()->show();
}

void TPopupWindow::ClosePopup() {
  if (!FPopped) return;
  Widget()->hide();  // Closed() follows from the hide
}

bool TPopupWindow::Popped() const { return FPopped; }

void TPopupWindow::Closed() {
  if (!FPopped) return;
  // Cleared before the call, so the handler may show the pop-up again.
  FPopped = false;
  if (OnClosePopup) OnClosePopup(this);
}

void ShowHintText(TPoint screen, const std::string& text, TControl* control, const TRect& hintRect, int timeoutMs) {
  QWidget* w = control ? control->Widget() : nullptr;
  QRect r;
  if (w) {
    // Qt expects this rectangle in the widget's coordinates; without a control it stays empty.
    const QPoint tl = w->mapFromGlobal(QPoint(hintRect.Left, hintRect.Top));
    r = QRect(tl, QSize(hintRect.Width(), hintRect.Height()));
  }
  QToolTip::showText(QPoint(screen.X, screen.Y), QString::fromUtf8(text.c_str()), w, r, timeoutMs);
}

void HideHintText() { QToolTip::hideText(); }
