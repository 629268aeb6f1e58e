/*
 * Exercises the shell tree on its own: choosing a root, listing and sorting folders, selection
 * history, keys, the context menu, file verbs and refresh. Each test builds a tree after the
 * fixture has laid out real folders and replaced the mount list, the menus and the shell opener,
 * then acts through the tree's public calls or key codes. Results are read back from the nodes,
 * the disk, the clipboard or the list of opened paths. Order matters in that the folders, their
 * dates and the sort style must be set before SetRoot, which reads them.
 */
#include "photos/shell_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "foundation/language_texts.h"
#include "photos/file_uris.h"
#include "platform/clipboard.h"
#include "platform/menus.h"
#include "platform/special_folders.h"
#include "tests/support/message_box_hook.h"
#include "tests/photos/fake_mounts.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using namespace VCL_ShellTree;
using testsupport::TDialogAnswers;
using testsupport::TTempHome;

namespace {

// Keeps the order of the nodes, so a comparison checks the sorting as well as the content.
std::vector<std::string> ChildNames(TTreeNode* node) {
  std::vector<std::string> names;
  for (int i = 0; i < node->Count(); ++i) names.push_back(node->Item(i)->Text());
  return names;
}

TTreeNode* Child(TTreeNode* node, const std::string& text) {
  for (int i = 0; i < node->Count(); ++i)
    if (node->Item(i)->Text() == text) return node->Item(i);
  return nullptr;
}

// Backdates the modification time, for example by 720 hours for 30 days. Creating or removing an
// entry in a folder renews its time, so this has to come after such changes.
void SetAge(const fs::path& p, int daysAgo) {
  const fs::file_time_type t = fs::file_time_type::clock::now() - std::chrono::hours(24 * daysAgo);
  fs::last_write_time(p, t);
}

class ShellTree : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeLanguageTexts();
    MenuTestHook::Enable();
    MenuTestHook::Clear();
    for (const char* d : {"photos/a/sub", "photos/b", "photos/.hidden", "photos/x.ZIP", "photos/y.cab",
                          "photos/z.zip1", "vol/data", "usb/card"})
      fs::create_directories(home / d);
    testsupport::WriteFileBytes(home / "photos/file.txt", "x");
    // One plain volume, one removable one and one proc entry. The last two must stay out of the
    // volume list.
    mounts->List = {{"/dev/sda1", (home / "vol").string(), "ext4", false},
                    {"/dev/sdb1", (home / "usb").string(), "vfat", true},
                    {"proc", (home / "photos/b").string(), "proc", false}};
    SetMountProvider(mounts);
    // Records the path and reports success, so opening a folder starts no program.
    SetShellOpener([this](const std::string& path) {
      opened.push_back(path);
      return true;
    });
  }
  // The provider, opener, menu hook and clipboard outlast the fixture. The opener also captures
  // this, so it must be cleared before the fixture is destroyed.
  void TearDown() override {
    SetMountProvider(nullptr);
    SetShellOpener({});
    MenuTestHook::Clear();
    MenuTestHook::Disable();
    ClearClipboard();
  }
  std::string P(const std::string& rel) const { return (home / rel).string(); }
  TTreeNode* Top(TShellTree& t) const { return t.TopItem(0); }

  TTempHome home;
  std::shared_ptr<TFakeMounts> mounts = std::make_shared<TFakeMounts>();
  std::vector<std::string> opened;
};

