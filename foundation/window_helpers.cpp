/*
 * Places, disables, docks and dims forms, forwards mouse events and signals child processes.
 * Several functions work as pairs: what DisableProcessWindows returns goes to EnableWindows, and
 * Mode 1 of SetBusyMode or DockProgressDialog is undone by a later Mode 0. The state between such
 * calls sits in two function-local statics, Busy() and DockedParents(), which have no lock. Forms
 * and controls are remembered through TComponentRef, and Get() is tested before use because they
 * may be destroyed in the meantime.
 */
#include "foundation/window_helpers.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "foundation/sys_info.h"
#include "platform/application.h"

namespace {

// In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Busy mode: what Mode 1 changed, for Mode 0.
struct TBusyState {
  TComponentRef<TControl> Focused;
  std::vector<TComponentRef<TForm>> Disabled;
};
TBusyState& Busy() {
  static TBusyState s;
  return s;
}

// Docked dialogs and the parent each had before.
std::map<const TForm*, TComponentRef<TControl>>& DockedParents() {
  // The raw pointer serves only as a key and is not dereferenced through the map.
  static std::map<const TForm*, TComponentRef<TControl>> m;
  return m;
}

TControl* FocusedControl() {
  for (int i = 0; i < Screen.FormCount(); ++i) {
    TForm* f = Screen.Forms(i);
    // An explicit stack walks the form and all its descendants; the first control that reports the
    // focus ends the search.
    std::vector<TControl*> stack{f};
    while (!stack.empty()) {
      TControl* c = stack.back();
      stack.pop_back();
      if (c->Focused()) return c;
      for (int k = 0; k < c->ControlCount(); ++k) stack.push_back(c->Controls(k));
    }
  }
  return nullptr;
}

}  // namespace

// With origin (100, 100), an 800 x 600 editor and a 300 x 200 form, the centre is (500, 400) and
// the corner (350, 300). Mode 1 then changes X to 120 and mode 2 to 580; Y is the same in every
// mode.
TPoint PlaceOverEditorPos(TPoint origin, TSize editor, TSize form, int32_t screenHeight, uint8_t mode) {
  const double cx = origin.X + editor.cx / 2.0, cy = origin.Y + editor.cy / 2.0;
  const int32_t c_x = RoundHalfEven(cx), c_y = RoundHalfEven(cy);
  TPoint p{RoundHalfEven(c_x - form.cx / 2.0), RoundHalfEven(c_y - form.cy / 2.0)};
  // Keeps 40 pixels free at the bottom. This runs before the test against 0, so a form too tall
  // for the screen ends at the top edge.
  if (p.Y + form.cy > screenHeight - 40) p.Y = screenHeight - form.cy - 40;
  // Never above the screen: the form's title and close button stay in reach.
  if (p.Y < 0) p.Y = 0;
  if (mode == 1) p.X = origin.X + 20;
  if (mode == 2) p.X = origin.X + editor.cx - form.cx - 20;
  return p;
}

void PlaceFormOverEditor(TControl* Editor, TForm* Form, uint8_t Mode) {
  if (!Editor || !Form) return;
  const TPoint o = Editor->ClientToScreen(TPoint{0, 0});
  const TPoint p = PlaceOverEditorPos(o, TSize{Editor->Width(), Editor->Height()},
                                      TSize{Form->Width(), Form->Height()}, Screen.Height(Editor), Mode);
  Form->SetBounds(p.X, p.Y, Form->Width(), Form->Height());
}

std::vector<TComponentRef<TForm>> DisableProcessWindows(TForm* Except) {
  std::vector<TComponentRef<TForm>> out;
  try {
    for (int i = 0; i < Screen.FormCount(); ++i) {
      TForm* f = Screen.Forms(i);
      // Forms that are already disabled are left out of the list, so EnableWindows does not enable
      // a form that something else had disabled.
      if (f == Except || f->Parent() || !f->Visible() || !f->Enabled()) continue;
      f->SetEnabled(false);
      out.emplace_back(f);
    }
  } catch (...) {
    // A throw part-way gives back the forms collected so far, since the caller never receives the
    // list.
    EnableWindows(out);
    throw;
  }
  return out;
}

void EnableWindows(std::vector<TComponentRef<TForm>>& windows) {
  for (auto& w : windows)
    if (TForm* f = w.Get()) f->SetEnabled(true);
  // Emptying the list makes a second call do nothing, and SetBusyMode reads an empty list as "no
  // forms held".
  windows.clear();
}

void ShowModalOnTop(TForm* Form) {
  if (!Form) return;
  TComponentRef<TForm> form(Form);
  auto disabled = DisableProcessWindows(Form);
  const TFormStyle style = Form->FormStyle();
  // The destructor does the restoring, so it runs on a normal return and when ShowModal throws. It
  // reaches the form through the reference because the form may be destroyed while it is shown.
  struct TRestore {
    TComponentRef<TForm>& Form;
    std::vector<TComponentRef<TForm>>& Disabled;
    TFormStyle Style;
    ~TRestore() {
      if (TForm* f = Form.Get()) f->SetFormStyle(Style);
      EnableWindows(Disabled);
    }
  } restore{form, disabled, style};
  Form->SetFormStyle(fsStayOnTop);
  Form->ShowModal();
}

