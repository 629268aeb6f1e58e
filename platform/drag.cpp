/*
 * Runs one drag at a time on a single shared state. Begin either starts the drag or leaves it
 * pending until MoveTo sees the pointer travel far enough from the point given to NotePress.
 * MoveTo then tracks the control under the pointer and sends it enter, move and leave calls, and
 * Drop or Cancel tells the source the outcome before Finish clears the state. Handlers called on
 * the way may end the drag themselves, so the state is checked again after several of these calls.
 */
#include "platform/drag.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/application.h"
#include "platform/controls.h"

namespace {

struct TDragRun {
  TControl* Source = nullptr;
  bool Pending = false;
  bool Active = false;
  int32_t Threshold = 5;
  TPoint PressPos;
  TDragObject* Object = nullptr;
  // Set only for the fallback object made in Start; one supplied by DoStartDrag is not deleted
  // here.
  bool OwnObject = false;
  TControl* Target = nullptr;
  bool Accepted = false;
  std::unique_ptr<QLabel> ImageWindow;
  TPoint HotSpot;
  bool ImageHidden = false;
  TPoint LastPos;
  std::function<TControl*(TPoint)> ControlAtFn;
};

TDragRun& S() {
  static TDragRun state;
  return state;
}

TComponent* SourceOf(TDragObject* o) { return o ? o->Source() : nullptr; }

void ShowImage(TPoint screen) {
  TDragRun& s = S();
  if (!s.ImageWindow) return;
  // Kept so that SetDragImageVisible can show the picture again without a new pointer position.
  s.LastPos = screen;
  const bool show = s.Target && s.Target->DisplayDragImage && !s.ImageHidden;
  s.ImageWindow->setVisible(show);
  // With the pointer at (100, 80) and a hot spot of (10, 5), the window goes to (90, 75).
  s.ImageWindow->move(screen.X - s.HotSpot.X, screen.Y - s.HotSpot.Y);
}

// Sends no events, so callers must make their DoEndDrag call first, while Source is still set.
void Finish() {
  TDragRun& s = S();
  if (s.OwnObject) delete s.Object;
  s.Object = nullptr;
  s.OwnObject = false;
  s.Source = nullptr;
  s.Target = nullptr;
  s.Accepted = false;
  s.Pending = false;
  s.Active = false;
  s.ImageWindow.reset();
  s.ImageHidden = false;
  Screen.SetCursor(crDefault);
}

void Start() {
  TDragRun& s = S();
  s.Pending = false;
  // Set before DoStartDrag runs, so a Begin call from the handler is ignored and a Cancel call
  // takes effect.
  s.Active = true;
  TDragObject* obj = nullptr;
  TControl* source = s.Source;
  source->DoStartDrag(obj);
  if (S().Source != source) return;  // cancelled from OnStartDrag
  if (!obj) {
    obj = new TDragControlObject(source);
    s.OwnObject = true;
  }
  s.Object = obj;
  TPixelView picture;
  TPoint hot;
  if (obj->GetDragImage(picture, hot) && !picture.Empty()) {
    QImage img(picture.Width, picture.Height, QImage::Format_ARGB32);
    // The 24-bit case reads blue, green, red and adds full alpha: bytes 10 20 30 (hex) become
    // 0xFF302010.
    for (int32_t y = 0; y < picture.Height; ++y) {
      const uint8_t* src = picture.Row(y);
      auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y));
      // Views promise no alignment: 32-bit pixels are read byte-wise.
      if (picture.Format == TPixelViewFormat::pvBGRA32)
        std::memcpy(dst, src, size_t(picture.Width) * 4);
      else
        for (int32_t x = 0; x < picture.Width; ++x)
          dst[x] = 0xFF000000u | (uint32_t(src[x * 3 + 2]) << 16) | (uint32_t(src[x * 3 + 1]) << 8) | src[x * 3];
    }
    s.ImageWindow = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    s.ImageWindow->setAttribute(Qt::WA_TransparentForMouseEvents);
    s.ImageWindow->setAttribute(Qt::WA_TranslucentBackground);
    s.ImageWindow->setPixmap(QPixmap::fromImage(img));
    s.ImageWindow->resize(img.size());
    s.HotSpot = hot;
  }
  Screen.SetCursor(crNoDrop);
}

}  // namespace

bool TDragObject::GetDragImage(TPixelView&, TPoint&) { return false; }

void DragManager::SetDragImageVisible(bool visible) {
  S().ImageHidden = !visible;
  ShowImage(S().LastPos);
}

bool DragManager::DragImageVisible() { return !S().ImageHidden && S().ImageWindow && S().ImageWindow->isVisible(); }

TComponent* TDragObject::Source() {
  if (TControl* c = Control()) return c;
  return this;
}

