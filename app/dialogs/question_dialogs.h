// The program's questions and warnings: the exit question, the two-line
// confirmation, the order question and the second-instance warning. Each
// is asked through RunDialog (platform/message_box.h), so tests answer it
// through the hook; InstallDialogPresenters makes RunDialog show the
// matching form. Answers: 0 Yes, 1 No (also when closed any other way).
#pragma once
#include <cstdint>
#include <string>

#include "app/dialogs/dialog_look.h"
#include "platform/message_box.h"

class TBtn;
class TObjPanel;

// The request's Form names of these dialogs.
inline constexpr const char* DlgExitYN = "Exit_YN";
inline constexpr const char* DlgUserYN = "User_YN";
inline constexpr const char* DlgOrder = "Order";
inline constexpr const char* DlgMultiRun = "MultiRun";

class TForm_cDlg_YN : public TBorderlessDialog {
public:
  TForm_cDlg_YN(TComponent* AOwner, const std::string& back, int32_t w, int32_t h);
  void ResetAnswer() { Answer = 1; }
  uint8_t GetAnswer() const { return Answer; }
  uint8_t Answer = 1;
  TBtn* Btn_Yes = nullptr;
  TBtn* Btn_No = nullptr;

protected:
  void Answered(uint8_t answer);
};

class TForm_cDlg_Exit_YN final : public TForm_cDlg_YN {
public:
  explicit TForm_cDlg_Exit_YN(TComponent* AOwner);
  // The question; drawn over the background.
  TDlgMemo Memo_Title;

protected:
  void PaintOver(TCanvas& canvas) override;
};

class TForm_cDlg_User_YN final : public TForm_cDlg_YN {
public:
  explicit TForm_cDlg_User_YN(TComponent* AOwner);
  TDlgMemo Memo_Title;

protected:
  void PaintOver(TCanvas& canvas) override;
};

class TForm_cDlg_Order final : public TForm_cDlg_YN {
public:
  explicit TForm_cDlg_Order(TComponent* AOwner);
  TDlgMemo Memo_Title;
  TDlgMemo Memo_Msg;

protected:
  void PaintOver(TCanvas& canvas) override;
};

class TForm_cDlg_MultiRun final : public TForm {
public:
  explicit TForm_cDlg_MultiRun(TComponent* AOwner);
  TObjPanel* OP_Center = nullptr;
  std::string Lbl_Info1, Lbl_Info2;
  void Resize() override;
};

// Asked through RunDialog (answers 0 Yes, 1 No).
uint8_t AskExitQuestion(TControl* owner);
uint8_t AskUserQuestion(TControl* owner, const std::string& line1, const std::string& line2);
uint8_t ShowOrderQuestion(const std::string& title1, const std::string& title2, const std::string& message);
void ShowMultiRunWarning();

// What the presenters do with a request: create the matching form, show it
// modally, free it. Public for the tests that answer the real forms.
TDialogAnswer PresentQuestion(const TDialogRequest& request);
TDialogAnswer PresentMessageBox(const TDialogRequest& request);
// Makes RunDialog show these forms (outside test mode).
void InstallDialogPresenters();
