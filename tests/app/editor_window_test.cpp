// The editor window: the first activation against the bundled shop and with
// an empty resource index, the left menu, the percent captions, the theme
// filters and the page-kind themes, the drag sources, the photo source
// panel, the refit after a maximise and closing.
#include "app/editor/window.h"

#include "app/dialogs/preview_window.h"

#include "app/editor/skins.h"
#include "app/shop/resource_lists.h"
#include "app/shop/server_link.h"
#include "controls/btn.h"
#include "controls/flat_combo_box.h"
#include "controls/img_list.h"
#include "controls/obj_panel.h"
#include "controls/picker_list.h"
#include "controls/progress_osx.h"
#include "controls/scroll_bar_skin.h"
#include "controls/skin_pictures.h"
#include "editor/obj_layer_list.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "foundation/debug_log.h"
#include "foundation/embedded_fonts.h"
#include "foundation/fault_hook.h"
#include "foundation/host_params.h"
#include "foundation/language_texts.h"
#include "photos/shell_tree.h"
#include "platform/application.h"
#include "platform/resources.h"
#include "platform/edit.h"
#include "platform/std_controls.h"
#include "platform/notebook.h"
#include "platform/panel.h"
#include "platform/splitter.h"
#include "platform/timer.h"
#include "tests/app/pump_fixture.h"
#include "tests/server/shop_process.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

using namespace shoptest;

namespace {

// Clicks a button by calling its mouse handlers directly, so no message loop is needed and the
// click's work is done on return.
void Press(TBtn* b) {
  b->MouseDown(mbLeft, ssLeft, 2, 2);
  b->MouseUp(mbLeft, ssLeft, 2, 2);
}

// Opens the picker's list and clicks its row.
void Pick(TPickerList* p, int row) {
  p->MouseDown(mbLeft, ssLeft, 5, 5);
  p->MouseUp(mbLeft, 0, 5, 5);
  TplList* list = p->List();
  // Turns a row number into a point 3 pixels inside that row, relative to the first row in view.
  // With TopRow 0 and a row height of 20, row 5 gives 5 x 20 + 3 = 103. The row must not lie above
  // TopRow.
  const int32_t y = (row - list->TopRow()) * p->ItemHeight() + 3;
  list->MouseMove(0, 5, y);
  // The press alone chooses the row; no release is sent to the list.
  list->MouseDown(mbLeft, ssLeft, 5, y);
}

// Unlike a fixture that builds its window in SetUp, this one leaves it to Make, so a test can
// first set the resource address or fetcher that activation will use.
class EditorWindow : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDebugLog();
    InitializeDocRecords();
    CreateResourceLists(ResourceLists);
    InitPathWSs((dir.Path() / "data").string() + "/", PathWSs);
    // Log lines are also collected in log, where Find looks for them. The file path needs PathWSs,
    // so the folders are set up before this.
    DebugLogOpen(PathWSs.Root + "log.txt", &log);
    SystemEnv().WebParam.WindowStyle = 1;
  }
  void TearDown() override {
    // Harmless when a test made no window or deleted it itself, as long as that test set the
    // pointer back to null.
    delete editor;
    // log is a member of the fixture and dies with it, so the log must let go of it here.
    DebugLogSetViewer(nullptr);
    // Drops a fetcher a test installed, which would otherwise answer the next test's requests too.
    SetResourceFetcher({});
    FreeResourceLists(ResourceLists);
    FinalizeDocRecords();
  }
  // Builds the window and hooks up a progress bar for activation. Call it once per test: a second
  // call would overwrite the pointer without deleting the first window.
  TForm_Editor* Make() {
    editor = new TForm_Editor(nullptr);
    bar = new TProgressOSX(editor);
    editor->ActivationProgress = bar;
    return editor;
  }
  // The position of the first of these log texts after from; npos when absent.
  size_t Find(const std::string& text, size_t from = 0) const {
    // The search includes from itself, so passing the last hit back in can find the same line
    // again.
    for (size_t i = from; i < log.size(); ++i)
      if (log[i].find(text) != std::string::npos) return i;
    return std::string::npos;
  }
  static std::vector<std::string> Visible(TImgList& list) {
    // Called for its layout work: it settles the X of the items, and an X of -1000 marks one the
    // current filter leaves out.
    list.View();
    std::vector<std::string> hints;
    for (TImg_Data* d = list.FirstItem(); d; d = d->Next)
      if (d->Kind == 1 && d->X != -1000) hints.push_back(d->Hint);
    return hints;
  }
  // Counts the picture items (Kind 1) whether or not a filter hides them, unlike Visible.
  static int Pictures(TImgList& list) {
    int n = 0;
    for (TImg_Data* d = list.FirstItem(); d; d = d->Next) n += d->Kind == 1;
    return n;
  }

  testsupport::TempDir dir;
  TLogViewer log;
  TForm_Editor* editor = nullptr;
  TProgressOSX* bar = nullptr;
};

