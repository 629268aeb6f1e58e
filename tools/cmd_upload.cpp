#include "app/shop/upload_client.h"
#include "tools/tool_commands.h"

#include <cstdio>
#include <cstdlib>

// upload URL FILE [NAME=VALUE ...]: sends FILE as the design upload with the
// given form fields and prints the shop's answer. CA_FILE in the environment
// names extra trusted certificates for https.
int CmdUpload(const TToolArgs& args) {
  if (args.size() < 2) return ToolUsage("upload URL FILE [NAME=VALUE ...]");
  VCL_WebXfer::TWebXfer xfer;
  if (const char* ca = std::getenv("CA_FILE")) xfer.CAFile = ca;
  xfer.OnStatus = [](const VCL_WebXfer::TXferStatus& s) {
    if (s.Kind != 2) std::printf("status %d: %s\n", s.Kind, s.Message.c_str());
  };
  const std::vector<std::string> fields(args.begin() + 2, args.end());
  const bool ok = VCL_WebXfer::WebXferUploadFile(xfer, args[0], args[1], fields);
  for (const auto& item : xfer.XferResults()) std::printf("answer: %s\n", item.c_str());
  std::printf("result: %s\n", ok ? "accepted" : "failed");
  if (!ok && !xfer.LastError().empty()) std::printf("reason: %s\n", xfer.LastError().c_str());
  return ok ? 0 : 1;
}
