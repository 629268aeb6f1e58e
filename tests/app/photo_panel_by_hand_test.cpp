// The photo panel of the editor window driven as a person drives it: photos
// grabbed in the panel and dragged onto the page, bad files among them, the
// undo of drops and of the automatic fill, the list following its folder and
// the folder tree beside it.
#include "app/dialogs/thumb_preview.h"
#include "app/editor/window.h"
#include "controls/btn.h"
#include "document/doc_ops.h"
#include "document/template_values.h"
#include "editor/obj_viewer.h"
#include "imaging/jpeg_codec.h"
#include "photos/photo_browser.h"
#include "photos/shell_tree.h"
#include "platform/tree_view.h"
#include "platform/notebook.h"
#include "tests/app/album_fixture.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using appfixture::PumpUntil;

class PhotoPanelByHand : public appfixture::AlbumInEditor {
protected:
  static TPhoto_Browser& Browser() { return *E().BrowserAll; }
  // The panel shows folder and has read every file of it.
  static bool Browse(const fs::path& folder, int32_t count) {
    Click(*E().Btn_Menu_01_Photo);
    Browser().RequestDirectory(folder.string());
    const bool listed = PumpUntil([&] {
      return Browser().ImgDB().Count == count && Browser().Busy() == VCL_PhotoBrowser::osIdle;
    });
    Settle();
    return listed;
  }
  // The middle of the panel's cell of entry i (1-based), in the panel.
  static TPoint Cell(int32_t i) {
    const TImgDBEntry& e = Browser().ImgDB().Items[static_cast<size_t>(i)];
    return TPoint{e.Cell.X + Browser().ThumbSize() / 2,
                  e.Cell.Y + Browser().ThumbSize() / 2 - Browser().GridScroll().ScrollPos};
  }
  static int32_t Entry(const std::string& name) {
    for (int32_t i = 1; i <= Browser().ImgDB().Count; ++i)
      if (fs::path(Browser().EntryFileName(i)).filename() == name) return i;
    return -1;
  }
  // A press on the panel's entry, `moves` moves in even steps and a release
  // at q on the page editor.
  static void DragToPage(int32_t entry, TPoint q, int moves) {
    const QPoint start = At(Browser(), Cell(entry)), end = At(OV(), q);
    QTest::mousePress(Win(), Qt::LeftButton, Qt::NoModifier, start);
    for (int i = 1; i <= moves; ++i) QTest::mouseMove(Win(), start + (end - start) * i / moves);
    QTest::mouseRelease(Win(), Qt::LeftButton, Qt::NoModifier, end);
    Settle();
  }
  static TPoint ViewCentre(int32_t obj) {
    const TRect r = ObjPolyViewRect(PxView, Page(), obj);
    return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // The page's photo places in object order: each frame window's and each
  // photo shape's picture id.
  static std::vector<int32_t> Places() {
    std::vector<int32_t> ids;
    for (int32_t o = 0; o < PageObjCount(Page()); ++o) {
      const TPxObjRec& obj = Page().Objs[o];
      if (obj.Attr == paImgM)
        for (int32_t k = 1; k <= ObjPiPMax(obj); ++k) ids.push_back(obj.PiPs[k].ImgID);
      else if ((IsPolyAttr(obj.Attr) || obj.Attr == paIDPhoto) && obj.Include_Imgs)
        ids.push_back(obj.PiPs[0].ImgID);
    }
    return ids;
  }
  static int32_t Filled() {
    int32_t n = 0;
    for (int32_t id : Places()) n += id != -1;
    return n;
  }
  // Goes to the first page with at least `want` photo places and empties them.
  static bool PageWithEmptyPlaces(size_t want) {
    for (int32_t p = 1; p < OV().CountPages(0); ++p) {
      OV().GoToPage(p, true, nullptr, nullptr, 1);
      if (Places().size() < want) continue;
      for (int32_t o = 0; o < PageObjCount(Page()); ++o) {
        TPxObjRec& obj = Page().Objs[o];
        if (obj.Attr == paImgM)
          for (int32_t k = 1; k <= ObjPiPMax(obj); ++k) ClearPiP(Page(), o, k, 0);
        else if ((IsPolyAttr(obj.Attr) || obj.Attr == paIDPhoto) && obj.Include_Imgs)
          ClearPiP(Page(), o, 0, 0);
      }
      OV().GoToPage(p, true, nullptr, nullptr, 1);
      OV().Redraw(1);
      Settle();
      return Filled() == 0;
    }
    return false;
  }
  // The file name (without folder) the store keeps for picture id.
  static std::string Placed(int32_t id) {
    std::string name;
    if (id == -1 || !OV().FileDB->GetName(id, name)) return std::string();
    return fs::path(name).filename().string();
  }
  static void Photo(const fs::path& file, uint32_t seed, int32_t w = 320, int32_t h = 240) {
    const TBitmap32 bmp = testsupport::Noise(w, h, seed);
    ASSERT_TRUE(SaveJpegFile(&bmp, file.string(), 90));
  }
};

}  // namespace

