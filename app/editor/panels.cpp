// The editor window's property panels: the selection fills them and picks
// the notebook page, and their controls write back through the page
// editor's setters; the layer list's requests and the photo tool buttons.
#include "app/editor/window.h"

#include "app/dialogs/color_picker.h"
#include "app/shop/server_link.h"
#include "app/tools/long_leg_dialog.h"
#include "app/tools/remove_bg_dialog.h"
#include "app/tools/trim_box_dialog.h"
#include "app/tools/trim_dialog.h"
#include "controls/btn.h"
#include "controls/color_rect_picker.h"
#include "controls/flat_combo_box.h"
#include "controls/picker_color.h"
#include "controls/spin_num.h"
#include "controls/trace_bar.h"
#include "document/doc_ops.h"
#include "document/template_values.h"
#include "document/text_objects.h"
#include "editor/obj_layer_list.h"
#include "editor/obj_viewer.h"
#include "foundation/charset.h"
#include "foundation/geometry.h"
#include "foundation/text_routines.h"
#include "foundation/window_helpers.h"
#include "platform/application.h"
#include "platform/edit.h"
#include "platform/memo.h"
#include "platform/message_box.h"
#include "platform/notebook.h"

#include <algorithm>
#include <cmath>

namespace {

// One row ties a layer hint to the notebook page it opens and the number of the menu button lit
// with it. ShowPanelForObject walks the rows and takes the first whose Hint equals the object's
// hint exactly.
struct THintRow {
  const char* Hint;
  const char* Page;
  int Button;
};
// Frames and shapes share one page but light different buttons, 2 and 6, so the page name alone
// can't tell which button belongs to a hint. Text has no row: its page comes from the fallback
// code in ShowPanelForObject.
const THintRow HintTable[] = {
    {"IL_02_Frame", "Obj_Menu_02_Object", 2},       {"IL_04_Line", "Obj_Menu_04_Line", 4},
    {"IL_05_Symbol", "Obj_Menu_05_Symbol", 5},      {"IL_06_Shape", "Obj_Menu_02_Object", 6},
    {"IL_07_Layout", "Obj_Menu_07_Layout", 7},      {"IL_08_Product", "Obj_Menu_08_Product", 8},
    {"IL_09_Icon", "Obj_Menu_09_Icon", 9},          {"IL_10_Infograph", "Obj_Menu_10_Infograph", 10},
    {"IL_11_Vector", "Obj_Menu_11_Vector", 11},
};

// Index 3 is the pressed look and 1 the released one. Some readers further down test for 3 and
// others for anything but 1; the two tests agree on the values written here.
void Press(TBtn* b, bool on) { b->SetAB_BtnInx(on ? 3 : 1); }
bool Pressed(const TBtn* b) { return b->AB_BtnInx() == 3; }

// Whole numbers only: "1-2" or "" give def.
int32_t ParseIntDef(const std::string& text, int32_t def) {
  const std::string t = Trim(text);
  if (t.empty()) return def;
  size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
  // A sign with no digits after it is not a number.
  if (i == t.size()) return def;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return def;
    v = v * 10 + (t[i] - '0');
    // The limit is checked after each digit, so the 64-bit sum can't overflow however long the
    // text is. It applies to the magnitude, so "-2147483648" gives def too; INT32_MIN is therefore
    // never a parsed result, and the font size buttons use it to mean "no number".
    if (v > 2147483647LL) return def;
  }
  return static_cast<int32_t>(t[0] == '-' ? -v : v);
}

}  // namespace

// ---- selection -----------------------------------------------------------------------------

