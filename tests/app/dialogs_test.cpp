// The small dialogs: answers of the real question forms, the requests the
// program's questions make, the progress box's Stop binding, the hover
// thumbnail's placement, and every dialog's controls inside its window.
#include "app/dialogs/color_picker.h"
#include "app/dialogs/debug_window.h"
#include "app/dialogs/progress_dialog.h"
#include "app/dialogs/question_dialogs.h"
#include "app/dialogs/thumb_preview.h"
#include "controls/btn.h"
#include "foundation/http_transfer.h"
#include "foundation/window_helpers.h"
#include "imaging/jpeg_codec.h"
#include "platform/application.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Searches from the end of the screen's form list and takes the first modal form of this class or
// one derived from it; nullptr when none is up. The Modal test passes over question forms that
// merely exist.
TForm_cDlg_YN* ShownQuestion() {
  for (int i = Screen.FormCount() - 1; i >= 0; --i)
    if (auto* f = dynamic_cast<TForm_cDlg_YN*>(Screen.Forms(i)); f && f->Modal()) return f;
  return nullptr;
}

// Both halves of a click at one point, given to the button directly and not through the window
// system.
void Press(TBtn* b) {
  b->MouseDown(mbLeft, ssLeft, 5, 5);
  b->MouseUp(mbLeft, 0, 5, 5);
}

// actClose closes the form without pressing either button.
enum TAct { actYes, actNo, actClose };

// Runs the presenter with a call posted into the modal show that acts on
// the form (after looking at it).
int Present(const TDialogRequest& r, TAct act, const std::function<void(TForm_cDlg_YN&)>& look = {}) {
  bool acted = false;
  // Posted before the question is presented, because PresentQuestion returns only once the form
  // has been answered. The call therefore runs inside the modal loop, while the locals it captures
  // by reference are still alive.
  Application.PostCall(nullptr, [&] {
    TForm_cDlg_YN* f = ShownQuestion();
    if (!f) return;
    acted = true;
    if (look) look(*f);
    if (act == actYes) Press(f->Btn_Yes);
    else if (act == actNo) Press(f->Btn_No);
    else f->Close();
  });
  const int result = PresentQuestion(r).Result;
  // Without this check, a result that came back with no question form found could pass for a real
  // answer.
  EXPECT_TRUE(acted);
  return result;
}

TEST(QuestionDialogs, RealFormsAnswerYesNoAndNoWhenClosedOtherwise) {
  for (const char* form : {DlgExitYN, DlgUserYN, DlgOrder}) {
    TDialogRequest r;
    r.Kind = dkQuestion;
    r.Form = form;
    r.Text = "a\nb";
    SCOPED_TRACE(form);
    EXPECT_EQ(Present(r, actYes), IDYES);
    EXPECT_EQ(Present(r, actNo), IDNO);
    // Closing the form without a button counts as No.
    EXPECT_EQ(Present(r, actClose), IDNO);
  }
}

