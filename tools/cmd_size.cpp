#include "tools/tool_commands.h"

#include <cstdio>

#include "imaging/picture_reader.h"

// Pixel size from the picture's header: "WIDTH HEIGHT".
int CmdSize(const TToolArgs& args) {
  if (args.size() != 1) return ToolUsage("size FILE");
  TPoint size;
  if (!GetImageFileSize(args[0], size)) {
    std::fprintf(stderr, "size: %s: no size\n", args[0].c_str());
    return 1;
  }
  std::printf("%d %d\n", size.X, size.Y);
  return 0;
}
