/*
 * Turns Qt's events into calls on controls, keeps the parent/child tree with its docking, and
 * paints custom controls through an off-screen image. Invalidate marks a paint as pending and
 * posts one render event; RenderPending draws the image through PaintToSurface, and paintEvent
 * copies it to the screen. Forms add window flags, transparency, the modal loop, closing and focus
 * order. A control owns its widget, and the destruction flag, set early, stops events from
 * reaching it while it is taken apart.
 */
#include "platform/controls.h"

#include <cstring>

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/application.h"
#include "platform/control_widget.h"
#include "platform/drag.h"

namespace {

const char* const ControlProperty = "brevanoControl";

// Buttons other than right and middle count as left here; click and drag handling test Qt's button
// itself.
TMouseButton ButtonOf(Qt::MouseButton b) {
  if (b == Qt::RightButton) return mbRight;
  if (b == Qt::MiddleButton) return mbMiddle;
  return mbLeft;
}

TShiftState ShiftOf(const QInputEvent* e, Qt::MouseButtons buttons) {
  return ShiftStateFromQt(static_cast<unsigned>(e->modifiers().toInt()), static_cast<unsigned>(buttons.toInt()));
}

TPoint Pt(const QPoint& p) { return TPoint{p.x(), p.y()}; }

// The four arrow codes are consecutive: left, up, right, down.
bool IsArrow(uint16_t vk) { return vk >= VK_LEFT && vk <= VK_DOWN; }

}  // namespace

// ---------------------------------------------------------------- widget

TControlWidget::TControlWidget(TControl* control, bool topLevel)
    : QWidget(nullptr, topLevel ? Qt::Window : Qt::Widget), FControl(control) {
  setProperty(ControlProperty, QVariant::fromValue(static_cast<void*>(control)));
  // Without tracking, Qt sends moves just while a button is down, and hover logic would see none.
  setMouseTracking(true);
  // A control takes no focus until SetTabStop or SetFocus changes the policy.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

TControlWidget::~TControlWidget() { FControl = nullptr; }

bool TControlWidget::Live() const { return FControl && !FControl->Destroying(); }

bool TControlWidget::event(QEvent* e) {
  if (e->type() == PostedMessageEventType || e->type() == PostedCallEventType) {
    // A message or call for a control on its way out is dropped and reported as handled.
    if (!Live()) return true;
    // While the control is busy, its messages and calls are handed to Application to hold instead
    // of being run.
    if (Application.IsBusy(FControl)) {
      if (e->type() == PostedMessageEventType)
        Application.HoldMessage(FControl, static_cast<TPostedMessageEvent*>(e)->Message);
      else
        Application.HoldCall(FControl, std::move(static_cast<TPostedCallEvent*>(e)->Call));
      return true;
    }
    if (e->type() == PostedMessageEventType) {
      TMessage m = static_cast<TPostedMessageEvent*>(e)->Message;
      FControl->WndProc(m);
    } else {
      auto fn = std::move(static_cast<TPostedCallEvent*>(e)->Call);
      if (fn) fn();
    }
    return true;
  }
  if (e->type() == RenderEventType) {
    if (Live())
      if (auto* cc = dynamic_cast<TCustomControl*>(FControl)) cc->RenderPending();
    return true;
  }
  // A window made anew (a web view inside asks for another surface) is a
  // new window object: the transient parent goes on to it.
  if (e->type() == QEvent::WinIdChange && Live())
    if (auto* form = dynamic_cast<TForm*>(FControl); form && form->FStackHost) form->ApplyStackHost();
  // The event still goes on to QWidget::event below. Screen learns of the new form before
  // OnActivate runs, so the handler finds it up to date.
  if ((e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) && Live()) {
    if (auto* form = dynamic_cast<TForm*>(FControl)) {
      if (e->type() == QEvent::WindowActivate) Screen.FormActivated(form);
      const TNotifyEvent& handler = e->type() == QEvent::WindowActivate ? form->OnActivate : form->OnDeactivate;
      if (handler) handler(form);
    }
  }
  if ((e->type() == QEvent::TouchBegin || e->type() == QEvent::TouchUpdate || e->type() == QEvent::TouchEnd ||
       e->type() == QEvent::TouchCancel) &&
      Live() && FControl->AcceptTouch()) {
    auto* t = static_cast<QTouchEvent*>(e);
    TTouchMessage m;
    for (const QEventPoint& p : t->points()) {
      TTouchContact c;
      c.Id = p.id();
      switch (p.state()) {
        case QEventPoint::Pressed: c.State = tpsPressed; break;
        case QEventPoint::Updated: c.State = tpsMoved; break;
        case QEventPoint::Released: c.State = tpsReleased; break;
        default: c.State = tpsStationary; break;
      }
      // A cancelled touch reports its contacts as released, so the receiver is not left with
      // fingers down.
      if (e->type() == QEvent::TouchCancel) c.State = tpsReleased;
      c.Point = Pt(p.globalPosition().toPoint());
      m.Contacts.push_back(c);
    }
    m.Count = static_cast<uint32_t>(m.Contacts.size());
    m.Last = e->type() == QEvent::TouchEnd || e->type() == QEvent::TouchCancel;
    // Accepting the touch keeps Qt from also making mouse events out of it.
    e->accept();
    FControl->TouchInput(m);
    return true;
  }
  if (e->type() == QEvent::KeyPress && Live()) {
    auto* k = static_cast<QKeyEvent*>(e);
    // QWidget::event would use Tab to move the focus, so a control that wants the key has to get
    // it before that call.
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && FControl->WantTab()) {
      keyPressEvent(k);
      return true;
    }
  }
  return QWidget::event(e);
}

