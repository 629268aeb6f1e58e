/*
 * Keeps a tree of nodes in step with the items of a QTreeWidget and turns the widget's signals and
 * input events into the view's overridable steps. Each item made here is paired with one node: the
 * item points at the node, and FNodes owns the node and finds it by item. Node setters store the
 * value first and then push it to the item, so the node is the source and the item is the display.
 * Changes made by the code raise FQuiet, which makes the expand, collapse and check handlers
 * ignore the signals they cause; selection changes are reported whoever makes them. Input goes to
 * the owner's handlers first and then, unless a handler took it, to the widget's own handling.
 */
#include "platform/tree_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QMimeData>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "platform/keys.h"
#include "platform/shell_drop_qt.h"
#include "platform/scroll_watch_qt.h"

struct TTreeImages {
  std::vector<QIcon> List;
};

namespace {

constexpr int IconSize = 16;

// The size is passed along, so a zero byte inside the string does not cut the text short.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Copies the pixels into an image that owns its memory, so the view's buffer is not needed
// afterwards. Grey pixels index the palette when there is one, and its entries are taken as they
// are, alpha included, so they must already be in QRgb layout.
QImage ImageFromView(const TPixelView& v) {
  QImage img(v.Width, v.Height, QImage::Format_ARGB32);
  for (int y = 0; y < v.Height; ++y) {
    const uint8_t* src = v.Row(y);
    auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < v.Width; ++x) {
      switch (v.Format) {
        case TPixelViewFormat::pvGrey8: {
          const uint8_t g = src[x];
          dst[x] = v.Palette ? v.Palette[g] : qRgb(g, g, g);
          break;
        }
        case TPixelViewFormat::pvBGR24:
          // Blue comes first in memory: the bytes 10, 20, 30 become red 30, green 20, blue 10.
          // qRgb sets full opacity.
          dst[x] = qRgb(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
          break;
        case TPixelViewFormat::pvBGRA32:
          dst[x] = qRgba(src[x * 4 + 2], src[x * 4 + 1], src[x * 4], src[x * 4 + 3]);
          break;
      }
    }
  }
  return img;
}

// Any name not listed, "folder" included, gets the closed folder, so a fallback always gives a
// picture.
QStyle::StandardPixmap StockPixmap(const std::string& name) {
  if (name == "folder-open") return QStyle::SP_DirOpenIcon;
  if (name == "drive") return QStyle::SP_DriveHDIcon;
  if (name == "removable") return QStyle::SP_DriveFDIcon;
  if (name == "computer") return QStyle::SP_ComputerIcon;
  if (name == "desktop") return QStyle::SP_DesktopIcon;
  if (name == "home") return QStyle::SP_DirHomeIcon;
  if (name == "link") return QStyle::SP_DirLinkIcon;
  return QStyle::SP_DirIcon;
}

}  // namespace

// Items sort through the view's current compare.
class TTreeItem final : public QTreeWidgetItem {
public:
  TTreeItem() = default;
  bool operator<(const QTreeWidgetItem& other) const override;
  // Null from the item's insertion until MakeNode sets it; the code that reads it checks for that.
  TTreeNode* Node = nullptr;
};

