// brevano-tool fonts FOLDER: installs the embedded faces into FOLDER (as the
// editor window does at its first activation) and prints the face list.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/embedded_fonts.h"
#include "tools/tool_commands.h"

int CmdFonts(const TToolArgs& args) {
  if (args.size() != 1) return ToolUsage("fonts FOLDER");
  std::vector<std::string> list;
  TFontLog log;
  InstallEmbeddedFonts(3, args[0], list, &log);
  AddInstalledFontNames(list);
  for (const auto& name : list) std::printf("%s\n", name.c_str());
  return 0;
}
