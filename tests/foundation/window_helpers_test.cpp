/*
 * Exercises placing and docking of forms, mouse forwarding, busy and modal states, the dimmer,
 * window logging and ending processes by name. Several helpers change other windows and must undo
 * that later, so the tests destroy controls between the two calls to see that no dead one is
 * touched. Forms on the stack clean up after themselves; those made with new and no owner are
 * deleted by hand. The process test starts real programs and has to collect or kill them itself.
 */
#include "foundation/window_helpers.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sys_info.h"
#include "platform/application.h"
#include "tests/support/test_support.h"

// POSIX leaves this declaration to the program; posix_spawn gets it so that the child inherits the
// environment.
extern char** environ;

namespace {

// Logs a letter and X + Y per event, so one string shows both the order and the coordinates: a
// press at 1, 2 is "D3".
struct TRecorder : TCustomControl {
  using TCustomControl::TCustomControl;
  std::string Log;
  void MouseDown(TMouseButton, TShiftState, int32_t X, int32_t Y) override { Log += "D" + std::to_string(X + Y); }
  void MouseMove(TShiftState, int32_t X, int32_t Y) override { Log += "M" + std::to_string(X + Y); }
  void MouseUp(TMouseButton, TShiftState, int32_t X, int32_t Y) override { Log += "U" + std::to_string(X + Y); }
};

}  // namespace

TEST(WindowHelpers, PlacementOverTheEditor) {
  // Mode 0 centres: 100 + (800 - 200) / 2 = 400. Modes 1 and 2 keep 20 pixels from the left or
  // right edge, giving 120 and 680. In the fourth row 550 is cut to 880 - 300 - 40 = 540. The last
  // row's bottom limit would be -60, so the limit to 0 has to come after it.
  struct {
    TPoint Origin;
    TSize Editor, Form;
    int32_t ScreenH;
    uint8_t Mode;
    TPoint Pos;
  } cases[] = {
      {{100, 50}, {800, 600}, {200, 100}, 1080, 0, {400, 300}},
      {{100, 50}, {800, 600}, {200, 100}, 1080, 1, {120, 300}},
      {{100, 50}, {800, 600}, {200, 100}, 1080, 2, {680, 300}},
      {{100, 400}, {800, 600}, {200, 300}, 880, 0, {400, 540}},  // kept 40 pixels above the bottom
      {{0, 0}, {801, 601}, {200, 100}, 1080, 0, {300, 250}},     // centre 400.5 -> 400, 300.5 -> 300
      {{100, -500}, {800, 600}, {200, 100}, 1080, 0, {400, 0}},  // an editor partly above the screen
      {{0, 0}, {800, 600}, {200, 900}, 880, 0, {300, 0}},        // taller than the screen allows
  };
  for (const auto& c : cases) EXPECT_EQ(PlaceOverEditorPos(c.Origin, c.Editor, c.Form, c.ScreenH, c.Mode), c.Pos);
  EXPECT_EQ(LimitToMonitorSize(TPoint{1920, 1080}, TPoint{3000, 3000}), (TPoint{1841, 961}));
  EXPECT_EQ(LimitToMonitorSize(TPoint{1920, 1080}, TPoint{800, 600}), (TPoint{800, 600}));
  // The box is 20 high in an area of 100, so it spans y 40 to 60 and starts at x 0. Points on its
  // edges are inside.
  struct {
    TPoint P;
    bool In;
  } box[] = {{{0, 40}, true}, {{20, 60}, true}, {{21, 50}, false}, {{5, 39}, false}, {{5, 61}, false}, {{-1, 50}, false}};
  for (const auto& b : box) EXPECT_EQ(PtInVCentredBox(b.P, TPoint{20, 20}, TPoint{100, 100}), b.In) << b.P.X << "," << b.P.Y;
}

