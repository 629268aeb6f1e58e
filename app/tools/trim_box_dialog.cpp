/*
 * Builds the borderless photo form in its constructor and passes a file chosen in the picker on to
 * the crop box. A caller runs Setup first, then shows the form, then calls SaveAnswer: Setup arms
 * the first activation and presets the answer to cancel, the two buttons set Answer and close, and
 * SaveAnswer reads it together with the box's file name. The form holds no picture of its own;
 * TrimBox has the photo and makes the cut.
 */
#include "app/tools/trim_box_dialog.h"

#include <algorithm>
#include <filesystem>

#include "app/dialogs/dialog_look.h"
#include "app/tools/tool_dialog.h"

TForm_Dlg_TrimBox::TForm_Dlg_TrimBox(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("사진 목록");
  SetBorderStyle(bsNoneBorder);
  SetColor(clWhite);
  SetBounds(0, 0, 700, 568);
  // The shape of the borderless dialogs without their rounded corners:
  // pixels of the key colour are left out.
  TBitmap32 face(700, 568, pf32bit);
  std::fill_n(face.Pixels32(), size_t(700) * 568, 0xFFFFFFFFu);
  SetWindowRegion(DialogRegion(face, 0, 0, true, ToolDialogKeyColor));
  Picker = new TPhotoPicker(this);
  Picker->SetParent(this);
  Picker->SetBounds(1, 42, 222, 445);
  // The desktop is the root here.
  try {
    Picker->ShellTree()->SetRoot("rsDrives");
    Picker->ShellTree()->SetRoot("rsDesktop");
  } catch (...) {
    // A root that is no folder keeps the one before.
  }
  TrimBox = new TTrimBox(this);
  TrimBox->SetParent(this);
  TrimBox->SetBounds(224, 44, 474, 442);
  TrimBox->SetColor(0xFDFDFD);
  TrimBox->SetTrimRatio(1);
  TrimBox->SetUIMargin(5);
  TrimBox->SetUILineColor(0xB338FF);
  TrimBox->SetUILineWidth(4);
  TrimBox->OnDragOver = [](TComponent*, TComponent*, int32_t, int32_t, TDragState, bool& accept) { accept = true; };
  TrimBox->OnDragDrop = [this](TComponent*, TComponent*, int32_t, int32_t) { TrimBoxDragDrop(); };
  Btn_Ok = MakeToolButton(this, "확인", 65, 34, btButton, 0x4F4F4F, 0x3A3A3A, clWhite);
  Btn_Ok->SetBounds(317, 504, 65, 34);
  Btn_Close = MakeToolButton(this, "X", 16, 16, btButton, 0x4F4F4F, 0x4F4F4F, clWhite);
  Btn_Close->SetBounds(671, 13, 16, 16);
  Picker->OnFileSelected = [this](const std::string& name) { FileSelected(name); };
  Btn_Ok->OnClick = [this](TComponent*) { BtnOkClick(); };
  Btn_Close->OnClick = [this](TComponent*) { BtnCloseClick(); };
  OnActivate = [this](TComponent*) { FormActivate(); };
  DragDropImg = new TDragDropImg(this);
  DragDropImg->SetName("DragDropImg");
  DragDropImg->EnableDragImage(this);
}

TForm_Dlg_TrimBox::~TForm_Dlg_TrimBox() { BeginDestroy(); }

// Must run before each show. Clearing FActivated makes FormActivate start the picker again, and
// Answer starts at 1 so that a close without Btn_Ok counts as cancel.
void TForm_Dlg_TrimBox::Setup(const std::string& folder, float ratio) {
  TrimBox->SetTrimRatio(ratio);
  FActivated = false;
  FFolder = folder;
  Answer = 1;
}

// Activation can come again while the dialog is open, such as on return from another window;
// FActivated keeps the picker from being started over.
void TForm_Dlg_TrimBox::FormActivate() {
  if (FActivated) return;
  FActivated = true;
  Picker->FirstActivate();
  // This pane's tree takes the picture skin; the list keeps its flat bar.
  Picker->Skin_ShellTree()->SetUIStyle(sbuBmpLT);
}

void TForm_Dlg_TrimBox::FileSelected(const std::string& fileName) {
  TrimBox->Clear();
  TrimBox->LoadPicture(fileName);
}

void TForm_Dlg_TrimBox::TrimBoxDragDrop() {
  if (DropFiles.empty()) return;
  TrimBox->Clear();
  TrimBox->LoadPicture(DropFiles.front());
}

void TForm_Dlg_TrimBox::BtnOkClick() {
  Answer = 0;
  Close();
}

void TForm_Dlg_TrimBox::BtnCloseClick() {
  Answer = 1;
  Close();
}

bool TForm_Dlg_TrimBox::SaveAnswer(const std::string& target) {
  if (Answer != 0 || TrimBox->FileName().empty()) return false;
  if (TrimBox->SaveCrop(target)) return true;
  std::error_code ec;
  // A failed write can leave a partial file behind. The error_code form does not throw when there
  // is nothing to remove.
  std::filesystem::remove(target, ec);
  return false;
}

void TForm_Dlg_TrimBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TForm::MouseDown(Button, Shift, X, Y);
  // Embedded in a parent, the form stays put; as a top-level window it is dragged by its client
  // area, since it has no system caption.
  if (Button == mbLeft && Parent() == nullptr) StartSystemMove();
}

void TForm_Dlg_TrimBox::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Color = clWhite;
  c.FillRect(ClientRect());
  c.Brush.Color = 0x4F4F4F;
  c.FillRect(TRect{0, 0, Width(), 40});
  c.Brush.Style = bsClear;
  c.Font.Name = "맑은 고딕";
  c.Font.Height = -13;
  c.Font.Style = fsBold;
  c.Font.Color = clWhite;
  c.TextOut(14, 11, "사진 목록");
  c.Pen.Color = 0xDDDDDD;
  // A clear brush makes this an outline; filled, it would paint over the title bar drawn above.
  c.Brush.Style = bsClear;
  c.Rectangle(ClientRect());
}
