// The steps of the customer walk: each one real input through the window
// system on the top-level windows (QTest presses, moves and releases, keys,
// the wheel, the window system's close), picked by weight.
#include "tests/app/walk_checks.h"
#include "tests/app/walk_faults.h"

#include "app/editor/window.h"
#include "app/main_window.h"
#include "app/dialogs/color_picker.h"
#include "app/tools/long_leg_dialog.h"
#include "app/tools/photo_picker.h"
#include "app/tools/remove_bg_dialog.h"
#include "app/tools/tool_dialog.h"
#include "app/tools/trim_dialog.h"
#include "app/tools/work_view.h"
#include "app/tools/trim_box_dialog.h"
#include "controls/btn.h"
#include "controls/flat_combo_box.h"
#include "controls/img_list.h"
#include "controls/obj_panel.h"
#include "controls/picker_color.h"
#include "controls/scroll_bar_ex.h"
#include "controls/trace_bar.h"
#include "document/doc_ops.h"
#include "document/page_view.h"
#include "editor/obj_layer_list.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "photos/photo_browser.h"
#include "platform/application.h"
#include "platform/edit.h"
#include "platform/memo.h"
#include "platform/message_box.h"
#include "platform/notebook.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

namespace walk {

namespace {

TForm_Editor& E() { return *Form_Editor; }
TObjViewer& OV() { return *Form_Editor->OV; }
// CurPage is read at each call, so the result names another record once a step has turned the
// page; don't keep the reference across input.
TPxPageRec& Page() { return PxDoc->Pages[PxDoc->CurPage]; }

// Handling one event can post the next, so a single pass would leave work behind. The count is
// fixed, so a control that keeps posting events cannot hold the walk here.
void Settle() {
  for (int i = 0; i < 10; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// Runs the event loop until done() holds and returns true, or returns false after about ms
// milliseconds. done() is tested first, so a condition that already holds costs no wait. Many
// callers ignore the result and simply go on after the time limit.
bool PumpFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    Application.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The top-level window of a control and the control's point p in it.
QWindow* WindowOf(TControl& c) { return c.Widget()->window()->windowHandle(); }
// QTest sends its events to a QWindow in that window's coordinates, while the steps reckon in a
// control's client area; this maps from one to the other.
QPoint At(TControl& c, TPoint p) {
  QWidget* w = c.Widget();
  return w->mapTo(w->window(), QPoint(p.X, p.Y));
}
TPoint Middle(const TControl& c) { return TPoint{c.Width() / 2, c.Height() / 2}; }
// A button is asked through TBtn's own Enabled(), another control through TControl's.
bool Shown(TControl& c) {
  auto* b = dynamic_cast<TBtn*>(&c);
  return c.Widget()->isVisible() && (b ? b->Enabled() : c.Enabled());
}

// p is in the control's client area. The events are worked off before returning, so a caller can
// read the new state on its next line.
void Click(TControl& c, TPoint p) {
  QTest::mouseClick(WindowOf(c), Qt::LeftButton, Qt::NoModifier, At(c, p));
  Settle();
}
void Click(TControl& c) { Click(c, Middle(c)); }
// The key goes to the window, which passes it to the widget that has the focus, so callers click
// the wanted control first.
void Key(QWindow* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(w, key, mods);
  Settle();
}
// Each character as its key with its text, as a keyboard sends it.
void Type(QWindow* w, const QString& text) {
  for (QChar ch : text) {
    // Qt's key codes for letters, digits and the space equal the upper-case ASCII codes: 's' is
    // sent as 0x53, Key_S, with the text "s". A Korean syllable has no such code and goes out as
    // Key_unknown, with its text alone.
    const char a = ch.unicode() < 128 ? char(ch.toUpper().unicode()) : 0;
    const Qt::Key key = a ? Qt::Key(a) : Qt::Key_unknown;
    QTest::sendKeyEvent(QTest::Click, w, key, QString(ch), Qt::NoModifier);
  }
  Settle();
}
// Press at from, a few small moves, then on in steps to to, release: the
// way a hand drags, past every drag distance.
void Drag(TControl& c, TPoint from, TControl& target, TPoint to) {
  // Press, moves and release all go to the window of c, while the end point is reckoned in the
  // window of target, so both controls must lie in the same top-level window.
  QWindow* w = WindowOf(c);
  const QPoint a = At(c, from), b = At(target, to);
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, a);
  for (int i = 1; i <= 3; ++i) QTest::mouseMove(w, a + QPoint(2 * i, i));
  // The ten steps start where the three small moves ended. From a = (100, 100) those reach (102,
  // 101), (104, 102) and (106, 103); the tenth step then lands exactly on b.
  const QPoint s = a + QPoint(6, 3);
  for (int i = 1; i <= 10; ++i) QTest::mouseMove(w, s + (b - s) * i / 10);
  // The moves are worked off before the release, so the target has seen the drag arrive when the
  // button goes up.
  Settle();
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, b);
  Settle();
}
// Qt counts a wheel notch as 120 units, so notches = 1 sends +120 (up) and -1 sends -120 (down).
// The event enters through the window system interface, which queues it; the flush delivers it.
void Wheel(TControl& c, TPoint p, int notches) {
  QWindow* w = WindowOf(c);
  const QPoint local = At(c, p);
  QWindowSystemInterface::handleWheelEvent(w, QPointF(local), QPointF(w->mapToGlobal(local)), QPoint(),
                                           QPoint(0, 120 * notches));
  QWindowSystemInterface::flushWindowSystemEvents();
  Settle();
}

// Without a window manager nobody activates a window when the active one
// goes (offscreen, a hidden window even stays the active one): this does
// what a window manager does for the window w.
void AsWindowManager(QWindow* w) {
  // Nothing is done while the active window is still visible, so a window that rightly has the
  // focus does not lose it. A null w is accepted and ignored.
  QWindow* active = QGuiApplication::focusWindow();
  if ((active && active->isVisible()) || !w) return;
  w->requestActivate();
  PumpFor([&] { return QGuiApplication::focusWindow() == w; }, 2000);
}

// The label of a window in a failure text: the caption of a form if it has one, else the control's
// name, else "a window"; null gives "none".
std::string Name(const QWidget* w) {
  if (!w) return "none";
  if (TControl* c = TControl::FromWidget(w)) {
    if (auto* f = dynamic_cast<TForm*>(c); f && !f->Caption().empty()) return "\"" + f->Caption() + "\"";
    if (!c->Name().empty()) return c->Name();
  }
  return "a window";
}

TRect PageViewRect() {
  return TRect{int32_t(PxView.PageRect.Left), int32_t(PxView.PageRect.Top), int32_t(PxView.PageRect.Right),
               int32_t(PxView.PageRect.Bottom)};
}
// Cuts a rectangle to the viewer's client area. One that lies wholly outside comes back with Right
// below Left or Bottom below Top, which PointOn tests for and which makes the loops of EmptyPlace
// run zero times.
TRect Clip(TRect r) {
  return TRect{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, OV().Width() - 1),
               std::min(r.Bottom, OV().Height() - 1)};
}

// Asks the hit test with the current view and page, so steps choose their points by what lies on
// top there. Sel.iObj is the object's index, and below 0 where no object is hit.
TPxHitInfo HitAt(TPoint p) {
  TPxHitInfo hit{};
  HitTest(TFPoint{float(p.X), float(p.Y)}, PxView, Page(), hit, 0);
  return hit;
}

// A view point that hits object o (its middle when nothing covers it).
bool PointOn(int32_t o, TPoint& at) {
  // Just the part in view counts: an object scrolled out or wholly covered gives false, and at is
  // then left alone.
  const TRect r = Clip(ObjPolyViewRect(PxView, Page(), o));
  if (r.Right <= r.Left || r.Bottom <= r.Top) return false;
  const TPoint mid{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  if (HitAt(mid).Sel.iObj == o) {
    at = mid;
    return true;
  }
  // About twelve probes across the shorter side, but at least 3 pixels apart: an object of 240 x
  // 120 is probed every 10 pixels, one of 24 x 24 every 3.
  const int32_t step = std::max(3, std::min(r.Right - r.Left, r.Bottom - r.Top) / 12);
  for (int32_t y = r.Top + step; y < r.Bottom; y += step)
    for (int32_t x = r.Left + step; x < r.Right; x += step)
      if (HitAt(TPoint{x, y}).Sel.iObj == o) {
        at = TPoint{x, y};
        return true;
      }
  return false;
}

// A point of the page that hits no object.
bool EmptyPlace(TPoint& at, std::mt19937& rng) {
  // Gathers the free points of a 9-pixel grid, 6 pixels in from the edge of the visible page, and
  // draws one with the walk's generator, so the same seed draws the same point on the same page.
  const TRect r = Clip(PageViewRect());
  std::vector<TPoint> found;
  for (int32_t y = r.Top + 6; y < r.Bottom - 6; y += 9)
    for (int32_t x = r.Left + 6; x < r.Right - 6; x += 9)
      if (HitAt(TPoint{x, y}).Sel.iObj < 0) found.push_back(TPoint{x, y});
  if (found.empty()) return false;
  at = found[std::uniform_int_distribution<size_t>(0, found.size() - 1)(rng)];
  return true;
}

// The cell of entry index (1-based) of any browser, in its client area.
bool BrowserCellOf(TPhoto_Browser& b, int32_t index, TPoint& at) {
  // Probes the visible cells on a 6-pixel grid. HitTest takes positions in the scrolled content,
  // hence the scroll position added to y, while the point handed back is in the client area, 4
  // pixels further in than the first hit. An entry scrolled out of view gives false.
  for (int32_t y = 4; y < b.Height() - 4; y += 6)
    for (int32_t x = 4; x < b.Width() - 4; x += 6) {
      uint8_t kind = 0;
      if (b.HitTest(TPoint{x, y + b.GridScroll().ScrollPos}, kind) == index && kind == 1) {
        at = TPoint{x + 4, y + 4};
        return true;
      }
    }
  return false;
}

// The cell of the editor's photo panel's entry index.
bool BrowserCell(int32_t index, TPoint& at) { return BrowserCellOf(*E().BrowserAll, index, at); }

std::string Str(const char* what, int32_t value) { return std::string(what) + std::to_string(value); }


// The middle of the strip entry of page in the strip's client area.
bool StripPoint(int32_t page, TPoint& at) {
  // The boxes are in the strip's scrolled content. With a box from 300 to 400, a scroll of 200 and
  // an OffsetXY of 4, X is 350 - 200 + 4 = 154. A middle outside the strip's width gives false, so
  // the step is dropped and nothing else gets the click; at may have been written by then.
  TObjPreviews& s = *E().Previews;
  for (const TPvPage& p : s.Pages())
    if (p.Index == page && p.Box.Right > p.Box.Left) {
      at = TPoint{(p.Box.Left + p.Box.Right) / 2 - s.Scroll() + s.OffsetXY, (p.Box.Top + p.Box.Bottom) / 2 + s.OffsetXY};
      return at.X > 2 && at.X < s.Width() - 2;
    }
  return false;
}

// The first picture of a palette, in its client area.
bool PaletteItem(TImgList& list, TPoint& at) {
  // Stops at the first entry that qualifies: when its middle is scrolled out of view the result is
  // false and no later entry is tried.
  const int32_t top = list.View().ScrollTop;
  for (TImg_Data* d = list.FirstItem(); d; d = d->Next)
    if (d->Kind == 1 && d->X > -1000 && !d->Bitmap.Empty()) {
      at = TPoint{d->X + d->Bitmap.Width() / 2, d->Y - top + d->Bitmap.Height() / 2};
      return at.Y > 0 && at.Y < list.Height();
    }
  return false;
}

// The zoom slider's first point of part (TTraceBarBase::HitTest).
bool SliderPoint(int32_t part, TPoint& at) {
  // Goes column by column from the left, so the answer is the topmost pixel of the leftmost column
  // of that part. The zoom step asks for part 2, the bar, and part 4, the fit button.
  TTraceBarBase& t = *OV().ZoomTrace;
  for (int32_t x = 0; x < t.Width(); ++x)
    for (int32_t y = 0; y < t.Height(); ++y)
      if (t.HitTest(x, y) == part) {
        at = TPoint{x, y};
        return true;
      }
  return false;
}

// n counts the menu buttons from 1, the notebook pages count from 0. Two menus can share a
// notebook page (2 and 6 both use page 1), so the page alone does not tell which menu is open and
// the button's state is tested too. An open menu gets no click.
void ShowMenu(int n, int notebookPage) {
  TBtn* b = E().MenuButtons[size_t(n - 1)];
  if (E().NB_Property->PageIndex() != notebookPage || b->AB_BtnInx() != 3) Click(*b);
}

// Gives indexes into the current page, good until objects are added, removed or reordered or the
// page is turned. Hidden objects are left out even when take accepts them.
std::vector<int32_t> ObjectsWhere(const std::function<bool(const TPxObjRec&)>& take) {
  std::vector<int32_t> out;
  for (int32_t o = 0; o < PageObjCount(Page()); ++o)
    if (take(Page().Objs[o]) && Page().Objs[o].Visible) out.push_back(o);
  return out;
}

std::string KeyName(Qt::Key key) {
  switch (key) {
    case Qt::Key_Left: return "Left";
    case Qt::Key_Right: return "Right";
    case Qt::Key_Up: return "Up";
    case Qt::Key_Down: return "Down";
    case Qt::Key_Home: return "Home";
    case Qt::Key_End: return "End";
    default: return std::to_string(int(key));
  }
}

// Tells a frame that can hold a photo from other objects. Whether it is filled is a separate
// question, answered by PiPs[0].ImgID, which is -1 while empty.
bool IsPlace(const TPxObjRec& o) { return o.Include_Imgs && (IsPolyAttr(o.Attr) || o.Attr == paIDPhoto); }

}  // namespace

// The length of one unit in millimetres. A pixel depends on dpi: at 75 it is 25.4 / 75, about
// 0.339 mm. A value that is none of cm, inch or mm is taken as pixels.
double MillimetresPer(uint8_t u, double dpi) {
  switch (u) {
    case unCm: return 10.0;
    case unInch: return 25.4;
    case unmm: return 1.0;
    default: return 25.4 / dpi;
  }
}

// Rewrites the lengths of a page in other units while their physical size stays. The page, its
// margins, each object and each picture slot carry a unit of their own, so each gets a factor from
// its own old unit. In each case the factor is taken before the unit field is overwritten; the
// other way round it would come out as 1.
void SetPageUnits(TPxPageRec& page, uint8_t pageUnit, const std::function<uint8_t(int32_t)>& unitOf) {
  constexpr double viewDpi = 75.0;
  const auto factor = [](uint8_t from, uint8_t to) {
    // Multiplies a length in from to give it in to: 20 cm to mm is 10 / 1, so 200; 50.8 mm to
    // inches is 1 / 25.4, so 2.
    return float(MillimetresPer(from, viewDpi) / MillimetresPer(to, viewDpi));
  };
  const auto point = [](TFPoint p, float f) { return TFPoint{p.X * f, p.Y * f}; };
  const auto quad = [&](TFQuad q, float f) {
    for (TFPoint& p : q.P) p = point(p, f);
    return q;
  };
  const float pf = factor(page.Dim.Unit, pageUnit);
  page.Dim.Width = page.Dim.Width * pf;
  page.Dim.Height = page.Dim.Height * pf;
  // The pixel factors above assume 75 dpi, so a page turned into pixels has to carry that
  // resolution as well.
  if (pageUnit == unPix) page.Dim.Dpi = float(viewDpi);
  page.Dim.Unit = TUnit(pageUnit);
  const float mf = factor(page.Margins.Unit, pageUnit);
  TPxMargins& m = page.Margins;
  m.Left = m.Left * mf, m.Top = m.Top * mf, m.Right = m.Right * mf, m.Bottom = m.Bottom * mf;
  m.Centre = m.Centre * mf, m.Band = m.Band * mf;
  m.Unit = TUnit(pageUnit);
  for (int32_t o = 0; o < PageObjCount(page); ++o) {
    TPxObjRec& obj = page.Objs[o];
    // The page's background picture covers the page in the page's unit.
    const uint8_t unit = obj.Attr == paImgB ? pageUnit : unitOf(o);
    // Points, control point, font height and line width share the object's PtUnit and scale
    // together; leaving one out would change the object's look on the converted page.
    const float f = factor(obj.PtUnit, unit);
    for (int32_t k = 0; k < ObjPtsCount(obj); ++k) obj.Pts[k] = point(obj.Pts[k], f);
    obj.CtrlPt = point(obj.CtrlPt, f);
    obj.TextInfo.FontHeight = obj.TextInfo.FontHeight * f;
    obj.Line.Width = obj.Line.Width * f;
    obj.PtUnit = TUnit(unit);
    // ObjPiPMax is the last slot's index, not a count, so the loop includes it.
    for (int32_t k = 0; k <= ObjPiPMax(obj); ++k) {
      TPxPiPRec& pip = obj.PiPs[k];
      const float g = factor(pip.PtUnit, unit);
      pip.ImgQuad = quad(pip.ImgQuad, g);
      pip.WinQuad = quad(pip.WinQuad, g);
      pip.PtUnit = TUnit(unit);
    }
  }
}

// Reckons an object's box in view pixels from the records and the view's zoom and scroll, without
// the hit test or the viewer's own polygon code. pageToView uses the page's unit, toView the
// object's, which may differ on one page.
TRect ViewBoundsOf(const TPxPageRec& page, int32_t o) {
  const TPxObjRec& obj = page.Objs[o];
  const bool picture = obj.Attr == paImgS || obj.Attr == paImgM || obj.Attr == paImgC || obj.Attr == paImgB;
  // Starts inside out, so the first point taken sets all four sides.
  TFRect b{1e9f, 1e9f, -1e9f, -1e9f};
  const auto take = [&](TFPoint p) {
    b = TFRect{std::min(b.Left, p.X), std::min(b.Top, p.Y), std::max(b.Right, p.X), std::max(b.Bottom, p.Y)};
  };
  const TFQuad q = obj.PiPs[0].ImgQuad;
  // A picture takes its extent from the image quad of its first slot, another object from its own
  // points; the unit below is chosen by the same test.
  if (picture)
    for (const TFPoint& p : q.P) take(p);
  else
    for (int32_t k = 0; k < ObjPtsCount(obj); ++k) take(obj.Pts[k]);
  const uint8_t unit = picture ? obj.PiPs[0].PtUnit : obj.PtUnit;
  // Document lengths to view pixels: 75 a inch at zoom 100, from the visible top-left.
  const double z = PxView.Zoom / 100.0;
  // Pixels for one unit of the object: in mm at zoom 200 it is 2 * 1 / 25.4 * 75, about 5.9, so 10
  // mm cover 59 pixels.
  const double toView = z * MillimetresPer(unit, 75.0) / 25.4 * 75.0;
  const double pageToView = z * MillimetresPer(PxView.PageDim.Unit, 75.0) / 25.4 * 75.0;
  // Where the document's origin falls in the view. With the visible part starting 1 inch in at
  // zoom 100, the origin lies 75 pixels left of the page rectangle's edge.
  const double ox = PxView.PageRect.Left - PxView.VisRect.Left * pageToView,
               oy = PxView.PageRect.Top - PxView.VisRect.Top * pageToView;
  // Rounded inwards, so the box holds whole pixels of the object alone: 10.2 to 20.8 becomes 11 to
  // 20.
  return TRect{int32_t(std::ceil(ox + b.Left * toView)), int32_t(std::ceil(oy + b.Top * toView)),
               int32_t(std::floor(ox + b.Right * toView)), int32_t(std::floor(oy + b.Bottom * toView))};
}

// False means that the entry has no visible cell and no drag was made, though ShowMenu may already
// have clicked. True means the drag was sent; whether the page took the photo is for the caller to
// look up.
bool DragPhotoOnto(int32_t entry, TPoint at) {
  ShowMenu(1, 0);
  TPoint cell{};
  if (!BrowserCell(entry, cell)) return false;
  Drag(*E().BrowserAll, cell, OV(), at);
  PumpFor([] { return !Form_Editor->OV->Dirty(); }, 3000);
  return true;
}

// The seed is kept beside the generator because Report prints it for the replay. The folder has to
// exist before a step runs, since several steps save or copy files into it.
TWalker::TWalker(TForm_Brevano& form, TChecker& checker, uint32_t seed, const std::filesystem::path& dir)
    : FForm(form), FChecker(checker), FSeed(seed), FRng(seed), FDir(dir) {
  std::filesystem::create_directories(dir);
  AddActions();
}

// Steps are numbered from 1 and FSteps is indexed from 0, hence the - 1. A failure is listed once
// with its first step and the number of times it came up.
std::string TWalker::Report() const {
  std::ostringstream s;
  if (FFailures.empty()) return "seed " + std::to_string(FSeed) + ": no promise broken";
  s << "seed " << FSeed << ", broken promises (each at its first step):\n";
  for (const TFailure& f : FFailures)
    s << "  seed " << FSeed << " step " << f.FirstStep << " (" << FSteps[size_t(f.FirstStep - 1)] << "): " << f.Text
      << (f.Times > 1 ? " [" + std::to_string(f.Times) + " times]" : "") << "\n";
  // Failures are appended as they are found, so the last one has the highest first step. Replaying
  // up to there meets each of them, and later steps are left out of the list.
  const int last = FFailures.back().FirstStep;
  s << "steps:\n";
  for (int i = 0; i < last; ++i) s << "  " << (i + 1) << " " << FSteps[size_t(i)] << "\n";
  s << "replay: BREVANO_WALK_SEED=" << FSeed << " BREVANO_WALK_STEPS=" << last
    << " build/tests/test_app_walk --gtest_filter=Walk.FromTheEnvironment\n";
  return s.str();
}

// One round tries to find a step that is possible now, runs it, has the checker compare the result
// and files the failures. True means that no failure is on record, including those of an earlier
// call, since FFailures is not cleared here.
bool TWalker::Run(int steps) {
  int total = 0;
  // An action of weight 0 adds nothing and is not reached by the random pick below; it runs when
  // its name comes up in FQueue.
  for (const TAction& a : FActions) total += a.Weight;
  QWindow* main = FForm.Widget()->windowHandle();
  FDone = 0;
  // A round in which nothing was possible does not raise FDone, so the rounds are limited too;
  // without that a design that allows no step would loop for ever.
  for (int round = 0; FDone < steps && round < 2 * steps; ++round) {
    TStepRecord step;
    for (int tries = 0; tries < 50; ++tries) {
      int pick = Pick(total);
      const TAction* action = &FActions.front();
      for (const TAction& a : FActions) {
        // The weights are laid end to end: with 10, 4 and 3, a pick of 12 passes the first (12 -
        // 10 = 2) and falls into the second, as 2 < 4.
        if (pick < a.Weight) {
          action = &a;
          break;
        }
        pick -= a.Weight;
      }
      // A directed step's next part comes first (once: when it is not
      // possible now the walk goes on at random).
      if (!FQueue.empty() && tries == 0) {
        // The queued name replaces the random pick, which has been drawn already. The entry goes
        // whether or not it was found or turns out possible, so a directed run cannot get stuck.
        if (const TAction* next = Find(FQueue.front())) action = next;
        FQueue.erase(FQueue.begin());
      }
      // Message boxes opened by the action take their answers from this queue. It is refilled for
      // each try, so answers left by an action that gave up do not reach the next one.
      DialogTestHook::Clear();
      for (int i = 0; i < 4; ++i) DialogTestHook::QueueAnswer(IDOK);
      // The state to compare with is taken right before the input; Touched() below and After()
      // later both depend on it.
      FChecker.Before();
      // A record of its own for each try, so flags set by an action that gave up are gone.
      step = TStepRecord{};
      step.Name = action->Name;
      if (action->Run(step)) break;
      // Input that changed the editor before the action gave up is a step
      // of its own: the checks must see it.
      if (FChecker.Touched()) {
        step.Name = std::string(action->Name) + " (given up after its first input)";
        // The action may have set its own kind and demand before it gave up, and they do not fit
        // half a step, so it is judged as a plain edit that owes no answer.
        step.Kind = TStepKind::Edit;
        step.MustAnswer = false;
        break;
      }
      // An empty name is the mark that no step took place; after the last try it makes the round
      // end without a check.
      step.Name.clear();
    }
    if (step.Name.empty()) continue;
    Settle();
    // Entered before the checks, so that FSteps.size() is this step's number, counted from 1, when
    // a failure is filed below.
    FSteps.push_back(step.Name);
    ++FDone;
    // Long walks tell how far they are.
    if (steps >= 2000 && FDone % 1000 == 0) {
      std::printf("walk: %d of %d steps, %lld invariant checks, %zu broken promises\n", FDone, steps,
                  static_cast<long long>(FChecker.Checks()), FFailures.size());
      std::fflush(stdout);
    }
    const std::vector<std::string> failures = FChecker.After(step);
    DialogTestHook::Clear();
    for (const std::string& f : failures) {
      // Digits are dropped from the key, so a promise broken on page 3 and again on page 12 is one
      // failure with Times 2. The text that is kept is the first one, numbers included.
      std::string key;
      for (char c : f)
        if (!std::isdigit(static_cast<unsigned char>(c))) key += c;
      auto it = std::find_if(FFailures.begin(), FFailures.end(), [&](const TFailure& x) { return x.Key == key; });
      if (it == FFailures.end()) {
        FFailures.push_back({key, f, int(FSteps.size()), 1});
        std::printf("walk: seed %u step %d (%s): %s\n", FSeed, FDone, step.Name.c_str(), f.c_str());
        std::fflush(stdout);
      } else {
        ++it->Times;
      }
    }
    // Whatever a step left, the next starts with the editor's window active.
    if (QGuiApplication::focusWindow() != main) {
      main->requestActivate();
      PumpFor([&] { return QGuiApplication::focusWindow() == main; }, 2000);
    }
  }
  return FFailures.empty();
}

// Compares the text of the names, so the directed steps must spell them exactly as AddActions
// does. The pointer is into FActions and would not outlive a growth of that vector.
const TWalker::TAction* TWalker::Find(const std::string& name) const {
  for (const TAction& a : FActions)
    if (name == a.Name) return &a;
  return nullptr;
}

// Returns the index of the text it clicked, or -1 when no click was sent, so that a caller may
// still give up cleanly. The click may have selected something else; callers compare OV().InxObj.
int32_t TWalker::ClickSomeText() {
  const std::vector<int32_t> texts = ObjectsWhere([](const TPxObjRec& o) { return o.Attr == paText; });
  if (texts.empty()) return -1;
  const int32_t o = texts[size_t(Pick(int(texts.size())))];
  TPoint at{};
  if (!PointOn(o, at)) return -1;
  Click(OV(), at);
  return o;
}

// Fills the table that Run picks from. An action returns false when it is not possible now, and
// otherwise has set r.Name and whatever the checker must know of it. The shared helpers are local
// lambdas, so the actions capture them by value: a reference would dangle once this method
// returns.
void TWalker::AddActions() {
  // target is 0 for an empty frame, 1 for a filled one and 2 for a free place on the page.
  auto photoDrop = [this](TStepRecord& r, int target) {
    ShowMenu(1, 0);
    // Browser entries are counted from 1. The choice is made among all files, so a photo scrolled
    // out of view makes this try fail and another action is drawn.
    const int32_t entry = 1 + Pick(E().BrowserAll->GetFileCount());
    TPoint cell{};
    if (!BrowserCell(entry, cell)) return false;
    TPoint to{};
    std::string where;
    if (target == 2) {
      if (!EmptyPlace(to, FRng)) return false;
      where = "an empty place";
    } else {
      // The two comparisons must agree: for target 0 a frame qualifies with ImgID -1, for target 1
      // with another ImgID.
      const std::vector<int32_t> places =
          ObjectsWhere([&](const TPxObjRec& o) { return IsPlace(o) && (o.PiPs[0].ImgID == -1) == (target == 0); });
      if (places.empty()) return false;
      const int32_t o = places[size_t(Pick(int(places.size())))];
      if (!PointOn(o, to)) return false;
      where = (target == 0 ? "the empty frame " : "the filled frame ") + std::to_string(o);
    }
    r.Name = "drag photo " + std::to_string(entry) + " from the browser onto " + where + " of page " +
             std::to_string(PxDoc->CurPage);
    Drag(*E().BrowserAll, cell, OV(), to);
    PumpFor([] { return !Form_Editor->OV->Dirty(); }, 3000);
    return true;
  };
  FActions.push_back({"photo onto an empty frame", 10, [=, this](TStepRecord& r) { return photoDrop(r, 0); }});
  FActions.push_back({"photo onto a filled frame", 4, [=, this](TStepRecord& r) { return photoDrop(r, 1); }});
  FActions.push_back({"photo onto an empty place", 3, [=, this](TStepRecord& r) { return photoDrop(r, 2); }});

  // A photo a camera stored turned (EXIF orientation 3, 6 or 8), dropped
  // onto an empty place: its red corner must show where the turn puts it.
  FActions.push_back({"turned photo", 2, [this](TStepRecord& r) {
                        // Parallel tables: k chooses the file and the corner expected for it, so k
                        // = 1 means turned6.jpg and corner 1. Entries added to one must be added
                        // to the other, and to Pick(3).
                        const int orientations[] = {3, 6, 8}, corners[] = {2, 1, 3};
                        const int k = Pick(3);
                        const std::string name = "turned" + std::to_string(orientations[k]) + ".jpg";
                        TPhoto_Browser& b = *E().BrowserAll;
                        int32_t entry = -1;
                        for (int32_t i = 1; i <= b.GetFileCount(); ++i)
                          if (std::filesystem::path(b.EntryFileName(i)).filename() == name) entry = i;
                        TPoint to{};
                        // entry stays -1 when the folder holds no such file, and the step is then
                        // not possible.
                        if (entry < 0 || !EmptyPlace(to, FRng)) return false;
                        // Taken before the drop: if the page gains one object at the end, its
                        // index is this count.
                        const int32_t count = PageObjCount(Page());
                        r.Name = "drag " + name + " from the browser onto an empty place of page " + std::to_string(PxDoc->CurPage);
                        r.ViewStep = true;
                        if (!DragPhotoOnto(entry, to)) return true;
                        // The expectation is set just for the plain case, one new object that is a
                        // free picture. With another outcome there is no known slot to look at,
                        // and the general checks judge the step.
                        if (PageObjCount(Page()) == count + 1 && Page().Objs[count].Attr == paImgS)
                          FChecker.ExpectTurned(Page().Objs[count].PiPs[0].ImgID, corners[k]);
                        return true;
                      }});
  FActions.push_back({"page by the strip", 8, [this](TStepRecord& r) {
                        const int32_t page = Pick(DocPageCount(*PxDoc));
                        TPoint at{};
                        if (!StripPoint(page, at)) return false;
                        r.Name = "click page " + std::to_string(page) + " in the strip"; r.ViewStep = true;
                        Click(*E().Previews, at);
                        return true;
                      }});
  FActions.push_back({"page by the arrows", 6, [this](TStepRecord& r) {
                        const bool next = Chance(50);
                        r.Name = next ? "next page button" : "previous page button"; r.ViewStep = true;
                        Click(next ? *E().Btn_Page_Next : *E().Btn_Page_Prev);
                        return true;
                      }});
  FActions.push_back({"page by the keyboard", 4, [this](TStepRecord& r) {
                        TPoint at{};
                        if (!StripPoint(PxDoc->CurPage, at)) return false;
                        const Qt::Key keys[] = {Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Home, Qt::Key_End};
                        const Qt::Key key = keys[Pick(5)];
                        r.Name = "click the current page in the strip, key " + KeyName(key); r.ViewStep = true;
                        // The click comes first because the key is sent to the window and reaches
                        // whichever control has the focus.
                        Click(*E().Previews, at);
                        Key(WindowOf(*E().Previews), key);
                        return true;
                      }});

  // Undo and redo: the keys go to the page editor, which a click into its
  // grey surround gives the focus without touching the page.
  auto focusEditor = [this]() {
    // With the focus already there no click is sent, so an undo by keys then consists of the key
    // alone.
    if (OV().Widget()->hasFocus()) return true;
    const TRect page = PageViewRect();
    // Points 8 pixels outside the page: right, below, left. The first that lies 30 pixels clear of
    // the viewer's edge and hits no object is clicked. When the page fills the view none
    // qualifies, and the undo or redo by keys is not possible.
    const TPoint spots[] = {{page.Right + 8, (page.Top + page.Bottom) / 2}, {(page.Left + page.Right) / 2, page.Bottom + 8},
                            {page.Left - 8, (page.Top + page.Bottom) / 2}};
    for (TPoint p : spots)
      if (p.X > 30 && p.Y > 30 && p.X < OV().Width() - 30 && p.Y < OV().Height() - 30 && HitAt(p).Sel.iObj < 0) {
        Click(OV(), p);
        return OV().Widget()->hasFocus();
      }
    return false;
  };
  auto undoRedo = [=, this](TStepRecord& r, bool undo, bool keys) {
    if (keys) {
      // A box that the click takes the focus from may finish its change
      // (and the ring take a state): that is a step of its own.
      if (!focusEditor() || FChecker.Touched()) return false;
      r.Name = undo ? "Ctrl+Z" : "Ctrl+Y";
      Key(WindowOf(OV()), undo ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
    } else {
      TBtn& b = undo ? *E().Btn_Menu_Undo : *E().Btn_Menu_Redo;
      if (!Shown(b)) return false;
      r.Name = undo ? "undo button" : "redo button";
      Click(b);
    }
    // Tells the checker which way the step was meant to move through the ring.
    r.Kind = undo ? TStepKind::Undo : TStepKind::Redo;
    return true;
  };
  FActions.push_back({"undo by the keys", 6, [=, this](TStepRecord& r) { return undoRedo(r, true, true); }});
  FActions.push_back({"undo by the button", 6, [=, this](TStepRecord& r) { return undoRedo(r, true, false); }});
  FActions.push_back({"redo by the keys", 3, [=, this](TStepRecord& r) { return undoRedo(r, false, true); }});
  FActions.push_back({"redo by the button", 3, [=, this](TStepRecord& r) { return undoRedo(r, false, false); }});

  FActions.push_back({"add a text", 4, [this](TStepRecord& r) {
                        ShowMenu(3, 2);
                        Click(*E().Btn_Menu_03_Text);
                        const QString texts[] = {"Summer 2026", QString::fromUtf8("우리 가족 여행"), "Hello",
                                                 QString::fromUtf8("봄날 Spring")};
                        const QString text = texts[Pick(4)];
                        r.Name = "text menu, type \"" + text.toStdString() + "\", add";
                        // Clicked near the memo's top left instead of its middle, to give it the
                        // focus before the typing.
                        Click(*E().Memo_Prop_Txt_Text, TPoint{30, 12});
                        Type(WindowOf(*E().Memo_Prop_Txt_Text), text);
                        // The text has been typed by now, so this is a step even without the
                        // button, and the checks must run on it.
                        if (!Shown(*E().Btn_Text_Add)) return true;
                        Click(*E().Btn_Text_Add);
                        return true;
                      }});
  FActions.push_back({"format a text", 5, [this](TStepRecord& r) {
                        const int32_t o = ClickSomeText();
                        if (o < 0) return false;
                        // The click can select another object, or leave the text panel hidden;
                        // then the click by itself is the whole step.
                        if (OV().InxObj != o || !E().Ed_Txt_Height->Widget()->isVisible()) {
                          r.Name = "click text " + std::to_string(o);
                          return true;
                        }
                        // Ten equal chances: 0 and 9 both set a size, so that comes up twice as
                        // often as the others, and 4 falls to the default, the larger button.
                        switch (Pick(10)) {
                          case 5:
                            r.Name = "text " + std::to_string(o) + ": italic";
                            Click(*E().Btn_Font_Italic);
                            break;
                          case 6:
                            r.Name = "text " + std::to_string(o) + ": underline";
                            Click(*E().Btn_Font_Underline);
                            break;
                          case 7: {
                            TBtn* spacing[] = {E().Btn_Text_VSpace_Inc, E().Btn_Text_VSpace_Dec, E().Btn_Text_Space_Reset};
                            const char* names[] = {"wider", "narrower", "reset"};
                            const int k = Pick(3);
                            r.Name = "text " + std::to_string(o) + ": line spacing " + names[k];
                            if (!Shown(*spacing[k])) return true;
                            Click(*spacing[k]);
                            break;
                          }
                          case 8: {
                            // A cell of the colour grid; the colour the grid shows there is the one chosen.
                            TPickerColor& colours = *E().PC_FontColor;
                            if (!Shown(colours)) return true;
                            // A click near the top-left corner opens the grid. Grid() may still
                            // give null, or the window may not be visible; both are taken as a
                            // step that chose no colour.
                            Click(colours, TPoint{5, 5});
                            TpcColor* grid = colours.Grid();
                            QWindow* w = grid ? grid->Widget()->window()->windowHandle() : nullptr;
                            if (!w || !w->isVisible()) {
                              r.Name = "text " + std::to_string(o) + ": colour button (no grid)";
                              return true;
                            }
                            const int cell = Pick(112);
                            // The grid has 16 cells of 12 pixels in a row, 7 rows for 112 cells,
                            // and + 6 aims at a cell's middle. Cell 37 is column 5, row 2, so the
                            // point is (66, 30).
                            const QPoint at(cell % 16 * 12 + 6, cell / 16 * 12 + 6);
                            // The expected colour is read from the picture the grid shows, before
                            // the click that may close it; the mask drops the top byte.
                            const uint32_t shown = grid->Palette().Pixel(at.x(), at.y()) & 0xFFFFFF;
                            char hex[8];
                            std::snprintf(hex, sizeof hex, "%06X", shown);
                            r.Name = "text " + std::to_string(o) + ": colour " + hex + " from the grid";
                            QTest::mouseMove(w, at);
                            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
                            Settle();
                            r.Coloured = true;
                            // The bitmap keeps red in the high byte and TColor keeps it in the low
                            // one, so the two are swapped: FF8000 becomes 0x0080FF.
                            r.Colour = TColor(((shown >> 16) & 0xFF) | (shown & 0xFF00) | ((shown & 0xFF) << 16));
                            r.ColouredObj = o;
                            r.ViewStep = true;
                            break;
                          }
                          case 0:
                          case 9: {
                            // Sizes from 12 to 71.
                            const int size = 12 + Pick(60);
                            r.Name = "text " + std::to_string(o) + ": size " + std::to_string(size);
                            Click(*E().Ed_Txt_Height);
                            QWindow* w = WindowOf(*E().Ed_Txt_Height);
                            Key(w, Qt::Key_Home);
                            // From the start of the field four deletes clear up to four
                            // characters, so the number typed next replaces the old one and is not
                            // added to it.
                            for (int i = 0; i < 4; ++i) Key(w, Qt::Key_Delete);
                            Type(w, QString::number(size));
                            Key(w, Qt::Key_Return);
                            break;
                          }
                          case 1:
                            r.Name = "text " + std::to_string(o) + ": next font";
                            Click(*E().CB_Prop_Txt_Font);
                            Key(WindowOf(OV()), Qt::Key_Down);
                            Key(WindowOf(OV()), Qt::Key_Escape);
                            break;
                          case 2: {
                            TBtn* aligns[] = {E().Btn_Align_Left, E().Btn_Align_Center, E().Btn_Align_Right};
                            const int a = Pick(3);
                            r.Name = "text " + std::to_string(o) + ": align " + std::to_string(a);
                            Click(*aligns[a]);
                            break;
                          }
                          case 3:
                            r.Name = "text " + std::to_string(o) + ": bold";
                            Click(*E().Btn_Font_Bold);
                            break;
                          default:
                            r.Name = "text " + std::to_string(o) + ": larger";
                            Click(*E().Btn_FontSize_Larger);
                            break;
                        }
                        return true;
                      }});

  // Move, resize and rotate by the handles of a selected object.
  auto handleDrag = [this](TStepRecord& r, int what) {
    // what is 0 to move, 1 to resize, 2 to rotate, and also indexes the names below. The
    // background picture and locked objects are left out.
    const std::vector<int32_t> objs =
        ObjectsWhere([](const TPxObjRec& o) { return o.Attr != paImgB && o.Attr != paNone && o.Lock == plLockNone; });
    if (objs.empty()) return false;
    const int32_t o = objs[size_t(Pick(int(objs.size())))];
    TPoint at{};
    if (!PointOn(o, at)) return false;
    Click(OV(), at);
    // Something else took the click, so there are no handles of o to look for and the click alone
    // is the step.
    if (OV().InxObj != o) {
      r.Name = "click object " + std::to_string(o);
      return true;
    }
    TPoint from = at;
    if (what > 0) {
      // The handle of that kind nearest the object.
      const TRect b = ObjPolyViewRect(PxView, Page(), o);
      // The handles stand outside the object's box, so the search area is widened by a handle's
      // distance and size and 6 pixels more.
      const int32_t m = KnobDistance + KnobSize + 6;
      const TRect area = Clip(TRect{b.Left - m, b.Top - m, b.Right + m, b.Bottom + m});
      bool found = false;
      for (int32_t y = area.Top; y < area.Bottom && !found; y += 2)
        for (int32_t x = area.Left; x < area.Right && !found; x += 2) {
          // The search comes after the click, since the handles belong to a selected object. The
          // hit must also name object o, so a neighbour's region inside the widened area is not
          // taken.
          const TPxHitInfo h = HitAt(TPoint{x, y});
          if (h.Sel.iObj != o) continue;
          const bool corner = h.Sel.Rgn >= srObj_Pt0 && h.Sel.Rgn <= srObj_Pt30;
          if ((what == 1 && corner) || (what == 2 && h.Sel.Rgn == srRotaObj)) {
            from = TPoint{x, y};
            found = true;
          }
        }
      if (!found) {
        r.Name = "click object " + std::to_string(o) + " (no handle in view)";
        return true;
      }
    }
    // Up to 40 pixels either way on each axis, held 2 pixels inside the viewer. From X = 10 an
    // offset of -40 ends at 2; the name is made from the points themselves and says -8.
    const TPoint to{std::clamp(from.X + Pick(81) - 40, 2, OV().Width() - 3),
                    std::clamp(from.Y + Pick(81) - 40, 2, OV().Height() - 3)};
    const char* names[] = {"move", "resize", "rotate"};
    r.Name = std::string(names[what]) + " object " + std::to_string(o) + " by (" + std::to_string(to.X - from.X) +
             ", " + std::to_string(to.Y - from.Y) + ")";
    Drag(OV(), from, OV(), to);
    return true;
  };
  FActions.push_back({"move an object", 5, [=, this](TStepRecord& r) { return handleDrag(r, 0); }});
  FActions.push_back({"resize an object", 4, [=, this](TStepRecord& r) { return handleDrag(r, 1); }});
  FActions.push_back({"rotate an object", 3, [=, this](TStepRecord& r) { return handleDrag(r, 2); }});

  auto selectThenKey = [this](TStepRecord& r, bool nudge) {
    // Unlike the drag by handles, this takes locked objects too, so a nudge or Delete on one is
    // part of the walk.
    const std::vector<int32_t> objs = ObjectsWhere([](const TPxObjRec& o) { return o.Attr != paImgB && o.Attr != paNone; });
    if (objs.empty()) return false;
    const int32_t o = objs[size_t(Pick(int(objs.size())))];
    TPoint at{};
    if (!PointOn(o, at)) return false;
    Click(OV(), at);
    if (nudge) {
      const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
      const Qt::Key key = keys[Pick(4)];
      // Each press is a finished change: one press a step.
      r.Name = "select object " + std::to_string(o) + ", Alt+" + KeyName(key);
      Key(WindowOf(OV()), key, Qt::AltModifier);
    } else {
      r.Name = "select object " + std::to_string(o) + ", Delete";
      Key(WindowOf(OV()), Qt::Key_Delete);
    }
    return true;
  };
  FActions.push_back({"nudge", 4, [=, this](TStepRecord& r) { return selectThenKey(r, true); }});
  FActions.push_back({"delete an object", 3, [=, this](TStepRecord& r) { return selectThenKey(r, false); }});

  FActions.push_back({"layer list", 4, [this](TStepRecord& r) {
                        TObjLayerList& list = *E().ObjLayer;
                        if (!list.Widget()->isVisible()) {
                          // The list is opened through its button when it is hidden. If it still
                          // shows no rows the action gives up, and Run enters the opening as a
                          // step should the checker find the editor touched.
                          if (!Shown(*E().Img_Layer_V)) return false;
                          Click(*E().Img_Layer_V);
                        }
                        if (!list.Widget()->isVisible() || list.RowCount() == 0) return false;
                        // Points of the list by zone.
                        std::vector<std::pair<TPoint, TLayerHit>> spots;
                        for (int32_t y = 2; y < list.Height() - 2; y += 4)
                          for (int32_t x = 2; x < list.Width() - 2; x += 4) {
                            const TLayerHit h = list.HitTest(x, y);
                            // A hit has to be on a row above 0 that stands for an object; other
                            // places of the list are no targets here.
                            if (h.Row > 0 && h.ObjIndex >= 0) spots.push_back({TPoint{x, y}, h});
                          }
                        if (spots.empty()) return false;
                        // 0 selects by the name, 1 clicks the eye, 2 drags a row by its name onto
                        // another. The choice is among grid points, so a zone with more area is
                        // picked more often.
                        const int what = Pick(3);
                        const TLayerZone zone = what == 1 ? lzEye : lzName;
                        std::vector<std::pair<TPoint, TLayerHit>> of;
                        for (const auto& s : spots)
                          if (s.second.Zone == zone) of.push_back(s);
                        if (of.empty()) return false;
                        const auto& a = of[size_t(Pick(int(of.size())))];
                        if (what == 2) {
                          const auto& b = of[size_t(Pick(int(of.size())))];
                          // Two points of the same row would be a click and not a move of the
                          // layer.
                          if (b.second.Row == a.second.Row) return false;
                          r.Name = "layer list: drag the row of object " + std::to_string(a.second.ObjIndex) +
                                   " onto object " + std::to_string(b.second.ObjIndex);
                          Drag(list, a.first, list, b.first);
                        } else {
                          r.Name = std::string("layer list: ") + (what == 1 ? "eye of object " : "select object ") +
                                   std::to_string(a.second.ObjIndex);
                          Click(list, a.first);
                        }
                        return true;
                      }});

  auto pageButton = [this](TStepRecord& r, TBtn* b, const char* name) {
    if (!Shown(*b)) return false;
    r.Name = name;
    // A button that is shown and enabled must do something or say why not; with this flag set the
    // checker does not accept silence.
    r.MustAnswer = true;
    Click(*b);
    return true;
  };
  FActions.push_back({"add a page", 2, [=, this](TStepRecord& r) { return pageButton(r, E().Btn_Page_Add, "page add button"); }});
  FActions.push_back({"copy a page", 2, [=, this](TStepRecord& r) { return pageButton(r, E().Btn_Page_Copy, "page copy button"); }});
  FActions.push_back({"delete a page", 2, [=, this](TStepRecord& r) {
                        // Pages are deleted from five up, so the walk itself does not take a
                        // design below four.
                        if (DocPageCount(*PxDoc) <= 4) return false;
                        return pageButton(r, E().Btn_Page_Del, "page delete button");
                      }});
  FActions.push_back({"swap pages", 2, [this](TStepRecord& r) {
                        const int32_t a = Pick(DocPageCount(*PxDoc)), b = Pick(DocPageCount(*PxDoc));
                        TPoint pa{}, pb{};
                        // Both pages have to be in view in the strip, since the drag goes from one
                        // middle to the other without scrolling.
                        if (a == b || !StripPoint(a, pa) || !StripPoint(b, pb)) return false;
                        r.Name = "drag page " + std::to_string(a) + " onto page " + std::to_string(b) + " in the strip";
                        // Covers and end pages stay where they are: the strip starts
                        // no drag of them and takes none onto them.
                        const auto fixed = [](int32_t p) {
                          const TPxPageAttr k = PxDoc->Pages[p].Attr;
                          return k == ppaCoverSingle || k == ppaCoverDouble || k == ppaCoverProduct ||
                                 k == ppaEndPageSingle || k == ppaEndPageDouble;
                        };
                        r.MustAnswer = !fixed(a) && !fixed(b);
                        r.ViewStep = true;
                        Drag(*E().Previews, pa, *E().Previews, pb);
                        return true;
                      }});
  FActions.push_back({"auto-fill", 2, [this](TStepRecord& r) {
                        ShowMenu(1, 0);
                        if (!Shown(*E().Btn_Xfer)) return false;
                        r.Name = "auto-fill button";
                        r.Kind = TStepKind::Several;
                        r.MustAnswer = true;
                        Click(*E().Btn_Xfer);
                        return true;
                      }});

  // A palette's first item dragged onto the page.
  auto palette = [this](TStepRecord& r, int menu, int nbPage, TImgList* list, const char* name) {
    ShowMenu(menu, nbPage);
    TPoint item{}, to{};
    // Gives up for a missing list or when its first picture is not in view; the menu may have been
    // switched by then.
    if (!list || !PaletteItem(*list, item)) return false;
    const TRect page = Clip(PageViewRect());
    // A random point of the visible part of the page. The max keeps the range handed to Pick at 1
    // or more when that part is empty.
    to = TPoint{page.Left + Pick(std::max(1, page.Right - page.Left)), page.Top + Pick(std::max(1, page.Bottom - page.Top))};
    r.Name = std::string("drag the first item of ") + name + " onto the page at (" + std::to_string(to.X) + ", " +
             std::to_string(to.Y) + ")";
    r.MustAnswer = true;
    Drag(*list, item, OV(), to);
    PumpFor([] { return !Form_Editor->OV->Dirty(); }, 3000);
    return true;
  };
  FActions.push_back({"palette item", 5, [=, this](TStepRecord& r) {
                        // Menu counts from 1 and Page from 0, as ShowMenu takes them. The frames
                        // and the shapes share one list and one notebook page and differ in the
                        // menu button that opens them.
                        struct {
                          int Menu, Page;
                          TImgList* List;
                          const char* Name;
                        } tabs[] = {{2, 1, E().IL_02_Frame, "the frames"},     {4, 3, E().IL_04_Line, "the lines"},
                                    {5, 4, E().IL_05_Symbol, "the symbols"},   {6, 1, E().IL_02_Frame, "the shapes"},
                                    {8, 7, E().IL_08_Product, "the products"}, {9, 8, E().IL_09_Icon, "the icons"},
                                    {10, 9, E().IL_10_Infograph, "the infographics"},
                                    {11, 10, E().IL_11_Vector, "the vectors"}};
                        const auto& t = tabs[Pick(8)];
                        return palette(r, t.Menu, t.Page, t.List, t.Name);
                      }});
  FActions.push_back({"apply a layout", 2, [=, this](TStepRecord& r) {
                        return palette(r, 7, 6, E().IL_07_Layout, "the layouts");
                      }});
  FActions.push_back({"set a background", 2, [=, this](TStepRecord& r) {
                        r.ViewStep = true;
                        return palette(r, 12, 11, E().IL_12_BackGround, "the backgrounds");
                      }});

  // Zoom, scroll and fit.
  FActions.push_back({"zoom", 4, [this](TStepRecord& r) {
                        TObjViewer& ov = OV();
                        switch (Pick(4)) {
                          case 0: {
                            TPoint empty{};
                            const TRect page = PageViewRect();
                            // A point 8 pixels below the page, or 40 above the viewer's bottom
                            // when the page reaches further down. In that case it lies on the
                            // page, so it must also hit no object or the press would select one.
                            empty = TPoint{(page.Left + page.Right) / 2, std::min(page.Bottom + 8, ov.Height() - 40)};
                            if (HitAt(empty).Sel.iObj >= 0) return false;
                            const int notches = Chance(50) ? 1 : -1;
                            r.Name = std::string("wheel ") + (notches > 0 ? "up" : "down") + " with the button held"; r.ViewStep = true;
                            QWindow* w = WindowOf(ov);
                            // Press, wheel, release at one point: the button is down while the
                            // wheel turns, and nothing is dragged.
                            QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, At(ov, empty));
                            Wheel(ov, empty, notches);
                            QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, At(ov, empty));
                            Settle();
                            return true;
                          }
                          case 1: {
                            TPoint bar{};
                            if (!SliderPoint(2, bar)) return false;
                            // Moves right from the bar's first pixel by a random amount. That may
                            // land on another part of the slider, so the hit test is asked again
                            // before the click.
                            bar.X += Pick(std::max(1, ov.ZoomTrace->Width() - bar.X));
                            if (ov.ZoomTrace->HitTest(bar.X, bar.Y) != 2) return false;
                            r.Name = "click the zoom bar at " + std::to_string(bar.X); r.ViewStep = true;
                            Click(*ov.ZoomTrace, bar);
                            return true;
                          }
                          case 2: {
                            TScrollBarEx& s = Chance(50) ? *ov.VScroll : *ov.HScroll;
                            // A bar is hidden when there is nothing to scroll that way, and then
                            // there is nothing to drag.
                            if (!s.Widget()->isVisible()) return false;
                            const bool v = &s == ov.VScroll;
                            r.Name = v ? "drag the vertical scroll bar" : "drag the horizontal scroll bar"; r.ViewStep = true;
                            // The drag starts 3 pixels from the bar's top or left end and may end
                            // anywhere along it, also where it started.
                            const TPoint a = v ? TPoint{s.Width() / 2, 3} : TPoint{3, s.Height() / 2};
                            const TPoint b = v ? TPoint{s.Width() / 2, Pick(s.Height())} : TPoint{Pick(s.Width()), s.Height() / 2};
                            Drag(s, a, s, b);
                            return true;
                          }
                          default: {
                            TPoint fit{};
                            if (!SliderPoint(4, fit)) return false;
                            r.Name = "zoom to fit"; r.ViewStep = true;
                            Click(*ov.ZoomTrace, fit);
                            return true;
                          }
                        }
                      }});