void TForm_Editor::OVSelect(const VCL_ObjViewer::TSelectInfo& info) {
  // The picture bars go back to neutral before the new selection is read, so a selection that
  // loads no effects doesn't keep the values of the picture selected before.
  TB_Prop_Img_Gray->SetValue(127);
  for (TTraceBarEx* t : {TB_Prop_Img_Red, TB_Prop_Img_Green, TB_Prop_Img_Blue}) t->SetValue(0);
  TB_Prop_Img_Zoom->SetValue(100);
  // ImageZoomRef is the zoom already applied, as a factor. It has to be reset together with the
  // bar: with the bar at 100 and an old reference of 1.5, the next zoom step would be divided by
  // the wrong base.
  ImageZoomRef = 1.0;
  if (info.Attr != paPage) FillPanelsFromSelection(info);
}

// Turns a stored effects record into button and bar states, the reverse of ApplyImageFilters. Flip
// works as two bits, so 3 presses both flip buttons, and sharpen levels 0, 1 and 2 show as 0, 50
// and 100. Of the curve's middle point just Y is shown, as ApplyImageFilters derives X from it.
void TForm_Editor::LoadEffects(const TPxEfts& efts) {
  Press(Btn_Prop_Img_ftr_AutoFix, efts.AutoRetouch == 1);
  Press(Btn_Prop_Img_ftr_NoEffect, efts.ColorMode == 0);
  Press(Btn_Prop_Img_ftr_Gray, efts.ColorMode == 1);
  Press(Btn_Prop_Img_ftr_Sepia, efts.ColorMode == 2);
  TB_Prop_Img_Sharpen->SetValue(efts.Sharpen == 1 ? 50 : efts.Sharpen == 2 ? 100 : 0);
  Press(Btn_Prop_Img_ftr_FlipH, efts.Flip == 1 || efts.Flip == 3);
  Press(Btn_Prop_Img_ftr_flipV, efts.Flip == 2 || efts.Flip == 3);
  TB_Prop_Img_Gray->SetValue(efts.Curve.P2.Y);
  TB_Prop_Img_Red->SetValue(efts.BalanceR);
  TB_Prop_Img_Green->SetValue(efts.BalanceG);
  TB_Prop_Img_Blue->SetValue(efts.BalanceB);
}

// Copies the selected object's values into the panels, then shows the page that suits it. The
// outline and fill controls are set for every object, whatever its kind; the branches after that
// fill the text or picture controls.
void TForm_Editor::FillPanelsFromSelection(const VCL_ObjViewer::TSelectInfo& info) {
  if (info.SelRgn != srObj) return;
  CP_Prop_Obj_Color->SetColorSelected(info.OColor);
  Press(Btn_Prop_Obj_OutLine, info.LShow != 0);
  CP_Prop_Obj_OutLine_Color->SetColorSelected(info.LColor);
  SN_Prop_Obj_Outline_Width->SetValue(info.LWidth);
  const std::string hint = ShortStrText(info.Hint);
  if (IsPolyAttr(info.Attr)) {
    const TPxObjRec* obj = SelectedObj(info.iObj);
    // A shape counts as a picture when its selected window holds an image. The index is checked
    // against 0 and PxMaxPiPs before it is used on the array.
    const bool picture = obj && info.iPiP >= 0 && info.iPiP < PxMaxPiPs && obj->PiPs[info.iPiP].ImgID > 0;
    if (picture) {
      LoadEffects(info.Efts);
      // "Img_Object" has no row in HintTable, so the code 2 decides and the retouch page opens,
      // even if the object's own hint names a frame or a shape.
      ShowPanelForObject(2, "Img_Object");
    } else {
      ShowPanelForObject(0, hint);
    }
    OV->Redraw(0);
  } else if (info.Attr == paText) {
    // A locked text leaves the text panel and the current page as they are, although the outline
    // and fill controls above have been set by then.
    if (info.Lock != plLockNone) return;
    // Loading the panel writes nothing back into the object: the font box
    // reports its new text as a change.
    MemoLoading = true;
    CB_Prop_Txt_Font->SetText(info.FontName);
    PC_FontColor->SetSelColor(info.FontColor);
    // The box shows at least 3 points, however small the text is; the object's own height is not
    // changed by this.
    Ed_Txt_Height->SetText(std::to_string(std::max(3, InchToPoints(info.FontHeight))));
    std::vector<std::u16string> lines;
    ObjTextToLines(info.Text, lines, u"");
    std::vector<std::string> memo;
    for (const auto& l : lines) memo.push_back(Utf16ToUtf8(l));
    Memo_Prop_Txt_Text->SetLines(memo);
    // The flag has to stay set until the memo has its lines, because Memo_Prop_Txt_TextChange
    // checks it before it writes to the object.
    MemoLoading = false;
    // Style bits are 1 for bold, 2 for italic and 4 for underline, the same as
    // ApplyTextPanelToObject writes, so 5 presses bold and underline.
    Press(Btn_Font_Bold, (info.FontStyles & 1) != 0);
    Press(Btn_Font_Italic, (info.FontStyles & 2) != 0);
    Press(Btn_Font_Underline, (info.FontStyles & 4) != 0);
    Press(Btn_Align_Left, info.TextAlign == ptaLeft);
    Press(Btn_Align_Right, info.TextAlign == ptaRight);
    Press(Btn_Align_Center, info.TextAlign == ptaCenter);
    ShowPanelForObject(1, hint);
    OV->Redraw(0);
  } else if (info.Attr == paImgS || info.Attr == paImgM || info.Attr == paImgC) {
    LoadEffects(info.Efts);
    int32_t angle = 0;
    Ed_Img_Angle->SetText(OV->GetPiPAngle(info.iObj, info.iPiP, angle) ? std::to_string(angle) : "0");
    ShowPanelForObject(info.Attr == paImgC ? 3 : 2, hint);
    OV->Redraw(0);
  } else if (info.Attr == paImgB) {
    // a background picture has no panel
  } else {
    ShowPanelForObject(0, hint);
    OV->Redraw(0);
  }
}

