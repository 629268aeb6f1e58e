// Page command URLs as any page could send them: classification, the
// parsers, the origin test and the design's local name.
#include "app/shop/page_commands.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string url(reinterpret_cast<const char*>(data), size);
  TServer_Info info;
  info.URL_Login = "http://127.0.0.1:8470/login.html";
  size_t sink = ClassifyWebCommand(url) + ParseWebCommand(url, info);
  const TServer_QFD& q = info.QFD;
  sink += q.ProductName.size() + q.DesignName.size() + q.FileName.size() + q.SaveNextURL.size() + q.UploadNextURL.size();
  sink += DesignFileName(url).size() + DesignFileName(q.FileName).size();
  sink += IsShopOrigin(url, info) ? 1 : 0;
  sink += SaveCheckAllows({url}) ? 1 : 0;
  sink += UploadOptionText(info).size();
  volatile size_t keep = sink;
  (void)keep;
  return 0;
}