// FOwner is set to null when the view's destructor starts, so every handler that uses it tests it
// first: key and mouse events then go only to the base class, and drags are refused.
class TTreeViewWidget final : public QTreeWidget {
public:
  TTreeViewWidget(TTreeView* owner, QWidget* parent) : QTreeWidget(parent), FOwner(owner) {}
  TTreeView* FOwner;
  bool FEditing() const { return state() == QAbstractItemView::EditingState; }

protected:
  // Type-ahead: letters typed within the keyboard interval of each other
  // (by the window system's time of the key, not by when the event loop got
  // to it) make one search, so a view kept busy by the selection it just
  // made still finds "tmp" from "t", "m", "p". One letter typed again steps
  // through the rows that start with it.
  void keyboardSearch(const QString& typed) override {
    if (typed.isEmpty()) return;
    // The first test means no search has been made yet. The second keeps the unsigned difference
    // from wrapping when a key's time is below the last one. With an interval of 400 ms, keys at
    // 1000, 1150 and 1600 give one search of two letters and then a new one, as the gaps are 150
    // and 450.
    const bool joined = FSearchTime != 0 && FKeyTime >= FSearchTime &&
                        FKeyTime - FSearchTime < static_cast<quint64>(QApplication::keyboardInputInterval());
    FSearchTime = FKeyTime;
    FSearch = joined ? FSearch + typed : typed;
    // True for a single letter too: "t" and "tt" both look for "t" and step on, while "tm" looks
    // for "tm".
    const bool repeated = FSearch.count(FSearch.at(0)) == FSearch.size();
    const QString key = repeated ? FSearch.left(1) : FSearch;
    std::vector<QTreeWidgetItem*> rows;
    // itemBelow walks the rows of open branches only, so nodes under a closed parent are not
    // found.
    for (QTreeWidgetItem* it = topLevelItemCount() ? topLevelItem(0) : nullptr; it; it = itemBelow(it))
      if (!it->isHidden()) rows.push_back(it);
    if (rows.empty()) return;
    const auto current = std::find(rows.begin(), rows.end(), currentItem());
    size_t from = current == rows.end() ? 0 : static_cast<size_t>(current - rows.begin());
    // A new search or a stepping letter starts below the current row; a
    // longer search may stay on it.
    if (current != rows.end() && (!joined || repeated)) ++from;
    for (size_t n = 0; n < rows.size(); ++n) {
      // The search wraps round and tries the current row last when it started below it. With five
      // rows and the last one current, from is 5 and the order is 0, 1, 2, 3, 4.
      QTreeWidgetItem* it = rows[(from + n) % rows.size()];
      if (!it->text(0).startsWith(key, Qt::CaseInsensitive)) continue;
      if (it != currentItem()) setCurrentItem(it);
      scrollToItem(it);
      return;
    }
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Must be set before the base call at the end, which leads to keyboardSearch. The fallback
    // adds 1 so that the time is never 0, the mark for no search yet.
    FKeyTime = e->timestamp() ? static_cast<quint64>(e->timestamp()) : FClock.elapsed() + 1;
    if (FOwner) {
      uint16_t key = VirtualKeyFromQtKey(e->key(), e->modifiers() & Qt::KeypadModifier);
      const TShiftState shift = ShiftStateFromQt(static_cast<unsigned>(e->modifiers().toInt()), 0);
      if (key) {
        // A handler takes the key by setting it to 0; then neither KeyPress nor the tree's own
        // navigation and type-ahead sees it. KeyPress can do the same with the character.
        FOwner->KeyDown(key, shift);
        if (key == 0) return e->accept();
      }
      const QString text = e->text();
      // Keys without text, and characters that need two UTF-16 units, do not fit one char16_t and
      // skip KeyPress.
      if (text.size() == 1) {
        char16_t ch = text.at(0).unicode();
        FOwner->KeyPress(ch);
        if (ch == 0) return e->accept();
      }
    }
    QTreeWidget::keyPressEvent(e);
  }
  QString FSearch;
  quint64 FKeyTime = 0, FSearchTime = 0;
  QElapsedTimer FClock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  void keyReleaseEvent(QKeyEvent* e) override {
    if (FOwner) {
      uint16_t key = VirtualKeyFromQtKey(e->key(), e->modifiers() & Qt::KeypadModifier);
      if (key) FOwner->KeyUp(key, ShiftStateFromQt(static_cast<unsigned>(e->modifiers().toInt()), 0));
    }
    QTreeWidget::keyReleaseEvent(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (FOwner) {
      const TMouseButton b = e->button() == Qt::RightButton ? mbRight
                             : e->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
      const TShiftState shift = ShiftStateFromQt(static_cast<unsigned>(e->modifiers().toInt()),
                                                 static_cast<unsigned>(e->buttons().toInt()));
      const QPoint p = e->position().toPoint();
      FOwner->MouseDown(b, shift, p.x(), p.y());
      if (b == mbRight) {
        // The base class is not called for a right press, so a right click moves the selection
        // only here. The item is looked up after MouseDown, since a handler may have changed the
        // tree.
        if (FOwner->RightClickSelect)
          if (QTreeWidgetItem* it = itemAt(p)) setCurrentItem(it);
        return e->accept();
      }
    }
    QTreeWidget::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (FOwner) {
      const TMouseButton b = e->button() == Qt::RightButton ? mbRight
                             : e->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
      const QPoint p = e->position().toPoint();
      FOwner->MouseUp(b, ShiftStateFromQt(static_cast<unsigned>(e->modifiers().toInt()), 0), p.x(), p.y());
    }
    QTreeWidget::mouseReleaseEvent(e);
  }
  TExternalDrop DropOf(QDropEvent* e) const { return ExternalDropOf(e, e->position().toPoint()); }
  // The view always takes the drag in, so that it keeps hearing of it.
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (!FOwner) return e->ignore();
    const uint32_t effect = FOwner->DropEnter(DropOf(e));
    e->setDropAction(DropActionOf(effect));
    e->accept();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (!FOwner) return e->ignore();
    AnswerDrop(e, FOwner->DropOver(DropOf(e)));
  }
  void dragLeaveEvent(QDragLeaveEvent* e) override {
    if (FOwner) FOwner->DropLeave();
    e->accept();
  }
  void dropEvent(QDropEvent* e) override {
    if (!FOwner) return e->ignore();
    AnswerDrop(e, FOwner->DropFiles(DropOf(e)));
  }
  // Replaces the widget's own item drag. The node passed on is null when no row is current.
  void startDrag(Qt::DropActions) override {
    if (FOwner) FOwner->StartShellDrag(FOwner->NodeOf(currentItem()));
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    if (!FOwner) return;
    bool handled = false;
    FOwner->DoContextPopup(TPoint{e->pos().x(), e->pos().y()}, handled);
    e->accept();
  }
};