void TControlWidget::paintEvent(QPaintEvent* e) {
  if (!Live()) return;
  QPainter p(this);
  if (auto* cc = dynamic_cast<TCustomControl*>(FControl)) {
    // A control hidden when it was changed has its paint still pending, and a resized one has an
    // image of the old size; both are drawn now, before the copy.
    if (!cc->FSurface || cc->FSurface->width() != width() || cc->FSurface->height() != height() ||
        cc->FPaintPending)
      cc->RenderPending();
    if (!cc->FSurface) return;
    auto* form = dynamic_cast<TForm*>(FControl);
    if (form && form->FTransparentColor && !form->Parent()) {
      // Keyed pixels become alpha 0 on a translucent window.
      const TColor key = ColorToRGB(form->FTransparentColorValue);
      const QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
      QImage img = cc->FSurface->convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
          if ((row[x] & 0xFFFFFFu) == (keyRgb & 0xFFFFFFu)) row[x] = 0;
      }
      // Source mode writes the pixels as they are; blending would leave the background unchanged
      // where alpha is 0.
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, img);
      return;
    }
    // Just the exposed part is copied, as the image already holds the whole control.
    p.drawImage(e->rect(), *cc->FSurface, e->rect());
    return;
  }
  // A control without a surface of its own is simply filled with its colour.
  const TColor c = ColorToRGB(FControl->Color());
  p.fillRect(rect(), QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
}

void TControlWidget::mousePressEvent(QMouseEvent* e) {
  if (!Live()) return;
  // An unaccepted press would travel on to the parent widget and be handled there as well.
  e->accept();
  if (DragManager::Active()) return;
  const QPoint p = e->position().toPoint();
  // Noted before MouseDown, whose handler may itself begin a drag.
  DragManager::NotePress(Pt(e->globalPosition().toPoint()));
  FClickPending = e->button() == Qt::LeftButton;
  TControl* c = FControl;
  c->MouseDown(ButtonOf(e->button()), ShiftOf(e, e->buttons()), p.x(), p.y());
  // An automatic drag starts here unless the MouseDown handler has already made one active.
  if (Live() && e->button() == Qt::LeftButton && c->DragMode() == dmAutomatic && !DragManager::Active())
    c->BeginDrag(false);
}

void TControlWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!Live()) return;
  e->accept();
  if (DragManager::Active()) return;
  const QPoint p = e->position().toPoint();
  // The release that follows a double click must not click again. The whole sequence is MouseDown,
  // Click, MouseUp, then DblClick, MouseDown with ssDouble, MouseUp.
  FClickPending = false;
  TControl* c = FControl;
  if (e->button() == Qt::LeftButton) c->DblClick();
  if (Live()) c->MouseDown(ButtonOf(e->button()), ShiftOf(e, e->buttons()) | ssDouble, p.x(), p.y());
}

void TControlWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (!Live()) return;
  e->accept();
  const QPoint p = e->position().toPoint();
  // During a drag the left release drops and other buttons do nothing; neither reaches Click or
  // MouseUp.
  if (DragManager::Active()) {
    if (e->button() == Qt::LeftButton) DragManager::Drop(Pt(e->globalPosition().toPoint()));
    return;
  }
  // The pointer did not move far enough to start the waiting drag, so the release goes on as an
  // ordinary click.
  if (DragManager::Pending()) DragManager::Cancel();
  TControl* c = FControl;
  if (e->button() == Qt::LeftButton && FClickPending) {
    FClickPending = false;
    // Releasing outside the control takes the click back. Click comes before MouseUp.
    if (rect().contains(p)) c->Click();
  }
  if (Live()) c->MouseUp(ButtonOf(e->button()), ShiftOf(e, e->buttons()), p.x(), p.y());
}

void TControlWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!Live()) return;
  e->accept();
  // The drag manager sees the move first. A waiting drag may become active through it, and then
  // the control gets no MouseMove.
  if ((DragManager::Active() || DragManager::Pending()) && DragManager::Source() == FControl) {
    DragManager::MoveTo(Pt(e->globalPosition().toPoint()));
    if (DragManager::Active()) return;
  }
  const QPoint p = e->position().toPoint();
  FControl->MouseMove(ShiftOf(e, e->buttons()), p.x(), p.y());
}

void TControlWidget::enterEvent(QEnterEvent*) {
  if (Live()) FControl->MouseEnter();
}

void TControlWidget::leaveEvent(QEvent*) {
  if (!Live()) return;
  // Hover logic of the controls waits for a move outside them.
  if (QGuiApplication::mouseButtons() == Qt::NoButton) {
    QPoint p = mapFromGlobal(QCursor::pos());
    // The cursor may still read as inside when the leave event arrives; (-1, -1) makes sure the
    // move lies outside. This is skipped while a button is held.
    if (rect().contains(p)) p = QPoint(-1, -1);
    const TShiftState shift =
        ShiftStateFromQt(static_cast<unsigned>(QGuiApplication::keyboardModifiers().toInt()), 0);
    FControl->MouseMove(shift, p.x(), p.y());
  }
  if (Live()) FControl->MouseLeave();
}

void TControlWidget::wheelEvent(QWheelEvent* e) {
  if (!Live()) return;
  const int dy = e->angleDelta().y();
  // Purely horizontal turning is left to the parent widget.
  if (dy == 0) {
    e->ignore();
    return;
  }
  // Fine-grained devices send parts of a notch: pass on whole notches.
  FWheelAccum += dy;
  if (std::abs(FWheelAccum) < 120) {
    e->accept();
    return;
  }
  // Division rounds toward zero, so both directions work: three steps of 50 give 150, passing on
  // 120 and keeping 30; -250 passes on -240 and keeps -10.
  const int delta = (FWheelAccum / 120) * 120;
  FWheelAccum -= delta;
  const bool handled =
      FControl->DoMouseWheel(ShiftOf(e, e->buttons()), delta, Pt(e->globalPosition().toPoint()));
  // A wheel step the control does not handle goes on to the parent widget.
  e->setAccepted(handled);
}

