/*
 * Builds the editor's main window, prepares it on its first activation and answers its buttons,
 * palettes and size changes. The constructor creates the controls and connects their events; the
 * first activation then shows the edit mode, starts drag and drop, installs fonts, fills the
 * palettes and opens an empty document. Most events pass through small lambdas to methods of the
 * form, which act on the viewer OV, the property notebook or the photo browser. Names tie the
 * parts together: skins, pop-up items and some panel controls are looked up by component name. The
 * resize handlers recompute positions from the current sizes.
 */
#include "app/editor/window.h"

#include "app/dialogs/preview_window.h"
#include "app/editor/skins.h"
#include "app/shop/resource_lists.h"
#include "app/shop/server_link.h"
#include "controls/btn.h"
#include "controls/color_rect_picker.h"
#include "controls/drag_drop_img.h"
#include "controls/flat_combo_box.h"
#include "controls/img_list.h"
#include "controls/obj_panel.h"
#include "controls/picker_list.h"
#include "controls/progress_osx.h"
#include "controls/scroll_bar_skin.h"
#include "controls/spin_num.h"
#include "document/doc_ops.h"
#include "document/page_view.h"
#include "document/picture_store.h"
#include "editor/obj_layer_list.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "editor/template_text.h"
#include "foundation/debug_log.h"
#include "foundation/embedded_fonts.h"
#include "foundation/host_params.h"
#include "foundation/language_texts.h"
#include "foundation/save_temp.h"
#include "foundation/text_fitting.h"
#include "foundation/url_routines.h"
#include "foundation/window_helpers.h"
#include "imaging/bitmap32_ops.h"
#include "platform/application.h"
#include "platform/edit.h"
#include "platform/std_controls.h"
#include "platform/message_box.h"
#include "platform/notebook.h"
#include "platform/panel.h"
#include "platform/special_folders.h"
#include "platform/splitter.h"
#include "platform/timer.h"
#include "photos/drag_drop_comp.h"
#include "photos/photo_browser.h"
#include "photos/shell_tree.h"
#include "platform/memo.h"
#include "platform/menus.h"

#include <QString>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <strings.h>

// Set by the constructor, and cleared by the destructor if it still points to the form being
// destroyed.
TForm_Editor* Form_Editor = nullptr;
double ImageZoomRef = 100.0;

using VCL_ShellTree::TShellTree;

namespace {

// The left menu: button name, caption, notebook page and Tag.
struct TMenuRow {
  const char* Name;
  const char* Caption;
  int Page;
  int Tag;
};
// Row n - 1 belongs to menu button n, and its Tag is n - 1 too, except for help. Page can differ:
// the sixth row opens page 1, the frame palette's, while its Tag 5 still tells which button was
// used.
const TMenuRow MenuTable[13] = {
    {"Btn_Menu_01_Photo", "사진", 0, 0},        {"Btn_Menu_02_Frame", "프레임", 1, 1},
    {"Btn_Menu_03_Text", "텍스트", 2, 2},       {"Btn_Menu_04_Lines", "분리선", 3, 3},
    {"Btn_Menu_05_Symbol", "심볼", 4, 4},       {"Btn_Menu_06_Shape", "도형", 1, 5},
    {"Btn_Menu_07_Layout", "레이아웃", 6, 6},   {"Btn_Menu_08_Product", "제품", 7, 7},
    {"Btn_Menu_09_Icon", "아이콘", 8, 8},       {"Btn_Menu_10_Infograph", "인포그래픽", 9, 9},
    {"Btn_Menu_11_Vector", "벡터", 10, 10},     {"Btn_Menu_12_BackGround", "배경", 11, 11},
    {"Btn_Menu_13_Help", "도움말", -1, -1},
};

// The top bar's tools, left to right: button name and caption.
struct TToolRow {
  const char* Name;
  const char* Caption;
};
// The order is shared with the tools array in CreateLayout and the order array in
// OP_Body_Menu_TopResize; all three are read with the same index, so a change to one has to be
// made in all.
const TToolRow ToolTable[8] = {
    {"Btn_Menu_Undo", "실행취소"},      {"Btn_Menu_Redo", "다시실행"},    {"Btn_Menu_LongLeg", "롱다리"},
    {"Btn_Menu_Retouch", "보정"},       {"Btn_Menu_Thumbnail", "썸네일"}, {"Btn_Menu_BGRemove", "배경제거"},
    {"Btn_Menu_Preview", "미리보기"},   {"Btn_Menu_Order", "주문하기"}};

// Sizes of the left menu's tabs and the top bar's tools, and how far they
// shrink on a small screen so that every one stays in view.
constexpr int32_t MenuTabHeight = 69, MenuTabMinHeight = 40;
// Tools are set two pixels closer than they are wide, so eight of them step over 8 * 64 = 512
// pixels. TitleRoom is the width kept free to their left before they start to shrink.
constexpr int32_t ToolWidth = 66, ToolMinWidth = 50, ToolHeight = 67, TitleRoom = 180;

// The position in this list is the page index that MenuTable and CreateLayout use. The last one,
// the picture panel, is reached from no row of MenuTable.
const char* const PropertyPages[13] = {
    "Obj_Menu_01_Photo",   "Obj_Menu_02_Object", "Obj_Menu_03_Text",      "Obj_Menu_04_Line",
    "Obj_Menu_05_Symbol",  "Obj_Menu_06_Shape",  "Obj_Menu_07_Layout",    "Obj_Menu_08_Product",
    "Obj_Menu_09_Icon",    "Obj_Menu_10_Infograph", "Obj_Menu_11_Vector", "Obj_Menu_12_BackGround",
    "Obj_Menu_Retouch"};

// The pop-up menu captions of the page editor: item name and language text.
struct TPopupCaption {
  const char* Name;
  int Text;
};
const TPopupCaption PopupCaptions[10] = {
    {"PM_Delete", 73},    {"PM_Retouch", 74},  {"PM_FitFrame", 75},   {"PM_FitPage", 76},  {"PM_BringFront", 77},
    {"PM_SendBack", 78},  {"PM_CopyObject", 749}, {"PM_PngEditor", 79}, {"PM_ActAs", 80}, {"PM_Property", 705}};

// The owner decides the component's lifetime and the parent its place on screen. The name makes
// the component reachable through FindComponent, so it has to be unique within the owner.
template <class T>
T* Make(TComponent* owner, TControl* parent, const std::string& name) {
  auto* c = new T(owner);
  c->SetName(name);
  if (parent) c->SetParent(parent);
  return c;
}

// The component name also names the picture ("Editor_" + name), so renaming a button changes the
// resource it looks for. w and h are the size of one frame; placing the button is left to the
// caller.
TBtn* MakeBtn(TComponent* owner, TControl* parent, const std::string& name, TEditorSkinLook look, int32_t w,
              int32_t h, const std::string& caption, TBtnType type = btButton) {
  auto* b = Make<TBtn>(owner, parent, name);
  b->SetAB_BtnType(type);
  b->SetAB_Bitmap(EditorButtonSkin(name, look, w, h, caption));
  b->SetFocusRect(false);
  return b;
}

TObjPanel* MakePanel(TComponent* owner, TControl* parent, const std::string& name, TAlign align, int32_t size,
                     TColor color) {
  auto* p = Make<TObjPanel>(owner, parent, name);
  p->SetBevelOuter(bvNone);
  p->SetColor(color);
  // The size is a width for panels docked left or right and a height for the others. It is set
  // before the alignment, so docking starts from the final size; a client panel passes 0, since it
  // fills what is left.
  if (align == alLeft || align == alRight) p->SetWidth(size);
  else p->SetHeight(size);
  p->SetAlign(align);
  return p;
}

TLabel* MakeLabel(TComponent* owner, TControl* parent, const std::string& name, const std::string& caption,
                  int32_t height, bool bold, TColor color) {
  auto* l = Make<TLabel>(owner, parent, name);
  // With a fixed size, later captions do not change the label's width. The label also paints its
  // own background, so callers give it the colour of the panel behind it.
  l->AutoSize = false;
  l->Transparent = false;
  TFont f;
  f.Name = "나눔바른고딕";
  f.Height = -height;
  f.Style = bold ? fsBold : 0;
  f.Color = color;
  l->SetFont(f);
  l->SetCaption(caption);
  return l;
}

void Log(const std::string& text) { DebugLog(text); }

}  // namespace

