/*
 * Builds the print options dialog of a picture and passes the user's choices on to the preview box
 * VB. BuildControls creates the controls and wires them to small handlers that write their setting
 * into VB; the fit, border and date handlers also start a one-shot timer that hands the keyboard
 * focus back to the preview. Confirming gathers the settings from VB and the controls, encodes
 * them into a new file name and renames the picture. Applied, ClosedByBox and ResultName carry the
 * outcome, and ResetState rearms the window for another showing.
 */
#include "photos/print_options_window.h"

#include <QWidget>
#include <algorithm>

#include "controls/skin_pictures.h"
#include "foundation/file_format.h"
#include "foundation/file_helpers.h"
#include "foundation/language_texts.h"
#include "foundation/text_routines.h"
#include "photos/name_text.h"
#include "photos/print_sizes.h"
#include "platform/application.h"
#include "platform/keys.h"
#include "platform/message_box.h"

using xTypes_Photo::TPaper_Size;
using namespace xTypes_Photo;

namespace {

// A row holds the code, column, row, width, hidden flag and paper size of a button. BuildControls
// turns {"06x08", 1, 1, 55, false} into a visible button at x 96, y 32. The column must index
// ColumnX, and the code also becomes part of the control's name, with a DW or DS prefix choosing
// the button picture. Skipped row numbers leave a gap on screen.
const TSizeButtonRow SizeRows[] = {
    {"03x04", 0, 0, 55, true, ps03x04},
    {"03x05", 0, 1, 55, true, ps03x05},
    {"Lwide", 0, 2, 53, true, psLWide},
    {"03x08", 0, 3, 55, true, ps03x08},
    {"04x03", 0, 4, 55, true, ps04x03},
    {"04x04", 0, 5, 55, true, ps04x04},
    {"04x04E", 0, 6, 62, true, ps04x04E},
    {"04x05", 0, 7, 55, true, ps04x05},
    {"04x06", 0, 8, 55, false, ps04x06},
    {"04x06d2", 0, 9, 69, false, ps04x06d2},
    {"04x07", 0, 10, 55, false, ps04x07},
    {"04x08", 0, 11, 55, false, ps04x08},
    {"04x09", 0, 12, 55, false, ps04x09},
    {"04x10", 0, 13, 55, false, ps04x10},
    {"05x05", 0, 14, 55, true, ps05x05},
    {"05x06", 0, 15, 55, true, ps05x06},
    {"05x07", 0, 16, 55, true, ps05x07},
    {"05x08", 0, 17, 55, true, ps05x08},
    {"2Ldsc", 0, 18, 52, true, ps2LDSC},
    {"05x10", 0, 19, 55, true, ps05x10},
    {"05x10c", 0, 20, 61, true, ps05x10c},
    {"05x11", 0, 21, 55, true, ps05x11},
    {"05x14", 0, 22, 55, true, ps05x14},
    {"05x14c", 0, 23, 61, true, ps05x14c},
    {"05x15", 0, 24, 55, true, ps05x15},
    {"06x06", 1, 0, 55, true, ps06x06},
    {"06x08", 1, 1, 55, false, ps06x08},
    {"06x09", 1, 2, 55, false, ps06x09},
    {"06x10", 1, 3, 55, false, ps06x10},
    {"06x12", 1, 4, 55, false, ps06x12},
    {"06x12c", 1, 5, 61, false, ps06x12c},
    {"06x13", 1, 6, 55, false, ps06x13},
    {"06x16", 1, 7, 55, false, ps06x16},
    {"06x17", 1, 8, 55, false, ps06x17},
    {"08x08", 1, 9, 55, false, ps08x08},
    {"08x10", 1, 10, 55, false, ps08x10},
    {"08x12", 1, 11, 55, true, ps08x12},
    {"08x13", 1, 12, 55, true, ps08x13},
    {"08x16", 1, 13, 55, true, ps08x16},
    {"08x16c", 1, 14, 61, true, ps08x16c},
    {"08x17", 1, 15, 55, true, ps08x17},
    {"08x436", 1, 16, 62, true, s08x436},
    {"08x448", 1, 17, 62, true, s08x448},
    {"08x20", 1, 18, 55, false, ps08x20},
    {"08x20c", 1, 19, 61, true, ps08x20c},
    {"08x21", 1, 20, 55, false, ps08x21},
    {"10x07", 2, 0, 55, true, ps10x07},
    {"10x09", 2, 1, 55, true, ps10x09},
    {"10x10", 2, 2, 55, true, ps10x10},
    {"10x11", 2, 3, 55, true, ps10x11},
    {"10x12", 2, 4, 55, true, ps10x12},
    {"4P", 2, 5, 35, true, ps4P},
    {"10x13", 2, 6, 55, true, ps10x13},
    {"10x14", 2, 7, 55, true, ps10x14},
    {"4Pwide", 2, 8, 61, true, ps4PWide},
    {"10x15", 2, 9, 55, true, ps10x15},
    {"10x16", 2, 10, 55, true, ps10x16},
    {"10x17", 2, 11, 55, false, ps10x17},
    {"10x18", 2, 12, 55, true, ps10x18},
    {"10x498", 2, 13, 62, true, s10x498},
    {"10x20", 2, 14, 55, true, ps10x20},
    {"10x20c", 2, 15, 61, true, ps10x20c},
    {"10x21", 2, 16, 55, true, ps10x21},
    {"10x30", 2, 17, 55, false, ps10x30},
    {"10x31", 2, 18, 55, false, ps10x31},
    {"11x07", 2, 19, 55, true, ps11x07},
    {"11x11", 2, 20, 55, true, ps11x11},
    {"11x13", 2, 21, 55, true, ps11x13},
    {"11x14", 2, 22, 55, false, ps11x14},
    {"11x18", 2, 23, 55, false, ps11x18},
    {"11x22", 2, 24, 55, false, ps11x22},
    {"11x23", 2, 25, 55, false, ps11x23},
    {"11x28", 2, 26, 55, false, ps11x28},
    {"11x29", 2, 27, 55, false, ps11x29},
    {"12x09", 3, 0, 55, true, ps12x09},
    {"12x12", 3, 1, 55, true, ps12x12},
    {"12x13", 3, 2, 55, true, ps12x13},
    {"12x14", 3, 3, 55, true, ps12x14},
    {"12x16", 3, 4, 55, true, ps12x16},
    {"12x17", 3, 5, 55, true, ps12x17},
    {"12x18", 3, 6, 55, true, ps12x18},
    {"12x20", 3, 7, 55, true, ps12x20},
    {"12x24", 3, 8, 55, true, ps12x24},
    {"12x25", 3, 9, 55, true, ps12x25},
    {"12x36", 3, 10, 55, true, ps12x36},
    {"12xA4", 3, 11, 56, true, ps12xA4},
    {"A1", 3, 14, 36, true, psA1},
    {"A2", 3, 15, 36, true, psA2},
    {"A4", 3, 16, 36, true, psA4},
    {"A4i", 3, 17, 36, true, psA4i},
    {"A5", 3, 18, 36, true, psA5},
    {"D03", 4, 0, 43, true, psD03},
    {"D03P", 4, 1, 50, true, psD03P},
    {"D03C", 4, 2, 50, true, psD03C},
    {"D04", 4, 3, 43, true, psD04},
    {"D04L", 4, 4, 49, true, psD04L},
    {"D05", 4, 5, 43, true, psD05},
    {"D05L", 4, 6, 49, true, psD05L},
    {"D05p", 4, 7, 50, true, psD05P},
    {"D06", 4, 8, 43, true, psD06},
    {"D08", 4, 10, 43, true, psD08},
    {"D10", 4, 11, 43, true, psD10},
    {"D11", 4, 12, 43, true, psD11},
    {"D12", 4, 13, 43, true, psD12},
    {"DA4", 4, 14, 44, true, psDA4},
    {"DW03", 5, 0, 55, false, psDW03},
    {"DW04", 5, 1, 55, false, psDW04},
    {"DW05", 5, 2, 55, false, psDW05},
    {"DW06", 5, 3, 55, false, psDW06},
    {"DW08", 5, 4, 55, false, psDW08},
    {"DW10", 5, 5, 55, false, psDW10},
    {"DW11", 5, 6, 55, false, psDW11},
    {"DW12", 5, 7, 55, false, psDW12},
    {"DS04", 5, 9, 50, false, psDS04},
    {"DS05", 5, 10, 50, false, psDS05},
    {"DS06", 5, 11, 50, false, psDS06},
    {"DS08", 5, 12, 50, false, psDS08},
    {"DS10", 5, 13, 50, false, psDS10},
    {"DS12", 5, 14, 50, false, psDS12},
    {"DP06", 5, 15, 50, true, psDP06},
    {"16x20", 5, 16, 55, true, ps16x20},
    {"17x17", 5, 17, 55, true, ps17x17},
    {"17x22", 5, 18, 55, true, ps17x22},
    {"17x25", 5, 19, 55, true, ps17x25},
    {"20x20", 5, 20, 55, true, ps20x20},
    {"20x24", 5, 21, 55, true, ps20x24},
    {"20x27", 5, 22, 55, true, ps20x27},
    {"20x30", 5, 23, 55, true, ps20x30},
};

}  // namespace