TEST_F(EditorWindow, FirstActivationAgainstTheShop) {
  TShopProcess shop;
  ASSERT_TRUE(shop.Start(dir.Path() / "shop"));
  // Must be set before FormActivate, which reads the shop's index from this address.
  Server_Info.URL_Resources = shop.Base + "/res/index.txt";
  TForm_Editor& e = *Make();
  std::vector<int32_t> steps;
  e.FormActivate();

  // The log lines in their order.
  size_t at = 0;
  for (const char* line : {"[App] Editor Activate", "[App] Editor Started", "[Res] Font Init", "[Res] Line Init",
                           "[Res] Symbol Init", "[Res] Shape Init", "[Res] Layout Init", "[Res] Product Init",
                           "[Res] Icon Init", "[Res] Infograph Init", "[Res] Vector Init", "[Res] BackGround Init",
                           "[Res] Template Init", "[Res] Done"}) {
    // Searching on from the last hit makes the order count, while other lines may stand in
    // between.
    at = Find(line, at);
    ASSERT_NE(at, std::string::npos) << line;
  }
  EXPECT_EQ(Find("[Err] Get URL_Resource"), std::string::npos);
  // The bar ends at 98, and does so with an empty index too.
  EXPECT_EQ(bar->Progress(), 98);

  // Palettes hold the shop's items; pickers "전체" and the shop's themes.
  for (TImgList* list : {e.IL_04_Line, e.IL_05_Symbol, e.IL_06_Shape, e.IL_08_Product, e.IL_09_Icon,
                         e.IL_10_Infograph, e.IL_11_Vector})
    EXPECT_EQ(Pictures(*list), 4) << list->Name();
  EXPECT_EQ(Pictures(*e.IL_07_Layout), 5);
  EXPECT_EQ(Pictures(*e.IL_12_BackGround), 4);
  for (TPickerList* p : {e.PL_Line_Thema, e.PL_Symbol_Thema, e.PL_Shape_Thema, e.PL_Product_Thema,
                          e.PL_Icon_Thema, e.PL_Infograph_Thema, e.PL_Vector_Thema}) {
    // The entry for everything comes first and stays selected, so a newly filled palette starts
    // unfiltered.
    EXPECT_EQ(p->Items(), (std::vector<std::string>{"전체", "기본", "여행"})) << p->Name();
    EXPECT_EQ(p->ItemIndex(), 0);
  }
  EXPECT_EQ(e.PL_Layout_Thema->Items().size(), 8u);
  EXPECT_EQ(e.Skin_ShellTree->Attached(), static_cast<TControl*>(e.ShellTree));
  EXPECT_EQ(MsgBoxOwner, &e);
  EXPECT_FALSE(e.PL_BackGround_Thema->Enabled());
  // These three folders get an index file holding full shop addresses; the line folder, checked
  // below, gets none.
  for (const std::string& folder : {PathWSs.Layout, PathWSs.Icon, PathWSs.BackGround}) {
    const std::string text = testsupport::ReadFileBytes(folder + "index.txt");
    EXPECT_NE(text.find(shop.Base + "/res/"), std::string::npos) << folder;
  }
  EXPECT_FALSE(std::filesystem::exists(PathWSs.Line + "index.txt"));

  // The frames come from the templates: shapes from object 1, valued "URL".
  ASSERT_GT(Pictures(*e.IL_02_Frame), 0);
  for (TImg_Data* d = e.IL_02_Frame->FirstItem(); d; d = d->Next)
    if (d->Kind == 1) {
      EXPECT_EQ(d->Hint, "URL");
      EXPECT_GE(d->Id, 1);
      EXPECT_LT(d->Id, 44);
    }
  // At most 44 objects means indexes 0 to 43, which agrees with the id range checked in the loop.
  EXPECT_LE(PxObjTplPage->ObjCount, 44);
  EXPECT_GT(e.CB_Prop_Txt_Font->Items().size(), 1u);
  // Filling the palettes and the template page must not touch the customer's document.
  EXPECT_TRUE(e.IsDocEmpty());

  // A second activation does nothing.
  const size_t lines = log.size();
  e.FormActivate();
  EXPECT_EQ(log.size(), lines);
  EXPECT_EQ(Pictures(*e.IL_04_Line), 4);
  // The language boxes lose their owner with the window.
  delete editor;
  // TearDown deletes this pointer again, so it has to be null by then.
  editor = nullptr;
  EXPECT_EQ(MsgBoxOwner, nullptr);
}

