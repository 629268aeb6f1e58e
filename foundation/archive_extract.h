// The archive extractor of the program's packed resources (font archives)
// and downloaded tools, on libarchive in place of the 7-Zip library. It is
// confined: every entry must be a regular file that stays inside the target
// folder (no absolute path, no "..", no links); files are written under a
// temporary name and renamed when complete; modes are not taken from the
// archive. Any refusal makes the whole call fail.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TArchiveEntry {
  std::string Name;
  int64_t Size = 0;
};

class TComp7z final {
public:
  // The library is linked in: always True.
  bool LoadDLL() { return true; }
  // Unpacks every entry into Folder, overwriting; False on any refusal or error.
  bool ExtractAll(const std::string& Archive, const std::string& Folder);
  bool ExtractAllFromMemory(const std::string& bytes, const std::string& Folder);
  // Names and sizes of the entries; False when the archive cannot be read.
  static bool ListEntries(const std::string& bytes, std::vector<TArchiveEntry>& entries);
};