// Looks up an object of the current page by index and gives null without a document or when the
// page or index is out of range. The pointer goes straight into the page's array, so it names a
// slot: once objects are deleted or swapped, the slot may hold another one.
const TPxObjRec* TForm_Editor::SelectedObj(int32_t iObj) const {
  if (!PxDoc) return nullptr;
  const int32_t page = PxDoc->CurPage;
  if (page < 0 || page >= PxMaxPages || iObj < 0 || iObj >= PageObjCount(PxDoc->Pages[page])) return nullptr;
  return &PxDoc->Pages[page].Objs[iObj];
}

// A hint found in HintTable wins over the code. With code 0, "IL_04_Line" opens the line page and
// button 4; an unknown hint with code 1 falls through to the text page and button 3.
void TForm_Editor::ShowPanelForObject(int code, const std::string& hint) {
  const std::string h = hint.substr(0, 32);
  for (const auto& row : HintTable)
    if (h == row.Hint) {
      NB_Property->SetActivePage(row.Page);
      SelectMenuButton(row.Button);
      return;
    }
  const char* page = code == 0 ? "Obj_Menu_02_Object" : code == 1 ? "Obj_Menu_03_Text"
                     : code == 2 ? "Obj_Menu_Retouch" : "Obj_Menu_09_Icon";
  const int button = code == 0 ? 2 : code == 1 ? 3 : code == 2 ? 0 : 9;
  NB_Property->SetActivePage(page);
  SelectMenuButton(button);
}

void TForm_Editor::OVDelete() {
  if (NB_Property->ActivePage() == "Obj_Menu_Retouch") MenuButtonClick(1);
}

// ---- picture panel ---------------------------------------------------------------------------