// A first start on a full data folder: the built-in fonts that cannot be
// written are told once, in one box, and none is left cut.
TEST_F(EditorWindow, FontsOnAFullDataFolderAreToldOnce) {
  std::string packed;
  // Without a packed font there is nothing to write and no failure to report, so the test is
  // skipped rather than failed.
  if (!LoadResourceData("Res_Font", EmbeddedFontTable().front().ResName, packed) || packed.empty())
    GTEST_SKIP() << "no built-in fonts in this build";
  // Succeeds with no lines, so activation runs without a shop.
  SetResourceFetcher([](const std::string&, std::vector<std::string>& lines) {
    lines.clear();
    return true;
  });
  Server_Info.URL_Resources = "no address";
  TForm_Editor& e = *Make();
  // Set after the window is built and limited to the font folder, so that other files, such as the
  // log, can still be written.
  SetFaults({{foWrite, fkNoSpace, PathWSs.Font}});
  testsupport::TDialogAnswers boxes;
  boxes.Queue(IDOK);
  e.FormActivate();
  // The second activation must not bring the box up again; a single answer is queued.
  e.FormActivate();
  ClearFaults();
  size_t told = 0;
  for (const auto& b : boxes.Shown())
    if (b.Text.rfind("글꼴 파일을 저장하지 못했습니다.\n" + PathWSs.Font, 0) == 0) {
      ++told;
      EXPECT_NE(b.Text.find("\n저장 공간이 부족합니다."), std::string::npos) << b.Text;
    }
  EXPECT_EQ(told, 1u);
  // Together with told this means the font message was the one box shown, with no other complaint
  // beside it.
  EXPECT_EQ(boxes.Shown().size(), 1u);
  // The error code makes a missing folder count as an empty one instead of throwing.
  std::error_code ec;
  for (const auto& f : std::filesystem::directory_iterator(PathWSs.Font, ec)) ADD_FAILURE() << "left: " << f.path();
}

TEST_F(EditorWindow, EmptyIndexLeavesPalettesEmptyButFillsTheFrames) {
  // The fetch itself reports success but delivers no lines. The window treats that as a failed
  // index and logs it, as checked below.
  SetResourceFetcher([](const std::string&, std::vector<std::string>& lines) {
    lines.clear();
    return true;
  });
  Server_Info.URL_Resources = "no address";
  TForm_Editor& e = *Make();
  e.FormActivate();
  EXPECT_NE(Find("[Err] Get URL_Resource no address"), std::string::npos);
  for (TImgList* list : {e.IL_04_Line, e.IL_05_Symbol, e.IL_06_Shape, e.IL_07_Layout, e.IL_08_Product, e.IL_09_Icon,
                         e.IL_10_Infograph, e.IL_11_Vector, e.IL_12_BackGround})
    EXPECT_EQ(Pictures(*list), 0) << list->Name();
  for (TPickerList* p : {e.PL_Line_Thema, e.PL_Symbol_Thema, e.PL_Shape_Thema, e.PL_Product_Thema,
                          e.PL_Icon_Thema, e.PL_Infograph_Thema, e.PL_Vector_Thema})
    EXPECT_EQ(p->Items(), (std::vector<std::string>{"전체"})) << p->Name();
  // Frames are taken from the built-in templates, so they do not depend on the index.
  EXPECT_GT(Pictures(*e.IL_02_Frame), 0);
  EXPECT_EQ(bar->Progress(), 98);
}

TEST_F(EditorWindow, LeftMenuPagesTagsAndPressedButtons) {
  TForm_Editor& e = *Make();
  // Tag is the button number less one throughout. The page follows the same rule except for button
  // 6, which shares page 1 with button 2; there only Tag tells the two menus apart.
  const struct {
    int Button, Page, Tag;
  } rows[] = {{1, 0, 0}, {2, 1, 1}, {3, 2, 2}, {4, 3, 3}, {5, 4, 4}, {6, 1, 5},
              {7, 6, 6}, {8, 7, 7}, {9, 8, 8}, {10, 9, 9}, {11, 10, 10}, {12, 11, 11}};
  for (const auto& r : rows) {
    Press(e.MenuButtons[static_cast<size_t>(r.Button - 1)]);
    EXPECT_EQ(e.NB_Property->PageIndex(), r.Page) << r.Button;
    EXPECT_EQ(e.NB_Property->Tag, r.Tag) << r.Button;
    // State 3 is the pressed look and 1 the normal one. Checking all twelve shows that the button
    // pressed before has been released.
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(e.MenuButtons[static_cast<size_t>(i)]->AB_BtnInx(), i == r.Button - 1 ? 3 : 1) << r.Button;
  }
  EXPECT_EQ(e.CB_Prop_Txt_Font->Text(), "나눔바른고딕");  // from the text menu
  EXPECT_EQ(e.Ed_Txt_Height->Text(), "25");
  // The help button and SelectMenuButton(0) change neither page nor Tag.
  Press(e.Btn_Menu_13_Help);
  e.SelectMenuButton(0);
  EXPECT_EQ(e.NB_Property->PageIndex(), 11);
  EXPECT_EQ(e.NB_Property->Tag, 11);
  // 0 matches no button, so even the twelfth, pressed last in the loop, falls back to normal.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(e.MenuButtons[static_cast<size_t>(i)]->AB_BtnInx(), 1);
}

