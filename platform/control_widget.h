// The QWidget behind every control: turns Qt's events into the class
// library's calls on its control. Internal to the platform layer.
#pragma once
#include <QEvent>
#include <QWidget>
#include <functional>

#include "platform/controls.h"

// Types above QEvent::User are left to applications, so these do not collide with Qt's own events.
constexpr QEvent::Type PostedMessageEventType = static_cast<QEvent::Type>(QEvent::User + 101);
constexpr QEvent::Type PostedCallEventType = static_cast<QEvent::Type>(QEvent::User + 102);
constexpr QEvent::Type RenderEventType = static_cast<QEvent::Type>(QEvent::User + 103);

// Carries a copy of the message, so the poster's own one may be gone by the time it is delivered.
class TPostedMessageEvent final : public QEvent {
public:
  explicit TPostedMessageEvent(const TMessage& m) : QEvent(PostedMessageEventType), Message(m) {}
  TMessage Message;
};

// Holds a call until the event loop reaches it; event() moves the function out, to run it or to
// have Application hold it.
class TPostedCallEvent final : public QEvent {
public:
  explicit TPostedCallEvent(std::function<void()> fn) : QEvent(PostedCallEventType), Call(std::move(fn)) {}
  std::function<void()> Call;
};

class TControlWidget final : public QWidget {
public:
  TControlWidget(TControl* control, bool topLevel);
  ~TControlWidget() override;
  TControl* Control() const { return FControl; }
  // Called by the control's destructor before it deletes the widget; from then on Live() is false
  // and events find no control.
  void Detach() { FControl = nullptr; }

protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

private:
  // True while there is a control and its destruction has not begun; the event methods ask it
  // before they call the control.
  bool Live() const;
  TControl* FControl;
  // Set by a left press and cleared by a double click or by the release that uses it up, so one
  // press gives at most one Click.
  bool FClickPending = false;
  // Wheel travel not yet passed on; between -119 and 119 once an event is done.
  int FWheelAccum = 0;
};
