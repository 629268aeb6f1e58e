#include "app/tools/photo_picker.h"

#include <filesystem>

#include "foundation/file_helpers.h"
#include "foundation/text_routines.h"

std::string PickerFolderOf(const std::string& selectedPath) {
  if (selectedPath == "바탕 화면" || LowerCase(selectedPath) == "desktop") return GetSpecialFolder(4);
  return selectedPath;
}

TPhotoPicker::TPhotoPicker(TComponent* AOwner) : TPanel(AOwner) {
  SetBevelOuter(bvNone);
  SetColor(clWhite);
  FShellTree = new VCL_ShellTree::TShellTree(this);
  FShellTree->SetParent(this);
  FShellTree->SetAlign(alTop);
  FShellTree->SetHeight(177);
  FShellTree->ReadOnly = true;
  FShellTree->SetIndent(19);
  FShellTree->SetColor(clWhite);
  FShellTree->FullContextMenu = false;
  FShellTree->SetFolderImages(1);
  FShellTree->StartHistory();
  try {
    FShellTree->SetRoot("rsDesktop");
    FShellTree->SetRoot("rsDrives");
  } catch (...) {
    // A root that is no folder keeps the desktop.
  }
  FShellTree->OnHistory = [this](TComponent*) { TreeHistory(); };
  FSeparator = new TPanel(this);
  FSeparator->SetParent(this);
  FSeparator->SetBevelOuter(bvNone);
  FSeparator->SetAlign(alTop);
  FSeparator->SetHeight(1);
  FSeparator->SetColor(0xD0D0D0);
}

TPhotoPicker::~TPhotoPicker() { BeginDestroy(); }

void TPhotoPicker::TreeHistory() {
  const std::string path = PickerFolderOf(FShellTree->GetSelectedPath());
  std::error_code ec;
  if (!path.empty() && std::filesystem::is_directory(path, ec)) SetFolder(path);
}

void TPhotoPicker::SetFolder(const std::string& folder) { FFolder = folder; }

void TPhotoPicker::Rescan() {}

void TPhotoPicker::FirstActivate() {}

void TPhotoPicker::SelectFile(const std::string& fileName) {
  if (OnFileSelected) OnFileSelected(fileName);
}