// The copy is made on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<TSizeButtonRow>& SizeButtonRows() {
  static const std::vector<TSizeButtonRow> rows(std::begin(SizeRows), std::end(SizeRows));
  return rows;
}

namespace {

constexpr int32_t ColumnX[] = {16, 96, 168, 248, 320, 392};
constexpr TColor DpiGrey = 0x5D5D5D;

// As in VCL fonts, a negative Height asks for a character height in pixels rather than the height
// of the whole text cell.
TFont GulimFont(int32_t height = -12, TFontStyles style = 0) {
  TFont f;
  f.Name = "굴림";
  f.Height = height;
  f.Color = clBlack;
  f.Style = style;
  return f;
}

// Three stacked frames (normal, hover, pressed) of a flat push button.
TBitmap32 ButtonStrip(int32_t w, int32_t h) {
  TBitmap32 b(w, h * 3);
  const uint32_t faces[] = {0xFFF4F4F4, 0xFFFFFFFF, 0xFFD0D6E0};
  for (int32_t f = 0; f < 3; ++f)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        // Frame f starts at row f * h, so with a height of 28 the pressed face begins at row 56.
        // The edge test uses y within the frame, which gives the three frames their own outline.
        b.Pixel(x, f * h + y) = edge ? 0xFF7A808A : faces[f];
      }
  return b;
}

