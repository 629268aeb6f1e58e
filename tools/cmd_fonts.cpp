// brevano-tool fonts FOLDER: installs the embedded faces into FOLDER (as the
// editor window does at its first activation) and prints the face list.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/embedded_fonts.h"
#include "tools/tool_commands.h"

int CmdFonts(const TToolArgs& args) {
  if (args.size() != 1) return ToolUsage("fonts FOLDER");
  std::vector<std::string> list;
  TFontLog log;
  const TFontWriteFailure failure = InstallEmbeddedFonts(3, args[0], list, &log);
  AddInstalledFontNames(list);
  for (const auto& name : list) std::printf("%s\n", name.c_str());
  if (failure.Count == 0) return 0;
  std::fprintf(stderr, "error: %d font files not written, the first %s: %s\n", failure.Count, failure.File.c_str(),
               std::strerror(failure.Error));
  return 1;
}