void TControlWidget::keyPressEvent(QKeyEvent* e) {
  e->accept();
  if (!Live()) return;
  if (DragManager::Active() && e->key() == Qt::Key_Escape) {
    DragManager::Cancel();
    return;
  }
  TControl* c = FControl;
  const TShiftState shift = ShiftOf(e, QGuiApplication::mouseButtons());
  uint16_t vk = VirtualKeyFromQtKey(e->key(), e->modifiers() & Qt::KeypadModifier);
  TForm* form = c->ParentForm();
  // With KeyPreview the form sees the key before the control. The key is passed by reference, so
  // setting it to 0 there keeps it from the control.
  if (vk && form && form != c && form->KeyPreview) form->KeyDown(vk, shift);
  if (vk && Live()) c->KeyDown(vk, shift);
  if (!Live()) return;
  // Arrows move the focus unless the control wants them or a handler set the key to 0; no KeyPress
  // follows in that case.
  if (vk && IsArrow(vk) && !c->WantArrows() && form) {
    form->SelectNext(c, vk == VK_RIGHT || vk == VK_DOWN);
    return;
  }
  const QString text = e->text();
  // Sent one UTF-16 unit at a time, so a character beyond U+FFFF arrives as two KeyPress calls.
  // The form can set the unit to 0 to swallow it.
  for (QChar ch : text) {
    char16_t k = ch.unicode();
    if (form && form != c && form->KeyPreview) form->KeyPress(k);
    if (k && Live()) c->KeyPress(k);
  }
}

void TControlWidget::keyReleaseEvent(QKeyEvent* e) {
  e->accept();
  // A held key repeats KeyDown, but the releases Qt generates in between are dropped, so KeyUp
  // comes once at the end.
  if (!Live() || e->isAutoRepeat()) return;
  TControl* c = FControl;
  const TShiftState shift = ShiftOf(e, QGuiApplication::mouseButtons());
  uint16_t vk = VirtualKeyFromQtKey(e->key(), e->modifiers() & Qt::KeypadModifier);
  if (!vk) return;
  TForm* form = c->ParentForm();
  if (form && form != c && form->KeyPreview) form->KeyUp(vk, shift);
  if (vk && Live()) c->KeyUp(vk, shift);
}

void TControlWidget::focusInEvent(QFocusEvent*) {
  if (Live()) FControl->DoEnter();
}

void TControlWidget::focusOutEvent(QFocusEvent*) {
  if (Live()) FControl->DoExit();
}

void TControlWidget::resizeEvent(QResizeEvent*) {
  // SetBounds stores the new size before it resizes the widget. The sizes then match here and
  // Resize is not run a second time; sizes set by the user or the window system do differ.
  if (Live() && (width() != FControl->FWidth || height() != FControl->FHeight))
    FControl->SizeChangedByWindow(width(), height());
}

void TControlWidget::closeEvent(QCloseEvent* e) {
  auto* form = Live() ? dynamic_cast<TForm*>(FControl) : nullptr;
  if (!form) return;
  // A busy form refuses to close, without asking its handlers.
  if (Application.IsBusy(form)) {
    e->ignore();
    return;
  }
  if (form->CloseQueryAndClose())
    e->accept();
  else
    e->ignore();
}

void TControlWidget::showEvent(QShowEvent*) {
  if (auto* form = Live() ? dynamic_cast<TForm*>(FControl) : nullptr)
    if (form->OnShow) form->OnShow(form);
}

void TControlWidget::hideEvent(QHideEvent*) {
  // A minimised window gets hide events too, while Qt still counts it as visible; those do not
  // raise OnHide.
  if (auto* form = Live() ? dynamic_cast<TForm*>(FControl) : nullptr)
    if (form->OnHide && !isVisible()) form->OnHide(form);
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  FWidget = new TControlWidget(this, false);
  Init();
}

TControl::TControl(TComponent* AOwner, TTopLevel) : TComponent(AOwner) {
  FWidget = new TControlWidget(this, true);
  Init();
}

void TControl::Init() {
  FWidget->hide();
  FWidget->setGeometry(0, 0, 0, 0);
}

// The order matters. The flag makes the widget's Live() false, then the drag manager and
// Application are told. Children are deleted while this widget still exists: Qt deletes child
// widgets with their parent, and the children would then delete theirs again. Each child erases
// itself from FControls, which ends the loop.
TControl::~TControl() {
  BeginDestroy();
  DragManager::ControlDestroyed(this);
  Application.ControlDestroyed(this);
  while (!FControls.empty()) delete FControls.back();
  if (FParent) {
    auto& siblings = FParent->FControls;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    FParent = nullptr;
  }
  // Events sent while the widget is being deleted must not find this control.
  FWidget->Detach();
  delete FWidget;
  FWidget = nullptr;
}

QWidget* TControl::Widget() const { return FWidget; }

// Climbs to the nearest control widget, so a native widget inside a control, such as the box of a
// combo box, leads to the control around it.
TControl* TControl::FromWidget(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* cw = dynamic_cast<const TControlWidget*>(w)) return cw->Control();
  }
  return nullptr;
}

void TControl::SetParent(TControl* parent) {
  if (parent == FParent || parent == this) return;
  if (FParent) {
    TControl* old = FParent;
    auto& siblings = old->FControls;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    FParent = nullptr;
    // The old parent closes the gap that a docked control leaves.
    if (FAlign != alNone) old->AlignControls();
  }
  FParent = parent;
  if (parent) {
    parent->FControls.push_back(this);
    FWidget->setParent(parent->FWidget, IsTopLevel() ? Qt::Window : Qt::Widget);
  } else {
    FWidget->hide();
    FWidget->setParent(nullptr, IsTopLevel() ? Qt::Window : Qt::Widget);
  }
  // Changing the parent hides a widget in Qt, so place and visibility are set again from the
  // control's own fields.
  FWidget->setGeometry(FLeft, FTop, FWidth, FHeight);
  UpdateWidgetVisibility();
  if (parent && FAlign != alNone) parent->AlignControls();
}

