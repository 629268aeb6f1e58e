// The full-page preview borrows the editor's page editor and strip, pages
// through the design read-only and gives everything back on Escape.
#include "app/dialogs/preview_window.h"
#include "controls/btn.h"
#include "controls/obj_panel.h"
#include "document/doc_records.h"
#include "editor/obj_viewer.h"
#include "foundation/language_texts.h"
#include "platform/application.h"

#include <gtest/gtest.h>

namespace {

// The checks on the open window run from a posted call, because RunPreviewWindow does not return
// until the window closes. The call therefore pages on, notes the label and ends by sending
// Escape; without that key the test would hang.
TEST(PreviewWindow, EscapeGivesTheControlsBackAndPagingFollowsTheLabel) {
  InitializeDocRecords();
  InitializeLanguageTexts();
  TForm editor(nullptr);
  editor.SetBounds(0, 0, 900, 700);
  TControl body(&editor);
  body.SetParent(&editor);
  body.SetAlign(alClient);
  auto* ov = new TObjViewer(&editor);
  ov->SetParent(&body);
  ov->SetAlign(alClient);
  TControl strip(&editor);
  strip.SetParent(&body);
  strip.SetAlign(alBottom);
  strip.SetHeight(112);
  editor.AlignControls();
  body.AlignControls();
  InitDocRec(*PxDoc);
  for (int i = 0; i < 3; ++i) InitPageRec(PxDoc->Pages[i], true);
  PxDoc->PageCount = 3;
  PxDoc->CurPage = 0;
  // Turned on first, so that both hiding it and putting it back can be seen.
  ov->SetShowRuler(true);

  // Shows that the posted call found the window; its early return would otherwise skip the checks
  // in silence.
  bool looked = false;
  std::string labelAfterNext;
  Application.PostCall(nullptr, [&] {
    TForm_Dlg_Preview* p = Form_Dlg_Preview;
    if (!p) return;
    looked = true;
    EXPECT_EQ(ov->Parent(), p->OP_ObjViewer);
    EXPECT_EQ(strip.Parent(), p->OP_Preview);
    // Only the parent changes while the editor is borrowed; the owner stays the same.
    EXPECT_EQ(ov->Owner(), &editor);
    EXPECT_TRUE(ov->ShowPreviewMode);
    EXPECT_FALSE(ov->ShowShadow);
    EXPECT_FALSE(ov->ShowGuide) << "the page as it prints";
    EXPECT_FALSE(ov->ShowRuler());
    EXPECT_TRUE(ov->HasEditOption(VCL_ObjViewer::eoReadOnly));
    EXPECT_EQ(p->Lbl_Page_Info->Caption(), "1 / 3");
    p->Btn_PageNext->MouseDown(mbLeft, ssLeft, 3, 3);
    p->Btn_PageNext->MouseUp(mbLeft, 0, 3, 3);
    labelAfterNext = p->Lbl_Page_Info->Caption();
    EXPECT_EQ(p->Lbl_Page_Info->Left(), p->Btn_PagePrev->Left() + 37);
    char16_t esc = 27;
    p->KeyPress(esc);
  });
  RunPreviewWindow(&editor, ov, &strip);
  EXPECT_TRUE(looked);
  EXPECT_EQ(labelAfterNext, "2 / 3");
  // CurPage counts from 0 and the label from 1, so page 2 of 3 is index 1. Closing keeps the page
  // reached.
  EXPECT_EQ(PxDoc->CurPage, 1);
  EXPECT_EQ(Form_Dlg_Preview, nullptr);
  EXPECT_EQ(ov->Parent(), &body);
  EXPECT_EQ(strip.Parent(), &body);
  EXPECT_FALSE(ov->ShowPreviewMode);
  EXPECT_TRUE(ov->ShowShadow);
  EXPECT_TRUE(ov->ShowGuide);
  EXPECT_TRUE(ov->ShowRuler());
  EXPECT_FALSE(ov->HasEditOption(VCL_ObjViewer::eoReadOnly));
}

}  // namespace
