/*
 * Wires the picker, the filter controls and the size controls to one TView, which holds three
 * copies of the photo: AsLoaded and AutoFixed as bases and Working as the picture shown and saved.
 * Choosing a file loads all three, each filter change rebuilds Working from a base, and turns and
 * mirrors change the three together so the bases stay aligned with it. OK writes either the whole
 * of Working or its crop window, depending on whether the view shows the frame. The retouch role
 * is the same form with the size controls and the frame hidden.
 */
#include "app/tools/trim_dialog.h"

#include "document/photo_filters.h"
#include "foundation/geometry.h"
#include "foundation/text_routines.h"
#include "foundation/url_routines.h"
#include "imaging/resample.h"

const TTrimPreset TrimPresets[7] = {
    {"대표이미지(1000x1000)", 1000, 1000}, {"부가1(300x300)", 300, 300},      {"부가2(200x200)", 200, 200},
    {"마켓A리스팅(580x320)", 580, 320},    {"스토어B(960x1280)", 960, 1280},  {"마켓C리스팅(720x360)", 720, 360},
    {"홈쇼핑D리스팅(640x320)", 640, 320},
};

// A negative index, as a combo box gives for no selection, and an index past the table fall back
// to 300 x 300 instead of reading outside TrimPresets.
TPoint TrimPresetSize(int32_t index) {
  if (index < 0 || index >= 7) return TPoint{300, 300};
  return TPoint{TrimPresets[index].Width, TrimPresets[index].Height};
}

namespace {

TPanel* Page(TControl* parent) {
  auto* p = new TPanel(parent);
  p->SetParent(parent);
  p->SetBevelOuter(bvNone);
  p->SetColor(clWhite);
  p->SetAlign(alClient);
  return p;
}

TToolLabel* PageCaption(TControl* parent, const std::string& text, int32_t x, int32_t y) {
  auto* l = new TToolLabel(parent);
  l->SetParent(parent);
  l->SetBounds(x, y, 200, 18);
  l->SetFontLook(12, 0x4F4F4F, true);
  l->SetColor(clWhite);
  l->SetCaption(text);
  return l;
}

}  // namespace

// A member of a button group: the group is the buttons of that number owned
// by the top-most parent, the form, and a selection reports through
// OnBtnClick (OnClick stays silent for group buttons).
TBtn* TForm_Dlg_Trim::GroupButton(TControl* parent, const std::string& caption, int32_t width, int32_t group,
                                  std::function<void()> selected) {
  TBtn* b = MakeToolButton(parent, caption, width, 28, btGroup);
  // Makes the form the owner, as the group rule above needs; owned elsewhere, the button would not
  // count as a member of its group.
  InsertComponent(b);
  b->AB_BtnGroup = group;
  b->OnBtnClick = [selected = std::move(selected)](TComponent*, TBtnType, bool&) { selected(); };
  return b;
}

