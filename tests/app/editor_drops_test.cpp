// Designs and drops in the editor window against the bundled shop: opening
// a design with the progress box, the drop dispatcher's kinds and refusals,
// the layout templates fetched by photo count, desktop drops, and the
// property panels' hint table, size box and memo placeholder.
#include "app/editor/window.h"

#include "app/dialogs/progress_dialog.h"
#include "app/shop/resource_lists.h"
#include "app/shop/server_link.h"
#include "controls/btn.h"
#include "controls/img_list.h"
#include "controls/picker_list.h"
#include "controls/flat_combo_box.h"
#include "controls/picker_color.h"
#include "controls/progress_osx.h"
#include "document/doc_ops.h"
#include "document/doc_records.h"
#include "document/picture_io.h"
#include "document/picture_store.h"
#include "document/template_values.h"
#include "photos/photo_browser.h"
#include "editor/obj_viewer.h"
#include "foundation/debug_log.h"
#include "imaging/jpeg_codec.h"
#include "platform/edit.h"
#include "platform/memo.h"
#include "platform/notebook.h"
#include "tests/app/pump_fixture.h"
#include "tests/server/shop_process.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace shoptest;
namespace fs = std::filesystem;

namespace {

class EditorDrops : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    shop = new TShopProcess;
    ASSERT_TRUE(shop->Start(home->Path() / "shop"));
  }
  static void TearDownTestSuite() {
    delete shop;
    shop = nullptr;
    delete home;
    home = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(shop, nullptr);
    InitializeDebugLog();
    DebugLogOpen((dir.Path() / "log.txt").string(), &log);
    InitializeDocRecords();
    CreateResourceLists(ResourceLists);
    InitPathWSs((dir.Path() / "data").string() + "/", PathWSs);
    Server_Info.URL_Resources = shop->Base + "/res/index.txt";
    EditorDropSettings.LayoutServer.clear();
    editor = new TForm_Editor(nullptr);
    box = new TForm_cDlg_Progress(editor);
    editor->ProgressBox = box;
    editor->SetBounds(0, 0, 1097, 963);
    editor->FormActivate();
    design = PathWSs.Editor + "album01.qfd";
    testsupport::WriteFileBytes(design, HttpFetch(shop->Base + "/designs/album01.qfd").Body);
  }
  void TearDown() override {
    DebugLogSetViewer(nullptr);
    if (HasFailure())
      for (const auto& l : log) std::printf("log: %s\n", l.c_str());
    delete editor;
    FreeResourceLists(ResourceLists);
    FinalizeDocRecords();
  }
  // Opens the design on page `page`.
  void Open(int32_t page = 1) {
    editor->OpenDesign(design);
    ASSERT_GT(PxDoc->PageCount, 2);
    editor->OV->GoToPage(page, true, nullptr, nullptr, 0);
  }
  int Requests(const std::string& path) const {
    int n = 0;
    for (int settled = 0, last = -1; settled < 3;) {
      n = 0;
      for (const auto& line : shop->LogLines()) n += line.find(path) != std::string::npos;
      settled = n == last ? settled + 1 : 0;
      last = n;
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    return n;
  }
  std::string Photo(const std::string& name, uint32_t seed) const {
    const std::string file = (dir.Path() / name).string();
    const TBitmap32 bmp = testsupport::Noise(64, 48, seed);
    EXPECT_TRUE(SaveJpegFile(&bmp, file, 90));
    return file;
  }
  TPxPageRec& Cur() { return PxDoc->Pages[PxDoc->CurPage]; }
  // The centre of the page in the page editor's view.
  TPoint PageCentre() const {
    return TPoint{static_cast<int32_t>((PxView.PageRect.Left + PxView.PageRect.Right) / 2),
                  static_cast<int32_t>((PxView.PageRect.Top + PxView.PageRect.Bottom) / 2)};
  }
  void Drop(const std::string& kind, std::vector<std::string> items, int32_t value = 0,
            const std::string& name = "", TControl* source = nullptr) {
    editor->DragInfo.Kind = kind;
    editor->DragInfo.Items = std::move(items);
    editor->DragInfo.Value = value;
    editor->DragInfo.Text = name;
    editor->DragInfo.Source = source;
    const TPoint c = PageCentre();
    editor->OVDragDrop(editor, source, c.X, c.Y);
  }

  static testsupport::TempDir* home;
  static TShopProcess* shop;
  testsupport::TempDir dir;
  TForm_Editor* editor = nullptr;
  TForm_cDlg_Progress* box = nullptr;
  std::string design;
  TLogViewer log;
};
testsupport::TempDir* EditorDrops::home = new testsupport::TempDir;
TShopProcess* EditorDrops::shop = nullptr;