TBitmap32 Skin(const char* name) {
  TBitmap32 b;
  LoadSkinBitmap(name, b);
  return b;
}

}  // namespace

// --- THintLbl

THintLbl::THintLbl(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(Left(), Top(), 30, 30); }
// BeginDestroy is called in this body because the class's own members still exist here; by the
// time the base destructor runs they are gone.
THintLbl::~THintLbl() { BeginDestroy(); }

void THintLbl::SetFontName(const std::string& v) { FFontName = v; Repaint(); }
void THintLbl::SetFontSize(int32_t v) { FFontSize = v; Repaint(); }
void THintLbl::SetFontColor(TColor v) { FFontColor = v; Repaint(); }

// Equal text returns early because the mouse-move hint sends the same text again and again, which
// would otherwise repaint the label on each move.
void THintLbl::SetTitle(const std::string& v) {
  if (v == FTitle) return;
  FTitle = v;
  Repaint();
}

void THintLbl::SetCont(const std::string& v) {
  if (v == FCont) return;
  FCont = v;
  Repaint();
}

void THintLbl::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = Parent() ? Parent()->Color() : Color();
  c.FillRect(ClientRect());
  // Both text calls get the whole client area, so a brush that filled the background would let the
  // second call wipe out the title drawn by the first.
  c.Brush.Style = bsClear;
  c.Font.Name = FFontName;
  c.Font.SetSize(FFontSize);
  c.Font.Color = FFontColor;
  c.Font.Style = fsBold;
  c.TextRect(ClientRect(), 0, 0, FTitle + " ");
  c.Font.Style = 0;
  // The style has just been reset, so this offset is measured in the regular weight although the
  // title was drawn bold; the three spaces supply the gap between the two texts.
  int32_t x = c.TextWidth(FTitle + "   ");
  c.TextRect(ClientRect(), x, 0, FCont);
}

// --- TForm_Trim

TForm_Trim::TForm_Trim(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("미리보기");
  SetColor(0xD8D8D8);
  // Lets the form receive keys before the focused control does, which the keypad shortcuts in
  // FormKeyDown depend on.
  KeyPreview = true;
  BuildControls();
  Widget()->setMinimumSize(640, 496);
  TRect work = Screen.WorkAreaRect();
  // Centres the window in the work area: 1920x1040 gives an offset of 463,98. On a work area
  // smaller than the window the offset turns negative, so both edges stick out evenly.
  SetBounds(work.Left + (work.Width() - 993) / 2, work.Top + (work.Height() - 844) / 2, 993, 844);
  FirstActivation = true;
  OnActivate = [this](TComponent*) { FormActivate(); };
  // Stopping the timer keeps a pending focus change from running against a closed window. A close
  // that did not come through CloseByCode and was not applied counts as closed by the box.
  OnClose = [this](TComponent*, TCloseAction&) {
    Timer->SetEnabled(false);
    if (!FClosingByCode && !Applied) ClosedByBox = true;
  };
}

TForm_Trim::~TForm_Trim() { BeginDestroy(); }