TForm_Editor::TForm_Editor(TComponent* AOwner) : TForm(AOwner) {
  // Done before any control exists, so code that runs while they are created can already find the
  // form.
  Form_Editor = this;
  SetName("Form_Editor");
  SetCaption("디자인편집");
  SetColor(clWhite);
  SetBounds(0, 0, 1097, 963);

  // Creation.
  FirstActivate = true;
  Log("[App] Editor Create");
  DragInfo = TDragInfo{};
  LoadBitmap = TBitmap32(1, 1, pf32bit);
  MsgBoxOwner = this;
  // The order matters up to the end of the constructor: the layout creates the shell tree, the
  // viewer and the scroll bar skins, and AttachScrollSkins then needs the shell tree and looks up
  // the text memo by name.
  CreateLayout();
  CreatePropertyPanels();
  // Reduced decoding of document JPEG pictures until the activation.
  PxJpegScaleSetting = 3;
  JpegScaleOn();
  TransferProgress = nullptr;
  HTTP.SetProxyStyle(psAuto);
  HTTP.ProxyPort = 8080;
  HTTP.SetAgentName("Zaltic (wininet)");
  HTTP.XferType = xtText;

  // Stored as a function and called by Btn_Menu_PreviewClick, so the click handler does not depend
  // on the preview window.
  ShowFullPreview = [this] { RunPreviewWindow(this, OV, Previews); };
  OnPageInfo = [](const std::string& text) {
    if (Form_Dlg_Preview) Form_Dlg_Preview->SetPageInfo(text);
  };
  // Runs on each activation; FormActivate itself lets just the first one through.
  OnActivate = [this](TComponent*) { FormActivate(); };
  OnCloseQuery = [this](TComponent*, bool& canClose) { FormCloseQuery(canClose); };
  ConnectPageBar();
  AttachScrollSkins();
}

void TForm_Editor::AttachScrollSkins() {
  Skin_ShellTree->Attach(ShellTree);
  // The text panel's memo, when the panel has one.
  if (auto* memo = dynamic_cast<TMemo*>(FindComponent("Memo_Prop_Txt_Text"))) {
    Skin_Memo->Attach(memo);
    Skin_Memo->SetBackGround(memo->Color());
  }
}

TForm_Editor::~TForm_Editor() {
  BeginDestroy();
  // The drag helper points at OV, which DestroyComponents is about to free, so the target is
  // cleared first.
  if (DragDrop) DragDrop->SetTargetControl(nullptr);
  DestroyComponents();
  // Compared before clearing, so that a form created in the meantime keeps its pointer; the
  // message box owner is treated the same way.
  if (Form_Editor == this) Form_Editor = nullptr;
  if (MsgBoxOwner == this) MsgBoxOwner = nullptr;
  Log("[App] Editor Destroy");
}

