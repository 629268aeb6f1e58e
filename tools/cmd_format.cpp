#include "tools/tool_commands.h"

#include <cstdio>
#include <sys/stat.h>

#include "foundation/file_format.h"

// The kind by the file's extension; by its first bytes when the extension
// is missing or names no kind.
int CmdFormat(const TToolArgs& args) {
  if (args.size() != 1) return ToolUsage("format FILE");
  const std::string& name = args[0];
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) {
    std::fprintf(stderr, "brevano-tool: cannot open '%s'\n", name.c_str());
    return 1;
  }
  TFormat f = File_Format(name, false);
  if (f == fmtEtc) f = File_Format(name, true);
  std::printf("%s\n", FormatName(f));
  return 0;
}
