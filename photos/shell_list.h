// The file pane beside the folder tree: a report list of the plain files of
// the tree's selected folder (name, size, type, date), sortable by column,
// with type-ahead, opening, renaming, the item and column menus, tips, the
// clipboard's cut marks, drops and drags, and a folder watcher that lists it
// again when the folder changes.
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
#include "platform/menus.h"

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

  // Lists a folder (the desktop pidl: the desktop directory).
  void SetFolder(const TPidl& pidl);
  // Empties the list (no folder shown).
  void ClearFolder();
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
  // The text of a column kind (0 name, 1 size, 2 type, 3 modified).
  std::string CellText(int32_t row, int32_t kind) const;
  // The tip over a row: name, type, size and date.
  std::string TipText(int32_t row) const;

  // The header's menu: one checked item per shown column kind; the name
  // cannot be hidden. Clicking a kind shows or hides its column.
  std::vector<TMenuCommand> ColumnMenu() const;
  void ColumnMenuClick(int32_t kind);
  bool ColumnShown(int32_t kind) const;
  // The item menu of the selection (the focused file's verbs run on all
  // selected files); null without a selection.
  std::unique_ptr<TShellContextMenu> SelectionMenu() const;
  // The view column of a kind, -1 when hidden.
  int32_t ColumnOfKind(int32_t kind) const;
  TFileNotifyThread* Watcher() const { return FWatcher.get(); }
  void ClipboardChanged();

  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void DblClick() override;
  void DoContextPopup(TPoint mousePos, bool& handled) override;
  uint32_t DropEnter(const TExternalDrop& drop) override;
  uint32_t DropOver(const TExternalDrop& drop) override;
  void DropLeave() override;
  uint32_t DropFiles(const TExternalDrop& drop) override;
  void StartShellDrag() override;

private:
  void List(const TPidl* pidl);  // null: no folder
  void Sort();
  void StartWatcher();
  void StopWatcher();
  // Lists again what is shown (Refresh when a tree is linked).
  void ListAgain();
  void RunVerb(const std::string& verb);
  std::vector<std::string> SelectedPaths() const;
  void Rename(int32_t row, const std::string& text);
  void DeleteAll(TControl* window, const std::vector<TPidl>& items);
  bool CanEditRow(int32_t row) const;
  void BuildColumns();
  void RememberWidths();
  void ShowColumnMenu(TPoint screen);
  std::string DropTargetAt(TPoint point);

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
  bool FShown[4] = {true, true, true, true};
  int32_t FWidths[4] = {50, 50, 50, 50};
};
