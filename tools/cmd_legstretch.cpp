#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tools/work_view.h"
#include "tools/tool_commands.h"
#include "tools/tool_pictures.h"

namespace {

bool ParseFraction(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && value >= 0 && value <= 10;
}

}  // namespace

// legstretch IN OUT TOP BOTTOM TARGET: the full-resolution stretch of the
// rows between TOP and BOTTOM (fractions of the height) so that BOTTOM lands
// at TARGET.
int CmdLegStretch(const TToolArgs& args) {
  static const char* usage = "legstretch IN OUT TOP BOTTOM TARGET";
  double top, bottom, target;
  if (args.size() != 5 || !ParseFraction(args[2], top) || !ParseFraction(args[3], bottom) ||
      !ParseFraction(args[4], target) || top > bottom || target < top)
    return ToolUsage(usage);
  TBitmap32 src, dst;
  if (!LoadToolPicture(args[0], src) || src.Empty()) {
    std::fprintf(stderr, "legstretch: cannot read %s\n", args[0].c_str());
    return 1;
  }
  LegStretch(src, src.Width(), top, bottom, target, dst);
  if (!SaveToolPicture(args[1], dst)) {
    std::fprintf(stderr, "legstretch: cannot write %s\n", args[1].c_str());
    return 1;
  }
  std::printf("size: %dx%d\n", dst.Width(), dst.Height());
  std::printf("lines: %.4f %.4f\n", src.Height() * top / dst.Height(), src.Height() * target / dst.Height());
  return 0;
}