TForm* TControl::ParentForm() const {
  // The outermost form: embedded forms belong to the window they sit in.
  TForm* found = nullptr;
  for (const TControl* c = this; c; c = c->FParent)
    if (auto* f = dynamic_cast<const TForm*>(c)) found = const_cast<TForm*>(f);
  return found;
}

void TControl::UpdateWidgetVisibility() {
  // Top-level widgets are left alone here, so giving a form a parent does not show it by this
  // path.
  if (IsTopLevel()) return;  // forms show through SetVisible
  FWidget->setVisible(FVisible && FParent != nullptr);
}

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  width = std::max(0, width);
  height = std::max(0, height);
  const bool sized = width != FWidth || height != FHeight;
  // Repeating the same bounds costs nothing: no alignment, no Resize, no repaint.
  if (!sized && left == FLeft && top == FTop) return;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (IsTopLevel()) {
    FWidget->move(left, top);
    FWidget->resize(width, height);
  } else {
    FWidget->setGeometry(left, top, width, height);
  }
  // While the parent is aligning, this call comes from its own loop and must not start another
  // round.
  if (FParent && FAlign != alNone && !FParent->FAligning) FParent->AlignControls();
  // A mere move leaves the children and the picture as they are.
  if (sized) {
    AlignControls();
    Resize();
    Invalidate();
  }
}

// The widget already has this size, so just the fields follow and the steps of a size change are
// run.
void TControl::SizeChangedByWindow(int32_t width, int32_t height) {
  FWidth = width;
  FHeight = height;
  AlignControls();
  Resize();
  Invalidate();
}

TPoint TControl::ClientToScreen(TPoint p) const { return Pt(FWidget->mapToGlobal(QPoint(p.X, p.Y))); }
TPoint TControl::ScreenToClient(TPoint p) const { return Pt(FWidget->mapFromGlobal(QPoint(p.X, p.Y))); }

void TControl::SetAlign(TAlign align) {
  if (align == FAlign) return;
  FAlign = align;
  if (FParent) FParent->AlignControls();
}

// Docks the visible children by sides: top, bottom, left, right, then client, each taking its
// strip from what is left. In a 300 x 200 area, a top child 20 high gets 300 x 20, a left child 50
// wide gets 50 x 180 at (0, 20), and a client child gets 250 x 180 at (50, 20). Within one side
// the order of FControls decides, the first lying outermost. Several client children share the
// same area.
void TControl::AlignControls() {
  // Placing a child can lead back here through its SetBounds; the flag ends that loop.
  if (FAligning) return;
  FAligning = true;
  TRect r = ClientRect();
  auto place = [&](TAlign which) {
    for (TControl* c : FControls) {
      if (c->FAlign != which || !c->FVisible) continue;
      switch (which) {
        case alTop: c->SetBounds(r.Left, r.Top, r.Width(), c->FHeight); r.Top += c->FHeight; break;
        case alBottom: {
          const int32_t h = c->FHeight;
          c->SetBounds(r.Left, r.Bottom - h, r.Width(), h);
          // A control whose height follows its width (a bar that wraps) goes to its new height.
          if (c->FHeight != h) c->SetBounds(r.Left, r.Bottom - c->FHeight, r.Width(), c->FHeight);
          r.Bottom -= c->FHeight;
          break;
        }
        case alLeft: c->SetBounds(r.Left, r.Top, c->FWidth, r.Height()); r.Left += c->FWidth; break;
        case alRight: c->SetBounds(r.Right - c->FWidth, r.Top, c->FWidth, r.Height()); r.Right -= c->FWidth; break;
        case alClient: c->SetBounds(r.Left, r.Top, r.Width(), r.Height()); break;
        case alNone: break;
      }
    }
  };
  place(alTop);
  place(alBottom);
  place(alLeft);
  place(alRight);
  place(alClient);
  FAligning = false;
}

void TControl::SetVisible(bool visible) {
  if (visible == FVisible && !IsTopLevel()) return;
  FVisible = visible;
  UpdateWidgetVisibility();
  // Hidden children take no space, so the siblings are laid out again both on hiding and on
  // showing.
  if (FParent && FAlign != alNone) FParent->AlignControls();
  if (visible) Invalidate();
}

// Needs the visible flag on the control and on its parents up to a top-level window that is really
// on screen. A control without a parent is not showing, unless it is top-level.
bool TControl::Showing() const {
  if (!FVisible) return false;
  if (IsTopLevel()) return FWidget->isVisible();
  return FParent && FParent->Showing();
}

void TControl::SetEnabled(bool enabled) {
  FEnabled = enabled;
  FWidget->setEnabled(enabled);
  Invalidate();
}

void TControl::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  Invalidate();
}

void TControl::SetCursor(TCursor cursor) {
  FCursor = cursor;
  if (cursor == crDefault)
    FWidget->unsetCursor();
  else
    FWidget->setCursor(Screen.QtCursor(cursor));
}

void TControl::SetShowHint(bool show) {
  FShowHint = show;
  FWidget->setToolTip(show ? QString::fromUtf8(FHint.c_str()) : QString());
}

void TControl::SetTabStop(bool tabStop) {
  FTabStop = tabStop;
  // Qt hands a container's policy on to its focus proxy: a wrapped field (edit,
  // memo, combo box, list) keeps taking the focus on a click whatever its tab stop.
  if (FWidget->focusProxy())
    FWidget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  else
    FWidget->setFocusPolicy(tabStop ? Qt::TabFocus : Qt::NoFocus);
}

