/*
 * Shows how a page command URL is understood, without carrying the command out. The URL is first
 * parsed into a command, which is then applied to a local server record, and the fields printed
 * come from that record. The kind picks which fields are shown.
 */
#include "app/shop/page_commands.h"
#include "tools/tool_commands.h"

#include <cstdio>

// command URL: how the main window reads a page command: its kind, whether
// it parses, and the fields it fills (the password masked).
int CmdCommand(const TToolArgs& args) {
  if (args.size() != 1) return ToolUsage("command URL");
  static const char* const kinds[] = {"none", "Login", "Download", "FileSave", "FileUpload", "PopupClose"};
  const std::string& url = args[0];
  TServer_Info info;
  const TPageCommand command = ParsePageCommand(url);
  const TWebCommand kind = command.Kind;
  const uint8_t parsed = ApplyPageCommand(command, info);
  // The kind is used directly as an index, so the order of the names must follow the values of
  // TWebCommand.
  std::printf("kind: %s\n", kinds[kind]);
  // Applying returns a kind of its own; only one equal to the parsed kind, and not wcNone, counts
  // as parsed. A "no" still exits with 0.
  std::printf("parsed: %s\n", parsed == kind && kind != wcNone ? "yes" : "no");
  const TServer_QFD& q = info.QFD;
  switch (kind) {
    case wcLogin:
      std::printf("id: %s\npw: %s\nlogged_in: %s\n", info.Id.c_str(), info.Pw.empty() ? "" : "***",
                  info.LoggedIn ? "yes" : "no");
      break;
    case wcDownload:
    case wcFileUpload:
      std::printf("product: %s\ndesign: %s\nbase_pages: %d\nbase_price: %d\npage_price: %d\noption5: %s\n",
                  q.ProductName.c_str(), q.DesignName.c_str(), q.BasePages, q.BasePrice, q.PagePrice,
                  q.Option5.c_str());
      if (kind == wcDownload)
        std::printf("file: %s\nlocal_name: %s\n", q.FileName.c_str(), DesignFileName(q.FileName).c_str());
      else
        std::printf("next_url: %s\n", MaskPasswordInUrl(q.UploadNextURL).c_str());
      break;
    case wcFileSave:
      std::printf("option: %s\nnext_url: %s\n", q.SaveOption.c_str(), MaskPasswordInUrl(q.SaveNextURL).c_str());
      break;
    default: break;
  }
  return 0;
}
