/*
 * Shows folders as a tree in which each node is tied to an item list held in FPidls. The root's
 * name is resolved to such a list, one top node is built from it, and child folders are read when
 * a node is first expanded. A selection change is added to the history, once that is started, and
 * then refreshes the attached ShellList. While a TBusySection is open, rebuilds and refreshes
 * asked for through Rebuild and RefreshFrom are queued; the outermost section runs them as it
 * closes. Keys, the context menu and in-place editing end in verbs, renames or new folders, after
 * which the affected nodes are brought up to date.
 */
#include "photos/shell_tree.h"

#include "photos/shell_list.h"

#include <sys/stat.h>

#include <QCollator>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "foundation/file_helpers.h"
#include "foundation/language_texts.h"
#include "platform/application.h"
#include "platform/message_box.h"
#include "platform/resources.h"

namespace {

constexpr int txtNewFolder = 713, txtError = 533;

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool SameText(const std::string& a, const std::string& b) {
  // The size test must come first: std::equal reads as many characters of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which bytes above 127 become where char is
           // signed.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsVirtual(const TPidl& pidl) { return PidlToPath(pidl).empty(); }

bool PathExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link also counts as existing. NewFolder relies on
  // this to pass over a name that mkdir would refuse.
  return lstat(path.c_str(), &st) == 0;
}

// Whether the last four characters of a path name an archive folder.
bool IsArchivePath(const std::string& path) {
  // "/a/b.zip" gives the tail ".zip", upper-cased to ".ZIP", which matches.
  std::string tail = path.size() > 4 ? path.substr(path.size() - 4) : path;
  if (path.size() > 4)
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail.find(".CAB") != std::string::npos || tail.find(".ZIP") != std::string::npos;
}

QCollator& Collator() {
  // Built once, on first use. Numeric mode puts "Trip 2" before "Trip 10"; names that differ only
  // in letter case compare as equal, so Compare needs its own tie-break.
  static QCollator c = [] {
    QCollator k;
    k.setNumericMode(true);
    k.setCaseSensitivity(Qt::CaseInsensitive);
    return k;
  }();
  return c;
}

// Shows the hourglass for the length of a scope and puts the former cursor back on every way out.
// Nested sections work because each restores what it found.
class TCursorSection {
public:
  TCursorSection() : FOld(Screen.Cursor()) { Screen.SetCursor(crHourGlass); }
  ~TCursorSection() { Screen.SetCursor(FOld); }
private:
  TCursor FOld;
};

}  // namespace

// Packs the modification time as a DOS date (upper half) and time (lower half), so that later
// times are larger numbers. 15 March 2024, 14:30:20 gives date 0x586F and time 0x73CA, together
// 0x586F73CA. The result is 0 when the time cannot be read or does not fit.
uint32_t FolderDosTime(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  struct tm t;
  if (!localtime_r(&st.st_mtime, &t)) return 0;
  const int year = t.tm_year + 1900;
  // The year has seven bits, counted from 1980: 1980 + 127 = 2107.
  if (year < 1980 || year > 2107) return 0;
  const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  // Seconds have five bits and are stored halved, so two times within the same two-second step
  // come out equal.
  const uint32_t time = static_cast<uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  return (date << 16) | time;
}

