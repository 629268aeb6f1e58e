/*
 * A list control drawn by a QTreeView that holds no row data: the model asks the control's
 * callbacks for text, tips and the cut state whenever Qt wants them. Calls on TListView go to the
 * view and its selection model, while the event filter, the view's overrides and the signal
 * connections bring keys, clicks, edits and drags back to the control. FItemCount, FColumns and
 * FDropRow are shared with the model, which must be told of each change to them. Rows are known by
 * number only, so selection and focus are carried by number over a model reset. Most ways back in
 * test Destroying() first.
 */
#include "platform/list_view.h"

#include <QAbstractTableModel>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTreeView>
#include <cstring>

#include "platform/keys.h"
#include "platform/shell_drop_qt.h"

namespace {

QString Qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Copies the pixels, so the picture does not depend on the caller's buffer afterwards. A view
// without bits or with an empty size gives a null image, which the header takes as no picture.
QImage ImageOf(const TPixelView& v) {
  if (!v.Bits || v.Width <= 0 || v.Height <= 0) return {};
  QImage img(v.Width, v.Height, QImage::Format_ARGB32);
  for (int32_t y = 0; y < v.Height; ++y) {
    const uint8_t* row = v.Row(y);
    if (v.BytesPerPixel() == 4) {
      std::memcpy(img.scanLine(y), row, static_cast<size_t>(v.Width) * 4);
    } else if (v.BytesPerPixel() == 3) {
      // Three-byte pixels lie as blue, green, red and get full alpha: the bytes 10 20 30 (hex)
      // become 0xFF302010.
      auto* out = reinterpret_cast<uint32_t*>(img.scanLine(y));
      for (int32_t x = 0; x < v.Width; ++x)
        out[x] = 0xFF000000u | (uint32_t(row[x * 3 + 2]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) | row[x * 3];
    }
  }
  return img;
}

TShiftState ShiftOf(Qt::KeyboardModifiers m) { return ShiftStateFromQt(static_cast<unsigned>(m), 0); }

}  // namespace

// The bridge from Qt's model calls to the control. It keeps a pointer to its owner and the header
// pictures; everything else is read from the owner at the time of the call, so a changed count,
// column or highlight shows only after Reset or Rows has told the view.
class TListViewModel final : public QAbstractTableModel {
public:
  explicit TListViewModel(TListView* owner) : FOwner(owner) {}
  // A valid parent is a row, and rows have no children: this keeps the tree view a flat list.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FOwner->FItemCount; }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(FOwner->FColumns.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const int32_t row = index.row(), col = index.column();
    // The editor asks for EditRole, so it opens with the same text that the row shows.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
      return FOwner->OnGetText ? Qs(FOwner->OnGetText(row, col)) : QString();
    if (role == Qt::TextAlignmentRole && col < static_cast<int>(FOwner->FColumns.size()) &&
        FOwner->FColumns[static_cast<size_t>(col)].RightAligned)
      return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole && FOwner->OnGetCut && FOwner->OnGetCut(row)) return QColor(0x90, 0x90, 0x90);
    // Valid rows start at 0, so a highlight of -1 matches none.
    if (role == Qt::BackgroundRole && row == FOwner->FDropRow) return QColor(0xCC, 0xE4, 0xF7);
    if (role == Qt::ToolTipRole && FOwner->OnGetTip) {
      const std::string tip = FOwner->OnGetTip(row);
      if (!tip.empty()) return Qs(tip);
    }
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || section < 0 || section >= static_cast<int>(FOwner->FColumns.size())) return {};
    if (role == Qt::DisplayRole) return Qs(FOwner->FColumns[static_cast<size_t>(section)].Caption);
    return {};
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    // Rows are draggable; the view starts a drag only when the control is a drag source.
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    // Without OnCanEdit no row is editable, and only the first column ever is.
    if (index.column() == 0 && FOwner->OnCanEdit && FOwner->OnCanEdit(index.row())) f |= Qt::ItemIsEditable;
    return f;
  }
  // The new text is handed to OnEdited and not kept here; the row is drawn from OnGetText again,
  // so the handler has to store what it accepts.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || index.column() != 0) return false;
    if (FOwner->OnEdited) FOwner->OnEdited(index.row(), value.toString().toStdString());
    return true;
  }
  // A reset makes the view drop its selection and current row. Callers that want them kept must
  // read them before and put them back after, as SetItemCount does.
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  void Rows(int32_t first, int32_t last) {
    // An empty list arrives as 0 .. -1 and has nothing to redraw.
    if (last < first) return;
    emit dataChanged(index(first, 0), index(last, std::max(columnCount({}) - 1, 0)));
  }
  std::vector<QImage> Pictures;

