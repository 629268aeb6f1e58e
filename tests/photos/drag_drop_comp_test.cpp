/*
 * Exercises a drag that runs on mouse hooks instead of the controls' own drag events.
 * FindDropTarget picks a form under a screen point and the deepest control in it, and the drag
 * component reports that control through OnDragOver and OnDrop. TTwoForms supplies overlapping
 * forms with known coordinates, while TDragRun owns the component and collects its callbacks in
 * one log. A run places the cursor, starts the drag, then sends moves and a release through
 * CallMouseHooks.
 */
#include "photos/drag_drop_comp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/drag.h"
#include "platform/panel.h"

namespace {

// The rectangle holds edges relative to the parent, whereas SetBounds takes a size: {10, 10, 110,
// 110} becomes a 100 x 100 control at 10,10.
TControl* Child(TControl* parent, const char* name, TRect r) {
  auto* c = new TCustomControl(parent);
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  c->Show();
  return c;
}

// Two overlapping top-level forms: Back (100,100 300x200) and Front
// (300,150 200x200), Front the most recently activated. Back holds two
// overlapping panels and an embedded form with a control inside.
struct TTwoForms {
  TTwoForms() : Back(nullptr), Front(nullptr) {
    // Without borders a child's screen position is the form's corner plus its own offset, so
    // PanelA starts at 110,110.
    for (TForm* f : {&Back, &Front}) f->SetBorderStyle(bsNoneBorder);
    Back.SetName("Back");
    Front.SetName("Front");
    Back.SetBounds(100, 100, 300, 200);
    Front.SetBounds(300, 150, 200, 200);
    PanelA = Child(&Back, "PanelA", {10, 10, 110, 110});
    PanelB = Child(&Back, "PanelB", {60, 60, 160, 160});
    Host = Child(&Back, "Host", {200, 10, 290, 100});
    Embedded = new TForm(Host);
    Embedded->SetName("Embedded");
    Embedded->SetParent(Host);
    Embedded->SetBounds(5, 5, 60, 60);
    Embedded->Show();
    Inner = Child(Embedded, "Inner", {10, 10, 30, 30});
    Back.Show();
    Front.Show();
    Application.ProcessMessages();
    // Activation order decides which overlapping form is hit, so it is set explicitly once both
    // forms are up instead of relying on the order of showing.
    Screen.FormActivated(&Back);
    Screen.FormActivated(&Front);
  }
  TForm Back, Front;
  TControl *PanelA, *PanelB, *Host, *Embedded, *Inner;
};

std::string NameOf(const TControl* c) { return c ? c->Name() : "nil"; }

TBitmap32 Picture(int w, int h, uint32_t colour) {
  TBitmap32 b(w, h, pf32bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Pixel(x, y) = colour;
  return b;
}

TMouseHookEvent Hook(TMouseHookMsg msg, TPoint p, TShiftState shift) {
  TMouseHookEvent e;
  e.Msg = msg;
  e.Screen = p;
  e.Shift = shift;
  return e;
}

}  // namespace

// Expected names follow from screen rectangles whose right and bottom edges count as inside.
// Across, PanelA covers 110 to 210, PanelB 160 to 260 and Front 300 to 500, which makes 501 the
// first column that misses Front.
TEST(DragDropTarget, FormsAndControlsUnderAScreenPoint) {
  TTwoForms t;
  struct {
    TPoint at;
    const char* expected;
  } cases[] = {
      {{150, 150}, "PanelA"},   // Back (100,100) + PanelA (10,10)
      {{180, 180}, "PanelB"},   // both panels: the later sibling wins
      {{210, 150}, "PanelA"},   // PanelA's right edge is inside
      {{211, 150}, "Back"},
      {{260, 260}, "PanelB"},   // so is PanelB's bottom right corner
      {{261, 261}, "Back"},
      {{350, 200}, "Front"},    // both forms: the most recently activated wins
      {{100, 100}, "Back"},     // the form's own corner
      {{400, 300}, "Front"},
      {{320, 130}, "Inner"},    // through Host (300,110) and the embedded form (305,115)
      {{310, 120}, "Embedded"},
      {{501, 200}, "nil"},
      {{99, 150}, "nil"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NameOf(FindDropTarget(c.at, nullptr)), c.expected) << c.at.X << "," << c.at.Y;

  // The point 350,250 lies in both forms, as Back reaches to 400,300 and Front begins at 300,150.
  // Activating Back therefore flips the winner.
  Screen.FormActivated(&t.Back);
  EXPECT_EQ(NameOf(FindDropTarget({350, 250}, nullptr)), "Back");
  EXPECT_EQ(NameOf(FindDropTarget({350, 250}, &t.Back)), "Front") << "the drag window is left out";
  // Hidden forms and controls are passed over, which uncovers whatever lies beneath them, or
  // nothing at 150,150.
  t.Back.Hide();
  EXPECT_EQ(NameOf(FindDropTarget({350, 250}, nullptr)), "Front");
  EXPECT_EQ(NameOf(FindDropTarget({150, 150}, nullptr)), "nil");
  t.Back.Show();
  t.PanelB->Hide();
  EXPECT_EQ(NameOf(FindDropTarget({180, 180}, nullptr)), "PanelA");
  EXPECT_EQ(NameOf(FindDeepestControl(nullptr, {0, 0}, {0, 0})), "nil");
  // The screen point is the same in both calls, so the last argument decides. It is held against
  // PanelA's bounds in its parent, which begin at 10,10, and 9 falls one column short.
  EXPECT_EQ(NameOf(FindDeepestControl(t.PanelA, {150, 150}, {10, 10})), "PanelA");
  EXPECT_EQ(NameOf(FindDeepestControl(t.PanelA, {150, 150}, {9, 10})), "nil");
}

namespace {

// Owns a component and records its debug messages, hovers and drops in one ordered log. The
// callbacks capture this, so an instance must stay where it was built and not be copied.
struct TDragRun {
  TDragRun() : Comp(nullptr) {
    Comp.OnDebug = [this](const std::string& m) { Log.push_back(m); };
    Comp.OnDrop = [this](pDragDrop_Info p, TControl* target, TPoint xy) {
      EXPECT_EQ(p, &Comp.Info);
      Log.push_back("drop " + NameOf(target) + " " + std::to_string(xy.X) + "," + std::to_string(xy.Y));
    };
  }
  // Opt-in, because some tests need OnDragOver unassigned. While Refused is null, every real
  // control is accepted.
  void OverLog() {
    Comp.OnDragOver = [this](pDragDrop_Info, TControl* target, TPoint xy, bool& accept) {
      Log.push_back("over " + NameOf(target) + " " + std::to_string(xy.X) + "," + std::to_string(xy.Y));
      accept = target != Refused;
    };
  }
  void Start(TControl* source, TPoint cursor, std::vector<std::string> strings) {
    // StartDrag takes no point, so the cursor has to be at the press position beforehand.
    Screen.SetCursorPos(cursor);
    Comp.StartDrag(source, Picture(40, 30, 0xFF3366CC), &strings, "Img", 7);
  }
  // The result tells whether a hook consumed the message. Passing 0 as the shift state imitates a
  // move with no button held.
  bool Move(TPoint p, TShiftState s = ssLeft) { return CallMouseHooks(Hook(mhMouseMove, p, s)); }
  bool Release(TPoint p) { return CallMouseHooks(Hook(mhButtonUp, p, 0)); }
  uint8_t Alpha() const { return Comp.Info.Form->AlphaBlendValue(); }
  TDragDrop_Comp Comp;
  std::vector<std::string> Log;
  TControl* Refused = nullptr;
};

}  // namespace

TEST(DragDropComp, StartOverAndDrop) {
  TTwoForms t;
  TDragRun r;
  r.OverLog();
  r.Refused = t.PanelB;
  r.Start(t.PanelA, {130, 140}, {"a.jpg", "b.jpg"});
  TDragDrop_Info& i = r.Comp.Info;
  EXPECT_TRUE(i.Active);
  EXPECT_TRUE(i.Tracking);
  // The drag picture's corner sits 10 pixels left of and above the press: 130 - 10 and 140 - 10.
  EXPECT_EQ(i.Start, (TPoint{120, 130}));
  EXPECT_EQ(i.Pos, i.Start);
  EXPECT_EQ(i.Press, (TPoint{130, 140}));
  EXPECT_EQ(i.Offset, (TPoint{10, 20})) << "Start minus PanelA's origin (110,110)";
  EXPECT_EQ(i.Source.Control, t.PanelA);
  EXPECT_EQ(i.Source.Kind, "Img");
  EXPECT_EQ(i.Source.Value, 7);
  EXPECT_EQ(i.Source.Strings, (std::vector<std::string>{"a.jpg", "b.jpg"}));
  TDragForm* form = i.Form;
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->BorderStyle(), bsNoneBorder);
  // Here TRect merely carries left, top, width and height, not edges.
  EXPECT_EQ((TRect{form->Left(), form->Top(), form->Width(), form->Height()}), (TRect{120, 130, 40, 30}));

  // Logged coordinates are relative to the target: 180,180 less PanelB's origin 160,160 gives
  // 20,20. The picture has alpha 200 over an accepting control and drops to 80 when refused or
  // outside every form.
  struct {
    TPoint to;
    const char* logged;  // nullptr: no OnDragOver
    uint8_t alpha;
  } steps[] = {
      {{150, 150}, "over PanelA 40,40", 200},
      {{180, 180}, "over PanelB 20,20", 80},   // refused
      {{600, 600}, nullptr, 80},               // outside every form
      {{350, 200}, "over Front 50,50", 200},
  };
  for (const auto& s : steps) {
    const size_t before = r.Log.size();
    EXPECT_TRUE(r.Move(s.to)) << "moves go to the drag while it tracks";
    // Counting entries also catches a second callback for the same move and a callback where no
    // target exists.
    EXPECT_EQ(r.Log.size(), before + (s.logged ? 1 : 0));
    if (s.logged) {
      EXPECT_EQ(r.Log.back(), s.logged);
    }
    EXPECT_EQ(r.Alpha(), s.alpha) << s.to.X;
    EXPECT_EQ(i.Pos, (TPoint{s.to.X - 10, s.to.Y - 10}));
    EXPECT_EQ((TPoint{form->Left(), form->Top()}), i.Pos);
  }
  // The last hover was over Front and no move precedes this release, so the drop target must be
  // looked up anew at the release point.
  EXPECT_TRUE(r.Release({181, 182}));
  EXPECT_EQ(r.Log.back(), "drop PanelB 21,22") << "the drop is reported even over a refusing control";
  EXPECT_EQ(r.Log.front(), "MouseDown");
  EXPECT_FALSE(i.Tracking);
  EXPECT_FALSE(i.Active);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(r.Move({150, 150})) << "after the drop the hook lets moves pass";
}

TEST(DragDropComp, OutsideUnassignedLostReleaseAndSecondStart) {
  TTwoForms t;
  {
    TDragRun r;  // no OnDragOver: every control accepts
    r.Start(t.PanelA, {130, 140}, {"a.jpg", "b.jpg"});
    r.Move({180, 180});
    EXPECT_EQ(r.Alpha(), 200);
    r.Move({700, 50});
    EXPECT_EQ(r.Alpha(), 80);
    r.Release({700, 50});
    // With no target there is no origin to subtract, and the position is reported as 0,0.
    EXPECT_EQ(r.Log.back(), "drop nil 0,0");

    // Restarts on the same component, so the strings and the source control of the first drag must
    // be replaced rather than added to.
    r.Start(t.Inner, {321, 131}, {"c.psd"});
    EXPECT_EQ(r.Comp.Info.Source.Strings, (std::vector<std::string>{"c.psd"}));
    EXPECT_EQ(r.Comp.Info.Source.Control, t.Inner);
    EXPECT_EQ(r.Alpha(), 200) << "a new drag starts opaque again";
    // The release was lost (outside the program): the next move holds no button.
    r.Move({360, 210}, 0);
    // A move without a button finishes the drag at its own position: 360,210 less Front's corner
    // 300,150 is 60,60.
    EXPECT_EQ(r.Log.back(), "drop Front 60,60");
    EXPECT_FALSE(r.Comp.Info.Tracking);
    EXPECT_FALSE(r.Comp.Info.Form->Visible());
  }
  // The component went out of scope with the block above, so its hook must no longer take
  // messages.
  EXPECT_FALSE(CallMouseHooks(Hook(mhMouseMove, {1, 1}, ssLeft)));
}

TEST(DragDropComp, PurpleIsSeeThrough) {
  TDragRun r;
  // The left half is purple with full alpha in the source picture, so its transparency in the
  // window can come only from the colour. The right half serves as the opaque control sample.
  TBitmap32 pic = Picture(20, 10, 0xFF800080);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) pic.Pixel(x, y) = 0xFF20A040;
  Screen.SetCursorPos({50, 50});
  // Neither a source control nor a string list is required to start a drag.
  r.Comp.StartDrag(nullptr, pic, nullptr, "Img", 0);
  TDragForm* form = r.Comp.Info.Form;
  EXPECT_TRUE(form->AlphaBlend());
  EXPECT_TRUE(form->InputTransparent());
  EXPECT_EQ(form->FormStyle(), fsStayOnTop);
  const TControl::TGrabbedPicture g = form->GrabPicture();
  ASSERT_EQ(g.Width, 20);
  // Four bytes per pixel in row order; channel 3 is alpha and channel 1 green.
  auto px = [&](int x, int y, int ch) { return g.Pixels[(size_t(y) * g.Width + x) * 4 + ch]; };
  EXPECT_EQ(px(3, 3, 3), 0);
  EXPECT_EQ(px(15, 3, 3), 255);
  EXPECT_EQ(px(15, 3, 1), 0xA0);
  r.Release({50, 50});
}