void TForm_Editor::ApplyImageFilters(int32_t iObj, int32_t iPiP) {
  // Builds a whole effects record from the panel, starting from PxDefEfts and not from the
  // picture's present effects. An effect that no control here supplies therefore returns to its
  // default, and LoadEffects must have filled the panel for this picture first.
  Screen.SetCursor(crHourGlass);
  TPxEfts e = PxDefEfts;
  e.AutoRetouch = Btn_Prop_Img_ftr_AutoFix->AB_BtnInx() != 1 ? 1 : 0;
  // Sepia wins if both colour buttons are down. The no-effect button isn't read at all: mode 0 is
  // what remains when neither of the others is pressed.
  e.ColorMode = Pressed(Btn_Prop_Img_ftr_Sepia) ? 2 : Pressed(Btn_Prop_Img_ftr_Gray) ? 1 : 0;
  const int32_t sharpen = TB_Prop_Img_Sharpen->Value();
  // Just the exact values 50 and 100 count, and anything between them means no sharpening. The bar
  // must be snapped before this runs, as TB_Prop_Img_SharpenChange does.
  e.Sharpen = sharpen == 100 ? 2 : sharpen == 50 ? 1 : 0;
  e.Flip = (Pressed(Btn_Prop_Img_ftr_FlipH) ? 1 : 0) | (Pressed(Btn_Prop_Img_ftr_flipV) ? 2 : 0);
  const int32_t g = TB_Prop_Img_Gray->Value();
  e.Curve.P1 = {0, 0};
  // The middle point moves across the diagonal of the curve: a bar value of 150 gives (105, 150),
  // which lifts the midtones, and 100 gives (155, 100), which darkens them. At 127 the point is
  // (128, 127), almost a straight line.
  e.Curve.P2 = {255 - g, g};
  e.Curve.P3 = {255, 255};
  e.BalanceR = static_cast<int8_t>(TB_Prop_Img_Red->Value());
  e.BalanceG = static_cast<int8_t>(TB_Prop_Img_Green->Value());
  e.BalanceB = static_cast<int8_t>(TB_Prop_Img_Blue->Value());
  OV->SetPiPEfts(iObj, iPiP, e);
  Screen.SetCursor(crDefault);
  OV->PushUndo();
}

void TForm_Editor::EffectButtonClick(TBtn* button) {
  // A click makes these four behave as one radio group, so choosing sepia also releases the auto
  // fix. LoadEffects can still show auto fix together with a colour mode when the stored record
  // has both.
  for (TBtn* b : {Btn_Prop_Img_ftr_AutoFix, Btn_Prop_Img_ftr_NoEffect, Btn_Prop_Img_ftr_Gray, Btn_Prop_Img_ftr_Sepia})
    Press(b, b == button);
  ApplyImageFilters(OV->InxObj, OV->InxPiP);
}

// Brings a bar value to one of the three stops 0, 50 and 100. An arrow press arrives already moved
// a little, so the ranges are wide: from 50, the left arrow gives 48 and goes to 0, the right one
// gives 52 and goes to 100. Without an arrow the nearest third counts, so 34 to 66 becomes 50.
int32_t TForm_Editor::SnapSharpen(int32_t value, int arrow) {
  if (arrow < 0) return value <= 66 ? 0 : 50;
  if (arrow > 0) return value <= 33 ? 50 : 100;
  return value < 34 ? 0 : value <= 66 ? 50 : 100;
}

void TForm_Editor::TB_Prop_Img_SharpenChange(int32_t value, int arrow) {
  // The snapped value must be in the bar before the filters are applied, since ApplyImageFilters
  // reads the bar and not this argument.
  TB_Prop_Img_Sharpen->SetValue(SnapSharpen(value, arrow));
  ApplyImageFilters(OV->InxObj, OV->InxPiP);
}

void TForm_Editor::TB_Prop_Img_ZoomChange(int32_t value) {
  // The bar holds an absolute zoom but ScaleSelection gets a relative one, so the new value is
  // divided by the zoom already applied. Going from 100 to 120 scales by 120 percent; going on to
  // 150 scales by 1.5 / 1.2, or 125 percent. The bar's minimum of 10 keeps the divisor above zero.
  const float f = static_cast<float>((value / 100.0) / ImageZoomRef);
  OV->ScaleSelection(PxMouseState.Hit, f * 100);
  // Brought up to date before messages are processed below, so that another bar change handled in
  // there starts from the right base.
  ImageZoomRef = f * ImageZoomRef;
  TB_Prop_Img_Zoom->Repaint();
  Application.ProcessMessages();
}