// Creates parents before their children and panels before the controls that fill the rest of them.
// The drag and theme handlers are connected at the end, because their tables copy the palette and
// picker pointers and these have to exist by then.
void TForm_Editor::CreateLayout() {
  // Header, hidden by the host.
  Op_Top_Header = MakePanel(this, this, "Op_Top_Header", alTop, 40, 0x3A3430);
  Lbl_Status = MakeLabel(this, Op_Top_Header, "Lbl_Status", "...", 12, false, clWhite);
  Lbl_Status->SetColor(0x3A3430);
  Lbl_Status->SetBounds(10, 12, 200, 16);
  // x also selects the name: 220, 250 and 280 give (x - 220) / 30 = 0, 1 and 2. The start and the
  // step have to change together with that expression.
  int32_t x = 220;
  for (TLabel** l : {&Lbl_ImgCnt, &Lbl_ImgNeed, &Lbl_ImgTot}) {
    const char* names[] = {"Lbl_ImgCnt", "Lbl_ImgNeed", "Lbl_ImgTot"};
    *l = MakeLabel(this, Op_Top_Header, names[(x - 220) / 30], "00", 12, false, clWhite);
    (*l)->SetBounds(x, 12, 26, 16);
    (*l)->Hide();
    x += 30;
  }
  OP_Top_Header_Right = MakePanel(this, Op_Top_Header, "OP_Top_Header_Right", alRight, 96, 0x3A3430);
  Btn_Win_Minimize = MakeBtn(this, OP_Top_Header_Right, "Btn_Win_Minimize", eslTool, 30, 30, "_");
  Btn_Win_Maximize = MakeBtn(this, OP_Top_Header_Right, "Btn_Win_Maximize", eslTool, 30, 30, "□");
  Btn_Win_Close = MakeBtn(this, OP_Top_Header_Right, "Btn_Win_Close", eslTool, 30, 30, "×");
  Btn_Win_Minimize->SetBounds(2, 5, 30, 30);
  Btn_Win_Maximize->SetBounds(33, 5, 30, 30);
  Btn_Win_Close->SetBounds(64, 5, 30, 30);

  // Left menu.
  Op_Menu_00_Base = MakePanel(this, this, "Op_Menu_00_Base", alLeft, 70, 0x3A3430);
  // The first twelve buttons are grouped tabs with the dark look; the thirteenth is the small help
  // button, a plain push button. Op_Menu_00_BaseResize moves it from its provisional top of 600.
  for (int i = 0; i < 13; ++i) {
    const bool help = i == 12;
    TBtn* b = MakeBtn(this, Op_Menu_00_Base, MenuTable[i].Name, help ? eslTool : eslMenu, help ? 57 : 70,
                      help ? 22 : 69, MenuTable[i].Caption, help ? btButton : btGroup);
    b->AB_BtnGroup = 105;
    if (help) b->SetBounds(7, 600, 57, 22);
    else b->SetBounds(0, i * 69, 70, 69);
    // Copied into the handler, so each button keeps its own number. Numbers count from 1, and
    // MenuButtonClick ignores 13, the help button's.
    const int n = i + 1;
    b->OnBtnClick = [this, n](TComponent*, TBtnType, bool&) { MenuButtonClick(n); };
    MenuButtons[static_cast<size_t>(i)] = b;
  }
  // Second names for the same buttons: the array serves the loops and the fields serve code that
  // needs one particular tab.
  Btn_Menu_01_Photo = MenuButtons[0];
  Btn_Menu_02_Frame = MenuButtons[1];
  Btn_Menu_03_Text = MenuButtons[2];
  Btn_Menu_04_Lines = MenuButtons[3];
  Btn_Menu_05_Symbol = MenuButtons[4];
  Btn_Menu_06_Shape = MenuButtons[5];
  Btn_Menu_07_Layout = MenuButtons[6];
  Btn_Menu_08_Product = MenuButtons[7];
  Btn_Menu_09_Icon = MenuButtons[8];
  Btn_Menu_10_Infograph = MenuButtons[9];
  Btn_Menu_11_Vector = MenuButtons[10];
  Btn_Menu_12_BackGround = MenuButtons[11];
  Btn_Menu_13_Help = MenuButtons[12];
  // These two stay hidden until FormActivate. Hiding one does not close the gap, as tabs are
  // placed by index and not by how many are shown.
  Btn_Menu_07_Layout->Hide();
  Btn_Menu_12_BackGround->Hide();
  Op_Menu_00_Base->OnResize = [this](TComponent*) { Op_Menu_00_BaseResize(); };
  // Draws a one-pixel line down each side of the menu. The size test covers a panel squeezed to
  // nothing during layout.
  Op_Menu_00_Base->OnDraw = [](TComponent*, TBitmap32& back) {
    if (back.Width() < 1 || back.Height() < 1) return;
    FillRect32(&back, TRect{0, 0, 1, back.Height()}, 0xFF000000u);
    FillRect32(&back, TRect{back.Width() - 1, 0, back.Width(), back.Height()}, 0xFFA8ACB3u);
  };

  Op_Left_Filler = Make<TPanel>(this, this, "Op_Left_Filler");
  Op_Left_Filler->SetBevelOuter(bvNone);
  Op_Left_Filler->SetColor(clBlack);
  Op_Left_Filler->SetWidth(1);
  Op_Left_Filler->SetAlign(alLeft);

  // Property notebook.
  NB_Property = Make<TNotebook>(this, this, "NB_Property");
  NB_Property->SetColor(clWhite);
  NB_Property->SetWidth(221);
  NB_Property->SetAlign(alLeft);
  // Indexed like PropertyPages. The pages are filled here except for page 2, which gets no control
  // in this method.
  std::array<TControl*, 13> pages{};
  for (int i = 0; i < 13; ++i) pages[static_cast<size_t>(i)] = NB_Property->AddPage(PropertyPages[i]);
  CreatePhotoPage(pages[0]);
  // The frame palette has no theme picker, hence the null field and the empty list.
  IL_02_Frame = CreatePalette(pages[1], "IL_02_Frame", nullptr, "", {});
  IL_04_Line = CreatePalette(pages[3], "IL_04_Line", &PL_Line_Thema, "PL_Line_Thema", {"구분선"});
  IL_05_Symbol = CreatePalette(pages[4], "IL_05_Symbol", &PL_Symbol_Thema, "PL_Symbol_Thema", {"기호"});
  IL_06_Shape = CreatePalette(pages[5], "IL_06_Shape", &PL_Shape_Thema, "PL_Shape_Thema", {"도형"});
  IL_07_Layout = CreatePalette(pages[6], "IL_07_Layout", &PL_Layout_Thema, "PL_Layout_Thema",
                               {"전체 레이아웃", "커버", "내지 전체", "내지 1장", "내지 2장", "내지 3장", "내지 4장",
                                "내지 5장"});
  IL_08_Product = CreatePalette(pages[7], "IL_08_Product", &PL_Product_Thema, "PL_Product_Thema", {"상품정보"});
  IL_09_Icon = CreatePalette(pages[8], "IL_09_Icon", &PL_Icon_Thema, "PL_Icon_Thema", {"아이콘"});
  IL_10_Infograph = CreatePalette(pages[9], "IL_10_Infograph", &PL_Infograph_Thema, "PL_Infograph_Thema", {"아이콘"});
  IL_11_Vector = CreatePalette(pages[10], "IL_11_Vector", &PL_Vector_Thema, "PL_Vector_Thema", {"벡터"});
  {
    // The two buttons dock at the bottom before the palette is created, whose list then takes the
    // remaining space.
    TObjPanel* bottom = MakePanel(this, pages[11], "OP_Prop_BackGround", alBottom, 80, clWhite);
    Btn_Prop_BackGround_Image =
        MakeBtn(this, bottom, "Btn_Prop_BackGround_Image", eslAction, 200, 30, "배경 이미지");
    Btn_Prop_BackGround_Image->SetBounds(10, 6, 200, 30);
    Btn_Prop_BackGround_Color =
        MakeBtn(this, bottom, "Btn_Prop_BackGround_Color", eslAction, 200, 30, "배경 색상");
    Btn_Prop_BackGround_Color->SetBounds(10, 42, 200, 30);
  }
  IL_12_BackGround = CreatePalette(pages[11], "IL_12_BackGround", &PL_BackGround_Thema, "PL_BackGround_Thema",
                                   {"배경 전체", "배경 커버", "배경 페이지"});
  {
    // Page 12, the picture panel.
    TControl* retouch = pages[12];
    // Field points to the form's member, so one loop both creates the buttons and stores them. The
    // grid steps by 52 pixels for buttons 50 wide; the last column ends at 164 + 50 = 214, inside
    // the notebook's 221.
    const struct {
      TBtn** Field;
      const char* Name;
      const char* Caption;
      TBtnType Type;
      int32_t X, Y;
    } buttons[] = {{&Btn_Prop_Img_ftr_AutoFix, "Btn_Prop_Img_ftr_AutoFix", "자동보정", btToggle, 8, 10},
                   {&Btn_Prop_Img_ftr_NoEffect, "Btn_Prop_Img_ftr_NoEffect", "원본", btToggle, 60, 10},
                   {&Btn_Prop_Img_ftr_Gray, "Btn_Prop_Img_ftr_Gray", "흑백", btToggle, 112, 10},
                   {&Btn_Prop_Img_ftr_Sepia, "Btn_Prop_Img_ftr_Sepia", "세피아", btToggle, 164, 10},
                   {&Btn_Prop_Img_ftr_FlipH, "Btn_Prop_Img_ftr_FlipH", "좌우반전", btToggle, 8, 50},
                   {&Btn_Prop_Img_ftr_flipV, "Btn_Prop_Img_ftr_flipV", "상하반전", btToggle, 60, 50},
                   {&Btn_RotateL, "Btn_RotateL", "↺", btButton, 112, 50},
                   {&Btn_RotateR, "Btn_RotateR", "↻", btButton, 164, 50}};
    for (const auto& b : buttons) {
      *b.Field = MakeBtn(this, retouch, b.Name, eslToggle, 50, 34, b.Caption, b.Type);
      (*b.Field)->SetBounds(b.X, b.Y, 50, 34);
    }
    // The four effects share one handler, which gets the button pressed. The two flips below pass
    // the selected object and picture instead, without saying which flip was clicked.
    for (TBtn* b : {Btn_Prop_Img_ftr_AutoFix, Btn_Prop_Img_ftr_NoEffect, Btn_Prop_Img_ftr_Gray, Btn_Prop_Img_ftr_Sepia})
      b->OnClick = [this, b](TComponent*) { EffectButtonClick(b); };
    for (TBtn* b : {Btn_Prop_Img_ftr_FlipH, Btn_Prop_Img_ftr_flipV})
      b->OnClick = [this](TComponent*) { ApplyImageFilters(OV->InxObj, OV->InxPiP); };
    // The undo push follows the turn, once per click, so each quarter turn counts separately.
    Btn_RotateL->OnClick = [this](TComponent*) {
      OV->RotateSelPiP(-90);
      OV->PushUndo();
    };
    Btn_RotateR->OnClick = [this](TComponent*) {
      OV->RotateSelPiP(90);
      OV->PushUndo();
    };
  }
  NB_Property->SetPageIndex(0);

  Split_Body_Vert = Make<TSplitter>(this, this, "Split_Body_Vert");
  Split_Body_Vert->SetColor(0xE0DCD8);
  Split_Body_Vert->SetWidth(4);
  Split_Body_Vert->SetAlign(alLeft);
  // Snapping and the minimum size are switched off so that OnCanResize alone sets the limits. A
  // width outside 220 to 380 is refused, not clamped; the notebook starts at 221, inside the
  // range.
  Split_Body_Vert->AutoSnap = false;
  Split_Body_Vert->MinSize = 0;
  Split_Body_Vert->SetCursor(crHSplit);
  Split_Body_Vert->OnCanResize = [](TComponent*, int32_t& newSize, bool& accept) {
    accept = newSize >= 220 && newSize <= 380;
  };
  OP_Right_Filler = Make<TPanel>(this, this, "OP_Right_Filler");
  OP_Right_Filler->SetBevelOuter(bvNone);
  OP_Right_Filler->SetColor(clBlack);
  OP_Right_Filler->SetWidth(1);
  OP_Right_Filler->SetAlign(alLeft);

  // Main body.
  Op_MainBody = MakePanel(this, this, "Op_MainBody", alClient, 0, clWhite);
  OP_Body_Menu_Top = MakePanel(this, Op_MainBody, "OP_Body_Menu_Top", alTop, 69, 0xF4F2F0);
  Lbl_AlbumTitle = MakeLabel(this, OP_Body_Menu_Top, "Lbl_AlbumTitle", "...", 20, true, 0x3C3C3C);
  Lbl_AlbumTitle->SetColor(0xF4F2F0);
  Lbl_AlbumTitle->SetBounds(12, 8, 300, 28);
  Lbl_Price_Sum = MakeLabel(this, OP_Body_Menu_Top, "Lbl_Price_Sum", "...", 13, true, 0x2E8AD0);
  Lbl_Price_Sum->SetColor(0xF4F2F0);
  Lbl_Price_Sum->SetBounds(12, 40, 120, 20);
  Lbl_Price_Info = MakeLabel(this, OP_Body_Menu_Top, "Lbl_Price_Info", "...", 12, false, 0x707070);
  Lbl_Price_Info->SetColor(0xF4F2F0);
  Lbl_Price_Info->SetBounds(136, 40, 220, 20);
  Img_Back_UndoRedo = MakePanel(this, OP_Body_Menu_Top, "Img_Back_UndoRedo", alNone, 69, 0xE6E2DE);
  // A darker ground behind the first two tools: 128 is twice their step of 64.
  // OP_Body_Menu_TopResize moves and narrows it along with them.
  Img_Back_UndoRedo->SetBounds(0, 0, 128, 69);
  // Same order as ToolTable. Only the top edge is set here, because the left edges depend on the
  // bar's width and come from OP_Body_Menu_TopResize.
  TBtn** const tools[8] = {&Btn_Menu_Undo,      &Btn_Menu_Redo,     &Btn_Menu_LongLeg, &Btn_Menu_Retouch,
                           &Btn_Menu_Thumbnail, &Btn_Menu_BGRemove, &Btn_Menu_Preview, &Btn_Menu_Order};
  for (int i = 0; i < 8; ++i) {
    *tools[i] = MakeBtn(this, OP_Body_Menu_Top, ToolTable[i].Name, eslTool, ToolWidth, ToolHeight, ToolTable[i].Caption);
    (*tools[i])->SetTop(1);
  }
  Btn_Menu_Preview->OnClick = [this](TComponent*) { Btn_Menu_PreviewClick(); };
  OP_Body_Menu_Top->OnResize = [this](TComponent*) { OP_Body_Menu_TopResize(); };

  OP_Bottom = MakePanel(this, Op_MainBody, "OP_Bottom", alBottom, 154, 0xF4F2F0);
  OP_Bottom_Menu = MakePanel(this, OP_Bottom, "OP_Bottom_Menu", alTop, 42, 0xF4F2F0);
  Btn_Page_Add = MakeBtn(this, OP_Bottom_Menu, "Btn_Page_Add", eslPage, 70, 30, "페이지 추가");
  Btn_Page_Del = MakeBtn(this, OP_Bottom_Menu, "Btn_Page_Del", eslPage, 70, 30, "페이지 삭제");
  Btn_Page_Copy = MakeBtn(this, OP_Bottom_Menu, "Btn_Page_Copy", eslPage, 70, 30, "페이지 복사");
  Btn_Page_Add->SetBounds(8, 6, 70, 30);
  Btn_Page_Del->SetBounds(82, 6, 70, 30);
  Btn_Page_Copy->SetBounds(156, 6, 70, 30);
  // The page editing buttons stay hidden until FormActivate turns on the edit mode.
  Btn_Page_Add->Hide();
  Btn_Page_Del->Hide();
  Btn_Page_Copy->Hide();
  Btn_Page_Prev = MakeBtn(this, OP_Bottom_Menu, "Btn_Page_Prev", eslPage, 30, 30, "◀");
  // This button, the page label and the next button keep the distances given here:
  // OP_Bottom_MenuResize reads them back from the controls and moves the three as one group.
  Btn_Page_Prev->SetBounds(300, 6, 30, 30);
  Lbl_Page_Info = MakeLabel(this, OP_Bottom_Menu, "Lbl_Page_Info", "...", 13, true, 0x3C3C3C);
  Lbl_Page_Info->SetColor(0xF4F2F0);
  Lbl_Page_Info->Alignment = taCenter;
  Lbl_Page_Info->SetBounds(334, 12, 80, 18);
  Btn_Page_Next = MakeBtn(this, OP_Bottom_Menu, "Btn_Page_Next", eslPage, 30, 30, "▶");
  Btn_Page_Next->SetBounds(418, 6, 30, 30);
  OP_Bottom_Menu->OnResize = [this](TComponent*) { OP_Bottom_MenuResize(); };
  Previews = Make<TObjPreviews>(this, OP_Bottom, "Previews");
  // 112 and the 42 of the page bar above it fill the 154 of OP_Bottom.
  Previews->SetHeight(112);
  Previews->SetAlign(alBottom);
  Previews->OffsetXY = 6;
  Previews->OffsetX = 12;
  Previews->ThumbRatio = 2;
  Previews->SetHeightMax(200);
  Previews->SetHeightMin(75);
  {
    using namespace VCL_ObjPreviews;
    // A starting set: FormActivate adds poPage_Move and takes poUI_CoverText out again.
    Previews->SetOptions(PvOption(poUI_CoverText) | PvOption(poLock_Cover) | PvOption(poLock_EndPage) |
                         PvOption(poPage_Ins) | PvOption(poPage_Swap));
  }

  OV_Body_Edit = Make<TControl>(this, Op_MainBody, "OV_Body_Edit");
  OV_Body_Edit->SetColor(0x808080);
  OV_Body_Edit->SetAlign(alClient);
  // The panel has two states, switched by SetLayerPanel: closed, showing just the vertical tab, or
  // open with the horizontal header and the layer list. Clicking the tab opens it and clicking the
  // header closes it.
  Pnl_Layer = Make<TPanel>(this, OV_Body_Edit, "Pnl_Layer");
  Pnl_Layer->SetBevelOuter(bvNone);
  Pnl_Layer->SetColor(0x3A3430);
  Pnl_Layer->SetWidth(140);
  Pnl_Layer->SetAlign(alRight);
  Img_Layer_V = MakePanel(this, Pnl_Layer, "Img_Layer_V", alLeft, 24, 0x3A3430);
  // The size repeats the one EditorLayerTab draws, 24 x 120, and the header's does so with 140 x
  // 28. A stored picture of another size would be passed over.
  Img_Layer_V->SetBackPicture(EditorSkin("Editor_Img_Layer_V", 24, 120, [] { return EditorLayerTab(true); }));
  Img_Layer_V->OnClick = [this](TComponent*) { SetLayerPanel(1); };
  Img_Layer_H = MakePanel(this, Pnl_Layer, "Img_Layer_H", alTop, 28, 0x3A3430);
  Img_Layer_H->SetBackPicture(EditorSkin("Editor_Img_Layer_H", 140, 28, [] { return EditorLayerTab(false); }));
  Img_Layer_H->OnClick = [this](TComponent*) { SetLayerPanel(0); };
  Img_Layer_H->Hide();
  ObjLayer = Make<TObjLayerList>(this, Pnl_Layer, "ObjLayer");
  ObjLayer->SetAlign(alClient);
  ObjLayer->Layer_Delete = true;
  ObjLayer->Layer_Move = true;
  ObjLayer->Hide();

  OV = Make<TObjViewer>(this, OV_Body_Edit, "OV");
  OV->SetColor(0x808080);
  OV->SetAlign(alClient);
  // In force until FormActivate sets it to 0.
  OV->DPIWarning = 50;
  OV->DocVerSave = dvVer_31;
  OV->FloatingBmp = true;
  OV->FloatingPiP = true;
  OV->FontHeightMax = 500;
  OV->PreviewDim = 150;
  OV->ProtectBKGnd = true;
  OV->SetRetouchVirtual(false);
  OV->SnapAngle = 15;
  OV->SnapMove = 1;
  OV->ShowPopUpMenu = true;
  OV->ShowShadow = true;
  OV->SoundEffect = true;
  OV->SetSyncAct(false);
  OV->XferImg = xiSwap;
  OV->SetZoomUI(zuTrace);
  OV->SetZoomStyle(zsZoomInFix);
  OV->FileName = "quillfen01.qfd";
  OV->OnImageStatus = [this](TComponent*, int32_t cnt, int32_t tot) { OVImageStatus(cnt, tot); };
  OV->OnSelect = [this](const VCL_ObjViewer::TSelectInfo& info) { OVSelect(info); };
  OV->OnDelete = [this](int32_t, int32_t, TPxAttr) { OVDelete(); };
  // Accepts whatever is dragged over the page; what to do with it is left to OVDragDrop when it is
  // dropped.
  OV->OnDragOver = [](TComponent*, TComponent*, int32_t, int32_t, TDragState, bool& accept) { accept = true; };
  OV->OnDragDrop = [this](TComponent* sender, TComponent* source, int32_t x, int32_t y) { OVDragDrop(sender, source, x, y); };
  // The layer's name is dropped here; the handler works with the source and target positions and
  // the two flags.
  ObjLayer->OnChange = [this](VCL_ObjLayerList::TLayerChg change, const VCL_ObjLayerList::TLayerName&, int32_t source,
                              int32_t target, bool lock, bool visible) {
    ObjLayerChange(change, source, target, lock, visible);
  };
  HTTP.XferStatus = [this](THTTP*, const THTTPProgressInfo& status) { HTTPXferStatus(status); };
  // The browser learns which files the document uses each time the viewer reports its list.
  OV->OnImageList = [this](const std::vector<std::string>& files) { BrowserAll->SetUsedFiles(files); };
  // Hides these two items each time the menu opens, so a later change to their visibility does not
  // last. A missing item is skipped.
  OV->OnPopUp = [this](TComponent*) {
    for (const char* name : {"PM_FitPage", "PM_PngEditor"})
      if (auto* item = dynamic_cast<TMenuItem*>(OV->FindComponent(name))) item->Visible = false;
  };
  // DragDropComp is created in FormActivate, hence the test. A drag without a picture passes an
  // empty bitmap. Items go by pointer, so they have to stay valid during the call.
  OnDragStarted = [this](const TDragInfo& info) {
    if (DragDropComp)
      DragDropComp->StartDrag(info.Source, info.Picture ? *info.Picture : TBitmap32(), &info.Items, info.Kind,
                              info.Value);
  };

  // Non-visual parts.
  DragDrop = new TDragDropImg(this);
  DragDrop->SetName("DragDrop");
  DragDrop->SetShowDragImage(true);
  // This timer, Timer_Refresh and Timer_SelfClose each fire once per enabling: the handler
  // switches its timer off before it acts, so a long action or one that handles messages is not
  // entered a second time by the same timer.
  Timer_Selected = new TTimer(this);
  Timer_Selected->SetInterval(100);
  Timer_Selected->SetEnabled(false);
  Timer_Selected->OnTimer = [this](TComponent*) {
    Timer_Selected->SetEnabled(false);
    // Message 1126 to the host: nothing in this program handles it.
    if (NotifyWindow) NotifyWindow->Perform(1126, 0, 0);
  };
  // Started by WindowStateChanged. The delay of 100 ms lets the window take its new size before
  // ZoomToFit measures it.
  Timer_Refresh = new TTimer(this);
  Timer_Refresh->SetInterval(100);
  Timer_Refresh->SetEnabled(false);
  Timer_Refresh->OnTimer = [this](TComponent*) {
    Timer_Refresh->SetEnabled(false);
    OV->ZoomToFit();
  };
  Skin_ShellTree = new TScrollBar_Skin(this);
  Skin_ShellTree->SetName("Skin_ShellTree");
  Skin_Memo = new TScrollBar_Skin(this);
  Skin_Memo->SetName("Skin_Memo");
  Timer_SelfClose = new TTimer(this);
  Timer_SelfClose->SetInterval(10);
  Timer_SelfClose->SetEnabled(false);
  // Closing from a timer lets the code that enabled it finish first, instead of closing the form
  // underneath it.
  Timer_SelfClose->OnTimer = [this](TComponent*) {
    Timer_SelfClose->SetEnabled(false);
    Close();
  };
  // Pairs each of the ten palettes with its own method. The pointers are copied here, so the
  // palettes have to be created before this line.
  const std::pair<TImgList*, void (TForm_Editor::*)()> sources[] = {
      {IL_02_Frame, &TForm_Editor::IL_02_FrameStartDrag},         {IL_04_Line, &TForm_Editor::IL_04_LineStartDrag},
      {IL_05_Symbol, &TForm_Editor::IL_05_SymbolStartDrag},       {IL_06_Shape, &TForm_Editor::IL_06_ShapeStartDrag},
      {IL_07_Layout, &TForm_Editor::IL_07_LayoutStartDrag},       {IL_08_Product, &TForm_Editor::IL_08_ProductStartDrag},
      {IL_09_Icon, &TForm_Editor::IL_09_IconStartDrag},           {IL_10_Infograph, &TForm_Editor::IL_10_InfographStartDrag},
      {IL_11_Vector, &TForm_Editor::IL_11_VectorStartDrag},       {IL_12_BackGround, &TForm_Editor::IL_12_BackGroundStartDrag}};
  for (const auto& source : sources) {
    auto start = source.second;  // clang 14 captures no structured bindings
    source.first->OnStartDrag = [this, start](TComponent*, TDragObject*&) { (this->*start)(); };
  }
  // Nine rows, since the frame palette has no picker. CreatePalette has already chosen the first
  // item by now, so that choice does not reach these handlers.
  const std::pair<TPickerList*, void (TForm_Editor::*)()> pickers[] = {
      {PL_Line_Thema, &TForm_Editor::PL_Line_ThemaChange},           {PL_Symbol_Thema, &TForm_Editor::PL_Symbol_ThemaChange},
      {PL_Shape_Thema, &TForm_Editor::PL_Shape_ThemaChange},         {PL_Layout_Thema, &TForm_Editor::PL_Layout_ThemaChange},
      {PL_Product_Thema, &TForm_Editor::PL_Product_ThemaChange},     {PL_Icon_Thema, &TForm_Editor::PL_Icon_ThemaChange},
      {PL_Infograph_Thema, &TForm_Editor::PL_Infograph_ThemaChange}, {PL_Vector_Thema, &TForm_Editor::PL_Vector_ThemaChange},
      {PL_BackGround_Thema, &TForm_Editor::PL_BackGround_ThemaChange}};
  for (const auto& row : pickers) {
    auto change = row.second;
    row.first->OnChange = [this, change](TComponent*, int32_t, const std::string&) { (this->*change)(); };
  }
  // Lays everything out once all the controls exist, so the sizes no longer depend on the order of
  // creation.
  AlignControls();
}