void TControl::SetWantTab(bool want) { FWantTab = want; }

bool TControl::CanFocus() const { return FVisible && FEnabled && Showing(); }
bool TControl::Focused() const { return FWidget->hasFocus(); }

void TControl::SetFocus() {
  // A control without a focus policy keeps ClickFocus from here on, so a later mouse click can
  // focus it as well.
  if (FWidget->focusPolicy() == Qt::NoFocus) FWidget->setFocusPolicy(Qt::ClickFocus);
  FWidget->setFocus(Qt::OtherFocusReason);
}

void TControl::Invalidate() { FWidget->update(); }
void TControl::Repaint() {
  if (FWidget->isVisible()) FWidget->repaint();
}
void TControl::Update() {
  if (FWidget->isVisible()) FWidget->repaint();
}
void TControl::BringToFront() {
  FWidget->raise();
  if (FParent) {
    auto& s = FParent->FControls;
    // The list order mirrors the stacking. It is also the order in which AlignControls docks and
    // SelectNext tabs, so moving to the front puts the control last in both.
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    s.push_back(this);
  }
}
void TControl::SendToBack() {
  FWidget->lower();
  if (FParent) {
    auto& s = FParent->FControls;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    s.insert(s.begin(), this);
  }
}

// Runs WndProc at once and returns its result; the event queue and the busy check of posted
// messages are bypassed.
intptr_t TControl::Perform(uint32_t msg, intptr_t wParam, intptr_t lParam) {
  TMessage m{msg, wParam, lParam, 0};
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage&) {}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}
void TControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}
void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
bool TControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  // Without a handler the wheel counts as not handled, and the widget passes it on to its parent.
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  return handled;
}
// The handler gets the key by reference and can set it to 0 to stop what the widget would do with
// it next.
void TControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TControl::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TControl::KeyPress(char16_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}
void TControl::SetAcceptTouch(bool accept) {
  FAcceptTouch = accept;
  FWidget->setAttribute(Qt::WA_AcceptTouchEvents, accept);
}
void TControl::TouchInput(const TTouchMessage& Message) {
  if (OnTouch) OnTouch(this, Message);
}
void TControl::Resize() {
  if (OnResize) OnResize(this);
}
void TControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TControl::BeginDrag(bool Immediate, int32_t Threshold) { DragManager::Begin(this, Immediate, Threshold); }
bool TControl::Dragging() const { return DragManager::Active() && DragManager::Source() == this; }
void TControl::DoStartDrag(TDragObject*& DragObject) {
  if (OnStartDrag) OnStartDrag(this, DragObject);
}
// A control without a handler refuses the drop. With one, acceptance starts as true and the
// handler has to turn it off.
void TControl::DragOver(TComponent* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  Accept = false;
  if (OnDragOver) {
    Accept = true;
    OnDragOver(this, Source, X, Y, State, Accept);
  }
}
void TControl::DragDrop(TComponent* Source, int32_t X, int32_t Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}
void TControl::DoEndDrag(TComponent* Target, int32_t X, int32_t Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

// ---------------------------------------------------------------- TCustomControl

TCustomControl::TCustomControl(TComponent* AOwner) : TControl(AOwner) {
  // The widget covers its whole area from the surface, so Qt need not erase the background first,
  // which would flicker.
  FWidget->setAttribute(Qt::WA_OpaquePaintEvent);
  FWidget->setAttribute(Qt::WA_NoSystemBackground);
}

TCustomControl::TCustomControl(TComponent* AOwner, TTopLevel t) : TControl(AOwner, t) {
  FWidget->setAttribute(Qt::WA_OpaquePaintEvent);
  FWidget->setAttribute(Qt::WA_NoSystemBackground);
}

TCustomControl::~TCustomControl() {
  BeginDestroy();
  // The canvas is bound to the surface image and has to let go before the members are destroyed.
  FCanvas.Unbind();
}

void TCustomControl::Paint() {
  FCanvas.Brush.Color = Color();
  FCanvas.Brush.Style = bsSolid;
  FCanvas.FillRect(ClientRect());
}

// Draws the control into FSurface at once, without touching the screen. The image is made anew,
// starting black, when the size has changed. Pen and brush start from their defaults on each
// paint, while the font keeps what was set before.
void TCustomControl::PaintToSurface() {
  if (FInPaint) return;  // a paint asking for a paint: ignore
  const int32_t w = Width(), h = Height();
  const bool fresh = !FSurface || FSurface->width() != w || FSurface->height() != h;
  if (fresh) {
    // A QImage with a side of 0 would be a null image that nothing can draw on, hence at least 1 x
    // 1.
    FSurface = std::make_unique<QImage>(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    FSurface->fill(Qt::black);
    FSurface->setDotsPerMeterX(3780);  // 96 dpi, as every canvas surface
    FSurface->setDotsPerMeterY(3780);
  }
  // Only the damaged part, when the surface holds the rest of the last paint.
  const bool partial = FDamagePartial && FPaintPending && !fresh;
  // Cleared before Paint, so an Invalidate made while painting marks a new paint instead of being
  // wiped out afterwards.
  FPaintPending = false;
  FDamagePartial = false;
  FRenderDeferred = false;
  FInPaint = true;
  Application.EnterPaint();
  FCanvas.BindImage(FSurface.get());
  FCanvas.Pen = TPen();
  FCanvas.Brush = TBrush();
  // Paint still runs in full; the clip keeps its drawing inside the damaged rectangle.
  if (partial) FCanvas.SetClipRect(FDamage);
  Paint();
  FCanvas.Unbind();
  Application.LeavePaint();
  FInPaint = false;
  // The window's shape depends on the pixels just drawn.
  if (auto* form = dynamic_cast<TForm*>(this)) form->ApplyTransparentKey();
}

void TCustomControl::RenderPending() {
  // Cleared first, so a change made during the paint can post the next render event.
  FRenderQueued = false;
  if (Destroying()) return;
  // A hidden control inside a window (on a page not shown, or in a window
  // not shown yet) is painted when it shows (paintEvent finds the paint
  // pending) or when its surface is read, not on every change meanwhile.
  if (!FWidget->isVisible() && !FWidget->isWindow()) {
    FRenderDeferred = true;
    return;
  }
  // Painted since it was asked for (a direct PaintToSurface): shown only.
  if (!FPaintPending && FSurface && FSurface->width() == Width() && FSurface->height() == Height()) {
    FWidget->update();
    return;
  }
  const bool partial = FDamagePartial && FPaintPending;
  // Copied beforehand, as PaintToSurface resets the damage flag and Paint may record new damage.
  const TRect damage = FDamage;
  PaintToSurface();
  if (partial) FWidget->update(QRect(damage.Left, damage.Top, damage.Width(), damage.Height()));
  else FWidget->update();
}

// Marks the whole surface. An InvalidateRect that follows before the paint does not narrow this
// down.
void TCustomControl::Invalidate() {
  FDamagePartial = false;
  FPaintPending = true;
  QueueRender();
}

void TCustomControl::InvalidateRect(const TRect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  if (!FPaintPending) {
    FDamage = r;
    FDamagePartial = true;
  } else if (FDamagePartial) {
    // Damage grows to one rectangle around both parts: (0, 0, 10, 10) and (20, 5, 30, 15) become
    // (0, 0, 30, 15). When a full paint is already pending neither branch applies and it stays
    // full.
    FDamage = TRect{std::min(FDamage.Left, r.Left), std::min(FDamage.Top, r.Top), std::max(FDamage.Right, r.Right),
                    std::max(FDamage.Bottom, r.Bottom)};
  }
  FPaintPending = true;
  QueueRender();
}

void TCustomControl::QueueRender() {
  // One event at a time is queued, so many changes in one handler end in a single paint.
  if (FRenderQueued || Destroying()) return;
  // Still hidden since a render was put off: its showing paints it anyway.
  if (FRenderDeferred && !FWidget->isVisible() && !FWidget->isWindow()) return;
  FRenderQueued = true;
  // Low priority lets events of normal priority that are already posted go first, so their changes
  // join the same paint.
  QCoreApplication::postEvent(FWidget, new QEvent(RenderEventType), Qt::LowEventPriority);
}

// Draws the whole control and shows it before returning, even when just a part was damaged.
void TCustomControl::Repaint() {
  if (FInPaint) return;
  FDamagePartial = false;
  PaintToSurface();
  if (FWidget->isVisible()) FWidget->repaint();
}

// The view points into FSurface and holds until a size change replaces the image. A paint put off
// while the control was hidden is made up for first; a control not painted yet gives an empty
// view.
TPixelView TCustomControl::SurfaceView() const {
  if (FRenderDeferred) const_cast<TCustomControl*>(this)->PaintToSurface();
  TPixelView v;
  if (!FSurface) return v;
  v.Bits = const_cast<uint8_t*>(FSurface->constBits());
  v.Width = FSurface->width();
  v.Height = FSurface->height();
  v.Stride = static_cast<int32_t>(FSurface->bytesPerLine());
  v.Format = TPixelViewFormat::pvBGRA32;
  v.RowOrder = TPixelRowOrder::roTopDown;
  return v;
}

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* AOwner) : TCustomControl(AOwner, TTopLevel{}) {
  FVisible = false;
  SetBounds(0, 0, 320, 240);
  Screen.AddForm(this);
}

TForm::~TForm() {
  BeginDestroy();
  Screen.RemoveForm(this);
  if (Application.MainForm == this) Application.MainForm = nullptr;
  if (FModalLoop) static_cast<QEventLoop*>(FModalLoop)->exit(0);
}

void TForm::SetParent(TControl* parent) {
  TControl::SetParent(parent);
  // A form with a parent is an ordinary child widget and one without is a window, so flags and
  // opacity are worked out again.
  ApplyWindowFlags();
  ApplyAlpha();
}

void TForm::SetWindowState(TWindowState state) {
  FWindowState = state;
  // An embedded form just remembers the state; it has no window to minimise.
  if (FParent) return;
  // Just the two bits handled here are replaced; other window states, such as full screen, stay.
  Qt::WindowStates s = FWidget->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == wsMinimized) s |= Qt::WindowMinimized;
  if (state == wsMaximized) s |= Qt::WindowMaximized;
  FWidget->setWindowState(s);
}

