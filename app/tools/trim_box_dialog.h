// The user background dialog ("사진 목록"): the photo picker pane rooted at
// the desktop beside a crop box of the page's ratio. The editor shows it
// modally and, after OK with a photo, has the box write the background.
#pragma once
#include <string>

#include "app/tools/photo_picker.h"
#include "app/tools/tool_look.h"
#include "app/tools/trim_box.h"
#include "controls/drag_drop_img.h"

class TForm_Dlg_TrimBox final : public TForm {
public:
  explicit TForm_Dlg_TrimBox(TComponent* AOwner);
  ~TForm_Dlg_TrimBox() override;

  TPhotoPicker* Picker = nullptr;
  TTrimBox* TrimBox = nullptr;
  TBtn* Btn_Ok = nullptr;
  TBtn* Btn_Close = nullptr;
  // Lets drag pictures show over the form and all its controls.
  TDragDropImg* DragDropImg = nullptr;
  // 0 after Btn_Ok, 1 otherwise.
  int32_t Answer = 1;
  // Names a drop onto the box loads (the first of them); nothing fills it
  // yet, so a drop changes nothing.
  std::vector<std::string> DropFiles;

  void Setup(const std::string& folder, float ratio);
  void FormActivate();
  void FileSelected(const std::string& fileName);
  void BtnOkClick();
  void BtnCloseClick();
  // The box takes drags of any source; a drop loads DropFiles' first name.
  void TrimBoxDragDrop();
  // After the show: with OK and a photo, the crop written to target.
  // False (and no file at target) otherwise or when the write failed.
  bool SaveAnswer(const std::string& target);

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

protected:
  void Paint() override;

private:
  std::string FFolder;
  bool FActivated = false;
};