// Stacks the page from the top: folder panel, splitter, a narrow gap and the sort bar, with the
// transfer bar at the bottom and the thumbnails filling the rest. The browser is created last
// because it takes what the docked parts leave.
void TForm_Editor::CreatePhotoPage(TControl* page) {
  OP_User_Photo = MakePanel(this, page, "OP_User_Photo", alTop, 236, clWhite);
  Btn_Load_Local = MakeBtn(this, OP_User_Photo, "Btn_Load_Local", eslToggle, 221, 30, "내 컴퓨터", btToggle);
  Btn_Load_Local->SetAlign(alTop);
  Btn_Load_Local->OnClick = [this](TComponent*) { Btn_Load_LocalClick(); };
  NB_UserPhoto = Make<TNotebook>(this, OP_User_Photo, "NB_UserPhoto");
  NB_UserPhoto->SetColor(clWhite);
  NB_UserPhoto->SetAlign(alClient);
  // Only this page gets a control; the other two are added empty.
  TControl* local = NB_UserPhoto->AddPage("Local");
  NB_UserPhoto->AddPage("ZAva");
  NB_UserPhoto->AddPage("FaceBook");
  ShellTree = Make<TShellTree>(this, local, "ShellTree");
  ShellTree->SetAlign(alClient);
  ShellTree->opSortStyle = VCL_ShellTree::ssAlpha;
  // A folder picked in the tree goes to ShellTreeHistory, which turns it into a real path and
  // passes it to OnRequestDirectory; the function set there at the end of this method loads the
  // browser.
  ShellTree->OnHistory = [this](TComponent*) { ShellTreeHistory(ShellTree->GetSelectedPath()); };

  Split_Menu_Horz = Make<TSplitter>(this, page, "Split_Menu_Horz");
  Split_Menu_Horz->SetColor(0xE0DCD8);
  Split_Menu_Horz->SetHeight(4);
  Split_Menu_Horz->SetAlign(alTop);
  Split_Menu_Horz->SetCursor(crVSplit);
  Split_Menu_Horz->AutoSnap = false;
  Split_Menu_Horz->MinSize = 0;
  // There is a lower limit only: the folder panel cannot be made less than 100 high, and a smaller
  // size is refused.
  Split_Menu_Horz->OnCanResize = [](TComponent*, int32_t& newSize, bool& accept) { accept = newSize >= 100; };
  Op_LtMenu_Photo = MakePanel(this, page, "Op_LtMenu_Photo", alTop, 5, clWhite);
  Op_Photo_Middle_Hi = MakePanel(this, page, "Op_Photo_Middle_Hi", alTop, 34, 0xF4F2F0);
  Btn_Sort_By_Name = MakeBtn(this, Op_Photo_Middle_Hi, "Btn_Sort_By_Name", eslToggle, 100, 26, "이름순", btToggle);
  Btn_Sort_By_Name->SetBounds(8, 4, 100, 26);
  // Sorting by name starts as the active order. For the sort buttons index 2 means inactive, and 1
  // and 3 are the two directions of the active one; exactly one of the pair should be at 2.
  Btn_Sort_By_Name->SetAB_BtnInx(1);
  Btn_Sort_By_Date = MakeBtn(this, Op_Photo_Middle_Hi, "Btn_Sort_By_Date", eslToggle, 100, 26, "날짜순", btToggle);
  Btn_Sort_By_Date->SetBounds(112, 4, 100, 26);
  Btn_Sort_By_Date->SetAB_BtnInx(2);
  Btn_Sort_By_Name->OnClick = [this](TComponent*) { Btn_Sort_By_NameClick(); };
  Btn_Sort_By_Date->OnClick = [this](TComponent*) { Btn_Sort_By_DateClick(); };
  Op_Photo_Middle_Lo = MakePanel(this, page, "Op_Photo_Middle_Lo", alBottom, 44, 0xF4F2F0);
  Btn_Xfer = MakeBtn(this, Op_Photo_Middle_Lo, "Btn_Xfer", eslAction, 205, 34, "사진 자동 담기");
  Btn_Xfer->SetBounds(8, 5, 205, 34);
  Btn_Xfer->OnClick = [this](TComponent*) { Btn_XferBtnClick(); };
  Btn_Retouch_Dir = MakeBtn(this, Op_Photo_Middle_Lo, "Btn_Retouch_Dir", eslToggle, 20, 20, "", btToggle);
  Btn_Retouch_Dir->SetAB_BtnInx(3);
  Btn_Retouch_Dir->Hide();
  NB_Browser = Make<TNotebook>(this, page, "NB_Browser");
  NB_Browser->SetColor(clWhite);
  NB_Browser->SetAlign(alClient);
  TControl* browserPage = NB_Browser->AddPage("Local");
  NB_Browser->AddPage("Cloud");
  BrowserAll = Make<TPhoto_Browser>(this, browserPage, "BrowserAll");
  BrowserAll->SetAlign(alClient);
  BrowserAll->SetBrowserMode(bmImage);
  BrowserAll->FormatFilter = FormatBit(fmtJpg) | FormatBit(fmtBmp) | FormatBit(fmtPNG) | FormatBit(fmtGIF);
  BrowserAll->SetCacheActive(false);
  BrowserAll->SetMyDragDrop(true);
  BrowserAll->MyDragLen = 2;
  BrowserAll->SetThumbSize(80);
  // Every photo of the folder, not only order-named prints.
  BrowserAll->SetFilter_Size(xTypes_Photo::psAll);
  BrowserAll->SetFilter_Paper(xTypes_Photo::pDnCare);
  BrowserAll->SetSelectType(VCL_PhotoBrowser::st_Multi);
  BrowserAll->PopUpItems = VCL_PhotoBrowser::PopUpBit(VCL_PhotoBrowser::piSelect) |
                           VCL_PhotoBrowser::PopUpBit(VCL_PhotoBrowser::piUnselect) |
                           VCL_PhotoBrowser::PopUpBit(VCL_PhotoBrowser::piSelectAll) |
                           VCL_PhotoBrowser::PopUpBit(VCL_PhotoBrowser::piUnselectAll) |
                           VCL_PhotoBrowser::PopUpBit(VCL_PhotoBrowser::piRefresh);
  BrowserAll->OnStartDrag = [this](TComponent*, TDragObject*&) { BrowserAllStartDrag(); };
  BrowserAll->OnDragOver = [](TComponent*, TComponent*, int32_t, int32_t, TDragState, bool& accept) { accept = true; };
  // The hover preview is optional, so the hook is tested at each call and nothing happens while it
  // is unset.
  BrowserAll->OnHintPreview = [this](TComponent*, TPoint xy, bool show, const std::string& fileName) {
    if (OnHoverPreview) OnHoverPreview(xy, show, fileName);
  };
  // These two hooks keep the folder tree and the sort buttons apart from the browser: their
  // handlers call the hooks and never name BrowserAll.
  OnRequestDirectory = [this](const std::string& folder) { BrowserAll->RequestDirectory(folder); };
  OnSortBy = [this](int item, int order) {
    // Plain numbers become the browser's enumerators here. The sort buttons send items 0 and 5
    // with order 0 or 1, so these values have to follow any change to the enumerations.
    BrowserAll->SortBy(static_cast<VCL_PhotoBrowser::TSortItem>(item), static_cast<VCL_PhotoBrowser::TSortStyle>(order));
  };
}