void BringEditorToFront(TControl* Editor) {
  if (!Editor) return;
  TControl* c = Editor;
  // The walk stops after 101 steps, so a circular parent chain cannot hang it. A control that
  // still has a parent then fails the test below and nothing is raised.
  for (int i = 0; i < 101 && c->Parent(); ++i) c = c->Parent();
  auto* form = dynamic_cast<TForm*>(c);
  if (!form || form->Parent()) return;
  form->BringToFront();
  form->Activate();
}

TControl* ParentFormOrSelf(TControl* Control) {
  if (!Control) return nullptr;
  // The search starts at the parent; without a parent or a form above it, Control itself is the
  // answer, so only a null argument gives null.
  TControl* f = Control->Parent() ? Control->Parent()->ParentForm() : nullptr;
  return f ? f : Control;
}

void DockProgressDialog(TControl*& Host, TForm* Dialog, uint8_t Mode, bool NoShow) {
  if (!Host || !Dialog) return;
  if (Mode == 1) {
    const int32_t x = RoundHalfEven((Host->ClientWidth() - Dialog->ClientWidth()) / 2.0);
    const int32_t y = RoundHalfEven((Host->ClientHeight() - Dialog->ClientHeight()) / 2.0);
    // Must be read before SetParent(Host) replaces it.
    DockedParents()[Dialog] = Dialog->Parent();
    Dialog->SetBorderStyle(bsNoneBorder);
    Dialog->SetFormStyle(fsNormal);
    Dialog->SetParent(Host);
    Dialog->SetBounds(x, y, Dialog->Width(), Dialog->Height());
    if (!NoShow) Dialog->Show();
  } else if (Mode == 0) {
    Dialog->SetLeft(-10000);
    Dialog->Hide();
    auto it = DockedParents().find(Dialog);
    TControl* old = it != DockedParents().end() ? it->second.Get() : nullptr;
    // The entry goes away with the undocking, so a later form at the same address does not inherit
    // this parent. A dialog that was not docked, or whose old parent has died, ends up with a null
    // parent.
    if (it != DockedParents().end()) DockedParents().erase(it);
    Dialog->SetParent(old);
  }
}

void ShowDimmer(TForm*& Dimmer, TControl* Editor) {
  if (!Editor) return;
  TControl* host = Editor->Parent() ? Editor->ParentForm() : Editor;
  if (!host) host = Editor;
  // The caller owns the new form and releases it with FreeDimmer. With a null Editor the pointer
  // is left as it was.
  Dimmer = new TForm(nullptr);
  Dimmer->SetBorderStyle(bsNoneBorder);
  Dimmer->SetColor(RGB(128, 128, 128));
  Dimmer->SetParent(host);
  Dimmer->SetAlphaBlend(true);
  Dimmer->SetAlphaBlendValue(100);
  // Over the editor's client area, in the host's coordinates.
  const TPoint at = host == Editor ? TPoint{0, 0} : host->ScreenToClient(Editor->ClientToScreen(TPoint{0, 0}));
  Dimmer->SetBounds(at.X, at.Y, Editor->ClientWidth(), Editor->ClientHeight());
  Dimmer->BringToFront();
  Dimmer->Show();
}

void FreeDimmer(TForm*& Dimmer) {
  delete Dimmer;
  // Resetting the pointer makes a repeated call harmless, as deleting null does nothing.
  Dimmer = nullptr;
}

void DragFormByCaption(TForm* Form) {
  if (Form) Form->StartSystemMove();
}

void AddToFormList(TForm*) {}

TPoint MonitorSize(TControl* Form) { return TPoint{Screen.Width(Form), Screen.Height(Form)}; }

TPoint LimitToMonitorSize(TPoint monitor, TPoint Wanted) {
  // A 1920 x 1080 monitor gives 1841 x 961. Only the upper side is limited; small or negative
  // sizes pass through.
  const int32_t maxW = monitor.X - 40 - 40 + 1, maxH = monitor.Y - 80 - 40 + 1;
  return TPoint{std::min(Wanted.X, maxW), std::min(Wanted.Y, maxH)};
}

TPoint LimitToMonitor(TControl* Form, TPoint Wanted) { return LimitToMonitorSize(MonitorSize(Form), Wanted); }

TRect GetMonitorRect(TControl* Window) { return Screen.WorkAreaRect(Window); }

void ApplyWindowState(TForm* Form, TWindowStateRec& R, uint8_t Mode) {
  if (!Form) return;
  switch (Mode) {
    case 0:
      R.State = 0;
      Form->SetWindowState(wsNormal);
      break;
    case 1:
      R.State = 1;
      // Minimises the whole application, not just Form.
      Application.Minimize();
      break;
    case 2:
      // Saved before maximising, which replaces the bounds.
      R.Bounds = Form->BoundsRect();
      R.State = 2;
      Form->SetWindowState(wsMaximized);
      break;
    default: break;
  }
}

