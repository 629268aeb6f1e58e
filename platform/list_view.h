// The class library's list view in the one form the program uses: an
// owner-data report view (the view asks for each row's texts, icon and cut
// look; it stores none), multiple selection, column header clicks with a
// picture on the right of a column title, a header context hook, a
// type-ahead search hook, in-place editing of the first column, row tips,
// the context pop-up, drops from other programs and drags out to them. Over
// a QTreeView with a model of our own.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/shell_drag.h"

class QTreeView;
class QObject;
class TListViewModel;

struct TListColumn {
  std::string Caption;
  int32_t Width = 50;
  bool RightAligned = false;
  int32_t Tag = 0;  // the owner's kind of column
};

class TListView : public TControl {
public:
  explicit TListView(TComponent* AOwner);
  ~TListView() override;

  // Replaces the columns; their header pictures go.
  void SetColumns(const std::vector<TListColumn>& columns);
  int32_t ColumnCount() const;
  const TListColumn& Column(int32_t index) const;
  int32_t ColumnWidth(int32_t index) const;  // as shown now
  void SetColumnWidth(int32_t index, int32_t width);
  // A picture drawn right of the title (empty view: none).
  void SetHeaderPicture(int32_t column, const TPixelView& picture);
  bool HasHeaderPicture(int32_t column) const;

  int32_t ItemCount() const { return FItemCount; }
  // Rows are asked for again; the selection is cleared when it falls outside.
  void SetItemCount(int32_t count);
  // Asks for every row again.
  void InvalidateRows();
  void InvalidateRow(int32_t row);

  bool Selected(int32_t row) const;
  void SetSelected(int32_t row, bool selected);
  std::vector<int32_t> SelectedRows() const;
  int32_t SelCount() const;
  void ClearSelection();
  void SelectAll();
  int32_t ItemFocused() const;  // -1 for none
  void SetItemFocused(int32_t row);
  void MakeVisible(int32_t row);
  // Begins editing the first column of the row (CanEdit asked first).
  bool EditItem(int32_t row);
  bool IsEditing() const;
  void SetDropHighlight(int32_t row);  // -1: none
  int32_t DropHighlight() const { return FDropRow; }
  int32_t RowAt(int32_t x, int32_t y) const;  // client coordinates; -1 outside rows

  // Owner data.
  std::function<std::string(int32_t row, int32_t column)> OnGetText;
  std::function<bool(int32_t row)> OnGetCut;
  // The tip shown over a row (empty: none).
  std::function<std::string(int32_t row)> OnGetTip;
  // Type-ahead: the row to go to for this text from start (-1: none).
  std::function<int32_t(const std::string& text, int32_t start, bool wrap)> OnFind;
  std::function<void(int32_t column)> OnColumnClick;
  std::function<void(TPoint screenPoint)> OnHeaderContext;
  std::function<bool(int32_t row)> OnCanEdit;
  // Editing ended with this text (not called when cancelled).
  std::function<void(int32_t row, const std::string& text)> OnEdited;
  std::function<void(int32_t row)> OnEditStarted;
  std::function<void(int32_t row)> OnEditEnded;
  TNotifyEvent OnSelectionChanged;

  // A right click or the menu key, at a client point; nothing by default.
  virtual void DoContextPopup(TPoint mousePos, bool& handled);
  // Drops from other programs reach DropEnter/DropOver/DropLeave/DropFiles
  // (points in client pixels); a drag started on the selection reaches
  // StartShellDrag.
  void SetAcceptFileDrops(bool on);
  void SetDragSource(bool on);
  // The effect a drop would have (DROPEFFECT_*); none by default.
  virtual uint32_t DropEnter(const TExternalDrop& drop);
  virtual uint32_t DropOver(const TExternalDrop& drop);
  virtual void DropLeave();
  virtual uint32_t DropFiles(const TExternalDrop& drop);
  virtual void StartShellDrag();

  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  QTreeView* Native() const { return FView; }

private:
  friend class TListViewModel;
  friend class TListViewFilter;
  QTreeView* FView = nullptr;
  TListViewModel* FModel = nullptr;
  QObject* FFilter = nullptr;
  int32_t FItemCount = 0;
  int32_t FDropRow = -1;
  std::vector<TListColumn> FColumns;
  int32_t FEditingRow = -1;
};