// The controls are created with the form as owner, which frees them, so the member pointers are
// never deleted by hand. The helper lambdas that capture by reference are used during this call
// alone; the handlers that outlive it capture this or values.
void TForm_Trim::BuildControls() {
  auto named = [](TComponent* c, const char* name) { c->SetName(name); };
  auto label = [&](TControl* parent, const char* name, const std::string& text, int32_t x, int32_t y) {
    TLabel* l = new TLabel(this);
    named(l, name);
    l->SetParent(parent);
    l->SetFont(GulimFont());
    l->SetCaption(text);
    l->SetLeft(x);
    l->SetTop(y);
    return l;
  };
  auto group = [&](TControl* parent, const char* name, const std::string& text, int32_t x, int32_t y, int32_t w,
                   int32_t h) {
    TGroupBox* g = new TGroupBox(this);
    named(g, name);
    g->SetParent(parent);
    g->Font = GulimFont();
    g->SetColor(Color());
    g->SetCaption(text);
    g->SetBounds(x, y, w, h);
    return g;
  };
  auto spin = [&](TControl* parent, const char* name, int32_t x, int32_t y, int32_t w, int32_t lo, int32_t hi,
                  int32_t value) {
    TSpinNumEdit* s = new TSpinNumEdit(this);
    named(s, name);
    s->SetParent(parent);
    s->ValueMin = lo;
    s->ValueMax = hi;
    s->SetValueQuiet(value);
    s->SetBounds(x, y, w, 21);
    return s;
  };
  const TBitmap32 radio = Skin("BtnXP_Radio"), check = Skin("BtnXP_Check");
  auto xp = [&](TControl* parent, const char* name, const std::string& text, int32_t x, int32_t y, int32_t group,
                const TBitmap32& strip) {
    TBtnXP* b = new TBtnXP(this);
    named(b, name);
    b->SetParent(parent);
    // Group 240 makes a check box, used for the date option. The other numbers make radio buttons
    // that belong together by group: 215 for sizes, 220 for the border and 230 for the fit.
    b->BtnStyle = group == 240 ? bsCheck : bsRadio;
    b->BtnGroup = group;
    b->SetBtnImgCnt(7);
    b->SetBtnBitmap(strip);
    b->SetBtnBackColor(Color());
    b->SetBtnFont(GulimFont());
    b->SetCaption(text);
    b->SetLeft(x);
    b->SetTop(y);
    return b;
  };
  auto panel = [&](TControl* parent, const char* name, const std::string& text, int32_t x, int32_t y, int32_t w,
                   int32_t h) {
    TPanel* p = new TPanel(this);
    named(p, name);
    p->SetParent(parent);
    p->SetCaption(text);
    p->Font = GulimFont(-12, fsBold);
    p->SetBevelOuter(bvNone);
    p->SetColor(0xB8B8B8);
    p->SetBounds(x, y, w, h);
    return p;
  };

  // The preview on the left, the options on the right, the help line and
  // the buttons along the bottom.
  VB = new TViewer_Box(this);
  VB->SetName("VB");
  VB->SetParent(this);
  VB->SetBounds(0, 0, 704, 704);
  // The handler writes to Lbl_PrintDPI, which is created further down, so VB must not report a
  // resolution before that label exists.
  VB->OnChangeDPI = [this](TComponent*, int32_t dpi) { VBChangeDPI(dpi); };

  Pnl_Bottom = panel(this, "Pnl_Bottom", "", 0, 804, 993, 40);
  Pnl_Bottom->SetColor(Color());
  HintLbl = new THintLbl(this);
  HintLbl->SetName("HintLbl");
  HintLbl->SetParent(Pnl_Bottom);
  HintLbl->SetBounds(12, 14, 540, 13);
  HintLbl->SetFontColor(clBlack);
  HintLbl->SetTitle("[미리보기]");
  HintLbl->SetCont("취향에 맞도록 트리밍을 하실 수 있습니다.");
  auto button = [&](const char* name, const std::string& text, int32_t x) {
    TBtn* b = new TBtn(this);
    named(b, name);
    b->SetParent(Pnl_Bottom);
    b->SetAB_BtnType(btButton);
    // The strip holds three frames of 96x28, and the top of 6 set below centres the button in the
    // panel's height of 40.
    b->SetAB_Bitmap(ButtonStrip(96, 28));
    b->SetAB_Text_Font(GulimFont(-12, fsBold));
    b->AB_Text_Align = taMiddle;
    b->SetAB_Text_Str(text);
    b->SetLeft(x);
    b->SetTop(6);
    return b;
  };
  Btn_Cancel = button("Btn_Cancel", "취  소", 880);
  Btn_Apply = button("Btn_Apply", "확  인", 776);
  Btn_Cancel->OnBtnClick = [this](TComponent*, TBtnType, bool&) { Btn_CancelBtnClick(); };
  Btn_Apply->OnBtnClick = [this](TComponent*, TBtnType, bool&) { Btn_ApplyBtnClick(); };

  // Below the preview: date, colour adjustments and retouch.
  Gb_ExifDate = group(this, "Gb_ExifDate", "4. 날짜 ", 8, 712, 120, 84);
  BtnXP_ExifDate = xp(Gb_ExifDate, "BtnXP_ExifDate", "날짜 출력", 12, 36, 240, check);
  BtnXP_ExifDate->OnSelectDone = [this](TComponent*) { BtnXP_ExifDateSelectDone(); };
  GB_CMYD = group(this, "GB_CMYD", "5. 노출 보정", 136, 712, 344, 84);
  // TColor keeps blue in the high byte and red in the low one, so 0xFFFF8E is a light cyan and
  // 0x77FFFF a light yellow.
  const struct {
    const char* Name;
    const char* Letter;
    TColor Color;
  } boxes[] = {{"SE_CMYD_C", "C", 0xFFFF8E}, {"SE_CMYD_M", "M", 0xFFA2FF}, {"SE_CMYD_Y", "Y", 0x77FFFF},
               {"SE_CMYD_D", "D", 0xE0E0E0}};
  // Holds the addresses of the member pointers in the same order as boxes, so the loop can store
  // each new box in its member. Reordering one array without the other would swap the channels.
  TSpinNumEdit** targets[] = {&SE_CMYD_C, &SE_CMYD_M, &SE_CMYD_Y, &SE_CMYD_D};
  for (int i = 0; i < 4; ++i) {
    label(GB_CMYD, (std::string("Lbl_CMYD_") + boxes[i].Letter).c_str(), boxes[i].Letter, 14 + i * 82, 40);
    TSpinNumEdit* s = spin(GB_CMYD, boxes[i].Name, 28 + i * 82, 36, 56, -99, 99, 0);
    s->SetColor(boxes[i].Color);
    // SE_CMYDChange reads all four boxes, so no value may change until the loop has created the
    // last one. The starting value is set before the handler is attached.
    s->OnChange = [this](TComponent*) { SE_CMYDChange(); };
    *targets[i] = s;
  }
  GB_InfoPrint_Retouch = group(this, "GB_InfoPrint_Retouch", "6. 자동 보정", 488, 712, 216, 84);
  CB_Retouch = new TComboBox(this);
  CB_Retouch->SetName("CB_Retouch");
  CB_Retouch->SetParent(GB_InfoPrint_Retouch);
  CB_Retouch->SetFont(GulimFont());
  CB_Retouch->SetBounds(12, 36, 192, 22);
  // The position of an item is the index into the types table of CB_RetouchChange: the second item
  // gives rtPerfect. Both must change together.
  CB_Retouch->SetItems({"무보정 (원본)N", "전체보정 (자동보정,모든보정)P", "밝기보정 (밝기.채도만)L",
                        "선명보정 (컨트라스트,샤픈만)S"});
  CB_Retouch->OnChange = [this](TComponent*) { CB_RetouchChange(); };

  // The options column.
  Pnl_Options = panel(this, "Pnl_Options", "", 712, 0, 281, 804);
  Pnl_Options->SetColor(Color());
  Pnl_BrowserHeader = panel(Pnl_Options, "Pnl_BrowserHeader", " 기본 정보", 0, 4, 273, 20);
  GB_InfoBase = group(Pnl_Options, "GB_InfoBase", "", 0, 26, 273, 92);
  Lbl_Info1 = label(GB_InfoBase, "Lbl_Info1", "Infomation", 10, 14);
  Lbl_Info2 = label(GB_InfoBase, "Lbl_Info2", "Infomation", 10, 30);
  Lbl_Info3 = label(GB_InfoBase, "Lbl_Info3", "...", 10, 46);
  Lbl_Info4 = label(GB_InfoBase, "Lbl_Info4", "...", 10, 62);
  // Beside the shorter lines: the size line (Lbl_Info1) runs across the box.
  Lbl_PrintDPI_Help = label(GB_InfoBase, "Lbl_PrintDPI_Help", "출력 해상도:", 140, 34);
  Lbl_PrintDPI = label(GB_InfoBase, "Lbl_PrintDPI", "...", 140, 50);
  Lbl_PrintDPI->Font.Style = fsBold;
  Pnl_BrowserOption = panel(Pnl_Options, "Pnl_BrowserOption", " 출력 옵션", 0, 122, 273, 20);

  GB_InfoPrint_Copy = group(Pnl_Options, "GB_InfoPrint_Copy", "1. 인화 매수", 0, 146, 273, 46);
  Lbl_InfoPrint_Copy = label(GB_InfoPrint_Copy, "Lbl_InfoPrint_Copy", "장수", 100, 22);
  Se_PrintsNo = spin(GB_InfoPrint_Copy, "Se_PrintsNo", 16, 18, 72, 1, 999, 1);
  Se_PrintsNo->OnMouseMove = [this](TComponent*, TShiftState, int32_t, int32_t) { SE_CopyCountMouseMove(); };

  GB_InfoPrint_Size = group(Pnl_Options, "GB_InfoPrint_Size", "2. 인화 크기", 0, 196, 265, 484);
  const TBitmap32 common = Skin("BtnXP_PhotoSize"), dw = Skin("BtnXP_PhotoDW"), ds = Skin("BtnXP_PhotoDS");
  // The first button with the common picture holds the bitmap, and later ones refer to it through
  // SetBtnBitmapSrc instead of getting a copy of their own.
  TBtnXP* first = nullptr;
  for (const TSizeButtonRow& r : SizeButtonRows()) {
    std::string code = r.Code;
    // Codes such as DW06 and DS06 have their own pictures, told apart by the second letter; D06,
    // DA4 and DP06 fall back to the common one.
    bool own = code.rfind("DW", 0) == 0 || code.rfind("DS", 0) == 0;
    std::string caption = code == "A4i" ? "A4" : code;
    TBtnXP* b = xp(GB_InfoPrint_Size, ("BtnXP_Photo" + code).c_str(), caption, ColumnX[r.Column], 16 + 16 * r.Row,
                   215, own ? (code[1] == 'W' ? dw : ds) : (first ? TBitmap32() : common));
    // This test must come before first is set, or the first button would be made its own bitmap
    // source.
    if (!own && first) b->SetBtnBitmapSrc(first);
    if (!own && !first) first = b;
    // The table's width replaces whatever the picture and caption gave. A height of 15 on a pitch
    // of 16 leaves one pixel between rows.
    b->SetBounds(b->Left(), b->Top(), r.Width, 15);
    // Hidden sizes still get a button, so SizeButtons has an entry for them too.
    b->SetVisible(!r.Hidden);
    const TPaper_Size size = r.Size;
    b->OnSelectDone = [this, size](TComponent*) { VB->SetPaperSize(size); };
    // The buttons are added in table order, so index i here belongs to SizeButtonRows()[i].
    SizeButtons.push_back(b);
  }

  GB_InfoPrint_Border = group(Pnl_Options, "GB_InfoPrint_Border", "3. 출력 옵션", 0, 684, 273, 112);
  BtnXP_PaperFull = xp(GB_InfoPrint_Border, "BtnXP_PaperFull", "페이퍼풀", 12, 20, 230, radio);
  BtnXP_ImageFull = xp(GB_InfoPrint_Border, "BtnXP_ImageFull", "이미지풀", 100, 20, 230, radio);
  BtnXP_NoResize = xp(GB_InfoPrint_Border, "BtnXP_NoResize", "No Resize", 188, 20, 230, radio);
  BtnXP_Border_No = xp(GB_InfoPrint_Border, "BtnXP_Border_No", "무테", 12, 48, 220, radio);
  BtnXP_Border_Yes = xp(GB_InfoPrint_Border, "BtnXP_Border_Yes", "유테", 100, 48, 220, radio);
  BtnXP_PaperFull->SetChecked(true);
  BtnXP_NoResize->SetChecked(true);
  BtnXP_Border_Yes->SetChecked(true);
  SE_BorderWidth = spin(GB_InfoPrint_Border, "SE_BorderWidth", 12, 78, 64, 0, 99, 0);
  SE_BorderWidth->OnChange = [this](TComponent*) { SE_BorderWidthChange(); };
  Lbl_mm = label(GB_InfoPrint_Border, "Lbl_mm", "mm", 82, 82);
  Lbl_mm->SetVisible(false);
  ColorPicker = new TColorPicker(this);
  ColorPicker->SetName("ColorPicker");
  ColorPicker->SetParent(GB_InfoPrint_Border);
  ColorPicker->SetCustomText("확장 색상");
  ColorPicker->SetDefaultText("기본 색상");
  ColorPicker->SetSelectionColor(clWhite);
  ColorPicker->SetBounds(120, 76, 60, 24);
  ColorPicker->OnDropChanged = [this](TComponent*) { ColorPickerDropChanged(); };

  // The handlers are attached after the initial SetChecked calls, so those cannot reach code that
  // uses Timer, which is not created until the end of this method.
  BtnXP_PaperFull->OnSelectDone = [this](TComponent*) { BtnXP_PaperFullSelectDone(); };
  BtnXP_ImageFull->OnSelectDone = [this](TComponent*) { BtnXP_ImageFullSelectDone(); };
  BtnXP_NoResize->OnSelectDone = [this](TComponent*) { BtnXP_NoResizeSelectDone(); };
  BtnXP_Border_Yes->OnSelectDone = [this](TComponent*) { BtnXP_Border_YesSelectDone(); };
  BtnXP_Border_No->OnSelectDone = [this](TComponent*) { BtnXP_Border_NoSelectDone(); };
  // Prefers the text of the current language and falls back to the built-in Korean one when the
  // trimmed entry is empty. The handlers below copy this lambda, since the local one is gone once
  // BuildControls returns.
  auto hint = [this](int title, const char* titleText, int cont, const char* contText) {
    std::string t = Trim(LangTextUtf8(title)), c = Trim(LangTextUtf8(cont));
    ShowHint("[" + (t.empty() ? std::string(titleText) : t) + "]", c.empty() ? std::string(contText) : c);
  };
  BtnXP_Border_Yes->OnFocused = [hint](TComponent*) { hint(213, "유테", 335, "사진에 테두리를 넣습니다."); };
  BtnXP_Border_No->OnFocused = [hint](TComponent*) {
    hint(214, "무테", 336, "테두리가 없도록 사진을 설정합니다.");
  };
  BtnXP_PaperFull->OnFocused = [hint](TComponent*) {
    hint(593, "페이퍼풀", 337, "용지전체에 사진이 나오도록 설정합니다.");
  };
  BtnXP_ImageFull->OnFocused = [hint](TComponent*) {
    hint(594, "이미지풀", 338, "사진전체가 나올 수 있도록 조정합니다.");
  };
  BtnXP_NoResize->OnFocused = [hint](TComponent*) {
    hint(607, "노 리사이즈", 608, "이미지 자체의 해상도로 출력을 합니다.");
  };

  Timer = new TTimer(this);
  Timer->SetName("Timer");
  Timer->SetEnabled(false);
  Timer->SetInterval(20);
  Timer->OnTimer = [this](TComponent*) { TimerTimer(); };
}

