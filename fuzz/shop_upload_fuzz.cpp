// The bundled shop's reading of an upload body (the server is one program,
// so its two sources are compiled in here).
#include "server/shop_log.cpp"
#include "server/shop_upload.cpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024 * 1024) return 0;
  const std::string body(reinterpret_cast<const char*>(data), size);
  const TUploadCheck check = CheckUploadBody(body, UploadBoundary);
  size_t sink = check.FileName.size() + check.FileSize + check.Problem.size();
  for (const auto& [name, value] : check.Fields) sink += name.size() + value.size();
  sink += MaskPasswordKeepLength(body).size() + JsonString(body).size();
  volatile size_t keep = sink;
  (void)keep;
  return 0;
}
