// The configuration list, the login command and the version file name, as
// a shop server or page could send them.
#include "app/shop/page_commands.h"
#include "app/shop/server_link.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t pos = 0;
  // pos reaches text.size() + 1 only after the last line is stored, which ends the loop; an empty
  // input still gives one empty line.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  TServer_Info info;
  size_t sink = ApplyServerConfig(lines, info) ? 1 : 0;
  info.Id = text.substr(0, 16);
  // The halves may overlap: with 20 bytes, Id takes bytes 0 to 15 and Pw bytes 10 to 19. An empty
  // text is fine, since substr(0) on it is valid.
  info.Pw = text.substr(text.size() / 2);
  info.QFD.Option = text;
  info.QFD.SaveNextURL = info.URL_Home;
  for (int kind = ukVersion; kind <= ukSaveCheck; ++kind)
    sink += MaskPasswordInUrl(BuildServerURL(info, static_cast<TServerURLKind>(kind), 3)).size();
  // A fresh record, so the lengths counted come from the login command and not from the Id and Pw
  // set above.
  TServer_Info login;
  sink += ParseLoginCommand(text, login) ? login.Id.size() + login.Pw.size() : 0;
  int32_t build = 0;
  sink += ReadServerBuild(text, build) ? static_cast<size_t>(build) : 0;
  sink += EncodeOptionTokens(text).size();
  volatile size_t keep = sink;
  (void)keep;
  return 0;
}
