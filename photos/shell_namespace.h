// The folder namespace the shell components browse: a virtual desktop
// (Computer, Home, Documents, Pictures and the Desktop folder's folders) and
// Computer (the user folders, "/" and the mounted volumes) over the file
// system. An item list (TPidl) is a value: virtual items "::name", absolute
// items (a folder shown at the top of a virtual one) and plain folder names
// below them. Lists are lexical: nothing here resolves a link, so a link
// loop is only as deep as the nodes a caller loads. Names are bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base_types.h"
#include "platform/menus.h"

class TControl;

class EShellError final : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TPidl {
  std::vector<std::string> Items;
  bool operator==(const TPidl&) const = default;
};

enum TRootSpecial : uint8_t {
  rsDesktop, rsInternet, rsPrograms, rsControls, rsPrinters, rsPersonal, rsFavorites, rsStartUp, rsRecent,
  rsSendTo, rsBitBucket, rsStartMenu, rsDesktopDirectory, rsDrives, rsNetWork, rsNetHood, rsFonts,
  rsTemplates, rsCommonStartMenu, rsCommonPrograms, rsCommonStartUp, rsCommonDesktopDirectory, rsAppData,
  rsPrintHood, rsAltStartUp, rsCommonAltStartUp, rsCommonFavorites, rsInternetCache, rsCookies, rsHistory
};
constexpr int RootSpecialCount = 30;
// The value's name ("rsDesktop"); and the value of a name, any letter case.
const char* RootSpecialName(TRootSpecial root);
bool RootSpecialFromName(const std::string& name, TRootSpecial& root);
// The shell's special-folder number each stands for.
int RootSpecialCsidl(TRootSpecial root);

// Item attributes, with the shell's bit values.
constexpr uint32_t SFGAO_CANCOPY = 0x1, SFGAO_CANMOVE = 0x2, SFGAO_CANRENAME = 0x10, SFGAO_CANDELETE = 0x20,
                   SFGAO_DROPTARGET = 0x100, SFGAO_REMOVABLE = 0x02000000, SFGAO_LINK = 0x10000,
                   SFGAO_SHARE = 0x20000, SFGAO_READONLY = 0x40000, SFGAO_HIDDEN = 0x80000,
                   SFGAO_FILESYSANCESTOR = 0x10000000, SFGAO_FOLDER = 0x20000000,
                   SFGAO_FILESYSTEM = 0x40000000, SFGAO_HASSUBFOLDER = 0x80000000;

// ---- mounts ------------------------------------------------------------

struct TMountEntry {
  std::string Device, MountPoint, FsType;
  bool Removable = false;
};

class TMountProvider {
public:
  virtual ~TMountProvider() = default;
  virtual std::vector<TMountEntry> Mounts() = 0;
};
// Replaces the system's mount table (tests); null restores it.
void SetMountProvider(std::shared_ptr<TMountProvider> provider);
// Lines of /proc/self/mounts (octal escapes decoded); the removable flag unset.
std::vector<TMountEntry> ParseMountTable(const std::string& text);
// proc, sysfs, cgroup, devpts, runtime tmpfs and the like: no volume.
bool IsPseudoFileSystem(const TMountEntry& entry);
// The volumes Computer shows besides "/": real file systems on existing
// folders, each mount point once, in table order.
std::vector<TMountEntry> MountedVolumes();

// ---- item lists --------------------------------------------------------