TEST(WindowHelpers, ForwardMouseSequences) {
  auto* target = new TRecorder(nullptr);
  TMouseForward f;
  InitMouseForward(f);
  EXPECT_FALSE(ForwardMouse(0, mbLeft, 0, 1, 1, f));  // no target
  f.Target = target;
  EXPECT_FALSE(ForwardMouse(1, mbLeft, 0, 1, 1, f));  // move before any press
  EXPECT_TRUE(ForwardMouse(0, mbLeft, 0, 1, 2, f));
  EXPECT_TRUE(ForwardMouse(1, mbLeft, 0, 2, 2, f));
  EXPECT_TRUE(ForwardMouse(2, mbLeft, 0, 3, 2, f));
  EXPECT_FALSE(ForwardMouse(2, mbLeft, 0, 3, 2, f));  // a second release
  EXPECT_EQ(target->Log, "D3M4U5");
  // This press leaves a sequence open, so the refusal below is due to the deleted target and not
  // to a missing press.
  EXPECT_TRUE(ForwardMouse(0, mbLeft, 0, 0, 0, f));
  delete target;
  EXPECT_FALSE(ForwardMouse(1, mbLeft, 0, 0, 0, f));  // the target died
}

TEST(WindowHelpers, BusyModeSurvivesDestroyedControls) {
  TForm editorForm(nullptr), other(nullptr), hidden(nullptr);
  editorForm.Show();
  other.Show();
  auto* a = new TCustomControl(&editorForm);
  a->SetParent(&editorForm);
  auto* b = new TCustomControl(&editorForm);
  b->SetParent(&editorForm);
  // Mode 1 disables the controls on the editor form and the other visible form, but not the editor
  // form itself.
  SetBusyMode(&editorForm, 1, true);
  EXPECT_FALSE(a->Enabled());
  EXPECT_FALSE(b->Enabled());
  EXPECT_FALSE(other.Enabled());
  EXPECT_TRUE(hidden.Enabled());  // not visible: left alone
  EXPECT_TRUE(editorForm.Enabled());
  EXPECT_EQ(Screen.Cursor(), crHourGlass);
  // b was disabled by the first call, so ending busy mode must cope with its absence.
  delete b;
  auto* late = new TForm(nullptr);
  late->Show();
  SetBusyMode(&editorForm, 1, true);  // windows already disabled: the list stays
  delete late;
  SetBusyMode(&editorForm, 0, true);
  EXPECT_TRUE(a->Enabled());
  EXPECT_TRUE(other.Enabled());
  EXPECT_EQ(Screen.Cursor(), crDefault);
}

TEST(WindowHelpers, ModalOnTopRestoresWhatever) {
  TForm owner(nullptr), dialog(nullptr);
  owner.Show();
  // The temporary state exists only while the dialog is open, so it is checked from inside OnShow.
  dialog.OnShow = [&](TComponent*) {
    EXPECT_FALSE(owner.Enabled());
    EXPECT_EQ(dialog.FormStyle(), fsStayOnTop);
    // The modal call returns once a result is set. Posting it lets the handler finish first.
    Application.PostCall(nullptr, [&] { dialog.SetModalResult(mrOk); });
  };
  ShowModalOnTop(&dialog);
  EXPECT_TRUE(owner.Enabled());
  EXPECT_EQ(dialog.FormStyle(), fsNormal);
}

