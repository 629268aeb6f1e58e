/*
 * Builds a folder tree above a thumbnail list and passes choices from one to the next. A tree
 * selection goes through TreeHistory and PickerFolderOf to SetFolder, which sends the list to that
 * directory; a photo chosen in the list leaves through SelectFile and OnFileSelected.
 */
#include "app/tools/photo_picker.h"

#include <filesystem>

#include "controls/scroll_bar_ex.h"
#include "foundation/file_helpers.h"
#include "foundation/text_routines.h"

using namespace VCL_PhotoBrowser;

// "DESKTOP" and "바탕 화면" both become the real desktop path. Other input, including an empty string,
// comes back unchanged and is checked by TreeHistory.
std::string PickerFolderOf(const std::string& selectedPath) {
  // "::desktop" is the namespace's own name of the desktop node.
  if (selectedPath == "바탕 화면" || LowerCase(selectedPath) == "desktop" || selectedPath == "::desktop")
    return GetSpecialFolder(4);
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
    // Comes second so that, if it throws, the root set just before remains in use.
    FShellTree->SetRoot("rsDrives");
  } catch (...) {
    // A root that is no folder keeps the desktop.
  }
  // Attached after the roots are set, so those changes don't reach TreeHistory while FBrowser is
  // still null.
  FShellTree->OnHistory = [this](TComponent*) { TreeHistory(); };
  FSkin = new TScrollBar_Skin(this);
  FSkin->SetName("Skin_ShellTree");
  FSkin->SetUIStyle(sbuRect);
  FSkin->SetBackGround(clWhite);
  FSkin->SetScrollNormal(0xCDCDCD);
  FSkin->SetScrollPress(clGray);
  FSkin->SetSkinThick(10);
  FSkin->Attach(FShellTree);
  FSeparator = new TPanel(this);
  FSeparator->SetParent(this);
  FSeparator->SetBevelOuter(bvNone);
  FSeparator->SetAlign(alTop);
  FSeparator->SetHeight(1);
  FSeparator->SetColor(0xDDDDDD);
  FBrowser = new TPhoto_Browser(this);
  FBrowser->SetParent(this);
  FBrowser->SetAlign(alClient);
  FBrowser->SetBrowserMode(bmImage);
  FBrowser->SetFilter_Size(xTypes_Photo::psAll);
  // The filter is a set of format bits; only JPEG is on, so files of other formats stay out of the
  // list.
  FBrowser->FormatFilter = FormatBit(fmtJpg);
  FBrowser->SetCacheActive(false);
  FBrowser->ThumbStyle = xTypes_Photo::tsSquare;
  FBrowser->SetThumbSize(80);
  FBrowser->ThumbSeleColorOn = 0xB338FF;
  FBrowser->ThumbSeleColorOff = clSilver;
  FBrowser->ThumbSeleWidth = 4;
  FBrowser->SetSelectType(st_Multi);
  FBrowser->SetSortItem(siNameNormal);
  FBrowser->SetSortStyle(ss_Asc);
  FBrowser->SetJpegOrient(jtoAuto);
  FBrowser->PopUpItems = PopUpBit(piSelect) | PopUpBit(piUnselect) | PopUpBit(piSelectAll) |
                         PopUpBit(piUnselectAll) | PopUpBit(piRefresh);
  FBrowser->SetUIScrollBar(sbuRect);
  // Only the path is passed on; the shift state, index and thumbnail are dropped.
  FBrowser->OnFileSelected = [this](TComponent*, TShiftState, const std::string& fileName, int32_t,
                                    const TBitmap32&) { SelectFile(fileName); };
}

TPhotoPicker::~TPhotoPicker() { BeginDestroy(); }

void TPhotoPicker::TreeHistory() {
  const std::string path = PickerFolderOf(FShellTree->GetSelectedPath());
  std::error_code ec;
  // Tree nodes that are not real directories are ignored, and the list stays where it was. The
  // error code form of is_directory reports an unreadable path as false instead of throwing.
  if (!path.empty() && std::filesystem::is_directory(path, ec)) SetFolder(path);
}

// Doesn't check the folder itself; TreeHistory does so before calling, and other callers have to
// pass a usable directory.
void TPhotoPicker::SetFolder(const std::string& folder) {
  FFolder = folder;
  FBrowser->RequestDirectory(folder);
}

// Reads the list's current directory again, which a tool needs after writing a file there.
void TPhotoPicker::Rescan() { FBrowser->Rescan(); }

// Sets the same styles as the constructor once more, when the form is first shown.
void TPhotoPicker::FirstActivate() {
  FSkin->SetUIStyle(sbuRect);
  FBrowser->SetUIScrollBar(sbuRect);
}

void TPhotoPicker::SelectFile(const std::string& fileName) {
  // The handler is optional, and calling an empty std::function would throw.
  if (OnFileSelected) OnFileSelected(fileName);
}
