// The print options window of one order photo: copies, print size, fit,
// border, date, colour adjustments and retouch beside the preview box; Apply
// writes the options into the photo's file name. THintLbl is its two-part
// help line. The owner (the photo browser) fills the controls, loads the
// photo into VB, calls ResetState, shows the window modally and reads
// ClosedByBox, Applied and ResultName.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "controls/btn.h"
#include "controls/btn_xp.h"
#include "controls/color_picker.h"
#include "controls/spin_num_edit.h"
#include "photos/dsp_effect.h"
#include "photos/viewer_box.h"
#include "platform/controls.h"
#include "platform/panel.h"
#include "platform/std_controls.h"
#include "platform/timer.h"

// Bold title, then the content behind the title's width plus three blanks.
class THintLbl : public TCustomControl {
 public:
  explicit THintLbl(TComponent* AOwner);
  ~THintLbl() override;

  const std::string& FontName() const { return FFontName; }
  void SetFontName(const std::string& v);
  int32_t FontSize() const { return FFontSize; }
  void SetFontSize(int32_t v);
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor v);
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& v);
  const std::string& Cont() const { return FCont; }
  void SetCont(const std::string& v);

 protected:
  void Paint() override;

 private:
  std::string FFontName = "굴림";
  int32_t FFontSize = 9;
  TColor FFontColor = clBlack;
  std::string FTitle, FCont;
};

// One size button of the size group: its code (the caption and the name
// behind "BtnXP_Photo"), place, width, whether the design hides it and the
// print size it selects.
struct TSizeButtonRow {
  const char* Code;
  int32_t Column;  // 0..5: x = 16, 96, 168, 248, 320, 392
  int32_t Row;     // 0-based: y = 16 + 16 * Row
  int32_t Width;
  bool Hidden;
  xTypes_Photo::TPaper_Size Size;
};
// The 128 rows in the design's order.
const std::vector<TSizeButtonRow>& SizeButtonRows();

class TForm_Trim : public TForm {
 public:
  explicit TForm_Trim(TComponent* AOwner);
  ~TForm_Trim() override;

  // Stores the engine and tells the preview box.
  void SetDSP(TDSP_Effect* dsp);
  TDSP_Effect* DSP() const { return FDSP; }
  // Unchecks every size button ("BtnXP_Photo..." components).
  void ClearSizeButtons();
  void ResetState();

  // The result of a showing.
  std::string ResultName;
  bool Applied = false;
  bool ClosedByBox = false;
  bool FirstActivation = true;
  int32_t CopyCount = 1;  // the owner's copy count of the photo

  // The border colour: ColorPicker's SelectionColor.
  TColor PickerColor() const;
  void SetPickerColor(TColor c);

  TViewer_Box* VB = nullptr;
  TPanel* Pnl_Bottom = nullptr;
  THintLbl* HintLbl = nullptr;
  TBtn* Btn_Cancel = nullptr;
  TBtn* Btn_Apply = nullptr;
  TPanel* Pnl_Options = nullptr;
  TPanel* Pnl_BrowserHeader = nullptr;
  TPanel* Pnl_BrowserOption = nullptr;
  TGroupBox* GB_InfoBase = nullptr;
  TLabel* Lbl_Info1 = nullptr;
  TLabel* Lbl_Info2 = nullptr;
  TLabel* Lbl_Info3 = nullptr;
  TLabel* Lbl_Info4 = nullptr;
  TLabel* Lbl_PrintDPI_Help = nullptr;
  TLabel* Lbl_PrintDPI = nullptr;
  TGroupBox* GB_InfoPrint_Copy = nullptr;
  TLabel* Lbl_InfoPrint_Copy = nullptr;
  TSpinNumEdit* Se_PrintsNo = nullptr;
  TGroupBox* GB_InfoPrint_Size = nullptr;
  std::vector<TBtnXP*> SizeButtons;  // in SizeButtonRows() order
  TGroupBox* GB_InfoPrint_Border = nullptr;
  TBtnXP* BtnXP_PaperFull = nullptr;
  TBtnXP* BtnXP_ImageFull = nullptr;
  TBtnXP* BtnXP_NoResize = nullptr;
  TBtnXP* BtnXP_Border_No = nullptr;
  TBtnXP* BtnXP_Border_Yes = nullptr;
  TSpinNumEdit* SE_BorderWidth = nullptr;
  TColorPicker* ColorPicker = nullptr;
  TLabel* Lbl_mm = nullptr;
  TGroupBox* Gb_ExifDate = nullptr;
  TGroupBox*& GB_ExifDate = Gb_ExifDate;
  TBtnXP* BtnXP_ExifDate = nullptr;
  TGroupBox* GB_CMYD = nullptr;
  TSpinNumEdit* SE_CMYD_C = nullptr;
  TSpinNumEdit* SE_CMYD_M = nullptr;
  TSpinNumEdit* SE_CMYD_Y = nullptr;
  TSpinNumEdit* SE_CMYD_D = nullptr;
  TGroupBox* GB_InfoPrint_Retouch = nullptr;
  TComboBox* CB_Retouch = nullptr;
  TTimer* Timer = nullptr;

  // Handlers, public so that the owner and tests can run them.
  void Btn_ApplyBtnClick();
  void Btn_CancelBtnClick();
  void BtnXP_PaperFullSelectDone();
  void BtnXP_ImageFullSelectDone();
  void BtnXP_NoResizeSelectDone();
  void BtnXP_Border_YesSelectDone();
  void BtnXP_Border_NoSelectDone();
  void BtnXP_ExifDateSelectDone();
  void SE_BorderWidthChange();
  void ColorPickerDropChanged();
  void SE_CMYDChange();
  void CB_RetouchChange();
  void VBChangeDPI(int32_t curDPI);
  void SE_CopyCountMouseMove();
  void TimerTimer();
  void FormActivate();
  void FormKeyDown(uint16_t& key, TShiftState shift);
  // The window's close box: ClosedByBox unless already applied.
  void CloseByBox();

  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;

 private:
  void BuildControls();
  void ShowBorderControls(bool radios, bool extras);
  void FitOrBorderChanged();
  void ShowHint(const std::string& title, const std::string& cont);
  bool NumberBoxFocused() const;
  void CloseByCode();
  TDSP_Effect* FDSP = nullptr;
  bool FClosingByCode = false;
};
