/*
 * Lists the files of one folder as a sortable, multi-column view and keeps it in step with the
 * disk, the clipboard and an optional folder tree. A folder arrives from the tree's selection or
 * from SetFolder, and List turns it into FItems; cells, tips, searches, verbs and drags read their
 * rows from there. A folder watcher and a clipboard handler trigger new listings, which carry
 * selection and focus over by path. FBusy is a nesting count that makes Refresh, SetFolder and
 * ClearFolder do nothing while rows are being rebuilt, sorted or renamed. Column kinds 0 to 3
 * (name, size, type, date) are fixed, whereas column positions shift when a column is hidden, so a
 * column's Tag holds its kind.
 */
#include "photos/shell_list.h"

#include <sys/stat.h>

#include <QCollator>
#include <QLocale>
#include <QMimeDatabase>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "controls/skin_pictures.h"
#include "foundation/date_time.h"
#include "foundation/file_helpers.h"
#include "foundation/language_texts.h"
#include "foundation/text_routines.h"
#include "photos/file_uris.h"
#include "photos/folder_listing.h"
#include "photos/name_text.h"
#include "photos/shell_tree.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/keys.h"
#include "platform/message_box.h"
#include "platform/trash.h"

using VCL_ShellTree::TCustomShellTree;

namespace {

QString Qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Negative, zero or positive, in the order of the default locale's collation. The collator is
// built once because the sort calls this for many pairs.
int CompareText(const std::string& a, const std::string& b) {
  static QCollator c = [] {
    QCollator k;
    k.setCaseSensitivity(Qt::CaseSensitive);
    return k;
  }();
  return c.compare(Qs(a), Qs(b));
}

// Folds A to Z only. Bytes of multi-byte UTF-8 characters fall outside that range and pass
// unchanged.
std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Uses lstat because stat would follow a link and report its target. A file that can't be
// examined, for instance one deleted since the folder was read, counts as a link too, so List
// leaves it out.
bool IsShortcutOrLink(const std::string& path, const std::string& name) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return true;
  return name.size() > 8 && LowerAscii(name.substr(name.size() - 8)) == ".desktop";
}

// The extension after the last '.', when no '/' or ':' follows it.
std::string ExtensionOf(const std::string& name) {
  size_t p = name.find_last_of(".:/");
  // "a.tar.gz" gives "gz"; "dir.x/file" gives an empty string, since the last separator found is
  // the slash.
  return p != std::string::npos && name[p] == '.' ? name.substr(p + 1) : std::string();
}

// A file of the shown folder: the folder's item list and the name.
TPidl FilePidl(const TPidl& folder, const std::string& name) {
  TPidl p = folder;
  p.Items.push_back(name);
  return p;
}

// The round trip through QString replaces invalid UTF-8 bytes with the replacement character, so
// the name can be drawn. The result may therefore differ from the name on disk; file operations
// must take the path from the item's Pidl.
std::string FileDisplayName(const std::string& name) { return Qs(name).toUtf8().toStdString(); }

std::string FileTypeName(const std::string& path) {
  static QMimeDatabase db;
  // MatchExtension decides by name alone, so listing a large folder doesn't open each file to
  // inspect its content.
  return db.mimeTypeForFile(Qs(path), QMimeDatabase::MatchExtension).comment().toStdString();
}

// Language texts: the column titles by kind, the open command's caption, the
// question before several files go to the trash, and the shared ones.
constexpr int txtColumnTitle = 725, txtOpenFile = 729, txtAskDeleteAll = 730, txtFailed = 724, txtError = 533,
              txtInfo = 304;

// Shows the wait cursor for the lifetime of the object. The destructor puts back the earlier
// cursor on every way out of the scope, including List's early return.
class THourGlass {
public:
  THourGlass() : FOld(Screen.Cursor()) { Screen.SetCursor(crHourGlass); }
  ~THourGlass() { Screen.SetCursor(FOld); }
private:
  TCursor FOld;
};

