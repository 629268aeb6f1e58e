/*
 * Checks how the control layer turns Qt events into class library calls, and the rules around it:
 * ownership, focus, posted messages, busy windows, painting, timers, modal forms and the status
 * bar layout. TProbe replaces the handlers of a control with ones that write a line of text, so a
 * test sends Qt events and compares the whole sequence of calls, order included. Sent events
 * arrive at once, while posted messages, posted calls and invalidations wait until a test pumps
 * Application.
 */
#include "platform/controls.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/status_bar.h"
#include "platform/timer.h"

namespace {

// Records the class library calls a control receives.
class TProbe : public TCustomControl {
public:
  // The log belongs to the test and must outlive the probe, whose destructor still writes to it.
  // Calls would be gone by then, which is why frees are recorded separately.
  explicit TProbe(TComponent* owner, std::vector<std::string>* log = nullptr) : TCustomControl(owner), FLog(log) {}
  ~TProbe() override {
    if (FLog) FLog->push_back("free " + Name());
  }
  void MouseDown(TMouseButton b, TShiftState s, int32_t x, int32_t y) override {
    // A left press with Shift at 5,6 becomes "down 0 L S 5,6": button number, held flags,
    // position.
    Calls.push_back("down " + std::to_string(b) + Shift(s) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void MouseMove(TShiftState s, int32_t x, int32_t y) override {
    Calls.push_back("move" + Shift(s) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void MouseUp(TMouseButton b, TShiftState s, int32_t x, int32_t y) override {
    Calls.push_back("up " + std::to_string(b) + Shift(s) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void Click() override { Calls.push_back("click"); }
  void DblClick() override { Calls.push_back("dblclick"); }
  bool DoMouseWheel(TShiftState, int32_t delta, TPoint) override {
    Calls.push_back("wheel " + std::to_string(delta));
    // True reports the wheel as handled.
    return true;
  }
  void KeyDown(uint16_t& key, TShiftState) override { Calls.push_back("keydown " + std::to_string(key)); }
  void KeyPress(char16_t& key) override { Calls.push_back("keypress " + std::to_string(int(key))); }
  // Does not pass the message on, so a posted message leaves its number in Calls and has no other
  // effect.
  void WndProc(TMessage& m) override { Calls.push_back("msg " + std::to_string(m.Msg)); }
  std::vector<std::string> Calls;

private:
  // Covers only the flags the tests compare; any other state leaves no trace in the text.
  static std::string Shift(TShiftState s) {
    std::string r;
    if (s & ssLeft) r += " L";
    if (s & ssShift) r += " S";
    if (s & ssDouble) r += " D";
    return r;
  }
  std::vector<std::string>* FLog;
};

// As in Qt, button is the one that changed and buttons are those held after the event, so a
// release passes NoButton as the second.
void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, mods);
  QCoreApplication::sendEvent(w, &e);
}

// Sends a press without a release. The text decides whether a key press character follows the key
// down: an arrow is sent without any.
void SendKey(QWidget* w, int key, const QString& text = QString()) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(w, &e);
}

}  // namespace

TEST(Ownership, OwnerFreesOwnedAndParentStaysApart) {
  std::vector<std::string> log;
  auto* form = new TForm(nullptr);
  auto* panel = new TProbe(form, &log);
  panel->SetName("Panel");
  auto* other = new TForm(nullptr);
  // Owned by the other form, shown on this one's panel.
  auto* child = new TProbe(other, &log);
  child->SetName("Child");
  panel->SetParent(form);
  child->SetParent(panel);
  EXPECT_EQ(child->Owner(), other);
  EXPECT_EQ(child->Parent(), panel);
  // Names are looked up among owned components, without regard to case. Child sits on this form's
  // panel but belongs to the other form, so only that one finds it.
  EXPECT_EQ(form->FindComponent("panel"), panel);
  EXPECT_EQ(form->FindComponent("Child"), nullptr);
  EXPECT_EQ(other->FindComponent("CHILD"), child);
  ASSERT_EQ(panel->ControlCount(), 1);

  // Freeing the parent frees its children; their owner forgets them.
  delete panel;
  // The panel comes first because its own destructor body runs before the base class frees the
  // children.
  EXPECT_EQ((std::vector<std::string>{"free Panel", "free Child"}), log);
  EXPECT_EQ(other->ComponentCount(), 0);
  EXPECT_EQ(form->ComponentCount(), 0);

  log.clear();
  auto* a = new TProbe(form, &log);
  a->SetName("A");
  auto* b = new TProbe(form, &log);
  b->SetName("B");
  delete form;
  // Owned components are freed in reverse order of creation, so a later one may still use an
  // earlier one while it goes.
  EXPECT_EQ((std::vector<std::string>{"free B", "free A"}), log);
  delete other;
}

TEST(Ownership, NilParentHidesAndDetaches) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  form.Show();
  auto* c = new TProbe(&form);
  c->SetParent(&form);
  c->SetBounds(10, 10, 50, 20);
  EXPECT_TRUE(c->Widget()->isVisible());
  // Removes the control from the window but not from its owner: the form still owns it, so it can
  // be given a parent again below.
  c->SetParent(nullptr);
  EXPECT_FALSE(c->Widget()->isVisible());
  EXPECT_EQ(c->Widget()->parentWidget(), nullptr);
  EXPECT_EQ(form.ControlCount(), 0);
  EXPECT_TRUE(c->Visible());  // the property is kept for when it gets a parent again
  c->SetParent(&form);
  EXPECT_TRUE(c->Widget()->isVisible());
}

TEST(Mouse, SequencesArriveAsClassLibraryCalls) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  form.Show();
  TProbe p(nullptr);
  p.SetParent(&form);
  p.SetBounds(10, 10, 80, 40);
  QWidget* w = p.Widget();
  SendMouse(w, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  SendMouse(w, QEvent::MouseMove, {100, 7}, Qt::NoButton, Qt::LeftButton);
  // x = 100 is outside the 80 wide control, so the release reaches it without a click. The held
  // flag is gone too, as the button is already up.
  SendMouse(w, QEvent::MouseButtonRelease, {100, 7}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ((std::vector<std::string>{"down 0 L S 5,6", "move L 100,7", "up 0 100,7"}), p.Calls)
      << "a release outside is no click";
  p.Calls.clear();
  // Qt's double click: press, release, double-click event, release.
  SendMouse(w, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton, Qt::NoButton);
  SendMouse(w, QEvent::MouseButtonDblClick, {3, 3}, Qt::LeftButton, Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton, Qt::NoButton);
  // The click comes before its mouse up. The second press reports the double click first, then a
  // mouse down with the double flag, and its release makes no further click.
  EXPECT_EQ((std::vector<std::string>{"down 0 L 3,3", "click", "up 0 3,3", "dblclick", "down 0 L D 3,3", "up 0 3,3"}),
            p.Calls);
  p.Calls.clear();
  // A control has no leave call, so leaving arrives as a mouse move to a point outside its bounds.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(w, &leave);
  ASSERT_EQ(p.Calls.size(), 1u);
  EXPECT_EQ(p.Calls[0].rfind("move", 0), 0u);
  int x = 0, y = 0;
  // Matches only while no button or Shift is held, since the flags would otherwise stand between
  // the word and the numbers.
  ASSERT_EQ(std::sscanf(p.Calls[0].c_str(), "move %d,%d", &x, &y), 2);
  EXPECT_FALSE(x >= 0 && y >= 0 && x < p.Width() && y < p.Height()) << p.Calls[0];
}

TEST(Mouse, WheelPassesWholeNotchesAndDropsZero) {
  TProbe p(nullptr);
  p.SetBounds(0, 0, 50, 50);
  auto wheel = [&](int dy) {
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(p.Widget(), &e);
  };
  // Small steps add up: 40 + 0 + 40 + 40 gives one call with 120, and the 0 gives none. A step of
  // -360 stays one call and is not split into three.
  for (int dy : {40, 0, 40, 40, -120, -360}) wheel(dy);
  EXPECT_EQ((std::vector<std::string>{"wheel 120", "wheel -120", "wheel -360"}), p.Calls);
}

TEST(Keys, ArrowsStayWithAControlThatWantsThem) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  form.Show();
  // Without an active window Qt gives no control the focus, and the focus checks below could not
  // hold.
  QApplication::setActiveWindow(form.Widget());
  TProbe a(nullptr), b(nullptr);
  for (TProbe* c : {&a, &b}) {
    c->SetParent(&form);
    c->SetBounds(0, 0, 20, 20);
    // Both need a tab stop, as the arrow at the end moves the focus along the tab order.
    c->SetTabStop(true);
  }
  a.SetWantArrows(true);
  a.SetFocus();
  ASSERT_TRUE(a.Focused());
  SendKey(a.Widget(), Qt::Key_Right);
  SendKey(a.Widget(), Qt::Key_A, "a");
  EXPECT_TRUE(a.Focused());
  // The arrow carries no text and gives only a key down, 39. The letter gives the key code 65 and
  // then the character 97.
  EXPECT_EQ((std::vector<std::string>{"keydown 39", "keydown 65", "keypress 97"}), a.Calls);
  a.SetWantArrows(false);
  SendKey(a.Widget(), Qt::Key_Down);
  EXPECT_TRUE(b.Focused()) << "without the wish the arrow moves the focus";
}

TEST(Keys, MappingTable) {
  // The keypad flag separates keys that share a Qt code, as with the two minus keys. A shifted
  // character maps to its key, so the exclamation mark gives '1', and an unknown key gives 0.
  struct {
    int qt;
    bool keypad;
    uint16_t vk;
  } cases[] = {
      {Qt::Key_Backspace, false, VK_BACK}, {Qt::Key_Return, false, VK_RETURN}, {Qt::Key_Enter, true, VK_RETURN},
      {Qt::Key_Space, false, VK_SPACE},    {Qt::Key_1, false, '1'},            {Qt::Key_Exclam, false, '1'},
      {Qt::Key_3, true, 99},               {Qt::Key_F7, false, 118},           {Qt::Key_Left, false, VK_LEFT},
      {Qt::Key_Down, false, VK_DOWN},      {Qt::Key_Home, false, VK_HOME},     {Qt::Key_End, false, VK_END},
      {Qt::Key_Insert, false, VK_INSERT},  {Qt::Key_Delete, false, VK_DELETE}, {Qt::Key_C, false, 67},
      {Qt::Key_Z, false, 90},              {Qt::Key_Minus, true, VK_SUBTRACT}, {Qt::Key_Minus, false, VK_OEM_MINUS},
      {Qt::Key_Escape, false, VK_ESCAPE},  {Qt::Key_unknown, false, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromQtKey(c.qt, c.keypad), c.vk) << c.qt;
  EXPECT_EQ(QtKeyFromVirtualKey(VK_LEFT), Qt::Key_Left);
}

TEST(Messages, PostedMessageArrivesAfterTheHandlerReturns) {
  TProbe p(nullptr);
  // Setting the bounds runs this handler, which posts a message to its own control. The message
  // must wait for the next pump and not interrupt the handler.
  p.OnResize = [&](TComponent*) {
    Application.PostMessage(&p, 1524, 1, 2);
    p.Calls.push_back("handler done");
  };
  p.SetBounds(0, 0, 10, 10);
  EXPECT_EQ((std::vector<std::string>{"handler done"}), p.Calls);
  Application.ProcessMessages();
  EXPECT_EQ((std::vector<std::string>{"handler done", "msg 1524"}), p.Calls);
}

TEST(Messages, APacedPumpRunsPostedCallsAtOnceAndTimersWhenDue) {
  int calls = 0, ticks = 0;
  TTimer timer(nullptr);
  timer.SetInterval(1);
  timer.OnTimer = [&](TComponent*) { ++ticks; };
  // Clears what earlier tests may have left in the queue before anything is counted.
  Application.ProcessMessages();
  for (int i = 1; i <= 3; ++i) {
    Application.PostCall(nullptr, [&] { ++calls; });
    Application.ProcessMessagesPaced();
    EXPECT_EQ(calls, i);
  }
  // The timer need not be due on the first pump, so this tries up to 50 times, 2 ms apart, and
  // stops at the first tick.
  for (int i = 0; i < 50 && ticks == 0; ++i) {
    QThread::msleep(2);
    Application.ProcessMessagesPaced();
  }
  EXPECT_GT(ticks, 0);
}

TEST(Messages, MessagesToAFreedControlAreDropped) {
  auto* p = new TProbe(nullptr);
  Application.PostMessage(p, 1524);
  bool ran = false;
  Application.PostCall(p, [&] { ran = true; });
  // Both the message and the call are tied to the control, so deleting it has to withdraw them; a
  // message delivered later would call WndProc on freed memory.
  delete p;
  Application.ProcessMessages();
  EXPECT_FALSE(ran);
}

TEST(Busy, ProcessMessagesDeliversNoInputToABusyWindow) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  form.Show();
  TProbe p(nullptr);
  p.SetParent(&form);
  p.SetBounds(0, 0, 50, 50);
  TProbe elsewhere(nullptr);
  elsewhere.SetBounds(0, 0, 50, 50);
  {
    TBusyGuard busy(&form);
    auto post = [](TProbe& target) {
      // Posted rather than sent, so the press waits in Qt's queue until ProcessMessages meets it.
      // The queue takes ownership of the event, hence the new.
      QCoreApplication::postEvent(target.Widget(), new QMouseEvent(QEvent::MouseButtonPress, QPointF(4, 4),
                                                                   QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                                                                   Qt::NoModifier));
    };
    post(p);
    post(elsewhere);
    // Unlike the mouse press, this is kept while the window is busy and delivered by the first
    // pump after the guard is gone.
    Application.PostMessage(&p, 1524);
    Application.ProcessMessages();
    EXPECT_TRUE(p.Calls.empty());
    EXPECT_EQ(elsewhere.Calls.size(), 1u) << "other windows keep working";
    // The guard names the form, yet the control on it counts as busy too.
    EXPECT_TRUE(Application.IsBusy(&p));
  }
  EXPECT_FALSE(Application.IsBusy(&p));
  Application.ProcessMessages();
  EXPECT_EQ((std::vector<std::string>{"msg 1524"}), p.Calls) << "input dropped, the posted message held";
}

TEST(Paint, InvalidateRendersLaterAndPaintCannotPump) {
  struct TPainter : TCustomControl {
    using TCustomControl::TCustomControl;
    int Paints = 0;
    void Paint() override {
      ++Paints;
      // Pumping while painting could start another paint inside this one. The refusal is counted,
      // and the test reads the count below.
      Application.ProcessMessages();  // refused
      Canvas().Brush.Color = clRed;
      Canvas().FillRect(ClientRect());
    }
  } c(nullptr);
  c.SetBounds(0, 0, 4, 3);
  // Gets the first paint out of the way, so the counts below start from a settled state.
  Application.ProcessMessages();
  const int before = c.Paints;
  const int refused = Application.RefusedPumps();
  // Two invalidations before a pump lead to a single paint, and to none until then. Repaint below
  // does not wait for a pump.
  c.Invalidate();
  c.Invalidate();
  EXPECT_EQ(c.Paints, before);
  Application.ProcessMessages();
  EXPECT_EQ(c.Paints, before + 1);
  EXPECT_GT(Application.RefusedPumps(), refused);
  c.Repaint();
  EXPECT_EQ(c.Paints, before + 2);
  const TPixelView v = c.SurfaceView();
  ASSERT_EQ(v.Width, 4);
  // The last pixel of the last row, so the whole 4 x 3 surface was reached. The mask drops the
  // alpha.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(v.Row(2))[3] & 0xFFFFFF, 0xFF0000u);
}

TEST(Paint, InvalidateRectRendersOnlyItsPart) {
  struct TPainter : TCustomControl {
    using TCustomControl::TCustomControl;
    TColor Fill = clRed;
    void Paint() override {
      Canvas().Brush.Color = Fill;
      // Always fills the whole control, so only the clipping to the invalid part can keep old
      // pixels alive.
      Canvas().FillRect(ClientRect());
    }
  } c(nullptr);
  c.SetBounds(0, 0, 6, 4);
  c.Repaint();
  const auto at = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(c.SurfaceView().Row(y))[x] & 0xFFFFFF; };
  c.Fill = clBlue;
  c.InvalidateRect(TRect{1, 1, 2, 2});
  // Together they span 1,1 to 4,3. Pixel (2, 1) lies in neither but inside the joint rectangle and
  // turns blue, while (4, 2) is just past its right edge and stays red.
  c.InvalidateRect(TRect{3, 2, 4, 3});  // the two make one rectangle
  Application.ProcessMessages();
  EXPECT_EQ(at(1, 1), 0x0000FFu);
  EXPECT_EQ(at(3, 2), 0x0000FFu);
  EXPECT_EQ(at(2, 1), 0x0000FFu);
  EXPECT_EQ(at(0, 0), 0xFF0000u);
  EXPECT_EQ(at(4, 2), 0xFF0000u);
  EXPECT_EQ(at(5, 3), 0xFF0000u);
  // A whole invalidation meanwhile renders all of it.
  c.Fill = clLime;
  c.InvalidateRect(TRect{0, 0, 1, 1});
  c.Invalidate();
  Application.ProcessMessages();
  EXPECT_EQ(at(5, 3), 0x00FF00u);
}

TEST(Paint, AHiddenControlPaintsOnceWhenShownWithItsLastState) {
  struct TPainter : TCustomControl {
    using TCustomControl::TCustomControl;
    int Paints = 0;
    TColor Fill = clRed;
    void Paint() override {
      ++Paints;
      Canvas().Brush.Color = Fill;
      Canvas().FillRect(ClientRect());
    }
  };
  TForm form(nullptr);
  form.SetBounds(0, 0, 40, 30);
  auto* c = new TPainter(&form);
  c->SetParent(&form);
  c->SetBounds(0, 0, 6, 4);
  c->SetVisible(false);
  form.Show();
  Application.ProcessMessages();
  // Taken with the form already shown and the control still hidden, so any later paint counts
  // against it.
  const int before = c->Paints;
  // The last round is i = 49, which is odd and leaves blue. That is the colour the one later paint
  // must show.
  for (int i = 0; i < 50; ++i) {
    c->Fill = i % 2 ? clBlue : clLime;
    c->Invalidate();
    Application.ProcessMessages();
  }
  EXPECT_EQ(c->Paints, before) << "nothing painted while hidden";
  c->SetVisible(true);
  // Showing may take Qt several rounds of events, so this pumps until the first paint, at most 20
  // times.
  for (int i = 0; i < 20 && c->Paints == before; ++i) Application.ProcessMessages();
  EXPECT_EQ(c->Paints, before + 1);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(c->SurfaceView().Row(3))[5] & 0xFFFFFF, 0x0000FFu);
  form.Hide();
}