// Sorting by the widget gives this operator nothing but two items, so the compare function is
// fetched from the view, where CustomSort puts it for the length of one sort. A negative result
// means this item comes first. Without a view, a compare or both nodes, the displayed texts
// decide.
bool TTreeItem::operator<(const QTreeWidgetItem& other) const {
  const auto* o = static_cast<const TTreeItem*>(&other);
  auto* view = static_cast<TTreeViewWidget*>(treeWidget());
  if (view && view->FOwner && view->FOwner->FSortCompare && Node && o->Node)
    return view->FOwner->FSortCompare(Node, o->Node) < 0;
  return text(0) < other.text(0);
}

// In-place edits end through the view's Edit step instead of the model.
class TTreeEditDelegate final : public QStyledItemDelegate {
public:
  TTreeEditDelegate(TTreeView* owner, QObject* parent) : QStyledItemDelegate(parent), FOwner(owner) {}
  // The model is not written here. Edit receives the typed text and its default stores the final
  // string through SetText, so an override that stores nothing leaves the old text in place.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    auto* view = static_cast<TTreeViewWidget*>(FOwner->Native());
    if (!edit || !view) return;
    auto* item = static_cast<TTreeItem*>(view->itemFromIndex(index));
    if (!item || !item->Node) return;
    const QByteArray bytes = edit->text().toUtf8();
    std::string s(bytes.constData(), static_cast<size_t>(bytes.size()));
    FOwner->Edit(item->Node, s);
  }
  TTreeView* FOwner;
};

// ---- TTreeNode ---------------------------------------------------------

TTreeNode* TTreeNode::Parent() const {
  QTreeWidgetItem* p = FItem->parent();
  return p ? FOwner->NodeOf(p) : nullptr;
}

// Counts loaded children only, so it can be 0 while HasChildren is true.
int TTreeNode::Count() const { return FItem->childCount(); }

// An index out of range gives a null child and so a null node.
TTreeNode* TTreeNode::Item(int index) const { return FOwner->NodeOf(FItem->child(index)); }

int TTreeNode::Index() const {
  QTreeWidgetItem* p = FItem->parent();
  return p ? p->indexOfChild(FItem) : FOwner->FTree->indexOfTopLevelItem(FItem);
}

int TTreeNode::Level() const {
  int n = 0;
  for (QTreeWidgetItem* p = FItem->parent(); p; p = p->parent()) ++n;
  return n;
}

// FText keeps the exact bytes given; Text() never reads them back from the widget's UTF-16 copy.
void TTreeNode::SetText(const std::string& text) {
  FText = text;
  ++FOwner->FQuiet;
  FItem->setText(0, Q(text));
  --FOwner->FQuiet;
}

void TTreeNode::SetImageIndex(int index) { FImage = index; UpdateLook(); }
void TTreeNode::SetSelectedIndex(int index) { FSelectedImage = index; UpdateLook(); }
void TTreeNode::SetOverlayIndex(int index) { FOverlay = index; UpdateLook(); }
void TTreeNode::SetCut(bool cut) {
  // UpdateLook rebuilds the pixmaps, so an unchanged value returns early.
  if (FCut == cut) return;
  FCut = cut;
  UpdateLook();
}
void TTreeNode::SetDropTarget(bool target) {
  if (FDropTarget == target) return;
  FDropTarget = target;
  UpdateLook();
}
// Sets the box without asking CheckClicked: FChecked already holds the new value, and UpdateLook
// is quiet.
void TTreeNode::SetChecked(bool checked) { FChecked = checked; UpdateLook(); }

