#include "app/dialogs/question_dialogs.h"

#include <cmath>

#include "controls/btn.h"
#include "controls/obj_panel.h"
#include "controls/skin_pictures.h"
#include "platform/application.h"

namespace {

int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

const char* const TextYes = "\xec\x98\x88";                                     // 예
const char* const TextNo = "\xec\x95\x84\xeb\x8b\x88\xec\x98\xa4";              // 아니오
const char* const TextExit = "\xec\xa2\x85\xeb\xa3\x8c \xed\x95\x98\xec\x8b\x9c\xea\xb2\xa0\xec\x8a\xb5\xeb\x8b\x88\xea\xb9\x8c?";  // 종료 하시겠습니까?
const char* const MultiRunCaption = "\xeb\x8b\xa4\xec\xa4\x91 \xec\x8b\xa4\xed\x96\x89 \xea\xb2\xbd\xea\xb3\xa0";  // 다중 실행 경고
const char* const MultiRunLine1 =
    "\xed\x8e\xb8\xec\xa7\x91\xea\xb8\xb0\xea\xb0\x80 \xeb\x8b\xa4\xec\xa4\x91 \xec\x8b\xa4\xed\x96\x89 \xec\xa4\x91\xec"
    "\x9e\x85\xeb\x8b\x88\xeb\x8b\xa4.";  // 편집기가 다중 실행 중입니다.
const char* const MultiRunLine2 =
    "\xeb\x8b\xa4\xeb\xa5\xb8 \xed\x8e\xb8\xec\xa7\x91\xea\xb8\xb0\xeb\xa5\xbc \xeb\x8b\xab\xec\x9c\xbc\xec\x8b\xa0 "
    "\xed\x9b\x84, \xec\x9e\xac \xec\x8b\xa4\xed\x96\x89\xed\x95\x98\xec\x97\xac \xec\xa3\xbc\xec\x8b\xad\xec\x8b\x9c"
    "\xec\x9a\x94.";  // 다른 편집기를 닫으신 후, 재 실행하여 주십시요.

TDialogRequest Question(TControl* owner, const char* form, const std::string& text, const std::string& caption) {
  TDialogRequest r;
  r.Kind = dkQuestion;
  r.Owner = owner;
  r.Form = form;
  r.Text = text;
  r.Caption = caption;
  r.Flags = MB_YESNO | MB_ICONQUESTION;
  return r;
}

uint8_t AnswerOf(const TDialogAnswer& a) { return a.Result == IDYES ? 0 : 1; }

TDialogAnswer FromAnswer(uint8_t answer) { return TDialogAnswer{answer == 0 ? IDYES : IDNO, {}}; }

uint8_t RunModal(TForm_cDlg_YN& dlg, TControl* owner) {
  CentreOnOwner(&dlg, owner);
  dlg.ResetAnswer();
  dlg.ShowModal();
  return dlg.GetAnswer();
}

}  // namespace

TForm_cDlg_YN::TForm_cDlg_YN(TComponent* AOwner, const std::string& back, int32_t w, int32_t h)
    : TBorderlessDialog(AOwner, back, w, h) {
  SetFormStyle(fsStayOnTop);
}

void TForm_cDlg_YN::Answered(uint8_t answer) {
  Answer = answer;
  Close();
}

TForm_cDlg_Exit_YN::TForm_cDlg_Exit_YN(TComponent* AOwner) : TForm_cDlg_YN(AOwner, "DLG_YN_Back", 400, 207) {
  SetCaption(TextExit);
  Memo_Title.Bounds = TRect{48, 60, 48 + 305, 60 + 57};
  Memo_Title.Add(TextExit);
  Btn_Yes = MakeDialogButton(this, "DLG_Btn_Yes", 136, 143, TextYes);
  Btn_No = MakeDialogButton(this, "DLG_Btn_No", 194, 143, TextNo);
  Btn_Yes->OnClick = [this](TComponent*) { Answered(0); };
  Btn_No->OnClick = [this](TComponent*) { Answered(1); };
}

void TForm_cDlg_Exit_YN::PaintOver(TCanvas& canvas) { DrawMemo(canvas, Memo_Title); }

TForm_cDlg_User_YN::TForm_cDlg_User_YN(TComponent* AOwner) : TForm_cDlg_YN(AOwner, "DLG_YN_Back", 400, 207) {
  Memo_Title.Bounds = TRect{48, 48, 48 + 305, 48 + 57};
  Memo_Title.Add(TextExit);
  Btn_Yes = MakeDialogButton(this, "DLG_Btn_Yes", 136, 143, TextYes);
  Btn_No = MakeDialogButton(this, "DLG_Btn_No", 194, 143, TextNo);
  Btn_Yes->OnClick = [this](TComponent*) { Answered(0); };
  Btn_No->OnClick = [this](TComponent*) { Answered(1); };
}

void TForm_cDlg_User_YN::PaintOver(TCanvas& canvas) { DrawMemo(canvas, Memo_Title); }