namespace {

// Six photos grabbed together (a text file and an empty file named .jpg, a
// cut-short JPEG and three good photos) dropped on a page of empty frames:
// the usable four fill the frames in the panel's order, the customer reads
// which two were passed over and why, and one undo takes the whole drop back.
TEST_F(PhotoPanelByHand, ASelectionWithBadFilesFillsTheFramesInOrderAndSaysWhatWasSkipped) {
  const fs::path folder = dir->Path() / "six";
  fs::create_directories(folder);
  { std::ofstream(folder / "a_note.jpg") << "not a picture, only words\n"; }
  { std::ofstream(folder / "b_empty.jpg"); }
  Photo(folder / "c_cut.jpg", 3, 640, 480);
  const auto whole = fs::file_size(folder / "c_cut.jpg");
  fs::resize_file(folder / "c_cut.jpg", whole / 2);
  Photo(folder / "d.jpg", 4);
  Photo(folder / "e.jpg", 5);
  Photo(folder / "f.jpg", 6);
  ASSERT_TRUE(Browse(folder, 6));
  ASSERT_TRUE(PageWithEmptyPlaces(4));
  const size_t places = Places().size();
  OV().PushUndo();
  Click(Browser(), Cell(Entry("d.jpg")));
  Key(Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(Browser().SelectedCount(), 6);

  testsupport::TDialogAnswers answers;
  answers.Queue(IDOK);
  DragToPage(Entry("e.jpg"), ViewCentre(0), 8);
  const std::vector<int32_t> ids = Places();
  std::vector<std::string> names;
  for (int32_t id : ids) names.push_back(Placed(id));
  std::vector<std::string> want = {"c_cut.jpg", "d.jpg", "e.jpg", "f.jpg"};
  want.resize(places);
  EXPECT_EQ(names, want) << "the usable photos in the panel's order, the rest of the frames empty";
  ASSERT_EQ(answers.Shown().size(), 1u);
  const std::string& told = answers.Shown().back().Text;
  // The two passed over with their reasons; the cut-short one placed as far
  // as it reads, and said so.
  EXPECT_NE(told.find("a_note.jpg: 사진 파일(JPG, BMP, PNG)이 아닙니다"), std::string::npos) << told;
  EXPECT_NE(told.find("b_empty.jpg: 빈 파일입니다"), std::string::npos) << told;
  const size_t cutNote = told.find("파일 끝이 잘려");
  ASSERT_NE(cutNote, std::string::npos) << told;
  EXPECT_NE(told.find("c_cut.jpg", cutNote), std::string::npos) << told;
  EXPECT_EQ(told.find("d.jpg"), std::string::npos) << told;

  // One undo state for the drop.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Filled(), 0) << "one undo takes the whole drop back";
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Filled(), 4);
}

// A photo dragged quickly from the panel right after the pointer rested
// on it (its hover preview shows beside the cell, over the page): the press,
// one move or none and the release reach the window together, as from a
// quick hand on a desktop, and the release on the page where the preview
// was still drops the photo there.
TEST_F(PhotoPanelByHand, AQuickDragWithFewMovesDropsThePhoto) {
  const fs::path folder = dir->Path() / "quick";
  fs::create_directories(folder);
  Photo(folder / "q1.jpg", 21, 640, 480);
  Photo(folder / "q2.jpg", 22, 640, 480);
  ASSERT_TRUE(Browse(folder, 2));
  for (const int moves : {1, 0}) {
    ASSERT_TRUE(PageWithEmptyPlaces(1)) << moves;
    const int32_t objects = PageObjCount(Page());
    // Each round rests on another photo: a preview shows once per photo.
    const QPoint start = At(Browser(), Cell(Entry(moves ? "q2.jpg" : "q1.jpg")));
    QCursor::setPos(Win()->mapToGlobal(start));
    QTest::mouseMove(Win(), start);
    ASSERT_TRUE(PumpUntil([] { return form->Preview && form->Preview->Visible(); }, 3000)) << "the hover preview";
    // A point of the page under the preview.
    const TRect shown = form->Preview->BoundsRect();
    QPoint end;
    bool found = false;
    for (int32_t y = shown.Top + 4; y < shown.Bottom && !found; y += 8)
      for (int32_t x = shown.Right - 4; x > shown.Left && !found; x -= 8) {
        const TPoint p = OV().ScreenToClient(TPoint{x, y});
        if (p.X < 0 || p.Y < 0 || p.X >= OV().Width() || p.Y >= OV().Height() || OV().IsOutsidePage(p)) continue;
        end = At(OV(), p);
        found = true;
      }
    ASSERT_TRUE(found) << "the preview lies over the page";
    const auto send = [](QPoint p, Qt::MouseButtons buttons, Qt::MouseButton button, QEvent::Type type) {
      QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
          Win(), QPointF(p), QPointF(Win()->mapToGlobal(p)), buttons, button, type);
    };
    send(start, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    for (int i = 1; i <= moves; ++i) send(start + (end - start) * i / moves, Qt::LeftButton, Qt::NoButton, QEvent::MouseMove);
    send(end, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
    QCursor::setPos(Win()->mapToGlobal(end));
    QWindowSystemInterface::flushWindowSystemEvents();
    Settle();
    EXPECT_TRUE(PumpUntil([&] { return Filled() > 0 || PageObjCount(Page()) > objects; }, 3000))
        << moves << " moves: the photo lands on the page";
    QTest::mouseMove(Win(), At(OV(), TPoint{2, 2}));
    Win()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Win()));
    Settle();
  }
}