void TForm::SetAlphaBlend(bool on) {
  FAlphaBlend = on;
  ApplyAlpha();
}

void TForm::SetAlphaBlendValue(uint8_t value) {
  FAlphaBlendValue = value;
  ApplyAlpha();
}

// Window opacity works for windows alone, so an embedded form uses a graphics effect instead. A
// value of 128 gives 128 / 255, about 0.5; full opacity removes the effect. A form that became a
// window again drops the effect it had while embedded.
void TForm::ApplyAlpha() {
  const qreal opacity = FAlphaBlend ? FAlphaBlendValue / 255.0 : 1.0;
  if (FParent) {
    FWidget->setWindowOpacity(1.0);
    if (opacity >= 1.0) {
      FWidget->setGraphicsEffect(nullptr);
    } else {
      auto* e = qobject_cast<QGraphicsOpacityEffect*>(FWidget->graphicsEffect());
      if (!e) {
        e = new QGraphicsOpacityEffect(FWidget);
        FWidget->setGraphicsEffect(e);
      }
      e->setOpacity(opacity);
    }
    return;
  }
  FWidget->setGraphicsEffect(nullptr);
  FWidget->setWindowOpacity(opacity);
}

void TForm::SetTransparentColor(bool on) {
  if (on == FTransparentColor) return;
  FTransparentColor = on;
  FWidget->setAttribute(Qt::WA_TranslucentBackground, on);
  if (on) {
    // An opaque widget promises to cover its pixels, which a window with see-through parts does
    // not. Switching back restores what the constructor set and removes the shape.
    FWidget->setAttribute(Qt::WA_OpaquePaintEvent, false);
  } else {
    FWidget->setAttribute(Qt::WA_OpaquePaintEvent);
    FWidget->setAttribute(Qt::WA_NoSystemBackground);
    FWidget->clearMask();
  }
  Invalidate();
}

