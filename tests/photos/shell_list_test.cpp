/*
 * Drives TCustomShellList against real files in temporary folders: listing, sorting, watching,
 * column and item menus, renaming, and drag and drop. SetFolder fills the rows, and the tests then
 * compare names in row order with what is on disk. Menus, question boxes, the opener and the
 * outgoing drag are answered by process-wide hooks, so an answer has to be queued before the call
 * that asks for it, and the hooks are reset afterwards. The last two tests send Qt events to the
 * viewport to check that native input reaches the same code.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeView>
#include <filesystem>

#include "foundation/language_texts.h"
#include "photos/file_uris.h"
#include "photos/shell_list.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/keys.h"
#include "platform/menus.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_support.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

std::vector<std::string> Names(const TCustomShellList& list) {
  std::vector<std::string> n;
  for (int32_t i = 0; i < list.Count(); ++i) n.push_back(list.Item(i).Name);
  return n;
}

std::vector<std::string> Titles(const TCustomShellList& list) {
  std::vector<std::string> t;
  for (int32_t i = 0; i < list.ColumnCount(); ++i) t.push_back(list.Column(i).Caption);
  return t;
}

// A client point over a row, or over the empty space below the rows (-1).
TPoint PointAt(const TCustomShellList& list, int32_t row) {
  // The scan runs upwards from near the bottom edge, so -1 finds the space under the last row
  // first. If the row isn't found the result is (-1, -1), for instance when rows fill the whole
  // height.
  for (int32_t y = list.Height() - 2; y > 0; --y)
    if (list.RowAt(20, y) == row) return TPoint{20, y};
  return TPoint{-1, -1};
}

// The English texts for the scope (the list takes its titles when made).
struct TEnglishTexts {
  TEnglishTexts() {
    InitializeLanguageTexts();
    LoadLanguage(langUS);
  }
  // Korean is set whatever language was active before, so tests that run later don't depend on
  // this one.
  ~TEnglishTexts() { LoadLanguage(langKR); }
};

// Gives each test a listed folder with a.txt, b.txt and c.txt in rows 0 to 2, one byte each.
class ShellListMenus : public ::testing::Test {
protected:
  void SetUp() override {
    // The hook must be on before a test opens a menu, because it supplies the queued choice and
    // records the menu in Shown.
    MenuTestHook::Enable();
    MenuTestHook::Clear();
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) WriteFileBytes(dir / n, "x");
    list.SetBounds(0, 0, 300, 200);
    list.SetFolder(PathToPidl(dir.Path().string()));
  }
  void TearDown() override {
    MenuTestHook::Clear();
    MenuTestHook::Disable();
    // The copy verb writes to the clipboard, which outlives the fixture.
    ClearClipboard();
  }
  std::string P(const std::string& name) const { return (dir / name).string(); }
  // The order of these members matters. They are built from top to bottom, so the English texts
  // are loaded before the list takes its column titles. They are destroyed in reverse, so the list
  // goes before the folder it watches.
  TEnglishTexts texts;
  testsupport::TTempHome home;
  TempDir dir;
  TCustomShellList list{nullptr};
};

}  // namespace

TEST(ShellList, ListsPlainFilesThroughTheFilter) {
  TempDir dir;
  WriteFileBytes(dir / "b.jpeg", "x");
  WriteFileBytes(dir / "a.JPG", "x");
  WriteFileBytes(dir / "c", "x");
  WriteFileBytes(dir / ".hidden.jpg", "x");
  WriteFileBytes(dir / "menu.desktop", "x");
  std::filesystem::create_directory(dir / "sub.jpg");
  // The link points to an ordinary file that is itself listed, yet it must not appear. The folder
  // named sub.jpg shows that an extension doesn't make a file.
  std::filesystem::create_symlink(dir / "a.JPG", dir / "link.jpg");
  TCustomShellList list(nullptr);
  list.SetFolder(PathToPidl(dir.Path().string()));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a.JPG", "b.jpeg", "c"}));
  // The filter ignores case, so a.JPG passes, but it compares the whole extension: b.jpeg fails,
  // and so does c, which has none. SetFolder is called again to list through it.
  list.ExtensionFilter = {"jpg"};
  list.SetFolder(PathToPidl(dir.Path().string()));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a.JPG"}));
  EXPECT_EQ(list.ItemCount(), 1);
  list.ClearFolder();
  EXPECT_EQ(list.Count(), 0);
}

TEST(ShellList, SizesSortAndTypeAhead) {
  // Sizes go up to the next full KB: 1536 bytes are 1.5 KB and show as 2, and 100 bytes show as 1.
  // Only an empty file shows 0.
  EXPECT_EQ(TCustomShellList::SizeText(1536), "2 KB");
  EXPECT_EQ(TCustomShellList::SizeText(100), "1 KB");
  EXPECT_EQ(TCustomShellList::SizeText(0), "0 KB");

  TempDir dir;
  WriteFileBytes(dir / "alpha.txt", std::string(10, 'x'));
  WriteFileBytes(dir / "beta.txt", std::string(3000, 'x'));
  WriteFileBytes(dir / "gamma.txt", std::string(10, 'x'));
  TCustomShellList list(nullptr);
  list.SetFolder(PathToPidl(dir.Path().string()));
  EXPECT_EQ(list.CellText(1, 1), "3 KB");
  list.SortBy(1);
  // The two files of 10 bytes tie and fall back to name order. Sorting by the same column again
  // reverses the whole order, ties included, so gamma then comes before alpha.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"alpha.txt", "gamma.txt", "beta.txt"}));
  list.SortBy(1);
  EXPECT_TRUE(list.SortDescending());
  EXPECT_EQ(Names(list), (std::vector<std::string>{"beta.txt", "gamma.txt", "alpha.txt"}));
  EXPECT_TRUE(list.HasHeaderPicture(1));
  EXPECT_FALSE(list.HasHeaderPicture(0));

  EXPECT_EQ(list.FindRow("zzz", 0, true), -1);
  // The rows are now beta, gamma, alpha. The search matches the start of a name without regard to
  // case, from the given row on, and the last argument lets it wrap round. From row 1, "be" is
  // therefore found only with wrapping.
  EXPECT_EQ(list.FindRow("GA", 0, false), 1);
  EXPECT_EQ(list.FindRow("be", 1, false), -1);
  EXPECT_EQ(list.FindRow("be", 1, true), 0);
}

TEST(ShellList, WatcherListsAgainAndEndsWithTheFolder) {
  TempDir tmp;
  // A subfolder is watched, so that the test can delete it while the temporary folder around it
  // remains.
  auto dir = tmp / "shown";
  std::filesystem::create_directory(dir);
  WriteFileBytes(dir / "b.txt", "x");
  WriteFileBytes(dir / "c.txt", "x");
  TCustomShellList list(nullptr);
  list.SetFolder(PathToPidl(dir.string()));
  ASSERT_NE(list.Watcher(), nullptr);
  list.SetSelected(1, true);  // c.txt
  WriteFileBytes(dir / "a.txt", "x");
  // Handles the waiting change notices at once, so the test needs neither an event loop nor a
  // delay.
  list.Watcher()->ProcessPending();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  // The selection follows the file, not the row number: c.txt was row 1 and moved to 2 when a.txt
  // came in above it.
  EXPECT_EQ(list.SelectedRows(), (std::vector<int32_t>{2}));

  std::filesystem::remove_all(dir);
  list.Watcher()->ProcessPending();
  EXPECT_TRUE(list.Watcher()->Ended());
  EXPECT_EQ(list.Count(), 3);  // the rows stay until listed again
  list.Watcher()->Stop();
}

TEST_F(ShellListMenus, ColumnMenuHidesAndShowsColumns) {
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"Name", "Size", "Type", "Modified"}));
  const std::vector<TMenuCommand> menu = list.ColumnMenu();
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_FALSE(menu[0].Enabled);  // the name always shows
  for (const TMenuCommand& c : menu) EXPECT_TRUE(c.Checked) << c.Caption;

  list.SortBy(1);
  // The width is set while view columns and kinds still have the same numbers. It belongs to the
  // kind, so after Size is hidden the 77 is found at view column 1.
  list.SetColumnWidth(2, 77);
  MenuTestHook::QueueChoice(0);  // disabled: nothing changes
  list.OnHeaderContext(TPoint{0, 0});
  MenuTestHook::QueueChoice(1);
  list.OnHeaderContext(TPoint{0, 0});
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"Name", "Type", "Modified"}));
  EXPECT_FALSE(list.ColumnMenu()[1].Checked);
  EXPECT_EQ(list.OnGetText(0, 1), list.CellText(0, 2));  // view columns follow the kinds
  for (int32_t c = 0; c < 3; ++c) EXPECT_FALSE(list.HasHeaderPicture(c)) << c;  // the arrow went with size
  EXPECT_EQ(list.ColumnWidth(1), 77);
  // View column 1 now shows kind 2. The first click sorts by it and the second reverses the order,
  // and SortColumn reports the kind, not the position.
  list.OnColumnClick(1);
  list.OnColumnClick(1);
  EXPECT_EQ(list.SortColumn(), 2);
  EXPECT_TRUE(list.SortDescending());
  EXPECT_TRUE(list.HasHeaderPicture(1));

  // The menu entry is numbered by kind. Size returns to its old place, which moves Type, its width
  // and the sort arrow back to view column 2.
  list.ColumnMenuClick(1);
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"Name", "Size", "Type", "Modified"}));
  EXPECT_EQ(list.ColumnOfKind(2), 2);
  EXPECT_TRUE(list.HasHeaderPicture(2));
  EXPECT_EQ(list.ColumnWidth(2), 77);
  // The direct call obeys the same rule as the disabled menu entry, so the name column stays.
  list.ColumnMenuClick(0);
  EXPECT_EQ(list.ColumnCount(), 4);
}

TEST_F(ShellListMenus, ItemMenuRunsFileVerbs) {
  bool handled = false;
  list.DoContextPopup(TPoint{5, 5}, handled);  // no selection: nothing of ours
  EXPECT_FALSE(handled);
  EXPECT_TRUE(MenuTestHook::Shown().empty());

  // Two rows that aren't neighbours show that the verb acts on the selection and not just on the
  // focused row.
  list.SetSelected(0, true);
  list.SetSelected(2, true);
  list.SetItemFocused(2);
  MenuTestHook::QueueVerb("copy");
  list.DoContextPopup(TPoint{5, 5}, handled);
  EXPECT_TRUE(handled);
  ASSERT_EQ(MenuTestHook::Shown().size(), 1u);
  std::vector<std::string> verbs;
  for (const TMenuCommand& c : MenuTestHook::Shown()[0]) {
    if (!c.IsSeparator()) verbs.push_back(c.Verb);
    if (c.Verb == "open") {
      EXPECT_EQ(c.Caption, "Open");
    }
  }
  EXPECT_EQ(verbs, (std::vector<std::string>{"open", "cut", "copy", "delete", "rename"}));
  const TFileUris uris = ReadFileUris(ClipboardData());
  EXPECT_EQ(uris.Paths, (std::vector<std::string>{P("a.txt"), P("c.txt")}));
  EXPECT_FALSE(uris.Cut);

  testsupport::TDialogAnswers answers;
  // Answers are taken in the order they were queued, so this Yes belongs to the deletion of b.txt.
  answers.Queue(IDYES);
  list.ClearSelection();
  list.SetSelected(1, true);
  MenuTestHook::QueueVerb("delete");
  list.DoContextPopup(TPoint{5, 5}, handled);
  EXPECT_FALSE(std::filesystem::exists(P("b.txt")));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a.txt", "c.txt"}));

  // Several files: one question for all; No keeps them.
  answers.Queue(IDNO).Queue(IDYES);
  list.SelectAll();
  uint16_t key = VK_DELETE;
  list.KeyDown(key, 0);
  EXPECT_EQ(list.Count(), 2);
  // The key goes in as a variable and is set again, so that the second press doesn't depend on
  // what the first left in it.
  list.KeyDown(key = VK_DELETE, 0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(answers.Shown().back().Text, "Move these 2 items to the trash?");
  for (const char* n : {"a.txt", "c.txt"}) WriteFileBytes(dir / n, "x");
  // Setting the same folder again lists it anew, which brings back the two files just written.
  list.SetFolder(list.Folder());

  std::vector<std::string> opened;
  SetShellOpener([&](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  list.SetSelected(0, true);
  MenuTestHook::QueueVerb("open");
  list.DoContextPopup(TPoint{5, 5}, handled);
  // The opener refers to a local vector, so it must be taken out before that vector goes out of
  // scope.
  SetShellOpener(nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{P("a.txt")}));

  // Clears the menus recorded so far, otherwise the check for an empty Shown would see the earlier
  // ones.
  MenuTestHook::Clear();
  list.ClearFolder();  // no folder: the click is swallowed
  handled = false;
  list.DoContextPopup(TPoint{5, 5}, handled);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(MenuTestHook::Shown().empty());
}

TEST_F(ShellListMenus, TipShowsNameTypeSizeAndDate) {
  const std::string tip = list.TipText(0);
  EXPECT_EQ(tip.substr(0, tip.find('\n')), "a.txt");
  // The tip repeats the text of the cells, so its type and date are compared with the list's own
  // columns and not with fixed words.
  EXPECT_NE(tip.find("\nType: " + list.CellText(0, 2)), std::string::npos);
  EXPECT_NE(tip.find("\nSize: 1 KB"), std::string::npos);
  EXPECT_NE(tip.find("\nModified: " + list.CellText(0, 3)), std::string::npos);
  // A row past the end gives an empty tip.
  EXPECT_EQ(list.TipText(9), "");
}

TEST_F(ShellListMenus, DropsIntoTheFolderAndDragsTheSelection) {
  TempDir other;
  WriteFileBytes(other / "new.jpg", "x");
  TExternalDrop drop;
  drop.Data = WriteFileUris({(other / "new.jpg").string()}, false);
  drop.Offered = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  // The source offers both copy and move, and holding Ctrl makes the list choose copy. That is why
  // the original must still exist afterwards.
  drop.KeyState = ssLeft | ssCtrl;
  drop.Point = PointAt(list, 0);
  EXPECT_EQ(list.DropEnter(drop), DROPEFFECT_NONE);  // a file takes no drops
  drop.Point = PointAt(list, -1);
  // PointAt returns a negative Y if there is no free space below the rows, and the drop would then
  // miss the folder.
  ASSERT_GE(drop.Point.Y, 0);
  EXPECT_EQ(list.DropOver(drop), DROPEFFECT_COPY);
  EXPECT_EQ(list.DropFiles(drop), DROPEFFECT_COPY);
  // The copied file is looked for only after the waiting messages have run.
  Application.ProcessMessages();
  EXPECT_TRUE(std::filesystem::exists(P("new.jpg")));
  EXPECT_TRUE(std::filesystem::exists(other / "new.jpg"));
  EXPECT_EQ(list.DropHighlight(), -1);

  list.SetFolder(list.Folder());
  TMimeData dragged;
  uint32_t offered = 0;
  SetShellDragHook([&](const TMimeData& data, uint32_t allowed) {
    dragged = data;
    offered = allowed;
    // Plays the part of a drop target that moves the file while the drag is still running. The
    // move result must then make the list drop the row, with no SetFolder call from the test.
    std::filesystem::rename(P("b.txt"), other / "b.txt");  // the target moved it
    return DROPEFFECT_MOVE;
  });
  list.SetSelected(1, true);  // b.txt
  list.StartShellDrag();
  SetShellDragHook(nullptr);
  EXPECT_EQ(ReadFileUris(dragged).Paths, (std::vector<std::string>{P("b.txt")}));
  EXPECT_EQ(offered, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a.txt", "c.txt", "new.jpg"}));
}

TEST_F(ShellListMenus, RenameKeepsTheRowAndTheWatcher) {
  ASSERT_TRUE(list.OnCanEdit(1));
  list.OnEdited(1, "z.txt");
  EXPECT_TRUE(std::filesystem::exists(P("z.txt")));
  EXPECT_FALSE(std::filesystem::exists(P("b.txt")));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a.txt", "z.txt", "c.txt"}));  // the order stays
  // The row's item id has to follow the new name, or later file commands would go to a path that
  // no longer exists.
  EXPECT_EQ(PidlToPath(list.Item(1).Pidl), P("z.txt"));
  ASSERT_NE(list.Watcher(), nullptr);
  EXPECT_FALSE(list.Watcher()->Ended());

  // Each refused name leaves the row as it was.
  for (const char* bad : {"", "x/y.txt", "c.txt"}) {  // empty, a path, a name taken
    list.OnEdited(0, bad);
    EXPECT_EQ(list.Item(0).Name, "a.txt") << bad;
  }
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "c.txt"), "x");
}

TEST_F(ShellListMenus, PressAndMoveOnARowStartTheDrag) {
  int drags = 0;
  SetShellDragHook([&](const TMimeData&, uint32_t) {
    ++drags;
    return DROPEFFECT_NONE;
  });
  QWidget* viewport = list.Native()->viewport();
  // PointAt works in the list widget's coordinates, while the events are sent to the viewport and
  // need its own.
  const QPoint at = viewport->mapFrom(list.Widget(), QPoint(PointAt(list, 0).X, PointAt(list, 0).Y));
  const QPoint far = at + QPoint(QApplication::startDragDistance() + 10, 0);
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  // The first move of one pixel stays below the drag distance, the second goes beyond it and
  // starts the drag, and the third must not start another.
  for (const QPoint& p : {at + QPoint(1, 0), far, far + QPoint(1, 0)}) {
    QMouseEvent move(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
  }
  SetShellDragHook(nullptr);
  EXPECT_EQ(drags, 1);
}

TEST_F(ShellListMenus, DropEventsOfTheViewReachTheList) {
  TempDir other;
  WriteFileBytes(other / "in.jpg", "x");
  // The drag events keep only a pointer to this data, so it has to live until the last of them has
  // been sent.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((other / "in.jpg").string()))});
  QWidget* viewport = list.Native()->viewport();
  const TPoint empty = PointAt(list, -1);
  const QPoint at = viewport->mapFrom(list.Widget(), QPoint(empty.X, empty.Y));
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
  // The events go out in the order of a real drag: enter, move, drop. Ctrl asks for a copy
  // although a move is offered too.
  QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::ControlModifier);
  QApplication::sendEvent(viewport, &enter);
  QDragMoveEvent move(at, offered, &mime, Qt::LeftButton, Qt::ControlModifier);
  QApplication::sendEvent(viewport, &move);
  EXPECT_TRUE(move.isAccepted());
  EXPECT_EQ(move.dropAction(), Qt::CopyAction);
  QDropEvent drop(at, offered, &mime, Qt::LeftButton, Qt::ControlModifier);
  QApplication::sendEvent(viewport, &drop);
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  Application.ProcessMessages();
  EXPECT_TRUE(std::filesystem::exists(P("in.jpg")));
}
