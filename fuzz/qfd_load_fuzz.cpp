// Feeds LoadQfdFile with one file per input (written to a temporary file,
// since the reader takes a name). The document buffer is allocated once.
// Its seed is a one-page document.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/doc_records.h"
#include "editor/qfd_file.h"
#include "fuzz/fuzz_file.h"

namespace {

class TNoThumbs final : public IQfdThumbs {
public:
  unsigned Sum = 0;
  bool GetPageBitmap(int32_t, TBitmap32&) override { return false; }
  void AddPage(int32_t, const std::string& name, const TBitmap32& thumb, TFPoint, TPxPageAttr) override {
    Sum += static_cast<unsigned>(name.size());
    const uint8_t* p = thumb.Bits();
    for (size_t i = 0; i < thumb.ByteSize(); ++i) Sum += p[i];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  static TPxDocRec* doc = [] {
    auto* d = new TPxDocRec;
    InitDocRec(*d);
    return d;
  }();
  static const std::string path = "/tmp/qfd_load_fuzz_" + std::to_string(getpid()) + ".qfd";
  if (!WriteInput(path, data, size)) return 0;
  TObjFileDB store(nullptr);
  TNoThumbs thumbs;
  TBitmap32 preview;
  TQfdEnv env;
  env.Message = [](int32_t, const std::string&, const std::string&) {};
  uint8_t productType = 0;
  // One load per input (each page costs its full record): the length picks
  // the cover filter, and every load lands on what the last one left.
  const int mode = static_cast<int>(size % 3);
  LoadQfdFile(path, *doc, store, mode, productType, nullptr, &thumbs, &preview, env);
  int32_t count = 0, bytes = 0;
  store.GetTotals(count, bytes);
  unsigned sum = thumbs.Sum + static_cast<unsigned>(count + bytes) + productType;
  for (size_t i = 0; i < preview.ByteSize(); ++i) sum += preview.Bits()[i];
  return static_cast<int>(sum & 0);
}