void TTreeNode::SetHasChildren(bool has) {
  FHasChildren = has;
  // The second policy hides the button only while no child is loaded; a node with loaded children
  // keeps its button even after SetHasChildren(false).
  FItem->setChildIndicatorPolicy(has ? QTreeWidgetItem::ShowIndicator
                                     : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Rebuilds the icon, colours, check flag and check state of the item from the node's fields. Each
// of these writes makes the widget report a changed item, hence the quiet count around the whole
// method. It is a count and not a flag, so quiet sections can nest.
void TTreeNode::UpdateLook() {
  ++FOwner->FQuiet;
  const auto& images = FOwner->FImages->List;
  auto icon = [&](int index, QIcon::Mode mode) -> QPixmap {
    // An index of -1 or one past the list gives no picture, so images must be added before a
    // node's index can show them.
    if (index < 0 || index >= static_cast<int>(images.size())) return QPixmap();
    QPixmap pm = images[static_cast<size_t>(index)].pixmap(IconSize, IconSize, mode);
    if (FOverlay >= 0 && FOverlay < static_cast<int>(images.size()) && !pm.isNull()) {
      QPainter p(&pm);
      // The overlay fills the lower left quarter: with 16-pixel icons it is 8 by 8, drawn at (0,
      // 8). Painting works on this pixmap's own copy and leaves the list's icon as it was.
      p.drawPixmap(0, IconSize / 2, images[static_cast<size_t>(FOverlay)].pixmap(IconSize / 2, IconSize / 2));
    }
    return pm;
  };
  QIcon ic;
  const QIcon::Mode mode = FCut ? QIcon::Disabled : QIcon::Normal;
  const QPixmap normal = icon(FImage, mode);
  if (!normal.isNull()) {
    // The greyed picture of a cut node is stored as Normal, because the row itself stays enabled
    // and the widget asks for that mode.
    ic.addPixmap(normal, QIcon::Normal);
    const QPixmap sel = icon(FSelectedImage >= 0 ? FSelectedImage : FImage, mode);
    ic.addPixmap(sel, QIcon::Selected);
  }
  FItem->setIcon(0, ic);
  const QPalette pal = FOwner->FTree->palette();
  // The drop highlight wins over the cut colour. Empty brushes give the row back to the widget's
  // default colours.
  if (FDropTarget) {
    FItem->setBackground(0, pal.brush(QPalette::Highlight));
    FItem->setForeground(0, pal.brush(QPalette::HighlightedText));
  } else {
    FItem->setBackground(0, QBrush());
    FItem->setForeground(0, FCut ? pal.brush(QPalette::Disabled, QPalette::Text) : QBrush());
  }
  Qt::ItemFlags flags = FItem->flags();
  if (FOwner->FCheckBoxes) {
    FItem->setFlags(flags | Qt::ItemIsUserCheckable);
    FItem->setCheckState(0, FChecked ? Qt::Checked : Qt::Unchecked);
  } else {
    FItem->setFlags(flags & ~Qt::ItemIsUserCheckable);
    // The widget draws a box wherever check data exists, so clearing the flag alone would leave it
    // visible.
    FItem->setData(0, Qt::CheckStateRole, QVariant());
  }
  --FOwner->FQuiet;
}

bool TTreeNode::Expanded() const { return FItem->isExpanded(); }

// A node already open is not asked about again, and a refusal also ends the recursion below it.
// Opening is done quietly because ItemExpanded would otherwise ask CanExpand a second time;
// OnExpanded is therefore called here. Count() is read after the question, so children a handler
// adds while answering are expanded too.
void TTreeNode::Expand(bool recurse) {
  if (!Expanded()) {
    if (!FOwner->CanExpand(this)) return;
    ++FOwner->FQuiet;
    FItem->setExpanded(true);
    --FOwner->FQuiet;
    if (FOwner->OnExpanded) FOwner->OnExpanded(FOwner, this);
  }
  if (recurse)
    for (int i = 0; i < Count(); ++i) Item(i)->Expand(true);
}

// Quiet, so OnCollapsed does not run for a collapse made by code.
void TTreeNode::Collapse() {
  ++FOwner->FQuiet;
  FItem->setExpanded(false);
  --FOwner->FQuiet;
}

bool TTreeNode::Selected() const { return FOwner->FTree->currentItem() == FItem; }

// Opens the ancestors without CanExpand or OnExpanded, then scrolls.
void TTreeNode::MakeVisible() {
  for (QTreeWidgetItem* p = FItem->parent(); p; p = p->parent()) {
    ++FOwner->FQuiet;
    p->setExpanded(true);
    --FOwner->FQuiet;
  }
  FOwner->FTree->scrollToItem(FItem);
}

TRect TTreeNode::DisplayRect(bool textOnly) const {
  const QRect r = FOwner->FTree->visualItemRect(FItem);
  if (r.isEmpty()) return TRect{};
  int left = r.left();
  if (textOnly && !FItem->icon(0).isNull()) left += IconSize + 4;
  // QRect's right and bottom are the last pixels inside, TRect's lie one past them: a row at left
  // 20 and 100 wide has right() 119 and gives 120. With textOnly the left edge moves by the icon's
  // 16 pixels and a gap of 4.
  return TRect{left, r.top(), r.right() + 1, r.bottom() + 1};
}

void TTreeNode::EditText() {
  if (FOwner->ReadOnly || !FOwner->CanEdit(this)) return;
  // The widget opens an editor only on an editable item, so the flag is set just for the call that
  // opens it.
  FItem->setFlags(FItem->flags() | Qt::ItemIsEditable);
  FOwner->FTree->editItem(FItem, 0);
  FItem->setFlags(FItem->flags() & ~Qt::ItemIsEditable);
}

void TTreeNode::DeleteChildren() {
  while (FItem->childCount() > 0) FOwner->DeleteItemTree(FItem->child(FItem->childCount() - 1));
}

// Destroys this node as well; neither it nor a pointer to one of its descendants may be used after
// the call.
void TTreeNode::Delete() { FOwner->DeleteItemTree(FItem); }

// Orders the node's children, not the node among its siblings; recurse goes on into each child's
// own children.
void TTreeNode::AlphaSort(bool recurse) {
  TTreeView* owner = FOwner;
  CustomSort([owner](TTreeNode* a, TTreeNode* b) { return owner->Compare(a, b); });
  if (recurse)
    for (int i = 0; i < Count(); ++i) Item(i)->AlphaSort(true);
}

void TTreeNode::CustomSort(const std::function<int(TTreeNode*, TTreeNode*)>& compare) {
  // The previous compare is put back at the end, so a sort started inside a compare handler does
  // not lose the outer one.
  auto saved = std::move(FOwner->FSortCompare);
  FOwner->FSortCompare = compare;
  ++FOwner->FQuiet;
  QTreeWidgetItem* current = FOwner->FTree->currentItem();
  FItem->sortChildren(0, Qt::AscendingOrder);
  if (current && FOwner->FTree->currentItem() != current) FOwner->FTree->setCurrentItem(current);
  --FOwner->FQuiet;
  FOwner->FSortCompare = std::move(saved);
}

// ---- TTreeView ---------------------------------------------------------

TTreeView::TTreeView(TComponent* AOwner) : TControl(AOwner), FImages(std::make_unique<TTreeImages>()) {
  FTree = new TTreeViewWidget(this, Widget());
  FTree->setHeaderHidden(true);
  FTree->setColumnCount(1);
  // Neither a frame nor a header shifts the viewport against the control, so positions from mouse
  // events and itemAt count as client coordinates.
  FTree->setFrameShape(QFrame::NoFrame);
  FTree->setSelectionMode(QAbstractItemView::SingleSelection);
  // Makes one step of the vertical bar one row, which ScrollLines relies on.
  FTree->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // Editing starts through EditText alone, so CanEdit is always asked.
  FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FTree->setIconSize(QSize(IconSize, IconSize));
  // A view does not own its delegate; the parent given here frees it.
  FTree->setItemDelegate(new TTreeEditDelegate(this, FTree));
  FTree->setUniformRowHeights(true);
  FTree->setGeometry(0, 0, Width(), Height());
  FChangeTimer = new QTimer(FTree);
  FChangeTimer->setSingleShot(true);
  QObject::connect(FChangeTimer, &QTimer::timeout, FTree, [this] { DeliverPendingChange(); });
  QObject::connect(FTree, &QTreeWidget::currentItemChanged, FTree,
                   [this](QTreeWidgetItem* current, QTreeWidgetItem*) { CurrentChanged(current); });
  QObject::connect(FTree, &QTreeWidget::itemExpanded, FTree, [this](QTreeWidgetItem* it) { ItemExpanded(it); });
  QObject::connect(FTree, &QTreeWidget::itemCollapsed, FTree, [this](QTreeWidgetItem* it) {
    if (!FQuiet && OnCollapsed) OnCollapsed(this, NodeOf(it));
  });
  QObject::connect(FTree, &QTreeWidget::itemChanged, FTree, [this](QTreeWidgetItem* it, int) { ItemChanged(it); });
  auto viewChanged = [this] {
    if (!Destroying() && OnScrollViewChange) OnScrollViewChange();
  };
  WatchScrollBars(FTree, viewChanged);
}

// Order matters: the widget loses its owner and the timer and pending node are dropped before the
// nodes they could reach are freed. FQuiet is raised for good, so the widget's expand, collapse
// and check signals do nothing during its deletion.
TTreeView::~TTreeView() {
  BeginDestroy();
  FTree->FOwner = nullptr;
  FChangeTimer->stop();
  FPendingChange = nullptr;
  ++FQuiet;
  // Deletion steps of derived classes have run in their destructors; the
  // nodes go without them here.
  FNodes.clear();
  delete FTree;
}

QTreeWidget* TTreeView::Native() const { return FTree; }

TTreeNode* TTreeView::NodeOf(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  auto it = FNodes.find(item);
  return it == FNodes.end() ? nullptr : it->second.get();
}

TTreeNode* TTreeView::MakeNode(QTreeWidgetItem* item) {
  auto node = std::unique_ptr<TTreeNode>(new TTreeNode(this, item));
  TTreeNode* raw = node.get();
  static_cast<TTreeItem*>(item)->Node = raw;
  // The map holds pointers, so a node keeps its address as the map grows and callers may keep it
  // until the node is deleted.
  FNodes[item] = std::move(node);
  raw->SetHasChildren(false);
  raw->UpdateLook();
  return raw;
}

// The parent must be a node of this view. The text is set on the item before insertion, so FText
// is filled directly instead of through SetText. The view owns the returned node.
TTreeNode* TTreeView::AddChild(TTreeNode* parent, const std::string& text) {
  auto* item = new TTreeItem;
  ++FQuiet;
  item->setText(0, Q(text));
  if (parent) parent->FItem->addChild(item);
  else FTree->addTopLevelItem(item);
  --FQuiet;
  TTreeNode* node = MakeNode(item);
  node->FText = text;
  return node;
}

TTreeNode* TTreeView::AddChildFirst(TTreeNode* parent, const std::string& text) {
  auto* item = new TTreeItem;
  ++FQuiet;
  item->setText(0, Q(text));
  if (parent) parent->FItem->insertChild(0, item);
  else FTree->insertTopLevelItem(0, item);
  --FQuiet;
  TTreeNode* node = MakeNode(item);
  node->FText = text;
  return node;
}

// Works from the leaves up and from the last child back: a node A with children B and C goes in
// the order C, B, A. Delete runs while the item is still in the tree, so a handler can read the
// node's text, parent and data. The map entry goes last, so signals raised by the removal still
// find their nodes.
void TTreeView::DeleteItemTree(QTreeWidgetItem* item) {
  while (item->childCount() > 0) DeleteItemTree(item->child(item->childCount() - 1));
  TTreeNode* node = NodeOf(item);
  if (node) {
    // Otherwise the timer would deliver a Change for a freed node.
    if (FPendingChange == node) {
      FPendingChange = nullptr;
      FChangeTimer->stop();
    }
    Delete(node);
  }
  delete item;  // leaves its parent; a new current item reports through Change
  FNodes.erase(item);
}

void TTreeView::Clear() {
  BeginUpdate();
  while (FTree->topLevelItemCount() > 0) DeleteItemTree(FTree->topLevelItem(FTree->topLevelItemCount() - 1));
  EndUpdate();
}

int TTreeView::TopCount() const { return FTree->topLevelItemCount(); }

TTreeNode* TTreeView::TopItem(int index) const { return NodeOf(FTree->topLevelItem(index)); }

std::vector<TTreeNode*> TTreeView::AllNodes() const {
  std::vector<TTreeNode*> out;
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) {
    if (TTreeNode* n = NodeOf(it)) out.push_back(n);
    for (int i = 0; i < it->childCount(); ++i) walk(it->child(i));
  };
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) walk(FTree->topLevelItem(i));
  return out;
}