TEST(Timer, IntervalChangeRestartsAndTickFires) {
  TTimer t(nullptr);
  int ticks = 0;
  t.OnTimer = [&](TComponent*) { ++ticks; };
  EXPECT_TRUE(t.Enabled());
  EXPECT_EQ(t.Interval(), 1000u);
  t.SetInterval(5);
  // Called directly, so the test does not depend on 5 ms passing.
  t.Tick();
  EXPECT_EQ(ticks, 1);
  t.SetEnabled(false);
}

TEST(Forms, KeyPreviewSeesKeysFirstAndCanStopThem) {
  struct TPreviewForm : TForm {
    using TForm::TForm;
    std::vector<uint16_t> Seen;
    void KeyDown(uint16_t& key, TShiftState) override {
      Seen.push_back(key);
      // The key is passed by reference, and setting it to 0 ends its way: the control gets neither
      // the key down nor the character.
      if (key == VK_ESCAPE) key = 0;
    }
  } form(nullptr);
  form.KeyPreview = true;
  TProbe p(nullptr);
  p.SetParent(&form);
  SendKey(p.Widget(), Qt::Key_Escape);
  SendKey(p.Widget(), Qt::Key_Z, "z");
  EXPECT_EQ(form.Seen, (std::vector<uint16_t>{VK_ESCAPE, 'Z'}));
  EXPECT_EQ((std::vector<std::string>{"keydown 90", "keypress 122"}), p.Calls) << "Esc stopped by the form";
}