void TForm::SetTransparentColorValue(TColor color) {
  FTransparentColorValue = color;
  Invalidate();
}

void TForm::ApplyTransparentKey() {
  if (!FTransparentColor || FParent || !FSurface) return;
  // The shape as well as the alpha: without a compositor the alpha alone
  // would show black.
  const TColor key = ColorToRGB(FTransparentColorValue);
  const QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key)) & 0xFFFFFFu;
  // Collects the stretches of each row that are not in the key colour. A row of key, A, A, key, B
  // gives one run at x 1 of width 2 and one at x 4 of width 1. Masking with 0xFFFFFF leaves out
  // the unused top byte of the surface format.
  std::vector<QRect> runs;
  for (int y = 0; y < FSurface->height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(FSurface->constScanLine(y));
    for (int x = 0; x < FSurface->width();) {
      if ((row[x] & 0xFFFFFFu) == keyRgb) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < FSurface->width() && (row[x] & 0xFFFFFFu) != keyRgb) ++x;
      runs.emplace_back(from, y, x - from, 1);
    }
  }
  QRegion shape;
  // setRects wants rectangles that do not overlap or touch within a row, sorted by y and then x;
  // the scan above yields them in that form.
  shape.setRects(runs.data(), static_cast<int>(runs.size()));
  FWidget->setMask(shape);
}

void TForm::SetInputTransparent(bool on) {
  if (on == FInputTransparent) return;
  FInputTransparent = on;
  FWidget->setAttribute(Qt::WA_ShowWithoutActivating, on);
  // The attributes steer Qt's own handling; the flags set next tell the window system to let input
  // through.
  FWidget->setAttribute(Qt::WA_TransparentForMouseEvents, on);
  ApplyWindowFlags();
}

void TForm::StartSystemMove() {
  if (FParent) return;
  if (QWindow* w = FWidget->windowHandle()) w->startSystemMove();
}

void TForm::SetConstraints(const TSizeConstraints& c) {
  FConstraints = {std::max(0, c.MinWidth), std::max(0, c.MinHeight)};
  FWidget->setMinimumSize(FConstraints.MinWidth, FConstraints.MinHeight);
  // The current size is passed on unchanged and SetBounds raises it: with a minimum of 400 x 0, a
  // 320 x 240 form becomes 400 x 240.
  if (FWidth < FConstraints.MinWidth || FHeight < FConstraints.MinHeight) SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TForm::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  TCustomControl::SetBounds(left, top, std::max(width, FConstraints.MinWidth),
                            std::max(height, FConstraints.MinHeight));
}

// Works out the window flags from border style, form style, modal host and input transparency. Qt
// hides a widget whose flags change, so title, place, size and visibility are set again from the
// form's fields. Call it after changing one of those settings.
void TForm::ApplyWindowFlags() {
  if (FParent) {
    FWidget->setWindowFlags(Qt::Widget);
    FWidget->setGeometry(FLeft, FTop, FWidth, FHeight);
    FWidget->setVisible(FVisible);
    return;
  }
  Qt::WindowFlags f = Qt::Window;
  if (FBorderStyle == bsNoneBorder) f |= Qt::FramelessWindowHint;
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) f |= Qt::Tool;
  if (FBorderStyle == bsDialog || FStackHost) f |= Qt::Dialog;
  if (FFormStyle == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
  if (FInputTransparent) f |= Qt::Tool | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
  // Read before setWindowFlags, which hides the window.
  const bool wasVisible = FWidget->isVisible();
  FWidget->setWindowFlags(f);
  FWidget->setWindowTitle(QString::fromUtf8(FCaption.c_str()));
  FWidget->move(FLeft, FTop);
  FWidget->resize(FWidth, FHeight);
  if (wasVisible) FWidget->show();
}

void TForm::SetVisible(bool visible) {
  FVisible = visible;
  if (FParent) {
    FWidget->setVisible(visible);
    if (FAlign != alNone) FParent->AlignControls();
    return;
  }
  if (visible) {
    FWidget->show();
    Invalidate();
  } else {
    FWidget->hide();
  }
}

void TForm::SetCaption(const std::string& caption) {
  FCaption = caption;
  FWidget->setWindowTitle(QString::fromUtf8(caption.c_str()));
}

void TForm::SetBorderStyle(TBorderStyle style) {
  FBorderStyle = style;
  ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle style) {
  FFormStyle = style;
  ApplyWindowFlags();
}

void TForm::SetWindowRegion(const std::vector<TRect>& rects) {
  // An empty list means no region at all: the full window is shown again.
  if (rects.empty()) {
    FWidget->clearMask();
    return;
  }
  QRegion region;
  for (const TRect& r : rects) region += QRect(r.Left, r.Top, r.Width(), r.Height());
  FWidget->setMask(region);
}

void TForm::SetModalResult(TModalResult result) {
  FModalResult = result;
  // Before the loop runs there is nothing to end, and ShowModal finds the stored result instead.
  if (result != mrNone && FModalLoop) static_cast<QEventLoop*>(FModalLoop)->exit(0);
}

