// The leg-stretching tool: a photo from the picker, two lines and the
// stretch marker in the work view, saved as <photo>.LongLeg.jpg beside it.
#pragma once
#include "app/tools/tool_dialog.h"

class TForm_Dlg_LongLeg final : public TToolDialog {
public:
  explicit TForm_Dlg_LongLeg(TComponent* AOwner);
  ~TForm_Dlg_LongLeg() override;

  TPhotoPicker* Picker = nullptr;
  TBtn* Bnt_Help() const { return Btn_Help; }

  void FileSelected(const std::string& fileName);
  // "파일저장": the stretched photo as <photo>.LongLeg.jpg.
  void BtnOkClick();

protected:
  void FirstActivate() override;
};
