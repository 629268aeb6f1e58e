// The background removal dialog ("자동누끼"): a photo from the picker pane,
// the shop's removal tool installed on first use, and the cut-out written
// beside the photo as <photo>.removeBG.jpg (on white) or .png (with alpha).
#pragma once
#include "app/tools/remove_bg.h"
#include "app/tools/tool_dialog.h"
#include "controls/btn_xp.h"
#include "controls/progress_osx.h"

// The output format chosen for the whole run of the program: 0 JPEG, 1 PNG.
extern uint8_t RemoveBG_OutputFormat;

class TForm_Dlg_RemoveBG final : public TToolDialog {
public:
  explicit TForm_Dlg_RemoveBG(TComponent* AOwner);
  ~TForm_Dlg_RemoveBG() override;

  TPhotoPicker* Picker = nullptr;
  TProgressOSX* Prog = nullptr;
  TBtnXP* BtnXP_Format_Jpg = nullptr;
  TBtnXP* BtnXP_Format_Png = nullptr;
  TRMBG_Manager& Manager() { return FManager; }

  void Setup(const std::string& toolFolder, const std::string& toolURL);
  void SelectPhoto(const std::string& fileName);
  // "배경제거": install when needed, then one removal in the chosen format.
  void RemoveBackground(uint8_t format);
  void RemoverEvent(const TRMBG_Event& e);
  // The file written by the last removal ("" when none).
  const std::string& LastOutput() const { return FLastOutput; }

protected:
  void FirstActivate() override;

private:
  void EndRun();
  TRMBG_Manager FManager;
  std::string FToolFolder, FToolURL, FLastOutput;
};
