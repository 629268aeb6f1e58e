// The input as a folder's thumbnail cache file: open (index, repair), read
// the record of the folder's one picture, add one record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "photos/cache_db.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  // The folder and its picture are made once, on the first input, and shared by the later ones.
  // mkdtemp writes the final name into tmpl, so that has to be a writable array.
  static const std::string dir = [] {
    char tmpl[] = "/tmp/thumb_cache_fuzz.XXXXXX";
    std::string d = mkdtemp(tmpl);
    FILE* f = std::fopen((d + "/a.jpg").c_str(), "wb");
    // Only the two JPEG start bytes and a word: the file exists under a picture's name but holds
    // no decodable image.
    std::fputs("\xFF\xD8 picture", f);
    std::fclose(f);
    return d;
  }();
  const std::string cacheFile = dir + "/.quillfen.qfc";
  // Mode "wb" empties the file first, so a record added at the end of the previous run does not
  // leak into this input.
  FILE* f = std::fopen(cacheFile.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  TCacheDB cache(nullptr);
  cache.ForceCreate = true;
  cache.SetFileName(dir + "/quillfen.qfc");
  cache.SetActive(true);
  size_t touched = 0;
  for (const std::string& line : cache.IndexLines()) touched += line.size();
  TBitmap32 bmp;
  TImgDBEntry entry;
  for (int32_t thumbSize : {80, 145}) {
    if (cache.DB_Read(dir + "/a.jpg", bmp, entry, thumbSize)) {
      for (size_t i = 0; i < bmp.ByteSize(); ++i) touched += bmp.Bits()[i];
      touched += entry.Format;
    }
  }
  TBitmap32 thumb(3, 2);
  // The reads above may have filled entry from the cache file; it is cleared so that the added
  // record does not depend on them.
  ClearEntry(entry);
  cache.DB_Add(dir + "/a.jpg", thumb, entry, 99);
  volatile size_t sink = touched;
  (void)sink;
  return 0;
}
