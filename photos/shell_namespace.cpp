/*
 * Lays a shell-like namespace over the Unix file tree. An item list starts at the desktop (the
 * empty list) and runs through Computer and a root or mount point down to plain folder names;
 * PathToPidl builds such lists and PidlToPath turns them back. Attributes, icons and folder
 * listings go through that path and ask the file system at each call. The mount table comes from a
 * replaceable provider kept under a lock, and it decides where a path is split into volume and
 * names. Opening an item ends in a replaceable opener or the desktop's own.
 */
#include "photos/shell_namespace.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMimeDatabase>
#include <QString>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "foundation/language_texts.h"
#include "platform/desktop_open.h"
#include "platform/special_folders.h"

namespace {

const char* const ComputerItem = "::computer";
constexpr int txtDesktop = 711, txtComputer = 712;

// Indexed by TRootSpecial, as is RootCsidls below, so the enum and both tables must keep the same
// order.
const char* const RootNames[RootSpecialCount] = {
    "rsDesktop", "rsInternet", "rsPrograms", "rsControls", "rsPrinters", "rsPersonal", "rsFavorites",
    "rsStartUp", "rsRecent", "rsSendTo", "rsBitBucket", "rsStartMenu", "rsDesktopDirectory", "rsDrives",
    "rsNetWork", "rsNetHood", "rsFonts", "rsTemplates", "rsCommonStartMenu", "rsCommonPrograms",
    "rsCommonStartUp", "rsCommonDesktopDirectory", "rsAppData", "rsPrintHood", "rsAltStartUp",
    "rsCommonAltStartUp", "rsCommonFavorites", "rsInternetCache", "rsCookies", "rsHistory"};
// The numbers have gaps (16 follows 11, and 28 is left out), so they cannot be computed from the
// index: rsDesktopDirectory is entry 12 and yields 16.
const int RootCsidls[RootSpecialCount] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 16, 17, 18,
                                          19, 20, 21, 22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34};

// Folds case byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values, which UTF-8 bytes can be where char is signed.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool IsVirtualItem(const std::string& item) { return item.size() >= 2 && item[0] == ':' && item[1] == ':'; }
bool IsAbsoluteItem(const std::string& item) { return !item.empty() && item[0] == '/'; }