namespace VCL_ShellTree {

TCustomShellTree::TBusySection::TBusySection(TCustomShellTree* tree) : FTree(tree) { ++FTree->FBusy; }

TCustomShellTree::TBusySection::~TBusySection() {
  // An inner section only lowers the count; the outermost one does the work below. A tree being
  // destroyed runs nothing more.
  if (--FTree->FBusy > 0 || FTree->Destroying()) return;
  FTree->SyncWatches();
  // Work may open a section of its own, whose end then drains the rest of the queue; the condition
  // is therefore tested afresh on each round.
  while (!FTree->FDeferred.empty() && FTree->FBusy == 0) {
    // Taken out of the queue before it runs, because the work itself may add to or empty
    // FDeferred.
    auto work = std::move(FTree->FDeferred.front());
    FTree->FDeferred.erase(FTree->FDeferred.begin());
    work();
  }
}

void TCustomShellTree::Defer(std::function<void()> work) { FDeferred.push_back(std::move(work)); }

TCustomShellTree::TCustomShellTree(TComponent* AOwner) : TTreeView(AOwner) {
  // Holds back the Change that follows a selection; SelectNodeNow sets the delay to 0 for its own
  // selections.
  SetChangeDelay(500);
  RightClickSelect = true;
  InitLinks();
  ApplyImages();
  Rebuild();
}

TCustomShellTree::~TCustomShellTree() {
  BeginDestroy();
  if (ShellList) ShellList->SetShellTree(nullptr);
  DoneLinks();
  FDeferred.clear();
  // Never lowered again: a rebuild or refresh asked for while the nodes go is queued and dropped
  // with the object.
  ++FBusy;
  // Done here because virtual calls made from the base destructor would no longer reach this
  // class's Delete, and FPidls would be gone by then.
  Clear();
}

const std::vector<THistoryItem>& TCustomShellTree::History() const {
  // Lets callers hold a valid reference even before StartHistory has created the list.
  static const std::vector<THistoryItem> none;
  return FHistory ? *FHistory : none;
}

// A node without an entry counts as the desktop. The result refers into FPidls, so a method that
// may delete the node or replace its list should copy it first.
const TPidl& TCustomShellTree::PidlOf(const TTreeNode* node) const {
  auto it = FPidls.find(node);
  return it == FPidls.end() ? DesktopPidl() : it->second;
}

void TCustomShellTree::SetPidl(TTreeNode* node, const TPidl& pidl) { FPidls[node] = pidl; }

void TCustomShellTree::Delete(TTreeNode* node) {
  if (node == FDropNode) FDropNode = nullptr;
  TTreeView::Delete(node);
  // A stale entry would be found again if a later node were allocated at the same address. It goes
  // after the base call so that the list can still be asked for during it.
  FPidls.erase(node);
}

// ---- roots -------------------------------------------------------------

void TCustomShellTree::SetRoot(const TRoot& value) {
  if (SameText(value, FRoot)) return;
  // Kept for RebuildNow, which goes back to this name if the new one cannot be resolved.
  FPreviousRoot = FRoot;
  FRoot = value;
  Rebuild();
}

void TCustomShellTree::Rebuild() {
  if (FBusy > 0) {
    // Code inside the open section may still hold node pointers that a rebuild would destroy.
    // Until the queue runs, FRoot has the new name while the old tree stays.
    Defer([this] {
      // This runs from the destructor of a TBusySection, which no exception may leave.
      try {
        RebuildNow();
      } catch (const EShellError&) {
        // The root went back to the previous one; that tree stays.
      }
    });
    return;
  }
  RebuildNow();
}

void TCustomShellTree::RebuildNow() {
  TPidl pidl;
  TRootSpecial special;
  try {
    // Resolved before any node is touched, so a failure leaves the old tree whole. A special
    // folder's name takes precedence over a path.
    pidl = RootSpecialFromName(FRoot, special) ? GetSpecialFolderPidl(special) : PathToPidl(FRoot);
  } catch (const EShellError&) {
    FRoot = FPreviousRoot;
    throw;
  }
  TBusySection busy(this);
  BeginUpdate();
  Clear();
  SetShowRoot(!IsDesktopPidl(pidl));
  TTreeNode* top = AddNode(nullptr, pidl);
  top->Expand();
  EndUpdate();
  // The busy section is still open, so a rebuild or refresh that a selection handler asks for
  // waits until the new tree is complete.
  SelectNodeNow(top);
}

// ---- nodes -------------------------------------------------------------

TTreeNode* TCustomShellTree::AddNode(TTreeNode* parent, const TPidl& pidl, bool first) {
  TTreeNode* node = first ? AddChildFirst(parent, GetDisplayName(pidl)) : AddChild(parent, GetDisplayName(pidl));
  // Must precede FillNode, which reads the list through PidlOf and would otherwise get the
  // desktop's.
  SetPidl(node, pidl);
  FillNode(node);
  return node;
}

void TCustomShellTree::FillNode(TTreeNode* node) {
  const TPidl& pidl = PidlOf(node);
  const uint32_t a = GetItemAttributes(pidl, SFGAO_HASSUBFOLDER | SFGAO_SHARE);
  if (FImageStyle == 0) {
    node->SetImageIndex(GetIconIndex(pidl, false));
    node->SetSelectedIndex(GetIconIndex(pidl, true));
  } else {
    node->SetImageIndex(0);
    node->SetSelectedIndex(0);
  }
  node->SetText(GetDisplayName(pidl));
  // This only announces children; CanExpand reads them when the node is opened.
  node->SetHasChildren((a & SFGAO_HASSUBFOLDER) != 0);
  node->SetOverlayIndex((a & SFGAO_SHARE) ? 0 : -1);
  node->SetCut(IsClipboardMarked(node));
}

bool TCustomShellTree::CanExpand(TTreeNode* node) {
  if (!TTreeView::CanExpand(node)) return false;
  // Announced children with a count of 0 mean that the folder has not been read yet. Once nodes
  // exist, expanding again does not read the disk.
  if (node->HasChildren() && node->Count() == 0) {
    if (!PopulateNode(node)) return false;  // keeps the button: the user may try again
    // PopulateNode leaves out some folders that the attribute may have counted, so the
    // announcement is corrected to what was really added.
    node->SetHasChildren(node->Count() > 0);
    // With a section open this is left to its destructor, which syncs once for everything done
    // inside.
    if (FBusy == 0) SyncWatches();
  }
  return true;
}

// False means that the folder could not be listed; an empty folder is a success.
bool TCustomShellTree::PopulateNode(TTreeNode* node) {
  TCursorSection cursor;
  const TPidl pidl = PidlOf(node);
  auto folder = GetShellFolder(pidl, false);
  if (!folder) return false;
  const auto items = folder->EnumFolders();
  if (!items) return false;
  BeginUpdate();
  for (const std::string& item : *items) {
    const TPidl child = PidlConcat(pidl, TPidl{{item}});
    const uint32_t a = GetItemAttributes(child, SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_REMOVABLE);
    if (a & SFGAO_REMOVABLE) continue;
    if (!(a & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR))) continue;
    if (IsArchivePath(PidlToPath(child))) continue;
    AddNode(node, child);
  }
  SortChildren(node);
  EndUpdate();
  return true;
}