private:
  TListView* FOwner;
};

namespace {

// The title's picture stands at the right-hand side of the section.
class THeader final : public QHeaderView {
public:
  THeader(TListViewModel* model, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), FModel(model) {}

protected:
  void paintSection(QPainter* p, const QRect& rect, int section) const override {
    p->save();
    // The base class may leave the painter's pen, font or clip changed; the save and restore
    // around it give the picture a known state.
    QHeaderView::paintSection(p, rect, section);
    p->restore();
    if (section < 0 || section >= static_cast<int>(FModel->Pictures.size())) return;
    const QImage& img = FModel->Pictures[static_cast<size_t>(section)];
    if (img.isNull()) return;
    // Six pixels of margin at the right, centred in height: in a section 100 wide and 24 high at
    // the origin, a 16 by 16 picture goes to x = 99 - 16 - 6 = 77, y = 4.
    p->drawImage(rect.right() - img.width() - 6, rect.top() + (rect.height() - img.height()) / 2, img);
  }

private:
  TListViewModel* FModel;
};

// The tree view with Qt's own search, drag and drop handling replaced by calls to the control.
// Positions reach the control in its own coordinates, not the viewport's.
class TView final : public QTreeView {
public:
  TView(TListView* owner, QWidget* parent) : QTreeView(parent), FOwner(owner) {}
  // Typed characters are looked up by the control's OnFind instead of Qt's walk over the model.
  // The search starts at the focused row, or at row 0 without one, and a negative answer leaves
  // everything as it was. SetItemFocused does not select, so the found row is selected separately
  // after the old selection is cleared.
  void keyboardSearch(const QString& search) override {
    if (!FOwner->OnFind) return;
    int32_t start = std::max(FOwner->ItemFocused(), 0);
    int32_t row = FOwner->OnFind(search.toStdString(), start, true);
    if (row < 0) return;
    FOwner->ClearSelection();
    FOwner->SetItemFocused(row);
    FOwner->SetSelected(row, true);
    FOwner->MakeVisible(row);
  }
  // Qt passes each attempt to edit through here, also those it turns down; OnEditStarted is told
  // only when an editor really opened.
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
    bool started = QTreeView::edit(index, trigger, event);
    if (started && index.isValid() && FOwner->OnEditStarted) FOwner->OnEditStarted(index.row());
    return started;
  }
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
    // Read before the base call, which may move the current index when the hint asks for the next
    // or previous item.
    const int32_t row = currentIndex().row();
    QTreeView::closeEditor(editor, hint);
    if (FOwner->OnEditEnded) FOwner->OnEditEnded(row);
  }
  // state() is protected in Qt; this lets TListView ask for it.
  bool Editing() const { return state() == QAbstractItemView::EditingState; }

  // Drops: the view always takes the drag in, so that it keeps hearing of it.
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (FOwner->Destroying()) return e->ignore();
    const uint32_t effect = FOwner->DropEnter(DropOf(e));
    // The effect still travels back as the drop action, even though the event is accepted whatever
    // it is.
    e->setDropAction(DropActionOf(effect));
    e->accept();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (FOwner->Destroying()) return e->ignore();
    AnswerDrop(e, FOwner->DropOver(DropOf(e)));
  }
  void dragLeaveEvent(QDragLeaveEvent* e) override {
    if (!FOwner->Destroying()) FOwner->DropLeave();
    e->accept();
  }
  void dropEvent(QDropEvent* e) override {
    if (FOwner->Destroying()) return e->ignore();
    AnswerDrop(e, FOwner->DropFiles(DropOf(e)));
  }
  // The base version is not called, so Qt builds no drag of its own from the model's data.
  void startDrag(Qt::DropActions) override {
    if (!FOwner->Destroying()) FOwner->StartShellDrag();
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    if (FOwner->Destroying()) return;
    // The event's position is relative to the viewport, below the header; the control expects its
    // own coordinates.
    const QPoint p = viewport()->mapTo(FOwner->Widget(), e->pos());
    bool handled = false;
    FOwner->DoContextPopup(TPoint{p.x(), p.y()}, handled);
    // Accepted whatever handled says, so the event does not go on to the parent widget.
    e->accept();
  }