// A file named as a photo that is none, and a photo deleted from the disk,
// dragged alone: the drop says why nothing was placed. The list follows the
// folder without 새로 고침: the deleted photo leaves it, a new file joins it.
TEST_F(PhotoPanelByHand, BadAndVanishedFilesAreNamedAndTheListFollowsTheFolder) {
  const fs::path folder = dir->Path() / "follow";
  fs::create_directories(folder);
  { std::ofstream(folder / "a_note.jpg") << "only words\n"; }
  { std::ofstream(folder / "b_empty.jpg"); }
  Photo(folder / "c.jpg", 31);
  Photo(folder / "d.jpg", 32);
  ASSERT_TRUE(Browse(folder, 4));
  ASSERT_TRUE(PageWithEmptyPlaces(1));
  const struct {
    const char* Name;
    const char* Why;
  } rows[] = {{"a_note.jpg", "사진 파일(JPG, BMP, PNG)이 아닙니다"}, {"b_empty.jpg", "빈 파일입니다"}};
  for (const auto& r : rows) {
    testsupport::TDialogAnswers answers;
    answers.Queue(IDOK);
    DragToPage(Entry(r.Name), ViewCentre(0), 8);
    ASSERT_EQ(answers.Shown().size(), 1u) << r.Name;
    EXPECT_NE(answers.Shown().back().Text.find(std::string(r.Name) + ": " + r.Why), std::string::npos)
        << answers.Shown().back().Text;
    EXPECT_EQ(Filled(), 0);
  }
  // Deleted behind the panel's back, then dragged before the list followed.
  const int32_t gone = Entry("c.jpg");
  fs::remove(folder / "c.jpg");
  {
    testsupport::TDialogAnswers answers;
    answers.Queue(IDOK);
    DragToPage(gone, ViewCentre(0), 8);
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_NE(answers.Shown().back().Text.find("c.jpg: 파일이 없습니다"), std::string::npos)
        << answers.Shown().back().Text;
  }
  EXPECT_TRUE(PumpUntil([] { return Entry("c.jpg") == -1; }, 5000)) << "the deleted photo leaves the list";
  EXPECT_EQ(Browser().ImgDB().Count, 3);
  // A file written into the folder by another program joins the list; the
  // selection stays.
  Click(Browser(), Cell(Entry("d.jpg")));
  Photo(folder / "e_new.jpg", 33);
  EXPECT_TRUE(PumpUntil([] { return Entry("e_new.jpg") != -1; }, 5000)) << "the new file joins the list";
  EXPECT_EQ(Browser().ImgDB().Count, 4);
  ASSERT_NE(Entry("d.jpg"), -1);
  EXPECT_TRUE(Browser().ImgDB().Items[static_cast<size_t>(Entry("d.jpg"))].Selected);
  EXPECT_EQ(Browser().SelectedCount(), 1);
}