TForm_Dlg_Trim::TForm_Dlg_Trim(TComponent* AOwner)
    : TToolDialog(AOwner, "썸네일 ", "썸네일 크기를 선택 후, 마우스를 이용하여, 영역 이동 ( 확대,축소 : 마우스 휠 ) ") {
  FHelpPage = "/help/help13.html";
  UseBorderlessLook();
  View->SetMode(vmTrim);

  auto* tabs = new TPanel(Pnl_Left);
  tabs->SetParent(Pnl_Left);
  tabs->SetBevelOuter(bvNone);
  tabs->SetColor(clWhite);
  tabs->SetHeight(34);
  tabs->SetAlign(alTop);
  Btn_Browse = GroupButton(tabs, "파일 탐색", 105, 700, [this] { ShowMenuPage(0); });
  Btn_Browse->SetBounds(4, 3, 105, 28);
  Btn_Image = GroupButton(tabs, "이미지 필터", 105, 700, [this] { ShowMenuPage(1); });
  Btn_Image->SetBounds(113, 3, 105, 28);

  Page_Browse = Page(Pnl_Left);
  Picker = new TPhotoPicker(Page_Browse);
  Picker->SetParent(Page_Browse);
  Picker->SetAlign(alClient);
  Picker->OnFileSelected = [this](const std::string& name) { FileSelected(name); };

  Page_Image = Page(Pnl_Left);
  PageCaption(Page_Image, "효과", 12, 10);
  Btn_Prop_Img_ftr_NoEffect = GroupButton(Page_Image, "효과없음", 64, 710, [this] { NoEffectClick(); });
  Btn_Prop_Img_ftr_Sepia = GroupButton(Page_Image, "세피아", 64, 710, [this] { ApplyFilters(); });
  Btn_Prop_Img_ftr_Gray = GroupButton(Page_Image, "흑백", 64, 710, [this] { ApplyFilters(); });
  int32_t x = 10;
  for (TBtn* b : {Btn_Prop_Img_ftr_NoEffect, Btn_Prop_Img_ftr_Sepia, Btn_Prop_Img_ftr_Gray}) {
    b->SetBounds(x, 32, 64, 28);
    x += 68;
  }
  // In this form index 3 marks a button as down and 1 as up.
  Btn_Prop_Img_ftr_NoEffect->SetAB_BtnInx(3);
  Btn_Prop_Img_ftr_AutoFix = MakeToolButton(Page_Image, "자동보정", 200, 28, btToggle);
  Btn_Prop_Img_ftr_AutoFix->SetBounds(10, 66, 200, 28);
  Btn_Prop_Img_ftr_AutoFix->OnClick = [this](TComponent*) { ApplyFilters(); };

  PageCaption(Page_Image, "밝기", 12, 104);
  TB_Prop_Img_Gray = new TTraceBarEx(Page_Image);
  TB_Prop_Img_Gray->SetParent(Page_Image);
  TB_Prop_Img_Gray->SetLeft(10);
  TB_Prop_Img_Gray->SetTop(124);
  TB_Prop_Img_Gray->SetMin(77);
  TB_Prop_Img_Gray->SetMax(177);
  TB_Prop_Img_Gray->SetValueSnap(2);
  // At 128 the brightness curve in ApplyFilters passes through (127, 128), practically a straight
  // line, so this is the neutral position.
  TB_Prop_Img_Gray->SetValue(128);
  PageCaption(Page_Image, "선명도", 12, 160);
  TB_Prop_Img_Sharpen = new TTraceBarEx(Page_Image);
  TB_Prop_Img_Sharpen->SetParent(Page_Image);
  TB_Prop_Img_Sharpen->SetLeft(10);
  TB_Prop_Img_Sharpen->SetTop(180);
  TB_Prop_Img_Sharpen->SetMin(0);
  TB_Prop_Img_Sharpen->SetMax(2);
  TB_Prop_Img_Sharpen->SetValueSnap(1);
  TB_Prop_Img_Sharpen->SetValue(0);
  for (TTraceBarEx* t : {TB_Prop_Img_Gray, TB_Prop_Img_Sharpen})
    t->OnChange = [this](TComponent*, int32_t, bool) { ApplyFilters(); };

  PageCaption(Page_Image, "회전 / 반전", 12, 218);
  Btn_RotateL = MakeToolButton(Page_Image, "왼쪽", 48, 28, btButton);
  Btn_RotateR = MakeToolButton(Page_Image, "오른쪽", 48, 28, btButton);
  Btn_Prop_Img_ftr_FlipH = MakeToolButton(Page_Image, "좌우", 48, 28, btToggle);
  Btn_Prop_Img_ftr_flipV = MakeToolButton(Page_Image, "상하", 48, 28, btToggle);
  x = 10;
  for (TBtn* b : {Btn_RotateL, Btn_RotateR, Btn_Prop_Img_ftr_FlipH, Btn_Prop_Img_ftr_flipV}) {
    b->SetBounds(x, 240, 48, 28);
    x += 51;
  }
  Btn_RotateL->OnClick = [this](TComponent*) { Rotate(3); };
  Btn_RotateR->OnClick = [this](TComponent*) { Rotate(1); };
  Btn_Prop_Img_ftr_FlipH->OnClick = [this](TComponent*) { Flip(1); };
  Btn_Prop_Img_ftr_flipV->OnClick = [this](TComponent*) { Flip(2); };

  // Size controls at the left of the bottom bar, before the memo.
  auto* sizes = Pnl_Sizes = new TPanel(Pnl_Bottom);
  sizes->SetParent(Pnl_Bottom);
  sizes->SetBevelOuter(bvNone);
  sizes->SetColor(clWhite);
  sizes->SetWidth(400);
  sizes->SetAlign(alLeft);
  CB_TrimType = new TToolComboBox(sizes);
  CB_TrimType->SetParent(sizes);
  CB_TrimType->SetBounds(8, 14, 170, 26);
  std::vector<std::string> items;
  for (const TTrimPreset& p : TrimPresets) items.push_back(p.Text);
  CB_TrimType->SetItems(items);
  CB_TrimType->SetItemIndex(0);
  CB_TrimType->OnChange = [this](TComponent*) { TrimTypeChange(); };
  Ed_Width = new TEdit(sizes);
  Ed_Width->SetParent(sizes);
  Ed_Width->SetBounds(184, 14, 56, 26);
  Lbl_X = new TToolLabel(sizes);
  Lbl_X->SetParent(sizes);
  Lbl_X->SetBounds(244, 18, 12, 18);
  Lbl_X->SetCaption("X");
  Lbl_X->SetColor(clWhite);
  Ed_Height = new TEdit(sizes);
  Ed_Height->SetParent(sizes);
  Ed_Height->SetBounds(258, 14, 56, 26);
  Btn_Set = MakeToolButton(sizes, "설정", 60, 28, btButton);
  Btn_Set->SetBounds(320, 13, 60, 28);
  Btn_Set->OnClick = [this](TComponent*) { BtnSetClick(); };

  Btn_Ok->OnClick = [this](TComponent*) { BtnOkClick(); };
  ShowMenuPage(0);
}