TEST(EditorWindowCaption, PercentCaption) {
  // The percentage is cut, not rounded: 2 of 3 is 66.67 and shows 66. Signs are dropped, so 4 of
  // -4 is 100 and -3 of 10 is 30. A maximum of 0 gives an empty text instead of a division by
  // zero.
  const struct {
    const char* Prefix;
    int32_t Max, Position;
    const char* Text;
  } rows[] = {{"", 0, 5, ""}, {"", 200, 50, " 25%"}, {"Load", 3, 2, "Load 66%"}, {"", -4, 4, " 100%"},
              {"", 10, -3, " 30%"}, {"", 7, 7, " 100%"}};
  for (const auto& r : rows) EXPECT_EQ(TForm_Editor::PercentCaption(r.Prefix, r.Max, r.Position), r.Text) << r.Max;
}

TEST_F(EditorWindow, LayoutAndBackgroundFilters) {
  TForm_Editor& e = *Make();
  // A fixed size gives the palettes known room to lay out their items.
  e.IL_07_Layout->SetBounds(0, 0, 221, 600);
  e.IL_12_BackGround->SetBounds(0, 0, 221, 600);
  TBitmap32 pic(40, 30, pf32bit);
  const struct {
    const char* Name;
    int Tag;
    const char* Hint;
  } layouts[] = {{"Cover", 1, "c1"}, {"Page", 1, "p1"}, {"Page", 3, "p3"}, {"Page", 3, "p3b"}, {"Page", 5, "p5"}};
  for (const auto& l : layouts) e.IL_07_Layout->AddItem(1, l.Name, l.Tag, &pic, l.Hint, l.Hint, 1);
  // Index 0 shows everything, 1 the covers and 2 the inside pages. From 3 on, the index less two
  // is the Tag wanted: 5 asks for Tag 3 and finds p3 and p3b, 6 asks for Tag 4 and finds nothing.
  // Index 3 leaves out c1 although its Tag is 1, so the name has to match as well.
  const struct {
    int Index;
    std::vector<std::string> Shown;
  } rows[] = {{0, {"c1", "p1", "p3", "p3b", "p5"}}, {1, {"c1"}}, {2, {"p1", "p3", "p3b", "p5"}},
              {3, {"p1"}}, {5, {"p3", "p3b"}}, {6, {}}, {7, {"p5"}}};
  for (const auto& r : rows) {
    e.PL_Layout_Thema->SetItemIndex(r.Index);
    // The handler is called by hand after the index is set from code; the picks further down go
    // through the picker's own event.
    e.PL_Layout_ThemaChange();
    EXPECT_EQ(Visible(*e.IL_07_Layout), r.Shown) << e.PL_Layout_Thema->GetText();
  }
  // Choosing "내지 3장" in the picker's list filters through its change event.
  Pick(e.PL_Layout_Thema, 0);
  EXPECT_EQ(Visible(*e.IL_07_Layout).size(), 5u);
  Pick(e.PL_Layout_Thema, 5);
  EXPECT_EQ(e.PL_Layout_Thema->GetText(), "내지 3장");
  EXPECT_EQ(Visible(*e.IL_07_Layout), (std::vector<std::string>{"p3", "p3b"}));
  // Both backgrounds have Tag 1, so the name alone separates them.
  e.IL_12_BackGround->AddItem(1, "Cover", 1, &pic, "bc", "bc", 1);
  e.IL_12_BackGround->AddItem(1, "Page", 1, &pic, "bp", "bp", 2);
  for (const auto& [index, shown] : std::vector<std::pair<int, std::vector<std::string>>>{
           {0, {"bc", "bp"}}, {1, {"bc"}}, {2, {"bp"}}}) {
    e.PL_BackGround_Thema->SetItemIndex(index);
    e.PL_BackGround_ThemaChange();
    EXPECT_EQ(Visible(*e.IL_12_BackGround), shown) << index;
  }
  // A clip-art theme filters by the picker's text; "전체" clears it.
  e.IL_04_Line->SetBounds(0, 0, 221, 600);
  // A line counts if it splits into six parts, and part 3, counted from 0, is the theme: the first
  // line gives Sea. The last line has two parts and is passed over.
  e.FillThemePicker({"l :: c :: 1 :: Sea :: a :: b", "l :: c :: 2 :: Sky :: a :: b", "short :: line"}, 6,
                    e.PL_Line_Thema, 3);
  EXPECT_EQ(e.PL_Line_Thema->Items(), (std::vector<std::string>{"전체", "Sea", "Sky"}));
  e.IL_04_Line->AddItem(1, "Sea", 1, &pic, "s1", "", 1);
  e.IL_04_Line->AddItem(1, "Sky", 1, &pic, "k1", "", 2);
  // Row 0 is the entry for everything, so row 2 is Sky.
  Pick(e.PL_Line_Thema, 2);
  EXPECT_EQ(Visible(*e.IL_04_Line), (std::vector<std::string>{"k1"}));
  e.PL_Line_Thema->SetItemIndex(0);
  e.PL_Line_ThemaChange();
  EXPECT_EQ(Visible(*e.IL_04_Line), (std::vector<std::string>{"s1", "k1"}));
  // Lines with another token count leave only "전체".
  e.FillThemePicker({"a :: b :: c :: Sea"}, 6, e.PL_Symbol_Thema, 3);
  EXPECT_EQ(e.PL_Symbol_Thema->Items(), (std::vector<std::string>{"전체"}));
}