void SetChildrenEnabled(TControl* Control, bool Enabled) {
  if (!Control) return;
  // Direct children only, and hidden ones keep their state.
  for (int i = 0; i < Control->ControlCount(); ++i) {
    TControl* c = Control->Controls(i);
    if (c->Visible()) c->SetEnabled(Enabled);
  }
}

void SetBusyMode(TControl* Editor, uint8_t Mode, bool AllWindows) {
  TBusyState& b = Busy();
  if (Mode == 1) {
    Screen.SetCursor(crHourGlass);
    // Taken before anything is disabled, so it is the control that had the focus when this call
    // began.
    b.Focused = FocusedControl();
    SetChildrenEnabled(Editor, false);
    // A repeated Mode 1 must keep the first list: the forms are disabled by then, so a new search
    // would skip them, and overwriting the list would leave them disabled after Mode 0.
    if (AllWindows && b.Disabled.empty())
      b.Disabled = DisableProcessWindows(Editor ? Editor->ParentForm() : nullptr);
  } else if (Mode == 0) {
    Screen.SetCursor(crDefault);
    EnableWindows(b.Disabled);
    SetChildrenEnabled(Editor, true);
    // The focus comes back last, once the forms and children are enabled again and CanFocus can
    // succeed.
    if (TControl* f = b.Focused.Get())
      if (f->CanFocus()) f->SetFocus();
    b.Focused.Clear();
  }
}

std::string GetWindowTextStr(TControl* Window) {
  auto* f = dynamic_cast<TForm*>(Window);
  std::string s = f ? f->Caption() : (Window ? Window->Name() : std::string());
  if (s.size() > 255) s.resize(255);
  return s;
}

TControl* LogWindowChain(TControl* Window, uint32_t Value) {
  if (!Window) return nullptr;
  auto hex = [](uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return std::string(buf);
  };
  SysLog("Ocx \xed\x95\xb8\xeb\x93\xa4 : " + GetWindowTextStr(Window) + "/" + hex(Value));  // 핸들
  TControl* top = Window;
  for (int n = 1; top->Parent(); ++n) {
    // The first line logs the caller's Value; each ancestor's line logs the low 32 bits of its
    // object address instead.
    top = top->Parent();
    SysLog(std::to_string(n) + "\xeb\xb2\x88\xec\xa7\xb8 \xeb\xb6\x80\xeb\xaa\xa8\xed\x95\xb8\xeb\x93\xa4 : " +  // 번째 부모핸들
           GetWindowTextStr(top) + "/" + hex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(top))));
  }
  return top;
}

void InitMouseForward(TMouseForward& F) {
  F.Target.Clear();
  F.Pressed = false;
  F.Point = TPoint{0, 0};
}

bool PtInVCentredBox(TPoint P, TPoint BoxSize, TPoint AreaSize) {
  // A box 20 high in an area 100 high gives t = 40 and accepts Y from 40 to 60, both ends
  // included. Horizontally the box starts at 0, and AreaSize.X plays no part.
  const int32_t t = RoundHalfEven((AreaSize.Y - BoxSize.Y) / 2.0);
  return P.X >= 0 && P.X <= BoxSize.X && P.Y >= t && P.Y <= t + BoxSize.Y;
}

bool ForwardMouse(uint8_t Kind, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, TMouseForward& F) {
  TControl* t = F.Target.Get();
  if (!t) return false;
  switch (Kind) {
    case 0:
      // Set before the call, so a move or release that arrives during MouseDown is already
      // forwarded. Without a forwarded press both are refused with false.
      F.Pressed = true;
      t->MouseDown(Button, Shift, X, Y);
      return true;
    case 1:
      if (!F.Pressed) return false;
      t->MouseMove(Shift, X, Y);
      return true;
    case 2:
      if (!F.Pressed) return false;
      F.Pressed = false;
      t->MouseUp(Button, Shift, X, Y);
      return true;
    default: return true;
  }
}

bool KillProcessByName(const std::string& Name) {
  namespace fs = std::filesystem;
  const std::string want = Lower(Name);
  const pid_t self = getpid();
  bool result = false;
  std::error_code ec;
  // If /proc cannot be opened, ec takes the error, the loop has no entries and the result is
  // false.
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string pidText = entry.path().filename().string();
    if (pidText.empty() || !std::all_of(pidText.begin(), pidText.end(), ::isdigit)) continue;
    // Field 4 of stat, after the parenthesised command name, is the parent.
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name may itself hold spaces or ')', so the last ')' is the one that ends it:
    // "123 (a) b) S 45" leaves " S 45", state S and parent 45.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    long ppid = 0;
    // Only direct children pass; grandchildren have another parent.
    if (!(rest >> state >> ppid) || ppid != self) continue;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
    if (ec) continue;
    if (Lower(exe.filename().string()) != want && Lower(exe.string()) != want) continue;
    // True means that the signal was sent, not that the process has ended.
    result = kill(static_cast<pid_t>(std::stol(pidText)), SIGTERM) == 0;
  }
  return result;
}
