// Clipboard and drop file lists: the URI list, the GNOME copied-files form
// and the URI list with KDE's cut mark, from the same bytes. No path may
// come out relative or with a NUL byte, and the item bound holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "photos/file_uris.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2 * MaxUriBytes) return 0;
  const std::string s(reinterpret_cast<const char*>(data), size);
  TMimeData uriList, gnome, kde;
  uriList.Set("text/uri-list", s);
  gnome.Set("x-special/gnome-copied-files", s);
  kde.Set("text/uri-list", s);
  kde.Set("application/x-kde-cutselection", size > 0 && (data[0] & 1) ? "1" : "0");
  for (const TMimeData* d : {&uriList, &gnome, &kde}) {
    const TFileUris uris = ReadFileUris(*d);
    if (uris.Paths.size() > MaxUriItems) __builtin_trap();
    for (const std::string& p : uris.Paths) {
      if (p.empty() || p[0] != '/' || p.find('\0') != std::string::npos) __builtin_trap();
      // What was read writes back and reads the same.
      std::string again;
      if (!PathFromFileUri(FileUriFromPath(p), again) || again != p) __builtin_trap();
    }
  }
  return 0;
}