void TForm_Editor::Ed_Img_AngleEnter() {
  // Text that is not a whole number, an empty box included, turns the selection to 0 degrees.
  OV->SetSelAngle(static_cast<float>(ParseIntDef(Ed_Img_Angle->Text(), 0)));
  OV->PushUndo();
}

// ---- text panel ------------------------------------------------------------------------------

void TForm_Editor::ResetTextMemo() {
  // The guard makes both memo handlers return at once. Messages are processed while it is still
  // set, so a change notice waiting in the queue is not taken for typing.
  MemoChangeGuard = true;
  Memo_Prop_Txt_Text->SetLines({"글자를 입력하세요"});
  Application.ProcessMessages();
  MemoChangeGuard = false;
}

void TForm_Editor::Memo_Prop_Txt_TextClick() {
  if (MemoChangeGuard) return;
  std::vector<std::string> lines = Memo_Prop_Txt_Text->Lines();
  if (lines.empty()) return;
  // Only the first line is searched for a placeholder, and in upper case, so "Text here" is found
  // as well. Lines below it stay in the memo when it is removed.
  const std::string first = UpperCase(lines.front());
  int code = 0;
  if (first.find("제목을 넣어주세요") != std::string::npos) code = 9000;
  else if (first.find("글자를 입력하세요") != std::string::npos || first.find("TEXT HERE") != std::string::npos)
    code = 9001;
  if (!code) return;
  // Set before SetLines, whose change would otherwise write the shortened text into the selected
  // object although the customer has typed nothing yet.
  MemoSkipNextChange = true;
  lines.erase(lines.begin());
  Memo_Prop_Txt_Text->SetLines(lines);
  Memo_Prop_Txt_Text->Tag = code;
}

void TForm_Editor::Memo_Prop_Txt_TextChange() {
  if (MemoChangeGuard) return;
  const std::vector<std::string> lines = Memo_Prop_Txt_Text->Lines();
  // The add button follows the memo even with no text selected or while the panel is loading,
  // which is why it is set before the checks below. One blank line disables it; two lines enable
  // it even if both are blank.
  Btn_Text_Add->SetEnabled(!lines.empty() && (lines.size() > 1 || !Trim(lines.front()).empty()));
  const TPxObjRec* obj = SelectedObj(OV->InxObj);
  if (!obj || obj->Attr != paText || MemoLoading) return;
  if (MemoSkipNextChange) {
    MemoSkipNextChange = false;
    return;
  }
  TPxWStr text{};
  std::vector<std::u16string> wide;
  for (const auto& l : lines) wide.push_back(Utf8ToUtf16(l));
  LinesToObjText(wide, text);
  OV->SetText(OV->InxObj, text);
  // Typing changes the object at once but pushes no undo step here; FinishMemoTyping turns the
  // whole run into one.
  MemoTyped = true;
}

void TForm_Editor::FinishMemoTyping() {
  if (!MemoTyped) return;
  // Leaving the memo by a click can call this twice, from the press filter and from the memo's
  // exit. Clearing the flag first makes the second call do nothing.
  MemoTyped = false;
  OV->PushUndo();
}