void TTreeView::BeginUpdate() {
  // Calls nest: only the outermost pair switches painting off and on, and a surplus EndUpdate does
  // nothing.
  if (FUpdateCount++ == 0) FTree->setUpdatesEnabled(false);
}

void TTreeView::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) FTree->setUpdatesEnabled(true);
}

TTreeNode* TTreeView::Selected() const { return NodeOf(FTree->currentItem()); }

void TTreeView::SetSelected(TTreeNode* node) {
  FTree->setCurrentItem(node ? node->FItem : nullptr);
}

// With a delay, each new current row replaces the pending one and restarts the timer, so moving
// quickly through rows reports only the last. With a delay of 300 ms, changes at 0, 100 and 200
// give one Change at about 500. Losing the current row is reported at once, without the delay.
void TTreeView::CurrentChanged(QTreeWidgetItem* item) {
  TTreeNode* node = NodeOf(item);
  if (FChangeDelay <= 0) {
    FPendingChange = nullptr;
    FChangeTimer->stop();
    Change(node);
    return;
  }
  FPendingChange = node;
  FChangeTimer->start(FChangeDelay);
  if (!node) {
    FChangeTimer->stop();
    Change(nullptr);
  }
}

void TTreeView::DeliverPendingChange() {
  TTreeNode* node = FPendingChange;
  FChangeTimer->stop();
  // Cleared before Change, so that a handler sees no pending change and may select another node,
  // whose own pending change then survives.
  FPendingChange = nullptr;
  if (node) Change(node);
}