void TCustomShellTree::SortChildren(TTreeNode* node) {
  if (opSortStyle == ssAlpha) {
    node->AlphaSort();
    return;
  }
  std::unordered_map<const TTreeNode*, uint32_t> times;
  // Read once before sorting, which spares a disk access per comparison and keeps the order
  // consistent if a folder changes meanwhile.
  for (int i = 0; i < node->Count(); ++i) times[node->Item(i)] = FolderDosTime(PidlToPath(PidlOf(node->Item(i))));
  node->CustomSort([&](TTreeNode* a, TTreeNode* b) {
    const uint32_t ta = times[a], tb = times[b];
    // Oldest first, with unreadable times (0) at the front. Compared rather than subtracted, as an
    // unsigned difference would wrap.
    return ta < tb ? -1 : (ta > tb ? 1 : 0);
  });
}

int TCustomShellTree::Compare(TTreeNode* node1, TTreeNode* node2) {
  const TPidl& a = PidlOf(node1);
  const TPidl& b = PidlOf(node2);
  const bool va = IsVirtual(a), vb = IsVirtual(b);
  // Virtual items come before real folders, whatever their names.
  if (va != vb) return va ? -1 : 1;
  const std::string na = GetDisplayName(a), nb = GetDisplayName(b);
  const int c = Collator().compare(QString::fromUtf8(na.data(), static_cast<int>(na.size())),
                                   QString::fromUtf8(nb.data(), static_cast<int>(nb.size())));
  if (c != 0) return c;
  // Names equal to the collator, such as "Trip" and "trip", are ordered by their bytes, so "Trip"
  // comes first each time.
  const std::string la = a.Items.empty() ? std::string() : a.Items.back();
  const std::string lb = b.Items.empty() ? std::string() : b.Items.back();
  return la.compare(lb);
}

// ---- selection and history ----------------------------------------------

void TCustomShellTree::Change(TTreeNode* node) {
  TTreeView::Change(node);
  if (node) AddToHistory(node);
  if (ShellList) ShellList->Refresh();
}

