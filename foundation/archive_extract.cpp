/*
 * Unpacks an archive held in memory into a folder, or lists what it holds. Extraction from a file
 * first reads the whole file into a string, then takes the same path as extraction from memory.
 * Each entry passes a type check and a path check before its data is copied block by block into a
 * temporary file and committed. The first refusal or error ends the call, and files committed
 * before it stay in the folder.
 */
#include "foundation/archive_extract.h"

#include "foundation/save_temp.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct TReader {
  archive* A = archive_read_new();
  ~TReader() { archive_read_free(A); }
};

// libarchive reads straight from bytes without copying them, so the string must outlive r. Filters
// and formats have to be enabled before the open, which detects them from the data.
bool OpenMemory(TReader& r, const std::string& bytes) {
  archive_read_support_filter_all(r.A);
  archive_read_support_format_all(r.A);
  return archive_read_open_memory(r.A, bytes.data(), bytes.size()) == ARCHIVE_OK;
}

// The entry's place inside folder, or empty when it would leave it.
fs::path SafeTarget(const fs::path& folder, const std::string& name) {
  if (name.empty()) return {};
  const fs::path rel(name);
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return {};
  for (const auto& part : rel)
    if (part == "..") return {};
  const fs::path target = (folder / rel).lexically_normal();
  const fs::path base = folder.lexically_normal();
  // Compares whole path components, so /out does not pass as a prefix of /output. A trailing slash
  // on folder leaves an empty last component, where the comparison stops.
  auto b = base.begin(), t = target.begin();
  for (; b != base.end() && !b->empty(); ++b, ++t)
    if (t == target.end() || *t != *b) return {};
  if (t == target.end()) return {};
  return target;
}

bool WriteEntry(archive* a, const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return false;
  // A link planted at the target is replaced, never followed.
  if (fs::is_symlink(fs::symlink_status(target, ec))) fs::remove(target, ec);
  // Written beside the target by the one save path, renamed over it when whole.
  TSaveTemp temp(target.string());
  if (!temp.Valid()) return false;
  const void* buf = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    const int rc = archive_read_data_block(a, &buf, &size, &offset);
    if (rc == ARCHIVE_EOF) break;
    // Warnings count as failures too, since only ARCHIVE_OK lets a block through.
    if (rc != ARCHIVE_OK) {
      SetLastSaveError(0);
      return false;
    }
    // Blocks carry their own offsets and a sparse file leaves gaps between them, so each block is
    // written at its offset rather than after the last one.
    if (::lseek(temp.Fd(), offset, SEEK_SET) < 0 || !temp.Write(buf, size)) return false;
  }
  return temp.Commit();
}

}  // namespace

bool TComp7z::ExtractAll(const std::string& Archive, const std::string& Folder) {
  std::ifstream in(Archive, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  return ExtractAllFromMemory(bytes, Folder);
}

bool TComp7z::ExtractAllFromMemory(const std::string& bytes, const std::string& Folder) {
  TReader r;
  if (!OpenMemory(r, bytes)) return false;
  const fs::path folder = fs::absolute(fs::path(Folder));
  archive_entry* e = nullptr;
  for (;;) {
    const int rc = archive_read_next_header(r.A, &e);
    if (rc == ARCHIVE_EOF) return true;
    if (rc != ARCHIVE_OK) return false;
    const char* name = archive_entry_pathname(e);
    // Folder entries are checked but not created; WriteEntry makes the parents of each file, so an
    // empty folder in the archive leaves nothing on disk.
    if (archive_entry_filetype(e) == AE_IFDIR) {
      if (!name || SafeTarget(folder, name).empty()) return false;
      continue;
    }
    // A hard link in a tar archive can report itself as a regular file, hence the separate link
    // tests.
    if (archive_entry_filetype(e) != AE_IFREG || archive_entry_hardlink(e) || archive_entry_symlink(e)) return false;
    const fs::path target = name ? SafeTarget(folder, name) : fs::path();
    if (target.empty() || !WriteEntry(r.A, target)) return false;
  }
}

// Names come back as stored, without the checks of extraction, and folders and links are listed
// too. After a failure, entries keeps those read so far.
bool TComp7z::ListEntries(const std::string& bytes, std::vector<TArchiveEntry>& entries) {
  entries.clear();
  TReader r;
  if (!OpenMemory(r, bytes)) return false;
  archive_entry* e = nullptr;
  for (;;) {
    const int rc = archive_read_next_header(r.A, &e);
    if (rc == ARCHIVE_EOF) return true;
    if (rc != ARCHIVE_OK) return false;
    const char* name = archive_entry_pathname(e);
    entries.push_back(TArchiveEntry{name ? name : "", archive_entry_size(e)});
    archive_read_data_skip(r.A);
  }
}
