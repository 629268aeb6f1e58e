/*
 * Connects the photo picker to the work view in leg mode and saves the result. A picked file is
 * loaded into View, and the OK button writes the adjusted picture next to it under a derived name.
 */
#include "app/tools/long_leg_dialog.h"

#include "foundation/url_routines.h"

TForm_Dlg_LongLeg::TForm_Dlg_LongLeg(TComponent* AOwner)
    : TToolDialog(AOwner, "다리늘리기",
                  "두 개 수평선을 원하는 영역으로 이동 후, 하단 주황색 사각형을 이동하면, 비율이 조정됩니다.") {
  FHelpPage = "/help/help11.html";
  UseBorderlessLook();
  View->SetMode(vmLeg);
  Picker = new TPhotoPicker(Pnl_Left);
  Picker->SetParent(Pnl_Left);
  Picker->SetAlign(alClient);
  Picker->OnFileSelected = [this](const std::string& name) { FileSelected(name); };
  Btn_Ok->OnClick = [this](TComponent*) { BtnOkClick(); };
}

TForm_Dlg_LongLeg::~TForm_Dlg_LongLeg() { BeginDestroy(); }

void TForm_Dlg_LongLeg::FirstActivate() { Picker->FirstActivate(); }

void TForm_Dlg_LongLeg::FileSelected(const std::string& fileName) {
  FPhotoFile = fileName;
  View->LoadFromFile(FPhotoFile);
}

void TForm_Dlg_LongLeg::BtnOkClick() {
  if (!View->IsLoaded()) return;
  // The name depends only on the photo, so saving again builds the same path.
  const std::string out = File_ChangeExt(FPhotoFile, "LongLeg.jpg");
  View->SaveToFile(out);
  Memo_Status->Add("생성파일:" + out);
  // Makes the new JPEG appear in the picker's list.
  Picker->Rescan();
}