void TCustomShellTree::AddToHistory(TTreeNode* node) {
  if (!FHistory) return;
  const TPidl& pidl = PidlOf(node);
  // Only the newest entry is compared: selecting A twice adds one entry, but A, B, A adds three.
  if (!FHistory->empty() && SameText(FHistory->back().Root, FRoot) && FHistory->back().Pidl == pidl) return;
  FHistory->push_back(THistoryItem{FRoot, pidl});
  DoHistory();
}

void TCustomShellTree::DoHistory() {
  if (OnHistory) OnHistory(this);
}

void TCustomShellTree::StartHistory() {
  if (FHistory) return;
  // Must exist before AddToHistory, which does nothing without it. The current selection becomes
  // the first entry.
  FHistory.emplace();
  if (TTreeNode* node = Selected()) AddToHistory(node);
}

std::string TCustomShellTree::GetSelectedPath() const {
  TTreeNode* node = Selected();
  return node ? GetParsingName(PidlOf(node)) : std::string();
}

void TCustomShellTree::SelectNodeNow(TTreeNode* node) {
  const int delay = ChangeDelay();
  SetChangeDelay(0);
  SetSelected(node);
  SetChangeDelay(delay);
}

// Walks down from the top node, one item at a time, and returns the deepest match, which may be
// just an ancestor of pidl. Under an empty root, {A, B, C} is sought as {A}, {A, B}, {A, B, C}; if
// {A, B} is missing, the node of {A} is returned. Null means an empty tree. Without expand, only
// nodes already loaded are found.
TTreeNode* TCustomShellTree::FindNode(const TPidl& pidl, bool expand) {
  TTreeNode* node = TopCount() > 0 ? TopItem(0) : nullptr;
  if (!node) return nullptr;
  const size_t rootCount = PidlOf(node).Items.size();
  if (PidlOf(node) == pidl) return node;
  for (size_t n = rootCount + 1; n <= pidl.Items.size(); ++n) {
    const TPidl prefix = PidlCut(pidl, static_cast<int>(n));
    if (expand) node->Expand();
    TTreeNode* next = nullptr;
    for (int i = 0; i < node->Count() && !next; ++i)
      if (PidlOf(node->Item(i)) == prefix) next = node->Item(i);
    if (!next) break;
    node = next;
  }
  return node;
}

void TCustomShellTree::SelectPidl(const TPidl& pidl) {
  TTreeNode* node = FindNode(pidl, true);
  if (!node) return;
  SelectNodeNow(node);
  node->MakeVisible();
}

void TCustomShellTree::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Delivered before the base class handles the click, so that the earlier selection's Change does
  // not get lost behind a new one.
  if (ChangePending() && !CheckBoxes()) DeliverPendingChange();
  TTreeView::MouseDown(Button, Shift, X, Y);
}

// ---- editing -----------------------------------------------------------

bool TCustomShellTree::CanEdit(TTreeNode* node) {
  const TPidl& pidl = PidlOf(node);
  if (IsDesktopPidl(pidl) || !ItemHasAttributes(pidl, SFGAO_CANRENAME)) return false;
  return TTreeView::CanEdit(node);
}

void TCustomShellTree::EditNodeName(TTreeNode* node) {
  if (node) node->EditText();
}

void TCustomShellTree::Edit(TTreeNode* node, std::string& S) {
  // A refused name leaves disk and node as they were. A slash would point to another folder, and a
  // zero byte would cut the path short.
  if (S.empty() || S == "." || S == ".." || S.find('/') != std::string::npos || S.find('\0') != std::string::npos)
    return;
  const TPidl old = PidlOf(node);
  const std::string oldPath = PidlToPath(old);
  if (oldPath.empty() || !ItemHasAttributes(old, SFGAO_CANRENAME)) return;
  const TPidl renamed = PidlConcat(PidlDropLast(old), TPidl{{S}});
  const std::string newPath = PidlToPath(renamed);
  if (newPath == oldPath) return;
  TBusySection busy(this);
  if (!RenameFileTo(oldPath, newPath)) return;
  // The new list must be in place before RefreshNode, which derives the lists of all loaded
  // children from it.
  SetPidl(node, renamed);
  node->SetText(S);
  SelectNodeNow(node);
  RefreshNode(node, false);
  if (node->Parent()) node->Parent()->AlphaSort();
  node->MakeVisible();
  DoRenamed(node);
}

