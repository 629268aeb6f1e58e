/*
 * Finds well-known folders, takes paths apart, copies, moves, renames and removes files, writes
 * desktop shortcuts and splits two-picture MPO files. Copies, and moves across file systems, share
 * one routine that fills a temporary file beside the target and puts it in place when complete.
 * Renames and moves first ask the kernel for a rename that refuses an existing target, and fall
 * back to link and unlink where that is not supported. The fault hook is asked before the file
 * system is changed. Most failures are reported as false or an empty string.
 */
#include "foundation/file_helpers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/charset.h"
#include "foundation/fault_hook.h"
#include "foundation/save_temp.h"
#include "foundation/text_routines.h"
#include "platform/special_folders.h"
#include "platform/trash.h"

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string s) {
  // An empty folder stays empty, since a lone '/' would name the root.
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

bool Exists(const std::string& name) {
  struct stat st;
  // lstat looks at the name itself, so a symbolic link whose target is gone still counts as
  // existing.
  return !name.empty() && ::lstat(name.c_str(), &st) == 0;
}

bool SetModifiedTime(const std::string& name, const struct timespec* mtime) {
  struct timespec times[2];
  // The access time is left as it is; just the modification time is set, to the given value or to
  // now.
  times[0].tv_nsec = UTIME_OMIT;
  times[0].tv_sec = 0;
  if (mtime) {
    times[1] = *mtime;
  } else {
    times[1].tv_nsec = UTIME_NOW;
    times[1].tv_sec = 0;
  }
  return ::utimensat(AT_FDCWD, name.c_str(), times, 0) == 0;
}

// A call the fault hook fails: its errno, as the system call would leave it.
bool Faulted(TFaultKind kind) {
  errno = FaultErrno(kind);
  SetLastSaveError(errno);
  return false;
}

// Copies src into a new file dst (fails when dst exists when exclusive),
// through a temporary file in dst's folder renamed into place when complete.
bool CopyThroughTemp(const std::string& src, const std::string& dst, bool exclusive,
                     bool stampNow) {
  // Asked before anything is opened, so a failure made here leaves no temporary file behind.
  if (const auto fault = FaultFor(foWrite, dst)) return Faulted(*fault);
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  // Refuses folders, devices and pipes; reading a pipe, for one, might not end.
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  std::string folder = fs::path(dst).parent_path().string();
  // The temporary file lives in the target's folder because a rename cannot cross file systems.
  std::string tmpl = (folder.empty() ? std::string(".") : folder) + "/.copy-XXXXXX";
  std::string tmp = tmpl;
  // mkostemp replaces the XXXXXX in tmp with the name it created, hence the writable copy of the
  // template.
  int out = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    // A signal may interrupt the call before any byte is read; that is no error, so it is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { ok = false; break; }
    if (n == 0) break;
    ssize_t done = 0;
    // write may take fewer bytes than offered; the loop sends the rest from where it stopped.
    while (done < n) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) { ok = false; break; }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  // Writable for the owner, readable as the source was.
  if (ok) ok = ::fchmod(out, (st.st_mode & 0777) | S_IWUSR) == 0;
  // close can still report a failed write, and then the copy must not be put in place.
  if (::close(out) != 0) ok = false;
  // Set after the last write, which would move the time again, and before the rename, so the
  // target appears with its final time.
  if (ok) ok = SetModifiedTime(tmp, stampNow ? nullptr : &st.st_mtim);
  if (ok) {
    if (exclusive) {
      ok = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0;
      if (!ok && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without RENAME_NOREPLACE: link refuses an existing name too.
        ok = ::link(tmp.c_str(), dst.c_str()) == 0;
      }
    } else {
      ok = ::rename(tmp.c_str(), dst.c_str()) == 0;
    }
  }
  ::unlink(tmp.c_str());  // gone already after a rename; the link case leaves it
  return ok;
}

}  // namespace