TImgList* TForm_Editor::CreatePalette(TControl* page, const std::string& name, TPickerList** picker,
                                      const std::string& pickerName, const std::vector<std::string>& pickerItems) {
  // Without a picker field the page gets the list alone. With one, the header is docked first, so
  // that the list fills the space below it, and the new picker is stored through the pointer.
  if (picker) {
    TObjPanel* head = MakePanel(this, page, name + "_Head", alTop, 38, 0xF4F2F0);
    head->OnDraw = [](TComponent*, TBitmap32& back) {
      if (back.Width() > 0 && back.Height() > 0) FillRect32(&back, TRect{0, 0, back.Width(), 1}, 0xFF000000u);
    };
    auto* p = Make<TPickerList>(this, head, pickerName);
    // The pickers share one picture name, so the skin list holds a single entry for all of them.
    // The height of 84 is three frames of 28.
    p->SetBtnBmp(EditorSkin("Editor_PL_Thema", 205, 84, [] { return EditorPickerStrip(205, 28); }));
    TFont f = p->BtnFont();
    f.Name = "나눔바른고딕";
    f.Height = -13;
    f.Style = fsBold;
    f.Color = 0x3C3C3C;
    p->SetBtnFont(f);
    p->SetItemHeight(26);
    p->SetLeft(8);
    p->SetTop(5);
    p->SetItems(pickerItems);
    // The first theme is chosen at once, so pickerItems should hold at least one entry whenever a
    // picker is asked for.
    p->SetItemIndex(0);
    *picker = p;
  }
  auto* list = Make<TImgList>(this, page, name);
  list->SetAlign(alClient);
  list->SetilColor(clWhite);
  list->SetilItemTShow(false);
  // Left titles are switched on for the frame palette alone, recognised by its name; renaming that
  // palette would turn them off.
  list->SetilTitleLShow(name == "IL_02_Frame");
  return list;
}

