// brevano-tool folders [ROOT] [--expand PATH]... [--png OUT.png]: builds the
// folder tree as the windows show it (root "rsDesktop" unless given), opens
// the given folders, and prints one line per loaded node: indentation by
// level, '-' expanded, '+' a button not opened yet, the name and the path.
// With --png the tree is also drawn to a picture.
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <string>

#include "foundation/language_texts.h"
#include "photos/shell_tree.h"
#include "tools/tool_commands.h"

using VCL_ShellTree::TShellTree;

namespace {

bool SaveTreePicture(TShellTree& tree, const QString& path) {
  const QImage img = tree.Widget()->grab().toImage();
  if (img.isNull() || !img.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

}  // namespace

// The tree at Computer in both image styles, for the gallery.
bool SaveFolderTreePictures(const QString& dir) {
  InitializeLanguageTexts();
  bool ok = true;
  for (int style : {0, 1}) {
    TShellTree tree(nullptr);
    tree.SetBounds(0, 0, 260, 320);
    tree.SetIndent(19);
    tree.SetFolderImages(style);
    tree.SetRoot("rsDrives");
    if (tree.TopCount() > 0 && tree.TopItem(0)->Count() > 0) tree.TopItem(0)->Item(0)->Expand();
    ok &= SaveTreePicture(tree, dir + QStringLiteral("/shell_tree_drives_style%1.png").arg(style));
  }
  return ok;
}

int CmdFolders(const TToolArgs& args) {
  std::string root = "rsDesktop", png;
  std::vector<std::string> expand;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string a = args[i];
    if (a == "--expand" && i + 1 < args.size()) expand.push_back(args[++i]);
    else if (a == "--png" && i + 1 < args.size()) png = args[++i];
    else if (a.compare(0, 2, "--") == 0) return ToolUsage("folders [ROOT] [--expand PATH]... [--png OUT.png]");
    else root = a;
  }
  InitializeLanguageTexts();
  TShellTree tree(nullptr);
  tree.SetBounds(0, 0, 300, 480);
  try {
    tree.SetRoot(root);
  } catch (const EShellError& e) {
    std::fprintf(stderr, "folders: %s\n", e.what());
    return 1;
  }
  for (const std::string& path : expand) {
    try {
      tree.SelectPidl(PathToPidl(path));
      if (TTreeNode* n = tree.Selected()) n->Expand();
    } catch (const EShellError& e) {
      std::fprintf(stderr, "folders: %s\n", e.what());
      return 1;
    }
  }
  for (TTreeNode* n : tree.AllNodes()) {
    const char mark = n->Expanded() ? '-' : (n->HasChildren() ? '+' : ' ');
    std::printf("%s%c %s  [%s]\n", std::string(static_cast<size_t>(n->Level()) * 2, ' ').c_str(), mark,
                n->Text().c_str(), GetParsingName(tree.PidlOf(n)).c_str());
  }
  if (!png.empty() && !SaveTreePicture(tree, QString::fromStdString(png))) return 1;
  return 0;
}