TForm_cDlg_Order::TForm_cDlg_Order(TComponent* AOwner) : TForm_cDlg_YN(AOwner, "DLG_Order_Back", 400, 280) {
  Memo_Title.Bounds = TRect{48, 40, 48 + 305, 40 + 57};
  Memo_Title.Add(TextExit);
  Memo_Msg.Bounds = TRect{48, 112, 48 + 305, 112 + 73};
  Memo_Msg.Color = 0x6B00D7;
  Memo_Msg.Add("...");
  Btn_Yes = MakeDialogButton(this, "DLG_Btn_Order_Yes", 120, 215, TextYes);
  Btn_No = MakeDialogButton(this, "DLG_Btn_Order_No", 210, 215, TextNo);
  Btn_Yes->OnClick = [this](TComponent*) { Answered(0); };
  Btn_No->OnClick = [this](TComponent*) { Answered(1); };
}

void TForm_cDlg_Order::PaintOver(TCanvas& canvas) {
  DrawMemo(canvas, Memo_Title);
  DrawMemo(canvas, Memo_Msg);
}

TForm_cDlg_MultiRun::TForm_cDlg_MultiRun(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(MultiRunCaption);
  SetBorderStyle(bsDialog);
  SetColor(0x666666);
  Lbl_Info1 = MultiRunLine1;
  Lbl_Info2 = MultiRunLine2;
  OP_Center = new TObjPanel(this);
  OP_Center->SetParent(this);
  OP_Center->SetColor(0x666666);
  OP_Center->SetBounds(0, 0, 377, 97);
  OP_Center->OnDraw = [this](TComponent*, TBitmap32& back) {
    TBitmap32 warning;
    if (LoadDialogPicture("DLG_Warning", warning))
      DrawPartAlpha(back, 8, (back.Height() - warning.Height()) / 2, warning,
                    TRect{0, 0, warning.Width(), warning.Height()});
    TCanvas c(back.View());
    c.Font.Name = "\xea\xb5\xb4\xeb\xa6\xbc";  // 굴림
    c.Font.Height = -12;
    c.Font.Color = clWhite;
    c.Brush.Style = bsClear;
    c.TextOut(68, 30, Lbl_Info1);
    c.TextOut(68, 52, Lbl_Info2);
    c.Flush();
  };
  SetBounds((Screen.Width() - 422) / 2, (Screen.Height() - 138) / 2, 422, 138);
  Resize();
}

void TForm_cDlg_MultiRun::Resize() {
  TForm::Resize();
  if (!OP_Center) return;
  OP_Center->SetBounds(RoundHalfEven((Width() - OP_Center->Width()) / 2.0),
                       RoundHalfEven((Height() - OP_Center->Height()) / 2.0), OP_Center->Width(),
                       OP_Center->Height());
}

uint8_t AskExitQuestion(TControl* owner) { return AnswerOf(RunDialog(Question(owner, DlgExitYN, TextExit, ""))); }

uint8_t AskUserQuestion(TControl* owner, const std::string& line1, const std::string& line2) {
  return AnswerOf(RunDialog(Question(owner, DlgUserYN, line1 + "\n" + line2, "")));
}

uint8_t ShowOrderQuestion(const std::string& title1, const std::string& title2, const std::string& message) {
  return AnswerOf(RunDialog(Question(nullptr, DlgOrder, message, title1 + "\n" + title2)));
}

void ShowMultiRunWarning() {
  TDialogRequest r;
  r.Kind = dkMessageBox;
  r.Form = DlgMultiRun;
  r.Caption = MultiRunCaption;
  r.Text = std::string(MultiRunLine1) + "\n" + MultiRunLine2;
  r.Flags = MB_OK | MB_ICONWARNING;
  RunDialog(r);
}

TDialogAnswer PresentQuestion(const TDialogRequest& request) {
  if (request.Form == DlgExitYN) {
    TForm_cDlg_Exit_YN dlg(nullptr);
    return FromAnswer(RunModal(dlg, request.Owner));
  }
  if (request.Form == DlgOrder) {
    TForm_cDlg_Order dlg(nullptr);
    dlg.Memo_Title.Clear();
    for (const std::string& line : SplitLines(request.Caption)) dlg.Memo_Title.Add(line);
    dlg.Memo_Msg.Clear();
    for (const std::string& line : SplitLines(request.Text)) dlg.Memo_Msg.Add(line);
    return FromAnswer(RunModal(dlg, nullptr));
  }
  TForm_cDlg_User_YN dlg(nullptr);
  dlg.Memo_Title.Clear();
  for (const std::string& line : SplitLines(request.Text)) dlg.Memo_Title.Add(line);
  return FromAnswer(RunModal(dlg, request.Owner));
}

TDialogAnswer PresentMessageBox(const TDialogRequest& request) {
  if (request.Form != DlgMultiRun) return ShowDefaultDialog(request);
  TForm_cDlg_MultiRun dlg(nullptr);
  dlg.ShowModal();
  return TDialogAnswer{IDOK, {}};
}

void InstallDialogPresenters() {
  SetDialogPresenter(dkQuestion, PresentQuestion);
  SetDialogPresenter(dkMessageBox, PresentMessageBox);
}