TEST_F(ShellTree, RootsRebuildOnlyOnChangeAndKeepTheOldRootOnFailure) {
  TShellTree tree(nullptr);
  TTreeNode* desktop = Top(tree);
  EXPECT_TRUE(IsDesktopPidl(tree.PidlOf(desktop)));
  EXPECT_FALSE(tree.ShowRoot());
  tree.SetRoot("RSDESKTOP");
  // The same node pointer shows that nothing was rebuilt: the root name is compared without regard
  // to case.
  EXPECT_EQ(Top(tree), desktop);

  tree.SetRoot("rsDrives");
  EXPECT_EQ(tree.PidlOf(Top(tree)), ComputerPidl());
  EXPECT_TRUE(tree.ShowRoot());
  EXPECT_TRUE(Top(tree)->Expanded());
  TTreeNode* computer = Top(tree);
  // The throw has to come before the old nodes are given up, since the root name and the top node
  // are both expected unchanged.
  EXPECT_THROW(tree.SetRoot(P("missing")), EShellError);
  EXPECT_EQ(tree.root(), "rsDrives");
  EXPECT_EQ(Top(tree), computer);
}

TEST_F(ShellTree, ExpansionListsVisibleFoldersOnlyAndSkipsArchivesAndRemovableMedia) {
  TShellTree tree(nullptr);
  tree.SetRoot(P("photos"));
  // x.ZIP and y.cab are real folders, yet they are left out by their extension in either case.
  // z.zip1 stays because its extension only begins like an archive's.
  EXPECT_EQ(ChildNames(Top(tree)), (std::vector<std::string>{"a", "b", "z.zip1"}));
  // The button depends on subfolders: a holds sub, while b is empty.
  EXPECT_TRUE(Child(Top(tree), "a")->HasChildren());
  EXPECT_FALSE(Child(Top(tree), "b")->HasChildren());

  tree.SetRoot("rsDrives");
  const std::vector<std::string> volumes = ChildNames(Top(tree));
  EXPECT_NE(std::find(volumes.begin(), volumes.end(), "vol"), volumes.end());
  EXPECT_EQ(std::find(volumes.begin(), volumes.end(), "usb"), volumes.end());
  // The file system root is listed although the mount list set up above does not name it.
  EXPECT_NE(std::find(volumes.begin(), volumes.end(), "/"), volumes.end());
  EXPECT_EQ(std::find(volumes.begin(), volumes.end(), "b"), volumes.end());  // a proc mount is no volume
}

TEST_F(ShellTree, AFolderThatCannotBeListedKeepsItsButton) {
  TShellTree tree(nullptr);
  tree.SetRoot(P("photos"));
  TTreeNode* a = Child(Top(tree), "a");
  // The node already exists, so its folder goes missing behind the tree's back and the expansion
  // fails. The button stays, unlike that of an empty folder.
  fs::remove_all(home / "photos/a");
  a->Expand();
  EXPECT_FALSE(a->Expanded());
  EXPECT_TRUE(a->HasChildren());
}

TEST_F(ShellTree, DateSortPutsTheOldestFirst) {
  SetAge(home / "photos/a", 1);
  SetAge(home / "photos/b", 30);
  SetAge(home / "photos/z.zip1", 10);
  TShellTree tree(nullptr);
  tree.opSortStyle = ssDate;
  tree.SetRoot(P("photos"));
  EXPECT_EQ(ChildNames(Top(tree)), (std::vector<std::string>{"b", "z.zip1", "a"}));
}

// Counts history entries step by step: none for SetRoot, one for StartHistory, one for a and one
// for going back to the top. Selecting the top node a second time adds nothing, which leaves 3.
TEST_F(ShellTree, HistoryRecordsEachNewSelectionOnceAfterStartHistory) {
  TShellTree tree(nullptr);
  int events = 0;
  tree.OnHistory = [&](TComponent*) { ++events; };
  tree.SetRoot(P("photos"));
  EXPECT_EQ(events, 0);
  tree.StartHistory();
  EXPECT_EQ(events, 1);
  EXPECT_EQ(tree.GetSelectedPath(), P("photos"));

  TTreeNode* a = Child(Top(tree), "a");
  tree.SetSelected(a);  // the user's change waits for the change delay
  EXPECT_TRUE(tree.ChangePending());
  EXPECT_EQ(events, 1);
  tree.MouseDown(mbLeft, ssLeft, 1, 1);  // a press delivers it at once
  EXPECT_EQ(events, 2);
  tree.SelectNodeNow(Top(tree));
  tree.SelectNodeNow(Top(tree));
  EXPECT_EQ(events, 3);
  ASSERT_EQ(tree.History().size(), 3u);
  EXPECT_EQ(tree.History()[1].Pidl, PathToPidl(P("photos/a")));
}

