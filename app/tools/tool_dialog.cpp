/*
 * Builds the shared frame by nesting aligned panels, which derived dialogs then fill and adjust in
 * their own constructors. The form's activation event leads through FormActivate to the virtual
 * FirstActivate, once per form. The borderless look is an option switched on after construction;
 * from then on each resize rebuilds the window's shape.
 */
#include "app/tools/tool_dialog.h"

#include <algorithm>

#include "app/dialogs/dialog_look.h"
#include "app/dialogs/help_window.h"

std::function<void(TComponent* Owner, const std::string& Path)> ToolHelpHandler;

namespace {

// The size is a height for top and bottom bars, a width for left and right ones, and is ignored
// for alClient.
TPanel* Bar(TControl* parent, TAlign align, int32_t size, TColor color) {
  auto* p = new TPanel(parent);
  p->SetParent(parent);
  p->SetBevelOuter(bvNone);
  p->SetColor(color);
  if (align == alTop || align == alBottom) p->SetHeight(size);
  else if (align != alClient) p->SetWidth(size);
  p->SetAlign(align);
  return p;
}

}  // namespace

TToolDialog::TToolDialog(TComponent* AOwner, const std::string& caption, const std::string& title) : TForm(AOwner) {
  SetupToolForm(this, caption);
  // Centred on the main form (on the screen without one).
  CentreOnOwner(this, nullptr);
  // Creation order sets the layout: the top bar takes the full width, then the left pane and the
  // strip take theirs, and the body gets the rest. At an inner width of 1000 that leaves 1000 -
  // 222 - 5 = 773. The bottom bar is a child of the body, so it does not reach under the left
  // pane.
  OP_Top = Bar(this, alTop, 27, 0x4F4F4F);
  Lbl_Title = new TToolLabel(OP_Top);
  Lbl_Title->SetParent(OP_Top);
  Lbl_Title->SetBounds(10, 4, 900, 19);
  Lbl_Title->SetFontLook(12, clWhite);
  Lbl_Title->SetColor(0x4F4F4F);
  Lbl_Title->SetCaption(title);
  Pnl_Left = Bar(this, alLeft, 222, clWhite);
  Bar(this, alLeft, 5, 0xC8C8C8);
  Pnl_Body = Bar(this, alClient, 0, clWhite);
  Pnl_Bottom = Bar(Pnl_Body, alBottom, 56, clWhite);
  auto* buttons = Bar(Pnl_Bottom, alRight, 190, clWhite);
  Btn_Help = MakeToolButton(buttons, "도움말", 80, 36, btButton);
  Btn_Help->SetBounds(10, 10, 80, 36);
  Btn_Ok = MakeToolButton(buttons, "파일저장", 90, 36, btButton, 0x4F4F4F, 0x3A3A3A, clWhite);
  Btn_Ok->SetBounds(96, 10, 90, 36);
  Memo_Status = new TToolMemo(Pnl_Bottom);
  Memo_Status->SetParent(Pnl_Bottom);
  Memo_Status->SetAlign(alClient);
  View = new TView(Pnl_Body);
  View->SetParent(Pnl_Body);
  View->SetColor(0xE0E0E0);
  View->SetMargin(10);
  View->SetTabStop(true);
  View->SetAlign(alClient);
  Btn_Help->OnClick = [this](TComponent*) { ShowHelp(); };
  // The virtual FirstActivate is reached from this event and not from the constructor, where the
  // derived override could not run yet.
  OnActivate = [this](TComponent*) { FormActivate(); };
}

TToolDialog::~TToolDialog() { BeginDestroy(); }

// Needs the finished top bar, so it can be called from a derived constructor but not before this
// class's own has run.
void TToolDialog::UseBorderlessLook() {
  FBorderless = true;
  SetBorderStyle(bsNoneBorder);
  auto* corner = Bar(OP_Top, alRight, 30, 0x4F4F4F);
  Btn_Close = MakeToolButton(corner, "X", 16, 16, btButton, 0x4F4F4F, 0x4F4F4F, clWhite);
  // Centres the 16 px button in the 30 x 27 corner: (30 - 16) / 2 = 7 and (27 - 16) / 2 = 5,
  // rounded down.
  Btn_Close->SetBounds(7, 5, 16, 16);
  Btn_Close->SetFocusRect(false);
  Btn_Close->SetTabStop(false);
  Btn_Close->OnClick = [this](TComponent*) { Close(); };
  OP_Top->OnMouseDown = [this](TComponent*, TMouseButton Button, TShiftState, int32_t, int32_t) {
    if (Button == mbLeft) StartSystemMove();
  };
  // Gives the window its shape at once, without waiting for a change of size.
  Resize();
}

void TToolDialog::Resize() {
  TForm::Resize();
  if (!FBorderless || Width() <= 0 || Height() <= 0) return;
  // The shape follows the size: the form's own face is white, so the key
  // cuts only what a picture of that colour would show.
  TBitmap32 face(Width(), Height(), pf32bit);
  // The count is multiplied as size_t, so a large window cannot overflow 32 bits.
  std::fill_n(face.Pixels32(), size_t(Width()) * size_t(Height()), 0xFFFFFFFFu);
  SetWindowRegion(DialogRegion(face, 15, 15, true, ToolDialogKeyColor));
}

// A set handler replaces the window entirely and gets the bare path. Otherwise the path is
// appended to the site's address, and an empty address means no help is shown.
void TToolDialog::ShowHelp() {
  if (ToolHelpHandler) {
    ToolHelpHandler(this, FHelpPage);
    return;
  }
  const std::string site = HelpSiteURL();
  if (site.empty()) return;
  TForm_Web help(this);
  help.PageURL = site + FHelpPage;
  help.ShowModal();
}

void TToolDialog::FormActivate() {
  if (FActivated) return;
  // Set before the call, so an activation that arrives while FirstActivate still runs does not
  // start it again.
  FActivated = true;
  FirstActivate();
}
