// The editor window's pages: price labels after a change, the page bar's
// refusals, deleting the only and the last page, the undo buttons, and the
// save as page pictures through the save dialog.
#include "app/editor/window.h"

#include "app/editor/pages.h"
#include "app/shop/resource_lists.h"
#include "app/shop/server_link.h"
#include "controls/btn.h"
#include "controls/progress_osx.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "foundation/debug_log.h"
#include "foundation/fault_hook.h"
#include "foundation/host_params.h"
#include "platform/std_controls.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Fixture that gives a test a fresh editor window whose working folders lie in a temporary
// directory. PxDoc, PathWSs and Server_Info are globals shared by the tests; of Server_Info, SetUp
// resets just QFD, so a test sets or clears the other fields it reads.
class EditorPagesWindow : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDebugLog();
    InitializeDocRecords();
    CreateResourceLists(ResourceLists);
    InitPathWSs((dir.Path() / "data").string() + "/", PathWSs);
    SystemEnv().WebParam.WindowStyle = 1;
    Server_Info.QFD = TServer_QFD{};
    // Created last, once the document records, resource lists and folder paths exist.
    editor = new TForm_Editor(nullptr);
    editor->SetBounds(0, 0, 1200, 800);
  }
  void TearDown() override {
    // The window goes first, while the lists and records it was built on are still there.
    delete editor;
    FreeResourceLists(ResourceLists);
    FinalizeDocRecords();
  }
  // A document of n single pages, page 0 current.
  void Pages(int32_t n, uint8_t firstKind = 0) {
    // NewDocument starts afresh, then the page count and the first page's kind are written
    // straight into the record, bypassing the page bar and its limits.
    editor->OV->NewDocument(false);
    PxDoc->PageCount = n;
    PxDoc->Pages[0].Attr = static_cast<TPxPageAttr>(firstKind);
    editor->OV->GoToPage(0, true, nullptr, nullptr, 0);
    // Runs the change handler by hand, so the labels match the count just written.
    editor->OVChange(0);
  }
  // A shape on the page, so the design is not empty.
  void AddShape(int32_t page) {
    TPxPageRec& p = PxDoc->Pages[page];
    // The shape takes the first free slot, and the count is raised after the record is filled: on
    // an empty page it goes to index 0 and ObjCount becomes 1.
    TPxObjRec& obj = p.Objs[PageObjCount(p)];
    InitObjRec(obj, true);
    obj.Attr = paPoly1;
    p.ObjCount = PageObjCount(p) + 1;
  }
  testsupport::TempDir dir;
  TForm_Editor* editor = nullptr;
};

TEST_F(EditorPagesWindow, ChangeShowsPageInfoAndPrices) {
  // 30 pages against 20 in the base price leave 10 extra: 10 x 500 = 5,000, and 25,000 + 5,000 =
  // 30,000.
  Server_Info.QFD.BasePrice = 25000;
  Server_Info.QFD.BasePages = 20;
  Server_Info.QFD.PagePrice = 500;
  Pages(30);
  EXPECT_EQ(editor->Lbl_Page_Info->Caption(), "1 / 30");
  EXPECT_TRUE(editor->Lbl_Price_Sum->Visible());
  EXPECT_EQ(editor->Lbl_Price_Sum->Caption(), "30,000 ");
  EXPECT_EQ(editor->Lbl_Price_Info->Caption(), "원(25,000원+5,000원)");
  // The breakdown starts where the sum ends, so it has to be placed after the sum's caption has
  // set its width.
  EXPECT_EQ(editor->Lbl_Price_Info->Left(), editor->Lbl_Price_Sum->Left() + editor->Lbl_Price_Sum->Width());
  // A base price of zero means no price to show, and both labels disappear at the next change.
  Server_Info.QFD.BasePrice = 0;
  editor->OVChange(0);
  EXPECT_FALSE(editor->Lbl_Price_Sum->Visible());
  EXPECT_FALSE(editor->Lbl_Price_Info->Visible());
}

TEST_F(EditorPagesWindow, RefusalsAtTheCoverAndTheLimit) {
  Server_Info.QFD.MaxPages = 2;
  Pages(3, 3);  // a cover current and two sides: the side limit reached
  testsupport::TDialogAnswers answers;
  answers.Queue(IDOK).Queue(IDOK);
  editor->Btn_Page_AddBtnClick();
  editor->Btn_Page_CopyBtnClick();
  ASSERT_EQ(answers.Shown().size(), 2u);
  EXPECT_EQ(answers.Shown()[0].Text, "커버 페이지는 추가가 불가능합니다.");
  EXPECT_EQ(answers.Shown()[0].Caption, "오류");
  // The add refusal is pinned word for word; this one is compared with PageBarRefusal, which
  // checks that the window picked the refusal for this state.
  EXPECT_EQ(answers.Shown()[1].Text, PageBarRefusal(pbCopy, 0, 2, 2));
  // The cover is a page but not a side, hence 2 here and 3 below.
  EXPECT_EQ(editor->SideCount(), 2);
  EXPECT_EQ(editor->OV->CountPages(0), 3) << "nothing added or copied";
}

