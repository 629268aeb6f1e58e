#include "foundation/http_transfer.h"
#include "tools/tool_commands.h"

#include <cstdio>

// get URL OUT: downloads URL into the file OUT through the program's HTTP client.
int CmdGet(const TToolArgs& args) {
  if (args.size() != 2) return ToolUsage("get URL OUT");
  THTTP http;
  http.XferType = xtFile;
  http.URL_Request = args[0];
  http.Result_File = args[1];
  http.SetActive(true);
  http.SetActive(false);
  TSimpleHTTP& inner = http.HTTP();
  std::printf("status: %ld\n", inner.StatusCode());
  if (!http.LastTransferOK()) {
    std::printf("error: %d %s\n", inner.LastError(), inner.LastErrorText().c_str());
    return 1;
  }
  std::printf("bytes: %u\n", inner.Progress().BytesDone);
  return 0;
}