void TForm_Editor::Resize() {
  TForm::Resize();
  // SetBounds in the constructor can cause a resize before CreateLayout has run; the pointer test
  // skips the layout until the bar exists.
  if (OP_Body_Menu_Top) AlignControls();
}

// ---- activation ---------------------------------------------------------------------

void TForm_Editor::FormActivate() {
  if (!FirstActivate) return;
  // Cleared before the work starts, because ProcessMessages below can deliver another activation
  // while this one is still running.
  FirstActivate = false;
  Log("[App] Editor Activate");

  // Edit mode.
  Btn_Menu_07_Layout->Show();
  Btn_Menu_12_BackGround->Show();
  // The last shown tab has moved from index 10 to index 11, so the tab height and the place of the
  // help button are worked out again.
  Op_Menu_00_BaseResize();
  Btn_Page_Add->Show();
  Btn_Page_Copy->Show();
  Btn_Page_Del->Show();
  Previews->SetOptions(Previews->Options() | VCL_ObjPreviews::PvOption(VCL_ObjPreviews::poPage_Move));
  PL_BackGround_Thema->SetEnabled(false);

  MsgBoxOwner = this;
  ApplyLanguage(4);

  Previews->SetPageTexts("커버", "내지");
  Previews->SetOptions(Previews->Options() & ~VCL_ObjPreviews::PvOption(VCL_ObjPreviews::poUI_CoverText));

  // Photo source panel.
  NB_Browser->SetActivePage("Local");
  NB_UserPhoto->SetActivePage("Local");
  Btn_Load_Local->Hide();
  Btn_Load_Local->SetAB_BtnInx(3);
  Op_LtMenu_Photo->SetHeight(5);
  NB_Property->SetActivePage("Obj_Menu_01_Photo");
  HideWindowButtons();

  ShellTree->SetFolderImages(1);
  // A tree that cannot set its root is only logged, and the activation goes on; the rest of the
  // editor does not depend on it.
  try {
    ShellTree->SetRoot("rsDrives");
  } catch (const std::exception& e) {
    Log(std::string("[Err] ShellTree root: ") + e.what());
  }
  ShellTree->StartHistory();

  Skin_ShellTree->SetUIStyle(sbuRect);
  Skin_Memo->SetUIStyle(sbuRect);
  BrowserAll->SetUIScrollBar(sbuRect);
  for (TImgList* list : {IL_02_Frame, IL_04_Line, IL_05_Symbol, IL_06_Shape, IL_07_Layout, IL_08_Product, IL_09_Icon,
                         IL_10_Infograph, IL_11_Vector, IL_12_BackGround})
    list->SetUIScrollBar(sbuRect);
  Previews->ScrollBar()->SetUIStyle(sbuRect);

  // Ends the reduced JPEG decoding that the constructor switched on, before any document is
  // opened.
  JpegScaleOff();
  OV->ShowPropBtn = false;
  // The view shows the correction the output applies, not the tone table.
  OV->SetRetouchVirtual(false);
  OV->DPIWarning = 0;

  SetLayerPanel(0);
  // The object panel's colour grids start at no colour; the outline width may go to 0.
  for (const char* name : {"CP_Prop_Obj_Color", "CP_Prop_Obj_OutLine_Color"})
    if (auto* grid = dynamic_cast<TColorRectPicker*>(FindComponent(name))) grid->SetColorSelected(TColorRectPicker::NoColor);
  if (auto* spin = dynamic_cast<TSpinNum*>(FindComponent("SN_Prop_Obj_Outline_Width"))) spin->SetMin(0);

  // From here on drags can reach the page. The target is OV, and the destructor takes it back
  // before OV is freed.
  DragDrop->EnableDragImage(this);
  DragDrop->SetTargetControl(OV);

  DragDropComp = new TDragDrop_Comp(this);
  DragDropComp->OnDebug = [](const std::string&) {};
  DragDropComp->OnDragOver = [](pDragDrop_Info, TControl*, TPoint, bool&) {};
  // A drop may come without drag information; the source control is then passed on as null, so
  // DragDropCompDrop has to accept that.
  DragDropComp->OnDrop = [this](pDragDrop_Info info, TControl* target, TPoint xy) {
    DragDropCompDrop(target, info ? info->Source.Control : nullptr, xy);
  };
  DragDrop->OnDropFile = [this](TPoint point, const std::vector<std::string>& files, const std::string&, int32_t) {
    DragDropDropFile(files, point);
  };

  // The state handler is called directly after maximising, so the timer that fits the page to the
  // window is sure to start.
  if (SystemEnv().WebParam.WindowStyle == 0) {
    SetWindowState(wsMaximized);
    WindowStateChanged(wsMaximized);
  }
  BringEditorToFront(this);
  // Lets the window appear before the slow loading below. Pending events run inside this call,
  // which is why FirstActivate is already false.
  Application.ProcessMessages();

  TProgressOSX::StepProgress(ActivationProgress, 40, "");
  Log("[App] Editor Started");

  // An address that is no URL is logged but does not stop the activation. The index is loaded only
  // when there is a list object to receive it.
  if (!IsUrl(Server_Info.URL_Resources)) Log("[Err] Get URL_Resource " + Server_Info.URL_Resources);
  if (ResourceLists) LoadResourceIndex(Server_Info.URL_Resources, *ResourceLists);

  // The matching call with 0 follows once the palettes and templates are filled; a new early
  // return between the two would leave the window busy.
  SetBusyMode(this, 1, false);

  Log("[Res] Font Init");
  {
    std::vector<std::string> names;
    // Collects the names of the embedded fonts and reports how many files could not be written.
    // Failures give one message in all: with three failures it names the first file and counts 2
    // more.
    const TFontWriteFailure fonts = InstallEmbeddedFonts(3, PathWSs.Font, names, nullptr);
    if (fonts.Count > 0) {
      // Told once: the faces that are there stay usable.
      Log("[Err] Font Init: " + std::to_string(fonts.Count) + " not written, first " + fonts.File);
      MessageBox(this,
                 "글꼴 파일을 저장하지 못했습니다.\n" + fonts.File +
                     (fonts.Count > 1 ? " 외 " + std::to_string(fonts.Count - 1) + "개" : std::string()) + "\n" +
                     SaveErrorText(fonts.Error),
                 "오류", MB_OK | MB_ICONERROR);
    }
    // Adds the installed fonts to the same list, so the loop below filters both sources in one
    // pass.
    AddInstalledFontNames(names);
    // The box's own item ("나눔바른고딕") is in the list too: each face once.
    for (const std::string& name : names) {
      // Names are compared without outer spaces and without regard to case, Unicode letters
      // included, so "Arial" and " arial" count as one face. The combo box is read again for each
      // name, so doubles within the list are caught as well; the name is added in its original
      // spelling.
      const QString key = QString::fromStdString(name).trimmed().toCaseFolded();
      const auto& items = CB_Prop_Txt_Font->Items();
      if (std::none_of(items.begin(), items.end(), [&](const std::string& item) {
            return QString::fromStdString(item).trimmed().toCaseFolded() == key;
          }))
        CB_Prop_Txt_Font->AddItem(name);
    }
  }
  TProgressOSX::StepProgress(ActivationProgress, 45, "폰트 초기화...");

  // Comes after the fonts, so text drawn for the palettes can use the faces just installed.
  FillPalettes();
  FillTemplates();

  SetBusyMode(this, 0, false);
  Log("[Res] Done");
  Application.ProcessMessages();
  TProgressOSX::StepProgress(ActivationProgress, 98, "");

  // The empty document comes last, when fonts, palettes and templates are in place.
  OV->NewDocument(true);
  OV->Redraw(1);
}