namespace DragManager {

void Begin(TControl* source, bool immediate, int32_t threshold) {
  // A running drag refuses a new one, but a pending one is simply replaced by the new source and
  // threshold.
  if (!source || S().Active) return;
  TDragRun& s = S();
  s.Source = source;
  s.Threshold = threshold < 0 ? 5 : threshold;
  if (immediate)
    Start();
  else
    s.Pending = true;
}

void NotePress(TPoint screen) { S().PressPos = screen; }
bool Pending() { return S().Pending; }
bool Active() { return S().Active; }
TControl* Source() { return S().Source; }
TDragObject* Object() { return S().Object; }
TControl* CurrentTarget() { return S().Target; }
bool Accepted() { return S().Accepted; }

void MoveTo(TPoint screen) {
  TDragRun& s = S();
  if (s.Pending) {
    // Either axis is enough: with a threshold of 5, an offset of (4, 4) keeps waiting and (5, 0)
    // starts.
    if (std::abs(screen.X - s.PressPos.X) < s.Threshold && std::abs(screen.Y - s.PressPos.Y) < s.Threshold) return;
    Start();
  }
  if (!s.Active || !s.Object) return;
  s.Object->DragPos = screen;
  TControl* target = ControlAt(screen);
  TComponent* src = SourceOf(s.Object);
  if (target != s.Target) {
    // The old target hears of the leave before the new one hears of the enter; its answer is
    // discarded.
    if (s.Target) {
      bool dummy = false;
      const TPoint p = s.Target->ScreenToClient(screen);
      s.Target->DragOver(src, p.X, p.Y, dsDragLeave, dummy);
    }
    s.Target = target;
    // Acceptance does not carry over to a new target, which has to grant it in its own DragOver.
    s.Accepted = false;
    if (target) {
      const TPoint p = target->ScreenToClient(screen);
      target->DragOver(src, p.X, p.Y, dsDragEnter, s.Accepted);
    }
  } else if (target) {
    const TPoint p = target->ScreenToClient(screen);
    target->DragOver(src, p.X, p.Y, dsDragMove, s.Accepted);
  }
  // A DragOver handler may have cancelled the drag, and Finish has then cleared the object used
  // below.
  if (!S().Active) return;
  s.Object->DragTarget = s.Target;
  Screen.SetCursor(s.Accepted ? crDrag : crNoDrop);
  ShowImage(screen);
}

void Drop(TPoint screen) {
  TDragRun& s = S();
  // The pointer never passed the threshold, so no drag events were sent and none are due now.
  if (s.Pending) {
    Finish();
    return;
  }
  if (!s.Active) return;
  // One last move brings the target and its acceptance up to date for the release point.
  MoveTo(screen);
  if (!S().Active) return;
  TControl* source = s.Source;
  // A target that refused counts as none: it gets no DragDrop, and the source is told null and (0,
  // 0).
  TControl* target = s.Accepted ? s.Target : nullptr;
  TComponent* src = SourceOf(s.Object);
  TPoint p{0, 0};
  if (target) {
    p = target->ScreenToClient(screen);
    target->DragDrop(src, p.X, p.Y);
  }
  // DragDrop may have destroyed the source or ended the drag, so the saved pointer is used only if
  // it is still current.
  if (S().Source == source && source) source->DoEndDrag(target, p.X, p.Y);
  Finish();
}

void Cancel() {
  TDragRun& s = S();
  if (s.Pending) {
    Finish();
    return;
  }
  if (!s.Active) return;
  // Marked before the calls below, so their handlers can already tell a cancel from a drop.
  if (s.Object) s.Object->Cancelled = true;
  if (s.Target) {
    bool dummy = false;
    s.Target->DragOver(SourceOf(s.Object), -1, -1, dsDragLeave, dummy);
  }
  TControl* source = s.Source;
  if (source) source->DoEndDrag(nullptr, 0, 0);
  Finish();
}

void ControlDestroyed(TControl* control) {
  TDragRun& s = S();
  // Losing the target leaves the drag running, and the next MoveTo looks for another; losing the
  // source ends it without DoEndDrag.
  if (s.Target == control) {
    s.Target = nullptr;
    s.Accepted = false;
  }
  if (s.Source == control) {
    s.Source = nullptr;
    Finish();
  }
}

void SetControlAtFunction(std::function<TControl*(TPoint)> fn) { S().ControlAtFn = std::move(fn); }

TControl* ControlAt(TPoint screen) {
  if (S().ControlAtFn) return S().ControlAtFn(screen);
  const QPoint gp(screen.X, screen.Y);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    // The picture window follows the pointer and would otherwise be found in place of the control
    // beneath it.
    if (!top->isVisible() || top == S().ImageWindow.get() || !top->geometry().contains(gp)) continue;
    QWidget* w = top->childAt(top->mapFromGlobal(gp));
    // Over bare window area childAt gives null, so the window itself is looked up; one without a
    // control passes the search on.
    if (TControl* c = TControl::FromWidget(w ? w : top)) return c;
  }
  return nullptr;
}

}  // namespace DragManager
