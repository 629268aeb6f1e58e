// The progress box of long operations (design loading): a title, a picture
// progress bar the operation moves, and a Stop button that asks before it
// aborts the bound transfer. Docked into a host while in use; whenever it
// is hidden or moved to another parent the binding is dropped and Stop
// hidden, so that Stop can never reach a later, unrelated transfer.
#pragma once
#include <string>

#include "imaging/bitmap32.h"
#include "platform/controls.h"

class TBtn;
class THTTP;
class TProgressOSX;

class TForm_cDlg_Progress final : public TForm {
public:
  explicit TForm_cDlg_Progress(TComponent* AOwner);

  // Title over the bar and the bar's caption (trimmed).
  void SetTexts(const std::string& title, const std::string& barCaption);
  const std::string& Lbl_Progress() const { return FTitle; }
  // The transfer Stop may abort; shows Stop. Null unbinds.
  void BindStopTransfer(THTTP* transfer);
  THTTP* StopTransfer() const { return FStopTransfer; }
  // A system yes/no box owned by the outermost window above the box.
  bool AskYesNo(const std::string& caption, const std::string& text);
  void Btn_StopBtnClick();

  TProgressOSX* ProgOSX = nullptr;
  TBtn* Btn_Stop = nullptr;

  void SetVisible(bool visible) override;
  void SetParent(TControl* parent) override;

protected:
  void Paint() override;

private:
  void Unbind();
  TBitmap32 FBase;
  std::string FTitle = "...";
  THTTP* FStopTransfer = nullptr;
};