// FDSP is set first so that code run by NotifyDSP already sees the new effect. The form stores a
// plain pointer and does not delete it.
void TForm_Trim::SetDSP(TDSP_Effect* dsp) {
  FDSP = dsp;
  VB->NotifyDSP();
}

// Finds the size buttons by the name BuildControls gave them, hidden ones included, so a size
// button named differently would keep its check mark.
void TForm_Trim::ClearSizeButtons() {
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* b = dynamic_cast<TBtnXP*>(Components(i)); b && b->Name().find("BtnXP_Photo") != std::string::npos)
      b->SetChecked(false);
}

// Setting FirstActivation again makes the next activation move the focus to the preview.
// ResultName is left alone, so it has to be read together with Applied.
void TForm_Trim::ResetState() {
  FirstActivation = true;
  Timer->SetEnabled(false);
  Applied = false;
  ClosedByBox = false;
}

void TForm_Trim::ShowHint(const std::string& title, const std::string& cont) {
  HintLbl->SetTitle(title);
  HintLbl->SetCont(cont);
}

void TForm_Trim::SE_CopyCountMouseMove() {
  std::string t = Trim(LangTextUtf8(332)), c = Trim(LangTextUtf8(333));
  ShowHint(t.empty() ? "[인쇄 매수]" : t, c.empty() ? "원하시는 복사 매수를 설정하실 수 있습니다." : c);
}

