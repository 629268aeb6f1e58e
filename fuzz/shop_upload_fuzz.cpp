// The bundled shop's reading of an upload body (the server is one program,
// so its two sources are compiled in here).
#include "server/shop_log.cpp"
#include "server/shop_upload.cpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024 * 1024) return 0;
  const std::string body(reinterpret_cast<const char*>(data), size);
  const TUploadCheck check = CheckUploadBody(body, UploadBoundary);
  size_t sink = check.FileName.size() + check.FileSize + check.Problem.size();
  for (const auto& [name, value] : check.Fields) sink += name.size() + value.size();
  // The request log's lines must parse whatever bytes an address holds.
  const std::string json = JsonString(body);
  if (!IsValidUtf8(json)) std::abort();
  sink += MaskPasswordKeepLength(body).size() + json.size();
  volatile size_t keep = sink;
  (void)keep;
  return 0;
}