TForm_Dlg_Trim::~TForm_Dlg_Trim() { BeginDestroy(); }

// Hiding the frame is what turns BtnOkClick to the whole-picture branch; FRetouch is not read
// there. TrimTypeChange still sets a trim size in this role, which matters because the view draws
// no photo in vmTrim without one.
void TForm_Dlg_Trim::SetRetouchMode() {
  FRetouch = true;
  SetCaption("보정작업");
  Lbl_Title->SetCaption("이미지 필터를 사용해서, 보정작업을 수행합니다.");
  for (TControl* c : std::initializer_list<TControl*>{CB_TrimType, Ed_Width, Lbl_X, Ed_Height, Btn_Set}) c->Hide();
  // Without its size controls the bar's left part goes too: the status memo spans it.
  Pnl_Sizes->Hide();
  View->SetShowFrame(false);
  FHelpPage = "/help/help12.html";
}

void TForm_Dlg_Trim::FirstActivate() {
  Picker->FirstActivate();
  ShowMenuPage(0);
  TrimTypeChange();
}

void TForm_Dlg_Trim::ShowMenuPage(int page) {
  FPage = page == 1 ? 1 : 0;
  Page_Browse->SetVisible(FPage == 0);
  Page_Image->SetVisible(FPage == 1);
  Btn_Browse->SetAB_BtnInx(FPage == 0 ? 3 : 1);
  Btn_Image->SetAB_BtnInx(FPage == 1 ? 3 : 1);
  for (TBtn* b : {Btn_Browse, Btn_Image}) {
    TFont f = b->AB_Text_Font();
    // True for the button of the open page: with page 1, Btn_Image compares false with false and
    // gets the dark text, while Btn_Browse compares true with false and goes grey.
    f.Color = (b == Btn_Browse) == (FPage == 0) ? 0x4F4F4F : 0x808080;
    b->SetAB_Text_Font(f);
    b->Repaint();
  }
}

void TForm_Dlg_Trim::TrimTypeChange() {
  const TPoint s = TrimPresetSize(CB_TrimType->ItemIndex());
  Ed_Width->SetText(std::to_string(s.X));
  Ed_Height->SetText(std::to_string(s.Y));
  View->SetTrimSize(s.X, s.Y);
  if (View->CanFocus()) View->SetFocus();
}

