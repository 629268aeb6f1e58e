// The editor window's page bar, page strip, undo buttons, price labels and
// order button (the rules in pages_rules.cpp).
#include "app/editor/pages.h"

#include "app/dialogs/question_dialogs.h"
#include "app/editor/window.h"

#include "platform/edit.h"
#include "app/main_window.h"
#include "app/shop/server_link.h"
#include "controls/btn.h"
#include "document/doc_units.h"
#include "controls/obj_panel.h"
#include "editor/obj_layer_list.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "foundation/stored_strings.h"
#include "platform/application.h"
#include "platform/edit.h"
#include "platform/std_controls.h"

#include <cmath>

namespace {

// The page operations disable the whole window while they run.
class TDisabled final {
public:
  // The destructor enables the window again on any way out of the scope, exceptions included. It
  // does so without looking at the earlier state, so two of these must not be nested: the inner
  // one would enable the window too soon.
  explicit TDisabled(TForm_Editor* form) : FForm(form) { FForm->SetEnabled(false); }
  ~TDisabled() { FForm->SetEnabled(true); }

private:
  TForm_Editor* FForm;
};

}  // namespace

// The viewer and the buttons must exist before this runs. A second call keeps the strip, sets the
// handlers again and hides the undo buttons.
void TForm_Editor::ConnectPageBar() {
  if (!Previews) {
    // The page strip under the page bar.
    Previews = new TObjPreviews(this);
    Previews->SetName("Previews");
    Previews->SetParent(OP_Bottom);
    Previews->SetAlign(alClient);
  }
  Previews->OnSelect = [this](int32_t page) { PreviewsSelect(page); };
  Previews->OnSwapMove = [this](VCL_ObjPreviews::TSwapMove sm, int32_t src, int32_t tgt) {
    PreviewsSwapMove(sm, src, tgt);
  };
  OV->OnChange = [this](int32_t page) { OVChange(page); };
  OV->OnUndoRedo = [this](TComponent*, int32_t undo, int32_t redo) { OVUndoRedo(undo, redo); };
  Btn_Page_Add->OnClick = [this](TComponent*) { Btn_Page_AddBtnClick(); };
  Btn_Page_Del->OnClick = [this](TComponent*) { Btn_Page_DelBtnClick(); };
  Btn_Page_Copy->OnClick = [this](TComponent*) { Btn_Page_CopyBtnClick(); };
  Btn_Page_Prev->OnClick = [this](TComponent*) { Btn_Page_PrevBtnClick(); };
  Btn_Page_Next->OnClick = [this](TComponent*) { Btn_Page_NextBtnClick(); };
  Btn_Menu_Undo->OnClick = [this](TComponent*) { Btn_Menu_UndoBtnClick(); };
  Btn_Menu_Redo->OnClick = [this](TComponent*) { Btn_Menu_RedoBtnClick(); };
  Btn_Menu_Order->OnClick = [this](TComponent*) { Btn_Menu_OrderBtnClick(); };
  // Both stay hidden until OVUndoRedo reports a count above 0.
  Btn_Menu_Undo->Hide();
  Btn_Menu_Redo->Hide();
}

// Prices, the page limit and the order address use this count. Page indexes are checked against
// CountPages(0) instead, so the two must not be mixed.
int32_t TForm_Editor::SideCount() const { return OV->CountPages(5); }

// The page passed in is ignored; the current page is asked from the viewer.
void TForm_Editor::OVChange(int32_t) {
  const int32_t page = OV->GetCurPage();
  RefreshPageThumb(page);
  // Indexes start at 0, so index 2 of 10 pages reads "3 / 10".
  Lbl_Page_Info->SetCaption(std::to_string(page + 1) + " / " + std::to_string(OV->CountPages(0)));
  if (OnPageInfo) OnPageInfo(Lbl_Page_Info->Caption());
  UpdatePriceLabels();
  int32_t angle = 0;
  // The angle is asked for only when both indexes are set; otherwise, or when the call fails, the
  // field shows 0.
  const bool has = OV->InxObj >= 0 && OV->InxPiP >= 0 && OV->GetPiPAngle(OV->InxObj, OV->InxPiP, angle);
  Ed_Img_Angle->SetText(has ? std::to_string(angle) : "0");
}

void TForm_Editor::RefreshPageThumb(int32_t page) {
  // This test guards the Pages index below; a page out of range is skipped silently.
  if (!PxDoc || page < 0 || page >= OV->CountPages(0)) return;
  TBitmap32 thumb;
  OV->RenderPageThumb(TPoint{OV->PreviewDim, OV->PreviewDim}, thumb);
  const TPxPageRec& rec = PxDoc->Pages[page];
  Previews->AddPage(page, ShortStrToStr(rec.Name).substr(0, 32), rec.Attr, PageSizeInPixels(rec), thumb);
  Previews->SelectPage(page);
  Previews->Redraw(0);
  // A hidden layer list is not refilled here.
  if (ObjLayer && ObjLayer->Visible()) OV->FillLayerList(50, ObjLayer->Color_Base, ObjLayer);
}