private:
  // Enter and move events derive from QDropEvent, so one conversion serves all three handlers that
  // carry data.
  TExternalDrop DropOf(QDropEvent* e) const {
    return ExternalDropOf(e, viewport()->mapTo(FOwner->Widget(), e->position().toPoint()));
  }

  TListView* FOwner;
};

}  // namespace

// Keys and double clicks of the view reach the control's calls.
class TListViewFilter final : public QObject {
public:
  explicit TListViewFilter(TListView* owner) : FOwner(owner) {}
  // Sits on both the view, which gets the keys, and its viewport, which gets the mouse. Returning
  // true ends the event here; false lets the view handle it as usual.
  bool eventFilter(QObject*, QEvent* e) override {
    if (FOwner->Destroying()) return false;
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      // While an editor is open, keys belong to it and must not act as commands of the list.
      if (FOwner->IsEditing()) return false;
      uint16_t vk = VirtualKeyFromQtKey(k->key(), k->modifiers() & Qt::KeypadModifier);
      if (!vk) return false;
      FOwner->KeyDown(vk, ShiftOf(k->modifiers()));
      // vk was not 0 before the call, so the view loses the key only when KeyDown has cleared it.
      return vk == 0;
    }
    if (e->type() == QEvent::KeyRelease) {
      auto* k = static_cast<QKeyEvent*>(e);
      // A held key sends releases between its repeats; only the real one counts as key up.
      if (FOwner->IsEditing() || k->isAutoRepeat()) return false;
      uint16_t vk = VirtualKeyFromQtKey(k->key(), k->modifiers() & Qt::KeypadModifier);
      if (vk) FOwner->KeyUp(vk, ShiftOf(k->modifiers()));
      return vk == 0;
    }
    if (e->type() == QEvent::MouseButtonDblClick) {
      FOwner->DblClick();
      // Ends here, so that the view adds no double-click action of its own.
      return true;
    }
    return false;
  }

private:
  TListView* FOwner;
};

// Builds the view inside the control's widget. Model, header and filter become children of the
// view and are deleted with it, so they need no delete here. The order matters: setModel creates
// the selection model that is connected further down, and the view must exist before SetBounds
// sizes it.
TListView::TListView(TComponent* AOwner) : TControl(AOwner) {
  FModel = new TListViewModel(this);
  auto* view = new TView(this, Widget());
  FView = view;
  FModel->setParent(FView);
  FView->setModel(FModel);
  auto* header = new THeader(FModel, FView);
  FView->setHeader(header);
  header->setSectionsClickable(true);
  header->setStretchLastSection(false);
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  FView->setRootIsDecorated(false);
  FView->setUniformRowHeights(true);
  FView->setItemsExpandable(false);
  FView->setAllColumnsShowFocus(true);
  FView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FView->setSelectionBehavior(QAbstractItemView::SelectRows);
  // No click or key opens an editor by itself; EditItem does it by a direct call, which this
  // setting does not block.
  FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Focus given to the control's widget goes on to the view, where the keys are filtered.
  Widget()->setFocusProxy(FView);
  FFilter = new TListViewFilter(this);
  FFilter->setParent(FView);
  FView->installEventFilter(FFilter);
  FView->viewport()->installEventFilter(FFilter);
  // With FView as the context object, the connection ends when the view is deleted.
  QObject::connect(header, &QHeaderView::sectionClicked, FView, [this](int section) {
    if (!Destroying() && OnColumnClick) OnColumnClick(section);
  });
  QObject::connect(header, &QHeaderView::customContextMenuRequested, FView, [this, header](const QPoint& p) {
    if (Destroying() || !OnHeaderContext) return;
    QPoint g = header->mapToGlobal(p);
    OnHeaderContext(TPoint{g.x(), g.y()});
  });
  QObject::connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, FView,
                   [this](const QItemSelection&, const QItemSelection&) {
                     if (!Destroying() && OnSelectionChanged) OnSelectionChanged(this);
                   });
  SetTabStop(true);
  SetBounds(Left(), Top(), 250, 150);
}

