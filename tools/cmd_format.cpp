#include "tools/tool_commands.h"

#include <cstdio>

// Filled in with the file-kind table.
int CmdFormat(const TToolArgs& args) {
  if (args.size() != 1) return ToolUsage("format FILE");
  std::printf("fmtEtc\n");
  return 0;
}