void TCustomShellTree::DoRenamed(TTreeNode* node) {
  if (OnRenamed) OnRenamed(this, node);
}

// ---- check boxes and images ------------------------------------------------

void TCustomShellTree::SetopCheckBoxes(bool on) { SetCheckBoxes(on); }

bool TCustomShellTree::CheckClicked(TTreeNode* node, bool checked) {
  bool canCheck = true;
  if (OnCheckChanging) OnCheckChanging(this, node, canCheck);
  if (!canCheck) return false;
  // Reaches loaded descendants only; folders not read yet have no nodes to check. The clicked
  // node's own box is not set here.
  std::function<void(TTreeNode*)> down = [&](TTreeNode* n) {
    for (int i = 0; i < n->Count(); ++i) {
      n->Item(i)->SetChecked(checked);
      down(n->Item(i));
    }
  };
  down(node);
  if (OnCheckChanged) OnCheckChanged(this, node, checked);
  return true;
}

void TCustomShellTree::SetFolderImages(int style) {
  FImageStyle = style == 1 ? 1 : 0;
  ApplyImages();
  // The image indexes in the nodes depend on the style, so each node is filled again.
  for (TTreeNode* n : AllNodes()) FillNode(n);
}

void TCustomShellTree::ApplyImages() {
  ClearImages();
  if (FImageStyle == 1) {
    TResourcePicture pic;
    if (LoadResourcePicture(RT_BITMAP, "STFolderImage", pic)) {
      TPixelView v;
      v.Bits = pic.Pixels.data();
      v.Width = pic.Width;
      v.Height = pic.Height;
      // Four bytes per pixel: a width of 16 gives rows of 64 bytes.
      v.Stride = pic.Width * 4;
      v.Format = TPixelViewFormat::pvBGRA32;
      v.RowOrder = TPixelRowOrder::roTopDown;
      AddImage(v);
    } else {
      // Keeps an image at index 0, the one FillNode gives every node in this style.
      AddThemeImage("folder", "folder");
    }
    return;
  }
  // The order must stay that of the list, since GetIconIndex returns positions in it.
  for (const TSystemIcon& icon : GetSystemImageList()) AddThemeImage(icon.ThemeName, icon.Fallback);
}

// ---- keys, menu and verbs -------------------------------------------------

void TCustomShellTree::WidenToDesktop(TPidl select) {
  // The list is passed by value because the rebuild deletes the nodes, and with them the FPidls
  // entry a reference would point to.
  SetRoot("rsDesktop");
  SelectPidl(select);
}

void TCustomShellTree::KeyDown(uint16_t& Key, TShiftState Shift) {
  TTreeView::KeyDown(Key, Shift);
  // The base class may have used up the key, and while a name is edited the keys belong to the
  // editor.
  if (Key == 0 || IsEditing()) return;
  TTreeNode* sel = Selected();
  TTreeNode* top = TopCount() > 0 ? TopItem(0) : nullptr;
  const bool ctrl = (Shift & ssCtrl) != 0;
  switch (Key) {
    case VK_BACK:
      // Plain Backspace widens the root only from the top node and selects the old root; with Ctrl
      // it works from any node and keeps that node's folder selected.
      if (!ctrl) {
        if (sel && sel == top && !IsDesktopPidl(PidlOf(top))) WidenToDesktop(PidlOf(top));
      } else if (sel && top && !IsDesktopPidl(PidlOf(top))) {
        WidenToDesktop(PidlOf(sel));
      }
      Key = 0;
      break;
    case VK_INSERT:
      NewFolder(sel);
      Key = 0;
      break;
    case VK_DELETE:
      InvokeVerbOnSelected("delete");
      Key = 0;
      break;
    case VK_F1 + 1:  // F2
      EditNodeName(sel);
      Key = 0;
      break;
    case VK_F1 + 4:  // F5
      // F5 refreshes from the top, Ctrl+F5 from the selected node; Alt makes it deep.
      RefreshFrom(ctrl ? sel : top, (Shift & ssAlt) != 0);
      Key = 0;
      break;
    case 'C':
    case 'X':
    case 'V':
      if (ctrl) {
        InvokeVerbOnSelected(Key == 'C' ? "copy" : Key == 'X' ? "cut" : "paste");
        Key = 0;
      }
      break;
    default:
      break;
  }
}