// The filter comes off while view and filter still exist, so that events sent during the rest of
// the teardown no longer reach a half-destroyed control.
TListView::~TListView() {
  BeginDestroy();
  FView->removeEventFilter(FFilter);
  FView->viewport()->removeEventFilter(FFilter);
}

// Pictures are cleared and sized to the new columns, so header pictures have to be set again
// afterwards. The widths come after the reset, from which the header learns how many sections it
// has. The selection is lost here and not put back.
void TListView::SetColumns(const std::vector<TListColumn>& columns) {
  FColumns = columns;
  FModel->Pictures.assign(FColumns.size(), QImage());
  FModel->Reset();
  for (size_t i = 0; i < FColumns.size(); ++i) FView->setColumnWidth(static_cast<int>(i), FColumns[i].Width);
}

int32_t TListView::ColumnCount() const { return static_cast<int32_t>(FColumns.size()); }
// Throws std::out_of_range for a bad index, unlike the setters, which ignore it.
const TListColumn& TListView::Column(int32_t index) const { return FColumns.at(static_cast<size_t>(index)); }
// The width on screen, which the user may have changed by dragging; Column(index).Width keeps the
// last width set by code.
int32_t TListView::ColumnWidth(int32_t index) const { return FView->columnWidth(index); }

void TListView::SetColumnWidth(int32_t index, int32_t width) {
  if (index < 0 || index >= ColumnCount()) return;
  FColumns[static_cast<size_t>(index)].Width = width;
  FView->setColumnWidth(index, width);
}

void TListView::SetHeaderPicture(int32_t column, const TPixelView& picture) {
  if (column < 0 || column >= ColumnCount()) return;
  // An empty picture view stores a null image and so removes the picture.
  FModel->Pictures[static_cast<size_t>(column)] = ImageOf(picture);
  FView->header()->viewport()->update();
}

bool TListView::HasHeaderPicture(int32_t column) const {
  return column >= 0 && column < static_cast<int32_t>(FModel->Pictures.size()) &&
         !FModel->Pictures[static_cast<size_t>(column)].isNull();
}

// Selection and focus are saved before the reset and restored by row number as far as the rows
// still exist: with rows 2 and 7 selected and 7 focused, a new count of 5 leaves row 2 selected
// and no focus. Negative counts become 0. Each row put back is a selection change of its own, so
// OnSelectionChanged may run several times and see a partial selection.
void TListView::SetItemCount(int32_t count) {
  std::vector<int32_t> keep = SelectedRows();
  int32_t focus = ItemFocused();
  FItemCount = std::max(count, 0);
  FModel->Reset();
  for (int32_t r : keep)
    if (r < FItemCount) SetSelected(r, true);
  if (focus >= 0 && focus < FItemCount) SetItemFocused(focus);
}

void TListView::InvalidateRows() { FModel->Rows(0, FItemCount - 1); }
void TListView::InvalidateRow(int32_t row) {
  if (row >= 0 && row < FItemCount) FModel->Rows(row, row);
}

bool TListView::Selected(int32_t row) const {
  return row >= 0 && row < FItemCount && FView->selectionModel()->isRowSelected(row, {});
}