TEST_F(EditorDrops, OpenDesignShowsTheBoxOnlyDuringTheLoad) {
  std::vector<std::pair<bool, bool>> shown;
  editor->OnLoadShown = [&](bool shade, bool shownBox) { shown.emplace_back(shade, shownBox); };
  editor->OpenDesign(design + ".missing");
  EXPECT_TRUE(shown.empty());
  editor->OpenDesign(design);
  EXPECT_EQ(shown, (std::vector<std::pair<bool, bool>>{{true, true}}));
  EXPECT_FALSE(box->Visible());
  EXPECT_EQ(box->StopTransfer(), nullptr);
  EXPECT_GT(PxDoc->PageCount, 2);
  EXPECT_FALSE(editor->IsDocEmpty());
  EXPECT_TRUE(editor->Timer_Selected->Enabled());
  editor->ResetDocument();
  EXPECT_TRUE(editor->IsDocEmpty());
  EXPECT_EQ(editor->NB_Property->PageIndex(), 0);
  EXPECT_EQ(editor->Btn_Menu_01_Photo->AB_BtnInx(), 3);
}

TEST_F(EditorDrops, LayoutTemplatesByPhotoCount) {
  const struct {
    size_t Photos;
    const char* Number;
  } rows[] = {{2, "p0201"}, {3, "p0301"}, {10, "p1001"}, {12, "p1001"}};
  for (const auto& r : rows)
    EXPECT_EQ(LayoutTemplateURL(r.Photos), shop->Base + "/template_layout/" + r.Number + ".qfd") << r.Photos;
  EditorDropSettings.LayoutServer = "https://layouts.example";
  EXPECT_EQ(LayoutTemplateURL(1), "https://layouts.example/template_layout/p0101.qfd");
  EditorDropSettings.LayoutServer.clear();
}

TEST_F(EditorDrops, PhotosOnAPageWithoutFramesFetchTheLayout) {
  Open(1);
  Cur().ObjCount = 0;
  std::vector<std::string> three = {Photo("a.jpg", 1), Photo("b.jpg", 2), Photo("c.jpg", 3)};
  Drop("Img", three, 100);
  EXPECT_EQ(Requests("/template_layout/p0301.qfd"), 1);
  int32_t frames = 0, filled = 0;
  editor->OV->CountFrames(1, frames, filled);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(filled, 3) << "the layout's frames take the photos";
  // Photos on a page whose frames are full change no frame.
  std::vector<int32_t> ids;
  for (int32_t o = 0; o < PageObjCount(Cur()); ++o) ids.push_back(Cur().Objs[o].PiPs[0].ImgID);
  Drop("Img", {Photo("d.jpg", 4), Photo("e.jpg", 5)}, 100);
  ASSERT_EQ(PageObjCount(Cur()), static_cast<int32_t>(ids.size()));
  for (int32_t o = 0; o < PageObjCount(Cur()); ++o) EXPECT_EQ(Cur().Objs[o].PiPs[0].ImgID, ids[static_cast<size_t>(o)]);

  // Twelve photos on an empty page use the ten-photo layout.
  editor->OV->GoToPage(2, true, nullptr, nullptr, 0);
  Cur().ObjCount = 0;
  std::vector<std::string> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back(three[static_cast<size_t>(i % 3)]);
  Drop("Img", twelve, 100);
  EXPECT_EQ(Requests("/template_layout/p1001.qfd"), 1);
}