// The flag is up just while Close runs, which is how OnClose tells this path from the title bar.
// It is lowered afterwards so that a later showing can still detect the title bar.
void TForm_Trim::CloseByCode() {
  FClosingByCode = true;
  Close();
  FClosingByCode = false;
}

// OnClose skips its own marking while FClosingByCode is set, so the box outcome has to be recorded
// here before closing.
void TForm_Trim::CloseByBox() {
  if (!Applied) ClosedByBox = true;
  CloseByCode();
}

// Renames the picture before reporting success, so a failed rename leaves the window open for
// another try. Resolution, paper size, border style and retouch come from VB, while the copy
// count, border width and colour are read from their controls.
void TForm_Trim::Btn_ApplyBtnClick() {
  if (Se_PrintsNo->Value() == 0) {
    MessageBox(this, LangTextUtf8(328), LangTextUtf8(304), MB_OK | MB_ICONINFORMATION);
    return;
  }
  const std::string path = VB->FileName();
  const std::string folder = FolderOfPath(path);
  std::string name = NthFolderName(path, 0);
  if (name.empty()) name = path;
  // Only a real sequence prefix (four digits and '_') is kept apart.
  std::string seq;
  if (NameText::HasSequencePrefix(name)) {
    // The prefix goes back in front of the encoded name below, so the picture keeps its place in
    // the sequence: 0012_a.jpg splits into 0012_ and a.jpg.
    seq = name.substr(0, 5);
    name = name.substr(5);
  }
  const TFormat format = File_Format(path, false);
  TCMYD_Halvora cmyd = UnpackCMYD(VB->CMYD());
  std::string newName = TDSP_Effect::EncodeOrderName(
      format, 1, VB->PaperSize(), unInch, pGlossy, VB->BorderStyle(), static_cast<int32_t>(PickerColor()),
      SE_BorderWidth->Value(), VB->FullStyle(), VB->DPI(), VB->Center(), VB->RetouchType(), VB->DateType(), cmyd,
      Se_PrintsNo->Value(), TDSP_Effect::IsPassMarked(path) ? 1 : 0, name);
  const std::string newPath = folder + seq + newName + File_FormatInfo(format).Ext;
  // An unchanged name needs no rename and still counts as applied.
  if (newPath != path && !RenameFileTo(path, newPath)) {
    // The file keeps its name; the window stays open.
    MessageBox(this, "파일 이름을 바꿀 수 없습니다.\n" + newPath, "오류", MB_OK | MB_ICONERROR);
    return;
  }
  ResultName = newPath;
  Applied = true;
  CloseByCode();
}