TEST(WindowHelpers, DockAndDimmerAndStates) {
  TForm host(nullptr), dialog(nullptr);
  host.SetBounds(0, 0, 400, 300);
  dialog.SetBounds(0, 0, 100, 50);
  TControl* h = &host;
  DockProgressDialog(h, &dialog, 1, false);
  EXPECT_EQ(dialog.Parent(), &host);
  // Docking centres the dialog: (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125.
  EXPECT_EQ(dialog.Left(), 150);
  EXPECT_EQ(dialog.Top(), 125);
  DockProgressDialog(h, &dialog, 0, false);
  EXPECT_EQ(dialog.Parent(), nullptr);
  EXPECT_FALSE(dialog.Visible());
  // The old parent went away between docking and undocking.
  auto* oldParent = new TForm(nullptr);
  auto* child = new TForm(nullptr);
  child->SetParent(oldParent);
  DockProgressDialog(h, child, 1, true);
  delete oldParent;  // no longer its parent: child lives on
  // Undocking must not go back to the freed form; the child ends up without a parent.
  DockProgressDialog(h, child, 0, false);
  EXPECT_EQ(child->Parent(), nullptr);
  delete child;

  // The dimmer: grey at 100/255 over the editor's pixels.
  TForm editor(nullptr);
  editor.SetBounds(0, 0, 120, 80);
  editor.SetColor(clWhite);
  // ShowDimmer creates the form through this pointer, and FreeDimmer sets it back to null.
  TForm* dimmer = nullptr;
  ShowDimmer(dimmer, &editor);
  ASSERT_NE(dimmer, nullptr);
  EXPECT_EQ(dimmer->Parent(), &editor);
  EXPECT_EQ(dimmer->AlphaBlendValue(), 100);
  const TControl::TGrabbedPicture g = editor.GrabPicture();
  ASSERT_EQ(g.Width, 120);
  // This is the blue byte at x 60, y 40, the middle of the editor. White blended with 128 at
  // 100/255 gives about 206. The width is asserted first because the index counts on rows of 120
  // pixels.
  const uint8_t blue = g.Pixels[(40 * 120 + 60) * 4];
  EXPECT_NEAR(blue, 255 - (255 - 128) * 100 / 255, 3);
  FreeDimmer(dimmer);
  EXPECT_EQ(dimmer, nullptr);

  TWindowStateRec r;
  TForm f(nullptr);
  f.SetBounds(10, 20, 300, 200);
  ApplyWindowState(&f, r, 2);
  EXPECT_EQ(r.State, 2);
  // The bounds are taken before maximizing, as left, top, right and bottom: 10 + 300 = 310 and 20
  // + 200 = 220.
  EXPECT_EQ(r.Bounds, (TRect{10, 20, 310, 220}));
  EXPECT_EQ(f.WindowState(), wsMaximized);
  ApplyWindowState(&f, r, 0);
  EXPECT_EQ(f.WindowState(), wsNormal);
}

TEST(WindowHelpers, WindowChainLogsOnlyWithASink) {
  TForm top(nullptr);
  top.SetCaption("Top");
  auto* mid = new TCustomControl(&top);
  mid->SetParent(&top);
  auto* leaf = new TCustomControl(&top);
  leaf->SetParent(mid);
  std::vector<std::string> lines;
  SetSysLogSink([&](const std::string& s) { lines.push_back(s); }, false);
  // The topmost form is found and returned even while logging is off.
  EXPECT_EQ(LogWindowChain(leaf, 0x1234), &top);
  EXPECT_TRUE(lines.empty());
  SetSysLogSink([&](const std::string& s) { lines.push_back(s); }, true);
  LogWindowChain(leaf, 0x1234);
  SetSysLogSink(nullptr, false);
  // There is one line per window, from the leaf up to the form, numbered from 0; the form's line
  // therefore starts with "2".
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("/00001234"), std::string::npos);
  EXPECT_EQ(lines[2].rfind("2", 0), 0u);
  EXPECT_NE(lines[2].find(" : Top/"), std::string::npos);
}

TEST(WindowHelpers, KillProcessByNameEndsOnlyChildren) {
  testsupport::TempDir dir;
  // A copy of sleep under a name of our own, started as our child...
  const auto exe = dir / "brevano-sleeper";
  std::filesystem::copy_file("/bin/sleep", exe);
  std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
  auto start = [&](bool detached) {
    pid_t pid = 0;
    const std::string path = exe.string();
    if (!detached) {
      // The argument list must end with a null pointer. The casts are needed for the parameter
      // type; posix_spawn does not change the strings.
      char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("30"), nullptr};
      EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
      return pid;
    }
    // ...and one that is not ours: started by a shell that exits at once.
    const std::string cmd = "'" + path + "' 30 >/dev/null 2>&1 & echo $!";
    FILE* p = popen(cmd.c_str(), "r");
    int other = 0;
    EXPECT_EQ(fscanf(p, "%d", &other), 1);
    // pclose waits for the shell to end, after which the job has lost its original parent.
    pclose(p);
    return static_cast<pid_t>(other);
  };
  const pid_t child = start(false);
  const pid_t stranger = start(true);
  // The id can be printed before the job has switched to the copied program, so both get time to
  // run under the name.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(KillProcessByName("no-such-program"));
  EXPECT_TRUE(KillProcessByName("BREVANO-SLEEPER"));
  int status = 0;
  // Collects the ended child. Its status separates death by a signal from sleep finishing its 30
  // seconds.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  // Signal 0 is not delivered; it just tests whether the process exists.
  EXPECT_EQ(kill(stranger, 0), 0);  // still running
  kill(stranger, SIGKILL);
}