TEST_F(EditorWindow, ThemesFollowThePageKind) {
  TForm_Editor& e = *Make();
  // A cover, an inside page and a page without a kind, written straight into the record so that
  // the kinds are exactly these.
  PxDoc->PageCount = 3;
  PxDoc->Pages[0].Attr = ppaCoverDouble;
  PxDoc->Pages[1].Attr = ppaPageDouble;
  PxDoc->Pages[2].Attr = ppaNone;
  e.SyncThemesToPageKind(0);
  EXPECT_EQ(e.PL_BackGround_Thema->GetText(), "배경 커버");
  EXPECT_EQ(e.PL_Layout_Thema->GetText(), "커버");
  // On a cover the buttons for a background picture and colour are off; moving to an inside page
  // has to turn them on again.
  EXPECT_FALSE(e.Btn_Prop_BackGround_Image->Enabled());
  EXPECT_FALSE(e.Btn_Prop_BackGround_Color->Enabled());
  e.SyncThemesToPageKind(1);
  EXPECT_EQ(e.PL_BackGround_Thema->GetText(), "배경 페이지");
  EXPECT_EQ(e.PL_Layout_Thema->GetText(), "내지 전체");
  // The palette's filter must follow along with the picker's text, or the list would still show
  // covers.
  EXPECT_EQ(e.IL_12_BackGround->ilFilter(), "Page");
  EXPECT_TRUE(e.Btn_Prop_BackGround_Image->Enabled());
  EXPECT_TRUE(e.Btn_Prop_BackGround_Color->Enabled());
  // A page without a kind changes nothing.
  e.SyncThemesToPageKind(2);
  // Index 2 is the choice for all inside pages, left over from the page before.
  EXPECT_EQ(e.PL_Layout_Thema->ItemIndex(), 2);
}

