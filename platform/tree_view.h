// The class library's tree view over QTreeWidget: nodes with text, images
// (normal, selected, overlay), a has-children mark that shows the button
// before any child is loaded, data, a greyed "cut" look, a drop highlight and
// check boxes; a change delay before OnChange, sorting through a compare
// handler, in-place editing, hit testing and line scrolling.
//
// The virtual operations (CanExpand, Change, Delete, CanEdit, Edit, Compare,
// CheckClicked, DoContextPopup) are the overridable steps of derived trees;
// the tree calls them for the user's actions and for the node operations
// below, so tests can drive them without a pointer.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/pixel_view.h"
#include "platform/scroll_view.h"
#include "platform/shell_drag.h"

class QTreeWidget;
class QTreeWidgetItem;
class QTimer;
class TTreeView;
class TTreeViewWidget;
struct TTreeImages;

class TTreeNode final {
public:
  TTreeView* Owner() const { return FOwner; }
  TTreeNode* Parent() const;
  int Count() const;
  TTreeNode* Item(int index) const;
  TTreeNode* GetFirstChild() const { return Count() > 0 ? Item(0) : nullptr; }
  int Index() const;  // among its siblings
  int Level() const;  // 0 for top nodes

  const std::string& Text() const { return FText; }
  void SetText(const std::string& text);
  int ImageIndex() const { return FImage; }
  void SetImageIndex(int index);
  int SelectedIndex() const { return FSelectedImage; }
  void SetSelectedIndex(int index);
  int OverlayIndex() const { return FOverlay; }
  void SetOverlayIndex(int index);  // -1: none
  // The button shows while HasChildren, loaded children or not.
  bool HasChildren() const { return FHasChildren; }
  void SetHasChildren(bool has);
  bool Cut() const { return FCut; }
  void SetCut(bool cut);
  bool DropTarget() const { return FDropTarget; }
  void SetDropTarget(bool target);
  bool Checked() const { return FChecked; }
  void SetChecked(bool checked);

  bool Expanded() const;
  // Asks CanExpand first, as a click on the button does.
  void Expand(bool recurse = false);
  void Collapse();
  bool Selected() const;
  void MakeVisible();
  // Client rectangle of the row (textOnly: of the text), empty when hidden.
  TRect DisplayRect(bool textOnly) const;
  void EditText();
  void DeleteChildren();
  // Frees the node and its children (Delete runs for each, children first).
  void Delete();
  // Sorts the children through the view's compare (OnCompare or Compare).
  void AlphaSort(bool recurse = false);
  void CustomSort(const std::function<int(TTreeNode*, TTreeNode*)>& compare);

  void* Data = nullptr;

private:
  friend class TTreeView;
  friend class TTreeViewWidget;
  TTreeNode(TTreeView* owner, QTreeWidgetItem* item) : FOwner(owner), FItem(item) {}
  void UpdateLook();
  TTreeView* FOwner;
  QTreeWidgetItem* FItem;
  std::string FText;
  int FImage = -1, FSelectedImage = -1, FOverlay = -1;
  bool FHasChildren = false, FCut = false, FDropTarget = false, FChecked = false;
};

enum THitTest : uint8_t { htNowhere = 1, htOnItem = 2, htOnButton = 4, htOnIndent = 8, htAbove = 16, htBelow = 32 };
using THitTests = uint8_t;

