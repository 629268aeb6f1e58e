// The editor window's designs: opening a downloaded design and emptying the
// editor.
#include "app/editor_window.h"

#include "controls/btn.h"
#include "editor/obj_layer_list.h"
#include "editor/obj_viewer.h"
#include "foundation/debug_log.h"
#include "platform/std_controls.h"
#include "platform/notebook.h"

#include <filesystem>

void TForm_Editor::ResetDocument() {
  if (PxDoc) InitDocRec(*PxDoc);
  OV->Redraw(1);
  ObjLayer->Clear();
  ObjLayer->Redraw(1);
  Lbl_AlbumTitle->SetCaption("...");
  Lbl_Price_Sum->SetCaption("...");
  Lbl_Price_Info->SetCaption("...");
  NB_Property->SetPageIndex(0);
  NB_Property->Tag = 0;
  SelectMenuButton(1);
}

void TForm_Editor::OpenDesign(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return;
  OP_Bottom_MenuResize();
  DebugLog("[App] Editor Open " + fileName);
  Timer_Selected->SetEnabled(true);
  OP_Bottom_MenuResize();
}

bool TForm_Editor::IsDocEmpty() {
  if (!PxDoc) return true;
  // Pictures sit in objects' slots, so a document without objects holds none.
  for (const TPxPageRec& page : PxDoc->Pages)
    if (PageObjCount(page) > 0) return false;
  return true;
}