void TCustomShellTree::KeyPress(char16_t& Key) {
  if (Key == 127) {  // Ctrl+Backspace
    // KeyDown has already acted on this key; the character it also produces must not count as
    // typing.
    Key = 0;
    return;
  }
  TTreeView::KeyPress(Key);
}

void TCustomShellTree::DoContextPopup(TPoint mousePos, bool& handled) {
  if (!AutoContext) {
    TTreeView::DoContextPopup(mousePos, handled);
    return;
  }
  // Set before the early returns, so the click counts as handled even when no menu is shown.
  handled = true;
  TTreeNode* node = Selected();
  if (!node) return;
  const TPidl pidl = PidlOf(node);
  auto menu = GetItemContextMenu(pidl);
  if (!menu) return;
  const int offset = ShowShellContextMenu(this, *menu, FullContextMenu, CanEdit(node), mousePos);
  if (offset < 0) return;
  const std::string verb = GetVerbName(*menu, offset);
  // These two need the tree's own nodes and editor, so they do not go through InvokeVerb.
  if (SameText(verb, "rename")) EditNodeName(node);
  else if (SameText(verb, "newfolder")) NewFolder(node);
  else RunVerb(node, pidl, verb);
}

void TCustomShellTree::InvokeVerbOnSelected(const std::string& verb) {
  TTreeNode* node = Selected();
  if (!node) return;
  TPidl target = PidlOf(node);
  // The desktop has no item menu, so RunVerb would do nothing; the paste goes to the Desktop
  // folder instead.
  if (IsDesktopPidl(target) && SameText(verb, "paste")) {
    try {
      target = GetSpecialFolderPidl(rsDesktopDirectory);
    } catch (const EShellError&) {
      return;
    }
  }
  RunVerb(node, target, verb);
}

void TCustomShellTree::RunVerb(TTreeNode* node, const TPidl& target, const std::string& verb) {
  auto menu = GetItemContextMenu(target);
  if (!menu) return;
  TControl* window = ParentForm() ? static_cast<TControl*>(ParentForm()) : this;
  const TPidl pidl = PidlOf(node);
  if (!InvokeVerb(window, *menu, verb)) return;
  // What the verb changed shows at once (the watcher follows other changes).
  if (SameText(verb, "delete")) {
    // The parent is refreshed because RefreshNode removes those children whose folders are gone.
    RefreshFrom(node->Parent() ? node->Parent() : node, false);
  } else if (SameText(verb, "paste")) {
    // The target may differ from the node's own folder, as when pasting on the desktop. FindNode
    // can return a mere ancestor, hence the comparison.
    TTreeNode* shown = FindNode(target, false);
    RefreshFrom(shown && PidlOf(shown) == target ? shown : node, false);
  }
}

void TCustomShellTree::NewFolder(TTreeNode* node) {
  if (!node || !IsFileSystemFolder(PidlOf(node))) {
    Application.Beep();
    return;
  }
  TBusySection busy(this);
  const TPidl pidl = PidlOf(node);
  const std::string folder = PidlToPath(pidl);
  // "/" is replaced by an empty string, or the path would begin with two slashes.
  const std::string base = (folder == "/" ? std::string() : folder) + "/" + Trimmed(LangTextUtf8(txtNewFolder));
  std::string path;
  for (unsigned n = 1;; ++n) {
    path = base + " (" + std::to_string(n) + ")";
    if (!PathExists(path)) break;
  }
  // Must come before mkdir: children read afterwards would already include the new folder, and
  // AddNode below would show it twice.
  node->Expand();
  if (mkdir(path.c_str(), 0777) != 0) {
    MessageBox(this, std::strerror(errno), Trimmed(LangTextUtf8(txtError)), MB_OK | MB_ICONERROR);
    return;
  }
  // Other nodes showing the same folder learn of it too.
  for (TTreeNode* other : AllNodes())
    if (other != node && PidlToPath(PidlOf(other)) == folder) RefreshNode(other, false);
  const std::string leaf = path.substr(path.find_last_of('/') + 1);
  TTreeNode* child = AddNode(node, PidlConcat(pidl, TPidl{{leaf}}), true);
  // A folder that was empty had no children announced, so the first Expand could not open it; this
  // one can.
  node->SetHasChildren(true);
  node->Expand();
  EditNodeName(child);
}

