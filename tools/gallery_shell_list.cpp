// Gallery pictures of the shell file list and the folder tree: a generated
// folder sorted by size (descending, with the header arrow) and one file
// marked cut; the list with its size column hidden, its column menu and its
// item menu; the tree with a cut folder and a drop highlight.
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "foundation/language_texts.h"
#include "photos/file_uris.h"
#include "photos/shell_list.h"
#include "photos/shell_tree.h"
#include "platform/clipboard.h"
#include "platform/menus.h"

namespace {

// Renders the widget through QWidget::grab, which needs no visible window. A null image counts as
// a failure before any file is written.
bool SaveWidget(QWidget* w, const QString& dir, const char* name) {
  const QImage img = w->grab().toImage();
  const QString path = dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  if (img.isNull() || !img.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

// The picture is made from the command list itself, so no menu has to be opened, which would wait
// for the user.
bool SaveMenu(const std::vector<TMenuCommand>& items, const QString& dir, const char* name) {
  const QString path = dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  if (!SavePopupMenuPicture(items, path.toStdString())) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

// Puts its own entries on the clipboard and clears it before returning; the only early return
// comes before the clipboard is touched.
bool SaveShellTreeGallery(const QString& dir) {
  QTemporaryDir tmp;
  if (!tmp.isValid()) return false;
  const std::string root = tmp.path().toStdString() + "/Pictures";
  // create_directories also makes the missing parents, so the six paths give five folders under
  // the root, and "2024 Holiday" has two children to show when expanded.
  for (const char* d : {"2024 Holiday/beach", "2024 Holiday/city", "Birthday", "Family", "Scans", "Wedding"})
    std::filesystem::create_directories(root + "/" + d);
  SetClipboardData(WriteFileUris({root + "/Family", root + "/Scans"}, true));
  VCL_ShellTree::TShellTree tree(nullptr);
  tree.SetBounds(0, 0, 220, 170);
  tree.SetRoot(root);
  TTreeNode* top = tree.TopItem(0);
  // Nodes are found by their text, so the marks do not depend on the order in which the tree lists
  // the folders.
  for (int i = 0; i < top->Count(); ++i) {
    TTreeNode* n = top->Item(i);
    if (n->Text() == "2024 Holiday") n->Expand();
    if (n->Text() == "Wedding") n->SetDropTarget(true);
  }
  // Called directly once the nodes are there, so the cut marks are up to date when the widget is
  // grabbed.
  tree.ClipboardChanged();
  const bool ok = SaveWidget(tree.Widget(), dir, "shell_tree_marks");
  // The entries name folders in tmp, which are deleted when this function returns.
  ClearClipboard();
  return ok;
}

}  // namespace

// The language texts are loaded before the first control is built and released only after both the
// list and the tree pictures are done.
bool SaveShellListGallery(const QString& dir) {
  InitializeLanguageTexts();
  LoadLanguage(langUS);
  QTemporaryDir tmp;
  if (!tmp.isValid()) return false;
  const std::string folder = tmp.path().toStdString();
  // All sizes differ, so sorting by size has one possible result. Descending it is party.jpg,
  // beach.jpg, family.png, notes.txt, small.txt, empty.dat.
  const struct {
    const char* Name;
    size_t Size;
  } files[] = {{"beach.jpg", 2400000}, {"notes.txt", 1536}, {"family.png", 880000}, {"empty.dat", 0},
               {"party.jpg", 3100000}, {"small.txt", 100}};
  // The temporary stream is closed at the end of the statement, so each file has its full size on
  // disk before the list reads the folder.
  for (const auto& f : files) std::ofstream(folder + "/" + f.Name, std::ios::binary) << std::string(f.Size, 'x');
  SetClipboardData(WriteFileUris({folder + "/family.png"}, true));
  bool ok = true;
  {
    TCustomShellList list(nullptr);
    list.SetBounds(0, 0, 460, 180);
    list.SetColumnWidth(0, 170);
    for (int32_t c = 1; c < list.ColumnCount(); ++c) list.SetColumnWidth(c, 90);
    list.ClipboardChanged();
    list.SetFolder(PathToPidl(folder));
    // The first call sorts by the size column and the second, on the same column, turns the order
    // to descending. Row 0, selected next, is then the largest file.
    list.SortBy(1);
    list.SortBy(1);
    list.SetSelected(0, true);
    ok &= SaveWidget(list.Widget(), dir, "shell_list_by_size");
    // This hides the size column for the rest of the block, so the picture sorted by size has to
    // be taken before it.
    list.ColumnMenuClick(1);
    ok &= SaveWidget(list.Widget(), dir, "shell_list_no_size");
    ok &= SaveMenu(list.ColumnMenu(), dir, "shell_list_column_menu");
    list.SetSelected(1, true);
    list.SetItemFocused(1);
    // Without a menu this picture is skipped and ok stays as it was.
    if (auto menu = list.SelectionMenu()) ok &= SaveMenu(menu->Commands, dir, "shell_list_item_menu");
  }
  ClearClipboard();
  ok &= SaveShellTreeGallery(dir);
  FinalizeLanguageTexts();
  return ok;
}