// The questions come up centred on their owner's window, and inside the
// screen when that window stands partly above or left of it.
TEST(QuestionDialogs, RealFormsComeUpCentredOnTheOwnerAndOnTheScreen) {
  const TRect work = Screen.WorkAreaRect();
  // The first owner starts 20 pixels in and is 560 wide, so it needs 580 pixels to stand wholly
  // inside the work area.
  ASSERT_GT(work.Width(), 600);
  const struct {
    int32_t Left, Top;
    bool Inside;
  } owners[] = {{work.Left + 20, work.Top + 10, true}, {work.Left + 40, work.Top - 500, false},
                {work.Left - 400, work.Top + 30, false}, {work.Right - 200, work.Bottom - 150, false},
                {work.Left - 400, work.Bottom - 100, false}};
  // The second owner's middle lies 200 pixels above the work area, so a form 207 high centred on
  // it would start about 303 pixels too high and has to be moved down.
  for (const auto& o : owners) {
    TForm owner(nullptr);
    // Without a border the window's outer rectangle is the one set here, which keeps its middle at
    // 280, 300 from the corner.
    owner.SetBorderStyle(bsNoneBorder);
    owner.SetBounds(o.Left, o.Top, 560, 600);
    owner.Show();
    QCoreApplication::processEvents();
    for (const char* form : {DlgExitYN, DlgUserYN}) {
      SCOPED_TRACE(std::string(form) + " over an owner at " + std::to_string(o.Left) + "," + std::to_string(o.Top));
      TDialogRequest r;
      r.Kind = dkQuestion;
      r.Form = form;
      r.Owner = &owner;
      r.Text = "a\nb";
      TRect shown{};
      Present(r, actNo, [&](TForm_cDlg_YN& f) {
        const QRect g = f.Widget()->geometry();
        // The edges are built from the width and height because QRect's right() and bottom() lie
        // one pixel short of them.
        shown = TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
      });
      EXPECT_GE(shown.Left, work.Left);
      EXPECT_GE(shown.Top, work.Top);
      EXPECT_LE(shown.Right, work.Right);
      EXPECT_LE(shown.Bottom, work.Bottom);
      if (o.Inside) {
        // The tolerance of 1 covers forms of odd size, whose middle falls on half a pixel.
        EXPECT_NEAR(shown.Left + shown.Width() / 2.0, o.Left + 280, 1);
        EXPECT_NEAR(shown.Top + shown.Height() / 2.0, o.Top + 300, 1);
      }
    }
  }
}

// The queued answers stand in for the customer first, while the requests are recorded; Yes comes
// back as 0 and No as 1. The recorded request with empty titles is then shown on the real form to
// see how its text is split.
TEST(QuestionDialogs, OrderQuestionWithEmptyTitlesKeepsTwoTitleLines) {
  testsupport::TDialogAnswers answers;
  answers.Queue(IDYES).Queue(IDNO);
  EXPECT_EQ(ShowOrderQuestion("", "", "Pay now?"), 0);
  EXPECT_EQ(ShowOrderQuestion("T1", "T2", "Pay now?"), 1);
  ASSERT_EQ(answers.Shown().size(), 2u);
  const TDialogRequest empty = answers.Shown()[0];
  EXPECT_EQ(empty.Form, DlgOrder);
  size_t titles = 0, messages = 0;
  Present(empty, actYes, [&](TForm_cDlg_YN& f) {
    auto& order = dynamic_cast<TForm_cDlg_Order&>(f);
    titles = order.Memo_Title.Lines.size();
    messages = order.Memo_Msg.Lines.size();
    EXPECT_EQ(order.Memo_Msg.Lines.at(0), "Pay now?");
    EXPECT_GE(order.Memo_Msg.Bounds.Top, order.Memo_Title.Bounds.Bottom);
  });
  // Both empty titles still take a line each; otherwise the message would slip up into the title
  // memo.
  EXPECT_EQ(titles, 2u);
  EXPECT_EQ(messages, 1u);
}

TEST(QuestionDialogs, TheProgramsQuestionsNameTheirForms) {
  testsupport::TDialogAnswers answers;
  answers.Queue(IDYES).Queue(IDNO).Queue(IDOK);
  EXPECT_EQ(AskExitQuestion(nullptr), 0);
  EXPECT_EQ(AskUserQuestion(nullptr, "line one", "line two"), 1);
  ShowMultiRunWarning();
  ASSERT_EQ(answers.Shown().size(), 3u);
  EXPECT_EQ(answers.Shown()[0].Form, DlgExitYN);
  EXPECT_EQ(answers.Shown()[1].Form, DlgUserYN);
  EXPECT_EQ(answers.Shown()[1].Text, "line one\nline two");
  EXPECT_EQ(answers.Shown()[2].Form, DlgMultiRun);
  // The warning about a second instance is a message box and not a yes/no question, which is why
  // its queued answer is IDOK.
  EXPECT_EQ(answers.Shown()[2].Kind, dkMessageBox);
  // Any other yes/no question shows the two-line form.
  TDialogRequest other;
  other.Kind = dkQuestion;
  other.Text = "first\nsecond";
  size_t lines = 0;
  // The cast to a reference throws if another form comes up, so it checks the choice of form as
  // well as the line count.
  Present(other, actNo, [&](TForm_cDlg_YN& f) { lines = dynamic_cast<TForm_cDlg_User_YN&>(f).Memo_Title.Lines.size(); });
  EXPECT_EQ(lines, 2u);
}

