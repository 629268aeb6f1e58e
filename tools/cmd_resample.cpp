/*
 * Loads a picture, resamples it to the given width and height with the chosen kind, and saves the
 * result. Each step that fails ends the command with exit code 1.
 */
#include <cstdio>
#include <string>

#include "imaging/resample.h"
#include "tools/tool_commands.h"
#include "tools/tool_pictures.h"


// resample IN OUT W H KIND: KIND 0 bilinear, 1 point sampling, 2 Lanczos-3.
int CmdResample(const TToolArgs& args) {
  static const char* usage = "resample IN OUT W H KIND";
  int32_t w, h, kind;
  // The kind is passed on as one byte, so larger numbers are refused here; 256 would otherwise
  // wrap to 0 and run as bilinear.
  if (args.size() != 5 || !ParseToolInt(args[2], w) || !ParseToolInt(args[3], h) || !ParseToolInt(args[4], kind) ||
      kind < 0 || kind > 255)
    return ToolUsage(usage);
  TBitmap32 src, dst;
  if (!LoadToolPicture(args[0], src)) {
    std::fprintf(stderr, "resample: cannot read %s\n", args[0].c_str());
    return 1;
  }
  ResampleBitmap(&src, &dst, w, h, uint8_t(kind));
  if (dst.Empty()) {
    std::fprintf(stderr, "resample: kind %d gives no picture\n", kind);
    return 1;
  }
  if (!SaveToolPicture(args[1], dst)) {
    std::fprintf(stderr, "resample: cannot write %s: %s\n", args[1].c_str(), ToolWriteReason().c_str());
    return 1;
  }
  std::printf("size: %dx%d\n", dst.Width(), dst.Height());
  return 0;
}