TEST_F(EditorWindow, DragSourcesWriteTheDragRecord) {
  TForm_Editor& e = *Make();
  std::vector<TDragInfo> started;
  // Keeps a copy of each record as it is reported, so the number of drags can be counted and
  // earlier ones compared.
  e.OnDragStarted = [&](const TDragInfo& info) { started.push_back(info); };
  TBitmap32 pic(40, 40, pf32bit);
  const struct {
    TImgList* List;
    void (TForm_Editor::*Start)();
    const char* Kind;
    const char* Name;
  } rows[] = {
      {e.IL_02_Frame, &TForm_Editor::IL_02_FrameStartDrag, "ClipArt", "IL_02_Frame"},
      {e.IL_04_Line, &TForm_Editor::IL_04_LineStartDrag, "ClipArt", "IL_04_Line"},
      {e.IL_05_Symbol, &TForm_Editor::IL_05_SymbolStartDrag, "ClipArt", "IL_05_Symbol"},
      {e.IL_06_Shape, &TForm_Editor::IL_06_ShapeStartDrag, "ClipArt", "IL_06_Shape"},
      {e.IL_07_Layout, &TForm_Editor::IL_07_LayoutStartDrag, "Page", "IL_07_Layout"},
      {e.IL_08_Product, &TForm_Editor::IL_08_ProductStartDrag, "ClipArt", "IL_08_Product"},
      {e.IL_09_Icon, &TForm_Editor::IL_09_IconStartDrag, "ClipArt", "IL_09_Icon"},
      {e.IL_10_Infograph, &TForm_Editor::IL_10_InfographStartDrag, "ClipArt", "IL_10_Infograph"},
      {e.IL_11_Vector, &TForm_Editor::IL_11_VectorStartDrag, "ClipArt", "IL_11_Vector"},
      {e.IL_12_BackGround, &TForm_Editor::IL_12_BackGroundStartDrag, "BackGround", "IL_12_BackGround"},
  };
  // Counts the drags started so far and also makes the item ids differ: 40 for the first palette,
  // 41 for the next.
  int n = 0;
  for (const auto& r : rows) {
    TImgList& list = *r.List;
    list.SetBounds(0, 0, 221, 400);
    // A press on an empty area starts nothing.
    list.MouseDown(mbLeft, ssLeft, 200, 390);
    list.MouseUp(mbLeft, ssLeft, 200, 390);
    (e.*r.Start)();
    EXPECT_EQ(started.size(), static_cast<size_t>(n)) << r.Name;
    const std::string value = "http://shop/res/" + std::string(r.Name) + ".png";
    list.AddItem(1, "", 0, &pic, value, "item", 40 + n);
    list.View();
    TImg_Data* item = list.FirstItem();
    while (item && item->Kind != 1) item = item->Next;
    ASSERT_NE(item, nullptr);
    // Item positions are measured from the top of the content, so the scroll offset is taken off
    // to get the point in the view.
    list.MouseDown(mbLeft, ssLeft, item->X + 5, item->Y + 5 - list.View().ScrollTop);
    list.MouseUp(mbLeft, ssLeft, item->X + 5, item->Y + 5 - list.View().ScrollTop);
    (e.*r.Start)();
    ASSERT_EQ(started.size(), static_cast<size_t>(++n)) << r.Name;
    const TDragInfo& d = started.back();
    EXPECT_EQ(d.Source, &list);
    EXPECT_EQ(d.Kind, r.Kind);
    EXPECT_EQ(d.Text, r.Name);
    // n was raised in the check above, hence the less one: the first palette added id 40, n is now
    // 1, and 40 + 1 - 1 = 40.
    EXPECT_EQ(d.Value, 40 + n - 1);
    EXPECT_EQ(d.Items, (std::vector<std::string>{value}));
    ASSERT_TRUE(d.Picture);
    EXPECT_EQ(d.Picture->Width(), item->Bitmap.Width());
  }
  // The frame palette with the shapes menu pressed names the shapes.
  Press(e.Btn_Menu_06_Shape);
  // No new press on the list is needed; the item pressed in the loop is still the one dragged, and
  // just the name in Text changes with the menu.
  e.IL_02_FrameStartDrag();
  EXPECT_EQ(started.back().Text, "IL_06_Shape");

  // Photo drags: documents give "Doc", anything else "Img" (the drop tells
  // why a file that is no picture is not used), never an old kind word.
  testsupport::TempDir files;
  const std::string png = (files.Path() / "a.png").string(), txt = (files.Path() / "b.txt").string();
  TBitmap32 small(4, 4, pf32bit);
  // A PNG signature followed by zeros, enough to look like a PNG by its first bytes without being
  // a whole picture.
  testsupport::WriteFileBytes(png, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, '\0'));
  testsupport::WriteFileBytes(txt, "plain words");
  const size_t before = started.size();
  // The mixed pair is tried in both orders, so the kind cannot depend on which file comes first.
  e.StartPhotoDrag({txt, png}, nullptr);
  ASSERT_EQ(started.size(), before + 1);
  EXPECT_EQ(e.DragInfo.Kind, "Img");
  // Puts the count back to before, so the same check works for the next drag.
  started.pop_back();
  e.StartPhotoDrag({png, txt}, nullptr);
  ASSERT_EQ(started.size(), before + 1);
  EXPECT_EQ(started.back().Kind, "Img");
  EXPECT_EQ(started.back().Value, 100);
  EXPECT_EQ(started.back().Items, (std::vector<std::string>{png, txt}));
  // An empty file list starts no drag.
  e.StartPhotoDrag({}, nullptr);
  EXPECT_EQ(started.size(), before + 1);
}

TEST_F(EditorWindow, PhotoSourceSplittersRefitAndClose) {
  TForm_Editor& e = *Make();
  std::vector<std::string> asked;
  e.OnRequestDirectory = [&](const std::string& folder) { asked.push_back(folder); };
  e.ShellTreeHistory(dir.Path().string());
  // This folder does not exist. It is neither asked for nor remembered, so the one before stays
  // the requested folder.
  e.ShellTreeHistory((dir.Path() / "gone").string());
  EXPECT_EQ(asked, (std::vector<std::string>{dir.Path().string()}));
  EXPECT_EQ(e.RequestedFolder, dir.Path().string());

  // Sort pair: the inactive one becomes active first.
  std::vector<std::pair<int, int>> sorts;
  e.OnSortBy = [&](int item, int order) { sorts.emplace_back(item, order); };
  e.Btn_Sort_By_DateClick();
  EXPECT_EQ(e.Btn_Sort_By_Date->AB_BtnInx(), 3);
  EXPECT_EQ(e.Btn_Sort_By_Name->AB_BtnInx(), 2);
  e.Btn_Sort_By_NameClick();
  // One call per click, with the date button passing 5 and 1 and the name button 0 and 0.
  EXPECT_EQ(sorts, (std::vector<std::pair<int, int>>{{5, 1}, {0, 0}}));

  // Splitter limits.
  EXPECT_FALSE(e.Split_Body_Vert->ResizeTo(200));
  EXPECT_TRUE(e.Split_Body_Vert->ResizeTo(300));
  EXPECT_EQ(e.NB_Property->Width(), 300);
  EXPECT_FALSE(e.Split_Body_Vert->ResizeTo(381));
  EXPECT_FALSE(e.Split_Menu_Horz->ResizeTo(99));
  EXPECT_TRUE(e.Split_Menu_Horz->ResizeTo(150));
  EXPECT_EQ(e.OP_User_Photo->Height(), 150);

  // A maximise refits the page about 100 ms later.
  e.WindowStateChanged(wsMaximized);
  EXPECT_TRUE(e.Timer_Refresh->Enabled());
  // The clock starts a little after the timer did, so the measured time can fall just short of 100
  // ms; the bound of 90 below allows for that.
  const auto t0 = std::chrono::steady_clock::now();
  // The timer turns itself off when it has run, which is what ends the wait; 2000 ms is the limit
  // if it does not.
  EXPECT_TRUE(appfixture::PumpUntil([&] { return !e.Timer_Refresh->Enabled(); }, 2000));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(90));

  // Closing asks and closes only on Yes.
  testsupport::TDialogAnswers answers;
  answers.Queue(IDNO).Queue(IDYES);
  // Starts as true so that No has to clear it. It is then false for the second call, so Yes has to
  // set it: the handler must write the flag either way.
  bool canClose = true;
  e.FormCloseQuery(canClose);
  EXPECT_FALSE(canClose);
  e.FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  ASSERT_EQ(answers.Shown().size(), 2u);
  EXPECT_EQ(answers.Shown()[0].Text, "편집기를 종료하시겠습니까?");
  EXPECT_EQ(answers.Shown()[0].Caption, "정보");
}