// The widget has already opened the item when this signal arrives, so a refusal closes it again,
// quietly and without OnCollapsed.
void TTreeView::ItemExpanded(QTreeWidgetItem* item) {
  if (FQuiet) return;
  TTreeNode* node = NodeOf(item);
  if (!node) return;
  if (!CanExpand(node)) {
    ++FQuiet;
    item->setExpanded(false);
    --FQuiet;
    return;
  }
  if (OnExpanded) OnExpanded(this, node);
}

void TTreeView::ItemChanged(QTreeWidgetItem* item) {
  if (FQuiet || !FCheckBoxes) return;
  TTreeNode* node = NodeOf(item);
  if (!node) return;
  const bool now = item->checkState(0) == Qt::Checked;
  // The signal also comes for changes other than the check state, so only a difference from
  // FChecked counts as a click. FChecked keeps the old value during CheckClicked; on refusal
  // UpdateLook puts the box back to it.
  if (now == node->FChecked) return;
  if (CheckClicked(node, now)) node->FChecked = now;
  else node->UpdateLook();
}

void TTreeView::SetShowRoot(bool show) {
  FShowRoot = show;
  FTree->setRootIsDecorated(show);
}

void TTreeView::SetCheckBoxes(bool on) {
  if (FCheckBoxes == on) return;
  FCheckBoxes = on;
  for (TTreeNode* n : AllNodes()) n->UpdateLook();
}