// ---- refreshing ------------------------------------------------------------

void TCustomShellTree::RefreshFrom(TTreeNode* node, bool deep) {
  if (!node) return;
  if (FBusy > 0) {
    // The queue keeps the list, not the node, which may be deleted by then.
    const TPidl pidl = PidlOf(node);
    Defer([this, pidl, deep] {
      if (TTreeNode* n = FindNode(pidl, false)) RefreshFrom(n, deep);
    });
    return;
  }
  TCursorSection cursor;
  // Climbs to the nearest ancestor that still exists and refreshes from there, which also drops
  // the vanished branch.
  TTreeNode* valid = node;
  while (valid && !IsValidFolderPidl(PidlOf(valid))) valid = valid->Parent();
  if (valid) {
    TBusySection busy(this);
    RefreshNode(valid, deep);
    return;
  }
  // Even the root is gone: the tree starts again from the desktop and selects the lost folder or
  // its nearest ancestor found. The list is copied because the rebuild deletes the node.
  const TPidl lost = PidlOf(node);
  FRoot = "rsDesktop";
  RebuildNow();
  SelectPidl(lost);
}

void TCustomShellTree::RefreshNode(TTreeNode* node, bool deep) {
  const TPidl pidl = PidlOf(node);
  // An expanded node, or in a shallow refresh any node with children, is merged with the disk, so
  // its nodes survive. A deep refresh instead empties a collapsed node, which is read anew when
  // next opened.
  if (node->Expanded() || (!deep && node->Count() > 0)) {
    std::vector<std::string> kept;
    std::vector<TTreeNode*> children;
    // Collected first, because deleting a child shifts the indexes of those after it.
    for (int i = 0; i < node->Count(); ++i) children.push_back(node->Item(i));
    for (TTreeNode* child : children) {
      // Built on the parent's current list, so after a rename the whole loaded branch moves to the
      // new path.
      const TPidl rebuilt = PidlConcat(pidl, PidlLast(PidlOf(child)));
      if (IsValidFolderPidl(rebuilt)) {
        SetPidl(child, rebuilt);
        RefreshNode(child, deep);
        kept.push_back(rebuilt.Items.empty() ? std::string() : rebuilt.Items.back());
      } else {
        // If the selection is the vanished child or lies below it, it moves to this node before
        // the child is deleted.
        for (TTreeNode* s = Selected(); s; s = s->Parent())
          if (s == child) {
            SelectNodeNow(node);
            break;
          }
        child->Delete();
      }
    }
    bool added = false;
    if (auto folder = GetShellFolder(pidl, false))
      if (auto items = folder->EnumFolders())
        for (const std::string& item : *items) {
          if (std::find(kept.begin(), kept.end(), item) != kept.end()) continue;
          const TPidl child = PidlConcat(pidl, TPidl{{item}});
          if (!ItemHasAttributes(child, SFGAO_FILESYSTEM) && !ItemHasAttributes(child, SFGAO_FILESYSANCESTOR))
            continue;
          AddNode(node, child);
          added = true;
        }
    // Without additions the present order is left alone.
    if (added) node->AlphaSort();
  } else if (deep) {
    node->DeleteChildren();
  }
  const uint32_t a = GetItemAttributes(pidl, SFGAO_HASSUBFOLDER | SFGAO_SHARE);
  // Loaded nodes keep the button even if the attribute reports no subfolders.
  node->SetHasChildren((a & SFGAO_HASSUBFOLDER) != 0 || node->Count() > 0);
  node->SetOverlayIndex((a & SFGAO_SHARE) ? 0 : -1);
}

}  // namespace VCL_ShellTree
