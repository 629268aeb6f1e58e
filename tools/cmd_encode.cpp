/*
 * Turns one picture file into a JPEG file: CmdEncode checks all options before it reads the
 * picture, then saves it, and returns 1 when either file step fails.
 */
#include "tools/tool_commands.h"

#include <cstdio>

#include "imaging/jpeg_codec.h"
#include "imaging/picture_reader.h"
#include "tools/tool_pictures.h"

// Encodes a picture as JPEG with the system's encoder; --alpha writes the
// four-channel form that carries the alpha channel.
int CmdEncode(const TToolArgs& args) {
  static const char* usage = "encode IN OUT.jpg --quality Q [--alpha]";
  // Stays at -1 when --quality is absent, which the check after the loop refuses.
  int32_t quality = -1;
  bool alpha = false;
  if (args.size() < 2) return ToolUsage(usage);
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--quality" && i + 1 < args.size()) {
      if (!ParseToolInt(args[++i], quality) || quality < 0 || quality > 100) return ToolUsage(usage);
    } else if (args[i] == "--alpha") {
      alpha = true;
    } else {
      return ToolUsage(usage);
    }
  }
  if (quality < 0) return ToolUsage(usage);
  TBitmap32 bmp;
  // The second reader is tried only when the first one fails.
  if (!LoadImageFile(args[0], bmp, 0) && !LoadToolPicture(args[0], bmp)) {
    std::fprintf(stderr, "encode: %s: cannot read\n", args[0].c_str());
    return 1;
  }
  if (alpha) {
    // Both steps have to come before the save they prepare.
    bmp.SetPixelFormat(pf32bit);
    SetJpegPseudoRGBA();
  }
  if (!SaveJpegFile(&bmp, args[1], quality)) {
    std::fprintf(stderr, "encode: cannot write %s\n", args[1].c_str());
    return 1;
  }
  return 0;
}
