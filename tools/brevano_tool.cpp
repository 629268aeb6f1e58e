#include "tools/tool_commands.h"

#include "platform/platform.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  // The byte codecs need neither the window system nor the platform layer:
  // they start without them, in a fraction of the time and memory.
  if (argc >= 2 && (std::strcmp(argv[1], "rle") == 0 || std::strcmp(argv[1], "lzh") == 0)) {
    for (const auto& c : ToolCommands())
      if (std::strcmp(argv[1], c.Name) == 0) return c.Run(TToolArgs(argv + 2, argv + argc));
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);  // fonts, text layout and the control gallery need one
  InitializePlatform();
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
    std::printf("usage: brevano-tool COMMAND [ARGS]\ncommands:\n");
    for (const auto& c : ToolCommands()) std::printf("  %s\n", c.Usage);
    return argc < 2 ? 2 : 0;
  }
  for (const auto& c : ToolCommands()) {
    if (std::strcmp(argv[1], c.Name) == 0) {
      TToolArgs args(argv + 2, argv + argc);
      return c.Run(args);
    }
  }
  std::fprintf(stderr, "brevano-tool: unknown command '%s'\n", argv[1]);
  return 2;
}