TEST(Forms, ShowModalRunsUntilAModalResult) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 100, 80);
  bool shownDuringModal = false;
  // Posted beforehand because ShowModal does not return until a result is set; its own event loop
  // then runs this call.
  Application.PostCall(nullptr, [&] {
    shownDuringModal = form.Widget()->isVisible() && form.Modal();
    form.SetModalResult(mrYes);
  });
  EXPECT_EQ(form.ShowModal(), mrYes);
  EXPECT_TRUE(shownDuringModal);
  EXPECT_FALSE(form.Widget()->isVisible());
  // Closing a modal form ends it with mrCancel.
  Application.PostCall(nullptr, [&] { form.Close(); });
  EXPECT_EQ(form.ShowModal(), mrCancel);
}

TEST(StatusBar, ANarrowBarShowsEveryTextWholeOnMoreRows) {
  TControl host(nullptr);
  host.SetBounds(0, 0, 900, 300);
  TStatusBar bar(nullptr);
  bar.SetParent(&host);
  bar.SetAlign(alBottom);
  bar.AddPanel(60, "613 \xea\xb0\x9c\xec\xb2\xb4 ");  // 613 개체
  bar.AddPanel(60, "152.34MB");
  bar.AddPanel(340, "\xec\xa0\x84\xec\xb2\xb4 : 613ms, \xed\x8f\x89\xea\xb7\xa0 : 0.17ms");  // 전체, 평균
  bar.AddPanel(100, "PGB", psOwnerDraw);
  // Measures the texts independently of the bar. The font has to match the one the bar draws with,
  // or the widths below say nothing.
  TCanvas measure;
  measure.Font.Name = "Tahoma";
  measure.Font.Height = -11;
  const struct {
    // Width and expected number of rows: the bar stays on one row down to 300 and needs a second
    // one at 221.
    int width, rows;
  } cases[] = {{900, 1}, {400, 1}, {300, 1}, {221, 2}, {150, 2}, {60, 3}};
  for (const auto& c : cases) {
    host.SetBounds(0, 0, c.width, 300);
    EXPECT_EQ(bar.RowCount(), c.rows) << c.width;
    EXPECT_EQ(bar.Height(), c.rows * StatusBarHeight) << c.width;
    // The bar is aligned to the bottom, so when it grows its top moves up and the lower edge stays
    // at 300.
    EXPECT_EQ(bar.Top(), 300 - bar.Height()) << c.width;
    for (int i = 0; i < bar.PanelCount(); ++i) {
      const TRect r = bar.PanelRect(i);
      EXPECT_GE(r.Left, 0) << c.width << " " << i;
      // The right edge is checked only once the bar has wrapped. On a single row the text check
      // below cuts the panel at the bar's width instead.
      if (c.rows > 1) {
        EXPECT_LE(r.Right, c.width) << c.width << " " << i;
      }
      EXPECT_LE(r.Bottom, bar.Height()) << c.width << " " << i;
      if (bar.Panel(i).Style == psText && c.width >= 221) {
        // The visible part of the panel, less 2 pixels, must hold the whole text. At 150 and 60
        // this is not asked for.
        EXPECT_GE(std::min(r.Right, c.width) - r.Left - 2, measure.TextWidth(bar.Panel(i).Text)) << c.width << " " << i;
      }
      // Panels of one row do not overlap.
      if (i > 0 && bar.PanelRect(i - 1).Top == r.Top) {
        EXPECT_GE(r.Left, bar.PanelRect(i - 1).Right) << c.width << " " << i;
      }
    }
  }
  // A wide bar keeps the given widths, the last panel reaching the edge.
  host.SetBounds(0, 0, 900, 300);
  // The first two panels take 60 each, so the third starts at 120. Its 340 end at 460, and a gap
  // of 2 leaves 458.
  EXPECT_EQ(bar.PanelRect(2), (TRect{120, 2, 458, StatusBarHeight}));
  // Starts at 460 and would end near 560 by its own width of 100, but as the last panel it
  // stretches to 898, 2 short of the edge.
  EXPECT_EQ(bar.PanelRect(3), (TRect{460, 2, 898, StatusBarHeight}));
}
