/*
 * Loads a picture, turns it in place by quarter turns and saves it under the second name, printing
 * the size after the turn.
 */
#include <cstdio>

#include "imaging/resample.h"
#include "tools/tool_commands.h"
#include "tools/tool_pictures.h"

// turn IN OUT N: N quarter turns clockwise (0..3).
int CmdTurn(const TToolArgs& args) {
  static const char* usage = "turn IN OUT N";
  int32_t n;
  // The order matters: n has no value until ParseToolInt succeeds. The range also makes the later
  // uint8_t cast exact.
  if (args.size() != 3 || !ParseToolInt(args[2], n) || n < 0 || n > 3) return ToolUsage(usage);
  TBitmap32 bmp;
  if (!LoadToolPicture(args[0], bmp)) {
    std::fprintf(stderr, "turn: cannot read %s\n", args[0].c_str());
    return 1;
  }
  RotateBitmap(&bmp, uint8_t(n));
  if (!SaveToolPicture(args[1], bmp)) {
    std::fprintf(stderr, "turn: cannot write %s: %s\n", args[1].c_str(), ToolWriteReason().c_str());
    return 1;
  }
  std::printf("size: %dx%d\n", bmp.Width(), bmp.Height());
  return 0;
}
