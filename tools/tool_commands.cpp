#include "tools/tool_commands.h"

#include <cstdio>

// One declaration and one table row per subcommand; the bodies live in
// tools/cmd_<name>.cpp.
int CmdFormat(const TToolArgs& args);

const std::vector<TToolCommand>& ToolCommands() {
  static const std::vector<TToolCommand> commands = {
      {"format", "format FILE", CmdFormat},
  };
  return commands;
}

int ToolUsage(const char* usage) {
  std::fprintf(stderr, "usage: brevano-tool %s\n", usage);
  return 2;
}
