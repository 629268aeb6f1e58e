#include "platform/mouse_hook.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <utility>
#include <vector>

namespace {

struct THook {
  TMouseHookHandle Handle;
  TMouseHookProc Proc;
};

// A native event reaches the program's window first and then, translated, the
// widget: the hooks run on the window's copy, and the widget's copy of a
// swallowed event (same type, time and screen point) is dropped.
class TMouseHookFilter final : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t != QEvent::MouseMove && t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease &&
        t != QEvent::MouseButtonDblClick)
      return false;
    auto* m = static_cast<QMouseEvent*>(e);
    const QPoint global = m->globalPosition().toPoint();
    if (watched->isWindowType()) {
      TMouseHookEvent ev;
      ev.Msg = t == QEvent::MouseMove ? mhMouseMove : (t == QEvent::MouseButtonRelease ? mhButtonUp : mhButtonDown);
      ev.Button = m->button() == Qt::RightButton ? mbRight : (m->button() == Qt::MiddleButton ? mbMiddle : mbLeft);
      ev.Shift = ShiftStateFromQt(static_cast<unsigned>(m->modifiers().toInt()),
                                  static_cast<unsigned>(m->buttons().toInt()));
      ev.Screen = TPoint{global.x(), global.y()};
      FSwallow = CallMouseHooks(ev);
      FType = t;
      FTime = m->timestamp();
      FGlobal = global;
      return false;
    }
    if (FSwallow && qobject_cast<QWidget*>(watched) && t == FType && m->timestamp() == FTime && global == FGlobal)
      return true;
    return false;
  }

private:
  bool FSwallow = false;
  QEvent::Type FType = QEvent::None;
  quint64 FTime = 0;
  QPoint FGlobal;
};

struct THooks {
  std::vector<THook> List;
  TMouseHookHandle Next = 1;
  TMouseHookFilter* Filter = nullptr;
};

THooks& H() {
  static THooks h;
  return h;
}

}  // namespace

TMouseHookHandle SetMouseHook(TMouseHookProc Proc) {
  if (!Proc) return 0;
  THooks& h = H();
  if (!h.Filter && QCoreApplication::instance()) {
    // Owned by the application, so it goes with it.
    h.Filter = new TMouseHookFilter();
    h.Filter->moveToThread(QCoreApplication::instance()->thread());
    h.Filter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(h.Filter);
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { H().Filter = nullptr; });
  }
  const TMouseHookHandle handle = h.Next++;
  h.List.push_back(THook{handle, std::move(Proc)});
  return handle;
}

void UnhookMouse(TMouseHookHandle Handle) {
  auto& list = H().List;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->Handle == Handle) {
      list.erase(it);
      return;
    }
}

bool CallMouseHooks(const TMouseHookEvent& Event) {
  // A hook may unhook itself (or others) while it runs: walk a copy.
  const std::vector<THook> hooks = H().List;
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    bool live = false;
    for (const THook& k : H().List) live |= k.Handle == it->Handle;
    if (live && it->Proc(Event)) return true;
  }
  return false;
}
