#include "foundation/save_temp.h"

#include "foundation/fault_hook.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

thread_local int LastError = 0;

constexpr const char* TempMark = ".saving-";
constexpr size_t TempMarkLen = 8;
constexpr size_t UniqueLen = 6;

std::string FolderOf(const std::string& target) {
  const std::filesystem::path p(target);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// UniqueLen letters and digits, as mkstemp would pick them.
std::string UniquePart() {
  static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string s(UniqueLen, 'X');
  for (char& c : s) c = Digits[random() % (sizeof Digits - 1)];
  return s;
}

}  // namespace

bool IsSaveTempName(const std::string& fileName) {
  // "." + at least one character + mark + unique part
  if (fileName.size() < 2 + TempMarkLen + UniqueLen || fileName[0] != '.') return false;
  return fileName.compare(fileName.size() - UniqueLen - TempMarkLen, TempMarkLen, TempMark) == 0 &&
         fileName.find('/') == std::string::npos;
}

int32_t RemoveStaleSaveTemps(const std::string& folder) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return 0;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d))
    if (IsSaveTempName(e->d_name)) names.emplace_back(e->d_name);
  ::closedir(d);
  int32_t removed = 0;
  const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return 0;
  for (const std::string& name : names) {
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {}, named {};
    // A running save holds the lock from before its file could be seen
    // until after it is renamed away.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named) &&
        ::unlinkat(dirFd, name.c_str(), 0) == 0)
      ++removed;
    // Unlinked before the lock is let go: a save that was just creating
    // this file sees it gone once it holds the lock.
    ::close(fd);
  }
  ::close(dirFd);
  return removed;
}

int LastSaveError() { return LastError; }
void SetLastSaveError(int err) { LastError = err; }

std::string SaveErrorText(int err) {
  switch (err) {
    case 0: return std::string();
    case ENOSPC:
    case EDQUOT: return "저장 공간이 부족합니다.";
    case EACCES:
    case EPERM: return "파일을 쓸 권한이 없습니다.";
    case EROFS: return "읽기 전용 폴더입니다.";
    case EIO: return "디스크 입출력 오류가 났습니다.";
    case ENOENT:
    case ENOTDIR: return "폴더가 없습니다.";
    case ENAMETOOLONG: return "파일 이름이 너무 깁니다.";
    case EEXIST: return "같은 이름의 파일이 이미 있습니다.";
    default: return "파일 오류 (" + std::to_string(err) + ").";
  }
}

bool TSaveTemp::Fail(int err) {
  if (FError == 0) FError = err ? err : EIO;
  LastError = FError;
  return false;
}

TSaveTemp::TSaveTemp(const std::string& target) : FTarget(target) {
  LastError = 0;
  const std::string folder = FolderOf(target);
  const std::string base = std::filesystem::path(target).filename().string();
  if (base.empty()) {
    Fail(EINVAL);
    return;
  }
  // A folder that cannot be written refuses the file at its creation; a
  // full or failing disk takes the file and fails its writes.
  if (const auto fault = FaultFor(foWrite, target)) {
    if (*fault == fkNoPermission || *fault == fkReadOnly) {
      Fail(FaultErrno(*fault));
      return;
    }
    FWriteFault = FaultErrno(*fault);
  }
  RemoveStaleSaveTemps(folder);
  // A new file takes 0666 less the umask from the kernel: the umask is
  // never read by setting it, which would race with saves on other threads.
  struct stat st {};
  const bool replaces = ::stat(target.c_str(), &st) == 0;
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::string name = folder + "/." + base + TempMark + UniquePart();
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      Fail(errno);
      return;
    }
    // A clean-up elsewhere may have taken the file between its creation
    // and the lock; it is unlinked then, and another one is made.
    struct stat own {};
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &own) != 0 || own.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    if (replaces) ::fchmod(fd, st.st_mode & 07777);
    FFd = fd;
    FName = name;
    return;
  }
  Fail(EEXIST);
}

TSaveTemp::~TSaveTemp() {
  if (FFd < 0) return;
  const int saved = errno;
  if (!FCommitted) ::unlink(FName.c_str());
  ::close(FFd);
  errno = saved;
}

bool TSaveTemp::Write(const void* data, size_t size) {
  if (FFd < 0 || FCommitted) return Fail(EBADF);
  if (FError) return Fail(FError);
  const char* p = static_cast<const char*>(data);
  // A faulted disk takes about half of what is written, as a full one would.
  if (FWriteFault) {
    if (size > 1 && ::write(FFd, p, size / 2) < 0) return Fail(errno);
    return Fail(FWriteFault);
  }
  while (size > 0) {
    const ssize_t n = ::write(FFd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool TSaveTemp::Commit() {
  if (FFd < 0 || FCommitted) return Fail(FError ? FError : EBADF);
  if (FError) return Fail(FError);
  if (FWriteFault) return Fail(FWriteFault);
  if (::fsync(FFd) != 0) return Fail(errno);
  if (const auto fault = FaultFor(foRename, FTarget)) return Fail(FaultErrno(*fault));
  // The lock is held over the rename, so no clean-up can take the file first.
  if (::rename(FName.c_str(), FTarget.c_str()) != 0) return Fail(errno);
  FCommitted = true;
  ::close(FFd);
  FFd = -1;
  return true;
}

bool WriteFileReplacing(const std::string& fileName, const void* data, size_t size) {
  TSaveTemp temp(fileName);
  return temp.Valid() && temp.Write(data, size) && temp.Commit();
}

bool WriteFileReplacing(const std::string& fileName, const std::vector<uint8_t>& bytes) {
  return WriteFileReplacing(fileName, bytes.data(), bytes.size());
}

bool WriteFileReplacing(const std::string& fileName, const std::string& bytes) {
  return WriteFileReplacing(fileName, bytes.data(), bytes.size());
}
