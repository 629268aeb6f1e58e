#include "photos/folder_listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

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

bool StatListedFile(const std::string& path, TListedFile& file) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size_t slash = path.rfind('/');
  file.Name = slash == std::string::npos ? path : path.substr(slash + 1);
  file.Size = static_cast<int64_t>(st.st_size);
  file.DosTime = DateTimeToDosTime(UnixToDateTime(st.st_mtime));
  file.Attr = (st.st_mode & S_IWUSR) ? 0x20 : 0x21;
  return true;
}

std::vector<TListedFile> ListFolder(const std::string& folder, const std::string& mask) {
  std::vector<TListedFile> files;
  std::error_code ec;
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (!std::filesystem::is_directory(dir, ec)) return files;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.' || !MatchFileMask(name, mask)) continue;
    TListedFile f;
    if (!StatListedFile(dir + "/" + name, f)) continue;
    files.push_back(std::move(f));
  }
  std::sort(files.begin(), files.end(), [](const TListedFile& a, const TListedFile& b) { return a.Name < b.Name; });
  return files;
}