  // A modal window opened by a click: the checks run inside it, its help
  // (if any) is opened and closed, then it is closed as a person would.
  // inside, when given, is the customer's input into the window before it closes.
  using TInside = std::function<void(TForm*)>;
  // The click on the opener does not return while a modal window runs its own event loop. So a
  // timer is armed before the click, and its callback, run by that inner loop, does the checks,
  // the customer's input and the closing. Returns false just when the opener is missing, hidden or
  // disabled, before any input.
  auto modalStep = [this](TStepRecord& r, TBtn* opener, const char* name, bool withHelp, bool ok,
                          TInside inside = nullptr) {
    if (!opener || !Shown(*opener)) return false;
    r.Name = std::string("open ") + name + (withHelp ? ", its help, close both" : ok ? ", OK" : ", close");
    // The callbacks have no caller to return a result to, so failures are put straight into the
    // checker's list.
    std::vector<std::string>& fails = FChecker.ModalFailures();
    QWindow* main = FForm.Widget()->windowHandle();
    bool ran = false;
    // Three demands on a modal window: it gets the focus within 3 seconds, it is visible, and it
    // is the top-most modal one for the widgets and for the window system alike. Each that does
    // not hold adds a failure of its own.
    auto active = [&](QWidget* w, const std::string& what) {
      FChecker.Count();
      QWindow* h = w->windowHandle();
      if (!PumpFor([&] { return QGuiApplication::focusWindow() == h; }, 3000))
        fails.push_back("invariant 5: " + what + " " + Name(w) + " is modal but not the active window (active: " +
                        Name(QApplication::activeWindow()) + ")");
      if (!w->isVisible()) fails.push_back("invariant 5: " + what + " " + Name(w) + " is modal but not visible");
      if (QApplication::activeModalWidget() != w || QGuiApplication::modalWindow() != h)
        fails.push_back("invariant 5: " + what + " " + Name(w) + " is not the top-most modal window (that is " +
                        Name(QApplication::activeModalWidget()) + ")");
    };
    // Closes w by its close button, Esc, or the window system's close; true when it went.
    auto closeIt = [&](QWidget* w, TBtn* closeButton, const std::string& what) {
      // Closing may delete the widget, so it is watched through a QPointer. Gone means deleted,
      // hidden, or no longer the top-most modal widget.
      QPointer<QWidget> alive(w);
      auto gone = [&] { return !alive || !alive->isVisible() || QApplication::activeModalWidget() != alive; };
      if (closeButton && closeButton->Widget()->isVisible()) Click(*closeButton);
      else if (w->windowHandle()) {
        QWindowSystemInterface::handleCloseEvent(w->windowHandle());
        QWindowSystemInterface::flushWindowSystemEvents();
      }
      if (PumpFor(gone, 3000)) return true;
      fails.push_back("invariant 5: " + what + " " + Name(w) + " does not close on input");
      // A window that ignores its close is a failure already; it is ended with a cancel result so
      // that the opener's click can return and the walk can go on.
      if (auto* f = dynamic_cast<TForm*>(TControl::FromWidget(w))) f->SetModalResult(mrCancel);
      PumpFor(gone, 3000);
      return false;
    };
    // The function is needed again from inside itself to set the next timer. It holds itself
    // weakly, because a shared pointer captured in its own closure would keep both alive for ever.
    auto poll = std::make_shared<std::function<void()>>();
    QElapsedTimer since;
    since.start();
    *poll = [&, again = std::weak_ptr(poll)]() {
      QWidget* m = QApplication::activeModalWidget();
      // Looks again every 20 ms until a modal window is up, for at most 8 seconds.
      if (!m && since.elapsed() < 8000) {
        if (const auto p = again.lock()) QTimer::singleShot(20, *p);
        return;
      }
      // Set on both ways out, window or no window, since the wait after the click ends on it.
      ran = true;
      if (!m) {
        QWidget* top = opener->Widget()->window();
        // Nothing opened: the control that lies at the button's middle is named, which shows
        // whether another one covered the button and took the click.
        QWidget* under = top->childAt(opener->Widget()->mapTo(top, QPoint(opener->Width() / 2, opener->Height() / 2)));
        TControl* hit = under ? TControl::FromWidget(under) : nullptr;
        fails.push_back(std::string("invariant 5: ") + name + " did not open as a modal window (the click at its button reached " +
                        (hit ? hit->Name() : std::string("nothing")) + ")");
        return;
      }
      active(m, name);
      auto* dlg = dynamic_cast<TForm*>(TControl::FromWidget(m));
      TBtn* help = nullptr;
      TBtn* closeButton = nullptr;
      // The close button depends on the kind of dialog. A window that is none of these three has
      // closeButton null and is closed through the window system, and just a TToolDialog offers a
      // help button here.
      if (auto* tool = dynamic_cast<TToolDialog*>(dlg)) {
        help = tool->Btn_Help;
        closeButton = tool->Btn_Close;
        if (ok) closeButton = tool->Btn_Ok;
      } else if (auto* box = dynamic_cast<TForm_Dlg_TrimBox*>(dlg)) {
        closeButton = ok ? box->Btn_Ok : box->Btn_Close;
      } else if (auto* picker = dynamic_cast<TForm_cDlg_ColorPicker*>(dlg)) {
        closeButton = ok ? picker->Btn_Ok : picker->Btn_Close;
      }
      // The help is a second modal loop inside the first, so it is handled the same way: timer
      // first, then the click.
      if (withHelp && help && help->Widget()->isVisible()) {
        bool helpRan = false;
        auto helpPoll = std::make_shared<std::function<void()>>();
        QElapsedTimer helpSince;
        helpSince.start();
        *helpPoll = [&, again = std::weak_ptr(helpPoll)]() {
          QWidget* h = QApplication::activeModalWidget();
          // While the top-most modal widget is still the dialog itself the help has not opened;
          // the poll goes on for 8 seconds.
          if (h == m && helpSince.elapsed() < 8000) {
            if (const auto p = again.lock()) QTimer::singleShot(20, *p);
            return;
          }
          helpRan = true;
          // Either the help did not come in time, or no modal window is left at all, so the dialog
          // has gone too.
          if (h == m || !h) {
            fails.push_back(std::string("invariant 5: the help of ") + name + " did not open as a modal window over it");
            return;
          }
          active(h, std::string("the help window of ") + name);
          closeIt(h, nullptr, "the help window");
        };
        QTimer::singleShot(20, *helpPoll);
        Click(*help);
        PumpFor([&] { return helpRan; }, 10000);
        FChecker.Count();
        // Nobody hands the focus back to the dialog without a window manager, so that is done here
        // before the test that it is active again.
        if (QApplication::activeModalWidget() == m) AsWindowManager(m->windowHandle());
        if (QApplication::activeModalWidget() == m &&
            !PumpFor([&] { return QGuiApplication::focusWindow() == m->windowHandle(); }, 3000))
          fails.push_back(std::string("invariant 5: after its help closed, ") + name +
                          " is not the active window again (active: " + Name(QApplication::activeWindow()) + ")");
      }
      // A dialog that is no longer the top modal one would get no input at all.
      if (QApplication::activeModalWidget() != m) {
        fails.push_back(std::string("invariant 5: ") + name + " is no longer the top-most modal window");
        // Ends the dialog's loop; without it the opener's click would not return.
        if (dlg) dlg->SetModalResult(mrCancel);
        return;
      }
      if (inside) inside(dlg);
      // The input may have closed the dialog, for example by Return in a field; then there is
      // nothing left to close.
      if (QApplication::activeModalWidget() != m) return;
      closeIt(m, closeButton, name);
    };
    // Must come before the click: set after it, the timer would start when the modal loop has
    // already ended.
    QTimer::singleShot(20, *poll);
    Click(*opener);
    // Longer than the 8 seconds the poll keeps trying. The callbacks refer to locals of this call,
    // so none may still be waiting when it returns.
    PumpFor([&] { return ran; }, 20000);
    FChecker.Count();
    AsWindowManager(main);
    if (!PumpFor([&] { return QGuiApplication::focusWindow() == main; }, 3000))
      fails.push_back(std::string("invariant 5: after ") + name + " closed, the editor's window is not active (active: " +
                      Name(QApplication::activeWindow()) + ")");
    return true;
  };
  FActions.push_back({"photo tool", 3, [=, this](TStepRecord& r) {
                        struct {
                          TBtn* Opener;
                          const char* Name;
                        } tools[] = {{E().Btn_Menu_LongLeg, "the long-leg tool"},
                                     {E().Btn_Menu_Retouch, "the retouch tool"},
                                     {E().Btn_Menu_Thumbnail, "the thumbnail tool"},
                                     {E().Btn_Menu_BGRemove, "the background removal"}};
                        const auto& t = tools[Pick(4)];
                        // Half of the runs look at the window and its help; the other half do a
                        // real piece of work with the tool.
                        if (!Chance(50)) return modalStep(r, t.Opener, t.Name, true, false);
                        // OK writes the tool's result beside the photo: a photo of the
                        // tools' folder picked in the tool's browser, OK, a new file there.
                        const std::filesystem::path folder = FDir / "tools";
                        std::filesystem::create_directories(folder);
                        // Few photos, so that the tool's browser shows them all without scrolling.
                        const std::filesystem::path photo = folder / ("tool" + std::to_string(Pick(3)) + ".jpg");
                        const std::filesystem::path source = FDir.parent_path() / "photos" / "photo01.jpg";
                        std::error_code ec;
                        // The tool's browser shows the photo alone; earlier results are gone.
                        for (const auto& e : std::filesystem::directory_iterator(folder, ec))
                          if (e.path() != photo) std::filesystem::remove(e.path(), ec);
                        // The copy's errors go into ec and are not looked at here: a missing photo
                        // shows later as "no photo to pick" in the step's name.
                        if (!std::filesystem::exists(photo)) std::filesystem::copy_file(source, photo, ec);
                        std::string outcome;
                        // The result is recognised by one more regular file in the folder. A tool
                        // that replaced a file would not raise the count, so the folder has to
                        // start without earlier results.
                        const auto files = [&] {
                          size_t n = 0;
                          for (const auto& e : std::filesystem::directory_iterator(folder, ec)) n += e.is_regular_file();
                          return n;
                        };
                        const bool ran = modalStep(r, t.Opener, t.Name, false, false, [&, this](TForm* dlg) {
                          // Each dialog class holds its own Picker, so it is found by the class;
                          // view, OK button and status lines are reached through the common
                          // TToolDialog.
                          TPhotoPicker* picker = nullptr;
                          if (auto* d = dynamic_cast<TForm_Dlg_LongLeg*>(dlg)) picker = d->Picker;
                          if (auto* d = dynamic_cast<TForm_Dlg_Trim*>(dlg)) picker = d->Picker;
                          if (auto* d = dynamic_cast<TForm_Dlg_RemoveBG*>(dlg)) {
                            picker = d->Picker;
                            // The tool the bundled shop serves is signed with its own key.
                            std::string key = testsupport::ReadFileBytes(FDir.parent_path() / "shop" / "tool_key.pub");
                            while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
                            if (!key.empty()) d->Manager().PublicKeyHex = key;
                          }
                          auto* tool = dynamic_cast<TToolDialog*>(dlg);
                          if (!picker || !tool) return;
                          picker->SetFolder(folder.string());
                          TPhoto_Browser& b = *picker->BrowserAll();
                          const std::string name = photo.filename().string();
                          int32_t entry = -1;
                          // The browser reads the folder in its own time, so entries are looked at
                          // once it is idle. The wait's result is not used: entry stays -1 if the
                          // photo did not turn up within 5 seconds.
                          PumpFor([&] {
                            if (b.Busy() != VCL_PhotoBrowser::osIdle) return false;
                            for (int32_t i = 1; i <= b.GetFileCount(); ++i)
                              if (std::filesystem::path(b.EntryFileName(i)).filename() == name) entry = i;
                            return entry > 0;
                          }, 5000);
                          TPoint cell{};
                          if (entry < 0 || !BrowserCellOf(b, entry, cell)) {
                            outcome = "no photo to pick";
                            return;
                          }
                          Click(b, cell);
                          // outcome ends up in the step's name, so it records how far the input
                          // came: the photo clicked, then "OK" after the button was used.
                          outcome = "clicked " + std::filesystem::path(b.EntryFileName(entry)).filename().string();
                          if (!PumpFor([&] { return tool->View->IsLoaded(); }, 5000)) {
                            FChecker.ModalFailures().push_back(std::string("invariant 6: ") + t.Name +
                                                               " did not load the photo clicked in its browser (" + outcome +
                                                               Str(", entry ", entry) + Str(" of ", b.GetFileCount()) +
                                                               Str(", cell at ", cell.X) + Str(",", cell.Y) + ")");
                            return;
                          }
                          // Counted before OK is pressed, as the new file may appear at any time
                          // after it.
                          const size_t before = files();
                          Click(*tool->Btn_Ok);
                          FChecker.Count();
                          // A tool may compute for long, so this wait is up to a minute. On
                          // failure the dialog's status lines go into the text, since the window
                          // is gone by the time it is read.
                          if (!PumpFor([&] { return files() > before; }, 60000)) {
                            std::string status;
                            for (const std::string& line : tool->Memo_Status->Lines()) status += " | " + line;
                            FChecker.ModalFailures().push_back(std::string("invariant 6: OK in ") + t.Name +
                                                               " wrote no file beside the photo (status" + status + ")");
                          }
                          // Gives the tool up to 5 seconds to enable its button again before
                          // modalStep closes the window.
                          PumpFor([&] { return tool->Btn_Ok->Enabled(); }, 5000);
                          outcome = "OK";
                        });
                        // Replaces the name modalStep gave. The question mark stands when the
                        // input was not reached, for instance because no window opened.
                        r.Name = std::string("open ") + t.Name + ", pick a photo, " + (outcome.empty() ? "?" : outcome) + ", close";
                        return ran;
                      }});
  // The picture panel's effects, flips and turns on a selected photo.
  FActions.push_back({"picture effect", 4, [this](TStepRecord& r) {
                        // Free pictures and filled frames, not locked; an empty frame has no photo
                        // to change.
                        const std::vector<int32_t> photos = ObjectsWhere([](const TPxObjRec& o) {
                          return (o.Attr == paImgS || (IsPlace(o) && o.PiPs[0].ImgID != -1)) && o.Lock == plLockNone;
                        });
                        if (photos.empty()) return false;
                        const int32_t o = photos[size_t(Pick(int(photos.size())))];
                        TPoint at{};
                        if (!PointOn(o, at)) return false;
                        Click(OV(), at);
                        struct {
                          TBtn* Button;
                          const char* Name;
                        } buttons[] = {{E().Btn_Prop_Img_ftr_FlipH, "flip across"}, {E().Btn_Prop_Img_ftr_flipV, "flip upside down"},
                                       {E().Btn_RotateL, "turn left"},          {E().Btn_RotateR, "turn right"},
                                       {E().Btn_Prop_Img_ftr_Gray, "grey"},     {E().Btn_Prop_Img_ftr_Sepia, "sepia"},
                                       {E().Btn_Prop_Img_ftr_NoEffect, "no effect"}, {E().Btn_Prop_Img_ftr_AutoFix, "auto-fix"}};
                        const auto& b = buttons[Pick(8)];
                        // The panel may not offer the button for what the click selected, and then
                        // the click alone is the step.
                        if (!b.Button || !Shown(*b.Button)) {
                          r.Name = "click photo " + std::to_string(o);
                          return true;
                        }
                        r.Name = "photo " + std::to_string(o) + ": " + b.Name;
                        Click(*b.Button);
                        PumpFor([] { return !Form_Editor->OV->Dirty(); }, 3000);
                        return true;
                      }});
  FActions.push_back({"background dialogs", 2, [=, this](TStepRecord& r) {
                        ShowMenu(12, 11);
                        if (Chance(50)) return modalStep(r, E().Btn_Prop_BackGround_Image, "the user background dialog", true, false);
                        // The colour dialog's OK drops the background for a plain colour:
                        // a colour of the walk's choosing typed into its field.
                        const TColor c = TColor(Pick(256) | (Pick(256) << 8) | (Pick(256) << 16));
                        char hex[8];
                        std::snprintf(hex, sizeof hex, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
                        r.ViewStep = true;
                        const bool ran = modalStep(r, E().Btn_Prop_BackGround_Color, "the background colour dialog",
                                                   Chance(30), true, [&r, c, hex](TForm* dlg) {
                                                     auto* picker = dynamic_cast<TForm_cDlg_ColorPicker*>(dlg);
                                                     if (!picker) return;
                                                     TEdit& field = *picker->editColor;
                                                     Click(field);
                                                     QWindow* w = WindowOf(field);
                                                     Key(w, Qt::Key_End);
                                                     // Eight backspaces from the end clear up to eight
                                                     // characters, more than the six digits typed next.
                                                     for (int i = 0; i < 8; ++i) Key(w, Qt::Key_Backspace);
                                                     Type(w, QString::fromLatin1(hex));
                                                     Key(w, Qt::Key_Return);
                                                     // Set once the colour has been typed, so that no
                                                     // colour is expected when the dialog did not open.
                                                     // An object of -1 stands for no object: the colour
                                                     // is the page background's.
                                                     r.Coloured = true;
                                                     r.Colour = c;
                                                     r.ColouredObj = -1;
                                                   });
                        r.Name += std::string(", colour ") + hex;
                        return ran;
                      }});

  // Save as the editor saves before an upload, and open the saved design again.
  FActions.push_back({"save the design", 2, [this](TStepRecord& r) {
                        // Three files in turn. The counter goes up here, before the compression is
                        // taken from it, so the order of these two lines matters. The first save
                        // writes design1.qfd with compression 0, the second design2.qfd with 1,
                        // the third design0.qfd with 2, and the fourth starts over.
                        r.SavedFile = (FDir / ("design" + std::to_string(++FSaves % 3) + ".qfd")).string();
                        // The editor's own compression, and the two the test reads block by block.
                        r.Compression = uint8_t((FSaves + 2) % 3);
                        r.Name = "save the design (compression " + std::to_string(r.Compression) + ")";
                        r.Kind = TStepKind::Saved;
                        OV().SaveToFile(r.SavedFile, E().Previews, r.Compression, nullptr, true);
                        return true;
                      }});
  // Directed steps: boundaries a random walk reaches seldom.
  FActions.push_back({"last page", 0, [this](TStepRecord& r) {
                        const int32_t last = DocPageCount(*PxDoc) - 1;
                        TPoint at{};
                        if (!StripPoint(PxDoc->CurPage, at)) return false;
                        r.Name = "click the current page in the strip, key End (to page " + std::to_string(last) + ")";
                        r.ViewStep = true;
                        Click(*E().Previews, at);
                        Key(WindowOf(*E().Previews), Qt::Key_End);
                        return true;
                      }});
  FActions.push_back({"centre a text", 0, [this](TStepRecord& r) {
                        const int32_t o = ClickSomeText();
                        // No text in reach: false clears the queue when this is the first part, so
                        // the save and the reopening are not run on their own.
                        if (o < 0) return false;
                        r.Name = "text " + std::to_string(o) + ": align centre";
                        if (OV().InxObj == o && Shown(*E().Btn_Align_Center)) Click(*E().Btn_Align_Center);
                        return true;
                      }});
  // A named run of actions: the first is executed at once, the others one by one in the walk's
  // following steps.
  struct TDirected {
    const char* Name;
    std::vector<std::string> Steps;
  };
  // Static because each action keeps a reference to its entry, and its name as a bare pointer,
  // long after this method has returned.
  static const TDirected directed[] = {
      {"to the last page, copy it", {"last page", "copy a page"}},
      {"to the last page, delete it", {"last page", "delete a page"}},
      {"centre a text, save, open again", {"centre a text", "save the design", "reopen the saved design"}},
      {"undo to the ring's end", {"undo by the keys", "undo by the button", "undo by the keys", "undo by the keys"}},
      {"redo to the ring's end", {"redo by the button", "redo by the keys", "redo by the keys"}}};
  for (const TDirected& d : directed)
    FActions.push_back({d.Name, 1, [this, &d](TStepRecord& r) {
                          // The rest is queued before the first part runs, and cleared if that
                          // part is missing or not possible, so that no tail runs without its
                          // beginning. Run takes one entry at the first try of each later round.
                          FQueue.assign(d.Steps.begin() + 1, d.Steps.end());
                          const TAction* first = Find(d.Steps.front());
                          if (!first || !first->Run(r)) {
                            FQueue.clear();
                            return false;
                          }
                          // The first part has set its own name; the prefix shows in the list of
                          // steps where a directed run began.
                          r.Name = std::string(d.Name) + ": " + r.Name;
                          return true;
                        }});

  // A design of another shop: its pages in mm, cm, inch or pixels, its
  // objects in the page's unit or (mixed) in others, opened from its file.
  FActions.push_back({"design in other units", 1, [this](TStepRecord& r) {
                        // Pages in pixels are left out: the renderers take their pixels
                        // at the resolution of the render, not the page's.
                        const uint8_t units[] = {unmm, unCm, unInch};
                        // Indexed by the unit's value and not by the position in units, so it has
                        // an entry for pixels as well.
                        const char* names[] = {"pixels", "cm", "inches", "mm"};
                        const uint8_t pageUnit = units[Pick(3)];
                        const bool mixed = Chance(60);
                        std::vector<uint8_t> of;
                        // One unit for each possible object index, drawn once and used on every
                        // page: in a mixed design object 5 has the same unit on each of them.
                        for (int32_t i = 0; i < PxMaxObjs; ++i) of.push_back(mixed ? units[Pick(3)] : pageUnit);
                        // The document in memory is converted in place, then saved, dropped and
                        // loaded again, so the walk goes on with the converted design.
                        for (int32_t p = 0; p < DocPageCount(*PxDoc); ++p)
                          SetPageUnits(PxDoc->Pages[p], pageUnit, [&](int32_t o) { return of[size_t(o)]; });
                        const std::string file = (FDir / "other-shop.qfd").string();
                        r.Name = std::string("open a design in ") + names[pageUnit] + (mixed ? " with objects in mm, cm and inches" : "");
                        r.Kind = TStepKind::Reopened;
                        r.SavedFile = file;
                        r.ViewStep = true;
                        // The other shop's file carries thumbnails of its own pages.
                        FChecker.RenewThumbs();
                        OV().SaveToFile(file, E().Previews, 2, nullptr, true);
                        // The saved pages are taken as the expectation before the document is
                        // reset; afterwards the load has to match them.
                        FChecker.TakeSavedPages(file);
                        E().ResetDocument();
                        E().OpenDesign(file);
                        // Loading can leave the viewer with drawing to do, so up to 5 seconds are
                        // given before the checks look at it.
                        PumpFor([] { return !Form_Editor->OV->Dirty(); }, 5000);
                        return true;
                      }});

  FActions.push_back({"reopen the saved design", 1, [this](TStepRecord& r) {
                        // Before the first save there is no file to open.
                        if (!FSaves) return false;
                        // The same counter as in the save step, not raised here, so this is the
                        // file saved last.
                        const std::string file = (FDir / ("design" + std::to_string(FSaves % 3) + ".qfd")).string();
                        r.Name = "open the saved design again";
                        r.Kind = TStepKind::Reopened;
                        r.SavedFile = file;
                        r.ViewStep = true;
                        // As the main window opens a downloaded design.
                        E().ResetDocument();
                        E().OpenDesign(file);
                        PumpFor([] { return !Form_Editor->OV->Dirty(); }, 5000);
                        return true;
                      }});
  // The fault steps join the same table and weights. They get the walk's own generator by
  // reference, so their choices are part of the one random sequence that a seed repeats.
  for (TFaultAction& a : FaultActions(FDir, FRng)) FActions.push_back({a.Name, a.Weight, std::move(a.Run)});
}

}  // namespace walk
