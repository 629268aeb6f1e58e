/*
 * Copies or moves a list of paths into one folder and asks the user about names already taken.
 * TransferFiles checks the whole list for a folder going into itself before it changes anything on
 * disk. Then each item gets its target name and goes to MoveItem or CopyTree; a move that can't be
 * a rename across file systems becomes a copy followed by a delete. Counts and created paths
 * gather in one TTransferResult, and failed sources are collected for a single message after the
 * loop.
 */
#include "photos/file_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/language_texts.h"
#include "platform/message_box.h"

namespace fs = std::filesystem;

namespace {

// Uses lstat, so a link whose target is gone still counts as present; with stat its name would
// look free.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Replaces just the first "%s" as plain text, not through printf, so percent signs in a file name
// do no harm.
std::string Format1(const std::string& pattern, const std::string& value) {
  std::string out = pattern;
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, value);
  return out;
}

// Copies one file's bytes into a new file (never an existing one).
bool CopyFileBytes(const std::string& src, const std::string& dst, mode_t mode) {
  const int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // O_EXCL makes the open fail when the name exists, even as a dangling link. The mask strips the
  // file type bits from st_mode.
  const int out = open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
  if (out < 0) {
    close(in);
    return false;
  }
  char buf[1 << 16];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // A write may take fewer bytes than offered: if 40000 of 65536 go out, the next round offers
    // the other 25536 from offset 40000.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  close(in);
  // Some file systems report a write error only at close, and a move deletes its source on the
  // strength of this result.
  if (close(out) != 0) ok = false;
  // Reached only after O_EXCL created dst here, so the partial file removed is this call's own.
  if (!ok) unlink(dst.c_str());
  return ok;
}

// Copies src (file, link or folder tree) to the new name dst.
bool CopyTree(const std::string& src, const std::string& dst) {
  struct stat st;
  if (lstat(src.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    // Some links report size 0, hence the 4096 fallback. readlink adds no terminator, so the
    // string is cut to the returned length.
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = readlink(src.c_str(), target.data(), target.size());
    if (n < 0) return false;
    target.resize(static_cast<size_t>(n));
    return symlink(target.c_str(), dst.c_str()) == 0;
  }
  if (S_ISDIR(st.st_mode)) {
    // The owner bits are added so that a read-only folder can be filled: 0555 is requested as
    // 0755.
    if (mkdir(dst.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0) return false;
    std::error_code ec;
    bool ok = true;
    for (fs::directory_iterator it(src, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      // With &= a failed entry doesn't stop its siblings from being copied, yet the whole tree
      // still reports failure.
      ok &= CopyTree(Join(src, name), Join(dst, name));
    }
    return ok && !ec;
  }
  if (S_ISREG(st.st_mode)) return CopyFileBytes(src, dst, st.st_mode);
  return false;  // devices, sockets, pipes
}

bool MoveItem(const std::string& src, const std::string& dst) {
  // The kernel refuses an existing dst in the same step as the rename, so a name that appears
  // after the caller's check isn't overwritten. Only EXDEV, a different file system, leads on to
  // the copy.
  if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EXDEV) return false;
  if (!CopyTree(src, dst)) {
    std::error_code ec;
    fs::remove_all(dst, ec);
    return false;
  }
  std::error_code ec;
  fs::remove_all(src, ec);
  return !ec;
}

}  // namespace

// Compares path components, not characters, so "/a/bc" isn't below "/a/b". The second pass
// resolves links, which finds a target that reaches the folder by another route.
bool IsSameOrBelow(const std::string& folder, const std::string& child) {
  auto below = [](const fs::path& a, const fs::path& b) {
    auto ai = a.begin(), bi = b.begin();
    for (; ai != a.end(); ++ai, ++bi) {
      if (ai->empty()) continue;
      if (bi == b.end() || *ai != *bi) return false;
    }
    return true;
  };
  const fs::path f = fs::path(folder).lexically_normal(), c = fs::path(child).lexically_normal();
  if (below(f, c)) return true;
  std::error_code e1, e2;
  const fs::path rf = fs::weakly_canonical(f, e1), rc = fs::weakly_canonical(c, e2);
  return !e1 && !e2 && below(rf, rc);
}

std::string NumberedName(const std::string& folder, const std::string& name) {
  std::string stem = name, ext;
  const size_t dot = name.find_last_of('.');
  // A leading dot doesn't start an extension: ".profile" gives ".profile (2)", while "a.tar.gz"
  // gives "a.tar (2).gz".
  if (dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    ext = name.substr(dot);
  }
  for (unsigned n = 2;; ++n) {
    const std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
    if (!Exists(Join(folder, candidate))) return candidate;
  }
}

TTransferResult TransferFiles(const std::vector<std::string>& sources, const std::string& targetFolder, bool move,
                              TControl* owner) {
  TTransferResult r;
  for (const std::string& src : sources) {
    struct stat st;
    if (lstat(src.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && IsSameOrBelow(src, targetFolder)) {
      MessageBox(owner, LangTextUtf8(723), LangTextUtf8(533), MB_OK | MB_ICONERROR);
      r.Refused = true;
      return r;
    }
  }
  std::string failures;
  for (const std::string& src : sources) {
    const std::string name = BaseName(src);
    std::string dst = Join(targetFolder, name);
    // Checked inside the loop, so two sources with the same name clash as well: the second meets
    // the first one's result.
    if (Exists(dst)) {
      if (move && Join(targetFolder, name) == src) {  // onto itself
        ++r.Skipped;
        continue;
      }
      if (MessageBox(owner, Format1(LangTextUtf8(722), name), LangTextUtf8(304), MB_YESNO | MB_ICONQUESTION) !=
          IDYES) {
        ++r.Skipped;
        continue;
      }
      dst = Join(targetFolder, NumberedName(targetFolder, name));
    }
    const bool ok = move ? MoveItem(src, dst) : CopyTree(src, dst);
    if (!ok) {
      // MoveItem clears up its own failed copy. When only deleting the source failed, the copy at
      // dst may be the sole complete one, so it stays.
      if (!move) {
        std::error_code ec;
        if (Exists(dst)) fs::remove_all(dst, ec);
      }
      ++r.Failed;
      failures += "\n" + src;
      continue;
    }
    ++r.Done;
    r.Created.push_back(dst);
  }
  if (r.Failed) MessageBox(owner, LangTextUtf8(724) + failures, LangTextUtf8(533), MB_OK | MB_ICONERROR);
  return r;
}