// 사진 자동 담기 ends on the last page it filled (each page change starts
// that page's undo afresh): one undo takes back all the photos it put there.
TEST_F(PhotoPanelByHand, OneUndoTakesBackTheAutoFillOfThePageShown) {
  // Enough photos for the pages before the first page with three empty
  // places, and two for that page: the fill ends there.
  auto empties = [](const TPxPageRec& p) {
    int32_t n = 0;
    for (int32_t o = 0; o < PageObjCount(p); ++o) {
      const TPxObjRec& obj = p.Objs[o];
      if (obj.Attr == paImgM)
        for (int32_t k = 1; k <= ObjPiPMax(obj); ++k) n += obj.PiPs[k].ImgID == -1;
      else if ((IsPolyAttr(obj.Attr) || obj.Attr == paIDPhoto) && obj.Include_Imgs)
        n += obj.PiPs[0].ImgID == -1;
    }
    return n;
  };
  int32_t count = 0, last = -1;
  for (int32_t p = 0; p < OV().CountPages(0) && last < 0; ++p) {
    const int32_t n = empties(PxDoc->Pages[p]);
    if (n >= 3) {
      last = p;
      count += 2;
    } else {
      count += n;
    }
  }
  ASSERT_GE(last, 0) << "a page with three empty places";
  const fs::path folder = dir->Path() / "auto";
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d.jpg", i);
    Photo(folder / name, uint32_t(40 + i));
  }
  ASSERT_TRUE(Browse(folder, count));
  // Every page as it was before the fill, by its photo places.
  std::vector<std::vector<int32_t>> before;
  for (int32_t p = 0; p < OV().CountPages(0); ++p) {
    std::vector<int32_t> ids;
    for (int32_t o = 0; o < PageObjCount(PxDoc->Pages[p]); ++o)
      for (int32_t k = 0; k <= ObjPiPMax(PxDoc->Pages[p].Objs[o]); ++k) ids.push_back(PxDoc->Pages[p].Objs[o].PiPs[k].ImgID);
    before.push_back(ids);
  }
  Click(*E().Btn_Xfer);
  Settle();
  const int32_t page = PxDoc->CurPage;
  ASSERT_EQ(page, last);
  auto ids = [] {
    std::vector<int32_t> v;
    for (int32_t o = 0; o < PageObjCount(Page()); ++o)
      for (int32_t k = 0; k <= ObjPiPMax(Page().Objs[o]); ++k) v.push_back(Page().Objs[o].PiPs[k].ImgID);
    return v;
  };
  int32_t added = 0;
  for (size_t i = 0; i < ids().size(); ++i) added += ids()[i] != before[size_t(page)][i];
  ASSERT_GE(added, 2) << "the fill put more than one photo on page " << page;
  Click(*E().Btn_Menu_Undo);
  EXPECT_EQ(ids(), before[size_t(page)]) << "one undo takes back the fill of page " << page;
  Click(*E().Btn_Menu_Redo);
  int32_t again = 0;
  for (size_t i = 0; i < ids().size(); ++i) again += ids()[i] != before[size_t(page)][i];
  EXPECT_EQ(again, added);
}