namespace {

// A text just added: its box laid out around its text and centred where the
// template's box was, then moved inside the page when it fits there.
void FitAddedTextBox(TPxPageRec& page, int32_t iObj) {
  TPxObjRec& obj = page.Objs[iObj];
  if (obj.Attr != paText) return;
  const TFRect before = FPolyBounds(obj.Poly);
  FitTextObjBox(PxView, obj);
  const TFRect after = FPolyBounds(obj.Poly);
  // The difference between the two centres. A box from 2 to 6 that was laid out again as 2 to 4
  // moves by (2 + 6 - 2 - 4) / 2 = 1 and is centred on 4 again.
  TFPoint move{(before.Left + before.Right - after.Left - after.Right) / 2,
               (before.Top + before.Bottom - after.Top - after.Bottom) / 2};
  // Box and page sizes can be compared only in the same unit; otherwise the text is just centred.
  if (obj.PtUnit == page.Dim.Unit) {
    // Limits a move along one axis. On a page 10 wide, a box from 8 to 11 with no move gets -1 and
    // ends at the edge. A box larger than the page keeps its centring move, as it can't fit either
    // way.
    const auto inside = [](float lo, float hi, float size, float d) {
      if (hi - lo > size) return d;
      if (lo + d < 0) return -lo;
      if (hi + d > size) return size - hi;
      return d;
    };
    move.X = inside(after.Left, after.Right, page.Dim.Width, move.X);
    move.Y = inside(after.Top, after.Bottom, page.Dim.Height, move.Y);
  }
  MoveObjBy(page, iObj, move);
  obj.CtrlPt = {obj.CtrlPt.X + move.X, obj.CtrlPt.Y + move.Y};
}

}  // namespace

void TForm_Editor::SetTextFromMemo(TPxObjRec& obj) {
  std::vector<std::u16string> lines;
  for (const auto& l : Memo_Prop_Txt_Text->Lines()) lines.push_back(Utf8ToUtf16(l));
  LinesToObjText(lines, obj.TextInfo.Text);
  // Only a text being added gets its text from here.
  TPxPageRec& page = PxDoc->Pages[PxDoc->CurPage];
  // The object's index is worked out from its place in the current page's array. If it lies
  // outside the page's objects, the text is still set but the box is not fitted.
  const std::ptrdiff_t i = &obj - page.Objs;
  if (i >= 0 && i < PageObjCount(page)) FitAddedTextBox(page, static_cast<int32_t>(i));
}

void TForm_Editor::ApplyTextPanelToObject(int32_t page, int32_t iObj) {
  if (!PxDoc || page < 0 || page >= PxMaxPages || iObj < 0 || iObj >= PxMaxObjs) return;
  TPxObjRec& obj = PxDoc->Pages[page].Objs[iObj];
  obj.Color = PC_FontColor->GetSelColor();
  SetShortStrText(obj.TextInfo.FontName, Trim(CB_Prop_Txt_Font->Text()).substr(0, 40));
  // An unreadable size becomes 2 points, the smallest that ApplyTextHeight accepts.
  obj.TextInfo.FontHeight = PointsToInch(static_cast<float>(ParseIntDef(Ed_Txt_Height->Text(), 2)));
  obj.TextInfo.FontStyles = (Btn_Font_Bold->AB_BtnInx() != 1 ? 1 : 0) | (Btn_Font_Italic->AB_BtnInx() != 1 ? 2 : 0) |
                            (Btn_Font_Underline->AB_BtnInx() != 1 ? 4 : 0);
  // The last pressed button in this order wins, and left is used when none is down.
  TPxTextAlign align = ptaLeft;
  if (Pressed(Btn_Align_Left)) align = ptaLeft;
  if (Pressed(Btn_Align_Center)) align = ptaCenter;
  if (Pressed(Btn_Align_Right)) align = ptaRight;
  obj.TextInfo.TextAlign = align;
  // The fit comes last because the space the text needs depends on the font, size and style set
  // above.
  FitAddedTextBox(PxDoc->Pages[page], iObj);
}

// Applies the size box to the selected text and pushes an undo step. An empty box counts as 10
// points; a size outside 2 to 500 gives false and changes nothing.
bool TForm_Editor::ApplyTextHeight() {
  const int32_t v = ParseIntDef(Ed_Txt_Height->Text(), 10);
  if (v < 2 || v > 500) return false;
  OV->SetTextHeight(OV->InxObj, PointsToInch(static_cast<float>(v)));
  OV->PushUndo();
  return true;
}