using TTVExpandingEvent = std::function<void(TComponent* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVChangedEvent = std::function<void(TComponent* Sender, TTreeNode* Node)>;
using TTVEditingEvent = std::function<void(TComponent* Sender, TTreeNode* Node, bool& AllowEdit)>;
using TTVEditedEvent = std::function<void(TComponent* Sender, TTreeNode* Node, std::string& S)>;
using TTVCompareEvent = std::function<void(TComponent* Sender, TTreeNode* Node1, TTreeNode* Node2, int& Compare)>;

using TContextPopupEvent = std::function<void(TComponent* Sender, TPoint MousePos, bool& Handled)>;

class TTreeView : public TControl, public TScrollingControl {
public:
  explicit TTreeView(TComponent* AOwner);
  ~TTreeView() override;

  // Nodes. Parent null: a top node.
  TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
  TTreeNode* AddChildFirst(TTreeNode* parent, const std::string& text);
  void Clear();
  int TopCount() const;
  TTreeNode* TopItem(int index) const;
  // Every node in display order (parents before children), loaded or not shown.
  std::vector<TTreeNode*> AllNodes() const;
  void BeginUpdate();
  void EndUpdate();

  TTreeNode* Selected() const;
  void SetSelected(TTreeNode* node);
  // Milliseconds from a selection change to Change (0: at once).
  int ChangeDelay() const { return FChangeDelay; }
  void SetChangeDelay(int ms) { FChangeDelay = ms; }
  bool ChangePending() const { return FPendingChange != nullptr; }
  // Runs a delayed Change now.
  void DeliverPendingChange();

  bool ReadOnly = false;
  bool RightClickSelect = false;
  bool ShowRoot() const { return FShowRoot; }
  void SetShowRoot(bool show);  // lines and buttons at the top level
  bool CheckBoxes() const { return FCheckBoxes; }
  void SetCheckBoxes(bool on);
  void SetIndent(int pixels);

  // The image list: pictures, or icons of the desktop theme with a stock
  // fallback ("folder", "folder-open", "drive", "computer", "desktop", "home").
  void ClearImages();
  int AddImage(const TPixelView& picture);
  int AddThemeImage(const std::string& iconName, const std::string& fallback);
  int ImageCount() const;

  bool IsEditing() const;
  TTreeNode* GetNodeAt(int32_t x, int32_t y) const;
  THitTests GetHitTestInfoAt(int32_t x, int32_t y) const;
  int RowHeight() const;
  // Scrolls by whole rows (negative: up); the scrolling range for skinned bars.
  void ScrollLines(int lines);
  // The node in the top row, and scrolling a node into the top row.
  TTreeNode* FirstVisible() const;
  void SetFirstVisible(TTreeNode* node);
  bool GetScrollInfo(bool vertical, int32_t& min, int32_t& max, int32_t& page, int32_t& pos) const;
  void SetScrollPos(bool vertical, int32_t pos);
  // The native bars for a skin (OnScrollViewChange follows them).
  TScrollViewState ScrollView(TScrollBarKind kind) const override;
  void SetScrollPosition(TScrollBarKind kind, int32_t pos) override;

  // Drops from other programs reach DropEnter/DropOver/DropLeave/DropFiles;
  // a drag started on a node reaches StartShellDrag.
  void SetAcceptFileDrops(bool on);
  void SetDragSource(bool on);

  void Resize() override;
  QTreeWidget* Native() const;

  TTVExpandingEvent OnExpanding;
  TTVChangedEvent OnChange, OnDeletion, OnExpanded, OnCollapsed;
  TTVEditingEvent OnEditing;
  TTVEditedEvent OnEdited;
  TTVCompareEvent OnCompare;
  TContextPopupEvent OnContextPopup;

  // Steps derived trees override (see the top).
  virtual bool CanExpand(TTreeNode* node);
  virtual void Change(TTreeNode* node);
  virtual void Delete(TTreeNode* node);
  virtual bool CanEdit(TTreeNode* node);
  // The edit ended with S: applies it (default: OnEdited, then the text).
  virtual void Edit(TTreeNode* node, std::string& S);
  virtual int Compare(TTreeNode* node1, TTreeNode* node2);
  // A check box was clicked towards checked; false refuses the click.
  virtual bool CheckClicked(TTreeNode* node, bool checked);
  virtual void DoContextPopup(TPoint mousePos, bool& handled);
  // The effect a drop would have (DROPEFFECT_*); none by default.
  virtual uint32_t DropEnter(const TExternalDrop& drop);
  virtual uint32_t DropOver(const TExternalDrop& drop);
  virtual void DropLeave();
  virtual uint32_t DropFiles(const TExternalDrop& drop);
  virtual void StartShellDrag(TTreeNode* node);

protected:
  TTreeNode* NodeOf(QTreeWidgetItem* item) const;

private:
  friend class TTreeNode;
  friend class TTreeViewWidget;
  friend class TTreeItem;
  TTreeNode* MakeNode(QTreeWidgetItem* item);
  void DeleteItemTree(QTreeWidgetItem* item);
  void CurrentChanged(QTreeWidgetItem* item);
  void ItemExpanded(QTreeWidgetItem* item);
  void ItemChanged(QTreeWidgetItem* item);

  TTreeViewWidget* FTree = nullptr;
  QTimer* FChangeTimer = nullptr;
  std::unordered_map<const QTreeWidgetItem*, std::unique_ptr<TTreeNode>> FNodes;
  std::unique_ptr<TTreeImages> FImages;
  TTreeNode* FPendingChange = nullptr;
  std::function<int(TTreeNode*, TTreeNode*)> FSortCompare;
  int FChangeDelay = 0;
  int FUpdateCount = 0;
  int FQuiet = 0;  // signals from our own changes
  bool FShowRoot = true;
  bool FCheckBoxes = false;
};