TEST_F(EditorPagesWindow, DeletingTheOnlyAndTheLastPage) {
  Pages(1);
  // A size set by hand lets the test recognise it afterwards: deleting the only page leaves one
  // page, and that page keeps the width and height.
  PxDoc->Pages[0].Dim = TPxPageDim{unInch, {0, 0, 0}, 8.0f, 10.0f, 300.0f};
  editor->Btn_Page_DelBtnClick();
  ASSERT_EQ(editor->OV->CountPages(0), 1);
  EXPECT_EQ(PxDoc->Pages[0].Dim.Width, 8.0f);
  EXPECT_EQ(PxDoc->Pages[0].Dim.Height, 10.0f);

  Pages(3);
  // Page 2 is the last of three. Once it is gone index 2 no longer exists, so the current page
  // must step back to 1.
  editor->OV->GoToPage(2, true, nullptr, nullptr, 0);
  editor->Btn_Page_DelBtnClick();
  EXPECT_EQ(editor->OV->CountPages(0), 2);
  EXPECT_EQ(editor->OV->GetCurPage(), 1);
}

TEST_F(EditorPagesWindow, UndoButtonsFollowTheCounts) {
  // The arguments are the undo count and the redo count; a button shows while its count is above
  // zero. No edit is needed to test this.
  editor->OVUndoRedo(2, 0);
  EXPECT_TRUE(editor->Btn_Menu_Undo->Visible());
  EXPECT_FALSE(editor->Btn_Menu_Redo->Visible());
  editor->OVUndoRedo(0, 1);
  EXPECT_FALSE(editor->Btn_Menu_Undo->Visible());
  EXPECT_TRUE(editor->Btn_Menu_Redo->Visible());
}

TEST_F(EditorPagesWindow, SaveAsImagesTakesTheChosenFilter) {
  Pages(2);
  AddShape(0);
  Server_Info.QFD.DesignName = "album01.qfd";
  fs::create_directories(dir / "out");
  testsupport::TDialogAnswers answers;
  // The typed name ends in .jpg but filter 2 is chosen. The filter wins, so the result is
  // photo.png.
  answers.Queue(IDOK, (dir / "out/photo.jpg").string(), 2);  // PNG chosen
  TRender r;
  editor->SaveAsImages(r);
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].FileName.rfind("bv", 0), 0u);
  ASSERT_TRUE(r.Done);
  EXPECT_EQ(r.ImagePath, (dir / "out/photo.png").string());
  // The order file joins the design name without its extension and the chosen name: album01.qfd
  // and photo give album01_photo.qfd.
  EXPECT_EQ(r.QFDPath, PathWSs.Order + "album01_photo.qfd");
  EXPECT_TRUE(fs::exists(r.QFDPath));
  // One pair for each page, as source::target. The source counts from 000 and the target from 01,
  // so the second page is 001.bin going to photo_02.png.
  ASSERT_EQ(r.Pairs.size(), 2u);
  EXPECT_EQ(r.Pairs[1], PathWSs.Temp + "001.bin::" + (dir / "out/photo_02.png").string());
  // A PNG file carries these letters in bytes 1 to 3, so the .bin file is already in the chosen
  // format.
  EXPECT_EQ(testsupport::ReadFileBytes(PathWSs.Temp + "000.bin").substr(1, 3), "PNG");

  answers.Queue(IDCANCEL);
  TRender cancelled;
  editor->SaveAsImages(cancelled);
  EXPECT_FALSE(cancelled.Done);
  EXPECT_TRUE(cancelled.Pairs.empty());
}