TEST_F(EditorWindow, PreviewButtonLendsThePageEditorToThePreview) {
  TForm_Editor& e = *Make();
  // Both controls are moved into the preview while it is open, so their homes are noted here to
  // check that they come back.
  TControl* ovParent = e.OV->Parent();
  TControl* stripParent = e.Previews->Parent();
  bool looked = false;
  // Posted ahead because the press on the preview button does not return until the preview closes;
  // the checks run from the message loop in between.
  Application.PostCall(nullptr, [&] {
    TForm_Dlg_Preview* p = Form_Dlg_Preview;
    // If no preview is open, looked stays false and the check after the press fails.
    if (!p) return;
    looked = true;
    EXPECT_EQ(e.OV->Parent(), p->OP_ObjViewer);
    EXPECT_EQ(e.Previews->Parent(), p->OP_Preview);
    EXPECT_EQ(e.Btn_Menu_Preview->AB_BtnInx(), 3);
    EXPECT_TRUE(e.OV->HasEditOption(VCL_ObjViewer::eoReadOnly));
    char16_t esc = 27;
    // Escape closes the preview, which lets the waiting press return.
    p->KeyPress(esc);
  });
  Press(e.MenuButtons[3]);
  Press(e.Btn_Menu_Preview);
  EXPECT_TRUE(looked);
  // The tab pressed before the preview was opened is released as well.
  EXPECT_EQ(e.MenuButtons[3]->AB_BtnInx(), 1);
  EXPECT_EQ(e.Btn_Menu_Preview->AB_BtnInx(), 0);
  EXPECT_EQ(e.OV->Parent(), ovParent);
  EXPECT_EQ(e.Previews->Parent(), stripParent);
  // Left on, this option would keep the customer from editing after the preview.
  EXPECT_FALSE(e.OV->HasEditOption(VCL_ObjViewer::eoReadOnly));
  EXPECT_EQ(Form_Dlg_Preview, nullptr);
}

TEST_F(EditorWindow, PicturesComeFromTheGeneratedResources) {
  TForm_Editor& e = *Make();
  // An empty table would let the loop below pass without checking a picture.
  ASSERT_FALSE(EditorSkinEntries().empty());
  for (const TEditorSkinEntry& entry : EditorSkinEntries()) {
    TBitmap32 bmp;
    ASSERT_TRUE(LoadSkinBitmap(entry.Name, bmp)) << entry.Name << ": run brevano-tool skins window resources/app/BITMAP";
    EXPECT_EQ(bmp.Width(), entry.Width) << entry.Name;
    EXPECT_EQ(bmp.Height(), entry.Height) << entry.Name;
  }
  // The menu buttons are among them, at their strip size.
  const TBitmap32& strip = e.Btn_Menu_01_Photo->AB_Bitmap();
  // A tab picture is a strip of three frames, each 70 wide and 69 high, stacked downwards: 207 in
  // all.
  EXPECT_EQ(strip.Width(), 70);
  EXPECT_EQ(strip.Height(), 3 * 69);
}

