/*
 * Shows the editor's own viewer in a maximised modal window instead of making a second one.
 * RunPreviewWindow moves the viewer, and the page previews if given, into the form's panels,
 * switches the viewer to a read-only print look, waits for the window to close and then undoes
 * each step. Meanwhile the form's buttons turn pages directly on that viewer, so the editor gets
 * it back at the page last shown.
 */
#include "app/dialogs/preview_window.h"

#include <cmath>

#include "app/dialogs/dialog_look.h"
#include "controls/btn.h"
#include "controls/obj_panel.h"
#include "controls/progress_osx.h"
#include "controls/skin_pictures.h"
#include "document/doc_records.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
#include "foundation/window_helpers.h"
#include "platform/application.h"

// Set only while RunPreviewWindow has its form open, and null otherwise.
TForm_Dlg_Preview* Form_Dlg_Preview = nullptr;

namespace {

// In the default rounding mode halves go to the even neighbour: a window 1001 wide puts the
// previous button at 450.5, which becomes 450.
int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

void TDlgLabel::SetCaption(const std::string& text) {
  FCaption = text;
  Invalidate();
}

void TDlgLabel::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Style = bsSolid;
  // The label first fills itself with its parent's colour, so a shorter caption leaves nothing of
  // the longer one before it.
  c.Brush.Color = Parent() ? Parent()->Color() : Color();
  c.FillRect(ClientRect());
  c.Font = Font;
  c.Brush.Style = bsClear;
  TRect r = ClientRect();
  c.DrawText(FCaption, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  c.Brush.Style = bsSolid;
}

TForm_Dlg_Preview::TForm_Dlg_Preview(TComponent* AOwner, TObjViewer* ov) : TForm(AOwner), FOV(ov) {
  SetCaption("\xeb\xaf\xb8\xeb\xa6\xac\xeb\xb3\xb4\xea\xb8\xb0");  // 미리보기
  SetBorderStyle(bsNoneBorder);
  SetFormStyle(fsStayOnTop);
  // Lets the form's KeyPress see Escape even while a child control has the focus.
  KeyPreview = true;
  SetColor(0x363636);
  SetBounds(0, 0, 1000, 700);

  Op_Header = new TObjPanel(this);
  Op_Header->SetParent(this);
  Op_Header->SetAlign(alTop);
  Op_Header->SetHeight(42);
  Op_Header->SetColor(0x363636);
  Btn_Win_Close = MakeDialogButton(Op_Header, "DLG_Btn_WinClose", 0, 11, "");
  Btn_Win_Close->OnClick = [this](TComponent*) { Btn_Win_CloseClick(); };
  ProgBar = new TProgressOSX(this);
  ProgBar->SetParent(Op_Header);
  ProgBar->SetBounds(20, 13, 380, 16);
  {
    TBitmap32 back, bar;
    LoadSkinBitmap("PROGRESS_BACK_380", back, pf24bit);
    LoadSkinBitmap("PROGRESS_BAR_380", bar, pf24bit);
    ProgBar->SetProgBack(back);
    ProgBar->SetProgBar(bar);
  }
  ProgBar->SetMaxValue(100);
  ProgBar->Hide();

  OP_Preview = new TObjPanel(this);
  OP_Preview->SetParent(this);
  OP_Preview->SetAlign(alBottom);
  OP_Preview->SetHeight(112);
  OP_Preview->SetColor(0xF4F5F7);
  OP_ControlPnl = new TObjPanel(this);
  OP_ControlPnl->SetParent(this);
  OP_ControlPnl->SetAlign(alBottom);
  OP_ControlPnl->SetHeight(28);
  OP_ControlPnl->SetColor(0xF7F5F4);
  Btn_PagePrev = MakeDialogButton(OP_ControlPnl, "DLG_Btn_PagePrev", 0, 0, "");
  Btn_PageNext = MakeDialogButton(OP_ControlPnl, "DLG_Btn_PageNext", 0, 0, "");
  Btn_PagePrev->OnClick = [this](TComponent*) { Btn_PagePrevBtnClick(); };
  Btn_PageNext->OnClick = [this](TComponent*) { Btn_PageNextBtnClick(); };
  Lbl_Page_Info = new TDlgLabel(this);
  Lbl_Page_Info->SetParent(OP_ControlPnl);
  Lbl_Page_Info->Font.Name = "\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95";
  Lbl_Page_Info->Font.Height = -12;
  Lbl_Page_Info->Font.Color = 0x404040;
  Lbl_Page_Info->SetBounds(0, 4, 64, 20);
  Lbl_Page_Info->SetCaption("...");
  OP_ObjViewer = new TObjPanel(this);
  OP_ObjViewer->SetParent(this);
  OP_ObjViewer->SetAlign(alClient);
  OP_ObjViewer->SetColor(0x808080);
  AlignControls();
  // Places the buttons once by hand, now that every control FormResize touches exists.
  FormResize();
}

void TForm_Dlg_Preview::Resize() {
  TForm::Resize();
  // A resize can arrive while the constructor is still creating controls; it is passed over until
  // the buttons are there.
  if (Btn_PageNext) FormResize();
}

void TForm_Dlg_Preview::FormResize() {
  Btn_Win_Close->SetLeft(Width() - Btn_Win_Close->Width() - 15);
  // The buttons start 50 pixels either side of the middle and the label 37 after the first: a
  // width of 1000 gives 450, 550 and 487.
  Btn_PagePrev->SetLeft(RoundHalfEven(Width() / 2.0 - 50));
  Btn_PageNext->SetLeft(RoundHalfEven(Width() / 2.0 + 50));
  Lbl_Page_Info->SetLeft(Btn_PagePrev->Left() + 37);
}

void TForm_Dlg_Preview::SetPageInfo(const std::string& text) {
  Lbl_Page_Info->SetCaption(text);
  Lbl_Page_Info->SetLeft(Btn_PagePrev->Left() + 37);
}

void TForm_Dlg_Preview::ShowCurrentPage() {
  // GetCurPage counts from zero, so the first of 12 pages reads "1 / 12".
  if (FOV) SetPageInfo(std::to_string(FOV->GetCurPage() + 1) + " / " + std::to_string(FOV->CountPages(0)));
}

void TForm_Dlg_Preview::Btn_PagePrevBtnClick() {
  if (!FOV) return;
  // The progress object lives just for this page change and is gone when the handler returns.
  TQfdProgressBar progress(ProgBar);
  FOV->PrevPage(&progress);
  ShowCurrentPage();
}

void TForm_Dlg_Preview::Btn_PageNextBtnClick() {
  if (!FOV) return;
  TQfdProgressBar progress(ProgBar);
  FOV->NextPage(&progress);
  ShowCurrentPage();
}

void TForm_Dlg_Preview::Btn_Win_CloseClick() { Close(); }

void TForm_Dlg_Preview::KeyPress(char16_t& Key) {
  TForm::KeyPress(Key);
  if (Key == 27) {
    Key = 0;
    Close();
  }
}

void RunPreviewWindow(TForm* editor, TObjViewer* ov, TControl* previews) {
  if (!editor || !ov) return;
  // Both parents are noted before anything moves, as they are needed to put the controls back.
  TControl* ovParent = ov->Parent();
  TControl* previewsParent = previews ? previews->Parent() : nullptr;
  auto* form = new TForm_Dlg_Preview(editor, ov);
  Form_Dlg_Preview = form;
  // Halfway between the screen's size and the editor's: 1920 and 1200 give 1560. This is the size
  // beneath the maximised state set below.
  form->SetBounds(form->Left(), form->Top(), RoundHalfEven((Screen.Width(editor) + editor->Width()) / 2.0),
                  RoundHalfEven((Screen.Height(editor) + editor->Height()) / 2.0));
  ov->SetParent(form->OP_ObjViewer);
  if (previews) previews->SetParent(form->OP_Preview);
  form->OP_ObjViewer->AlignControls();
  form->OP_Preview->AlignControls();
  PlaceFormOverEditor(editor, form, 0);
  form->SetWindowState(wsMaximized);
  // The page as it prints: no margin and fold guides, no rulers.
  const bool guides = ov->ShowGuide, rulers = ov->ShowRuler();
  ov->ShowGuide = false;
  ov->SetShowRuler(false);
  ov->ShowPreviewMode = true;
  ov->ShowShadow = false;
  ov->EditOptions |= VCL_ObjViewer::EditOption(VCL_ObjViewer::eoReadOnly);
  form->SetPageInfo(std::to_string(ov->GetCurPage() + 1) + " / " + std::to_string(ov->CountPages(0)));
  ov->Redraw(0);
  // Blocks until the window closes; everything after it is the way back.
  form->ShowModal();
  ov->ShowPreviewMode = false;
  ov->ShowShadow = true;
  // Guides and rulers return to the values saved above, whereas preview mode, shadow and the
  // read-only option are set to fixed values.
  ov->ShowGuide = guides;
  ov->SetShowRuler(rulers);
  ov->EditOptions &= static_cast<VCL_ObjViewer::TEditOptions>(~VCL_ObjViewer::EditOption(VCL_ObjViewer::eoReadOnly));
  // The borrowed controls have to leave the form's panels before the form is deleted, or they
  // would still sit inside a parent being destroyed.
  ov->SetParent(ovParent);
  if (previews) previews->SetParent(previewsParent);
  if (ovParent) ovParent->AlignControls();
  // When both controls share a parent, one alignment is enough.
  if (previewsParent && previewsParent != ovParent) previewsParent->AlignControls();
  ov->Redraw(0);
  // Cleared before the delete, so the global never points to a destroyed form.
  Form_Dlg_Preview = nullptr;
  delete form;
}
