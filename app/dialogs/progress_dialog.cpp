#include "app/dialogs/progress_dialog.h"

#include "app/dialogs/dialog_look.h"
#include "controls/btn.h"
#include "controls/progress_osx.h"
#include "controls/skin_pictures.h"
#include "foundation/http_transfer.h"
#include "foundation/window_helpers.h"
#include "platform/message_box.h"

TForm_cDlg_Progress::TForm_cDlg_Progress(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Preparing Preview");
  SetBorderStyle(bsNoneBorder);
  SetFormStyle(fsStayOnTop);
  SetAlphaBlend(true);
  SetAlphaBlendValue(210);
  if (!LoadDialogPicture("DLG_Progress_Base", FBase)) FBase = TBitmap32(450, 144, pf32bit);
  SetBounds(-10000, 0, FBase.Width(), FBase.Height());
  ProgOSX = new TProgressOSX(this);
  ProgOSX->SetParent(this);
  ProgOSX->SetBounds(34, 81, 380, 16);
  TBitmap32 back, bar;
  LoadSkinBitmap("PROGRESS_BACK_380", back, pf24bit);
  LoadSkinBitmap("PROGRESS_BAR_380", bar, pf24bit);
  ProgOSX->SetProgBack(back);
  ProgOSX->SetProgBar(bar);
  ProgOSX->SetMaxValue(100);
  ProgOSX->SetDrawOutLine(true);
  Btn_Stop = MakeDialogButton(this, "DLG_Btn_Stop", 187, 103, "\xec\xa4\x91\xec\xa7\x80");  // 중지
  Btn_Stop->OnClick = [this](TComponent*) { Btn_StopBtnClick(); };
  Btn_Stop->Hide();
}

void TForm_cDlg_Progress::SetTexts(const std::string& title, const std::string& barCaption) {
  FTitle = title;
  ProgOSX->SetCaption(barCaption);
  Invalidate();
}

void TForm_cDlg_Progress::BindStopTransfer(THTTP* transfer) {
  FStopTransfer = transfer;
  Btn_Stop->SetVisible(transfer != nullptr);
}

void TForm_cDlg_Progress::Unbind() {
  FStopTransfer = nullptr;
  if (Btn_Stop) Btn_Stop->Hide();
}

void TForm_cDlg_Progress::SetVisible(bool visible) {
  TForm::SetVisible(visible);
  if (!visible) Unbind();
}

void TForm_cDlg_Progress::SetParent(TControl* parent) {
  if (parent != Parent()) Unbind();
  TForm::SetParent(parent);
}

bool TForm_cDlg_Progress::AskYesNo(const std::string& caption, const std::string& text) {
  TControl* top = LogWindowChain(this, 0);
  return MessageBox(top, text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TForm_cDlg_Progress::Btn_StopBtnClick() {
  if (!FStopTransfer) return;
  // 정보 / 상품 불러오기를 취소하시겠습니까?
  if (AskYesNo("\xec\xa0\x95\xeb\xb3\xb4",
               "\xec\x83\x81\xed\x92\x88 \xeb\xb6\x88\xeb\x9f\xac\xec\x98\xa4\xea\xb8\xb0\xeb\xa5\xbc "
               "\xec\xb7\xa8\xec\x86\x8c\xed\x95\x98\xec\x8b\x9c\xea\xb2\xa0\xec\x8a\xb5\xeb\x8b\x88\xea\xb9\x8c?") &&
      FStopTransfer)
    FStopTransfer->Abort();
}

void TForm_cDlg_Progress::Paint() {
  TCanvas& c = Canvas();
  c.Draw(0, 0, FBase.View());
  c.Font = TFont{};
  c.Font.Name = "\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95";
  c.Font.Height = -12;
  c.Font.Color = 0x303030;
  c.Brush.Style = bsClear;
  TRect r{42, 58, 42 + 361, 58 + 15};
  c.DrawText(FTitle, r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  c.Brush.Style = bsSolid;
}