// Letters typed into the folder tree make one search even when the window
// was busy between them (the folder the first letter selected loading): the
// keys' own times count. "tmp" selects tmp, not the folder of the last
// letter alone.
TEST_F(PhotoPanelByHand, TypingANameInTheFolderTreeSelectsThatFolder) {
  const fs::path root = dir->Path() / "tree";
  for (const char* name : {"home", "media", "mnt", "proc", "tmp", "usr"}) fs::create_directories(root / name);
  Click(*E().Btn_Menu_01_Photo);
  VCL_ShellTree::TShellTree& tree = *E().ShellTree;
  tree.SetRoot(root.string());
  Settle();
  ASSERT_TRUE(tree.Selected());
  Click(tree, TPoint{tree.Selected()->DisplayRect(true).Left + 4, tree.Selected()->DisplayRect(true).Top + 4});
  ulong at = 1000;
  for (const char* letter : {"t", "m", "p"}) {
    const Qt::Key key = Qt::Key(QChar(letter[0]).toUpper().unicode());
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
        Win(), at, QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(letter));
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
        Win(), at + 5, QEvent::KeyRelease, key, Qt::NoModifier, QString::fromLatin1(letter));
    at += 40;
    // The window busy longer than the typing interval before the next key.
    QTest::qWait(QApplication::keyboardInputInterval() + 200);
  }
  Settle();
  ASSERT_TRUE(tree.Selected());
  EXPECT_EQ(fs::path(tree.GetSelectedPath()).filename(), "tmp");
}

// Folders made and removed in a folder shown above the rows in view leave
// those rows where they are.
TEST_F(PhotoPanelByHand, TheFolderTreeStaysPutWhileOtherFoldersChange) {
  const fs::path root = dir->Path() / "busy";
  for (int i = 0; i < 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%02d", i);
    fs::create_directories(root / name);
  }
  Click(*E().Btn_Menu_01_Photo);
  VCL_ShellTree::TShellTree& tree = *E().ShellTree;
  tree.SetRoot(root.string());
  Settle();
  tree.ScrollLines(30);
  Settle();
  TTreeNode* top = tree.GetNodeAt(1, 1);
  ASSERT_TRUE(top);
  const std::string shown = top->Text();
  ASSERT_NE(shown, tree.TopItem(0)->Text()) << "scrolled away from the top";
  for (int round = 0; round < 3; ++round) {
    fs::create_directories(root / ("a" + std::to_string(round)));
    fs::remove(root / "m01");
    fs::create_directories(root / "m01");
    tree.Watcher().ProcessPending();
    Settle();
    ASSERT_TRUE(tree.GetNodeAt(1, 1));
    EXPECT_EQ(tree.GetNodeAt(1, 1)->Text(), shown) << round;
  }
}

}  // namespace