void TForm_Editor::Btn_FontSize_SmallerClick() {
  const int32_t v = ParseIntDef(Ed_Txt_Height->Text(), INT32_MIN);
  if (v == INT32_MIN || v <= 2) return;
  Ed_Txt_Height->SetText(std::to_string(v - 1));
  ApplyTextHeight();
}

void TForm_Editor::Btn_FontSize_LargerClick() {
  const int32_t v = ParseIntDef(Ed_Txt_Height->Text(), INT32_MIN);
  if (v == INT32_MIN) return;
  Ed_Txt_Height->SetText(std::to_string(v + 1));
  ApplyTextHeight();
}

void TForm_Editor::AlignButtonClick(int align) {
  // The array order gives the align codes their meaning: 0 left, 1 right, 2 centre. The handlers
  // in panels_layout.cpp pass the same codes.
  TBtn* const buttons[3] = {Btn_Align_Left, Btn_Align_Right, Btn_Align_Center};
  for (int i = 0; i < 3; ++i) Press(buttons[i], i == align);
  OV->SetTextAlign(OV->InxObj, align == 1 ? ptaRight : align == 2 ? ptaCenter : ptaLeft);
  OV->PushUndo();
}

void TForm_Editor::Btn_Text_AddClick() {
  // Adding a text is done as a drop: the drag record is filled as if a text item had been dragged
  // from a list, then dropped in the middle of the page editor. OVDragDrop thus serves both ways
  // of adding.
  DragInfo.Kind = "ClipArt";
  DragInfo.Items = {"URL"};
  DragInfo.Value = 0;
  DragInfo.Text = "IL_03_Text";
  DragInfo.Source = nullptr;
  OVDragDrop(this, nullptr, OV->Width() / 2, OV->Height() / 2);
}

// ---- object panel ------------------------------------------------------------------------------

void TForm_Editor::Btn_Prop_Obj_OutLineClick() { OV->SetObjLineShow(OV->InxObj, Pressed(Btn_Prop_Obj_OutLine)); }

void TForm_Editor::CP_Prop_Obj_OutLine_ColorSelect(TColor color) {
  // Choosing an outline colour also switches the outline on, both on the button and in the object,
  // so the chosen colour is visible. A change of the width does the same.
  Press(Btn_Prop_Obj_OutLine, true);
  OV->SetObjLineShow(OV->InxObj, true);
  OV->SetObjLineColor(OV->InxObj, color);
}

void TForm_Editor::CP_Prop_Obj_ColorSelect(TColor color) { OV->SetObjColor(OV->InxObj, color); }

void TForm_Editor::PickerColorDialog(TColorRectPicker* picker, void (TForm_Editor::*select)(TColor)) {
  // Only the low 24 bits, the colour itself, go to the dialog. If it is cancelled, neither the
  // picker nor the object changes, but the editor is brought to the front either way.
  uint32_t color = picker->ColorSelected() & 0xFFFFFF;
  if (ColorDialog(this, color)) {
    picker->SetColorSelected(color);
    (this->*select)(color);
  }
  BringEditorToFront(this);
}

void TForm_Editor::Btn_Prop_Obj_OutLine_ColorClick() {
  PickerColorDialog(CP_Prop_Obj_OutLine_Color, &TForm_Editor::CP_Prop_Obj_OutLine_ColorSelect);
}

void TForm_Editor::Btn_Prop_Obj_ColorClick() {
  PickerColorDialog(CP_Prop_Obj_Color, &TForm_Editor::CP_Prop_Obj_ColorSelect);
}

void TForm_Editor::SN_Prop_Obj_Outline_WidthChange(double value) {
  Press(Btn_Prop_Obj_OutLine, true);
  OV->SetObjLineShow(OV->InxObj, true);
  OV->SetObjLineWidth(OV->InxObj, static_cast<float>(value));
}

// ---- background panel --------------------------------------------------------------------------