// stat follows links, so a link to a folder counts as a folder; a path that is missing or cannot
// be reached counts as none.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// Expects no trailing slash. "/home/x" gives "/home", while "/home" and "/" both give "/", so
// climbing stops at the root.
std::string ParentPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  if (path == "/") return path;
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// path lies in folder (component-wise), or is it.
bool PathIsIn(const std::string& folder, const std::string& path) {
  // The root needs its own case: the test below wants a slash right after the folder's text, and
  // in "/home" that place holds an "h".
  if (folder == "/") return !path.empty() && path[0] == '/';
  // The slash after the prefix keeps "/media/ab" from counting as part of "/media/a".
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

// The mount table writes blanks and some other characters as a backslash and three octal digits:
// "My\040Disk" becomes "My Disk", since octal 40 is 32. A backslash without three octal digits
// after it is kept as it stands.
std::string DecodeMountField(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const std::string oct = s.substr(i + 1, 3);
      if (oct.size() == 3 && std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>(std::strtol(oct.c_str(), nullptr, 8));
        // Skips the digits; the loop's own step passes the backslash.
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool SysfsRemovable(const std::string& device) {
  if (device.compare(0, 5, "/dev/") != 0) return false;
  char real[PATH_MAX];
  // Device names may be links, such as those under /dev/disk or /dev/mapper, while sysfs knows the
  // kernel's name.
  const std::string dev = realpath(device.c_str(), real) ? std::string(real) : device;
  const std::string name = BaseName(dev);
  char sys[PATH_MAX];
  const std::string link = "/sys/class/block/" + name;
  if (!realpath(link.c_str(), sys)) return false;
  // A partition has no removable file of its own, so the disk above it is asked next: for sda1 the
  // resolved folder is .../sda/sda1, and its parent is sda. The first file that yields a number
  // decides.
  for (const std::string& f : {std::string(sys) + "/removable", ParentPath(sys) + "/removable"}) {
    std::ifstream in(f);
    int v = 0;
    if (in >> v) return v == 1;
  }
  return false;
}

// Reads the table anew at each call, so new mounts show up without a refresh. An unreadable table
// gives an empty list, and pseudo file systems are spared the sysfs lookup.
class TSystemMounts final : public TMountProvider {
public:
  std::vector<TMountEntry> Mounts() override {
    std::ifstream in("/proc/self/mounts");
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<TMountEntry> list = ParseMountTable(ss.str());
    for (TMountEntry& e : list)
      if (!IsPseudoFileSystem(e)) e.Removable = SysfsRemovable(e.Device);
    return list;
  }
};

std::mutex MountLock;
std::shared_ptr<TMountProvider>& Provider() {
  static std::shared_ptr<TMountProvider> p;
  return p;
}

std::vector<TMountEntry> AllMounts() {
  std::shared_ptr<TMountProvider> p;
  {
    // The lock covers only the provider pointer. The shared copy keeps the provider alive while
    // Mounts runs outside the lock, even if SetMountProvider swaps it meanwhile.
    std::lock_guard<std::mutex> lock(MountLock);
    if (!Provider()) Provider() = std::make_shared<TSystemMounts>();
    p = Provider();
  }
  return p->Mounts();
}

// Compares the exact text, so path must have no trailing slash. "/" is not found here, because
// MountedVolumes leaves it out; callers test it themselves. On false, removable is not written, so
// it must be set beforehand.
bool IsVolumeMountPoint(const std::string& path, bool* removable = nullptr) {
  for (const TMountEntry& e : MountedVolumes())
    if (e.MountPoint == path) {
      if (removable) *removable = e.Removable;
      return true;
    }
  return false;
}

// The absolute items Computer lists before "/" and the volumes.
std::vector<std::string> UserFolderItems(bool withDesktop) {
  std::vector<std::string> items;
  const std::string home = HomeFolder();
  if (IsDirectory(home)) items.push_back(home);
  std::vector<std::string> more;
  if (withDesktop) more.push_back(DesktopFolder());
  more.push_back(DocumentsFolder());
  more.push_back(PicturesFolder());
  // A user folder may be set to the home folder itself or to the same place as another one; the
  // checks keep such a path from appearing twice.
  for (const std::string& f : more)
    if (f != home && IsDirectory(f) && std::find(items.begin(), items.end(), f) == items.end()) items.push_back(f);
  return items;
}

std::function<bool(const std::string&)>& Opener() {
  static std::function<bool(const std::string&)> f;
  return f;
}

}  // namespace

// ---- roots ----------------------------------------------------------------

const char* RootSpecialName(TRootSpecial root) {
  return root < RootSpecialCount ? RootNames[root] : "";
}

// On false, root keeps its old value.
bool RootSpecialFromName(const std::string& name, TRootSpecial& root) {
  for (int i = 0; i < RootSpecialCount; ++i)
    if (SameText(name, RootNames[i])) {
      root = static_cast<TRootSpecial>(i);
      return true;
    }
  return false;
}

int RootSpecialCsidl(TRootSpecial root) { return root < RootSpecialCount ? RootCsidls[root] : -1; }

// ---- mounts ---------------------------------------------------------------

void SetMountProvider(std::shared_ptr<TMountProvider> provider) {
  // A null provider brings the system's mount table back, since AllMounts creates one when the
  // pointer is empty.
  std::lock_guard<std::mutex> lock(MountLock);
  Provider() = std::move(provider);
}

std::vector<TMountEntry> ParseMountTable(const std::string& text) {
  std::vector<TMountEntry> list;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string dev, dir, type;
    // Lines with fewer than three fields are skipped.
    if (!(fields >> dev >> dir >> type)) continue;
    // Decoding comes after the split; a decoded blank would otherwise cut a mount point in two.
    list.push_back(TMountEntry{DecodeMountField(dev), DecodeMountField(dir), type, false});
  }
  return list;
}

bool IsPseudoFileSystem(const TMountEntry& e) {
  static const char* const pseudo[] = {
      "proc",     "sysfs",     "cgroup",     "cgroup2", "devpts",     "devtmpfs",    "securityfs", "debugfs",
      "tracefs",  "pstore",    "bpf",        "configfs", "fusectl",   "mqueue",      "hugetlbfs",  "autofs",
      "binfmt_misc", "nsfs",   "efivarfs",   "ramfs",   "rpc_pipefs", "selinuxfs",   "fuse.gvfsd-fuse",
      "fuse.portal", "fuse.snapfuse"};
  for (const char* p : pseudo)
    if (e.FsType == p) return true;
  // Catches what the type list misses, for example a tmpfs on /dev/shm. The match goes by whole
  // components, so "/devices" is not caught by "/dev".
  for (const char* sys : {"/proc", "/sys", "/dev", "/run"}) {
    if (!PathIsIn(sys, e.MountPoint)) continue;
    // Volumes the desktop mounts for the user live under /run/media.
    if (PathIsIn("/run/media", e.MountPoint) && e.MountPoint != "/run/media") continue;
    return true;
  }
  if (e.FsType == "squashfs" && PathIsIn("/snap", e.MountPoint)) return true;
  return false;
}

std::vector<TMountEntry> MountedVolumes() {
  std::vector<TMountEntry> out;
  for (const TMountEntry& e : AllMounts()) {
    // The root is left out because Computer lists it separately and PathToPidl starts from it as
    // the default volume.
    if (e.MountPoint == "/" || e.MountPoint.empty() || e.MountPoint[0] != '/' || IsPseudoFileSystem(e)) continue;
    if (!IsDirectory(e.MountPoint)) continue;
    auto same = std::find_if(out.begin(), out.end(), [&](const TMountEntry& o) { return o.MountPoint == e.MountPoint; });
    if (same != out.end()) *same = e;  // the later mount covers the earlier one
    else out.push_back(e);
  }
  return out;
}

// ---- item lists -------------------------------------------------------------

const TPidl& DesktopPidl() {
  static const TPidl desktop;
  return desktop;
}

TPidl ComputerPidl() { return TPidl{{ComputerItem}}; }

std::string GetSpecialFolderPath(TRootSpecial root) {
  switch (root) {
    case rsDesktop: return std::string();
    case rsDrives: return std::string();
    case rsPersonal: return DocumentsFolder();
    case rsDesktopDirectory:
    case rsCommonDesktopDirectory: return DesktopFolder();
    case rsAppData: return XdgDataHome();
    case rsTemplates: return TemplatesFolder();
    case rsInternetCache: return XdgCacheHome();
    // Kinds without a folder of their own, such as rsFonts, fall back to the home folder.
    default: return HomeFolder();
  }
}

TPidl GetSpecialFolderPidl(TRootSpecial root) {
  // The two virtual roots must be caught first: their path is empty, and PathToPidl throws on an
  // empty name.
  if (root == rsDesktop) return DesktopPidl();
  if (root == rsDrives) return ComputerPidl();
  return PathToPidl(GetSpecialFolderPath(root));
}

// Splits a folder path at its volume. With a volume mounted on /media/usb, "/media/usb/a" becomes
// ::computer, /media/usb, a; without it the list is ::computer, /, media, usb, a. The same folder
// can therefore get another list after a mount. Throws EShellError for relative names and for
// paths that are not existing folders.
TPidl PathToPidl(const std::string& name) {
  if (SameText(name, "::desktop")) return DesktopPidl();
  if (SameText(name, ComputerItem)) return ComputerPidl();
  if (name.empty() || name[0] != '/') throw EShellError("not a folder: " + name);
  // Resolves "." and ".." by text alone, without following links. A trailing slash survives this
  // step and is removed next.
  std::string path = std::filesystem::path(name).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (!IsDirectory(path)) throw EShellError("not a folder: " + name);
  std::string volume = "/";
  // The longest mount point wins, so a volume mounted inside another one takes its own folders.
  for (const TMountEntry& e : MountedVolumes())
    if (PathIsIn(e.MountPoint, path) && e.MountPoint.size() > volume.size()) volume = e.MountPoint;
  TPidl pidl = ComputerPidl();
  pidl.Items.push_back(volume);
  std::string rest = path.substr(volume == "/" ? 1 : volume.size());
  size_t pos = 0;
  while (pos < rest.size()) {
    if (rest[pos] == '/') {
      ++pos;
      continue;
    }
    // find gives npos for the last name, and min turns that into the end of the text.
    const size_t end = std::min(rest.find('/', pos), rest.size());
    pidl.Items.push_back(rest.substr(pos, end - pos));
    pos = end;
  }
  return pidl;
}

// Searches from the end for the last absolute item and appends the names after it; items before it
// do not matter. That is why a folder listed directly under the desktop can be a full path. An
// empty result means a virtual item or a list without any absolute item.
std::string PidlToPath(const TPidl& pidl) {
  const auto& items = pidl.Items;
  for (size_t k = items.size(); k-- > 0;) {
    if (!IsAbsoluteItem(items[k])) continue;
    std::string path = items[k];
    for (size_t i = k + 1; i < items.size(); ++i) path = JoinPath(path, items[i]);
    return path;
  }
  return std::string();
}

// Virtual items come back as "::desktop" or "::computer", which PathToPidl accepts again.
std::string GetParsingName(const TPidl& pidl) {
  const std::string path = PidlToPath(pidl);
  if (!path.empty()) return path;
  return pidl.Items.empty() ? "::desktop" : pidl.Items.back();
}

static std::string LangName(int text) {
  std::string s = LangTextUtf8(text);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string GetDisplayName(const TPidl& pidl) {
  std::string raw;
  if (pidl.Items.empty()) return LangName(txtDesktop);
  const std::string& last = pidl.Items.back();
  if (last == ComputerItem) return LangName(txtComputer);
  // A volume or user folder is an absolute item, so only its last component is shown: /media/usb
  // reads "usb". The root stays "/".
  raw = IsAbsoluteItem(last) ? BaseName(last) : last;
  if (IsVirtualItem(raw)) return raw;
  // The trip through QString replaces bytes that are not valid UTF-8, so the text suits display
  // but may no longer match the name on disk.
  return QString::fromUtf8(raw.data(), static_cast<int>(raw.size())).toUtf8().toStdString();
}

std::string GetItemTypeName(const TPidl&) {
  static const std::string name = QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment().toStdString();
  return name;
}

// GetIconIndex returns positions in this list, so reordering or inserting entries means changing
// its numbers too.
const std::vector<TSystemIcon>& GetSystemImageList() {
  static const std::vector<TSystemIcon> list = {
      {"folder", "folder"},           {"folder-open", "folder-open"},   {"user-desktop", "desktop"},
      {"computer", "computer"},       {"user-home", "home"},            {"drive-harddisk", "drive"},
      {"drive-removable-media", "removable"}, {"folder-documents", "folder"}, {"folder-pictures", "folder"},
  };
  return list;
}

int GetIconIndex(const TPidl& pidl, bool open) {
  if (pidl.Items.empty()) return 2;
  if (pidl.Items.back() == ComputerItem) return 3;
  const std::string path = PidlToPath(pidl);
  // The user folders are tested before the volumes, so a home folder that is a mount point keeps
  // its home icon. The open state matters only for folders that match none of these.
  if (path == HomeFolder()) return 4;
  if (path == DesktopFolder()) return 2;
  if (path == DocumentsFolder()) return 7;
  if (path == PicturesFolder()) return 8;
  bool removable = false;
  if (path == "/") return 5;
  if (IsVolumeMountPoint(path, &removable)) return removable ? 6 : 5;
  return open ? 1 : 0;
}

// A mask of 0 asks for all attributes; otherwise only the asked bits come back. An item that does
// not exist gives 0.
uint32_t GetItemAttributes(const TPidl& pidl, uint32_t mask) {
  const uint32_t virtualFolder = SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
  uint32_t a = 0;
  if (pidl.Items.empty() || pidl.Items.back() == ComputerItem) {
    a = virtualFolder;
  } else {
    const std::string path = PidlToPath(pidl);
    struct stat lst, st;
    // lstat looks at the link itself, so a link whose target is gone still exists here and goes on
    // to the file branch with SFGAO_LINK.
    if (path.empty() || lstat(path.c_str(), &lst) != 0) return 0;
    a = SFGAO_FILESYSTEM;
    if (S_ISLNK(lst.st_mode)) a |= SFGAO_LINK;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_CANCOPY | SFGAO_DROPTARGET;
      if (access(path.c_str(), W_OK) != 0) a |= SFGAO_READONLY;
      bool removable = false;
      const bool mountPoint = path == "/" || IsVolumeMountPoint(path, &removable);
      if (removable) a |= SFGAO_REMOVABLE;
      // Removing or renaming an entry changes its parent, so the parent's write permission counts.
      // A mount point gets none of the three bits, even in a writable parent.
      if (!mountPoint && access(ParentPath(path).c_str(), W_OK) == 0)
        a |= SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_CANMOVE;
      // This bit costs a reading of the whole folder, so it is worked out only when asked for.
      if (mask == 0 || (mask & SFGAO_HASSUBFOLDER)) {
        auto sub = TShellFolder(pidl).EnumFolders();
        if (sub && !sub->empty()) a |= SFGAO_HASSUBFOLDER;
      }
    } else {
      // A file is copied always, renamed, deleted and moved as its folder allows.
      a |= SFGAO_CANCOPY;
      if (access(path.c_str(), W_OK) != 0) a |= SFGAO_READONLY;
      if (access(ParentPath(path).c_str(), W_OK) == 0) a |= SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_CANMOVE;
    }
  }
  return mask ? (a & mask) : a;
}

bool ItemHasAttributes(const TPidl& pidl, uint32_t mask) { return (GetItemAttributes(pidl, mask) & mask) == mask; }

bool IsFileSystemFolder(const TPidl& pidl) {
  return ItemHasAttributes(pidl, SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR);
}

bool IsDriveRootPidl(const TPidl& pidl) {
  const std::string path = PidlToPath(pidl);
  return !path.empty() && (path == "/" || IsVolumeMountPoint(path));
}

// Looks at the disk as well as the list, so a deleted folder turns invalid. A plain name with a
// slash, such as "a/b", is refused because each item must stand for one level.
bool IsValidFolderPidl(const TPidl& pidl) {
  if (pidl.Items.empty()) return true;
  if (pidl.Items.size() == 1 && pidl.Items[0] == ComputerItem) return true;
  for (const std::string& item : pidl.Items)
    if (item.empty() || (!IsAbsoluteItem(item) && item.find('/') != std::string::npos)) return false;
  const std::string path = PidlToPath(pidl);
  return !path.empty() && IsDirectory(path);
}

bool IsInMyDocuments(const TPidl& pidl) {
  const std::string path = PidlToPath(pidl);
  return !path.empty() && PathIsIn(DocumentsFolder(), path);
}

// Two nulls are equal; a null and a list are not, even if the list is empty.
bool SamePidl(const TPidl* a, const TPidl* b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

bool IsDesktopPidl(const TPidl& pidl) { return SamePidl(&pidl, &DesktopPidl()); }

bool PidlIsUnder(const TPidl& parent, const TPidl& child) {
  // Needed before std::equal, which reads as many child items as the parent has. A list counts as
  // under itself. Items are compared, not paths, so one folder reached through the desktop and
  // through Computer does not match.
  if (child.Items.size() < parent.Items.size()) return false;
  return std::equal(parent.Items.begin(), parent.Items.end(), child.Items.begin());
}

int PidlCount(const TPidl& pidl) { return static_cast<int>(pidl.Items.size()); }

// Counts two bytes of length before each item and two for the end: ::computer and "/" make 2 + 12
// + 3 = 17.
size_t PidlSize(const TPidl& pidl) {
  size_t n = 2;
  for (const std::string& item : pidl.Items) n += 2 + item.size();
  return n;
}

// Counterpart of PidlDropLast: joining both results with PidlConcat gives the list again, also for
// the empty one.
TPidl PidlLast(const TPidl& pidl) {
  if (pidl.Items.empty()) return TPidl{};
  return TPidl{{pidl.Items.back()}};
}

TPidl PidlCopy(const TPidl& pidl) { return pidl; }

TPidl PidlConcat(const TPidl& parent, const TPidl& relative) {
  TPidl p = parent;
  p.Items.insert(p.Items.end(), relative.Items.begin(), relative.Items.end());
  return p;
}

TPidl PidlDropLast(const TPidl& pidl) {
  TPidl p = pidl;
  if (!p.Items.empty()) p.Items.pop_back();
  return p;
}

TPidl PidlCut(const TPidl& pidl, int count) {
  TPidl p = pidl;
  // A negative count, or one not below the length, leaves the list whole.
  if (count >= 0 && static_cast<size_t>(count) < p.Items.size()) p.Items.resize(static_cast<size_t>(count));
  return p;
}

// ---- folders ----------------------------------------------------------------

std::optional<std::vector<std::string>> TShellFolder::EnumFolders() const {
  std::vector<std::string> items;
  if (Pidl.Items.empty()) {
    items.push_back(ComputerItem);
    for (const std::string& f : UserFolderItems(false)) items.push_back(f);
    const std::string desktop = DesktopFolder();
    // The desktop folder's own subfolders appear straight under the desktop. They get full paths
    // because no absolute item stands above them for PidlToPath to build on.
    if (auto sub = TShellFolder(TPidl{{desktop}}).EnumFolders())
      for (const std::string& name : *sub) items.push_back(JoinPath(desktop, name));
    return items;
  }
  if (Pidl.Items.size() == 1 && Pidl.Items[0] == ComputerItem) {
    items = UserFolderItems(true);
    items.push_back("/");
    // A volume may already be listed as a user folder, for example a home on its own partition.
    for (const TMountEntry& e : MountedVolumes())
      if (std::find(items.begin(), items.end(), e.MountPoint) == items.end()) items.push_back(e.MountPoint);
    return items;
  }
  const std::string path = PidlToPath(Pidl);
  // No value means the folder could not be read; an empty list means it was read and holds no
  // visible subfolder.
  if (path.empty()) return std::nullopt;
  DIR* dir = opendir(path.c_str());
  if (!dir) return std::nullopt;
  while (dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    // Drops "." and ".." along with the hidden folders.
    if (name.empty() || name[0] == '.') continue;
    bool isDir = d->d_type == DT_DIR;
    // Some file systems do not report a type, and a link may lead to a folder, so both cases need
    // a stat.
    if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) isDir = IsDirectory(JoinPath(path, name));
    if (isDir) items.push_back(name);
  }
  closedir(dir);
  return items;
}

std::unique_ptr<TShellFolder> GetShellFolder(const TPidl& pidl, bool raiseOnError) {
  if (!IsValidFolderPidl(pidl)) {
    if (raiseOnError) throw EShellError("not a folder: " + GetParsingName(pidl));
    return nullptr;
  }
  return std::make_unique<TShellFolder>(pidl);
}

std::unique_ptr<TShellFolder> GetParentShellFolder(const TPidl& pidl) {
  // The desktop has no parent and gives null, as does a parent that is no longer valid.
  if (pidl.Items.empty()) return nullptr;
  return GetShellFolder(PidlDropLast(pidl), false);
}

// ---- opening ---------------------------------------------------------------

void SetShellOpener(std::function<bool(const std::string& path)> opener) { Opener() = std::move(opener); }

bool ShellOpenItem(const TPidl& pidl) {
  std::string path = PidlToPath(pidl);
  // Virtual items have no path of their own: the desktop opens its folder, Computer the root.
  if (path.empty()) path = pidl.Items.empty() ? DesktopFolder() : "/";
  if (Opener()) return Opener()(path);
  return OpenWithDesktop(path);
}