// Language text without its trailing spaces, so captions and the tip's "title: value" lines join
// up cleanly.
std::string TextOf(int n) {
  std::string s = LangTextUtf8(n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// ---- watcher ---------------------------------------------------------------

TFileNotifyThread::TFileNotifyThread(const std::string& path, std::function<void()> callback, bool)
    : FPath(path), FCallback(std::move(callback)), FWatcher(std::make_unique<TFolderWatcher>()) {
  // If the folder can't be watched, the object stays usable but ended: no event handler is set and
  // the callback is never called.
  if (!FWatcher->Watch(FPath)) {
    FEnded = true;
    return;
  }
  FWatcher->OnEvent = [this](const TFolderEvent& e) {
    if (FEnded) return;
    // The error_code overload keeps is_directory from throwing inside the event handler; a failed
    // check counts as a missing folder.
    std::error_code ec;
    if (e.Kind == feGone || !std::filesystem::is_directory(FPath, ec)) {
      // The folder went away: the watcher ends; the list keeps its rows.
      FEnded = true;
      return;
    }
    if (FCallback) FCallback();
  };
}

TFileNotifyThread::~TFileNotifyThread() { Stop(); }

void TFileNotifyThread::Stop() {
  // Set before unwatching, so that an event still delivered during or after UnwatchAll is dropped
  // by the check at the top of the handler.
  FEnded = true;
  if (FWatcher) FWatcher->UnwatchAll();
}

void TFileNotifyThread::ProcessPending() {
  if (FWatcher) FWatcher->ProcessPending();
}

// ---- list ------------------------------------------------------------------

TCustomShellList::TCustomShellList(TComponent* AOwner) : TListView(AOwner) {
  // Both arrows must be loaded before BuildColumns, which puts one of them on the sorted column's
  // header.
  LoadSkinBitmap("SORT_ARROW_1", FArrowUp);
  LoadSkinBitmap("SORT_ARROW_0", FArrowDown);
  BuildColumns();
  // The view asks by column position and CellText expects a kind. With the size column hidden,
  // position 1 has Tag 2 and yields the type.
  OnGetText = [this](int32_t row, int32_t col) {
    return col >= 0 && col < ColumnCount() ? CellText(row, Column(col).Tag) : std::string();
  };
  OnGetTip = [this](int32_t row) {
    // A top-most window keeps the view's own handling (no tip).
    const TForm* form = ParentForm();
    return form && form->FormStyle() == fsStayOnTop ? std::string() : TipText(row);
  };
  OnHeaderContext = [this](TPoint screen) { ShowColumnMenu(screen); };
  OnGetCut = [this](int32_t row) { return row >= 0 && row < Count() && FItems[static_cast<size_t>(row)].Cut; };
  OnFind = [this](const std::string& text, int32_t start, bool wrap) { return FindRow(text, start, wrap); };
  OnColumnClick = [this](int32_t col) {
    if (col >= 0 && col < ColumnCount()) SortBy(Column(col).Tag);
  };
  OnCanEdit = [this](int32_t row) { return CanEditRow(row); };
  // The selection is cleared while a name is edited; FEditWasSelected lets OnEditEnded select the
  // row again, but only if it was selected before.
  OnEditStarted = [this](int32_t row) {
    FEditWasSelected = Selected(row);
    ClearSelection();
  };
  OnEditEnded = [this](int32_t row) {
    if (FEditWasSelected) SetSelected(row, true);
  };
  OnEdited = [this](int32_t row, const std::string& text) { Rename(row, text); };
  FClipHandler = AddClipboardHandler([this] { ClipboardChanged(); });
  SetAcceptFileDrops(true);
  SetDragSource(true);
}

TCustomShellList::~TCustomShellList() {
  BeginDestroy();
  // The handler captures this object, so it has to be removed before the object goes. A negative
  // id means there is none to remove.
  if (FClipHandler >= 0) RemoveClipboardHandler(FClipHandler);
  StopWatcher();
  if (FTree && FTree->ShellList == this) FTree->ShellList = nullptr;
}

// Keeps the link between list and tree one to one. The list's former tree forgets it, and a list
// that was linked to the new tree loses its FTree, so neither side keeps a pointer to a partner
// that has moved on.
void TCustomShellList::SetShellTree(TCustomShellTree* tree) {
  if (FTree == tree) return;
  if (FTree && FTree->ShellList == this) FTree->ShellList = nullptr;
  FTree = tree;
  if (FTree) {
    if (FTree->ShellList && FTree->ShellList != this) FTree->ShellList->FTree = nullptr;
    FTree->ShellList = this;
  }
  Refresh();
}

void TCustomShellList::Refresh() {
  // Replacing the rows during an edit would move the editor's row from under it, and a call made
  // while FBusy is set would rebuild FItems inside another operation. Such requests are dropped,
  // not queued.
  if (FBusy > 0 || IsEditing()) return;
  if (!FTree || !FTree->Selected()) {
    ClearFolder();
    return;
  }
  SetFolder(FTree->PidlOf(FTree->Selected()));
}

void TCustomShellList::SetFolder(const TPidl& pidl) {
  if (FBusy > 0 || IsEditing()) return;
  List(&pidl);
}

void TCustomShellList::ClearFolder() {
  if (FBusy > 0 || IsEditing()) return;
  List(nullptr);
}

// Rebuilds the rows for a folder, or empties the list when given null. The order matters:
// selection and focus are saved as paths, the old rows go, the new ones are read and sorted, and
// only then are the paths matched to row numbers again.
void TCustomShellList::List(const TPidl* pidlIn) {
  ++FBusy;
  THourGlass hourGlass;
  const bool empty = pidlIn == nullptr;
  // Copied before anything else changes, because callers may pass FFolder itself, which is
  // reassigned below.
  TPidl pidl = empty ? TPidl{} : *pidlIn;
  if (!empty && IsDesktopPidl(pidl)) {
    try {
      pidl = GetSpecialFolderPidl(rsDesktopDirectory);
    } catch (const EShellError&) {
      pidl = TPidl{};  // no desktop folder: nothing to list
    }
  }
  // Relisting the same folder keeps selection, focus and watcher. Keeping the watcher also means
  // that its callback, which ends up here, doesn't destroy the object it is running in.
  const bool same = FHasFolder && !empty && pidl == FFolder;
  std::vector<std::string> keep;
  std::string focus;
  if (same) {
    // Paths rather than row numbers, since added or removed files shift the rows.
    for (int32_t r : SelectedRows()) keep.push_back(PidlToPath(FItems[static_cast<size_t>(r)].Pidl));
    if (ItemFocused() >= 0) focus = PidlToPath(FItems[static_cast<size_t>(ItemFocused())].Pidl);
  } else {
    StopWatcher();
  }
  ClearSelection();
  FItems.clear();
  if (empty) {
    FHasFolder = false;
    FFolder = TPidl{};
    SetItemCount(0);
    // This early exit must undo the increment itself. A count left above zero would make the list
    // ignore later folder changes.
    --FBusy;
    return;
  }
  FFolder = pidl;
  FHasFolder = true;
  std::string folder = PidlToPath(FFolder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  for (const TListedFile& f : ListFolder(folder, "*.*")) {
    const std::string path = folder + f.Name;
    if (IsShortcutOrLink(path, f.Name)) continue;
    // An empty filter admits every file. With a filter set, files without an extension are
    // dropped; entries are written without the dot, as "jpg".
    if (!ExtensionFilter.empty()) {
      std::string ext = ExtensionOf(f.Name);
      if (ext.empty() || std::none_of(ExtensionFilter.begin(), ExtensionFilter.end(),
                                      [&](const std::string& x) { return NameText::SameText(x, ext); }))
        continue;
    }
    TShellItem item;
    item.Pidl = FilePidl(FFolder, f.Name);
    item.ImageIndex = -1;
    item.Name = FileDisplayName(f.Name);
    item.Size = f.Size;
    item.TypeName = FileTypeName(path);
    TDateTime t = DosTimeToDateTime(f.DosTime);
    // A zero time is stored as -1, which CellText shows as a blank cell and an ascending date sort
    // puts first.
    item.Modified = t == 0 ? -1 : t;
    item.Cut = folder.substr(0, folder.size() - 1) == FClipParent &&
               std::binary_search(FClipItems.begin(), FClipItems.end(), path);
    FItems.push_back(std::move(item));
  }
  // Rows must be in their final order before the view learns the count and the saved paths are
  // turned back into row numbers.
  Sort();
  SetItemCount(Count());
  ClearSelection();
  if (same) {
    for (int32_t r = 0; r < Count(); ++r) {
      std::string p = PidlToPath(FItems[static_cast<size_t>(r)].Pidl);
      if (std::find(keep.begin(), keep.end(), p) != keep.end()) SetSelected(r, true);
      if (p == focus) {
        SetItemFocused(r);
        MakeVisible(r);
      }
    }
  }
  InvalidateRows();
  --FBusy;
  // A watcher kept from a relisting of the same folder goes on; after a change of folder a new one
  // is started.
  if (!FWatcher) StartWatcher();
}

void TCustomShellList::StartWatcher() {
  std::string path = PidlToPath(FFolder);
  if (path.empty()) return;
  // Without a linked tree the shown folder is listed again (Refresh would
  // empty the list).
  FWatcher = std::make_unique<TFileNotifyThread>(path, [this] { ListAgain(); }, false);
}

void TCustomShellList::ListAgain() {
  if (FTree) Refresh();
  else if (FHasFolder) SetFolder(FFolder);
}

void TCustomShellList::StopWatcher() {
  if (FWatcher) FWatcher->Stop();
  FWatcher.reset();
}

std::string TCustomShellList::SizeText(int64_t bytes) {
  // Zero or less gives 0, and 1 to 1023 bytes give 1, so a small file never appears empty. Larger
  // sizes round to the nearest KB, with halves going to the even number in the default rounding
  // mode: 1536 bytes (1.5) and 2560 bytes (2.5) both show 2.
  int64_t kb = bytes <= 0 ? 0 : bytes < 1024 ? 1 : static_cast<int64_t>(std::nearbyint(bytes / 1024.0));
  return QLocale::system().toString(static_cast<qlonglong>(kb)).toStdString() + " KB";
}

std::string TCustomShellList::CellText(int32_t row, int32_t column) const {
  if (row < 0 || row >= Count()) return std::string();
  const TShellItem& it = FItems[static_cast<size_t>(row)];
  switch (column) {
    case 0: return it.Name;
    case 1: return SizeText(it.Size);
    case 2: return it.TypeName;
    case 3: return it.Modified < 0 ? std::string() : DateTimeText("-", it.Modified);
    default: return std::string();
  }
}

void TCustomShellList::Sort() {
  const int32_t col = FSortColumn;
  const bool desc = FDescending;
  std::stable_sort(FItems.begin(), FItems.end(), [col, desc](const TShellItem& x, const TShellItem& y) {
    const TShellItem& a = desc ? y : x;
    const TShellItem& b = desc ? x : y;
    int c = 0;
    if (col == 1) c = a.Size < b.Size ? -1 : a.Size > b.Size ? 1 : 0;
    else if (col == 2) c = CompareText(a.TypeName, b.TypeName);
    else if (col == 3) c = a.Modified < b.Modified ? -1 : a.Modified > b.Modified ? 1 : 0;
    if (c == 0) c = CompareText(a.Name, b.Name);
    return c < 0;
  });
}

// A second click on the sorted column reverses the order; another column starts ascending, after
// the arrow is taken off the old header.
void TCustomShellList::SortBy(int32_t column) {
  if (column < 0 || column > 3) return;
  if (column == FSortColumn) {
    FDescending = !FDescending;
  } else {
    SetHeaderPicture(ColumnOfKind(FSortColumn), TPixelView{});
    FSortColumn = column;
    FDescending = false;
  }
  SetHeaderPicture(ColumnOfKind(FSortColumn), FDescending ? FArrowDown.View() : FArrowUp.View());
  ++FBusy;
  std::vector<std::string> keep;
  // Selection belongs to row numbers, so it is carried across the sort by path, as in List.
  for (int32_t r : SelectedRows()) keep.push_back(PidlToPath(FItems[static_cast<size_t>(r)].Pidl));
  ClearSelection();
  Sort();
  for (int32_t r = 0; r < Count(); ++r)
    if (std::find(keep.begin(), keep.end(), PidlToPath(FItems[static_cast<size_t>(r)].Pidl)) != keep.end())
      SetSelected(r, true);
  InvalidateRows();
  --FBusy;
}

// Finds the first row whose name begins with the text, ignoring case, or returns -1. Of 5 rows
// with start 3, a wrapping search visits 3, 4, 0, 1, 2 and a plain one only 3 and 4. The start row
// is itself tested, so a caller looking for the next match has to pass the row after the current
// one.
int32_t TCustomShellList::FindRow(const std::string& text, int32_t start, bool wrap) const {
  const int32_t n = Count();
  if (n == 0 || text.empty()) return -1;
  const std::string t = Qs(text).toLower().toStdString();
  start = std::clamp(start, 0, n - 1);
  const int32_t visits = wrap ? n : n - start;
  for (int32_t k = 0; k < visits; ++k) {
    int32_t r = (start + k) % n;
    std::string name = Qs(FItems[static_cast<size_t>(r)].Name).toLower().toStdString();
    if (name.compare(0, t.size(), t) == 0) return r;
  }
  return -1;
}

std::vector<std::string> TCustomShellList::SelectedPaths() const {
  std::vector<std::string> paths;
  for (int32_t r : SelectedRows()) paths.push_back(PidlToPath(FItems[static_cast<size_t>(r)].Pidl));
  return paths;
}

void TCustomShellList::OpenSelected() {
  // The desktop's opener gets the file's path; the current folder stays.
  for (int32_t r : SelectedRows()) ShellOpenItem(FItems[static_cast<size_t>(r)].Pidl);
}

void TCustomShellList::EditFocused() {
  int32_t r = ItemFocused();
  if (r >= 0) EditItem(r);
}

// Copy and cut only fill the clipboard and leave the rows alone. Deleting several files goes to
// DeleteAll for a single question; everything else, including deleting one file, runs through each
// item's own shell menu. Those paths end with a new listing, as the verb may have changed the
// folder.
void TCustomShellList::RunVerb(const std::string& verb) {
  if (SelCount() == 0) return;
  if (NameText::SameText(verb, "copy") || NameText::SameText(verb, "cut")) {
    SetClipboardData(WriteFileUris(SelectedPaths(), NameText::SameText(verb, "cut")));
    return;
  }
  TControl* window = ParentForm() ? static_cast<TControl*>(ParentForm()) : this;
  std::vector<TPidl> items;
  // The Pidls are copied out so that the loops below don't depend on FItems, which a relisting
  // replaces.
  for (int32_t r : SelectedRows()) items.push_back(FItems[static_cast<size_t>(r)].Pidl);
  if (items.size() > 1 && NameText::SameText(verb, "delete")) {
    DeleteAll(window, items);
    ListAgain();
    return;
  }
  for (const TPidl& p : items)
    if (auto menu = GetItemContextMenu(p)) InvokeVerb(window, *menu, verb);
  ListAgain();
}

// Several files go to the trash after one question.
void TCustomShellList::DeleteAll(TControl* window, const std::vector<TPidl>& items) {
  // All or nothing: one file that can't be deleted stops the whole request with a beep, before any
  // question or move.
  for (const TPidl& p : items)
    if (!ItemHasAttributes(p, SFGAO_CANDELETE)) {
      Application.Beep();
      return;
    }
  std::string question = TextOf(txtAskDeleteAll);
  if (const size_t at = question.find("%s"); at != std::string::npos)
    question.replace(at, 2, std::to_string(items.size()));
  if (MessageBox(window, question, TextOf(txtInfo), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // A failed file doesn't stop the rest; the failures are collected and reported together, one
  // path per line.
  std::string failures;
  for (const TPidl& p : items)
    if (!MoveToTrash(PidlToPath(p))) failures += "\n" + PidlToPath(p);
  if (!failures.empty()) MessageBox(window, LangTextUtf8(txtFailed) + failures, TextOf(txtError), MB_OK | MB_ICONERROR);
}

void TCustomShellList::Rename(int32_t row, const std::string& text) {
  // A slash would turn the new name into a path and move the file to another folder.
  if (row < 0 || row >= Count() || text.empty() || text.find('/') != std::string::npos) return;
  TShellItem& it = FItems[static_cast<size_t>(row)];
  const std::string from = PidlToPath(it.Pidl);
  const std::string to = FolderOfPath(from) + text;
  ++FBusy;
  // The watcher is off during the rename so that the list's own change doesn't cause a relisting.
  // The raised FBusy likewise keeps other calls from replacing FItems while the reference above
  // points into it. Only this row is updated; it keeps its place until the next sort or listing.
  StopWatcher();
  if (to != from && RenameFileTo(from, to)) {
    it.Pidl = FilePidl(FFolder, text);
    it.Name = FileDisplayName(text);
    it.TypeName = FileTypeName(to);
    InvalidateRow(row);
  }
  StartWatcher();
  --FBusy;
}

// Records which files the clipboard holds, for List to compare with its rows. One folder is
// tracked, that of the first path; paths from other folders are ignored.
void TCustomShellList::ClipboardChanged() {
  if (FBusy > 0) return;
  const std::string oldParent = FClipParent;
  FClipParent.clear();
  FClipItems.clear();
  const TFileUris uris = ReadFileUris(ClipboardData());
  if (!uris.Paths.empty()) {
    FClipParent = FolderOfPath(uris.Paths.front());
    // Removes the trailing slash to match the form of the shown path, but leaves the root "/"
    // whole.
    if (FClipParent.size() > 1 && FClipParent.back() == '/') FClipParent.pop_back();
    for (const std::string& p : uris.Paths) {
      std::string parent = FolderOfPath(p);
      if (parent.size() > 1 && parent.back() == '/') parent.pop_back();
      if (parent == FClipParent) FClipItems.push_back(p);
    }
    std::sort(FClipItems.begin(), FClipItems.end());
  }
  std::string shown = PidlToPath(FFolder);
  // The old parent counts too: when the clipboard moves on to another folder, the marks shown here
  // have to disappear.
  if (FHasFolder && !shown.empty() && (shown == oldParent || shown == FClipParent)) List(&FFolder);
}

void TCustomShellList::KeyDown(uint16_t& Key, TShiftState Shift) {
  // The base class sees the key first. While a name is being edited, the shortcuts below must not
  // act, or Delete would trash files instead of removing a character.
  TListView::KeyDown(Key, Shift);
  if (IsEditing()) return;
  const bool ctrl = Shift & ssCtrl;
  // Setting Key to 0 marks the key as handled. Alt+Enter is left out, so it doesn't open the
  // files.
  if (Key == VK_RETURN && !(Shift & ssAlt)) { OpenSelected(); Key = 0; }
  else if (Key == VK_DELETE) { RunVerb("delete"); Key = 0; }
  else if (Key == (VK_F1 + 1)) { EditFocused(); Key = 0; }
  else if (ctrl && Key == 'A') { SelectAll(); Key = 0; }
  else if (ctrl && Key == 'C') { RunVerb("copy"); Key = 0; }
  else if (ctrl && Key == 'X') { RunVerb("cut"); Key = 0; }
  else if (ctrl && Key == 'V') {
    // Pasting concerns a folder, not a file, so the tree's selected folder receives it; without a
    // tree the key is just consumed.
    if (FTree) FTree->InvokeVerbOnSelected("paste");
    Key = 0;
  } else if (FTree && (Key == VK_BACK || Key == VK_INSERT || Key == (VK_F1 + 4))) {
    FTree->KeyDown(Key, Shift);
    Key = 0;
  }
}

void TCustomShellList::KeyUp(uint16_t& Key, TShiftState Shift) {
  TListView::KeyUp(Key, Shift);
  if (FTree && (Key == VK_BACK || Key == VK_INSERT || Key == (VK_F1 + 4))) FTree->KeyUp(Key, Shift);
}

void TCustomShellList::DblClick() {
  // An assigned handler replaces opening the files; it isn't called in addition.
  if (OnDblClick) {
    OnDblClick(this);
    return;
  }
  // Alt+double click ("properties") has nothing to show here.
  OpenSelected();
}

bool TCustomShellList::CanEditRow(int32_t row) const {
  return row >= 0 && row < Count() && FBusy == 0 &&
         ItemHasAttributes(FItems[static_cast<size_t>(row)].Pidl, SFGAO_CANRENAME);
}

std::string TCustomShellList::TipText(int32_t row) const {
  if (row < 0 || row >= Count()) return std::string();
  std::string tip = FItems[static_cast<size_t>(row)].Name;
  // Runs from 2 down to 1 so that the type stands above the size. Titles are consecutive texts,
  // hence 725 + 2 = 727 for the type. The date follows last and is left out when unknown.
  for (int32_t kind = 2; kind >= 1; --kind) tip += "\n" + TextOf(txtColumnTitle + kind) + ": " + CellText(row, kind);
  const std::string date = CellText(row, 3);
  if (!date.empty()) tip += "\n" + TextOf(txtColumnTitle + 3) + ": " + date;
  return tip;
}

// ---- columns and their menu ----------------------------------------------------

bool TCustomShellList::ColumnShown(int32_t kind) const { return kind >= 0 && kind < 4 && FShown[kind]; }

// Position of a kind among the shown columns, or -1 while it is hidden.
int32_t TCustomShellList::ColumnOfKind(int32_t kind) const {
  for (int32_t i = 0; i < ColumnCount(); ++i)
    if (Column(i).Tag == kind) return i;
  return -1;
}

// Must run before BuildColumns, which recreates the columns from FWidths; otherwise widths set by
// dragging would be lost. A hidden column keeps its last width for when it returns.
void TCustomShellList::RememberWidths() {
  for (int32_t i = 0; i < ColumnCount(); ++i) FWidths[Column(i).Tag] = ColumnWidth(i);
}

void TCustomShellList::BuildColumns() {
  std::vector<TListColumn> cols;
  for (int32_t kind = 0; kind < 4; ++kind)
    if (FShown[kind]) cols.push_back(TListColumn{TextOf(txtColumnTitle + kind), FWidths[kind], kind == 1, kind});
  SetColumns(cols);
  SetHeaderPicture(ColumnOfKind(FSortColumn), FDescending ? FArrowDown.View() : FArrowUp.View());
}

std::vector<TMenuCommand> TCustomShellList::ColumnMenu() const {
  std::vector<TMenuCommand> menu;
  for (int32_t kind = 0; kind < 4; ++kind) {
    TMenuCommand c;
    // Commands start at 1 because 0 stands for no choice. Picking the size column returns 2, and
    // ShowColumnMenu subtracts 1 to get kind 1.
    c.Command = kind + 1;
    c.Caption = TextOf(txtColumnTitle + kind);
    c.Verb = "column" + std::to_string(kind);
    // The name column can't be hidden; ColumnMenuClick refuses kind 0 as well.
    c.Enabled = kind != 0;
    c.Checked = FShown[kind];
    menu.push_back(c);
  }
  return menu;
}

void TCustomShellList::ColumnMenuClick(int32_t kind) {
  if (kind <= 0 || kind > 3) return;
  RememberWidths();
  FShown[kind] = !FShown[kind];
  BuildColumns();
  InvalidateRows();
}

void TCustomShellList::ShowColumnMenu(TPoint screen) {
  const int32_t chosen = TrackPopupMenu(ColumnMenu(), screen, this);
  if (chosen > 0) ColumnMenuClick(chosen - 1);
}

// ---- item menu ---------------------------------------------------------------

std::unique_ptr<TShellContextMenu> TCustomShellList::SelectionMenu() const {
  if (SelCount() == 0) return nullptr;
  int32_t row = ItemFocused();
  if (!Selected(row)) row = SelectedRows().front();
  auto menu = GetItemContextMenu(FItems[static_cast<size_t>(row)].Pidl);
  if (!menu) return nullptr;
  // What applies to files, with the file's own open caption.
  auto& cmds = menu->Commands;
  cmds.erase(std::remove_if(cmds.begin(), cmds.end(),
                            [](const TMenuCommand& c) { return c.Verb == "paste" || c.Verb == "newfolder"; }),
             cmds.end());
  // Removing commands can leave separators doubled or at the end. Going backwards, an erase
  // doesn't shift the entries still to be visited: open, separator, separator, delete loses the
  // one at index 2. The loop stops at index 1, so cmds[i - 1] stays in range.
  for (size_t i = cmds.size(); i-- > 1;)
    if (cmds[i].IsSeparator() && (i + 1 == cmds.size() || cmds[i - 1].IsSeparator()))
      cmds.erase(cmds.begin() + static_cast<std::ptrdiff_t>(i));
  for (TMenuCommand& c : cmds)
    if (c.Verb == "open") c.Caption = TextOf(txtOpenFile);
  return menu;
}

void TCustomShellList::DoContextPopup(TPoint mousePos, bool& handled) {
  // With no folder shown, the request is marked handled so that no menu appears.
  if (!FHasFolder) {
    handled = true;
    return;
  }
  if (!AutoContext || SelCount() == 0) {
    TListView::DoContextPopup(mousePos, handled);
    return;
  }
  handled = true;
  auto menu = SelectionMenu();
  if (!menu) return;
  const int offset = ShowShellContextMenu(this, *menu, FullContextMenu, CanEditRow(ItemFocused()), mousePos);
  if (offset < 0) return;
  const std::string verb = GetVerbName(*menu, offset);
  // Verbs beginning with "open" take the list's own route. Though the menu came from one file,
  // OpenSelected and RunVerb act on the whole selection; only renaming is limited to the focused
  // row.
  if (LowerAscii(verb).rfind("open", 0) == 0) OpenSelected();
  else if (NameText::SameText(verb, "rename")) EditFocused();
  else RunVerb(verb);
}

// ---- drops and drags -------------------------------------------------------------

std::string TCustomShellList::DropTargetAt(TPoint point) {
  // A file takes no drops here (there are no drop handlers for files);
  // empty space stands for the shown folder.
  SetDropHighlight(-1);
  if (!FHasFolder || RowAt(point.X, point.Y) >= 0) return std::string();
  return PidlToPath(FFolder);
}

uint32_t TCustomShellList::DropEnter(const TExternalDrop& drop) {
  return ShellDropEffect(drop, DropTargetAt(drop.Point));
}

uint32_t TCustomShellList::DropOver(const TExternalDrop& drop) {
  return ShellDropEffect(drop, DropTargetAt(drop.Point));
}

void TCustomShellList::DropLeave() { SetDropHighlight(-1); }

uint32_t TCustomShellList::DropFiles(const TExternalDrop& drop) {
  // The target is worked out afresh from the drop point, not remembered from the last DropOver,
  // and the effect returned is the one passed on with the drop.
  const std::string target = DropTargetAt(drop.Point);
  const uint32_t effect = ShellDropEffect(drop, target);
  SetDropHighlight(-1);
  PostShellDrop(this, drop, target, effect);
  return effect;
}

void TCustomShellList::StartShellDrag() {
  const std::vector<int32_t> rows = SelectedRows();
  if (rows.empty() || !FHasFolder) return;
  std::vector<std::string> paths;
  uint32_t allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  for (int32_t r : rows) {
    const TPidl& p = FItems[static_cast<size_t>(r)].Pidl;
    paths.push_back(PidlToPath(p));
    // One file that can't be moved withdraws the move for the whole drag; copy and link stay on
    // offer.
    if (!ItemHasAttributes(p, SFGAO_CANMOVE)) allowed &= ~DROPEFFECT_MOVE;
  }
  // Only a move takes files out of the folder, so other results need no new listing.
  if (RunShellDrag(this, WriteFileUris(paths, false), allowed) == DROPEFFECT_MOVE) ListAgain();
}