TEST_F(EditorDrops, RefusedDropsChangeNothing) {
  testsupport::TDialogAnswers answers;
  Open(1);
  const TPxPageRec before = Cur();
  // A ready-made cover takes nothing.
  Cur().Attr = ppaCoverProduct;
  answers.Queue(IDOK);
  Drop("Img", {Photo("a.jpg", 1)}, 100);
  EXPECT_NE(answers.Shown().back().Text.find("기성 커버 제품은"), std::string::npos);
  Cur().Attr = before.Attr;
  // A layout on an end page.
  Cur().Attr = ppaEndPageSingle;
  answers.Queue(IDOK);
  Drop("Page", {shop->Base + "/template_layout/p0201.qfd"}, 1, "IL_07_Layout");
  EXPECT_EQ(answers.Shown().back().Text, "프롤로그/에필로그는 레이아웃 변경이 불가능합니다");
  Cur().Attr = before.Attr;
  // A background on an inner page unless the picker shows "배경 페이지".
  for (int index : {0, 1}) {
    editor->PL_BackGround_Thema->SetItemIndex(index);
    answers.Queue(IDOK);
    Drop("BackGround", {shop->Base + "/res/background/forest/bg_03.png"}, 3, "IL_12_BackGround");
    EXPECT_EQ(answers.Shown().back().Text, "내지에는 배경 페이지만 사용 가능합니다");
  }
  // Clip art that cannot be fetched.
  Drop("ClipArt", {shop->Base + "/res/clipart/none.png"}, 1, "IL_04_Line");
  // A layout whose download fails, with an older file of that name in Temp.
  testsupport::WriteFileBytes(PathWSs.Temp + "p9901.qfd", testsupport::ReadFileBytes(design));
  Drop("Page", {shop->Base + "/template_layout/p9901.qfd"}, 1, "IL_07_Layout");
  EXPECT_EQ(PageObjCount(Cur()), PageObjCount(before));
  EXPECT_EQ(Cur().Attr, before.Attr);
  EXPECT_FALSE(std::filesystem::exists(PathWSs.Temp + "p9901.qfd"));
}

TEST_F(EditorDrops, ClipArtTemplatesAndBackgrounds) {
  Open(1);
  const int32_t count = PageObjCount(Cur());
  // A frame from the frame menu takes photos; from the shapes menu it does not.
  editor->NB_Property->Tag = 1;
  Drop("ClipArt", {"URL"}, 3, "IL_02_Frame", editor->IL_02_Frame);
  ASSERT_EQ(PageObjCount(Cur()), count + 1);
  EXPECT_EQ(Cur().Objs[count].Include_Imgs, 1);
  EXPECT_EQ(ShortStrText(Cur().Objs[count].Hint), "IL_02_Frame");
  editor->NB_Property->Tag = 5;
  Drop("ClipArt", {"URL"}, 3, "IL_06_Shape", editor->IL_02_Frame);
  ASSERT_EQ(PageObjCount(Cur()), count + 2);
  EXPECT_EQ(Cur().Objs[count + 1].Include_Imgs, 0);
  // Downloaded clip art becomes a clip-art object of its own, also over a
  // photo place that covers the whole page: no photo is counted for it.
  editor->OV->GoToPage(2, true, nullptr, nullptr, 0);
  Cur().ObjCount = 1;
  TPxObjRec& place = Cur().Objs[0];
  InitObjRec(place, true);
  place.Attr = paPoly1;
  place.Visible = 1;
  place.Include_Imgs = 1;
  place.PtUnit = unInch;
  place.PtsCnt = 4;
  place.Pts[0] = {-100, -100};
  place.Pts[1] = {100, -100};
  place.Pts[2] = {100, 100};
  place.Pts[3] = {-100, 100};
  int32_t total = 0;
  const int32_t placed = editor->OV->CountPlacedImages(total);
  Drop("ClipArt", {shop->Base + "/res/clipart/line_01.png"}, 1, "IL_04_Line");
  ASSERT_EQ(PageObjCount(Cur()), 2);
  EXPECT_EQ(Cur().Objs[0].PiPs[0].ImgID, -1) << "the photo place stays empty";
  EXPECT_EQ(Cur().Objs[1].Attr, paImgC);
  EXPECT_EQ(ShortStrText(Cur().Objs[1].Hint), "IL_04_Line");
  int32_t totalAfter = 0;
  EXPECT_EQ(editor->OV->CountPlacedImages(totalAfter), placed);
  EXPECT_EQ(totalAfter, total);
  // A background on an inner page with "배경 페이지" shows on the page's
  // next turn of the event loop, and its drop is one undo step.
  Cur().ObjCount = 0;
  editor->OV->Redraw(1);
  const TPoint quarter{static_cast<int32_t>(PxView.PageRect.Left * 0.75 + PxView.PageRect.Right * 0.25),
                       PageCentre().Y};
  const uint32_t paper = PxView.BackBuffer->Pixel(quarter.X, quarter.Y) & 0xFFFFFF;
  const int32_t steps = PxPageUndo->Position;
  editor->PL_BackGround_Thema->SetItemIndex(2);
  Drop("BackGround", {shop->Base + "/res/background/forest/bg_03.png"}, 3, "IL_12_BackGround");
  EXPECT_TRUE(std::filesystem::exists(PathWSs.BackGround + "bg_03.png"));
  ASSERT_EQ(PageObjCount(Cur()), 1);
  EXPECT_EQ(Cur().Objs[0].Attr, paImgB);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  const uint32_t shown = PxView.BackBuffer->Pixel(quarter.X, quarter.Y) & 0xFFFFFF;
  EXPECT_NE(shown, paper) << "the background is on the screen";
  EXPECT_GT((shown >> 8) & 0xFF, 0x80u) << "green as the forest picture";
  EXPECT_EQ(PxPageUndo->Position, std::min(steps + 1, 2));

  // A drop that changes nothing adds no undo step: a frame template on a
  // page that holds as many objects as a page can.
  Cur().ObjCount = 149;
  for (int32_t o = 1; o < 149; ++o) Cur().Objs[o] = Cur().Objs[0];
  editor->OV->PushUndo();
  const int32_t position = PxPageUndo->Position, ring = PxPageUndo->Count;
  testsupport::TDialogAnswers answers;
  answers.Queue(IDOK);
  Drop("ClipArt", {"URL"}, 3, "IL_02_Frame", editor->IL_02_Frame);
  EXPECT_EQ(answers.Shown().size(), 1u) << "the customer is told why";
  EXPECT_EQ(PageObjCount(Cur()), 149);
  EXPECT_EQ(PxPageUndo->Position, position);
  EXPECT_EQ(PxPageUndo->Count, ring);
}

