/*
 * Checks the turn number and hands the whole job to TranscodeJpegFile, reporting its failure as
 * exit code 1.
 */
#include "tools/tool_commands.h"

#include <cstdio>

#include "imaging/jpeg_codec.h"
#include "tools/tool_pictures.h"

// Lossless JPEG turn: N 0 = 90 counter-clockwise, 1 = 90 clockwise, 2 = 180.
int CmdJpegTurn(const TToolArgs& args) {
  static const char* usage = "jpegturn IN OUT N";
  int32_t mode = -1;
  // The count is tested first, so args[2] is read only when it exists.
  if (args.size() != 3 || !ParseToolInt(args[2], mode) || mode < 0 || mode > 2) return ToolUsage(usage);
  if (!TranscodeJpegFile(args[0], args[1], mode)) {
    std::fprintf(stderr, "jpegturn: cannot turn %s\n", args[0].c_str());
    return 1;
  }
  return 0;
}