TEST_F(EditorWindow, PaletteTabsShowTwelveDistinctPictures) {
  TForm_Editor& e = *Make();
  // The picture area above the caption of each tab's normal frame.
  std::vector<std::vector<uint32_t>> pictures;
  for (int i = 0; i < 12; ++i) {
    const TBitmap32& strip = e.MenuButtons[static_cast<size_t>(i)]->AB_Bitmap();
    std::vector<uint32_t> px;
    // The normal frame is the top one, so rows 12 to 37 and columns 20 to 49 lie inside it. That
    // gives 26 x 30 = 780 pixels per tab and leaves the caption out.
    for (int y = 12; y < 38; ++y)
      for (int x = 20; x < 50; ++x) px.push_back(strip.Pixel(x, y));
    // Two colours or fewer count as a blank tab.
    EXPECT_GT(std::set<uint32_t>(px.begin(), px.end()).size(), 2u) << "tab " << i + 1 << " shows no picture";
    pictures.push_back(px);
  }
  // Compares each pair once, 66 pairs for twelve tabs, so a picture used twice is reported with
  // both tab numbers.
  for (int i = 0; i < 12; ++i)
    for (int j = i + 1; j < 12; ++j) EXPECT_NE(pictures[i], pictures[j]) << "tabs " << i + 1 << " and " << j + 1;
}

TEST_F(EditorWindow, HelpButtonCoversNoTab) {
  TForm_Editor& e = *Make();
  // These two tabs are shown explicitly so that all twelve take up their places in the column.
  e.Btn_Menu_07_Layout->Show();
  e.Btn_Menu_12_BackGround->Show();
  // Roomy, about the main window's first size, just short of room, and short.
  for (int32_t windowHeight : {1040, 895, 880, 740}) {
    e.SetBounds(0, 0, 1097, windowHeight);
    // Called directly so that the buttons are placed for the new height before they are measured.
    e.Op_Menu_00_BaseResize();
    const int32_t height = e.Op_Menu_00_Base->Height();
    const TBtn* help = e.Btn_Menu_13_Help;
    // The tabs end at 12 x 69 + 3 = 831. The help button must end within the panel, or, where the
    // panel is too short, no lower than straight below the last tab.
    EXPECT_LE(help->Top() + help->Height(), std::max(height, 12 * 69 + 3 + help->Height())) << height;
    // With 10 pixels to spare under the tabs, the button keeps that distance from the bottom edge.
    if (height >= 12 * 69 + 3 + help->Height() + 10) {
      EXPECT_EQ(help->Top(), height - help->Height() - 10) << height;
    }
    for (int i = 0; i < 12; ++i) {
      const TBtn* tab = e.MenuButtons[static_cast<size_t>(i)];
      // Apart means that one ends before the other begins; touching is allowed, so a tab from 0 to
      // 69 and a help button at 69 do not overlap.
      const bool apart = help->Top() >= tab->Top() + tab->Height() || help->Top() + help->Height() <= tab->Top();
      EXPECT_TRUE(apart) << "height " << height << ": help over tab " << i + 1;
    }
  }
}

TEST_F(EditorWindow, PicturesDecodedAheadAreTheResourcesOwn) {
  // Has to run before the window is made, since the buttons take their pictures while it is built.
  PrepareEditorSkins();
  TForm_Editor& e = *Make();
  for (TBtn* b : e.MenuButtons) {
    // The array can hold empty places, which have no picture to compare.
    if (!b) continue;
    TBitmap32 want;
    // The resource name is the button's own name after a fixed prefix, so renaming a button also
    // changes the picture it needs.
    ASSERT_TRUE(LoadSkinBitmap("Editor_" + b->Name(), want)) << b->Name();
    const TBitmap32& got = b->AB_Bitmap();
    // Sizes are settled first, because the loop reads both pictures by the wanted one's width and
    // height.
    ASSERT_EQ(got.Width(), want.Width()) << b->Name();
    ASSERT_EQ(got.Height(), want.Height()) << b->Name();
    for (int32_t y = 0; y < want.Height(); ++y)
      for (int32_t x = 0; x < want.Width(); ++x) ASSERT_EQ(got.Pixel(x, y), want.Pixel(x, y)) << b->Name();
  }
}

TEST_F(EditorWindow, LayerPanelAndImageStatus) {
  TForm_Editor& e = *Make();
  e.SetLayerPanel(1);
  EXPECT_TRUE(e.ObjLayer->Visible());
  EXPECT_EQ(e.Pnl_Layer->Width(), 140);
  e.SetLayerPanel(0);
  EXPECT_FALSE(e.ObjLayer->Visible());
  // Folded, the panel shrinks to the width of its handle picture instead of to nothing.
  EXPECT_EQ(e.Pnl_Layer->Width(), e.Img_Layer_V->Width());
  // 3 of 12 pictures leave 12 - 3 = 9 still needed. Numbers below ten are padded to two digits, so
  // the captions read 03, 12 and 09.
  e.OVImageStatus(3, 12);
  EXPECT_EQ(e.Lbl_ImgCnt->Caption(), "03");
  EXPECT_EQ(e.Lbl_ImgTot->Caption(), "12");
  EXPECT_EQ(e.Lbl_ImgNeed->Caption(), "09");
}

}  // namespace