void TForm_Editor::FillTemplates() {
  Log("[Res] Template Init");
  // Old tags are removed before the template text is loaded into the shared template page, and the
  // page is repaired before anything reads its objects.
  ClearObjTags(*PxObjTplPage);
  LoadTemplateText(1, 3, static_cast<TUnit>(PxView.PageDim.Unit), "OBJ");
  RepairPage(*PxObjTplPage);
  TemplateTags.clear();
  // Lists the tags while the page still holds all its objects; the cut below lowers ObjCount
  // alone. A page of 60 objects is cut to 44, one of 30 keeps its 30.
  ListObjTags(*PxObjTplPage, TemplateTags);
  TProgressOSX::StepProgress(ActivationProgress, 95, "템플릿 초기화...");
  if (PxObjTplPage->ObjCount > 0) SetLetterShape(PxObjTplPage->Objs[0].Attr, PxObjTplPage->Objs[0].Poly);
  // Only the frames and shapes go to the palette; the count never grows.
  if (PxObjTplPage->ObjCount >= 44) PxObjTplPage->ObjCount = 44;
  IL_02_Frame->ilRootID.clear();
  // Grey outlines on white; the text colour writes only the names of the ID
  // photos, which lie beyond the 44 objects kept.
  FillClipList(*IL_02_Frame, *PxObjTplPage, TemplateTags.empty() ? std::string() : TemplateTags.front(), 1, true,
               clBlack, 0x808080, 0x808080, 0xFFFFFF);
}

// ---- operations shared by the editor units -------------------------------------------------

void TForm_Editor::HideWindowButtons() {
  Btn_Win_Minimize->Hide();
  Btn_Win_Maximize->Hide();
  Btn_Win_Close->Hide();
}

void TForm_Editor::ShowInfo(const std::string& caption, const std::string& text) {
  MessageBox(ParentFormOrSelf(this), text, caption, MB_OK | MB_ICONINFORMATION);
}