TEST_F(EditorDrops, DocumentsAskWhenTheDesignIsModified) {
  testsupport::TDialogAnswers answers;
  Open(1);
  editor->OV->DocModified = true;
  Cur().ObjCount = 0;
  answers.Queue(IDNO);
  Drop("Doc", {design}, 100);
  EXPECT_EQ(PageObjCount(Cur()), 0);
  answers.Queue(IDYES);
  Drop("Doc", {design}, 100);
  EXPECT_GT(PageObjCount(PxDoc->Pages[1]), 0);
  // Unmodified: at once.
  editor->OV->DocModified = false;
  const size_t asked = answers.Shown().size();
  Drop("Doc", {design}, 100);
  EXPECT_EQ(answers.Shown().size(), asked);
}

TEST_F(EditorDrops, DesktopDropPlacesOnlyTheFirstPicture) {
  Open(1);
  const int32_t count = PageObjCount(Cur());
  const std::string txt = (dir.Path() / "notes.txt").string();
  testsupport::WriteFileBytes(txt, "plain");
  const std::string png = (dir.Path() / "p.png").string();
  const auto bytes = PngFileBytes(testsupport::Noise(40, 30, 5));
  testsupport::WriteFileBytes(png, std::string(bytes.begin(), bytes.end()));
  const std::string jpg = Photo("j.jpg", 9);
  Cur().ObjCount = 0;
  const TPoint c = editor->OV->ClientToScreen(PageCentre());
  editor->DragDropDropFile({txt, png, jpg}, c);
  ASSERT_EQ(PageObjCount(Cur()), 1);
  (void)count;
}