// Only the computer's volumes are loaded at first, so the tree must load each level on the way
// down to reach sub.
TEST_F(ShellTree, SelectPidlFindsTheDeepestLoadedPrefix) {
  TShellTree tree(nullptr);
  tree.SetRoot("rsDrives");
  tree.SelectPidl(PathToPidl(P("photos/a/sub")));
  EXPECT_EQ(tree.GetSelectedPath(), P("photos/a/sub"));
  TPidl gone = PathToPidl(P("photos/a"));
  // The missing item is appended by hand, and the selection then stops at a, the last part that
  // exists.
  gone.Items.push_back("not-there");
  tree.SelectPidl(gone);
  EXPECT_EQ(tree.GetSelectedPath(), P("photos/a"));
}

TEST_F(ShellTree, InsertNumbersNewFoldersFromOne) {
  TShellTree tree(nullptr);
  // A read-only tree still creates folders with Insert.
  tree.ReadOnly = true;
  tree.SetRoot(P("photos/b"));
  const std::string base = P("photos/b/") + "새 폴더";
  for (int n = 1; n <= 2; ++n) {
    // Set anew in each round because KeyDown takes the key by reference and may change it.
    uint16_t key = VK_INSERT;
    tree.KeyDown(key, 0);
    EXPECT_TRUE(fs::is_directory(base + " (" + std::to_string(n) + ")")) << n;
  }
  // The plain name is free, but the numbering starts at (1) and never uses it.
  EXPECT_FALSE(fs::exists(base));
  EXPECT_EQ(ChildNames(Top(tree)).size(), 2u);
}

TEST_F(ShellTree, RefreshAddsAndDropsWalksUpAndFallsBackToTheDesktop) {
  TShellTree tree(nullptr);
  tree.SetRoot(P("photos"));
  Child(Top(tree), "a")->Expand();
  fs::remove_all(home / "photos/b");
  fs::create_directories(home / "photos/c");
  tree.RefreshFrom(Child(Child(Top(tree), "a"), "sub"), false);  // walks up to nothing invalid: a itself
  // The refresh started below a, so photos itself was not read again and b keeps its node although
  // its folder is gone.
  EXPECT_NE(Child(Top(tree), "b"), nullptr);
  uint16_t f5 = VK_F1 + 4;
  tree.KeyDown(f5, 0);
  // A refresh adds what the folder holds, without the expansion filters.
  EXPECT_EQ(ChildNames(Top(tree)), (std::vector<std::string>{"a", "c", "x.ZIP", "y.cab", "z.zip1"}));

  TTreeNode* sub = Child(Child(Top(tree), "a"), "sub");
  tree.SelectNodeNow(sub);
  // Removes the parent of the selected node as well, so the refresh must climb past both to
  // photos, and the selection ends up there too.
  fs::remove_all(home / "photos/a");
  uint16_t ctrlF5 = VK_F1 + 4;
  tree.KeyDown(ctrlF5, ssCtrl);  // from the selected node, which is gone: its parent refreshes
  EXPECT_EQ(Child(Top(tree), "a"), nullptr);
  EXPECT_EQ(tree.GetSelectedPath(), P("photos"));

  // With the root folder itself gone there is nothing left to climb to inside the tree, so it
  // changes its root to the desktop.
  fs::remove_all(home / "photos");
  tree.RefreshFrom(Top(tree), true);
  EXPECT_EQ(tree.root(), "rsDesktop");
  EXPECT_TRUE(IsDesktopPidl(tree.PidlOf(Top(tree))));
}

