// The file pane beside the folder tree: a report list of the plain files of
// the tree's selected folder (name, size, type, date), sortable by column,
// with type-ahead, opening, renaming, the clipboard's cut marks and a folder
// watcher that lists it again when the folder changes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "photos/shell_namespace.h"
#include "platform/folder_watcher.h"
#include "platform/list_view.h"

namespace VCL_ShellTree {
class TCustomShellTree;
}

struct TShellItem {
  TPidl Pidl;  // the file, absolute (items are values here)
  int32_t ImageIndex = 0;
  std::string Name;
  int64_t Size = 0;
  std::string TypeName;
  double Modified = -1;  // local time, DOS precision; -1 when out of range
  bool Cut = false;
};

// The list's watcher: calls back on the GUI thread when the folder's entries
// change, and ends by itself when the folder goes away (Ended() then).
// Stop is harmless after that.
class TFileNotifyThread final {
public:
  TFileNotifyThread(const std::string& path, std::function<void()> callback, bool watchSubfolders);
  ~TFileNotifyThread();
  void Stop();
  bool Ended() const { return FEnded; }
  const std::string& Path() const { return FPath; }
  // Reads what the kernel queued now (tests).
  void ProcessPending();

private:
  std::string FPath;
  std::function<void()> FCallback;
  std::unique_ptr<TFolderWatcher> FWatcher;
  bool FEnded = false;
};

class TCustomShellList : public TListView {
public:
  explicit TCustomShellList(TComponent* AOwner);
  ~TCustomShellList() override;

  // Lists a folder (an empty pidl empties the list).
  void SetFolder(const TPidl& pidl);
  const TPidl& Folder() const { return FFolder; }
  // Lists the linked tree's selected folder; the watcher's callback.
  void Refresh();
  // Column: 0 name, 1 size, 2 type, 3 modified; the same column again flips.
  void SortBy(int32_t column);
  int32_t SortColumn() const { return FSortColumn; }
  bool SortDescending() const { return FDescending; }
  void OpenSelected();
  void EditFocused();

  VCL_ShellTree::TCustomShellTree* ShellTree() const { return FTree; }
  // Links both ways (TCustomShellTree::ShellList).
  void SetShellTree(VCL_ShellTree::TCustomShellTree* tree);

  bool AutoContext = true;
  bool FullContextMenu = true;
  // Extensions without the dot, compared ignoring case; empty: every file.
  std::vector<std::string> ExtensionFilter;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TShellItem& Item(int32_t row) const { return FItems.at(static_cast<size_t>(row)); }
  // The size column's text of a byte count ("2 KB").
  static std::string SizeText(int64_t bytes);
  // Type-ahead: the first row from start (wrapping) whose name begins with
  // text, ignoring case; -1 when none.
  int32_t FindRow(const std::string& text, int32_t start, bool wrap) const;
  std::string CellText(int32_t row, int32_t column) const;
  TFileNotifyThread* Watcher() const { return FWatcher.get(); }
  void ClipboardChanged();

  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void DblClick() override;

private:
  void List(const TPidl& pidl);
  void Sort();
  void StartWatcher();
  void StopWatcher();
  void RunVerb(const std::string& verb);
  std::vector<std::string> SelectedPaths() const;
  void Rename(int32_t row, const std::string& text);

  TPidl FFolder;
  bool FHasFolder = false;
  std::vector<TShellItem> FItems;
  VCL_ShellTree::TCustomShellTree* FTree = nullptr;
  int32_t FSortColumn = 0;
  bool FDescending = false;
  TBitmap32 FArrowUp, FArrowDown;
  std::unique_ptr<TFileNotifyThread> FWatcher;
  std::string FClipParent;
  std::vector<std::string> FClipItems;
  int FClipHandler = -1;
  int32_t FBusy = 0;
  bool FEditWasSelected = false;
};
