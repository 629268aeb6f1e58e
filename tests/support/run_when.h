// Runs an action once a condition holds, from whatever event loop runs then
// (a nested modal loop included): polled every 10 ms by a timer that the
// scope owns and that ends itself after the action.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace testsupport {

inline void When(QObject* scope, std::function<bool()> cond, std::function<void()> act) {
  auto* t = new QTimer(scope);
  t->setInterval(10);
  QObject::connect(t, &QTimer::timeout, [t, cond, act] {
    if (!cond()) return;
    t->stop();
    t->deleteLater();
    act();
  });
  t->start();
}

}  // namespace testsupport