// Leaves both Applied and ClosedByBox unset, since CloseByCode keeps OnClose from marking the box.
// That lets a caller tell Cancel from the title bar.
void TForm_Trim::Btn_CancelBtnClick() {
  ResultName.clear();
  Applied = false;
  CloseByCode();
}

TColor TForm_Trim::PickerColor() const { return ColorPicker->SelectionColor(); }
void TForm_Trim::SetPickerColor(TColor c) { ColorPicker->SetSelectionColor(c); }

// radios covers the choice between border and no border; extras covers the width, colour and unit
// label, which matter once a border is chosen.
void TForm_Trim::ShowBorderControls(bool radios, bool extras) {
  BtnXP_Border_No->SetVisible(radios);
  BtnXP_Border_Yes->SetVisible(radios);
  SE_BorderWidth->SetVisible(extras);
  ColorPicker->SetVisible(extras);
  Lbl_mm->SetVisible(extras);
}

void TForm_Trim::BtnXP_PaperFullSelectDone() {
  ShowBorderControls(true, BtnXP_Border_Yes->Checked());
  // Lets the changed controls redraw before the preview starts its work. Other pending events run
  // here too, so a second click can be handled before the lines below.
  Application.ProcessMessages();
  VB->ResetView();
  VB->SetFullStyle(fsPaper);
  Timer->SetEnabled(true);
}

void TForm_Trim::BtnXP_ImageFullSelectDone() {
  ShowBorderControls(true, BtnXP_Border_Yes->Checked());
  Application.ProcessMessages();
  VB->ResetView();
  // At 10 dots per inch a 1000-pixel side counts as 100 inches, so in a calculation like
  // LayoutPrint's the limits of the paper, not the pixel count, decide the size of the picture.
  VB->SetDPI(10);
  VB->SetFullStyle(fsImage);
  Timer->SetEnabled(true);
}

void TForm_Trim::BtnXP_NoResizeSelectDone() {
  // Hides the border choice without changing it: VB keeps the border style it already has.
  ShowBorderControls(false, false);
  Application.ProcessMessages();
  VB->ResetView();
  // At 300 dots per inch a 1500-pixel side counts as 5 inches, so here the pixel count can leave
  // the picture smaller than the paper.
  VB->SetDPI(300);
  VB->SetFullStyle(fsNoResize);
  Timer->SetEnabled(true);
}

void TForm_Trim::BtnXP_Border_YesSelectDone() {
  ShowBorderControls(true, true);
  Application.ProcessMessages();
  VB->ResetView();
  VB->SetBorderStyle(bsBorderYes);
  Timer->SetEnabled(true);
}

void TForm_Trim::BtnXP_Border_NoSelectDone() {
  ShowBorderControls(true, false);
  Application.ProcessMessages();
  VB->ResetView();
  VB->SetBorderStyle(bsBorderNo);
  Timer->SetEnabled(true);
}