TEST(DragDropComp, HandsOverFromTheControlsDrag) {
  TTwoForms t;
  TDragRun r;
  std::vector<std::string> sourceLog;
  // Starting the component's drag from inside OnStartDrag has to cancel the control's own drag.
  // OnEndDrag then arrives without a target, and from there on the mouse hooks alone drive the
  // drag.
  t.PanelA->OnStartDrag = [&](TComponent*, TDragObject*&) {
    sourceLog.push_back("start");
    Screen.SetCursorPos({150, 150});
    r.Comp.StartDrag(t.PanelA, Picture(8, 8, 0xFF000000), nullptr, "Img", 1);
  };
  t.PanelA->OnEndDrag = [&](TComponent*, TComponent* target, int32_t, int32_t) {
    sourceLog.push_back(target ? "end on target" : "end");
  };
  t.PanelA->BeginDrag(true);
  EXPECT_FALSE(DragManager::Active());
  EXPECT_EQ(sourceLog, (std::vector<std::string>{"start", "end"}));
  EXPECT_TRUE(r.Comp.Info.Tracking);
  r.Move({330, 130});
  r.Release({330, 130});
  // Inner's screen origin is 315,125, the embedded form's 305,115 plus 10,10, which leaves 15,5.
  EXPECT_EQ(r.Log.back(), "drop Inner 15,5");
}
