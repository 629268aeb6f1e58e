// The controls of the property panels: the object panel above the frame
// palette (page 1), the text panel (page 2) and the picture panel's bars and
// angle box (page 12), each bound to its handler in panels.cpp.
#include "app/editor/window.h"

#include "app/editor/skins.h"
#include "controls/btn.h"
#include "controls/color_rect_picker.h"
#include "controls/flat_combo_box.h"
#include "controls/obj_panel.h"
#include "controls/picker_color.h"
#include "controls/spin_num.h"
#include "controls/trace_bar.h"
#include "editor/obj_viewer.h"
#include "foundation/text_routines.h"
#include "platform/application.h"
#include "platform/edit.h"
#include "platform/memo.h"
#include "platform/notebook.h"
#include "platform/std_controls.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPlainTextEdit>

namespace {

// The captions are opaque labels, so they must be painted in the same colour as the panel behind
// them.
constexpr TColor PanelFace = clWhite, CaptionColor = 0x505050;

// Creates a control with its owner and parent given separately: the form owns the controls, while
// a page or panel shows them. Coordinates are relative to the parent.
template <class T>
T* Make(TComponent* owner, TControl* parent, const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h) {
  auto* c = new T(owner);
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(x, y, w, h);
  return c;
}

TBtn* Button(TComponent* owner, TControl* parent, const std::string& name, const std::string& caption, int32_t x,
             int32_t y, int32_t w, int32_t h, TBtnType type = btButton, TEditorSkinLook look = eslToggle) {
  auto* b = new TBtn(owner);
  b->SetName(name);
  b->SetParent(parent);
  b->SetAB_BtnType(type);
  // The strip is drawn for exactly this width and height, with the caption in it, so a button
  // resized later needs a new strip as well as new bounds.
  b->SetAB_Bitmap(EditorButtonStrip(look, w, h, caption));
  b->SetFocusRect(false);
  b->SetBounds(x, y, w, h);
  return b;
}

void PanelCaption(TComponent* owner, TControl* parent, const std::string& text, int32_t x, int32_t y, int32_t w = 120) {
  auto* l = Make<TLabel>(owner, parent, "", x, y, w, 16);
  // Without this the label could shrink to its text and ignore the width passed in.
  l->AutoSize = false;
  l->Transparent = false;
  l->SetColor(PanelFace);
  TFont f;
  f.Name = "나눔바른고딕";
  // A negative height asks for the height of the characters themselves, the Windows convention for
  // fonts, and not of the whole line cell.
  f.Height = -12;
  f.Color = CaptionColor;
  l->SetFont(f);
  l->SetCaption(text);
}

TFont BoxFont() {
  TFont f;
  f.Name = "나눔바른고딕";
  f.Height = -12;
  return f;
}

// Builds a bar whose limits and snap step are set before its value, so the value is judged against
// the right range. No width is passed: the bar keeps its own size. Handlers are attached later by
// the caller, so the starting value triggers none.
TTraceBarEx* Bar(TComponent* owner, TControl* parent, const std::string& name, int32_t y, int32_t min, int32_t max,
                 int32_t value, int32_t snap) {
  auto* t = new TTraceBarEx(owner);
  t->SetName(name);
  t->SetParent(parent);
  t->SetLeft(10);
  t->SetTop(y);
  t->SetMin(min);
  t->SetMax(max);
  t->SetValueSnap(snap);
  t->SetValue(value);
  return t;
}

// Presses on the memo's text area count as clicks into the memo.
class TMemoClickFilter final : public QObject {
public:
  explicit TMemoClickFilter(std::function<void()> click) : FClick(std::move(click)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) FClick();
    // False lets the press go on to the memo, which still places its cursor.
    return false;
  }

private:
  std::function<void()> FClick;
};

// A press anywhere but in the memo (buttons that take no focus, pop-ups, the
// page) begins the next action: the typing before it is finished first.
class TMemoLeaveFilter final : public QObject {
public:
  TMemoLeaveFilter(QWidget* memo, std::function<void()> leave) : FMemo(memo), FLeave(std::move(leave)) {}
  bool eventFilter(QObject* target, QEvent* e) override {
    // This filter is installed on the application and sees the events of all its widgets, so the
    // cheap test of the type comes first.
    const QEvent::Type t = e->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick && t != QEvent::TouchBegin &&
        t != QEvent::TabletPress)
      return false;
    auto* w = qobject_cast<QWidget*>(target);
    // The memo's text area and scroll bars are its descendants, so presses there don't end the
    // typing. Targets that aren't widgets are skipped by the null check, since the cast gives null
    // for them.
    if (w && w != FMemo && !FMemo->isAncestorOf(w)) FLeave();
    // The press is passed on after the typing is finished, so the undo step for the typing comes
    // before whatever the pressed control does.
    return false;
  }