// Unlike the fit and border handlers, this one does not call ResetView.
void TForm_Trim::BtnXP_ExifDateSelectDone() {
  Application.ProcessMessages();
  VB->SetDateType(BtnXP_ExifDate->Checked() ? dtDateOn : dtDateOff);
  Timer->SetEnabled(true);
}

void TForm_Trim::SE_BorderWidthChange() { VB->SetBorderWidth(SE_BorderWidth->Value()); }
void TForm_Trim::ColorPickerDropChanged() { VB->SetBorderColor(PickerColor()); }

// VB holds the four adjustments as one packed value, so a change in one box sends all four again;
// Btn_ApplyBtnClick unpacks them.
void TForm_Trim::SE_CMYDChange() {
  VB->SetCMYD(PackCMYD(SE_CMYD_C->Value(), SE_CMYD_M->Value(), SE_CMYD_Y->Value(), SE_CMYD_D->Value()));
}

void TForm_Trim::CB_RetouchChange() {
  static const TRetouchType types[] = {rtNone, rtPerfect, rtCurve, rtSharpen};
  int32_t i = CB_Retouch->ItemIndex();
  // The range check skips the index of -1 that a combo box reports without a selection.
  if (i >= 0 && i < 4) VB->SetRetouchType(types[i]);
}

void TForm_Trim::VBChangeDPI(int32_t curDPI) {
  Lbl_PrintDPI->SetCaption(std::to_string(curDPI) + "ppi");
  // A resolution of 120 itself still shows in red; grey starts at 121. The font is changed in
  // place, hence the explicit Invalidate.
  Lbl_PrintDPI->Font.Color = VB->DPICur() <= 120 ? clRed : DpiGrey;
  Lbl_PrintDPI->Invalidate();
}

// Switches itself off first, so one start gives one focus change. The short delay lets the click
// that started it finish before the preview takes the focus, which also frees the keypad for the
// shortcuts in FormKeyDown.
void TForm_Trim::TimerTimer() {
  Timer->SetEnabled(false);
  if (VB->CanFocus()) VB->SetFocus();
}

// A form is activated again whenever the user returns to it, and the focus should not be pulled to
// the preview then. ResetState arms this again.
void TForm_Trim::FormActivate() {
  if (!FirstActivation) return;
  FirstActivation = false;
  Timer->SetEnabled(true);
}

// While one of these boxes has the focus, the keypad has to type digits into it, so FormKeyDown
// ignores its shortcuts. Both the box and its inner edit field are checked.
bool TForm_Trim::NumberBoxFocused() const {
  for (const TSpinNumEdit* s : {Se_PrintsNo, SE_BorderWidth, SE_CMYD_C, SE_CMYD_M, SE_CMYD_Y, SE_CMYD_D})
    if (s->Focused() || s->EditFocused()) return true;
  return false;
}

void TForm_Trim::FormKeyDown(uint16_t& key, TShiftState shift) {
  if (NumberBoxFocused()) return;
  // Ctrl is tested first, so it wins when Alt is down as well. With Ctrl the decimal key adds 3 *
  // 3 = 9 to SE_CMYD_D.
  const int32_t s = (shift & ssCtrl) ? 3 : (shift & ssAlt) ? 2 : 1;
  auto step = [&](TSpinNumEdit* box, int32_t delta) {
    box->SetValue(box->Value() + delta);
    // Sends the values explicitly, so the preview is updated whether or not SetValue raises
    // OnChange.
    SE_CMYDChange();
  };
  switch (key) {
    // On the keypad the middle row raises C, M and Y and the key directly above lowers the same
    // channel.
    case VK_NUMPAD0 + 4: step(SE_CMYD_C, s); break;
    case VK_NUMPAD0 + 7: step(SE_CMYD_C, -s); break;
    case VK_NUMPAD0 + 5: step(SE_CMYD_M, s); break;
    case VK_NUMPAD0 + 8: step(SE_CMYD_M, -s); break;
    case VK_NUMPAD0 + 6: step(SE_CMYD_Y, s); break;
    case VK_NUMPAD0 + 9: step(SE_CMYD_Y, -s); break;
    case VK_NUMPAD0 + 3: step(SE_CMYD_D, s); break;
    case VK_NUMPAD0 + 1: step(SE_CMYD_D, -s); break;
    case VK_DECIMAL: step(SE_CMYD_D, 3 * s); break;
    case VK_NUMPAD0: step(SE_CMYD_D, -3 * s); break;
    case VK_NUMPAD0 + 2:
      SE_CMYD_D->SetValue(0);
      SE_CMYDChange();
      break;
    case VK_BACK:
      // The four boxes are cleared before the single explicit update that follows.
      for (TSpinNumEdit* b : {SE_CMYD_C, SE_CMYD_M, SE_CMYD_Y, SE_CMYD_D}) b->SetValue(0);
      SE_CMYDChange();
      break;
    default: break;
  }
}

// The shortcuts do not clear Key, so the base class handles the same key afterwards.
void TForm_Trim::KeyDown(uint16_t& Key, TShiftState Shift) {
  FormKeyDown(Key, Shift);
  TForm::KeyDown(Key, Shift);
}

// These limits repeat the minimum size given to the widget in the constructor; change the two
// together.
void TForm_Trim::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  // A new width of 640 or less becomes 640, a height of 496 or less 496.
  TForm::SetBounds(left, top, std::max(width, 640), std::max(height, 496));
}