// Shows the form and runs a nested event loop until SetModalResult ends it, then hides the form
// and restores flags and focus. A second call while the form is already modal returns mrCancel at
// once.
TModalResult TForm::ShowModal() {
  if (FModal) return mrCancel;
  FModalResult = mrNone;
  FModal = true;
  // Opened from a modal window, the form is that window's transient: the
  // window manager keeps it above the window it blocks (a dialog without one
  // may be stacked below it, out of reach).
  QWindow* host = QGuiApplication::modalWindow();
  if (host && (!host->isVisible() || host == FWidget->windowHandle())) host = nullptr;
  // A guarded pointer, since that window may be deleted while the loop runs.
  QPointer<QWidget> back = QApplication::activeWindow();
  if (host && !FParent) {
    FStackHost = host;
    ApplyWindowFlags();
    // Asking for the id creates the native window, and ApplyStackHost needs that window handle.
    FWidget->winId();
    ApplyStackHost();
  }
  // Has to come before the form is shown, because Qt does not apply a changed modality to a
  // visible window.
  FWidget->setWindowModality(Qt::ApplicationModal);
  SetVisible(true);
  if (!FParent) FWidget->activateWindow();
  QEventLoop loop;
  FModalLoop = &loop;
  // OnShow may already have set a result while there was no loop to end; entering the loop then
  // would wait for a second one.
  if (FModalResult == mrNone) loop.exec(QEventLoop::DialogExec);
  FModalLoop = nullptr;
  FModal = false;
  FWidget->setWindowModality(Qt::NonModal);
  SetVisible(false);
  if (FStackHost) {
    FStackHost = nullptr;
    // With the host cleared this removes the transient parent, and the next call drops the dialog
    // flag that came with it.
    ApplyStackHost();
    ApplyWindowFlags();
  }
  // The input goes back to the window that had it.
  if (back && back->isVisible() && back != FWidget) back->activateWindow();
  // A loop that ended without a result counts as cancelled.
  return FModalResult == mrNone ? mrCancel : FModalResult;
}

void TForm::ApplyStackHost() {
  QWindow* w = FWidget->windowHandle();
  if (!w) return;
  // The host may have gone meanwhile; a window is never its own transient.
  QWindow* host = FStackHost && FStackHost != w && QGuiApplication::allWindows().contains(FStackHost) ? FStackHost
                                                                                                        : nullptr;
  if (w->transientParent() != host) w->setTransientParent(host);
}

// Asks OnCloseQuery, then OnClose; a refusal by the first or caNone from the second keeps the form
// open. On true, hiding the window is left to the caller, to Qt after an accepted close event, or
// to ShowModal.
bool TForm::CloseQueryAndClose() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return false;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return false;
  // A modal form closes by ending its loop, and the result a handler has set is kept. The hide and
  // free actions are not used here.
  if (FModal) {
    if (FModalResult == mrNone) SetModalResult(mrCancel);
    return true;
  }
  FVisible = false;
  if (action == caFree) {
    // Freed after the close handler returns, unless its owner freed it first.
    QPointer<QWidget> alive(FWidget);
    Application.PostCall(nullptr, [alive, self = this]() {
      if (alive) delete self;
    });
  }
  return true;
}

void TForm::Close() {
  if (CloseQueryAndClose()) {
    FWidget->hide();
    if (Application.MainForm == this) Application.Terminate();
  }
}

void TForm::Activate() {
  FWidget->activateWindow();
  FWidget->raise();
}

bool TForm::Active() const { return FWidget->isActiveWindow(); }

void TForm::SelectNext(TControl* current, bool forward) {
  // Focus order: TabStop controls in tree order (creation order per parent).
  std::vector<TControl*> order;
  std::function<void(TControl*)> walk = [&](TControl* c) {
    for (TControl* child : c->FControls) {
      // Controls that cannot take the focus are left out, but their children are still visited.
      if (child->FTabStop && child->CanFocus()) order.push_back(child);
      walk(child);
    }
  };
  walk(this);
  if (order.empty()) return;
  auto it = std::find(order.begin(), order.end(), current);
  size_t i = 0;
  // A control that is not in the list starts at the first entry going forward and at the last
  // going back.
  if (it == order.end())
    i = forward ? 0 : order.size() - 1;
  else {
    const size_t at = static_cast<size_t>(it - order.begin());
    // Wraps at both ends: of 3 controls, 2 goes forward to (2 + 1) % 3 = 0, and 0 goes back to (0
    // + 3 - 1) % 3 = 2. Adding the size first keeps the unsigned value from going below zero.
    i = forward ? (at + 1) % order.size() : (at + order.size() - 1) % order.size();
  }
  order[i]->SetFocus();
}

namespace {
// Draws the surfaces of the whole subtree at once, hidden controls included, so paints still
// waiting in the queue are in the picture.
void RenderTree(TControl* c) {
  if (auto* cc = dynamic_cast<TCustomControl*>(c)) cc->PaintToSurface();
  for (int i = 0; i < c->ControlCount(); ++i) RenderTree(c->Controls(i));
}
}  // namespace

// Draws the subtree, lets Qt grab it from the widgets, and copies the result into a packed buffer.
// The size comes from the grabbed image, which on a scaled display can be larger than the control.
TControl::TGrabbedPicture TControl::GrabPicture() {
  TGrabbedPicture out;
  RenderTree(this);
  const QImage img = FWidget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  out.Width = img.width();
  out.Height = img.height();
  // Rows follow each other without padding: with a width of 10 a row takes 40 bytes, and pixel (3,
  // 2) starts at (2 * 10 + 3) * 4 = 92. Copying by rows leaves out what padding the image may
  // have.
  out.Pixels.resize(static_cast<size_t>(out.Width) * out.Height * 4);
  for (int y = 0; y < out.Height; ++y)
    std::memcpy(out.Pixels.data() + static_cast<size_t>(y) * out.Width * 4, img.constScanLine(y),
                static_cast<size_t>(out.Width) * 4);
  return out;
}
