/*
 * Runs a shell tree over real temporary folders and feeds it what reaches it from outside: folder
 * changes, the mount list, the clipboard and file drops. A test changes the disk, the fake mounts
 * or the clipboard, then pumps the matching source by hand (ProcessPending, PollMounts or
 * Application.ProcessMessages) before it looks at the nodes. The hover time of a drag comes from a
 * replaced tick counter, so no test has to wait.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/language_texts.h"
#include "photos/file_uris.h"
#include "photos/shell_tree.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "tests/support/message_box_hook.h"
#include "tests/photos/fake_mounts.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using namespace VCL_ShellTree;
using testsupport::TDialogAnswers;
using testsupport::TTempHome;

namespace {

// Searches direct children only and gives null when none matches, so the tests use it both to
// reach a node and to check that one is gone.
TTreeNode* Child(TTreeNode* node, const std::string& text) {
  for (int i = 0; i < node->Count(); ++i)
    if (node->Item(i)->Text() == text) return node->Item(i);
  return nullptr;
}

std::vector<std::string> ChildNames(TTreeNode* node) {
  std::vector<std::string> names;
  for (int i = 0; i < node->Count(); ++i) names.push_back(node->Item(i)->Text());
  return names;
}

class ShellTreeLinks : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeLanguageTexts();
    for (const char* d : {"photos/a/sub", "photos/c", "photos/never/inner", "other", "vol"})
      fs::create_directories(home / d);
    SetMountProvider(mounts);
  }
  // The mount provider and the clipboard outlive the fixture, so both are reset to keep one test's
  // state out of the next.
  void TearDown() override {
    SetMountProvider(nullptr);
    ClearClipboard();
  }
  std::string P(const std::string& rel) const { return (home / rel).string(); }
  TTempHome home;
  // Shared with the provider, so that a test can edit List after SetUp has handed it over.
  std::shared_ptr<TFakeMounts> mounts = std::make_shared<TFakeMounts>();
};

TEST_F(ShellTreeLinks, FolderChangesFromOutsideShowUp) {
  TShellTree tree(nullptr);
  tree.SetRoot(P("photos"));
  TTreeNode* top = tree.TopItem(0);
  // Loads a's children, which makes a a watched folder; the move into it further down depends on
  // that.
  Child(top, "a")->Expand();
  int renamedEvents = 0;
  tree.OnRenamed = [&](TComponent*, TTreeNode*) { ++renamedEvents; };

  fs::create_directory(home / "photos/b");
  fs::create_directory(home / "photos/c/made");
  tree.Watcher().ProcessPending();
  EXPECT_EQ(ChildNames(top), (std::vector<std::string>{"a", "b", "c", "never"}));
  EXPECT_TRUE(Child(top, "a")->Expanded());
  EXPECT_TRUE(Child(top, "c")->HasChildren());  // never expanded: only the button
  EXPECT_EQ(Child(top, "c")->Count(), 0);

  fs::rename(home / "photos/b", home / "photos/bb");
  tree.Watcher().ProcessPending();
  EXPECT_NE(Child(top, "bb"), nullptr);
  EXPECT_EQ(Child(top, "b"), nullptr);
  EXPECT_EQ(renamedEvents, 1);

  fs::rename(home / "photos/bb", home / "photos/a/bb");  // to another watched folder
  tree.Watcher().ProcessPending();
  EXPECT_EQ(Child(top, "bb"), nullptr);
  EXPECT_NE(Child(Child(top, "a"), "bb"), nullptr);

  fs::remove_all(home / "photos");
  tree.Watcher().ProcessPending();
  EXPECT_EQ(tree.root(), "rsDesktop");
}

TEST_F(ShellTreeLinks, ChangesDuringABusyStepApplyAfterIt) {
  TShellTree tree(nullptr);
  tree.SetRoot(P("photos"));
  // Creating late again on a second call does no harm, as create_directory returns false for an
  // existing folder instead of throwing.
  tree.OnExpanding = [&](TComponent*, TTreeNode*, bool&) {
    fs::create_directory(home / "photos/late");
    tree.Watcher().ProcessPending();
  };
  tree.RefreshFrom(tree.TopItem(0), false);  // the event arrives inside this refresh
  tree.OnExpanding = nullptr;
  fs::create_directory(home / "photos/late2");
  // Goes straight to the tree with the parent's id plus one item, without the watcher. The node
  // must appear, which shows the tree has left its busy state after the refresh.
  tree.ChangeNotify(cnFolderCreated, PidlConcat(tree.PidlOf(tree.TopItem(0)), TPidl{{"late2"}}));
  EXPECT_NE(Child(tree.TopItem(0), "late2"), nullptr);
}

TEST_F(ShellTreeLinks, MountsShowUnderComputer) {
  TShellTree tree(nullptr);
  tree.SetRoot("rsDrives");
  EXPECT_EQ(Child(tree.TopItem(0), "vol"), nullptr);
  mounts->List = {{"/dev/sdc1", P("vol"), "ext4", false}};
  tree.Watcher().PollMounts();
  EXPECT_NE(Child(tree.TopItem(0), "vol"), nullptr);
  mounts->List.clear();
  tree.Watcher().PollMounts();
  EXPECT_EQ(Child(tree.TopItem(0), "vol"), nullptr);
}

TEST_F(ShellTreeLinks, ClipboardMarksExactlyItsFoldersItems) {
  TShellTree tree(nullptr);
  tree.SetRoot(P("photos"));
  TTreeNode* top = tree.TopItem(0);
  // Cut() is the mark for copied items as well as cut ones: the first two cases differ in that
  // flag and both expect marks.
  auto marked = [&] {
    std::vector<std::string> m;
    for (int i = 0; i < top->Count(); ++i)
      if (top->Item(i)->Cut()) m.push_back(top->Item(i)->Text());
    return m;
  };
  std::string many;
  // None of these 100,000 names exists. The one real folder, c, comes last and so lies beyond the
  // reading limit; a mark on it would mean the limit is not kept.
  for (int i = 0; i < 100000; ++i) many += "file://" + P("photos/x" + std::to_string(i)) + "\n";
  many += "file://" + P("photos/c") + "\n";
  TMimeData plain, garbage, huge;
  plain.Set("text/uri-list", "file://" + P("photos/never") + "\r\n");
  // The length is given because the text holds a NUL: without it the string would end after the
  // line feed, at 4 bytes instead of 6.
  garbage.Set("x-special/gnome-copied-files", std::string("cut\n\0\xff", 6));
  huge.Set("text/uri-list", many);
  struct {
    TMimeData data;
    std::vector<std::string> expected;
  } cases[] = {
      {WriteFileUris({P("photos/a"), P("photos/c")}, false), {"a", "c"}},
      {WriteFileUris({P("photos/c")}, true), {"c"}},
      {plain, {"never"}},
      {WriteFileUris({P("other"), P("photos/a")}, false), {}},  // another folder's items first
      {garbage, {}},
      {huge, {}},  // only the first 10,000 are read
  };
  // Each case replaces the clipboard of the one before, so an empty expectation also proves that
  // earlier marks go away: never is marked by the third case and must be clear in the fourth.
  for (const auto& c : cases) {
    SetClipboardData(c.data);
    Application.ProcessMessages();
    EXPECT_EQ(marked(), c.expected);
  }
  // The last case left nothing marked, so a mark is set first to give ClearClipboard something to
  // remove.
  SetClipboardData(WriteFileUris({P("photos/a")}, false));
  Application.ProcessMessages();
  ClearClipboard();
  Application.ProcessMessages();
  EXPECT_TRUE(marked().empty());
}

TEST_F(ShellTreeLinks, DropsHoverScrollAndTransfer) {
  TShellTree tree(nullptr);
  tree.SetBounds(0, 0, 240, 240);  // no edge near the rows: no auto-scroll
  uint32_t now = 10000;
  tree.TickCount = [&] { return now; };
  tree.SetRoot(P("photos"));
  TTreeNode* never = Child(tree.TopItem(0), "never");
  const TRect r = never->DisplayRect(true);
  const TPoint over{r.Left + 2, (r.Top + r.Bottom) / 2};

  testsupport::WriteFileBytes(home / "other/pic.jpg", "x");
  TExternalDrop drop;
  drop.Data = WriteFileUris({P("other/pic.jpg")}, false);
  drop.Offered = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  drop.KeyState = ssLeft;
  drop.Point = over;
  EXPECT_EQ(tree.DropEnter(drop), DROPEFFECT_MOVE);  // the same file system moves
  EXPECT_EQ(tree.DropNode(), never);
  // 900 ticks after entering, the folder is still closed; 200 more make 1100 and it opens, so the
  // hover delay lies between the two.
  now += 900;
  tree.DropOver(drop);
  EXPECT_FALSE(never->Expanded());
  now += 200;
  tree.DropOver(drop);
  EXPECT_TRUE(never->Expanded());

  drop.KeyState = ssLeft | ssCtrl;
  EXPECT_EQ(tree.DropOver(drop), DROPEFFECT_COPY);
  // Ctrl still asks for a copy while the source now offers only a move. The answer is no effect,
  // not a move the user did not ask for.
  drop.Offered = DROPEFFECT_MOVE;
  EXPECT_EQ(tree.DropOver(drop), DROPEFFECT_NONE);
  drop.Offered = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_EQ(tree.DropFiles(drop), DROPEFFECT_COPY);
  Application.ProcessMessages();
  EXPECT_TRUE(fs::exists(home / "photos/never/pic.jpg"));
  EXPECT_TRUE(fs::exists(home / "other/pic.jpg"));
  EXPECT_FALSE(never->DropTarget());

  // A folder onto its own subfolder is refused.
  TExternalDrop self = drop;
  self.Data = WriteFileUris({P("photos/never")}, false);
  // Takes the inner folder if hovering has loaded it, otherwise never itself. Either way the
  // target is the dragged folder or lies inside it.
  self.Point = Child(never, "inner") ? TPoint{Child(never, "inner")->DisplayRect(true).Left + 2,
                                              Child(never, "inner")->DisplayRect(true).Top + 2}
                                     : over;
  EXPECT_EQ(tree.DropEnter(self), DROPEFFECT_NONE);
  tree.DropLeave();
}

}  // namespace
