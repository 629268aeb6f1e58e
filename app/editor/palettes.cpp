// The editor window's palettes: filling them at the first activation, their
// theme pickers and filters, the themes that follow the page kind, and the
// drag sources that write the drag record before the in-program drag starts.
#include "app/editor/window.h"

#include "app/shop/resource_lists.h"
#include "app/shop/server_link.h"
#include "controls/btn.h"
#include "controls/img_list.h"
#include "controls/picker_list.h"
#include "controls/progress_osx.h"
#include "editor/obj_viewer.h"
#include "foundation/debug_log.h"
#include "foundation/file_format.h"
#include "foundation/save_temp.h"
#include "photos/photo_browser.h"
#include "platform/application.h"
#include "platform/std_controls.h"

#include <filesystem>
#include <fstream>

namespace {

// The activation's palette table.
struct TPaletteRow {
  const char* LogLine;
  TResourceKind Kind;
  // Pointers to members let the static table name fields without a form at hand; FillPalettes
  // applies them to its own form.
  TPickerList* TForm_Editor::*Picker;  // null: fixed items
  int Tokens;
  bool WriteIndex;
  TImgList* TForm_Editor::*Palette;
  std::string TPathWSs::*Folder;
  // Progress shown once this row is done, not before it.
  int Progress;
  const char* Caption;
};

// Rows run from top to bottom and their progress climbs from 50 to 90, so a new row belongs where
// its number fits. Layout and background have no picker here because their filters are the fixed
// lists below.
const TPaletteRow PaletteTable[] = {
    {"[Res] Line Init", rkLine, &TForm_Editor::PL_Line_Thema, 6, false, &TForm_Editor::IL_04_Line, &TPathWSs::Line,
     50, "분리선 초기화..."},
    {"[Res] Symbol Init", rkSymbol, &TForm_Editor::PL_Symbol_Thema, 6, false, &TForm_Editor::IL_05_Symbol,
     &TPathWSs::Symbol, 55, "심볼 초기화..."},
    {"[Res] Shape Init", rkShape, &TForm_Editor::PL_Shape_Thema, 6, false, &TForm_Editor::IL_06_Shape,
     &TPathWSs::Shape, 60, "도형 초기화..."},
    {"[Res] Layout Init", rkLayout, nullptr, 10, true, &TForm_Editor::IL_07_Layout, &TPathWSs::Layout, 65,
     "레이아웃 초기화..."},
    {"[Res] Product Init", rkProduct, &TForm_Editor::PL_Product_Thema, 6, false, &TForm_Editor::IL_08_Product,
     &TPathWSs::Product, 70, "제품 초기화..."},
    {"[Res] Icon Init", rkIcon, &TForm_Editor::PL_Icon_Thema, 8, true, &TForm_Editor::IL_09_Icon, &TPathWSs::Icon,
     75, "아이콘 초기화..."},
    {"[Res] Infograph Init", rkInfoGraph, &TForm_Editor::PL_Infograph_Thema, 6, false,
     &TForm_Editor::IL_10_Infograph, &TPathWSs::InfoGraph, 80, "인포그래픽 초기화..."},
    {"[Res] Vector Init", rkVector, &TForm_Editor::PL_Vector_Thema, 6, false, &TForm_Editor::IL_11_Vector,
     &TPathWSs::Vector, 85, "백터 초기화..."},
    {"[Res] BackGround Init", rkBackGround, nullptr, 8, true, &TForm_Editor::IL_12_BackGround,
     &TPathWSs::BackGround, 90, "배경 초기화..."},
};

// The list as downloaded, one line each, through a temporary file renamed
// over the old one.
void WriteIndexFile(const std::string& folder, const std::vector<std::string>& lines) {
  // Without a folder the path would be a bare "index.txt" in the current directory.
  if (folder.empty()) return;
  const std::filesystem::path target = std::filesystem::path(folder) / "index.txt";
  std::string text;
  // Every line gets its line end, the last one too. An empty list gives an empty text, which is
  // still written.
  for (const auto& line : lines) text += line + "\r\n";
  WriteFileReplacing(target.string(), text);
}

// The layout picker's rows: filter and count filter.
struct TLayoutFilter {
  const char* Filter;
  int32_t Count;
};
// The picker's item index is the index into this table: item 5 filters "Page" with count 3.
// SyncThemesToPageKind selects 1 for covers and 2 for pages, so those two places must keep their
// meaning here and in BackGroundFilters.
const TLayoutFilter LayoutFilters[8] = {{"", -1},      {"Cover", -1}, {"Page", -1}, {"Page", 1},
                                        {"Page", 2},   {"Page", 3},   {"Page", 4},  {"Page", 5}};
const char* const BackGroundFilters[3] = {"", "Cover", "Page"};

}  // namespace

