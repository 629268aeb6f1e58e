// The folder tree over the namespace of photos/shell_namespace.h: the windows
// pick the folder whose photos their browser shows with it. Folders only,
// loaded as nodes expand; each node keeps its absolute item list. Root
// changes rebuild; selection changes reach OnHistory (after StartHistory),
// keys and the context menu run the namespace's verbs.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "photos/shell_namespace.h"
#include "platform/folder_watcher.h"
#include "platform/tree_view.h"

class TCustomShellList;

namespace VCL_ShellTree {

enum TSortStyle : uint8_t { ssAlpha, ssDate };

// Change events the tree handles, with the shell's codes.
constexpr int cnFolderCreated = 8, cnFolderRemoved = 16, cnDriveRemoved = 128, cnDriveAdded = 256,
              cnRenamed = 0x20000;

using TRoot = std::string;

struct THistoryItem {
  TRoot Root;
  TPidl Pidl;
};

using TOnCheckChanging = std::function<void(TComponent* Sender, TTreeNode* Node, bool& CanCheck)>;
using TOnCheckChanged = std::function<void(TComponent* Sender, TTreeNode* Node, bool Checked)>;

class TCustomShellTree : public TTreeView {
public:
  explicit TCustomShellTree(TComponent* AOwner);
  ~TCustomShellTree() override;

  const TRoot& root() const { return FRoot; }
  // Rebuilds unless value equals the root ignoring case. A root that is no
  // folder raises EShellError and leaves the old root in place.
  void SetRoot(const TRoot& value);
  void StartHistory();
  bool HistoryStarted() const { return FHistory.has_value(); }
  const std::vector<THistoryItem>& History() const;
  // 0: desktop theme icons; 1: the "STFolderImage" picture for every node.
  void SetFolderImages(int style);
  int FolderImageStyle() const { return FImageStyle; }
  void SetopCheckBoxes(bool on);
  bool opCheckBoxes() const { return CheckBoxes(); }

  std::string GetSelectedPath() const;
  const TPidl& PidlOf(const TTreeNode* node) const;
  TTreeNode* FindNode(const TPidl& pidl, bool expand);
  void SelectPidl(const TPidl& pidl);
  // Selects and reports at once, without the change delay.
  void SelectNodeNow(TTreeNode* node);
  void RefreshFrom(TTreeNode* node, bool deep);
  void NewFolder(TTreeNode* node);
  void InvokeVerbOnSelected(const std::string& verb);
  void EditNodeName(TTreeNode* node);
  bool Busy() const { return FBusy > 0; }

  // Links with the desktop (shell_tree_links.cpp).
  TFolderWatcher& Watcher();
  // One change event on item (cnRenamed: item became newItem).
  void ChangeNotify(int eventCode, const TPidl& item, const TPidl* newItem = nullptr);
  void ClipboardChanged();
  bool IsClipboardMarked(const TTreeNode* node) const;
  TTreeNode* DropNode() const { return FDropNode; }
  // Milliseconds for hover expansion and auto-scroll (replaceable in tests).
  std::function<uint32_t()> TickCount;

  bool AutoContext = true;
  bool FullContextMenu = true;
  TSortStyle opSortStyle = ssAlpha;
  TCustomShellList* ShellList = nullptr;

  TNotifyEvent OnHistory;
  TTVChangedEvent OnRenamed;
  TOnCheckChanging OnCheckChanging;
  TOnCheckChanged OnCheckChanged;

  // Tree view steps.
  bool CanExpand(TTreeNode* node) override;
  void Change(TTreeNode* node) override;
  void Delete(TTreeNode* node) override;
  bool CanEdit(TTreeNode* node) override;
  void Edit(TTreeNode* node, std::string& S) override;
  int Compare(TTreeNode* node1, TTreeNode* node2) override;
  bool CheckClicked(TTreeNode* node, bool checked) override;
  void DoContextPopup(TPoint mousePos, bool& handled) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  uint32_t DropEnter(const TExternalDrop& drop) override;
  uint32_t DropOver(const TExternalDrop& drop) override;
  void DropLeave() override;
  uint32_t DropFiles(const TExternalDrop& drop) override;
  void StartShellDrag(TTreeNode* node) override;

protected:
  virtual void DoHistory();
  virtual void DoRenamed(TTreeNode* node);
  void SetPidl(TTreeNode* node, const TPidl& pidl);
  void FillNode(TTreeNode* node);
  TTreeNode* AddNode(TTreeNode* parent, const TPidl& pidl, bool first = false);
  bool PopulateNode(TTreeNode* node);
  void SortChildren(TTreeNode* node);
  void RefreshNode(TTreeNode* node, bool deep);
  void Rebuild();

  // Rebuilds, refreshes, renames, new folders and notifications run under
  // it; work that arrives meanwhile is kept and done when it ends.
  class TBusySection {
  public:
    explicit TBusySection(TCustomShellTree* tree);
    ~TBusySection();
  private:
    TCustomShellTree* FTree;
  };
  void Defer(std::function<void()> work);

private:
  void RebuildNow();
  void AddToHistory(TTreeNode* node);
  void ApplyImages();
  void WidenToDesktop(TPidl select);  // a copy: the rebuild frees the nodes' lists
  void RunVerb(TTreeNode* node, const TPidl& target, const std::string& verb);
  struct TLocated {
    TTreeNode* Node = nullptr;
    TTreeNode* Parent = nullptr;
  };
  void InitLinks();
  void DoneLinks();
  void SyncWatches();
  void FolderEvent(const TFolderEvent& e);
  std::vector<TPidl> ItemsIn(const std::string& folder, const std::string& name) const;
  TLocated Locate(const TPidl& p);
  void NotifyAdd(const TPidl& p);
  bool NotifyRemove(const TPidl& p);  // false: the tree was reset to the desktop
  std::string FolderTarget(TPoint point);
  void AutoScroll(TPoint point);
  uint32_t ChooseEffect(const TExternalDrop& drop, const std::string& target) const;

  TRoot FRoot = "rsDesktop";
  TRoot FPreviousRoot;
  std::optional<std::vector<THistoryItem>> FHistory;
  std::unordered_map<const TTreeNode*, TPidl> FPidls;
  std::vector<std::function<void()>> FDeferred;
  int FImageStyle = 0;
  int FBusy = 0;
  std::unique_ptr<TFolderWatcher> FWatcher;
  int FClipHandler = 0;
  std::string FClipParent;
  std::vector<std::string> FClipItems;  // sorted paths
  TTreeNode* FDropNode = nullptr;
  uint32_t FHoverTick = 0, FScrollTick = 0;
  bool FLeftDrag = false;
};

class TShellTree final : public TCustomShellTree {
public:
  using TCustomShellTree::TCustomShellTree;
};

}  // namespace VCL_ShellTree

// Our stand-in for the shell's default drop of files onto a folder: the
// effect (DROPEFFECT_*) a drop of file URIs onto target would have: on the
// same file system a move, across file systems a copy, Ctrl copies and
// Shift moves, within what the source offers; none for no target, no files
// or a folder onto itself or below.
uint32_t ShellDropEffect(const TExternalDrop& drop, const std::string& target);
// Runs the transfer of a drop with that effect from a posted call, so that
// its questions come after the drop has returned to the source.
void PostShellDrop(TControl* owner, const TExternalDrop& drop, const std::string& target, uint32_t effect);

// The packed date-time of a folder's last change (0 when it has none or
// lies outside the packed range).
uint32_t FolderDosTime(const std::string& path);
