// A folder's plain files matched against a name mask with the Windows
// wildcard rules ('?' one character, '*' any run, "*.*" every name, ASCII
// case folded). Hidden (dot) files and anything not a regular file are
// skipped; the result is sorted by name (bytes).
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TListedFile {
  std::string Name;   // without folder
  int64_t Size = 0;
  uint32_t DosTime = 0;  // local modification time, 2-second steps
  uint32_t Attr = 0x20;  // $20, $21 without owner write permission
};

bool MatchFileMask(const std::string& name, const std::string& mask);
// Empty for a folder that does not exist.
std::vector<TListedFile> ListFolder(const std::string& folder, const std::string& mask);
// The names of the folder's entries (not hidden, not folders) that match
// mask, sorted by bytes, not stat'ed. counted as for ListFolderEach; the
// result is its count, -1 for a folder that cannot be opened.
int32_t ListFolderNames(const std::string& folder, const std::string& mask, std::vector<std::string>& names,
                        const std::function<bool(const std::string& name)>& counted = nullptr);
// The same files in the same order, each given to take as it is stat'ed;
// the listing ends early when take returns false (files after it are not
// stat'ed). counted, when given, is asked about the name of every plain file
// of the folder (links followed; hidden files left out), whatever the mask
// and however far the listing went: the result is how many it accepted.
int32_t ListFolderEach(const std::string& folder, const std::string& mask,
                       const std::function<bool(const TListedFile&)>& take,
                       const std::function<bool(const std::string& name)>& counted = nullptr);
// The facts of one file as a listing gives them; false when it is not a plain file.
bool StatListedFile(const std::string& path, TListedFile& file);
// The same from a stat already made (of name's file).
bool ListedFileOf(const struct stat& st, std::string name, TListedFile& file);
