#include "photos/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "foundation/date_time.h"
#include "photos/name_text.h"

namespace {

bool Match(const char* n, const char* m) {
  // Iterative wildcard match with one back-track point for the last '*'.
  const char* star = nullptr;
  const char* retry = nullptr;
  while (*n) {
    if (*m == '*') {
      star = m++;
      retry = n;
    } else if (*m == '?' || (*m && NameText::UpChar(*m) == NameText::UpChar(*n))) {
      ++m;
      ++n;
    } else if (star) {
      m = star + 1;
      n = ++retry;
    } else {
      return false;
    }
  }
  while (*m == '*') ++m;
  return *m == '\0';
}

}  // namespace

bool MatchFileMask(const std::string& name, const std::string& mask) {
  // "*.*" matches names with and without a dot, as on Windows.
  size_t n = mask.size();
  if (n >= 3 && mask.compare(n - 3, 3, "*.*") == 0) n -= 2;
  std::string m(mask.data(), n);
  return Match(name.c_str(), m.empty() ? "*" : m.c_str());
}

namespace {

void FactsOf(const struct stat& st, std::string name, TListedFile& file) {
  file.Name = std::move(name);
  file.Size = static_cast<int64_t>(st.st_size);
  file.DosTime = DateTimeToDosTime(UnixToDateTime(st.st_mtime));
  file.Attr = (st.st_mode & S_IWUSR) ? 0x20 : 0x21;
}

}  // namespace

bool ListedFileOf(const struct stat& st, std::string name, TListedFile& file) {
  if (!S_ISREG(st.st_mode)) return false;
  FactsOf(st, std::move(name), file);
  return true;
}

bool StatListedFile(const std::string& path, TListedFile& file) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size_t slash = path.rfind('/');
  FactsOf(st, slash == std::string::npos ? path : path.substr(slash + 1), file);
  return true;
}

namespace {

// Sorted by bytes as std::sort would: by the first eight bytes (as one
// big-endian number, short names padded with zeros, which no name holds)
// and by the whole names only where those are alike.
void SortNames(std::vector<std::string>& names) {
  struct TKeyed {
    uint64_t Key;
    uint32_t Index;
  };
  std::vector<TKeyed> keyed(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    uint64_t key = 0;
    const std::string& n = names[i];
    for (size_t b = 0; b < 8; ++b) key = key << 8 | (b < n.size() ? static_cast<unsigned char>(n[b]) : 0u);
    keyed[i] = {key, static_cast<uint32_t>(i)};
  }
  std::sort(keyed.begin(), keyed.end(), [&](const TKeyed& a, const TKeyed& b) {
    return a.Key != b.Key ? a.Key < b.Key : names[a.Index] < names[b.Index];
  });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (const TKeyed& k : keyed) sorted.push_back(std::move(names[k.Index]));
  names.swap(sorted);
}

// The names of an open folder: see ListFolderNames.
int32_t NamesOf(DIR* d, const std::string& mask, std::vector<std::string>& names,
                const std::function<bool(const std::string& name)>& counted) {
  // The count goes by the entry types the folder gives (a stat only for
  // links and unknown ones).
  const int fd = ::dirfd(d);
  names.clear();
  int32_t count = 0;
  while (const dirent* e = ::readdir(d)) {
    const char* name = e->d_name;
    if (name[0] == '\0' || name[0] == '.' || e->d_type == DT_DIR) continue;
    std::string n = name;
    if (counted && counted(n)) {
      struct stat st;
      if (e->d_type == DT_REG ||
          ((e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) && ::fstatat(fd, name, &st, 0) == 0 && S_ISREG(st.st_mode)))
        ++count;
    }
    if (MatchFileMask(n, mask)) names.push_back(std::move(n));
  }
  SortNames(names);
  return count;
}

DIR* OpenFolder(const std::string& folder) {
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return ::opendir(dir.c_str());
}

}  // namespace

int32_t ListFolderNames(const std::string& folder, const std::string& mask, std::vector<std::string>& names,
                        const std::function<bool(const std::string& name)>& counted) {
  names.clear();
  DIR* d = OpenFolder(folder);
  if (!d) return -1;
  const int32_t count = NamesOf(d, mask, names, counted);
  ::closedir(d);
  return count;
}

int32_t ListFolderEach(const std::string& folder, const std::string& mask,
                       const std::function<bool(const TListedFile&)>& take,
                       const std::function<bool(const std::string& name)>& counted) {
  DIR* d = OpenFolder(folder);
  if (!d) return 0;
  // Names first; then each stat'ed relative to the open folder (no path walk
  // per file), as far as the taker wants them.
  std::vector<std::string> names;
  const int32_t count = NamesOf(d, mask, names, counted);
  const int fd = ::dirfd(d);
  TListedFile f;
  for (std::string& name : names) {
    struct stat st;
    if (::fstatat(fd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    FactsOf(st, std::move(name), f);
    if (!take(f)) break;
  }
  ::closedir(d);
  return count;
}

std::vector<TListedFile> ListFolder(const std::string& folder, const std::string& mask) {
  std::vector<TListedFile> files;
  ListFolderEach(folder, mask, [&](const TListedFile& f) {
    files.push_back(f);
    return true;
  });
  return files;
}