bool TForm_Editor::AskYesNo(const std::string& caption, const std::string& text) {
  // Yes alone gives true; any other result of the box counts as no.
  return MessageBox(ParentFormOrSelf(this), text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TForm_Editor::SelectMenuButton(int n) {
  // Puts all twelve tabs back and then marks tab n. A number outside 1 to 12 just clears the marks
  // and leaves the notebook's Tag alone, which is what the preview button uses with 0. The help
  // button is left out.
  for (int i = 0; i < 12; ++i) MenuButtons[static_cast<size_t>(i)]->SetAB_BtnInx(1);
  if (n >= 1 && n <= 12) {
    MenuButtons[static_cast<size_t>(n - 1)]->SetAB_BtnInx(3);
    NB_Property->Tag = n - 1;
  }
}

void TForm_Editor::SetLayerPanel(int mode) {
  // Mode 0 closes the panel to the width of its tab and mode 1 opens it to 140; another value
  // changes nothing but still lays out again. That layout at the end gives the viewer the space
  // set free, 140 - 24 = 116 pixels on closing.
  if (mode == 0) {
    Img_Layer_V->Show();
    Img_Layer_H->Hide();
    ObjLayer->Hide();
    Pnl_Layer->SetWidth(Img_Layer_V->Width());
  } else if (mode == 1) {
    Img_Layer_V->Hide();
    Img_Layer_H->Show();
    ObjLayer->Show();
    Pnl_Layer->SetWidth(140);
  }
  OV_Body_Edit->AlignControls();
}

std::string TForm_Editor::PercentCaption(const std::string& prefix, int32_t max, int32_t position) {
  // A maximum of 0 gives an empty caption instead of a division by zero. Signs are dropped and the
  // percentage is cut, not rounded: 2 of 3 shows 66%. A position beyond the maximum shows more
  // than 100%.
  if (max == 0) return {};
  const double ratio = std::fabs(static_cast<double>(position)) / std::fabs(static_cast<double>(max));
  return prefix + " " + std::to_string(static_cast<int64_t>(std::trunc(ratio * 100))) + "%";
}

void TForm_Editor::SetPercentCaption(TProgressOSX* bar, const std::string& prefix, int32_t max, int32_t position) {
  // Without a bar the call does nothing, so callers need no test of their own.
  if (bar) bar->SetCaption(PercentCaption(prefix, max, position));
}

void TForm_Editor::ApplyLanguage(uint8_t index) {
  LanguageIndex = index;
  // Emptied first, so a second call replaces the captions instead of doubling them. The list gets
  // each caption even when the viewer has no such menu item yet.
  PopupMenuCaptions.clear();
  for (const auto& row : PopupCaptions) {
    PopupMenuCaptions.emplace_back(row.Name, LangTextUtf8(row.Text));
    if (auto* item = dynamic_cast<TMenuItem*>(OV->FindComponent(row.Name))) item->Caption = PopupMenuCaptions.back().second;
  }
  BrowserAll->ApplyLanguage();
  OV->Redraw(0);
}

void TForm_Editor::MenuButtonClick(int n) {
  // Anything but the twelve tabs is ignored, so the table is never read outside its tab rows and
  // the help row's page of -1 never reaches the notebook.
  if (n < 1 || n > 12) return;
  const TMenuRow& row = MenuTable[n - 1];
  NB_Property->SetPageIndex(row.Page);
  NB_Property->Tag = row.Tag;
  // Writes n - 1 into the Tag again, the same value as row.Tag for the twelve tabs. The two have
  // to stay equal, because this later write wins.
  SelectMenuButton(n);
  switch (n) {
    case 3:
      // The selection is cleared before InxObj is read two steps on, so the font name goes to the
      // viewer's state without a selection and not to the object selected before the click.
      OV->ClearSelection();
      ResetTextMemo();
      CB_Prop_Txt_Font->SetText("나눔바른고딕");
      OV->SetTextFontName(OV->InxObj, "나눔바른고딕");
      Ed_Txt_Height->SetText("25");
      break;
    case 7:
    case 12:
      // The layout and background palettes depend on the kind of page, so their themes are matched
      // to the current page on opening.
      SyncThemesToPageKind(OV->GetCurPage());
      break;
    default:
      break;
  }
}

// ---- photo source panel ---------------------------------------------------------------------

void TForm_Editor::Btn_Load_LocalClick() {
  Btn_Load_Local->SetAB_BtnInx(3);
  NB_UserPhoto->SetActivePage("Local");
  NB_Browser->SetActivePage("Local");
  Op_Photo_Middle_Hi->Show();
}

void TForm_Editor::ShellTreeHistory(const std::string& folder) {
  std::string path = folder;
  // The tree can report special folders by their shown name, Korean or English; these become real
  // paths before the test below, which a bare name would normally fail.
  if (strcasecmp(path.c_str(), "바탕 화면") == 0 || strcasecmp(path.c_str(), "Desktop") == 0) path = DesktopFolder();
  else if (strcasecmp(path.c_str(), "내 문서") == 0 || strcasecmp(path.c_str(), "My Documents") == 0)
    path = DocumentsFolder();
  std::error_code ec;
  // Entries that are no folder are dropped silently. The error code version of is_directory does
  // not throw on a path that cannot be read, so such a path counts as no folder.
  if (path.empty() || !std::filesystem::is_directory(path, ec)) return;
  RequestedFolder = path;
  if (OnRequestDirectory) OnRequestDirectory(path);
}

void TForm_Editor::Btn_Sort_By_NameClick() {
  int state = Btn_Sort_By_Name->AB_BtnInx();
  // State 2 means that the date order was active: this click takes over with state 1 and sends
  // order 0. If sorting by name is already active, the button's own state decides: 3 sends order
  // 1, otherwise 0.
  if (state == 2) {
    Btn_Sort_By_Name->SetAB_BtnInx(1);
    Btn_Sort_By_Date->SetAB_BtnInx(2);
    // Shows the new button states before the sorting starts; the state is kept in a local
    // variable, so events handled here do not change this click's order.
    Application.ProcessMessages();
    state = 1;
  }
  if (OnSortBy) OnSortBy(0, state == 3 ? 1 : 0);
}

void TForm_Editor::Btn_Sort_By_DateClick() {
  int state = Btn_Sort_By_Date->AB_BtnInx();
  // Mirrors the name button but takes over with state 3, so a first click on date sends order 1,
  // where a first click on name sends 0.
  if (state == 2) {
    Btn_Sort_By_Date->SetAB_BtnInx(3);
    Btn_Sort_By_Name->SetAB_BtnInx(2);
    Application.ProcessMessages();
    state = 3;
  }
  if (OnSortBy) OnSortBy(5, state == 3 ? 1 : 0);
}

void TForm_Editor::Btn_Menu_PreviewClick() {
  // Clears the mark on the menu tabs. The preview button then looks pressed for as long as
  // ShowFullPreview runs and is put back when it returns.
  SelectMenuButton(0);
  Btn_Menu_Preview->SetAB_BtnInx(3);
  if (ShowFullPreview) ShowFullPreview();
  Btn_Menu_Preview->SetAB_BtnInx(0);
}

void TForm_Editor::OVImageStatus(int32_t imgCnt, int32_t imgTot) {
  // Pads to two digits: 5 pictures of 12 show as "05", "12" and "07" still needed, while 100 stays
  // as it is.
  const auto two = [](int32_t v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
  };
  Lbl_ImgCnt->SetCaption(two(imgCnt));
  Lbl_ImgTot->SetCaption(two(imgTot));
  Lbl_ImgNeed->SetCaption(two(imgTot - imgCnt));
}

// ---- sizing ------------------------------------------------------------------------------------

void TForm_Editor::OP_Body_Menu_TopResize() {
  TBtn* order[8] = {Btn_Menu_Undo, Btn_Menu_Redo, Btn_Menu_LongLeg, Btn_Menu_Retouch,
                    Btn_Menu_Thumbnail, Btn_Menu_BGRemove, Btn_Menu_Preview, Btn_Menu_Order};
  // The tools keep their width while the title has its room beside them; a
  // narrower bar narrows them (a small screen) rather than pushing the first
  // ones and the title out of view.
  const int32_t barWidth = OP_Body_Menu_Top->Width();
  int32_t s = ToolWidth - 2;
  // Full size needs a bar of 512 + 180 = 692. At 600 the step becomes (600 - 180) / 8 = 52, so
  // tools are 54 wide; at 500 the division gives 40 and the minimum of 48 holds, leaving the title
  // less than its room.
  if (barWidth - 8 * s < TitleRoom) s = std::max(ToolMinWidth - 2, (barWidth - TitleRoom) / 8);
  // The first tool stands for all eight, so the pictures are made again only when the width
  // changes. Reduced ones are painted directly: going through EditorButtonSkin would record the
  // small size under the button's name.
  if (order[0]->Width() != s + 2)
    for (int i = 0; i < 8; ++i)
      order[i]->SetAB_Bitmap(s + 2 == ToolWidth
                                 ? EditorButtonSkin(ToolTable[i].Name, eslTool, ToolWidth, ToolHeight, ToolTable[i].Caption)
                                 : EditorButtonStrip(eslTool, s + 2, ToolHeight, ToolTable[i].Caption,
                                                     EditorGlyphOfButton(ToolTable[i].Name)));
  // The tools end at the right edge; at a bar width of 600 and a step of 52 they begin at 600 -
  // 416 = 184.
  const int32_t x = barWidth - 8 * s;
  Img_Back_UndoRedo->SetBounds(x, 0, 2 * s, Img_Back_UndoRedo->Height());
  for (int i = 0; i < 8; ++i) order[i]->SetLeft(x + i * s);
  // The price labels end where the tools begin.
  Lbl_Price_Sum->SetWidth(std::clamp(x - 4 - Lbl_Price_Sum->Left(), 0, 120));
  Lbl_Price_Info->SetWidth(std::clamp(x - 4 - Lbl_Price_Info->Left(), 0, 220));
  // Uses the undo button's new position, so it has to follow the loop. The caption is fitted after
  // that, because FitLabelText needs the new width.
  Lbl_AlbumTitle->SetWidth(std::max(0, Btn_Menu_Undo->Left() - Lbl_AlbumTitle->Left()));
  Lbl_AlbumTitle->SetCaption(FitLabelText(Lbl_AlbumTitle->Font, Lbl_AlbumTitle->Width(),
                                          Server_Info.QFD.ProductName + "/" + Server_Info.QFD.DesignName));
}

void TForm_Editor::OP_Bottom_MenuResize() {
  // Centres the previous button, page label and next button between the copy button and a strip on
  // the right as wide as a menu tab. With the starting positions c = 226 and w = 148, so a bar of
  // 876 gives (876 - 70 - 226 - 148) / 2 + 226 = 442.
  const int32_t c = Btn_Page_Copy->Left() + Btn_Page_Copy->Width();
  const int32_t w = Btn_Page_Next->Left() + Btn_Page_Next->Width() - Btn_Page_Prev->Left();
  // Both distances are read before anything moves; read after the first SetLeft they would be
  // wrong.
  const int32_t labelOfs = Lbl_Page_Info->Left() - Btn_Page_Prev->Left();
  const int32_t nextOfs = Btn_Page_Next->Left() - Btn_Page_Prev->Left();
  const double pos = (OP_Bottom_Menu->Width() - Btn_Menu_03_Text->Width() - c - w) / 2.0 + c;
  const int32_t left = static_cast<int32_t>(std::nearbyint(pos));
  Btn_Page_Prev->SetLeft(left);
  Lbl_Page_Info->SetLeft(left + labelOfs);
  Btn_Page_Next->SetLeft(left + nextOfs);
}

void TForm_Editor::Op_Menu_00_BaseResize() {
  // The tabs keep their height while the help button still fits below them;
  // a shorter panel (a small screen) gives each the same smaller height.
  int32_t rows = 0;
  // Takes the last shown tab's index plus 1, not the number of shown tabs, because a hidden tab in
  // between still keeps its place.
  for (int i = 0; i < 12; ++i)
    if (MenuButtons[static_cast<size_t>(i)]->Visible()) rows = i + 1;
  // A height of 700 leaves 700 - 22 - 3 = 675. Twelve tabs of 69 need 828, so each becomes 675 /
  // 12 = 56 high. At 400 the division gives 31 and the minimum of 40 applies.
  const int32_t room = Op_Menu_00_Base->Height() - Btn_Menu_13_Help->Height() - 3;
  int32_t tab = MenuTabHeight;
  if (rows > 0 && rows * tab > room) tab = std::max(MenuTabMinHeight, room / rows);
  // Pictures and positions change together, and only when the height does. As in the top bar,
  // reduced pictures are painted without being recorded.
  if (MenuButtons[0]->Height() != tab)
    for (int i = 0; i < 12; ++i) {
      TBtn* b = MenuButtons[static_cast<size_t>(i)];
      b->SetAB_Bitmap(tab == MenuTabHeight
                          ? EditorButtonSkin(MenuTable[i].Name, eslMenu, 70, MenuTabHeight, MenuTable[i].Caption)
                          : EditorButtonStrip(eslMenu, 70, tab, MenuTable[i].Caption, EditorGlyphOfButton(MenuTable[i].Name)));
      b->SetBounds(0, i * tab, 70, tab);
    }
  // Near the bottom, but never over a shown tab's caption: on a short panel
  // it goes just below the last shown tab.
  int32_t below = 0;
  for (int i = 0; i < 12; ++i)
    if (MenuButtons[static_cast<size_t>(i)]->Visible())
      below = std::max(below, MenuButtons[static_cast<size_t>(i)]->Top() + MenuButtons[static_cast<size_t>(i)]->Height());
  // With a height of 700 and tabs of 56 the tabs end at 672, so the button goes to 675 and not to
  // 668, where it would cover the last caption. On a taller panel it keeps 10 pixels from the
  // bottom.
  Btn_Menu_13_Help->SetTop(std::max(Op_Menu_00_Base->Height() - Btn_Menu_13_Help->Height() - 10, below + 3));
}

void TForm_Editor::WindowStateChanged(TWindowState state) {
  // Just starts the delayed fit; Timer_Refresh does the zooming. Other window states leave the
  // zoom as it is.
  if (state == wsMaximized) Timer_Refresh->SetEnabled(true);
}

void TForm_Editor::FormCloseQuery(bool& canClose) {
  // Sets the answer in both directions, so a value that canClose had before the question does not
  // matter.
  canClose = AskYesNo("정보", "편집기를 종료하시겠습니까?");
}