TEST_F(ShellTree, BackspaceWidensToTheDesktop) {
  TShellTree tree(nullptr);
  tree.SetRoot(P("photos"));
  tree.SelectNodeNow(Child(Top(tree), "a"));
  uint16_t key = VK_BACK;
  tree.KeyDown(key, 0);  // not on the top node: nothing
  EXPECT_EQ(tree.root(), P("photos"));
  key = VK_BACK;
  tree.KeyDown(key, ssCtrl);  // with Ctrl the selected node is kept
  EXPECT_EQ(tree.root(), "rsDesktop");
  EXPECT_EQ(tree.GetSelectedPath(), P("photos/a"));

  // Now the selected node is the top one, so Backspace works without Ctrl. The root widens while b
  // stays selected.
  tree.SetRoot(P("photos/b"));
  key = VK_BACK;
  tree.KeyDown(key, 0);
  EXPECT_EQ(tree.GetSelectedPath(), P("photos/b"));
  EXPECT_TRUE(IsDesktopPidl(tree.PidlOf(Top(tree))));

  // 127 is the DEL character, which Ctrl+Backspace types on Windows. KeyPress sets it to 0 to
  // swallow it.
  char16_t ch = 127;
  tree.KeyPress(ch);
  EXPECT_EQ(ch, 0);
}

TEST_F(ShellTree, ShortContextMenuLosesFiveCommandsAndRunsTheFirst) {
  TShellTree tree(nullptr);
  tree.FullContextMenu = false;
  tree.SetRoot(P("photos"));
  tree.SelectNodeNow(Child(Top(tree), "a"));
  // Must be queued before the popup opens, since DoContextPopup shows the menu and runs the choice
  // within the one call. The first command opens the folder, which the opener records.
  MenuTestHook::QueueChoice(0);
  bool handled = false;
  tree.DoContextPopup(TPoint{5, 5}, handled);
  EXPECT_TRUE(handled);
  ASSERT_EQ(MenuTestHook::Shown().size(), 1u);
  const auto& items = MenuTestHook::Shown()[0];
  for (size_t i = 0; i < items.size(); ++i) {
    for (int gone : {17, 18, 19, 25, 36}) EXPECT_NE(items[i].Command, gone);
    // Taking out every command between two separators must also take out one of them, or the menu
    // would show a double line.
    if (i > 0) {
      EXPECT_FALSE(items[i].IsSeparator() && items[i - 1].IsSeparator()) << i;
    }
  }
  EXPECT_EQ(opened, std::vector<std::string>{P("photos/a")});

  // The full menu keeps them, without Rename while the tree is read-only.
  auto menu = GetItemContextMenu(PathToPidl(P("photos/a")));
  // A copy, because PruneContextMenu edits the list it is given in place.
  std::vector<TMenuCommand> full = menu->Commands;
  PruneContextMenu(full, true, false);
  auto has = [&](int n) {
    return std::any_of(full.begin(), full.end(), [&](const TMenuCommand& c) { return c.Command == n; });
  };
  EXPECT_TRUE(has(18) && has(25) && has(24) && has(26));
  EXPECT_FALSE(has(19));
}

