/*
 * Binds two entry points of a shared library, loaded from a given path or from a copy of an
 * embedded resource placed in a folder. Both routes go through LoadFile, which sets the module's
 * globals only when everything has succeeded; Loaded then makes further load calls return at once.
 * UnloadPerfectlyClear undoes the binding, and entry pointers fetched earlier must not be used
 * after it.
 */
#include "imaging/correction_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/resources.h"

namespace {
void* Handle = nullptr;
bool Loaded = false;
TPerfectlyClearComprehensive Correct = nullptr;
TReleasePCLibComprehensive Release = nullptr;

constexpr const char* LibraryName = "libpcs.so";

// Reads by offset, so short reads are continued. The final one-byte read must hit the end of the
// file, so a longer file with the same beginning does not match.
bool SameBytes(int fd, const std::string& expected) {
  std::string got(expected.size(), '\0');
  size_t done = 0;
  while (done < got.size()) {
    const ssize_t n = pread(fd, got.data() + done, got.size() - done, off_t(done));
    if (n <= 0) return false;
    done += size_t(n);
  }
  char extra;
  return pread(fd, &extra, 1, off_t(done)) == 0 && got == expected;
}

// The checks and the binding run on one open file, so the file checked is
// the file loaded. expected, when given, is the whole content it must have.
bool LoadFile(const std::string& libraryFile, const std::string* expected) {
  if (Loaded) return true;
  // O_NONBLOCK keeps the open from hanging on a pipe, which the regular-file test then refuses.
  const int fd = open(libraryFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  // A library that someone else can replace would run their code.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
            (!expected || SameBytes(fd, *expected));
  void* h = nullptr;
  // The descriptor must stay open until dlopen returns, as the path refers to it. RTLD_NOW makes
  // unresolved symbols fail here, not at the first call.
  if (ok) h = dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
  close(fd);
  if (!h) return false;
  auto correct = reinterpret_cast<TPerfectlyClearComprehensive>(dlsym(h, "_PerfectlyClearComprehensive"));
  auto release = reinterpret_cast<TReleasePCLibComprehensive>(dlsym(h, "ReleasePCLibComprehensive"));
  if (!correct || !release) {
    dlclose(h);
    return false;
  }
  Handle = h;
  Correct = correct;
  Release = release;
  Loaded = true;
  return true;
}

bool WriteNewFile(const std::string& file, const std::string& bytes) {
  // The temporary file lies beside the target, so the rename stays within one file system and
  // replaces the old file in one step.
  std::string temp = file + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  // mkstemp creates the file for its owner alone; 0644 lets others read it and still passes the
  // write-permission test in LoadFile.
  bool ok = fchmod(fd, 0644) == 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  ok = close(fd) == 0 && ok;
  // Moved over the old file: a program already running it keeps its copy.
  ok = ok && rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace

bool LoadPerfectlyClear(const std::string& libraryFile) { return LoadFile(libraryFile, nullptr); }

bool InstallPerfectlyClear(const std::string& folder) {
  if (Loaded) return true;
  std::string bytes;
  if (folder.empty() || !LoadResourceData("LIBRARY", LibraryName, bytes) || bytes.empty()) return false;
  const std::string file = folder + (folder.back() == '/' ? "" : "/") + LibraryName;
  if (LoadFile(file, &bytes)) return true;  // written before, unchanged
  return WriteNewFile(file, bytes) && LoadFile(file, &bytes);
}

bool PerfectlyClearLoaded() { return Loaded; }

TPerfectlyClearComprehensive PerfectlyClearEntry() { return Loaded ? Correct : nullptr; }

void UnloadPerfectlyClear() {
  if (!Loaded) return;
  // Release is code inside the library, so it has to run before dlclose.
  if (Release) Release();
  if (Handle) dlclose(Handle);
  Handle = nullptr;
  Correct = nullptr;
  Release = nullptr;
  Loaded = false;
}

// Closes a loaded library without calling its Release. A null correct leaves the module unloaded.
void SetPerfectlyClearEntriesForTest(TPerfectlyClearComprehensive correct, TReleasePCLibComprehensive release) {
  if (Handle) dlclose(Handle);
  Handle = nullptr;
  Correct = correct;
  Release = release;
  Loaded = correct != nullptr;
}