const TPidl& DesktopPidl();
TPidl ComputerPidl();
// Failure (no such folder) raises EShellError.
TPidl GetSpecialFolderPidl(TRootSpecial root);
// A path (absolute, lexically normalised, an existing folder) or "::desktop" /
// "::computer"; anything else raises EShellError.
TPidl PathToPidl(const std::string& name);
std::string PidlToPath(const TPidl& pidl);  // "" for virtual items
std::string GetSpecialFolderPath(TRootSpecial root);
std::string GetParsingName(const TPidl& pidl);
std::string GetDisplayName(const TPidl& pidl);  // UTF-8, invalid bytes replaced
std::string GetItemTypeName(const TPidl& pidl);
// The theme icon each index of the system image list stands for.
struct TSystemIcon {
  const char* ThemeName;
  const char* Fallback;  // stock picture name of platform/tree_view.h
};
const std::vector<TSystemIcon>& GetSystemImageList();
int GetIconIndex(const TPidl& pidl, bool open);
// Mask 0: every attribute.
uint32_t GetItemAttributes(const TPidl& pidl, uint32_t mask = 0);
bool ItemHasAttributes(const TPidl& pidl, uint32_t mask);
bool IsFileSystemFolder(const TPidl& pidl);
bool IsDriveRootPidl(const TPidl& pidl);  // "/" or a volume's mount point
bool IsValidFolderPidl(const TPidl& pidl);
bool IsInMyDocuments(const TPidl& pidl);
// Null lists: two are the same, one equals nothing.
bool SamePidl(const TPidl* a, const TPidl* b);
bool IsDesktopPidl(const TPidl& pidl);
bool PidlIsUnder(const TPidl& parent, const TPidl& child);

// Item-list arithmetic.
int PidlCount(const TPidl& pidl);
size_t PidlSize(const TPidl& pidl);  // the shell's bytes: 2-byte length per item, 2-byte terminator
TPidl PidlLast(const TPidl& pidl);   // the last item alone; empty for the desktop
TPidl PidlCopy(const TPidl& pidl);
TPidl PidlConcat(const TPidl& parent, const TPidl& relative);
TPidl PidlDropLast(const TPidl& pidl);
TPidl PidlCut(const TPidl& pidl, int count);

// A folder of the namespace, bound.
class TShellFolder {
public:
  explicit TShellFolder(TPidl pidl) : Pidl(std::move(pidl)) {}
  // Child folders (one item each; no files, no dot names), or nothing when
  // the folder cannot be listed.
  std::optional<std::vector<std::string>> EnumFolders() const;
  TPidl Pidl;
};
// Null when pidl is no folder; raises EShellError when asked to.
std::unique_ptr<TShellFolder> GetShellFolder(const TPidl& pidl, bool raiseOnError);
std::unique_ptr<TShellFolder> GetParentShellFolder(const TPidl& pidl);

// ---- opening, menus and verbs ------------------------------------------

// Starts the desktop's opener (xdg-open) on the item's folder. Replaceable
// (tests); an empty function restores it.
void SetShellOpener(std::function<bool(const std::string& path)> opener);
bool ShellOpenItem(const TPidl& pidl);

// Command numbers of the item menu; 17 and 36 have no counterpart here.
constexpr int32_t cmdOpen = 1, cmdNewFolder = 2, cmdDelete = 18, cmdRename = 19, cmdCopy = 24, cmdCut = 25,
                  cmdPaste = 26;

struct TShellContextMenu {
  TPidl Item;
  std::vector<TMenuCommand> Commands;
};
// The item's menu as its parent folder gives it; null for the desktop.
std::unique_ptr<TShellContextMenu> GetItemContextMenu(const TPidl& item);
// Removes commands 17 (and without full 18, 36, 19, 25), each followed by
// the clean-up of one pair of adjacent separators (searched from the end).
void PruneContextMenu(std::vector<TMenuCommand>& commands, bool full, bool canRename);
// Shows the menu at a client point of window; the chosen command's offset
// (number - 1), or -1 when cancelled.
int ShowShellContextMenu(TControl* window, TShellContextMenu& menu, bool full, bool canRename, TPoint point);
std::string GetVerbName(const TShellContextMenu& menu, int offset);
// Runs a verb ("open", "explore", "delete", "copy", "cut", "paste") on the
// menu's item; false when it failed or was refused (the verb said why).
bool InvokeVerb(TControl* window, TShellContextMenu& menu, const std::string& verb);
bool InvokeVerb(TControl* window, TShellContextMenu& menu, int offset);
