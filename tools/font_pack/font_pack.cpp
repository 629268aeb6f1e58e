// font_pack OUT.7z FILE: packs one font file into a 7-Zip archive under its
// base name, for the build step that compiles the embedded faces in.
#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Reads the whole input into memory and writes it with libarchive as one regular-file entry of a
// 7z archive. The archive is built under a temporary name and renamed to OUT.7z once it has closed
// without error, so a failed write leaves no partial archive under the final name. The exit code
// is 2 for a wrong argument count, 1 for a failed read or write and 0 on success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: font_pack OUT.7z FILE\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::vector<char> data;
  if (in) data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad() || data.empty()) {
    std::fprintf(stderr, "font_pack: cannot read %s\n", argv[2]);
    return 1;
  }
  std::string name = argv[2];
  // With no slash, find_last_of gives npos and npos + 1 wraps to 0, so "a.ttf" stays whole while
  // "fonts/a.ttf" becomes "a.ttf".
  name = name.substr(name.find_last_of('/') + 1);
  const std::string tmp = std::string(argv[1]) + ".tmp";
  archive* a = archive_write_new();
  bool ok = archive_write_set_format_7zip(a) == ARCHIVE_OK && archive_write_open_filename(a, tmp.c_str()) == ARCHIVE_OK;
  if (ok) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
    ok = archive_write_header(a, e) == ARCHIVE_OK &&
         archive_write_data(a, data.data(), data.size()) == static_cast<la_ssize_t>(data.size());
    archive_entry_free(e);
  }
  // The close stands left of && so it runs even after an earlier failure, and its own result
  // counts too.
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  if (!ok) std::fprintf(stderr, "font_pack: %s\n", archive_error_string(a) ? archive_error_string(a) : "write failed");
  archive_write_free(a);
  if (!ok || std::rename(tmp.c_str(), argv[1]) != 0) {
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
