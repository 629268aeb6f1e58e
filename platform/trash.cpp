/*
 * Moves a file into a trash folder on its own file system and writes an info file with its old
 * path and deletion time. AbsolutePath settles the name, ChooseTrash picks and creates the folder,
 * and MoveToTrash reserves a free name through the info file before moving the file. The home
 * trash is preferred; a file on another device goes to a per-user folder at the top of its mount.
 */
#include "platform/trash.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/special_folders.h"

namespace {

bool MakeDir(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) == 0) return true;
  struct stat st;
  // An existing directory is accepted, but lstat makes a symbolic link in its place fail.
  return errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeTrash(const std::string& trash) {
  return MakeDir(trash, 0700) && MakeDir(trash + "/files", 0700) && MakeDir(trash + "/info", 0700);
}

// Creates each level in turn: for /a/b first /a, then /a/b. Starting at 1 skips the leading slash.
bool MakeDirs(const std::string& path) {
  std::string cur;
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') {
      cur = path.substr(0, i);
      if (!MakeDir(cur, 0700)) return false;
    }
  return true;
}

// Only the folder part is resolved, so a symbolic link given as the last component is itself
// moved, not its target.
std::string AbsolutePath(const std::string& name) {
  char buf[PATH_MAX];
  std::string folder = ".", base = name;
  size_t p = name.rfind('/');
  if (p != std::string::npos) {
    folder = p == 0 ? "/" : name.substr(0, p);
    base = name.substr(p + 1);
  }
  if (!::realpath(folder.c_str(), buf)) return std::string();
  std::string abs = buf;
  if (abs != "/") abs += "/";
  return abs + base;
}

// The mount point holding path: the highest parent on the same device.
std::string TopDir(const std::string& abs, dev_t dev) {
  std::string top = abs.substr(0, abs.rfind('/'));
  if (top.empty()) return "/";
  for (;;) {
    size_t p = top.rfind('/');
    std::string parent = p == 0 ? "/" : top.substr(0, p);
    struct stat st;
    // For /mnt/usb/d/f with /mnt on another device, the walk goes from /mnt/usb/d to /mnt/usb and
    // stops there.
    if (::stat(parent.c_str(), &st) != 0 || st.st_dev != dev) return top;
    if (parent == "/") return "/";
    top = parent;
  }
}

std::string Encode(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Trash folder and the path to store in the info file for abs.
bool ChooseTrash(const std::string& abs, std::string& trash, std::string& storedPath) {
  struct stat fst;
  if (::lstat(abs.c_str(), &fst) != 0) return false;
  std::string home = XdgDataHome() + "/Trash";
  struct stat hst;
  if (MakeDirs(XdgDataHome()) && MakeTrash(home) && ::stat(home.c_str(), &hst) == 0 &&
      hst.st_dev == fst.st_dev) {
    trash = home;
    storedPath = abs;
    return true;
  }
  std::string top = TopDir(abs, fst.st_dev);
  std::string own = (top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(getuid());
  if (!MakeTrash(own)) return false;
  trash = own;
  storedPath = top == "/" ? abs.substr(1) : abs.substr(top.size() + 1);  // relative to the top
  return true;
}

}  // namespace

// Asking for the folder also creates it if needed; the result is empty when the path cannot be
// resolved or no trash can be made.
std::string TrashFolderFor(const std::string& fileName) {
  std::string abs = AbsolutePath(fileName), trash, stored;
  return !abs.empty() && ChooseTrash(abs, trash, stored) ? trash : std::string();
}

bool MoveToTrash(const std::string& fileName) {
  std::string abs = AbsolutePath(fileName);
  if (abs.empty()) return false;
  std::string trash, stored;
  if (!ChooseTrash(abs, trash, stored)) return false;
  std::string base = abs.substr(abs.rfind('/') + 1);
  if (base.empty() || base == "." || base == "..") return false;

  char date[32];
  time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &lt);
  std::string info = "[Trash Info]\nPath=" + Encode(stored) + "\nDeletionDate=" + date + "\n";

  // The info file is created first and exclusively: it reserves the name.
  for (int n = 1; n < 10000; ++n) {
    // A second a.txt is stored as a.txt.2, the next as a.txt.3.
    std::string name = n == 1 ? base : base + "." + std::to_string(n);
    std::string infoName = trash + "/info/" + name + ".trashinfo";
    int fd = ::open(infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    bool ok = ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
    ok = ::close(fd) == 0 && ok;
    std::string target = trash + "/files/" + name;
    // RENAME_NOREPLACE makes an existing target fail with EEXIST instead of being overwritten.
    if (ok && ::renameat2(AT_FDCWD, abs.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return true;
    // Where the flag is not supported, link followed by unlink serves instead, since link also
    // refuses an existing target.
    if (ok && (errno == EINVAL || errno == ENOSYS) && ::link(abs.c_str(), target.c_str()) == 0 &&
        ::unlink(abs.c_str()) == 0)
      return true;
    // Saved first, because removing the info file may change errno.
    int err = errno;
    ::unlink(infoName.c_str());
    if (err == EEXIST) continue;
    return false;
  }
  return false;
}
