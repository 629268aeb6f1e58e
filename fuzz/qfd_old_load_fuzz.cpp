// Feeds the readers of the older document versions: the first byte picks
// the version's magic, the rest follows it in the file. Page converters get
// the unpacked blocks the input makes.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/doc_records.h"
#include "editor/qfd_file.h"
#include "fuzz/fuzz_file.h"
#include "editor/qfd_old_versions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (4u << 20)) return 0;
  static TPxDocRec* doc = [] {
    auto* d = new TPxDocRec;
    InitDocRec(*d);
    return d;
  }();
  const TDocVersionRec& row = DocVersions[data[0] % (QfdVersionCount - 1)];  // never the current one
  static const std::string path = "/tmp/qfd_old_load_fuzz_" + std::to_string(getpid()) + ".qfd";
  std::vector<uint8_t> file(row.Magic, row.Magic + 4);
  file.insert(file.end(), data + 1, data + size);
  if (!WriteInput(path, file.data(), file.size())) return 0;
  TObjFileDB store(nullptr);
  TBitmap32 preview;
  TQfdEnv env;
  env.Message = [](int32_t, const std::string&, const std::string&) {};
  uint8_t productType = 0;
  LoadQfdFile(path, *doc, store, data[0] >> 7, productType, nullptr, nullptr, &preview, env);
  unsigned sum = productType;
  for (int32_t i = 0; i < DocPageCount(*doc); ++i) sum += static_cast<unsigned>(doc->Pages[i].ObjCount);
  for (size_t i = 0; i < preview.ByteSize(); ++i) sum += preview.Bits()[i];
  // The converters straight from the input, by the layout lengths.
  std::vector<uint8_t> raw(data + 1, data + size);
  static TPxPageRec* page = NewPageBuf();  // every byte is written by the converter
  ConvertPage26(raw, *page);
  sum += static_cast<unsigned>(page->ObjCount);
  return static_cast<int>(sum & 0);
}