void TForm_Editor::Btn_Prop_BackGround_ImageClick() {
  const int32_t page = OV->GetCurPage();
  if (!PxDoc || page < 0 || page >= PxMaxPages) return;
  const TPxPageDim& dim = PxDoc->Pages[page].Dim;
  auto dlg = std::make_unique<TForm_Dlg_TrimBox>(this);
  // The crop box gets the page's width to height ratio, so a page 8 by 4 asks for 2.0. A page
  // without height falls back to a square instead of dividing by zero.
  dlg->Setup(PathWSs.Root, dim.Height > 0 ? static_cast<float>(dim.Width / dim.Height) : 1.0f);
  PlaceFormOverEditor(this, dlg.get(), 0);
  dlg->ShowModal();
  // The file name is fixed, so each new background picture goes to the same path.
  const std::string file = PathWSs.BackGround + "userback.jpg";
  if (dlg->SaveAnswer(file)) {
    OV->AddBackImgFile(page, file, PxPiPWindows);
    OV->DocModified = true;
  }
}

void TForm_Editor::Btn_Prop_BackGround_ColorClick() {
  const int32_t page = OV->GetCurPage();
  if (!PxDoc || page < 0 || page >= PxMaxPages) return;
  auto dlg = std::make_unique<TForm_cDlg_ColorPicker>(this);
  PlaceFormOverEditor(this, dlg.get(), 0);
  dlg->SetColor(PxDoc->Pages[page].Background.Color1);
  dlg->ShowModal();
  if (!dlg->Cancelled) {
    // The old background is cleared before the new colour is set, and the single push after both
    // makes them one undo step.
    OV->ClearPageBack();
    OV->SetPageBackColor(page, dlg->GetColor());
    OV->PushUndo();
  }
  BringEditorToFront(this);
}

// ---- photo tools -------------------------------------------------------------------------------

void TForm_Editor::Btn_Menu_LongLegClick() {
  auto dlg = std::make_unique<TForm_Dlg_LongLeg>(this);
  dlg->ShowModal();
}

void TForm_Editor::Btn_Menu_RetouchClick() {
  auto dlg = std::make_unique<TForm_Dlg_Trim>(this);
  // Retouching and thumbnails share one dialog class; the mode has to be chosen before ShowModal,
  // which returns only when the dialog is closed.
  dlg->SetRetouchMode();
  dlg->ShowModal();
}

void TForm_Editor::Btn_Menu_ThumbnailClick() {
  auto dlg = std::make_unique<TForm_Dlg_Trim>(this);
  dlg->ShowModal();
}

void TForm_Editor::Btn_Menu_BGRemoveClick() {
  auto dlg = std::make_unique<TForm_Dlg_RemoveBG>(this);
  dlg->Setup(PathWSs.Rmbg, Server_Info.URL_Version_Remover);
  dlg->ShowModal();
}

// ---- layer list --------------------------------------------------------------------------------

void TForm_Editor::ObjLayerChange(uint8_t change, int32_t source, int32_t target, bool lock, bool visible) {
  // Each change of the page is one undo step; a row picked without a change
  // of its eye or lock is a selection only.
  switch (static_cast<VCL_ObjLayerList::TLayerChg>(change)) {
    case VCL_ObjLayerList::lcSelect: {
      const TPxObjRec* obj = SelectedObj(source);
      // Reads eye and lock through the pointer at each call, so the second call sees what
      // SetObjLockVisible did. Without an object both calls give the same pair and no undo step is
      // pushed.
      const auto state = [obj] { return obj ? std::pair(obj->Visible, obj->Lock) : std::pair(uint8_t(0), plLockNone); };
      const auto before = state();
      OV->SetObjLockVisible(source, lock ? 1 : 0, visible);
      if (state() != before) OV->PushUndo();
      break;
    }
    case VCL_ObjLayerList::lcSwap:
      OV->SwapObjs(source, target);
      OV->PushUndo();
      break;
    case VCL_ObjLayerList::lcDelete:
      OV->DeleteObj(source);
      OV->PushUndo();
      break;
    default: break;
  }
}
