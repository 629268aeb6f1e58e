// Synthetic Qt touch events for tests: contacts given in screen pixels are
// sent to a widget as one QTouchEvent from a test touch screen.
#pragma once
#include <QCoreApplication>
#include <QEventPoint>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWidget>
#include <vector>

namespace testsupport {

struct TTouchPt {
  int Id;
  QEventPoint::State State;
  QPoint Screen;
};

inline const QPointingDevice* TestTouchScreen() {
  static const QPointingDevice device(QStringLiteral("test touch screen"), 4711, QInputDevice::DeviceType::TouchScreen,
                                      QPointingDevice::PointerType::Finger,
                                      QInputDevice::Capability::Position | QInputDevice::Capability::Area, 10, 0);
  return &device;
}

// The event's type follows its points: all pressed begins, all released ends.
inline bool SendTouch(QWidget* w, const std::vector<TTouchPt>& points) {
  QList<QEventPoint> list;
  bool allPressed = true, allReleased = true;
  for (const TTouchPt& p : points) {
    list.append(QEventPoint(p.Id, p.State, QPointF(w->mapFromGlobal(p.Screen)), QPointF(p.Screen)));
    allPressed = allPressed && p.State == QEventPoint::Pressed;
    allReleased = allReleased && p.State == QEventPoint::Released;
  }
  const QEvent::Type type = allPressed ? QEvent::TouchBegin : (allReleased ? QEvent::TouchEnd : QEvent::TouchUpdate);
  QTouchEvent e(type, TestTouchScreen(), Qt::NoModifier, list);
  QCoreApplication::sendEvent(w, &e);
  return e.isAccepted();
}

}  // namespace testsupport