TEST(ProgressDialog, StopAsksOnlyWhileBoundAndUndockingDropsTheBinding) {
  TForm_cDlg_Progress box(nullptr);
  TControl host(nullptr);
  host.SetBounds(0, 0, 800, 600);
  {
    // The inner block ends this recorder before the loop sets up its own, so each round counts
    // only its own questions.
    testsupport::TDialogAnswers answers;
    box.Btn_StopBtnClick();
    EXPECT_TRUE(answers.Shown().empty());
  }
  TControl* hostRef = &host;
  for (const int answer : {IDNO, IDYES}) {
    // The transfer lives for one round only. Undocking at the end of the round clears the box's
    // pointer to it before it is destroyed.
    THTTP transfer;
    DockProgressDialog(hostRef, &box, 1, false);
    box.BindStopTransfer(&transfer);
    EXPECT_TRUE(box.Btn_Stop->Visible());
    testsupport::TDialogAnswers answers;
    answers.Queue(answer);
    Press(box.Btn_Stop);
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].Caption, "정보");
    // Stop only asks; the transfer is told to abort when the answer is Yes, and No leaves it
    // running.
    EXPECT_EQ(transfer.HTTP().AbortRequested(), answer == IDYES);
    DockProgressDialog(hostRef, &box, 0, false);
    EXPECT_EQ(box.StopTransfer(), nullptr);
    EXPECT_FALSE(box.Btn_Stop->Visible());
  }
}

TEST(ThumbPreview, LiftedAboveABottomTaskBarAndKeptForUnreadableFiles) {
  testsupport::TempDir dir;
  TBitmap32 photo(600, 400, pf32bit);
  for (int32_t y = 0; y < 400; ++y)
    for (int32_t x = 0; x < 600; ++x) photo.Pixel(x, y) = 0xFF3080C0u;
  const std::string jpg = (dir / "p.jpg").string();
  ASSERT_TRUE(SaveJpegFile(&photo, jpg, 90));
  testsupport::WriteFileBytes(dir / "bad.jpg", "not a jpeg");

  TForm_cDlg_Preview thumb(nullptr);
  TRect work;
  // Replaces the real screen with one 1000 pixels high. The work area is read by reference, so
  // each case below only has to assign it.
  thumb.ScreenArea = [&](int32_t& h, TRect& area) {
    h = 1000;
    area = work;
  };
  struct {
    TRect Work;
    TPoint At;
    int32_t Top;
  } cases[] = {
      {{0, 0, 1600, 960}, {100, 300}, 280},   // room enough: 20 above the point
      {{0, 0, 1600, 960}, {100, 900}, 758},   // bottom bar of 40: 1000 - 202 - 40
      {{0, 40, 1600, 1000}, {100, 900}, 798}, // bar at the top (B = 0): the screen's edge
      {{60, 0, 1600, 1000}, {100, 990}, 798}, // bar at the side
  };
  for (const auto& c : cases) {
    work = c.Work;
    thumb.ShowThumb(c.At, jpg);
    EXPECT_EQ(thumb.Left(), c.At.X);
    EXPECT_EQ(thumb.Top(), c.Top);
    // The 600 x 400 photo is halved to 300 x 200, and a pixel on each side makes 302 x 202.
    EXPECT_EQ(thumb.ClientWidth(), 302);
    EXPECT_EQ(thumb.ClientHeight(), 202);
  }
  const TRect before = thumb.BoundsRect();
  // The new point 5, 5 would move the window if a file that is missing or does not decode were
  // still placed.
  thumb.ShowThumb({5, 5}, (dir / "missing.jpg").string());
  thumb.ShowThumb({5, 5}, (dir / "bad.jpg").string());
  EXPECT_EQ(thumb.BoundsRect().Left, before.Left);
  EXPECT_EQ(thumb.BoundsRect().Top, before.Top);
  EXPECT_EQ(thumb.Img_Thumb().Width(), 300);
  // The picture keeps its width but reads opaque black, not the photo's 0x3080C0.
  EXPECT_EQ(thumb.Img_Thumb().Pixel(0, 0), 0xFF000000u);
  thumb.MouseDown(mbLeft, ssLeft, 10, 10);
  EXPECT_FALSE(thumb.Visible());
}

}  // namespace

