/*
 * Runs the program's event pumping on top of Qt, guards busy windows, and keeps the lists of forms
 * and program cursors. Messages and calls travel as Qt events to the target control's widget;
 * those handed back through HoldMessage or HoldCall wait in a list until EndBusy posts them again.
 * An application-wide event filter, installed with the first busy mark, swallows input to busy
 * windows. The pumping methods share a paint depth that makes them refuse while a control paints.
 * No lock protects this state, so it belongs to the GUI thread.
 */
#include "platform/application.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/control_widget.h"
#include "platform/pixel_view.h"

TApplication Application;
TScreen Screen;

namespace {

// Close counts as input, so a busy window cannot be closed by the user. Paint and timer events are
// not listed and pass.
bool IsInputEvent(QEvent::Type t) {
  switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

// Drops input to busy windows; everything else passes. The objects it sees
// include the web engine's own items, whose type information that library
// keeps to itself: the sanitizer's check of their dynamic type is off here.
class TBusyFilter final : public QObject {
public:
  __attribute__((no_sanitize("vptr"))) bool eventFilter(QObject* watched, QEvent* e) override {
    // The filter sees every event on the application's thread, so the cheap test for any busy
    // window comes first.
    if (!Application.AnyBusy() || !IsInputEvent(e->type())) return false;
    // The cast below is valid only for widgets; other objects pass untouched.
    if (!watched->isWidgetType()) return false;
    const TControl* c = TControl::FromWidget(static_cast<QWidget*>(watched));
    if (!c || !Application.IsBusy(c)) return false;
    // Returning true stops delivery; ignoring the event as well tells Qt that a close request was
    // turned down.
    e->ignore();
    return true;
  }
};

}  // namespace

void TApplication::ProcessMessages() {
  if (FPaintDepth > 0) {
    ++FRefusedPumps;
    return;
  }
  if (!QCoreApplication::instance()) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Taken after the handlers ran, so their own time does not count towards the next interval.
  FLastPumpNs = std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
}

void TApplication::ProcessMessagesPaced() {
  const int64_t now = std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
  // One million nanoseconds is a millisecond: 0.4 ms after the last full pump only posted events
  // are sent, after 1.2 ms everything is handled.
  if (now - FLastPumpNs >= 1'000'000) {
    ProcessMessages();
    return;
  }
  // This path does not go through ProcessMessages, so it needs the paint check itself.
  if (FPaintDepth > 0) {
    ++FRefusedPumps;
    return;
  }
  if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents();
}

void TApplication::ProcessMessagesEvery(int ms) {
  const int64_t now = std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
  // The cast comes before the multiplication because 3000 ms is already 3,000,000,000 ns, too much
  // for 32 bits. A refused pump does not move the time, so the next call tries again.
  if (now - FLastPumpNs >= int64_t(ms) * 1'000'000) ProcessMessages();
}

void TApplication::WaitMessages(int ms) {
  if (FPaintDepth > 0 || !QCoreApplication::instance()) {
    // Only a refusal because of painting is counted, not a missing application object; both still
    // take the full time.
    if (FPaintDepth > 0) ++FRefusedPumps;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  QEventLoop loop;
  // A precise timer, as Qt's default coarse one may be off by some percent. The local loop handles
  // events until it fires.
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

void TApplication::PostMessage(TControl* target, uint32_t msg, intptr_t wParam, intptr_t lParam) {
  if (!target || target->Destroying()) return;
  // Qt takes ownership of the event and discards it if the widget is deleted before delivery.
  QCoreApplication::postEvent(target->Widget(), new TPostedMessageEvent(TMessage{msg, wParam, lParam, 0}));
}

void TApplication::PostCall(TControl* context, std::function<void()> fn) {
  if (!fn) return;
  if (context) {
    if (context->Destroying()) return;
    QCoreApplication::postEvent(context->Widget(), new TPostedCallEvent(std::move(fn)));
    return;
  }
  // Without a context the call is queued on the application object, so no control's end cancels it
  // and no busy window delays it.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void TApplication::BeginBusy(TControl* window) {
  // A null window is ignored here and not found in EndBusy, so a guard on null does nothing at
  // either end.
  if (!window) return;
  InstallFilter();
  ++FBusy[window];
}

void TApplication::EndBusy(TControl* window) {
  auto it = FBusy.find(window);
  if (it == FBusy.end()) return;
  // After two BeginBusy calls the first EndBusy leaves a count of 1 and the window stays busy; the
  // second removes the mark. A window already dropped by ControlDestroyed is simply not found.
  if (--it->second <= 0) FBusy.erase(it);
  ReleaseHeld();
}

bool TApplication::IsBusy(const TControl* control) const {
  if (FBusy.empty()) return false;
  // The mark on a window covers the controls inside it, because the walk goes up through the
  // parents.
  for (const TControl* c = control; c; c = c->Parent())
    if (FBusy.count(c)) return true;
  return false;
}

void TApplication::HoldMessage(TControl* target, const TMessage& message) {
  // The target is kept as a plain pointer, so ControlDestroyed has to remove the entry before the
  // control is gone.
  FHeld.push_back(THeld{target, false, message, nullptr});
}

void TApplication::HoldCall(TControl* target, std::function<void()> fn) {
  FHeld.push_back(THeld{target, true, TMessage{}, std::move(fn)});
}

void TApplication::ReleaseHeld() {
  std::vector<THeld> keep;
  std::vector<THeld> held;
  // Works on a detached list, so entries can be put back into FHeld without disturbing the loop.
  held.swap(FHeld);
  for (THeld& h : held) {
    // Another busy mark may still cover the target, on itself or a parent; such an entry goes on
    // waiting in its old order.
    if (IsBusy(h.Target)) {
      keep.push_back(std::move(h));
      continue;
    }
    if (h.IsCall)
      PostCall(h.Target, std::move(h.Call));
    else
      PostMessage(h.Target, h.Message.Msg, h.Message.WParam, h.Message.LParam);
  }
  for (THeld& h : keep) FHeld.push_back(std::move(h));
}

// The address is only compared, never followed. Clearing it also keeps a later control at the same
// address from inheriting the busy mark.
void TApplication::ControlDestroyed(const TControl* control) {
  FBusy.erase(control);
  FHeld.erase(std::remove_if(FHeld.begin(), FHeld.end(), [&](const THeld& h) { return h.Target == control; }),
              FHeld.end());
}

void TApplication::InstallFilter() {
  // Repeated calls do nothing, and without an application object nothing is made, so a later call
  // can still install it.
  if (FFilter || !QCoreApplication::instance()) return;
  FFilter = new TBusyFilter();
  QCoreApplication::instance()->installEventFilter(FFilter);
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QObject::connect(gui, &QGuiApplication::applicationStateChanged, FFilter, [this](Qt::ApplicationState st) {
      // The filter is the connection's context object, so deleting it in RemoveFilter also ends
      // these notifications.
      ActivationChanged(st == Qt::ApplicationActive);
    });
}

void TApplication::ActivationChanged(bool active) {
  const TNotifyEvent& handler = active ? OnActivate : OnDeactivate;
  if (handler) handler(nullptr);
  // A form may free others while it handles the message: only live ones get it.
  std::vector<TForm*> forms;
  for (int i = 0; i < Screen.FormCount(); ++i)
    if (!Screen.Forms(i)->Parent()) forms.push_back(Screen.Forms(i));
  for (TForm* f : forms) {
    bool live = false;
    // Compares addresses with the current list before f is used, since an earlier form's handler
    // may have deleted it.
    for (int i = 0; i < Screen.FormCount() && !live; ++i) live = Screen.Forms(i) == f;
    if (live && !f->Destroying()) f->Perform(WM_ACTIVATEAPP, active ? 1 : 0);
  }
}

void TApplication::RemoveFilter() {
  if (!FFilter) return;
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(FFilter);
  delete FFilter;
  FFilter = nullptr;
}

void TApplication::Terminate() {
  FTerminated = true;
  if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

int TApplication::Run() {
  // A Terminate before Run finds no loop to stop; the flag makes Run return at once instead of
  // waiting forever.
  if (FTerminated || !QCoreApplication::instance()) return 0;
  return QCoreApplication::exec();
}

void TApplication::Beep() {
  ++FBeeps;
  QApplication::beep();
}

// ---------------------------------------------------------------- TScreen

static QScreen* ScreenOf(const TControl* control) {
  if (control && control->Widget() && control->Widget()->screen()) return control->Widget()->screen();
  return QGuiApplication::primaryScreen();
}

int32_t TScreen::Width(const TControl* control) const {
  QScreen* s = ScreenOf(control);
  return s ? s->geometry().width() : 0;
}

int32_t TScreen::Height(const TControl* control) const {
  QScreen* s = ScreenOf(control);
  return s ? s->geometry().height() : 0;
}

TRect TScreen::WorkAreaRect(const TControl* control) const {
  QScreen* s = ScreenOf(control);
  if (!s) return TRect{};
  const QRect r = s->availableGeometry();
  // Right and bottom are computed as exclusive edges: a 1920-wide area at 0 ends at 1920, where
  // QRect::right() would say 1919.
  return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

int TScreen::MonitorCount() const { return static_cast<int>(QGuiApplication::screens().size()); }

TPoint TScreen::CursorPos() const {
  const QPoint p = QCursor::pos();
  return TPoint{p.x(), p.y()};
}

void TScreen::SetCursorPos(TPoint p) { QCursor::setPos(p.X, p.Y); }

// Keeps at most one entry on Qt's override stack: hourglass, then cross, then default makes one
// set, one change and one restore. The number is remembered even without an application.
void TScreen::SetCursor(TCursor cursor) {
  FCursor = cursor;
  if (!QGuiApplication::instance()) return;
  if (cursor == crDefault) {
    if (FOverride) QGuiApplication::restoreOverrideCursor();
    FOverride = false;
    return;
  }
  if (FOverride)
    QGuiApplication::changeOverrideCursor(QtCursor(cursor));
  else
    QGuiApplication::setOverrideCursor(QtCursor(cursor));
  FOverride = true;
}

void TScreen::RegisterCursor(TCursor id, const TPixelView& picture, int32_t hotX, int32_t hotY) {
  if (picture.Empty()) return;
  QImage img(picture.Width, picture.Height, QImage::Format_ARGB32);
  for (int32_t y = 0; y < picture.Height; ++y) {
    const uint8_t* src = picture.Row(y);
    auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int32_t x = 0; x < picture.Width; ++x) {
      // 32-bit pixels are copied with their alpha; the other formats become opaque. Bytes 10 20 30
      // (hex) in BGR order give FF302010, and a grey of 80 gives FF808080.
      if (picture.Format == TPixelViewFormat::pvBGRA32)
        dst[x] = reinterpret_cast<const uint32_t*>(src)[x];
      else if (picture.Format == TPixelViewFormat::pvBGR24)
        dst[x] = 0xFF000000u | (uint32_t(src[x * 3 + 2]) << 16) | (uint32_t(src[x * 3 + 1]) << 8) | src[x * 3];
      else
        dst[x] = 0xFF000000u | (uint32_t(src[x]) * 0x010101u);
    }
  }
  // Registering an id again replaces its picture for later lookups.
  FCursors[id] = std::make_shared<QCursor>(QPixmap::fromImage(img), hotX, hotY);
}

QCursor TScreen::QtCursor(TCursor cursor) const {
  auto it = FCursors.find(cursor);
  // Program cursors win over the built-in numbers below; an unknown number ends as the arrow.
  if (it != FCursors.end()) return *it->second;
  switch (cursor) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass: case crSQLWait: return QCursor(Qt::WaitCursor);
    case crDrag: case crMultiDrag: return QCursor(Qt::DragCopyCursor);
    case crNoDrop: case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

void TScreen::ClearCursors() {
  // The override is taken down before the pictures are dropped, and the current cursor is the
  // default again.
  SetCursor(crDefault);
  FCursors.clear();
}

void TApplication::Minimize() {
  for (int i = 0; i < Screen.FormCount(); ++i) {
    TForm* f = Screen.Forms(i);
    // Hidden forms and forms placed inside a parent are left alone.
    if (!f->Parent() && f->Visible()) f->SetWindowState(wsMinimized);
  }
}

void TScreen::AddForm(TForm* form) { FForms.push_back(form); }

void TScreen::FormActivated(TForm* form) {
  auto it = std::find(FForms.begin(), FForms.end(), form);
  if (it == FForms.end()) return;
  // Moves the form to the front and keeps the others in order: A, B, C with C activated becomes C,
  // A, B.
  std::rotate(FForms.begin(), it, it + 1);
}

void TScreen::RemoveForm(TForm* form) { FForms.erase(std::remove(FForms.begin(), FForms.end(), form), FForms.end()); }