TEST_F(ShellTree, VerbsAskBeforeDeletingAndNeverReplaceOnPaste) {
  TShellTree tree(nullptr);
  tree.SetRoot(P("photos"));
  TTreeNode* b = Child(Top(tree), "b");
  tree.SelectNodeNow(b);
  {
    // The queued answers are scoped to one key press, so each dialog gets exactly the reply meant
    // for it.
    TDialogAnswers answers;
    answers.Queue(IDNO);
    uint16_t del = VK_DELETE;
    tree.KeyDown(del, 0);
    EXPECT_TRUE(fs::exists(home / "photos/b"));
  }
  {
    TDialogAnswers answers;
    answers.Queue(IDYES);
    uint16_t del = VK_DELETE;
    tree.KeyDown(del, 0);
  }
  EXPECT_FALSE(fs::exists(home / "photos/b"));
  // A confirmed delete moves the folder to the trash instead of erasing it.
  EXPECT_TRUE(fs::exists(fs::path(XdgDataHome()) / "Trash/files/b"));
  EXPECT_EQ(Child(Top(tree), "b"), nullptr);

  // Copy a, paste into photos where a already is: asked, skipped.
  tree.SelectNodeNow(Child(Top(tree), "a"));
  uint16_t key = 'C';
  tree.KeyDown(key, ssCtrl);
  tree.SelectNodeNow(Top(tree));
  {
    TDialogAnswers answers;
    // Declining must skip the item altogether: neither is a replaced nor is a numbered copy made
    // beside it.
    answers.Queue(IDNO);
    key = 'V';
    tree.KeyDown(key, ssCtrl);
  }
  EXPECT_FALSE(fs::exists(home / "photos/a (2)"));
  // Into its own subfolder: refused.
  tree.SelectPidl(PathToPidl(P("photos/a/sub")));
  {
    // The clipboard still holds a from the copy above. The refusal is a message that only needs
    // acknowledging.
    TDialogAnswers answers;
    answers.Queue(IDOK);
    key = 'V';
    tree.KeyDown(key, ssCtrl);
  }
  EXPECT_FALSE(fs::exists(home / "photos/a/sub/a"));

  // Cut and paste moves and empties the clipboard.
  tree.SelectNodeNow(Child(Top(tree), "z.zip1"));
  key = 'X';
  tree.KeyDown(key, ssCtrl);
  // Cutting only marks the path on the clipboard; the folder moves when it is pasted, and that
  // also empties the clipboard so the same cut cannot be pasted twice.
  EXPECT_TRUE(ReadFileUris(ClipboardData()).Cut);
  tree.SelectPidl(PathToPidl(P("photos/a/sub")));
  key = 'V';
  tree.KeyDown(key, ssCtrl);
  EXPECT_TRUE(fs::is_directory(home / "photos/a/sub/z.zip1"));
  EXPECT_FALSE(fs::exists(home / "photos/z.zip1"));
  EXPECT_TRUE(ReadFileUris(ClipboardData()).Paths.empty());
}

TEST_F(ShellTree, OddNamesAndLinkLoopsStayExact) {
  // Bytes 0xFF and 0xFE never occur in valid UTF-8, so this name has no exact text form.
  const std::string bad = "\xff\xfe bad", newline = "new\nline", longName(255, 'n');
  for (const std::string& n : {bad, newline, longName}) fs::create_directory(home / "photos" / n);
  fs::create_symlink(home / "nowhere", home / "photos/dangling");
  // Points at photos itself, so each further /loop names the same folder again. It is listed as a
  // folder, while the link without a target is not.
  fs::create_symlink(".", home / "photos/loop");

  TShellTree tree(nullptr);
  tree.SetRoot(P("photos"));
  const auto names = ChildNames(Top(tree));
  auto listed = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  EXPECT_TRUE(listed(newline));
  EXPECT_TRUE(listed(longName));
  EXPECT_TRUE(listed("loop"));
  EXPECT_FALSE(listed("dangling"));
  EXPECT_TRUE(listed("\xef\xbf\xbd\xef\xbf\xbd bad"));  // shown decoded leniently

  // The node's text is lossy here, so the selection has to work with the raw bytes of the name and
  // give them back unchanged.
  tree.SelectPidl(PathToPidl(P("photos/") + bad));
  EXPECT_EQ(tree.GetSelectedPath(), P("photos/") + bad);

  std::string deep = P("photos");
  for (int i = 0; i < 40; ++i) deep += "/loop";
  // The path is 40 levels deep although every level is the same folder. It must be kept as
  // spelled, not resolved to photos, and must survive a refresh.
  tree.SelectPidl(PathToPidl(deep));
  EXPECT_EQ(tree.GetSelectedPath(), deep);
  tree.RefreshFrom(Top(tree), true);
  EXPECT_EQ(tree.GetSelectedPath(), deep);
}

}  // namespace