void TTreeView::SetIndent(int pixels) { FTree->setIndentation(pixels); }

// Items hold pixmaps already built from the list, so rows keep their pictures until their next
// UpdateLook. New images count from 0 again.
void TTreeView::ClearImages() { FImages->List.clear(); }

int TTreeView::AddImage(const TPixelView& picture) {
  FImages->List.push_back(QIcon(QPixmap::fromImage(ImageFromView(picture))));
  return static_cast<int>(FImages->List.size()) - 1;
}

int TTreeView::AddThemeImage(const std::string& iconName, const std::string& fallback) {
  QIcon icon = QIcon::fromTheme(Q(iconName));
  // A theme can know the name and still give no picture at this size, so both are tested.
  if (icon.isNull() || icon.pixmap(IconSize, IconSize).isNull())
    icon = QApplication::style()->standardIcon(StockPixmap(fallback));
  FImages->List.push_back(icon);
  return static_cast<int>(FImages->List.size()) - 1;
}

int TTreeView::ImageCount() const { return static_cast<int>(FImages->List.size()); }

bool TTreeView::IsEditing() const { return FTree->FEditing(); }

TTreeNode* TTreeView::GetNodeAt(int32_t x, int32_t y) const { return NodeOf(FTree->itemAt(x, y)); }

// itemAt gives null for any point without a row, so above and below are told apart first. The rest
// goes by column alone.
THitTests TTreeView::GetHitTestInfoAt(int32_t x, int32_t y) const {
  if (y < 0) return htAbove;
  if (y >= Height()) return htBelow;
  QTreeWidgetItem* item = FTree->itemAt(x, y);
  if (!item) return htNowhere;
  const int level = NodeOf(item) ? NodeOf(item)->Level() : 0;
  const int indent = FTree->indentation();
  // The button column is the last indent step before the item. With root buttons, an indent of 20
  // and no scrolling, a level 1 node gives 40: x below 20 is indent, 20 to 39 button, 40 and up
  // item. Without root buttons a top node has no such column.
  const int buttonRight = (level + (FShowRoot ? 1 : 0)) * indent - FTree->horizontalScrollBar()->value();
  if (x < buttonRight - indent) return htOnIndent;
  if (x < buttonRight) return FShowRoot || level > 0 ? htOnButton : htOnIndent;
  return htOnItem;
}

// Rows have uniform height, so the first one stands for all. An empty tree falls back to an
// estimate from the font.
int TTreeView::RowHeight() const {
  if (FTree->topLevelItemCount() > 0) {
    const QRect r = FTree->visualItemRect(FTree->topLevelItem(0));
    if (r.height() > 0) return r.height();
  }
  return FTree->fontMetrics().height() + 2;
}