TEST_F(EditorDrops, TextTemplateTakesTheTextPanelsSettings) {
  Open(1);
  const int32_t count = PageObjCount(Cur());
  ASSERT_LT(PageObjCount(*PxObjTplPage), PxMaxObjs);
  const int32_t tpl = PageObjCount(*PxObjTplPage);
  TPxObjRec& text = PxObjTplPage->Objs[tpl];
  InitObjRec(text, true);
  text.Attr = paText;
  text.Visible = 1;
  text.PtUnit = unInch;
  text.PtsCnt = 4;
  text.Pts[0] = {0, 0};
  text.Pts[1] = {1, 0};
  text.Pts[2] = {1, 0.3f};
  text.Pts[3] = {0, 0.3f};
  ++PxObjTplPage->ObjCount;
  editor->CB_Prop_Txt_Font->SetText("나눔고딕");
  editor->Ed_Txt_Height->SetText("40");
  editor->PC_FontColor->SetSelColor(0x0000C0);
  editor->Btn_Font_Underline->SetAB_BtnInx(3);
  editor->AlignButtonClick(2);
  editor->Memo_Prop_Txt_Text->SetLines({"여름", "2026"});
  Drop("ClipArt", {"URL"}, tpl, "IL_02_Frame", editor->IL_02_Frame);
  --PxObjTplPage->ObjCount;
  ASSERT_EQ(PageObjCount(Cur()), count + 1);
  const TPxObjRec& made = Cur().Objs[count];
  EXPECT_EQ(made.Attr, paText);
  EXPECT_EQ(ShortStrText(made.TextInfo.FontName), "나눔고딕");
  EXPECT_FLOAT_EQ(made.TextInfo.FontHeight, PointsToInch(40));
  EXPECT_EQ(made.Color & 0xFFFFFF, editor->PC_FontColor->GetSelColor() & 0xFFFFFF);
  EXPECT_EQ(made.TextInfo.FontStyles, 4);
  EXPECT_EQ(made.TextInfo.TextAlign, ptaCenter);
  EXPECT_EQ(PxWStrToU16(made.TextInfo.Text).substr(0, 2), u"여름");
  EXPECT_FALSE(editor->MemoSkipNextChange);
}

TEST_F(EditorDrops, AutomaticFillTakesTheBrowsersPhotosInPageOrder) {
  testsupport::TDialogAnswers answers;
  const fs::path photos = dir.Path() / "photos";
  fs::create_directories(photos);
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    const TBitmap32 bmp = testsupport::Noise(64, 48, static_cast<uint32_t>(name[0]));
    ASSERT_TRUE(SaveJpegFile(&bmp, (photos / name).string(), 90));
  }
  // The one-page board: a frame on the cover and one on the page.
  design = PathWSs.Editor + "board01.qfd";
  testsupport::WriteFileBytes(design, HttpFetch(shop->Base + "/designs/board01.qfd").Body);
  editor->OpenDesign(design);
  ASSERT_EQ(PxDoc->PageCount, 2);
  editor->ShellTreeHistory(photos.string());
  ASSERT_TRUE(appfixture::PumpUntil([&] { return editor->BrowserAll->GetFileCount() == 3; }));
  // The title bar's bar shows the fill's run and goes once it is over.
  auto* bar = new TProgressOSX(editor);
  bar->SetVisible(false);
  editor->ActivationProgress = bar;
  bool shownDuringFill = false;
  const auto pageChange = editor->OV->OnChange;
  editor->OV->OnChange = [&](int32_t page) {
    shownDuringFill |= bar->Visible();
    if (pageChange) pageChange(page);
  };
  answers.Queue(IDOK).Queue(IDOK);
  editor->Btn_XferBtnClick();
  EXPECT_TRUE(shownDuringFill);
  EXPECT_FALSE(bar->Visible());
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].Text, "자동 편집 기능으로, 사진이 모두 담겼습니다.");
  // Each page's frame holds the next photo (pages left keep ids, not pictures).
  std::vector<std::string> placed;
  for (int32_t page : {0, 1}) {
    for (int32_t o = 0; o < PageObjCount(PxDoc->Pages[page]); ++o) {
      const int32_t id = PxDoc->Pages[page].Objs[o].PiPs[0].ImgID;
      std::string name;
      if (id >= 0 && editor->OV->FileDB->GetName(id, name)) placed.push_back(name);
    }
  }
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_NE(placed[0].find("a.jpg"), std::string::npos) << placed[0];
  EXPECT_NE(placed[1].find("b.jpg"), std::string::npos) << placed[1];
  // A full album takes nothing more and says so.
  editor->Btn_XferBtnClick();
  ASSERT_EQ(answers.Shown().size(), 2u);
  EXPECT_NE(answers.Shown()[1].Text.find("사진자동담기 기능을 사용하실 수 없습니다."), std::string::npos);
  EXPECT_TRUE(editor->Btn_Xfer->Enabled());
}