// Text that is no number counts as 300 before the clamp, so a word by 0 gives 300 x 1. The typed
// size lasts until TrimTypeChange runs again, on a new preset or a new file.
void TForm_Dlg_Trim::BtnSetClick() {
  // Zero divides in the layout and huge sides allocate gigabytes: 1..10,000.
  const int32_t w = EnsureRangeInt(ParseIntDef(Ed_Width->Text(), 300), 1, 10000);
  const int32_t h = EnsureRangeInt(ParseIntDef(Ed_Height->Text(), 300), 1, 10000);
  View->SetTrimSize(w, h);
}

void TForm_Dlg_Trim::FileSelected(const std::string& fileName) {
  FPhotoFile = fileName;
  View->LoadFromFile(FPhotoFile);
  // Must follow the load: SetTrimSize centres the window by the proportions of the display copy,
  // and the load asks for an immediate repaint, which brings that copy to the new photo's shape.
  TrimTypeChange();
  ShowMenuPage(1);
}

void TForm_Dlg_Trim::BtnOkClick() {
  if (!View->IsLoaded()) return;
  const TPoint s = View->GetTrimSize();
  std::string out;
  if (!View->ShowFrame()) {
    out = File_ChangeExt(FPhotoFile, "Retouch.jpg");
    View->SaveToFile(out);
  } else {
    out = File_ChangeExt(FPhotoFile, "Trim" + ZeroPad(s.X, 4) + "x" + ZeroPad(s.Y, 4) + ".jpg");
    View->SaveTrim(out);
  }
  Memo_Status->Add("생성파일:" + out);
  // The output lands beside the photo, so a rescan lets the picker list it.
  Picker->Rescan();
}

TTrimFilterState TForm_Dlg_Trim::ReadFilterState() const {
  TTrimFilterState s;
  s.AutoFix = BtnDown(Btn_Prop_Img_ftr_AutoFix);
  s.Sepia = BtnDown(Btn_Prop_Img_ftr_Sepia);
  s.Gray = BtnDown(Btn_Prop_Img_ftr_Gray);
  s.Brightness = TB_Prop_Img_Gray->Value();
  s.Sharpen = TB_Prop_Img_Sharpen->Value();
  return s;
}

// Auto-fix is a toggle outside group 710, so it has to be released here along with the two
// effects. Both bars keep their values and still act in ApplyFilters.
void TForm_Dlg_Trim::NoEffectClick() {
  for (TBtn* b : {Btn_Prop_Img_ftr_AutoFix, Btn_Prop_Img_ftr_Sepia, Btn_Prop_Img_ftr_Gray}) b->SetAB_BtnInx(1);
  Btn_Prop_Img_ftr_NoEffect->SetAB_BtnInx(3);
  ApplyFilters();
}

// Starts from a base copy each time, so effects do not pile up on an earlier result and switching
// one off brings the photo back. The auto-fixed base is made at load time, which makes the toggle
// a plain choice of copy.
void TForm_Dlg_Trim::ApplyFilters() {
  if (!View->IsLoaded()) return;
  const TTrimFilterState s = ReadFilterState();
  View->Working = s.AutoFix ? View->AutoFixed : View->AsLoaded;
  if (s.Sepia) BmpSepia(&View->Working);
  if (s.Gray) BmpGrayscale(&View->Working);
  // The middle point moves along the falling diagonal: 177 gives (78, 177) and lifts the mid
  // tones, 77 gives (178, 77) and lowers them. The end points hold black and white in place.
  BmpToneCurve(&View->Working, TPoint{0, 0}, TPoint{255 - s.Brightness, s.Brightness}, TPoint{255, 255});
  BmpSharpen(&View->Working, s.Sharpen);
  View->Refit();
}

// Turning the bases as well keeps the orientation when ApplyFilters next copies one of them into
// Working. Working turns with its effects in place, so no filter has to run again.
void TForm_Dlg_Trim::Rotate(uint8_t turns) {
  for (TBitmap32* b : {&View->Working, &View->AsLoaded, &View->AutoFixed}) RotateBitmap(b, turns);
  View->Refit();
}

// Each call mirrors what is there, so two calls in a row with one mode cancel out. The state of
// the toggle buttons is not read.
void TForm_Dlg_Trim::Flip(uint8_t mode) {
  for (TBitmap32* b : {&View->Working, &View->AsLoaded, &View->AutoFixed}) BmpFlip(b, mode);
  View->Refit();
}
