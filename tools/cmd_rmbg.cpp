#include <cstdio>
#include <string>

#include "app/tools/remove_bg.h"
#include "imaging/picture_reader.h"
#include "tools/tool_commands.h"

// rmbg URL FOLDER IN OUT [png]: installs the removal tool from URL into
// FOLDER when needed (its signature checked against the update key), runs
// one removal of the photo IN and writes the cut-out to OUT: on white as
// JPEG, or the tool's picture with its alpha with "png". Prints the events.
int CmdRmbg(const TToolArgs& args) {
  static const char* usage = "rmbg URL FOLDER IN OUT [png]";
  if (args.size() != 4 && !(args.size() == 5 && args[4] == "png")) return ToolUsage(usage);
  const bool png = args.size() == 5;
  TRMBG_Manager m;
  m.SetFolder(args[1]);
  m.OnEvent = [](TRMBG_Manager*, const TRMBG_Event& e) {
    std::printf("event: %d %d%s %s\n", e.Kind, e.Percent, e.Failed ? " failed" : "", e.Text.c_str());
  };
  if (!m.Install(args[0])) {
    std::fprintf(stderr, "rmbg: the tool could not be installed\n");
    return 1;
  }
  TBitmap32 picture, onWhite;
  if (!LoadImageFile(args[2], picture, 0)) {
    std::fprintf(stderr, "rmbg: cannot read %s\n", args[2].c_str());
    return 1;
  }
  if (!RunBackgroundRemoval(m, picture, args[3], png, onWhite)) {
    std::fprintf(stderr, "rmbg: the removal gave no picture\n");
    return 1;
  }
  std::printf("written: %s\n", args[3].c_str());
  return 0;
}