TTreeNode* TTreeView::FirstVisible() const { return NodeOf(FTree->itemFromIndex(FTree->indexAt(QPoint(0, 0)))); }

void TTreeView::SetFirstVisible(TTreeNode* node) {
  if (node) FTree->scrollToItem(node->FItem, QAbstractItemView::PositionAtTop);
}

void TTreeView::ScrollLines(int lines) {
  QScrollBar* bar = FTree->verticalScrollBar();
  // The bar limits the value to its range, so a large count stops at the first or last position.
  bar->setValue(bar->value() + lines);
}

bool TTreeView::GetScrollInfo(bool vertical, int32_t& min, int32_t& max, int32_t& page, int32_t& pos) const {
  QScrollBar* bar = vertical ? FTree->verticalScrollBar() : FTree->horizontalScrollBar();
  min = bar->minimum();
  page = bar->pageStep();
  // For 100 rows with 20 in view the bar ends at 80, so max becomes 100 and the largest pos is 80.
  max = bar->maximum() + page;  // the system's range: the last position shows the end
  pos = bar->value();
  return bar->maximum() > bar->minimum();
}

void TTreeView::SetScrollPos(bool vertical, int32_t pos) {
  (vertical ? FTree->verticalScrollBar() : FTree->horizontalScrollBar())->setValue(pos);
}

TScrollViewState TTreeView::ScrollView(TScrollBarKind kind) const {
  TScrollViewState s;
  if (!Visible() || Width() <= 0 || Height() <= 0) return s;
  const QScrollBar* bar = kind == sbVertical ? FTree->verticalScrollBar() : FTree->horizontalScrollBar();
  // The bars show as needed: one without a range is not shown.
  if (bar->maximum() <= bar->minimum() || !bar->isVisibleTo(FTree)) return s;
  return ShownBarState(bar, Widget(), Parent() != nullptr, Left(), Top());
}

void TTreeView::SetScrollPosition(TScrollBarKind kind, int32_t pos) { SetScrollPos(kind == sbVertical, pos); }

void TTreeView::Resize() {
  TControl::Resize();
  if (FTree) FTree->setGeometry(0, 0, Width(), Height());
}

bool TTreeView::CanExpand(TTreeNode* node) {
  bool allow = true;
  if (OnExpanding) OnExpanding(this, node, allow);
  return allow;
}

void TTreeView::Change(TTreeNode* node) {
  if (OnChange) OnChange(this, node);
}

void TTreeView::Delete(TTreeNode* node) {
  if (OnDeletion) OnDeletion(this, node);
}

bool TTreeView::CanEdit(TTreeNode* node) {
  // ReadOnly refuses before OnEditing is asked, so a handler cannot allow an edit in a read-only
  // tree.
  bool allow = !ReadOnly;
  if (allow && OnEditing) OnEditing(this, node, allow);
  return allow;
}

void TTreeView::Edit(TTreeNode* node, std::string& S) {
  // The handler may change S; what it leaves there becomes the node's text.
  if (OnEdited) OnEdited(this, node, S);
  node->SetText(S);
}

// A handler that leaves the result alone makes the two nodes equal. Without one the texts are
// compared by the user's locale, not by bytes.
int TTreeView::Compare(TTreeNode* node1, TTreeNode* node2) {
  int result = 0;
  if (OnCompare) {
    OnCompare(this, node1, node2, result);
    return result;
  }
  return Q(node1->Text()).localeAwareCompare(Q(node2->Text()));
}

bool TTreeView::CheckClicked(TTreeNode*, bool) { return true; }

void TTreeView::DoContextPopup(TPoint mousePos, bool& handled) {
  if (OnContextPopup) OnContextPopup(this, mousePos, handled);
}

void TTreeView::SetAcceptFileDrops(bool on) {
  FTree->setAcceptDrops(on);
  // The viewport covers the tree's area and is the widget a drag reaches, so it has to accept
  // drops as well.
  FTree->viewport()->setAcceptDrops(on);
}

// With dragging on, the widget calls startDrag when a row is dragged, and that leads to
// StartShellDrag.
void TTreeView::SetDragSource(bool on) { FTree->setDragEnabled(on); }

uint32_t TTreeView::DropEnter(const TExternalDrop&) { return DROPEFFECT_NONE; }
uint32_t TTreeView::DropOver(const TExternalDrop&) { return DROPEFFECT_NONE; }
void TTreeView::DropLeave() {}
uint32_t TTreeView::DropFiles(const TExternalDrop&) { return DROPEFFECT_NONE; }
void TTreeView::StartShellDrag(TTreeNode*) {}