// Handles one resource kind at a time: picker, index file, thumbnails, redraw, progress. Without
// ResourceLists each row works on an empty list, so the pickers still get their first item.
void TForm_Editor::FillPalettes() {
  const std::vector<std::string> none;
  for (const TPaletteRow& row : PaletteTable) {
    DebugLog(row.LogLine);
    const std::vector<std::string>& lines = ResourceLists ? ResourceLists->Of(row.Kind) : none;
    FillThemePicker(lines, row.Tokens, row.Picker ? this->*row.Picker : nullptr, 3);
    const std::string folder = PathWSs.*row.Folder;
    if (row.WriteIndex) WriteIndexFile(folder, lines);
    TImgList* palette = this->*row.Palette;
    // The first callback adds a finished item to the palette. The second lets the application
    // handle its messages, so other handlers can run while later palettes are still empty.
    BuildResourceThumbnails(
        row.Kind,
        [palette](const TResourceItem& item) {
          palette->AddItem(item.ItemKind, item.Name, item.Tag, &item.Picture, item.Value, item.Title, item.Number);
        },
        folder, [](const std::string&) { Application.ProcessMessages(); }, 0xD9D9D9, 80, lines);
    palette->Redraw(2);
    TProgressOSX::StepProgress(ActivationProgress, row.Progress, row.Caption);
    // These two pickers are not filled here, so their present choice is applied once their items
    // are in.
    if (row.Kind == rkLayout) PL_Layout_ThemaChange();
    if (row.Kind == rkBackGround) PL_BackGround_ThemaChange();
  }
}

// ---- theme pickers -------------------------------------------------------------------------

void TForm_Editor::FillThemePicker(const std::vector<std::string>& lines, int count, TPickerList* picker,
                                   int column) {
  std::vector<std::string> themes;
  CollectResourceThemes(lines, count, column, themes);
  // A row without a picker ends here.
  if (!picker) return;
  // The first item means "all". ApplyPickerFilter depends on it being at index 0, with the themes
  // from 1 on.
  std::vector<std::string> items{"전체"};
  items.insert(items.end(), themes.begin(), themes.end());
  picker->SetItems(items);
  picker->SetItemIndex(0);
}

void TForm_Editor::ApplyPickerFilter(TImgList* list, const TPickerList* picker) {
  // Index 0 is the "all" item and a negative index means no choice; both give the empty filter.
  // Otherwise the theme's text itself is the filter.
  list->SetilFilter(picker->ItemIndex() <= 0 ? std::string() : picker->GetText());
}

void TForm_Editor::PL_Line_ThemaChange() { ApplyPickerFilter(IL_04_Line, PL_Line_Thema); }
void TForm_Editor::PL_Symbol_ThemaChange() { ApplyPickerFilter(IL_05_Symbol, PL_Symbol_Thema); }
void TForm_Editor::PL_Shape_ThemaChange() { ApplyPickerFilter(IL_06_Shape, PL_Shape_Thema); }
void TForm_Editor::PL_Product_ThemaChange() { ApplyPickerFilter(IL_08_Product, PL_Product_Thema); }
void TForm_Editor::PL_Icon_ThemaChange() { ApplyPickerFilter(IL_09_Icon, PL_Icon_Thema); }
void TForm_Editor::PL_Infograph_ThemaChange() { ApplyPickerFilter(IL_10_Infograph, PL_Infograph_Thema); }
void TForm_Editor::PL_Vector_ThemaChange() { ApplyPickerFilter(IL_11_Vector, PL_Vector_Thema); }

void TForm_Editor::PL_Layout_ThemaChange() {
  // The old count is cleared before the text changes, so it is not combined with the new text.
  // Going from "Page" with count 3 to "Cover" would otherwise filter covers by 3 for a moment.
  IL_07_Layout->SetilFilterCnt(-1);
  const int32_t i = PL_Layout_Thema->ItemIndex();
  // An index outside 0 to 7, such as -1 for no choice, falls back to the first row.
  const TLayoutFilter f = i >= 0 && i < 8 ? LayoutFilters[i] : LayoutFilters[0];
  IL_07_Layout->SetilFilter(f.Filter);
  IL_07_Layout->SetilFilterCnt(f.Count);
}

void TForm_Editor::PL_BackGround_ThemaChange() {
  const int32_t i = PL_BackGround_Thema->ItemIndex();
  // Out of range gives the empty filter, as for the layouts.
  IL_12_BackGround->SetilFilter(i >= 0 && i < 3 ? BackGroundFilters[i] : "");
}