void TForm_Editor::UpdatePriceLabels() {
  const TPriceLabels l = PriceLabelTexts(Server_Info.QFD, SideCount());
  Lbl_Price_Sum->SetVisible(l.Visible);
  Lbl_Price_Info->SetVisible(l.Visible);
  Lbl_Price_Sum->SetCaption(l.Sum);
  Lbl_Price_Info->SetCaption(l.Info);
  // The info label starts where the sum label ends. Its place is worked out after the new sum text
  // is set, so a width that follows the text is up to date.
  Lbl_Price_Info->SetLeft(Lbl_Price_Sum->Left() + Lbl_Price_Sum->Width());
}

// True means the message has been shown and the caller must stop. Kind, side count and limit are
// read anew at each click.
bool TForm_Editor::PageBarRefused(uint8_t action) {
  const int32_t page = OV->GetCurPage();
  const std::string text = PageBarRefusal(static_cast<TPageBarAction>(action),
                                          static_cast<uint8_t>(OV->GetPageAttr(page)), SideCount(),
                                          Server_Info.QFD.MaxPages);
  if (text.empty()) return false;
  ShowInfo("오류", text);
  return true;
}

void TForm_Editor::Btn_Page_AddBtnClick() {
  if (PageBarRefused(pbAdd)) return;
  {
    // The block ends before the labels are updated, so the window is enabled again by then.
    TDisabled off(this);
    OV->AddPage(Previews);
  }
  UpdatePriceLabels();
}

void TForm_Editor::Btn_Page_CopyBtnClick() {
  if (PageBarRefused(pbCopy)) return;
  {
    TDisabled off(this);
    OV->CopyPage(Previews, OV->GetCurPage());
  }
  UpdatePriceLabels();
}

void TForm_Editor::Btn_Page_DelBtnClick() {
  if (PageBarRefused(pbDelete)) return;
  {
    TDisabled off(this);
    const int32_t p = OV->GetCurPage(), n = OV->CountPages(0);
    // Pages after p move down by one, so index p already holds the next page: deleting index 2 of
    // 5 shows the former index 3.
    if (p < n - 1) {
      Previews->DeletePage(p);
      OV->DeletePage(p);
      OV->GoToPage(p, true, Lbl_Status, nullptr, 1);
    } else {
      TPxPageDim size{};
      // Read before the deletion, while the page still has its record.
      OV->GetPageSize(p, size);
      OV->DeletePage(p);
      Previews->DeletePage(p);
      if (p == 0) {
        // The only page: one page of the same size stays.
        if (PxDoc) PxDoc->Pages[0].Dim = size;
        OV->GoToPage(0, true, Lbl_Status, nullptr, 1);
      } else {
        // The last page is gone, so the one before it is shown: deleting index 4 of 5 goes to 3.
        OV->GoToPage(p - 1, true, Lbl_Status, nullptr, 1);
      }
    }
  }
  UpdatePriceLabels();
}

void TForm_Editor::Btn_Page_PrevBtnClick() { OV->PrevPage(nullptr); }
void TForm_Editor::Btn_Page_NextBtnClick() { OV->NextPage(nullptr); }

void TForm_Editor::PreviewsSelect(int32_t page) {
  // Selecting the page already shown does nothing, which spares a reload when the strip merely
  // repeats the current page.
  if (page == OV->GetCurPage()) return;
  // BeginBusy and EndBusy are plain calls, so a return added between them would leave the busy
  // state on.
  Application.BeginBusy(this);
  OV->GoToPage(page, true, Lbl_Status, nullptr, 1);
  ResetTextMemo();
  SyncThemesToPageKind(page);
  Application.EndBusy(this);
}

// Anything other than smNone and smSwap counts as a move. In either case the view then goes to the
// target position.
void TForm_Editor::PreviewsSwapMove(VCL_ObjPreviews::TSwapMove swapMove, int32_t source, int32_t target) {
  if (swapMove == VCL_ObjPreviews::smNone) return;
  if (swapMove == VCL_ObjPreviews::smSwap) OV->SwapPages(source, target);
  else OV->MovePage(source, target);
  OV->GoToPage(target, true, Lbl_Status, nullptr, 1);
}

void TForm_Editor::OVUndoRedo(int32_t undo, int32_t redo) {
  Btn_Menu_Undo->SetVisible(undo > 0);
  Btn_Menu_Redo->SetVisible(redo > 0);
}

void TForm_Editor::Btn_Menu_UndoBtnClick() {
  // Typing in the memo is finished before the undo step is taken; redo keeps the same order.
  FinishMemoTyping();
  OV->Undo();
}

void TForm_Editor::Btn_Menu_RedoBtnClick() {
  FinishMemoTyping();
  OV->Redo();
}

void TForm_Editor::Btn_Menu_OrderBtnClick() {
  static TFrameCheck check;
  OV->CheckFrames(check, 6);
  if (check.EmptyPages > 0) {
    std::string summary;
    OV->GetOrderSummary(check, 2, 1, summary);
    // Answer 0 goes on with the order. Any other answer leaves before anything is scheduled.
    if (ShowOrderQuestion("사진을 넣지 않은 페이지가 있습니다.", "계속 진행하시겠습니까 ?", summary) != 0) return;
  }
  // The main window may be null: the schedule then gets a null timer and no page is switched.
  SetWebSchedule(Form_Brevano ? Form_Brevano->Timer_Web : nullptr, 1, BuildServerURL(ukOrder, SideCount()));
  if (Form_Brevano) Form_Brevano->ShowPage(0);
}
