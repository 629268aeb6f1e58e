/*
 * Builds the controls of the removal dialog and turns a click on Btn_Ok into one run: install,
 * remove, show the result, report the written file. Setup has to come before the first run, since
 * it hands over the tool's folder and address. FManager reports back through OnEvent while the
 * removal pumps messages, so clicks and closing can arrive in the middle of RemoveBackground; its
 * guards and the disabled button exist for that.
 */
#include "app/tools/remove_bg_dialog.h"

#include "controls/skin_pictures.h"
#include "foundation/file_helpers.h"
#include "foundation/url_routines.h"

uint8_t RemoveBG_OutputFormat = 0;

TForm_Dlg_RemoveBG::TForm_Dlg_RemoveBG(TComponent* AOwner)
    : TToolDialog(AOwner, "자동누끼",
                  "AI기반으로 자동 배경 제거를 합니다.  파일 선택후, 배경 제거 버튼을 누르면, 배경제거된 파일 (*.jpg) 이 "
                  "생성됩니다. ") {
  FHelpPage = "/help/help14.html";
  View->SetMode(vmView);
  View->SetColor(0xC0C0C0);
  Btn_Ok->SetAB_Text_Str("배경제거");
  Picker = new TPhotoPicker(Pnl_Left);
  Picker->SetParent(Pnl_Left);
  Picker->SetAlign(alClient);
  Picker->OnFileSelected = [this](const std::string& name) { SelectPhoto(name); };

  auto* left = new TPanel(Pnl_Bottom);
  left->SetParent(Pnl_Bottom);
  left->SetBevelOuter(bvNone);
  left->SetColor(clWhite);
  left->SetWidth(540);
  left->SetAlign(alLeft);
  Prog = new TProgressOSX(left);
  Prog->SetParent(left);
  Prog->SetBounds(8, 8, 400, 16);
  // One bitmap serves all the skin loads below in turn; when a load fails, that setter is skipped.
  TBitmap32 skin;
  if (LoadSkinBitmap("PROGRESS_BACK_400", skin)) Prog->SetProgBack(skin);
  if (LoadSkinBitmap("PROGRESS_BAR_400", skin)) Prog->SetProgBar(skin);
  Prog->SetMaxValue(100);
  Prog->SetCaption("...");
  // Owned by the form: a radio button clears the others of its group among
  // the components of its form.
  BtnXP_Format_Jpg = new TBtnXP(this);
  BtnXP_Format_Png = new TBtnXP(this);
  // Seven-picture strips; each button takes the size of one picture and its caption.
  int32_t x = 420;
  for (TBtnXP* b : {BtnXP_Format_Jpg, BtnXP_Format_Png}) {
    b->SetParent(left);
    b->BtnStyle = bsRadio;
    b->SetBtnImgCnt(7);
    if (LoadSkinBitmap("BtnXP_Radio", skin)) b->SetBtnBitmap(skin);
    b->BtnGroup = 215;
    b->SetCaption(b == BtnXP_Format_Jpg ? "Jpg" : "Png");
    b->SetLeft(x);
    b->SetTop(8);
    x += 58;
  }
  // The buttons show the format in force, so what is shown is what is written.
  (RemoveBG_OutputFormat == 1 ? BtnXP_Format_Png : BtnXP_Format_Jpg)->SetChecked(true);
  // Both handlers are set after the initial SetChecked, so building the dialog does not run them.
  // The Checked test keeps the button being cleared from writing its own format.
  BtnXP_Format_Jpg->OnSelectDone = [this](TComponent*) {
    if (BtnXP_Format_Jpg->Checked()) RemoveBG_OutputFormat = 0;
  };
  BtnXP_Format_Png->OnSelectDone = [this](TComponent*) {
    if (BtnXP_Format_Png->Checked()) RemoveBG_OutputFormat = 1;
  };
  // The base class aligned the memo to fill the bottom bar. Here it moves under the progress bar,
  // and its alignment is dropped first so that the fixed bounds hold.
  Memo_Status->SetParent(left);
  Memo_Status->SetAlign(alNone);
  Memo_Status->SetBounds(8, 28, 530, 26);

  FManager.OnEvent = [this](TRMBG_Manager*, const TRMBG_Event& e) { RemoverEvent(e); };
  Btn_Ok->OnClick = [this](TComponent*) { RemoveBackground(RemoveBG_OutputFormat); };
  // Closing during a run ends the tool and its temporary files.
  OnClose = [this](TComponent*, TCloseAction&) { FManager.Abort(); };
}

TForm_Dlg_RemoveBG::~TForm_Dlg_RemoveBG() {
  BeginDestroy();
  FManager.Abort();
}

void TForm_Dlg_RemoveBG::Setup(const std::string& toolFolder, const std::string& toolURL) {
  FToolFolder = toolFolder;
  FToolURL = toolURL;
  FManager.SetFolder(toolFolder);
}

void TForm_Dlg_RemoveBG::FirstActivate() { Picker->FirstActivate(); }

// For a removal the name kept here only gives the output its path; the pixels come from the view.
void TForm_Dlg_RemoveBG::SelectPhoto(const std::string& fileName) {
  View->LoadFromFile(fileName);
  FPhotoFile = fileName;
}

void TForm_Dlg_RemoveBG::RemoverEvent(const TRMBG_Event& e) {
  Prog->SetCaption(e.Kind == 0 ? "환경 설치 중..." : "배경 제거 중...");
  Prog->SetProgress(e.Percent);
}

// Undoes what a run did to the controls; a failed install and a finished removal both end here,
// otherwise the button would stay disabled.
void TForm_Dlg_RemoveBG::EndRun() {
  Prog->SetProgress(0);
  Prog->SetCaption("");
  Btn_Ok->SetEnabled(true);
}

void TForm_Dlg_RemoveBG::RemoveBackground(uint8_t format) {
  if (!View->IsLoaded() || FManager.Removing()) return;
  FLastOutput.clear();
  Memo_Status->Clear();
  if (!FManager.IsInstalled(FToolURL)) Memo_Status->Add("맨 처음 가동시, 설치시간(2~3분)이 필요합니다.");
  // One run at a time: the runs would share the temporary files.
  Btn_Ok->SetEnabled(false);
  if (!FManager.Install(FToolURL)) {
    EndRun();
    return;
  }
  // Name and picture are taken before messages are pumped, so a photo picked meanwhile does not
  // redirect the result. With format 1, photo.jpg gives photo.removeBG.png.
  const std::string out = File_ChangeExt(FPhotoFile, format == 1 ? "removeBG.png" : "removeBG.jpg");
  TBitmap32 onWhite;
  const TBitmap32 picture = View->Working;
  const bool ok = RunBackgroundRemoval(FManager, picture, out, format == 1, onWhite);
  // The form may have begun to close during the run; its controls are then left alone.
  if (Destroying()) return;
  // Shown even when writing the file failed; in that case LastOutput stays empty.
  if (!onWhite.Empty()) View->SetBitmap(&onWhite);
  EndRun();
  if (!ok) return;
  FLastOutput = out;
  Memo_Status->Add("생성파일:" + out);
  Picker->Rescan();
}
