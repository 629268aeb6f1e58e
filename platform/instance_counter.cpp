/*
 * Join locks a file of its own, renames it to ".lock" and keeps the descriptor; Count then tries
 * to lock each ".lock" file in the folder and counts the refusals. The open descriptor FFd is both
 * the lock and the mark of being joined, so Join calls Leave before it takes a new one.
 */
#include "platform/instance_counter.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

int TInstanceCounter::Join(const std::string& folder) {
  Leave();
  FError.clear();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    FError = "cannot create " + folder + ": " + ec.message();
    return 0;
  }
  // Counters in one process share a pid; the serial keeps their file names apart.
  static std::atomic<int> serial{0};
  std::string base = folder + "/" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  // The file is locked under a name that counters skip, then renamed into
  // view: a counter never sees an unlocked file of a live instance.
  std::string pending = base + ".new";
  int fd = ::open(pending.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    FError = "cannot create " + pending + ": " + std::strerror(errno);
    return 0;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(pending.c_str(), (base + ".lock").c_str()) != 0) {
    // The message is built first, since close and unlink may change errno.
    FError = "cannot lock " + pending + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(pending.c_str());
    return 0;
  }
  FFolder = folder;
  FFile = base + ".lock";
  FFd = fd;
  int n = Count();
  // This instance counts itself even when the folder cannot be read.
  return n < 1 ? 1 : n;
}

// The file is removed before the close releases its lock, so that its name does not outlive the
// lock. A second call does nothing.
void TInstanceCounter::Leave() {
  if (FFd < 0) return;
  ::unlink(FFile.c_str());
  ::close(FFd);
  FFd = -1;
  FFile.clear();
  FFolder.clear();
}

int TInstanceCounter::Count() const { return FFd < 0 ? 0 : CountIn(FFolder); }

int TInstanceCounter::CountIn(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int count = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (!EndsWith(name, ".lock")) continue;
    std::string path = folder + "/" + name;
    // An flock belongs to the open, not to the process, so this fresh descriptor is refused even
    // on the file this process holds.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) ++count;  // held by a live instance (this one included)
    } else {
      ::unlink(path.c_str());  // left by an instance that died
    }
    ::close(fd);
  }
  ::closedir(dir);
  return count;
}