std::string GetSpecialFolder(uint8_t kind) {
  switch (kind) {
    case 2: return WithSlash(InstallPrefix());
    case 3: return WithSlash(TempFolder());
    case 4: return WithSlash(DesktopFolder());
    case 5: return WithSlash(DocumentsFolder());
    case 6: {
      std::string exe = ExeFileName();
      // Without a known executable path the result stays empty.
      return exe.empty() ? std::string() : WithSlash(fs::path(exe).parent_path().string());
    }
    case 7: return GetLocalAppDataLowFolder();
    default: return std::string();
  }
}

std::string GetLocalAppDataLowFolder() { return WithSlash(XdgDataHome()); }

std::string WideToAnsiCP(const std::u16string& w, int32_t codePage) {
  return codePage == 65001 ? Utf16ToUtf8(w) : Utf16ToCp949(w);
}

// Cuts after the last '/': "/a/b.txt" gives "/a/", and a name without any '/' gives "".
std::string FolderOfPath(const std::string& path) {
  size_t p = path.rfind('/');
  if (p == std::string::npos) return std::string();
  std::string folder = Trim(path.substr(0, p + 1));
  return folder.empty() ? folder : WithSlash(folder);
}

// Walks from the end, with end marking the '/' that closes the current part. For "/home/u/a.txt"
// and n = 1, part 0 ends the search at 7, the next '/' is at 5, and "u" is returned; n = 3 gives
// "".
std::string NthFolderName(const std::string& path, int32_t n) {
  if (n < 0 || path.find('/') == std::string::npos) return std::string();
  // Parts from the file upwards: part 0 is the file name.
  size_t end = path.size();
  for (int32_t i = 0;; ++i) {
    // At end 0 nothing is left to search; end - 1 would wrap round and search the whole path
    // again.
    size_t p = end == 0 ? std::string::npos : path.rfind('/', end - 1);
    if (i == n) {
      if (p == std::string::npos) return std::string();  // the part before the first '/'
      return path.substr(p + 1, end - p - 1);
    }
    if (p == std::string::npos) return std::string();
    end = p;
  }
}

bool EnsureDir(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  fs::create_directories(folder, ec);
  // Asks again instead of using the result of create_directories, so a folder made by another
  // process in the meantime counts as success.
  return fs::is_directory(folder, ec);
}

