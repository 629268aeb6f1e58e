// The folder tree's links with the desktop: folder changes made elsewhere
// (the watcher on the folders of the loaded nodes, and mounts), the greyed
// marks of folders on the clipboard, files dropped on a folder node and
// folders dragged out of the tree.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "photos/file_transfer.h"
#include "photos/file_uris.h"
#include "photos/shell_tree.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/shell_drag.h"

namespace {

// Both limits are tested strictly, so a folder opens once the pointer has rested on it for more
// than 1000 ms, and two scroll steps are more than 200 ms apart.
constexpr uint32_t HoverExpandMs = 1000, ScrollEveryMs = 200;
constexpr int ScrollMarginX = 26, ScrollMarginY = 20;

// "/a/b" gives "/a". "/a" and a name without a slash both give "/", so the result is never empty.
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows symbolic links, so a link to a folder counts as one. A path that can't be read counts as
// no folder.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  // The sizes must be compared first: std::equal takes its length from a alone and would read past
  // the end of a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

class TCursorSection {
public:
  TCursorSection() : FOld(Screen.Cursor()) { Screen.SetCursor(crHourGlass); }
  ~TCursorSection() { Screen.SetCursor(FOld); }
private:
  TCursor FOld;
};

uint32_t SteadyMs() {
  using namespace std::chrono;
  // The cast lets the count wrap after about 49.7 days. Callers therefore subtract two ticks as
  // unsigned values and don't compare them directly.
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

namespace VCL_ShellTree {

// The handlers set here capture this, so DoneLinks has to run before the tree's members go.
void TCustomShellTree::InitLinks() {
  TickCount = SteadyMs;
  FWatcher = std::make_unique<TFolderWatcher>();
  FWatcher->OnEvent = [this](const TFolderEvent& e) { FolderEvent(e); };
  FWatcher->SetMountSource(
      [] {
        std::vector<std::string> points;
        for (const TMountEntry& m : MountedVolumes()) points.push_back(m.MountPoint);
        return points;
      },
      2000);
  FClipHandler = AddClipboardHandler([this] { ClipboardChanged(); });
  SetAcceptFileDrops(true);
  SetDragSource(true);
}

void TCustomShellTree::DoneLinks() {
  if (FClipHandler) RemoveClipboardHandler(FClipHandler);
  // Zero marks the handler as removed, which makes a second call harmless. With the watcher gone
  // as well, SyncWatches returns at once.
  FClipHandler = 0;
  FWatcher.reset();
}

// Valid only between InitLinks and DoneLinks, as the pointer isn't tested.
TFolderWatcher& TCustomShellTree::Watcher() { return *FWatcher; }

// Brings the watched folders in line with the loaded nodes: collects the nodes' paths, drops the
// watches no node needs, then asks for the wanted ones. Nodes without a path are skipped.
void TCustomShellTree::SyncWatches() {
  if (!FWatcher) return;
  std::vector<std::string> wanted;
  for (TTreeNode* n : AllNodes()) {
    const std::string path = PidlToPath(PidlOf(n));
    if (!path.empty()) wanted.push_back(path);
  }
  // Sorting serves both the removal of duplicates, since one folder can stand under several nodes,
  // and the binary search below.
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  for (const std::string& f : FWatcher->Folders())
    if (!std::binary_search(wanted.begin(), wanted.end(), f)) FWatcher->Unwatch(f);
  for (const std::string& f : wanted) FWatcher->Watch(f);
}

// ---- change notifications -----------------------------------------------

std::vector<TPidl> TCustomShellTree::ItemsIn(const std::string& folder, const std::string& name) const {
  // The result holds copies, because callers pass the items to ChangeNotify, which changes or
  // deletes the nodes whose lists they came from. A folder shown by two nodes gives two items; an
  // empty name gives the items of the folder itself.
  std::vector<TPidl> out;
  for (TTreeNode* n : AllNodes()) {
    const TPidl& p = PidlOf(n);
    if (PidlToPath(p) != folder) continue;
    TPidl item = name.empty() ? p : PidlConcat(p, TPidl{{name}});
    if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
  }
  return out;
}

void TCustomShellTree::FolderEvent(const TFolderEvent& e) {
  // ChangeNotify defers too, but ItemsIn must see the tree as it stands once the running work is
  // done, so the whole event waits.
  if (FBusy > 0) {
    Defer([this, e] { FolderEvent(e); });
    return;
  }
  // Folders coming and going elsewhere leave the rows in view where they are.
  TTreeNode* top = FirstVisible();
  // A copy, since the event may delete the top node. It is declared before keepTop and so still
  // exists when that destructor looks the row up again; if the row is gone, the view is left
  // alone.
  const TPidl topPidl = top ? PidlOf(top) : TPidl{};
  struct TKeepTop {
    TCustomShellTree& Tree;
    const TPidl& Pidl;
    bool Had;
    ~TKeepTop() {
      if (!Had) return;
      TTreeNode* n = Tree.FindNode(Pidl, false);
      if (n && Tree.PidlOf(n) == Pidl && n != Tree.FirstVisible()) Tree.SetFirstVisible(n);
    }
  } keepTop{*this, topPidl, top != nullptr};
  switch (e.Kind) {
    case feCreated:
    case feMovedIn:
      if (e.IsFolder || IsDirectory(e.Folder + "/" + e.Name))
        for (const TPidl& p : ItemsIn(e.Folder, e.Name)) ChangeNotify(cnFolderCreated, p);
      break;
    case feRemoved:
    case feMovedOut:
      // No folder test here, as the item no longer exists. For a plain file no node matches, and
      // NotifyRemove merely works out the parent's expand mark again.
      for (const TPidl& p : ItemsIn(e.Folder, e.Name)) ChangeNotify(cnFolderRemoved, p);
      break;
    case feGone:
      for (const TPidl& p : ItemsIn(e.Folder, "")) ChangeNotify(cnFolderRemoved, p);
      break;
    case feMoved: {
      if (!e.IsFolder && !IsDirectory(e.NewFolder + "/" + e.NewName)) break;
      const std::vector<TPidl> olds = ItemsIn(e.Folder, e.Name);
      const std::vector<TPidl> news = ItemsIn(e.NewFolder, e.NewName);
      // No loaded node shows the destination, so within the tree the move is just a removal. The
      // reverse case below is just an addition.
      if (news.empty()) {
        for (const TPidl& p : olds) ChangeNotify(cnFolderRemoved, p);
        break;
      }
      if (olds.empty()) {
        for (const TPidl& p : news) ChangeNotify(cnFolderCreated, p);
        break;
      }
      // Pair each old item with the new one under the same view of the tree.
      for (const TPidl& o : olds) {
        // The first new item serves when none shares the old one's two leading parts. With an old
        // item A,B,x and new ones C,D,y and A,B,y, the second is chosen.
        const TPidl* best = &news.front();
        for (const TPidl& n : news)
          if (n.Items.size() >= 2 && o.Items.size() >= 2 && n.Items[0] == o.Items[0] && n.Items[1] == o.Items[1])
            best = &n;
        ChangeNotify(cnRenamed, o, best);
      }
      break;
    }
    case feMounted:
      ChangeNotify(cnDriveAdded, PidlConcat(ComputerPidl(), TPidl{{e.Folder}}));
      break;
    case feUnmounted:
      ChangeNotify(cnDriveRemoved, PidlConcat(ComputerPidl(), TPidl{{e.Folder}}));
      break;
    case feChanged:
      break;
  }
}

// Has three outcomes: the item's own node with its parent, only the parent when the item has no
// node yet, or neither. With nodes loaded down to a,b, the item a,b,c gives the parent a,b, while
// a,b,c,d gives nothing.
TCustomShellTree::TLocated TCustomShellTree::Locate(const TPidl& p) {
  TLocated r;
  TTreeNode* deepest = FindNode(p, false);
  if (!deepest) return r;
  if (PidlOf(deepest) == p) {
    r.Node = deepest;
    r.Parent = deepest->Parent();
  } else if (!p.Items.empty() && PidlOf(deepest) == PidlDropLast(p)) {
    r.Parent = deepest;
  }
  return r;
}

void TCustomShellTree::NotifyAdd(const TPidl& p) {
  const TLocated at = Locate(p);
  if (at.Node || !at.Parent) return;
  TTreeNode* parent = at.Parent;
  // This node's children aren't loaded yet. The expand mark is enough, as they are read when it
  // expands.
  if (parent->Count() == 0 && !parent->Expanded()) {
    parent->SetHasChildren(true);
    return;
  }
  auto folder = GetShellFolder(PidlOf(parent), false);
  if (!folder) return;
  const auto items = folder->EnumFolders();
  // Adds only what the folder itself lists now, so an item that has vanished since the event gets
  // no node. A parent without a node means p has at least one part, so back() is valid.
  if (!items || std::find(items->begin(), items->end(), p.Items.back()) == items->end()) return;
  AddNode(parent, p);
  parent->SetHasChildren(true);
  parent->AlphaSort();
}

bool TCustomShellTree::NotifyRemove(const TPidl& p) {
  const TLocated at = Locate(p);
  if (at.Node && at.Parent) {
    // If the selection is the doomed node or lies below it, it moves to the parent before the node
    // is deleted.
    for (TTreeNode* s = Selected(); s; s = s->Parent())
      if (s == at.Node) {
        SelectNodeNow(at.Parent);
        break;
      }
    at.Node->Delete();
    return true;
  }
  if (at.Node) {  // the top node's folder went away
    FRoot = "rsDesktop";
    RebuildNow();
    SelectPidl(p);
    // Tells the caller to skip its NotifyAdd, because the whole tree has just been rebuilt.
    return false;
  }
  if (at.Parent)
    at.Parent->SetHasChildren(at.Parent->Count() > 0 || ItemHasAttributes(PidlOf(at.Parent), SFGAO_HASSUBFOLDER));
  return true;
}

void TCustomShellTree::ChangeNotify(int eventCode, const TPidl& item, const TPidl* newItem) {
  if (FBusy > 0) {
    // newItem may point to something that is gone when the deferred call runs, so its value is
    // kept, with a flag to tell null from an empty item.
    const TPidl copy = newItem ? *newItem : TPidl{};
    const bool hasNew = newItem != nullptr;
    Defer([this, eventCode, item, copy, hasNew] { ChangeNotify(eventCode, item, hasNew ? &copy : nullptr); });
    return;
  }
  TTreeNode* renamed = nullptr;
  {
    TBusySection busy(this);
    TCursorSection cursor;
    BeginUpdate();
    // Cases must leave by break, not return, or EndUpdate would be missed and the tree would stay
    // in its update state.
    switch (eventCode) {
      case cnFolderCreated:
      case cnDriveAdded:
        NotifyAdd(item);
        break;
      case cnFolderRemoved:
      case cnDriveRemoved:
        NotifyRemove(item);
        break;
      case cnRenamed: {
        if (!newItem) break;
        const bool sameName = SameTextIgnoringCase(GetDisplayName(item), GetDisplayName(*newItem));
        // A new parent means a move, and so does an unchanged name on anything but a drive. As
        // case is ignored, "Trip" becoming "trip" in the same folder is also handled as a removal
        // and an addition.
        const bool moved = (sameName && !IsDriveRootPidl(item)) || PidlDropLast(item) != PidlDropLast(*newItem);
        if (moved) {
          const TLocated o = Locate(item), n = Locate(*newItem);
          if (!o.Node && !o.Parent && !n.Node && !n.Parent) break;
          if (NotifyRemove(item)) NotifyAdd(*newItem);
          break;
        }
        TTreeNode* node = Locate(item).Node;
        if (!node) {
          NotifyAdd(*newItem);
          break;
        }
        // The node is kept, so its place in the tree and any selection on it survive the rename.
        // Nodes below it hold absolute lists too, hence the refresh; the new name may also sort
        // elsewhere among its siblings.
        SetPidl(node, *newItem);
        node->SetText(GetDisplayName(*newItem));
        RefreshNode(node, false);
        if (node->Parent()) node->Parent()->AlphaSort();
        renamed = node;
        break;
      }
      default:
        break;
    }
    EndUpdate();
  }
  // Reported outside the busy section, so a change the handler passes to ChangeNotify isn't
  // deferred on account of this one.
  if (renamed) DoRenamed(renamed);
}

// ---- clipboard marks ------------------------------------------------------

void TCustomShellTree::ClipboardChanged() {
  if (FBusy > 0) {
    Defer([this] { ClipboardChanged(); });
    return;
  }
  TBusySection busy(this);
  FClipParent.clear();
  FClipItems.clear();
  const TFileUris uris = ReadFileUris(ClipboardData());
  if (!uris.Paths.empty()) {
    FClipParent = ParentOf(uris.Paths.front());
    for (const std::string& p : uris.Paths)
      if (ParentOf(p) == FClipParent) FClipItems.push_back(p);
    std::sort(FClipItems.begin(), FClipItems.end());
  }
  // Goes through all nodes, so marks from the previous clipboard content are cleared as well.
  for (TTreeNode* n : AllNodes()) n->SetCut(IsClipboardMarked(n));
}

bool TCustomShellTree::IsClipboardMarked(const TTreeNode* node) const {
  if (FClipItems.empty()) return false;
  const std::string path = PidlToPath(PidlOf(node));
  return !path.empty() && std::binary_search(FClipItems.begin(), FClipItems.end(), path);
}

// ---- drop target ----------------------------------------------------------

std::string TCustomShellTree::FolderTarget(TPoint point) {
  for (int pass = 0; pass < 2; ++pass) {
    TTreeNode* node = GetNodeAt(point.X, point.Y);
    if (node != FDropNode) {
      if (FDropNode) FDropNode->SetDropTarget(false);
      FDropNode = node;
      if (node) node->SetDropTarget(true);
      FHoverTick = node && !node->Expanded() && node->HasChildren() ? TickCount() : 0;
    } else if (node && FHoverTick && TickCount() - FHoverTick > HoverExpandMs) {
      node->Expand();
      FHoverTick = 0;
      // Expanding can scroll or shift the rows, so the node under the point is looked up once
      // more. The cleared timer keeps the second pass from expanding again.
      continue;
    }
    if (!node) return std::string();
    const TPidl& pidl = PidlOf(node);
    if (IsDesktopPidl(pidl)) return GetSpecialFolderPath(rsDesktopDirectory);
    const std::string path = PidlToPath(pidl);
    if (path.empty() || !ItemHasAttributes(pidl, SFGAO_FOLDER | SFGAO_FILESYSTEM)) return std::string();
    return path;
  }
  return std::string();
}

void TCustomShellTree::AutoScroll(TPoint point) {
  if (TickCount() - FScrollTick <= ScrollEveryMs) return;
  int32_t min, max, page, pos;
  // Scrolls only when the content is larger than the page. In a window 300 wide, X below 26 steps
  // left and X above 274 steps right.
  if (GetScrollInfo(false, min, max, page, pos) && max - min - page > 0) {
    if (point.X < ScrollMarginX) SetScrollPos(false, pos - 1);
    else if (point.X > ClientWidth() - ScrollMarginX) SetScrollPos(false, pos + 1);
  }
  if (GetScrollInfo(true, min, max, page, pos) && max - min - page > 0) {
    if (point.Y < ScrollMarginY) ScrollLines(-1);
    else if (point.Y > ClientHeight() - ScrollMarginY) ScrollLines(1);
  }
  FScrollTick = TickCount();
}

uint32_t TCustomShellTree::ChooseEffect(const TExternalDrop& d, const std::string& target) const {
  return ShellDropEffect(d, target);
}

uint32_t TCustomShellTree::DropEnter(const TExternalDrop& d) {
  // Starting the clock here holds back the first scroll step, so a drag that just crosses the
  // border doesn't move the view.
  FScrollTick = TickCount();
  FLeftDrag = (d.KeyState & ssLeft) != 0;
  FHoverTick = 0;
  return ChooseEffect(d, FolderTarget(d.Point));
}

uint32_t TCustomShellTree::DropOver(const TExternalDrop& d) {
  AutoScroll(d.Point);
  return ChooseEffect(d, FolderTarget(d.Point));
}

void TCustomShellTree::DropLeave() {
  if (FDropNode) FDropNode->SetDropTarget(false);
  FDropNode = nullptr;
  FHoverTick = 0;
}

uint32_t TCustomShellTree::DropFiles(const TExternalDrop& d) {
  // Stops a long hover from expanding the node at the moment of the drop, which could put another
  // row under the point.
  FHoverTick = 0;
  const std::string target = FolderTarget(d.Point);
  const uint32_t effect = ChooseEffect(d, target);
  DropLeave();
  PostShellDrop(this, d, target, effect);
  return effect;
}

// ---- drag source ------------------------------------------------------------

void TCustomShellTree::StartShellDrag(TTreeNode* node) {
  if (!node) return;
  // A copy, because the tree can change while the drag runs and node may be gone afterwards. From
  // then on the node is found again by this list and used only if it matches exactly.
  const TPidl pidl = PidlOf(node);
  const std::string path = PidlToPath(pidl);
  if (path.empty()) return;
  uint32_t allowed = DROPEFFECT_COPY | DROPEFFECT_LINK;
  if (ItemHasAttributes(pidl, SFGAO_CANMOVE)) allowed |= DROPEFFECT_MOVE;
  node->SetDropTarget(true);
  const uint32_t done = RunShellDrag(this, WriteFileUris({path}, false), allowed);
  if (TTreeNode* still = FindNode(pidl, false); still && PidlOf(still) == pidl) {
    still->SetDropTarget(false);
    if (done == DROPEFFECT_MOVE && still->Parent()) RefreshFrom(still->Parent(), false);
  }
}

}  // namespace VCL_ShellTree

uint32_t ShellDropEffect(const TExternalDrop& d, const std::string& target) {
  if (target.empty()) return DROPEFFECT_NONE;
  const TFileUris uris = ReadFileUris(d.Data);
  if (uris.Paths.empty()) return DROPEFFECT_NONE;
  for (const std::string& p : uris.Paths)
    if (IsDirectory(p) && IsSameOrBelow(p, target)) return DROPEFFECT_NONE;
  uint32_t wanted;
  // A key is a firm choice: if the source doesn't offer that effect, the result is none. Only the
  // choice without keys falls back to the other effect, so a source offering just copy gets a copy
  // even on the same file system.
  if (d.KeyState & ssCtrl) {
    wanted = DROPEFFECT_COPY;
  } else if (d.KeyState & ssShift) {
    wanted = DROPEFFECT_MOVE;
  } else {
    struct stat a, b;
    // Judged by the first path alone. lstat looks at a link itself, not at what it points to; if
    // either call fails, the answer is a copy.
    const bool sameFs = lstat(uris.Paths.front().c_str(), &a) == 0 && stat(target.c_str(), &b) == 0 &&
                        a.st_dev == b.st_dev;
    wanted = sameFs ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    if (!(d.Offered & wanted)) wanted = wanted == DROPEFFECT_MOVE ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  }
  return (d.Offered & wanted) ? wanted : DROPEFFECT_NONE;
}

void PostShellDrop(TControl* owner, const TExternalDrop& d, const std::string& target, uint32_t effect) {
  if (effect == DROPEFFECT_NONE || target.empty()) return;
  // Paths are read now and captured by value, so the posted call doesn't depend on the drop's
  // data. Any effect other than a move runs as a copy.
  const std::vector<std::string> paths = ReadFileUris(d.Data).Paths;
  const bool move = effect == DROPEFFECT_MOVE;
  Application.PostCall(owner, [owner, paths, target, move] {
    TransferFiles(paths, target, move, owner->ParentForm() ? static_cast<TControl*>(owner->ParentForm()) : owner);
  });
}
