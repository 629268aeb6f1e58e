#include <cstdio>
#include <memory>

#include "foundation/sys_info.h"
#include "imaging/auto_enhance.h"
#include "imaging/correction_library.h"
#include "imaging/tone_effects.h"
#include "photos/dsp_effect.h"
#include "tools/tool_commands.h"
#include "tools/tool_pictures.h"

// enhance IN OUT MODE: automatic correction, MODE 0 the correction library
// (written into the library folder and loaded by a print-order engine, as
// the program does), 1 histogram-based enhancement, 2 tone lift. Prints the
// analysis for mode 1.
int CmdEnhance(const TToolArgs& args) {
  static const char* usage = "enhance IN OUT MODE";
  int32_t mode;
  if (args.size() != 3 || !ParseToolInt(args[2], mode) || mode < 0 || mode > 2) return ToolUsage(usage);
  TBitmap32 bmp;
  if (!LoadToolPicture(args[0], bmp)) {
    std::fprintf(stderr, "enhance: cannot read %s\n", args[0].c_str());
    return 1;
  }
  InitializeToneEffects();
  std::unique_ptr<TDSP_Effect> engine;
  if (mode == 0) {
    InitializeSysInfo();
    engine = std::make_unique<TDSP_Effect>(nullptr);
  }
  if (mode == 1) {
    TBitmap32 probe = bmp;
    THAnalysis analysis;
    AnalyseForEnhance(&probe, nullptr, nullptr, analysis);
    std::printf("%s\n", analysis.Report.c_str());
  }
  const bool done = AutoCorrect(&bmp, uint8_t(mode));
  std::printf("corrected: %s\n", done ? "yes" : "no (correction library not loaded)");
  engine.reset();
  if (mode == 0) FinalizeSysInfo();
  if (!SaveToolPicture(args[1], bmp)) {
    std::fprintf(stderr, "enhance: cannot write %s\n", args[1].c_str());
    return 1;
  }
  return 0;
}
