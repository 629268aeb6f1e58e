// The thumbnail maker and, after SetRetouchMode, the retouch tool: a photo
// from the picker, filters, turns and mirrors on the work view's copies, and
// the crop window of a preset or typed output size. Saves
// <photo>.Trim<WWWW>x<HHHH>.jpg, or <photo>.Retouch.jpg in the retouch role.
#pragma once
#include "app/tools/tool_dialog.h"
#include "controls/trace_bar.h"
#include "platform/edit.h"

struct TTrimFilterState {
  bool AutoFix = false;
  bool Sepia = false;
  bool Gray = false;
  int32_t Brightness = 128;
  int32_t Sharpen = 0;
};

struct TTrimPreset {
  const char* Text;
  int32_t Width;
  int32_t Height;
};
// The seven output sizes of CB_TrimType.
extern const TTrimPreset TrimPresets[7];
// The preset's size; 300 x 300 for none or another index.
TPoint TrimPresetSize(int32_t index);

class TForm_Dlg_Trim final : public TToolDialog {
public:
  explicit TForm_Dlg_Trim(TComponent* AOwner);
  ~TForm_Dlg_Trim() override;

  // Notebook pages "Browse" (the picker) and "Image" (the filters).
  TPanel* Page_Browse = nullptr;
  TPanel* Page_Image = nullptr;
  TBtn* Btn_Browse = nullptr;
  TBtn* Btn_Image = nullptr;
  TPhotoPicker* Picker = nullptr;

  TBtn* Btn_Prop_Img_ftr_NoEffect = nullptr;
  TBtn* Btn_Prop_Img_ftr_Sepia = nullptr;
  TBtn* Btn_Prop_Img_ftr_Gray = nullptr;
  TBtn* Btn_Prop_Img_ftr_AutoFix = nullptr;
  TTraceBarEx* TB_Prop_Img_Gray = nullptr;
  TTraceBarEx* TB_Prop_Img_Sharpen = nullptr;
  TBtn* Btn_RotateL = nullptr;
  TBtn* Btn_RotateR = nullptr;
  TBtn* Btn_Prop_Img_ftr_FlipH = nullptr;
  TBtn* Btn_Prop_Img_ftr_flipV = nullptr;

  TToolComboBox* CB_TrimType = nullptr;
  TEdit* Ed_Width = nullptr;
  TToolLabel* Lbl_X = nullptr;
  TEdit* Ed_Height = nullptr;
  TBtn* Btn_Set = nullptr;
  // The bar's left part that holds the size controls.
  TPanel* Pnl_Sizes = nullptr;

  void SetRetouchMode();
  bool RetouchMode() const { return FRetouch; }
  // 0 "Browse", 1 "Image".
  void ShowMenuPage(int page);
  int ActivePage() const { return FPage; }
  TTrimFilterState ReadFilterState() const;
  void ApplyFilters();
  void TrimTypeChange();
  void BtnSetClick();
  void FileSelected(const std::string& fileName);
  void BtnOkClick();
  void NoEffectClick();
  // Quarter turns (1 clockwise, 3 counter-clockwise) and mirrors (1
  // left-right, 2 upside down) of all three copies.
  void Rotate(uint8_t turns);
  void Flip(uint8_t mode);

protected:
  void FirstActivate() override;

private:
  TBtn* GroupButton(TControl* parent, const std::string& caption, int32_t width, int32_t group,
                    std::function<void()> selected);
  bool FRetouch = false;
  int FPage = 0;
};