bool ClearReadOnly(const std::string& fileName) {
  struct stat st;
  if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0) return false;
  if (st.st_mode & S_IWUSR) return true;
  // Adds the owner's write bit and keeps the others: 0444 becomes 0644.
  return ::chmod(fileName.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool RenameFileTo(const std::string& oldName, const std::string& newName) {
  if (oldName == newName) return true;
  if (oldName.empty() || newName.empty()) return false;
  if (const auto fault = FaultFor(foRename, newName)) return Faulted(*fault);
  if (::renameat2(AT_FDCWD, oldName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  // These two errors mean that the flag is not supported. Others, such as an existing target, are
  // final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The new name is made before the old one goes, so the file has a name at all times; link fails
  // when newName exists.
  if (::link(oldName.c_str(), newName.c_str()) != 0) return false;
  return ::unlink(oldName.c_str()) == 0;
}

bool CopyFileTo(const std::string& src, const std::string& dst, bool stampNow) {
  if (src.empty() || dst.empty()) return false;
  std::error_code ec;
  // equivalent compares the files, not the spelling, so another path, a hard link or a symbolic
  // link to src is caught too.
  if (fs::exists(dst, ec) && fs::equivalent(src, dst, ec)) return false;  // onto itself
  return CopyThroughTemp(src, dst, false, stampNow);
}

// Tries a rename in place, then link and unlink, and across file systems a copy. The steps after a
// successful move are the same for all three ways.
bool MoveFileTo(const std::string& src, const std::string& dst, bool stampNow) {
  if (src.empty() || dst.empty() || !Exists(src)) return false;
  if (const auto fault = FaultFor(foRename, dst)) return Faulted(*fault);
  bool moved = ::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0;
  if (!moved && (errno == EINVAL || errno == ENOSYS)) {
    // File systems without RENAME_NOREPLACE: link refuses an existing name too.
    if (::link(src.c_str(), dst.c_str()) == 0) {
      ::unlink(src.c_str());
      moved = true;
    }
  } else if (!moved && errno == EXDEV) {
    // Exclusive, to keep the rule that a move never overwrites. The source's time is kept here
    // because stampNow is handled below for every way of moving.
    moved = CopyThroughTemp(src, dst, true, false);
    // The source goes only once the complete copy stands under its final name.
    if (moved) ::unlink(src.c_str());
  }
  if (!moved) return false;
  // A renamed file keeps its old permissions, so the owner's write bit is added here. The result
  // does not affect the move, which is already done.
  ClearReadOnly(dst);
  if (stampNow) SetModifiedTime(dst, nullptr);
  return true;
}

bool RemoveFile(const std::string& fileName, uint8_t mode) {
  if (!Exists(fileName)) return true;
  switch (mode) {
    case 0: return MoveToTrash(fileName);
    case 1: return ::unlink(fileName.c_str()) == 0;
    default: return true;
  }
}

// Opens for writing and then tries a lock without waiting. A file that cannot be opened, for
// instance for lack of write permission, counts as locked. flock is advisory, so it notices locks
// taken the same way; a lock gained here ends with the close.
bool IsFileLocked(const std::string& fileName) {
  if (!Exists(fileName)) return false;
  int fd = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;
  bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return locked;
}

bool IsOnDesktop(const std::string& fileName) {
  // Compares text, and both sides end in '/'. A file in a subfolder of the desktop does not match.
  return FolderOfPath(fileName) == GetSpecialFolder(4);
}

bool CreateDesktopShortcut(const std::string& target, const std::string& linkName) {
  std::string desktop = GetSpecialFolder(4);
  // A '/' in the name would put the shortcut into another folder.
  if (desktop.empty() || linkName.empty() || linkName.find('/') != std::string::npos) return false;
  // Exec takes the target as one quoted argument (desktop entry quoting).
  std::string exec = "\"";
  for (char c : target) {
    // These four characters keep a meaning inside the quotes, so a backslash goes before them: a$b
    // is written as a\$b.
    if (c == '"' || c == '`' || c == '$' || c == '\\') exec += '\\';
    exec += c;
  }
  exec += '"';
  std::string text = "[Desktop Entry]\nType=Application\nName=" + linkName + "\nExec=" + exec +
                     "\nPath=" + FolderOfPath(target) + "\nTerminal=false\n";
  std::string name = desktop + linkName + ".desktop";
  // Written under another name first, so the desktop does not show a half-written entry.
  std::string tmp = name + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    // Buffered text may fail to reach the file only now, so this is checked before the rename.
    if (!out.flush()) {
      std::remove(tmp.c_str());
      return false;
    }
  }
  ::chmod(tmp.c_str(), 0755);
  // Replaces an earlier shortcut of the same name.
  return std::rename(tmp.c_str(), name.c_str()) == 0;
}

namespace {

uint16_t Get16(const uint8_t* p, bool le) {
  // The bytes 12 34 give 0x3412 when le is true, else 0x1234.
  return le ? uint16_t(p[0] | (p[1] << 8)) : uint16_t((p[0] << 8) | p[1]);
}

uint32_t Get32(const uint8_t* p, bool le) {
  return le ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24)
            : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The offset of the second picture from an "MPF" APP2 body (TIFF layout).
int64_t MpfSecondImage(const uint8_t* data, int64_t size, int64_t tiff, int64_t segEnd) {
  if (segEnd - tiff < 8) return 0;
  const uint8_t* t = data + tiff;
  bool le;
  if (t[0] == 'I' && t[1] == 'I') le = true;
  else if (t[0] == 'M' && t[1] == 'M') le = false;
  else return 0;
  int64_t limit = segEnd - tiff;  // every offset stays inside the segment
  uint32_t ifd = Get32(t + 4, le);
  // Leaves room for the two-byte entry count. limit is at least 8 here, so the subtraction stays
  // positive.
  if (ifd > limit - 2) return 0;
  uint16_t count = Get16(t + ifd, le);
  if (ifd + 2 + int64_t(count) * 12 > limit) return 0;
  for (uint16_t i = 0; i < count; ++i) {
    // A directory entry takes 12 bytes: tag at 0, type at 2, length at 4 and the value or its
    // offset at 8.
    const uint8_t* e = t + ifd + 2 + i * 12;
    if (Get16(e, le) != 0xB002) continue;  // MP entry list
    uint32_t bytes = Get32(e + 4, le);
    uint32_t at = Get32(e + 8, le);
    // Two picture entries of 16 bytes are needed, hence 32. Comparing with limit - at avoids a sum
    // that could overflow.
    if (bytes < 32 || at > limit || bytes > limit - at) return 0;
    uint32_t second = Get32(t + at + 16 + 8, le);  // entry 1: attribute, size, offset
    // Offsets count from the TIFF header, not from the start of the file: header at 28 and offset
    // 5000 give 5028.
    int64_t abs = tiff + int64_t(second);
    // An index can be stale after editing, so the offset is accepted only if a picture starts
    // there. Zero would point at the header itself.
    if (second == 0 || abs + 2 > size || data[abs] != 0xFF || data[abs + 1] != 0xD8) return 0;
    return abs;
  }
  return 0;
}

}  // namespace

// Walks the header segments for an MP index and otherwise scans from where the walk stopped. The
// first picture starts at 0, so 0 is free to mean that there is no second one.
int64_t FindMpoSecondImage(const uint8_t* data, int64_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 0;
  // Walk the first picture's segments up to its scan.
  int64_t p = 2;
  while (p + 4 <= size && data[p] == 0xFF) {
    uint8_t marker = data[p + 1];
    // Behind the scan marker comes picture data without segment lengths, and D9 ends the picture,
    // so the walk stops at both.
    if (marker == 0xDA || marker == 0xD9) break;
    int64_t len = (int64_t(data[p + 2]) << 8) | data[p + 3];
    // The length counts its own two bytes, so less than 2 is broken; the next marker lies at p + 2
    // + len.
    if (len < 2 || p + 2 + len > size) break;
    if (marker == 0xE2 && len >= 6 && std::memcmp(data + p + 4, "MPF\0", 4) == 0) {
      // Four bytes of marker and length and four of "MPF\0" come before the TIFF header. A segment
      // at 20 with length 90 has its header at 28 and ends at 112.
      int64_t second = MpfSecondImage(data, size, p + 8, p + 2 + len);
      if (second > 0) return second;
    }
    // Jumping over whole segments also passes thumbnails stored in them, whose own start markers
    // would mislead the scan below.
    p += 2 + len;
  }
  // No usable index: the next SOI followed by an APPn marker.
  for (int64_t i = p; i + 4 <= size; ++i)
    if (data[i] == 0xFF && data[i + 1] == 0xD8 && data[i + 2] == 0xFF && (data[i + 3] & 0xF0) == 0xE0)
      return i;
  return 0;
}

bool SplitMpoFile(const std::string& fileName, TMemoryStream* first, TMemoryStream* second) {
  if (UpperCase(fileName).find(".MPO") == std::string::npos) return false;
  TMemoryStream m;
  try {
    m.LoadFromFile(fileName);
  } catch (const EStreamError&) {
    return false;
  }
  const uint8_t* d = m.Memory();
  int64_t size = m.Size();
  // Tested before either target is touched, so a refused file leaves both streams as they were.
  if (size < 4 || d[0] != 0xFF || d[1] != 0xD8 || d[2] != 0xFF || d[3] != 0xE1) return false;
  int64_t split = FindMpoSecondImage(d, size);
  if (split <= 0) return false;
  if (first) {
    first->Clear();
    first->WriteBuffer(d, split);
    // Both streams are handed over at their start, ready to be read.
    first->SetPosition(0);
  }
  if (second) {
    second->Clear();
    second->WriteBuffer(d + split, size - split);
    second->SetPosition(0);
  }
  return true;
}