TEST_F(EditorDrops, PanelsFollowTheHintAndGuardTheirBoxes) {
  const struct {
    int Code;
    const char* Hint;
    const char* Page;
    int Pressed;  // 0: none
  } rows[] = {{0, "IL_04_Line", "Obj_Menu_04_Line", 4},   {0, "IL_06_Shape", "Obj_Menu_02_Object", 6},
              {0, "", "Obj_Menu_02_Object", 2},            {1, "anything", "Obj_Menu_03_Text", 3},
              {2, "Img_Object", "Obj_Menu_Retouch", 0},    {3, "", "Obj_Menu_09_Icon", 9}};
  for (const auto& r : rows) {
    editor->ShowPanelForObject(r.Code, r.Hint);
    EXPECT_EQ(editor->NB_Property->ActivePage(), r.Page) << r.Hint;
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(editor->MenuButtons[static_cast<size_t>(i)]->AB_BtnInx(), i + 1 == r.Pressed ? 3 : 1) << r.Hint;
  }
  // Deleting while the picture panel shows returns to the photo menu.
  editor->ShowPanelForObject(2, "Img_Object");
  editor->OVDelete();
  EXPECT_EQ(editor->NB_Property->ActivePage(), "Obj_Menu_01_Photo");

  // Size box: outside 2..500 nothing is applied; the smaller button stops at 2.
  TEdit* size = editor->Ed_Txt_Height;
  for (const char* text : {"600", "1"}) {
    size->SetText(text);
    EXPECT_FALSE(editor->ApplyTextHeight()) << text;
    EXPECT_EQ(size->Text(), text);
  }
  size->SetText("1-2");  // not a number: the default 10, applied
  EXPECT_TRUE(editor->ApplyTextHeight());
  size->SetText("2");
  editor->Btn_FontSize_SmallerClick();
  EXPECT_EQ(size->Text(), "2");
  size->SetText("3");
  editor->Btn_FontSize_SmallerClick();
  EXPECT_EQ(size->Text(), "2");

  // Sharpen steps.
  const struct {
    int32_t Value, Arrow, Snapped;
  } steps[] = {{48, -1, 0}, {98, -1, 50}, {52, 1, 100}, {2, 1, 50}, {20, 0, 0}, {50, 0, 50}, {80, 0, 100}};
  for (const auto& s : steps) EXPECT_EQ(TForm_Editor::SnapSharpen(s.Value, s.Arrow), s.Snapped) << s.Value;

  // The placeholder line goes on a click and the text object keeps its text.
  editor->ResetTextMemo();
  EXPECT_EQ(editor->Memo_Prop_Txt_Text->Lines(), (std::vector<std::string>{"글자를 입력하세요"}));
  editor->Memo_Prop_Txt_TextClick();
  EXPECT_TRUE(editor->Memo_Prop_Txt_Text->Lines().empty());
  EXPECT_EQ(editor->Memo_Prop_Txt_Text->Tag, 9001);
  EXPECT_FALSE(editor->Btn_Text_Add->Enabled());
}

}  // namespace