void TListView::SetSelected(int32_t row, bool selected) {
  if (row < 0 || row >= FItemCount) return;
  // The Rows flag widens the first cell to the whole row, which isRowSelected and selectedRows
  // need, as they accept only rows selected in full. Other rows keep their state.
  FView->selectionModel()->select(FModel->index(row, 0), (selected ? QItemSelectionModel::Select
                                                                  : QItemSelectionModel::Deselect) |
                                                             QItemSelectionModel::Rows);
}

std::vector<int32_t> TListView::SelectedRows() const {
  std::vector<int32_t> rows;
  for (const QModelIndex& i : FView->selectionModel()->selectedRows()) rows.push_back(i.row());
  // Qt lists the rows by selection range, in the order they were picked; callers get them
  // ascending.
  std::sort(rows.begin(), rows.end());
  return rows;
}

int32_t TListView::SelCount() const { return static_cast<int32_t>(FView->selectionModel()->selectedRows().size()); }
void TListView::ClearSelection() { FView->selectionModel()->clearSelection(); }
void TListView::SelectAll() { FView->selectAll(); }

int32_t TListView::ItemFocused() const {
  QModelIndex i = FView->selectionModel()->currentIndex();
  return i.isValid() ? i.row() : -1;
}

// NoUpdate moves the focus and leaves the selection alone. A row outside the list takes the focus
// away.
void TListView::SetItemFocused(int32_t row) {
  if (row < 0 || row >= FItemCount) {
    FView->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return;
  }
  FView->selectionModel()->setCurrentIndex(FModel->index(row, 0), QItemSelectionModel::NoUpdate);
}

void TListView::MakeVisible(int32_t row) {
  if (row >= 0 && row < FItemCount) FView->scrollTo(FModel->index(row, 0));
}

// Making the row current also selects it, and closeEditor later reports the current row to
// OnEditEnded. The answer comes from the view's state: without OnCanEdit the check here passes,
// but flags() does not mark the row editable, so no editor opens and the result is false.
bool TListView::EditItem(int32_t row) {
  if (row < 0 || row >= FItemCount || (OnCanEdit && !OnCanEdit(row))) return false;
  QModelIndex i = FModel->index(row, 0);
  FView->setCurrentIndex(i);
  FView->edit(i);
  return IsEditing();
}

bool TListView::IsEditing() const { return static_cast<TView*>(FView)->Editing(); }

void TListView::SetDropHighlight(int32_t row) {
  int32_t old = FDropRow;
  // Stored before the redraw, because data() compares against it when the rows are painted. A row
  // outside the list becomes -1, which InvalidateRow skips.
  FDropRow = row >= 0 && row < FItemCount ? row : -1;
  InvalidateRow(old);
  InvalidateRow(FDropRow);
}

// Takes control coordinates. With a header 24 pixels high, y = 30 is y = 6 in the viewport; the
// space below the last row gives -1.
int32_t TListView::RowAt(int32_t x, int32_t y) const {
  QPoint p = FView->viewport()->mapFrom(Widget(), QPoint(x, y));
  QModelIndex i = FView->indexAt(p);
  return i.isValid() ? i.row() : -1;
}

void TListView::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  TControl::SetBounds(left, top, width, height);
  // The view fills the control, with the size read back from it after the base call instead of
  // taken from the arguments.
  FView->setGeometry(0, 0, Width(), Height());
}

void TListView::DoContextPopup(TPoint, bool&) {}

// The viewport is the widget under the pointer, so it has to accept drops as well as the view.
void TListView::SetAcceptFileDrops(bool on) {
  FView->setAcceptDrops(on);
  FView->viewport()->setAcceptDrops(on);
}

// Works together with the drag flag that the model gives each row; the drag then begins in
// TView::startDrag.
void TListView::SetDragSource(bool on) { FView->setDragEnabled(on); }

// The answers of this class itself: no drop is taken, and StartShellDrag begins no drag.
uint32_t TListView::DropEnter(const TExternalDrop&) { return DROPEFFECT_NONE; }
uint32_t TListView::DropOver(const TExternalDrop&) { return DROPEFFECT_NONE; }
void TListView::DropLeave() {}
uint32_t TListView::DropFiles(const TExternalDrop&) { return DROPEFFECT_NONE; }
void TListView::StartShellDrag() {}
