// Feeds the HTTP client's own text readers: answer lines, URL splitting and
// proxy texts. Inputs are capped at 64 KB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/http_transfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t total = 0;
  for (const auto& line : SplitHttpLines(text)) {
    if (line.find_first_of("\r\n") != std::string::npos) std::abort();
    total += line.size();
  }
  if (total > size) std::abort();

  std::string host;
  int port = 0;
  if (ParseProxyText(text, host, port) && host.size() > size) std::abort();

  TSimpleHTTP http;
  http.SilentExceptions = true;
  std::string url = text;
  if (http.SplitUrl(url)) total += url.size() + http.HostName.size() + http.UserName.size();
  return static_cast<int>(total & 0);
}