namespace {

// The first picture block of a saved design whose source name ends in
// suffix: its mask and picture lengths, read from the file's layout.
struct TStoredPicture {
  bool Found = false;
  int32_t MaskLength = -1, PictureLength = -1;
};
TStoredPicture StoredPicture(const std::string& file, const std::string& suffix) {
  auto i32 = [&](size_t at) {
    int32_t v = 0;
    if (at + 4 <= file.size()) std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  const size_t preview = 1828 + 8 + static_cast<size_t>(i32(1832));
  size_t at = preview + 20 + static_cast<size_t>(i32(preview + 16));
  int32_t pages = ~i32(213);
  for (; pages > 0; --pages) {
    const size_t len = at + 20 + static_cast<size_t>(i32(at + 16));
    at = len + 4 + static_cast<size_t>(i32(len));
  }
  TStoredPicture found;
  while (at + 273 <= file.size() && i32(at) == 0x00200000) {
    const std::string name(file.data() + at + 9, static_cast<uint8_t>(file[at + 8]));
    const int32_t mask = i32(at + 265), picture = i32(at + 269 + static_cast<size_t>(mask));
    if (!found.Found && name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      found = {true, mask, picture};
    at += 273 + static_cast<size_t>(mask) + static_cast<size_t>(picture);
  }
  return found;
}

}  // namespace

// A circle frame from the frame palette with a photo dropped into it, over
// a photo that covers the page. The circle is the frame's outline in the
// page record (the photo's picture block holds no mask). The design saved as
// the order saves it and opened again draws at 216 dpi what the editor drew,
// alpha included: around the circle the page shows the photo beneath, opaque,
// as a render of the page without the frame shows it.
TEST_F(EditorDrops, CircleFrameDrawsTheSameFromTheSavedDesign) {
  Open(1);
  const int32_t page = PxDoc->CurPage;
  Cur().ObjCount = 0;
  ASSERT_TRUE(editor->OV->AddBackImgFile(page, Photo("under.jpg", 5), PxPiPWindows));
  TBitmap32 beneath;
  editor->OV->RenderPage(page, nullptr, 216, beneath, "");
  editor->NB_Property->Tag = 1;
  ASSERT_EQ(ShortStrText(PxObjTplPage->Objs[14].Name), "Circle");
  Drop("ClipArt", {"URL"}, 14, "IL_02_Frame", editor->IL_02_Frame);
  ASSERT_EQ(PageObjCount(Cur()), 2);
  Drop("Img", {Photo("inside.jpg", 9)}, 100);
  ASSERT_EQ(PageObjCount(Cur()), 2);
  ASSERT_GE(Cur().Objs[1].PiPs[0].ImgID, 0) << "the photo is in the frame";
  ASSERT_GE(ObjPtsCount(Cur().Objs[1]), 80) << "a circle of many points";
  TBitmap32 shown;
  editor->OV->RenderPage(page, nullptr, 216, shown, "");
  const std::string file = (dir.Path() / "order.qfd").string();
  ASSERT_TRUE(editor->OV->SaveToFile(file, editor->Previews, 2, nullptr, true));
  const TStoredPicture stored = StoredPicture(testsupport::ReadFileBytes(file), "inside.jpg");
  ASSERT_TRUE(stored.Found);
  EXPECT_EQ(stored.MaskLength, 0);
  EXPECT_GT(stored.PictureLength, 0);

  editor->OV->NewDocument(true);
  ASSERT_TRUE(editor->OV->LoadFromFile(file, nullptr, nullptr, nullptr, 0));
  TBitmap32 reopened;
  editor->OV->RenderPage(page, nullptr, 216, reopened, "");
  ASSERT_EQ(reopened.Width(), shown.Width());
  ASSERT_EQ(reopened.Height(), shown.Height());
  ASSERT_EQ(beneath.Width(), shown.Width());
  // Where the photo beneath shows (its colour as the page without the frame
  // has it), the page is as opaque as there: the frame's square leaves no
  // trace in the alpha around the circle.
  int32_t worst = 0, beneathShows = 0, clearedAlpha = 0;
  for (int32_t y = 0; y < shown.Height(); ++y)
    for (int32_t x = 0; x < shown.Width(); ++x) {
      const uint32_t a = shown.Pixel(x, y), b = reopened.Pixel(x, y), under = beneath.Pixel(x, y);
      for (int s = 0; s < 32; s += 8)
        worst = std::max(worst, std::abs(int32_t((a >> s) & 0xFF) - int32_t((b >> s) & 0xFF)));
      if ((b & 0xFFFFFF) != (under & 0xFFFFFF)) continue;
      ++beneathShows;
      clearedAlpha += std::abs(int32_t(b >> 24) - int32_t(under >> 24)) > 1;
    }
  EXPECT_LE(worst, 2) << "the reopened design draws what the editor drew";
  ASSERT_GT(beneathShows, shown.Width() * shown.Height() / 4) << "the photo beneath shows around the circle";
  EXPECT_EQ(clearedAlpha, 0);
}