void TForm_Editor::SyncThemesToPageKind(int32_t page) {
  // Without a document, or with a page outside it, the kind is ppaNone. That ends in the default
  // case, which leaves pickers and buttons as they are.
  const uint8_t kind = PxDoc && page >= 0 && page < DocPageCount(*PxDoc) ? PxDoc->Pages[page].Attr : ppaNone;
  int32_t index;
  switch (kind) {
    case ppaCoverSingle:
    case ppaCoverDouble:
    case ppaCoverProduct:
      index = 1;
      // Covers switch off both background buttons. The page case below has to switch them on
      // again, or they would stay off after a visit to a cover.
      Btn_Prop_BackGround_Image->SetEnabled(false);
      Btn_Prop_BackGround_Color->SetEnabled(false);
      break;
    case ppaPageSingle:
    case ppaPageDouble:
    case ppaEndPageSingle:
    case ppaEndPageDouble:
      index = 2;
      Btn_Prop_BackGround_Image->SetEnabled(true);
      Btn_Prop_BackGround_Color->SetEnabled(true);
      break;
    default:
      return;
  }
  // The index is set first because the handlers read it from the picker to choose the filter.
  PL_BackGround_Thema->SetItemIndex(index);
  PL_BackGround_ThemaChange();
  PL_Layout_Thema->SetItemIndex(index);
  PL_Layout_ThemaChange();
}

// ---- drag sources --------------------------------------------------------------------------

void TForm_Editor::PaletteStartDrag(TImgList* source, const std::string& kind, const std::string& name) {
  TImg_Data* item = source->GetSelItem();
  // With nothing selected, or an item of another kind, no drag starts and the old record stays as
  // it was.
  if (!item || item->Kind != 1) return;
  DragInfo.Source = source;
  DragInfo.Kind = kind;
  DragInfo.Text = name;
  // The list may still hold the files of an earlier photo drag. A palette item travels as a single
  // entry, its hint, with its id in Value.
  DragInfo.Items.clear();
  DragInfo.Items.push_back(item->Hint);
  DragInfo.Value = item->Id;
  DragInfo.Picture = std::make_shared<TBitmap32>(item->Bitmap);
  // Called last, since the receiver gets the record and needs every field filled in.
  if (OnDragStarted) OnDragStarted(DragInfo);
}

void TForm_Editor::IL_02_FrameStartDrag() {
  // The frame list also serves the shape button: at button index 3 the drag carries the shape
  // list's name, while Source stays the frame list.
  const bool shapes = Btn_Menu_06_Shape->AB_BtnInx() == 3;
  PaletteStartDrag(IL_02_Frame, "ClipArt", shapes ? "IL_06_Shape" : "IL_02_Frame");
}
void TForm_Editor::IL_04_LineStartDrag() { PaletteStartDrag(IL_04_Line, "ClipArt", "IL_04_Line"); }
void TForm_Editor::IL_05_SymbolStartDrag() { PaletteStartDrag(IL_05_Symbol, "ClipArt", "IL_05_Symbol"); }
void TForm_Editor::IL_06_ShapeStartDrag() { PaletteStartDrag(IL_06_Shape, "ClipArt", "IL_06_Shape"); }
// Layouts travel as "Page" and backgrounds as "BackGround"; the other palettes here use "ClipArt".
void TForm_Editor::IL_07_LayoutStartDrag() { PaletteStartDrag(IL_07_Layout, "Page", "IL_07_Layout"); }
void TForm_Editor::IL_08_ProductStartDrag() { PaletteStartDrag(IL_08_Product, "ClipArt", "IL_08_Product"); }
void TForm_Editor::IL_09_IconStartDrag() { PaletteStartDrag(IL_09_Icon, "ClipArt", "IL_09_Icon"); }
void TForm_Editor::IL_10_InfographStartDrag() { PaletteStartDrag(IL_10_Infograph, "ClipArt", "IL_10_Infograph"); }
void TForm_Editor::IL_11_VectorStartDrag() { PaletteStartDrag(IL_11_Vector, "ClipArt", "IL_11_Vector"); }
void TForm_Editor::IL_12_BackGroundStartDrag() {
  PaletteStartDrag(IL_12_BackGround, "BackGround", "IL_12_BackGround");
}

void TForm_Editor::BrowserAllStartDrag() {
  std::vector<std::string> files;
  auto picture = std::make_shared<TBitmap32>();
  // Fills both the file list and the drag picture. If no file comes back, StartPhotoDrag drops the
  // request.
  BrowserAll->PrepareDrag(files, *picture, clPurple);
  StartPhotoDrag(files, picture);
}

// The first file decides the kind for the whole selection, so a design in front makes all the
// files travel as "Doc".
void TForm_Editor::StartPhotoDrag(const std::vector<std::string>& files, const std::shared_ptr<TBitmap32>& picture) {
  if (files.empty()) return;
  // The panel lists photos and designs: what is no design travels as photos,
  // also a file that is gone or no picture (the drop says why it is not
  // used), so an old kind word never travels with these files.
  const std::string kind = File_Format(files.front(), true) == fmtQFD ? "Doc" : "Img";
  // Runs before the fields below are set, so nothing it does to the record can undo them.
  SetDragInfo(DragInfo, kind, 100);
  DragInfo.Source = BrowserAll;
  DragInfo.Items = files;
  DragInfo.Picture = picture;
  if (OnDragStarted) OnDragStarted(DragInfo);
}