namespace {

// Every control of a form, nested ones in their parent's coordinates.
void ExpectInside(const TControl& parent, const std::string& path) {
  // Each child is measured against its direct parent, so one that sticks out of a panel fails even
  // when it still lies within the form. A control without children ends the descent.
  for (int i = 0; i < parent.ControlCount(); ++i) {
    const TControl& c = *parent.Controls(i);
    // An unnamed control goes by its index, so the path in a failure message still leads to it.
    const std::string name = path + "/" + (c.Name().empty() ? std::to_string(i) : c.Name());
    EXPECT_GE(c.Left(), 0) << name;
    EXPECT_GE(c.Top(), 0) << name;
    EXPECT_LE(c.Left() + c.Width(), parent.ClientWidth()) << name;
    EXPECT_LE(c.Top() + c.Height(), parent.ClientHeight()) << name;
    ExpectInside(c, name);
  }
}

}  // namespace

TEST(SmallDialogs, ControlsLieInsideTheClientAreaAndBorderlessOnesHaveNoFrame) {
  const struct {
    const char* Name;
    std::function<TForm*()> Make;
    int32_t Width, Height;  // client size; 0: not given
    bool Borderless;
  } dialogs[] = {
      {"exit question", [] { return new TForm_cDlg_Exit_YN(nullptr); }, 400, 207, true},
      {"two-line question", [] { return new TForm_cDlg_User_YN(nullptr); }, 400, 207, true},
      {"order question", [] { return new TForm_cDlg_Order(nullptr); }, 400, 280, true},
      {"second instance", [] { return new TForm_cDlg_MultiRun(nullptr); }, 422, 138, false},
      {"progress", [] { return new TForm_cDlg_Progress(nullptr); }, 450, 144, true},
      {"hover thumbnail", [] { return new TForm_cDlg_Preview(nullptr); }, 0, 0, true},
      {"colour picker", [] { return new TForm_cDlg_ColorPicker(nullptr); }, 0, 0, true},
      {"debug", [] { return new TForm_cDlg_Debug(nullptr); }, 0, 0, false},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.Name);
    std::unique_ptr<TForm> form(d.Make());
    if (d.Width > 0) {
      EXPECT_EQ(form->ClientWidth(), d.Width);
      EXPECT_EQ(form->ClientHeight(), d.Height);
    }
    // Checked before the form is shown, so the layout must already be right when the constructor
    // returns.
    ExpectInside(*form, d.Name);
    form->Show();
    QCoreApplication::processEvents();
    const Qt::WindowFlags flags = form->Widget()->windowFlags();
    EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), d.Borderless);
    // A widget's width and height leave out the window frame, so they must equal the client size
    // for framed and borderless forms alike. A form that is not a top-level window is passed over.
    if (QWidget* w = form->Widget(); w->isWindow()) {
      EXPECT_EQ(w->width(), form->ClientWidth());
      EXPECT_EQ(w->height(), form->ClientHeight());
    }
    form->Hide();
  }
}