// A name whose page files are there already is refused before anything is
// written, and the dialog comes again.
TEST_F(EditorPagesWindow, SaveAsImagesAsksAgainForANameWhosePageFilesAreThere) {
  Pages(2);
  AddShape(0);
  Server_Info.QFD.DesignName = "album01.qfd";
  fs::create_directories(dir / "out");
  // The clash is with the second page's file. taken.jpg itself does not exist, so checking the
  // chosen path alone would miss it.
  testsupport::WriteFileBytes(dir / "out/taken_02.jpg", "the customer's own");
  testsupport::TDialogAnswers answers;
  // Answers in the order they are used: the save dialog, the refusal box, then the save dialog
  // again with a free name.
  answers.Queue(IDOK, (dir / "out/taken.jpg").string(), 1).Queue(IDOK).Queue(IDOK, (dir / "out/free.jpg").string(), 1);
  TRender r;
  editor->SaveAsImages(r);
  ASSERT_EQ(answers.Shown().size(), 3u);
  EXPECT_EQ(answers.Shown()[1].Kind, dkMessageBox);
  EXPECT_NE(answers.Shown()[1].Text.find((dir / "out/taken_02.jpg").string()), std::string::npos);
  EXPECT_EQ(answers.Shown()[2].Kind, dkSaveFile);
  ASSERT_TRUE(r.Done);
  EXPECT_EQ(r.ImagePath, (dir / "out/free.jpg").string());
  EXPECT_FALSE(fs::exists(PathWSs.Order + "album01_taken.qfd"));
  EXPECT_TRUE(fs::exists(r.QFDPath));
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "out/taken_02.jpg"), "the customer's own");

  // Cancelling after a refusal must end like a plain cancel, with nothing recorded in the result.
  answers.Queue(IDOK, (dir / "out/taken.jpg").string(), 1).Queue(IDOK).Queue(IDCANCEL);
  TRender cancelled;
  editor->SaveAsImages(cancelled);
  EXPECT_FALSE(cancelled.Done);
  EXPECT_TRUE(cancelled.Pairs.empty());
}

TEST_F(EditorPagesWindow, OrderQuestionNoNavigatesNowhere) {
  Pages(2);
  // A frame on the second page with room for one picture and none set (ImgID -1) is what brings up
  // the question.
  TPxObjRec& frame = PxDoc->Pages[1].Objs[0];
  frame.Attr = paPoly1;
  frame.Include_Imgs = 1;
  frame.PiPs[0].ImgID = -1;
  PxDoc->Pages[1].ObjCount = 1;
  Server_Info.URL_Order = "http://shop.example/order.html?id=&pw=&option=&totalpage=";
  // Cleared because the global may still hold an address from earlier, which would hide whether No
  // left it alone.
  Server_Info.Schedule.URL.clear();
  testsupport::TDialogAnswers answers;
  answers.Queue(IDNO).Queue(IDYES);
  editor->Btn_Menu_OrderBtnClick();
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_NE(answers.Shown()[0].Caption.find("사진을 넣지 않은 페이지가 있습니다."), std::string::npos)
      << answers.Shown()[0].Caption;
  EXPECT_TRUE(Server_Info.Schedule.URL.empty());
  editor->Btn_Menu_OrderBtnClick();
  // Yes fills the empty totalpage parameter with the two pages of the document.
  EXPECT_NE(Server_Info.Schedule.URL.find("totalpage=2"), std::string::npos) << Server_Info.Schedule.URL;
}

TEST_F(EditorPagesWindow, UploadWithoutAnAddressSendsNothing) {
  Pages(1);
  // With a shape on the page, the 0 below cannot be put down to an empty design.
  AddShape(0);
  EXPECT_EQ(editor->UploadDesign("http://shop.example/upload.asp?id=1"), 0);
}

// The order file cannot be written (a full data folder): nothing is sent, the
// customer is told which file and why; the shop hears N from the main window.
TEST_F(EditorPagesWindow, UploadOnAFullDataFolderIsTold) {
  Pages(1);
  AddShape(0);
  Server_Info.QFD.DesignName = "album01";
  // Writes under the order folder fail from here until ClearFaults, which runs before the first
  // ASSERT so that an early return cannot leave the fault on for later tests.
  SetFaults({{foWrite, fkNoSpace, PathWSs.Order}});
  testsupport::TDialogAnswers answers;
  answers.Queue(IDOK);
  EXPECT_EQ(editor->UploadDesign("http://127.0.0.1:1/upload/?id=1&pw=2"), 0);
  ClearFaults();
  ASSERT_EQ(answers.Shown().size(), 1u);
  const std::string& text = answers.Shown()[0].Text;
  EXPECT_EQ(text.rfind("주문 파일을 저장하지 못했습니다.\n" + PathWSs.Order, 0), 0u) << text;
  EXPECT_NE(text.find("\n저장 공간이 부족합니다."), std::string::npos) << text;
  // A partly written order file must not stay behind. This iterator throws if the folder is
  // missing, so the folder has to exist as well.
  for (const auto& e : fs::directory_iterator(PathWSs.Order)) ADD_FAILURE() << "left: " << e.path();
}

}  // namespace