private:
  QWidget* FMemo;
  std::function<void()> FLeave;
};

}  // namespace

// Creates the controls of three notebook pages, gives them starting values and only then binds
// their handlers, so that setting up doesn't write to the page editor. The notebook, the
// background buttons and the photo tool buttons must exist already, as they are used without a
// check.
void TForm_Editor::CreatePropertyPanels() {
  // ---- object panel: outline and fill above the frame palette.
  {
    TControl* page = NB_Property->Page(1);
    auto* panel = new TObjPanel(this);
    panel->SetName("OP_Prop_Object");
    panel->SetParent(page);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(PanelFace);
    panel->SetHeight(168);
    panel->SetAlign(alTop);
    Btn_Prop_Obj_OutLine = Button(this, panel, "Btn_Prop_Obj_OutLine", "외곽선", 10, 8, 64, 24, btToggle);
    SN_Prop_Obj_Outline_Width = Make<TSpinNum>(this, panel, "SN_Prop_Obj_Outline_Width", 82, 12, 45, 17);
    SN_Prop_Obj_Outline_Width->SetMin(1);
    SN_Prop_Obj_Outline_Width->SetMax(100);
    // The outline width runs from 1 to 100 in steps of 0.1, which is why its handler takes a
    // double.
    SN_Prop_Obj_Outline_Width->SetDelta(0.1);
    SN_Prop_Obj_Outline_Width->SetValue(1);
    Btn_Prop_Obj_OutLine_Color = Button(this, panel, "Btn_Prop_Obj_OutLine_Color", "색상 선택", 140, 8, 70, 24);
    CP_Prop_Obj_OutLine_Color = Make<TColorRectPicker>(this, panel, "CP_Prop_Obj_OutLine_Color", 10, 38, 196, 40);
    PanelCaption(this, panel, "채우기", 12, 96);
    Btn_Prop_Obj_Color = Button(this, panel, "Btn_Prop_Obj_Color", "색상 선택", 140, 92, 70, 24);
    CP_Prop_Obj_Color = Make<TColorRectPicker>(this, panel, "CP_Prop_Obj_Color", 10, 122, 196, 40);
    for (TColorRectPicker* grid : {CP_Prop_Obj_OutLine_Color, CP_Prop_Obj_Color}) {
      grid->SetColorCount(15);
      grid->SetColorTotal(40);
      grid->SetBackGround(PanelFace);
      // No colour is marked until a selection fills the panel.
      grid->SetColorSelected(TColorRectPicker::NoColor);
    }
    // Each finished change of the panels is one undo step.
    Btn_Prop_Obj_OutLine->OnClick = [this](TComponent*) {
      Btn_Prop_Obj_OutLineClick();
      OV->PushUndo();
    };
    // The handlers called here change the object but push no undo step themselves, so the push is
    // added after the call.
    SN_Prop_Obj_Outline_Width->OnChange = [this](int32_t, double v) {
      SN_Prop_Obj_Outline_WidthChange(v);
      OV->PushUndo();
    };
    CP_Prop_Obj_OutLine_Color->OnColorSelect = [this](TComponent*, TColor c) {
      CP_Prop_Obj_OutLine_ColorSelect(c);
      OV->PushUndo();
    };
    CP_Prop_Obj_Color->OnColorSelect = [this](TComponent*, TColor c) {
      CP_Prop_Obj_ColorSelect(c);
      OV->PushUndo();
    };
    Btn_Prop_Obj_OutLine_Color->OnClick = [this](TComponent*) { Btn_Prop_Obj_OutLine_ColorClick(); };
    Btn_Prop_Obj_Color->OnClick = [this](TComponent*) { Btn_Prop_Obj_ColorClick(); };
  }

  // ---- text panel.
  {
    TControl* page = NB_Property->Page(2);
    PanelCaption(this, page, "텍스트 입력", 12, 10);
    Memo_Prop_Txt_Text = Make<TMemo>(this, page, "Memo_Prop_Txt_Text", 10, 30, 200, 96);
    Memo_Prop_Txt_Text->SetFont(BoxFont());
    Memo_Prop_Txt_Text->SetColor(0xF7F5F3);
    Memo_Prop_Txt_Text->SetScrollBars(ssVertical);
    // The same placeholder that ResetTextMemo puts back and Memo_Prop_Txt_TextClick looks for. A
    // new wording has to be changed in all three places, or a click no longer clears it.
    Memo_Prop_Txt_Text->SetLines({"글자를 입력하세요"});
    Btn_Text_Add = Button(this, page, "Btn_Text_Add", "텍스트 추가", 10, 132, 200, 30, btButton, eslAction);
    PanelCaption(this, page, "글꼴", 12, 172);
    CB_Prop_Txt_Font = Make<TFlatComboBox>(this, page, "CB_Prop_Txt_Font", 10, 190, 200, 22);
    CB_Prop_Txt_Font->SetFont(BoxFont());
    CB_Prop_Txt_Font->AddItem("나눔바른고딕");
    CB_Prop_Txt_Font->SetText("나눔바른고딕");
    PanelCaption(this, page, "크기 / 색상", 12, 220);
    Ed_Txt_Height = Make<TEdit>(this, page, "Ed_Txt_Height", 10, 238, 44, 22);
    Ed_Txt_Height->SetFont(BoxFont());
    // Three digits are enough for the largest size of 500; ApplyTextHeight refuses 501 to 999.
    Ed_Txt_Height->SetMaxLength(3);
    Ed_Txt_Height->SetText("25");
    Btn_FontSize_Smaller = Button(this, page, "Btn_FontSize_Smaller", "−", 58, 238, 26, 22);
    Btn_FontSize_Larger = Button(this, page, "Btn_FontSize_Larger", "+", 88, 238, 26, 22);
    PC_FontColor = Make<TPickerColor>(this, page, "PC_FontColor", 124, 236, 86, 26);
    PC_FontColor->SetStyle(TPickerColor::pcsSolidSmall);
    PC_FontColor->SetSelIndex(31);
    PanelCaption(this, page, "스타일 / 정렬", 12, 270);
    Btn_Font_Bold = Button(this, page, "Btn_Font_Bold", "굵게", 10, 288, 64, 26, btToggle);
    Btn_Font_Italic = Button(this, page, "Btn_Font_Italic", "기울임", 78, 288, 64, 26, btToggle);
    Btn_Font_Underline = Button(this, page, "Btn_Font_Underline", "밑줄", 146, 288, 64, 26, btToggle);
    Btn_Align_Left = Button(this, page, "Btn_Align_Left", "왼쪽", 10, 318, 64, 26, btToggle);
    Btn_Align_Center = Button(this, page, "Btn_Align_Center", "가운데", 78, 318, 64, 26, btToggle);
    Btn_Align_Right = Button(this, page, "Btn_Align_Right", "오른쪽", 146, 318, 64, 26, btToggle);
    // Left starts pressed, in line with the alignment ApplyTextPanelToObject falls back on.
    Btn_Align_Left->SetAB_BtnInx(3);
    PanelCaption(this, page, "줄 간격", 12, 354);
    Btn_Text_VSpace_Inc = Button(this, page, "Btn_Text_VSpace_Inc", "넓게", 10, 372, 64, 26);
    Btn_Text_VSpace_Dec = Button(this, page, "Btn_Text_VSpace_Dec", "좁게", 78, 372, 64, 26);
    Btn_Text_Space_Reset = Button(this, page, "Btn_Text_Space_Reset", "기본", 146, 372, 64, 26);

    Memo_Prop_Txt_Text->OnChange = [this](TComponent*) { Memo_Prop_Txt_TextChange(); };
    // What was typed is one undo step, taken when the memo is left or the next
    // action begins. The focus goes where the customer put it: taking it for
    // the page editor here would leave the box just clicked without it.
    Memo_Prop_Txt_Text->OnExit = [this](TComponent*) { FinishMemoTyping(); };
    auto* leave = new TMemoLeaveFilter(Memo_Prop_Txt_Text->Native(), [this] { FinishMemoTyping(); });
    // The filter becomes a child of the memo's widget, so Qt deletes it along with the memo and
    // drops it from the application's filters. Its callback can't then run against a memo that is
    // gone.
    leave->setParent(Memo_Prop_Txt_Text->Native());
    qApp->installEventFilter(leave);
    auto* clicks = new TMemoClickFilter([this] { Memo_Prop_Txt_TextClick(); });
    clicks->setParent(Memo_Prop_Txt_Text->Native());
    // Qt delivers mouse presses in a plain text edit to its viewport, so a filter on the edit
    // itself would miss them.
    Memo_Prop_Txt_Text->Native()->viewport()->installEventFilter(clicks);
    Btn_Text_Add->OnClick = [this](TComponent*) { Btn_Text_AddClick(); };
    CB_Prop_Txt_Font->OnChange = [this](TComponent*) {
      // FillPanelsFromSelection sets this flag while it puts the selected text's font into the
      // box. Without the check, merely selecting a text would set its font again and push an undo
      // step.
      if (MemoLoading) return;
      OV->SetTextFontName(OV->InxObj, Trim(CB_Prop_Txt_Font->Text()));
      OV->PushUndo();
    };
    // Enter applies the size and is swallowed by setting the key to 0. Digits pass and other
    // characters are dropped, so a minus sign can't be typed here. Leaving the box applies the
    // size as well.
    Ed_Txt_Height->OnKeyPress = [this](TComponent*, char16_t& key) {
      if (key == 13) {
        key = 0;
        ApplyTextHeight();
      } else if (key < '0' || key > '9') {
        key = 0;
      }
    };
    Ed_Txt_Height->OnExit = [this](TComponent*) { ApplyTextHeight(); };
    Btn_FontSize_Smaller->OnClick = [this](TComponent*) { Btn_FontSize_SmallerClick(); };
    Btn_FontSize_Larger->OnClick = [this](TComponent*) { Btn_FontSize_LargerClick(); };
    PC_FontColor->OnChange = [this](TComponent*, int32_t, TColor c) {
      OV->SetTextColor(OV->InxObj, c);
      OV->PushUndo();
    };
    Btn_Font_Bold->OnClick = [this](TComponent*) {
      OV->SetTextBold(OV->InxObj, Btn_Font_Bold->AB_BtnInx() == 3);
      OV->PushUndo();
    };
    Btn_Font_Italic->OnClick = [this](TComponent*) {
      OV->SetTextItalic(OV->InxObj, Btn_Font_Italic->AB_BtnInx() == 3);
      OV->PushUndo();
    };
    Btn_Font_Underline->OnClick = [this](TComponent*) {
      OV->SetTextUnderline(OV->InxObj, Btn_Font_Underline->AB_BtnInx() == 3);
      OV->PushUndo();
    };
    // The codes follow AlignButtonClick, where 1 is right and 2 is centre, not the order of the
    // buttons on the panel.
    Btn_Align_Left->OnClick = [this](TComponent*) { AlignButtonClick(0); };
    Btn_Align_Center->OnClick = [this](TComponent*) { AlignButtonClick(2); };
    Btn_Align_Right->OnClick = [this](TComponent*) { AlignButtonClick(1); };
    Btn_Text_VSpace_Inc->OnClick = [this](TComponent*) {
      OV->IncTextLineSpacing(OV->InxObj, 2);
      OV->PushUndo();
    };
    Btn_Text_VSpace_Dec->OnClick = [this](TComponent*) {
      OV->IncTextLineSpacing(OV->InxObj, -2);
      OV->PushUndo();
    };
    Btn_Text_Space_Reset->OnClick = [this](TComponent*) {
      // The reset also returns the character width scale to 100, not just the line spacing that
      // the two buttons beside it change.
      OV->SetTextCharScale(OV->InxObj, 100);
      OV->SetTextLineSpacing(OV->InxObj, 100);
      OV->PushUndo();
    };
  }

  // ---- picture panel: the bars and the angle box below the buttons.
  {
    TControl* page = NB_Property->Page(12);
    PanelCaption(this, page, "밝기", 12, 94);
    // These limits keep the curve point worked out in ApplyImageFilters well inside 0 to 255: a
    // value of 77 gives X = 178, and 177 gives X = 78.
    TB_Prop_Img_Gray = Bar(this, page, "TB_Prop_Img_Gray", 112, 77, 177, 128, 2);
    PanelCaption(this, page, "선명도", 12, 146);
    TB_Prop_Img_Sharpen = Bar(this, page, "TB_Prop_Img_Sharpen", 164, 0, 100, 50, 2);
    PanelCaption(this, page, "확대 / 축소", 12, 198);
    TB_Prop_Img_Zoom = Bar(this, page, "TB_Prop_Img_Zoom", 216, 10, 190, 100, 1);
    TB_Prop_Img_Red = Bar(this, page, "TB_Prop_Img_Red", 250, -50, 50, 0, 1);
    TB_Prop_Img_Green = Bar(this, page, "TB_Prop_Img_Green", 250, -50, 50, 0, 1);
    TB_Prop_Img_Blue = Bar(this, page, "TB_Prop_Img_Blue", 250, -50, 50, 0, 1);
    // The three colour bars lie on the same spot and stay hidden, but they are needed: LoadEffects
    // stores a picture's colour balance in them and ApplyImageFilters reads it back. Without them,
    // changing the brightness would lose the balance. Their range of -50 to 50 also fits the 8-bit
    // fields it is stored in.
    for (TTraceBarEx* t : {TB_Prop_Img_Red, TB_Prop_Img_Green, TB_Prop_Img_Blue}) t->Hide();
    PanelCaption(this, page, "회전 각도", 12, 256, 70);
    Ed_Img_Angle = Make<TEdit>(this, page, "Ed_Img_Angle", 86, 253, 50, 22);
    Ed_Img_Angle->SetFont(BoxFont());
    Ed_Img_Angle->SetText("0");

    // Bound after all the bars exist, since a change of any one makes ApplyImageFilters read the
    // whole set. Sharpness and zoom get their own handlers because one must be snapped and the
    // other scales the selection.
    for (TTraceBarEx* t : {TB_Prop_Img_Gray, TB_Prop_Img_Red, TB_Prop_Img_Green, TB_Prop_Img_Blue})
      t->OnChange = [this](TComponent*, int32_t, bool) { ApplyImageFilters(OV->InxObj, OV->InxPiP); };
    TB_Prop_Img_Gray->OnHintText = [](TComponent*, int32_t v, std::string& hint) {
      // The hint counts from the starting value of 128, so 128 shows "0%", 150 shows "22%" and 77
      // shows "-51%".
      hint = std::to_string(v - 128) + "%";
    };
    TB_Prop_Img_Sharpen->OnChange = [this](TComponent*, int32_t v, bool down) {
      // The arrows have moved the value by one snap step when pressed.
      const TTraceBarBtn b = TB_Prop_Img_Sharpen->ActiveBtn();
      // Turns the pressed arrow into -1 or 1 for SnapSharpen. With no button down, or with another
      // part of the bar active, it passes 0 and the value is rounded to the nearest stop.
      TB_Prop_Img_SharpenChange(v, !down ? 0 : b == tbbLeft ? -1 : b == tbbRight ? 1 : 0);
    };
    TB_Prop_Img_Sharpen->OnHintText = [](TComponent*, int32_t v, std::string& hint) {
      // The limits match those SnapSharpen uses without an arrow, so the hint shown while dragging
      // names the level the bar will snap to.
      hint = v < 34 ? "기본" : v <= 66 ? "약하게" : "강하게";
    };
    TB_Prop_Img_Zoom->OnChange = [this](TComponent*, int32_t v, bool) { TB_Prop_Img_ZoomChange(v); };
    // Only Enter applies the angle. Other keys pass unchanged, unlike in the size box, so a minus
    // sign can be typed and -15 is read as a negative angle.
    Ed_Img_Angle->OnKeyPress = [this](TComponent*, char16_t& key) {
      if (key != 13) return;
      key = 0;
      Ed_Img_AngleEnter();
    };
  }

  // ---- the background panel's buttons and the photo tools of the top bar.
  Btn_Prop_BackGround_Image->OnClick = [this](TComponent*) { Btn_Prop_BackGround_ImageClick(); };
  Btn_Prop_BackGround_Color->OnClick = [this](TComponent*) { Btn_Prop_BackGround_ColorClick(); };
  Btn_Menu_LongLeg->OnClick = [this](TComponent*) { Btn_Menu_LongLegClick(); };
  Btn_Menu_Retouch->OnClick = [this](TComponent*) { Btn_Menu_RetouchClick(); };
  Btn_Menu_Thumbnail->OnClick = [this](TComponent*) { Btn_Menu_ThumbnailClick(); };
  Btn_Menu_BGRemove->OnClick = [this](TComponent*) { Btn_Menu_BGRemoveClick(); };
}
