// The photo picker pane of the photo tools: the folder tree above a photo
// list of JPEG files. The tree's folder choice sends the list there (the
// desktop's display name stands for the desktop folder); a click on a photo
// reaches OnFileSelected with its path.
#pragma once
#include <functional>
#include <string>

#include "controls/scroll_bar_skin.h"
#include "photos/photo_browser.h"
#include "photos/shell_tree.h"
#include "platform/panel.h"

class TPhotoPicker final : public TPanel {
public:
  explicit TPhotoPicker(TComponent* AOwner);
  ~TPhotoPicker() override;

  VCL_ShellTree::TShellTree* ShellTree() const { return FShellTree; }
  TPhoto_Browser* BrowserAll() const { return FBrowser; }
  // The tree's skinned scroll bars.
  TScrollBar_Skin* Skin_ShellTree() const { return FSkin; }
  // The tree's history event: the selected folder, with the desktop rule.
  void TreeHistory();
  // The folder the list was last sent to ("" before the first).
  const std::string& Folder() const { return FFolder; }
  void SetFolder(const std::string& folder);
  // Lists the folder again (after a tool wrote a file into it).
  void Rescan();
  // The form's first activation: the tree's skin and the list's bar get
  // their flat style again.
  void FirstActivate();
  // A photo was clicked.
  void SelectFile(const std::string& fileName);

  std::function<void(const std::string& FileName)> OnFileSelected;

private:
  VCL_ShellTree::TShellTree* FShellTree = nullptr;
  TScrollBar_Skin* FSkin = nullptr;
  TPanel* FSeparator = nullptr;
  TPhoto_Browser* FBrowser = nullptr;
  std::string FFolder;
};

// "바탕 화면", "Desktop" (any case) and the desktop node stand for the desktop folder.
std::string PickerFolderOf(const std::string& selectedPath);
