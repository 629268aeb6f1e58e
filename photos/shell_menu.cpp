// The item menu of the namespace and its verbs: our own stand-in for the
// shell's context menu. Delete asks first and moves to the trash; paste never
// replaces (photos/file_transfer.h).
#include <algorithm>
#include <cctype>

#include "foundation/language_texts.h"
#include "photos/file_transfer.h"
#include "photos/file_uris.h"
#include "photos/shell_namespace.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "platform/trash.h"

namespace {

constexpr int txtNewFolder = 713, txtOpen = 714, txtCut = 715, txtCopy = 716, txtPaste = 717, txtDelete = 73,
              txtRename = 719, txtAskDelete = 721, txtFailed = 724, txtError = 533, txtInfo = 304;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Caption(int text) { return Trimmed(LangTextUtf8(text)); }

std::string Format1(const std::string& pattern, const std::string& value) {
  std::string out = pattern;
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, value);
  return out;
}

// Deletes at most one separator, the later of the last adjacent pair. That is enough per removed
// command, because taking out the single entry between two separators creates one new pair. The
// index stops at 1, so an empty or one-entry list is not read out of range.
void RemoveOneSeparatorPair(std::vector<TMenuCommand>& commands) {
  for (size_t i = commands.size(); i-- > 1;)
    if (commands[i].IsSeparator() && commands[i - 1].IsSeparator()) {
      commands.erase(commands.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void RemoveCommand(std::vector<TMenuCommand>& commands, int32_t number) {
  auto it = std::find_if(commands.begin(), commands.end(), [&](const TMenuCommand& c) { return c.Command == number; });
  if (it != commands.end()) commands.erase(it);
  RemoveOneSeparatorPair(commands);
}

}  // namespace

// Returns null for the desktop. For other items the commands are all listed whatever the item
// allows; the attributes only decide the last flag of an entry. The mask leaves out
// SFGAO_HASSUBFOLDER, so building a menu does not read the folder's entries.
std::unique_ptr<TShellContextMenu> GetItemContextMenu(const TPidl& item) {
  if (IsDesktopPidl(item)) return nullptr;
  auto menu = std::make_unique<TShellContextMenu>();
  menu->Item = item;
  const uint32_t a = GetItemAttributes(item, SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_CANDELETE | SFGAO_READONLY);
  const bool real = (a & SFGAO_FILESYSTEM) != 0;
  // Stands for renaming too: GetItemAttributes sets SFGAO_CANDELETE and SFGAO_CANRENAME together.
  const bool changeable = (a & SFGAO_CANDELETE) != 0;
  // Computer lacks the SFGAO_READONLY bit too, so a missing bit means writable only for an item
  // with a real path.
  const bool writable = real && !(a & SFGAO_READONLY);
  const bool pasteable = writable && !ReadFileUris(ClipboardData()).Paths.empty();
  menu->Commands = {
      {cmdOpen, Caption(txtOpen), "open", true},
      {0, "", "", true},
      {cmdCut, Caption(txtCut), "cut", changeable},
      {cmdCopy, Caption(txtCopy), "copy", real},
      {cmdPaste, Caption(txtPaste), "paste", pasteable},
      {0, "", "", true},
      {cmdDelete, Caption(txtDelete), "delete", changeable},
      {cmdRename, Caption(txtRename), "rename", changeable},
      {0, "", "", true},
      {cmdNewFolder, Caption(txtNewFolder), "newfolder", writable},
  };
  return menu;
}

void PruneContextMenu(std::vector<TMenuCommand>& commands, bool full, bool canRename) {
  if (!canRename) RemoveCommand(commands, cmdRename);
  RemoveCommand(commands, 17);
  if (!full)
    for (int32_t n : {18, 36, 19, 25}) RemoveCommand(commands, n);
}

// Prunes a copy, so menu.Commands stays complete for GetVerbName. Returns the command number less
// one, or -1 when the list is empty or nothing is chosen: command 5 comes back as 4, and
// GetVerbName adds the one again. Without a window, point is taken as screen coordinates.
int ShowShellContextMenu(TControl* window, TShellContextMenu& menu, bool full, bool canRename, TPoint point) {
  std::vector<TMenuCommand> items = menu.Commands;
  PruneContextMenu(items, full, canRename);
  if (items.empty()) return -1;
  const TPoint screen = window ? window->ClientToScreen(point) : point;
  const int32_t chosen = TrackPopupMenu(items, screen, window);
  return chosen > 0 ? chosen - 1 : -1;
}

std::string GetVerbName(const TShellContextMenu& menu, int offset) {
  // An offset of -1 looks for number 0, which the separators carry; skipping them gives a
  // cancelled menu an empty verb, and InvokeVerb then returns false.
  for (const TMenuCommand& c : menu.Commands)
    if (!c.IsSeparator() && c.Command == offset + 1) return c.Verb.substr(0, 256);
  return std::string();
}

bool InvokeVerb(TControl* window, TShellContextMenu& menu, int offset) {
  const std::string verb = GetVerbName(menu, offset);
  return !verb.empty() && InvokeVerb(window, menu, verb);
}

bool InvokeVerb(TControl* window, TShellContextMenu& menu, const std::string& verbText) {
  const std::string verb = Lower(verbText);
  const std::string path = PidlToPath(menu.Item);
  if (verb == "open" || verb == "explore") return ShellOpenItem(menu.Item);
  if (verb == "copy" || verb == "cut") {
    if (path.empty()) return false;
    // A cut ends in a move at paste time, so it needs the right to remove the item; copying asks
    // only for a path.
    if (verb == "cut" && !ItemHasAttributes(menu.Item, SFGAO_CANDELETE)) return false;
    SetClipboardData(WriteFileUris({path}, verb == "cut"));
    return true;
  }
  if (verb == "delete") {
    if (path.empty() || !ItemHasAttributes(menu.Item, SFGAO_CANDELETE)) {
      Application.Beep();
      return false;
    }
    if (MessageBox(window, Format1(LangTextUtf8(txtAskDelete), GetDisplayName(menu.Item)), Caption(txtInfo),
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
      return false;
    if (MoveToTrash(path)) return true;
    MessageBox(window, LangTextUtf8(txtFailed) + "\n" + path, Caption(txtError), MB_OK | MB_ICONERROR);
    return false;
  }
  if (verb == "paste") {
    if (path.empty()) return false;
    const TFileUris uris = ReadFileUris(ClipboardData());
    if (uris.Paths.empty()) return false;
    const TTransferResult r = TransferFiles(uris.Paths, path, uris.Cut, window);
    // A cut list is used up by the paste, since its source paths may be gone after the move. A
    // refused transfer keeps it for another try.
    if (uris.Cut && !r.Refused) ClearClipboard();
    return r.Done > 0;
  }
  // rename and newfolder have menu entries but no branch above, so they end here with the unknown
  // verbs; a caller offering them has to act on the verb name itself.
  return false;
}
