#include "tools/tool_commands.h"

#include <cstdio>

// One declaration and one table row per subcommand; the bodies live in
// tools/cmd_<name>.cpp.
int CmdFormat(const TToolArgs& args);
int CmdRle(const TToolArgs& args);
int CmdLzh(const TToolArgs& args);
int CmdGet(const TToolArgs& args);

const std::vector<TToolCommand>& ToolCommands() {
  static const std::vector<TToolCommand> commands = {
      {"format", "format FILE", CmdFormat},
      {"rle", "rle pack|unpack IN OUT [MAX_BYTES]", CmdRle},
      {"lzh", "lzh pack|unpack IN OUT [MAX_BYTES]", CmdLzh},
      {"get", "get URL OUT", CmdGet},
  };
  return commands;
}

int ToolUsage(const char* usage) {
  std::fprintf(stderr, "usage: brevano-tool %s\n", usage);
  return 2;
}
