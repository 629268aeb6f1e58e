/*
 * Draws one text object in the middle of a square white canvas and saves it, then reports the
 * number of lines and the canvas size. The canvas is sized from the text before drawing.
 */
#include <cstdio>
#include <cstdlib>

#include "document/text_objects.h"
#include "foundation/charset.h"
#include "imaging/bitmap32.h"
#include "tools/tool_commands.h"
#include "tools/tool_pictures.h"

// text OUT.png TEXT [FONT [HEIGHT [ANGLE [ALIGN]]]]: draws a text object's
// lines (joined by "\n ") on white and prints the line widths.
int CmdText(const TToolArgs& args) {
  const char* usage = "text OUT.png TEXT [FONT [HEIGHT [ANGLE [left|right|center|balance]]]]";
  if (args.size() < 2 || args.size() > 6) return ToolUsage(usage);
  const std::string font = args.size() > 2 ? args[2] : "Arial";
  // strtof gives 0 for a word that is no number, which the range check below refuses. That check
  // is written as a negation so that NaN fails it too.
  const float height = args.size() > 3 ? std::strtof(args[3].c_str(), nullptr) : 32.0f;
  const float angle = args.size() > 4 ? std::strtof(args[4].c_str(), nullptr) : 0.0f;
  TPxTextAlign align = ptaLeft;
  if (args.size() > 5) {
    const std::string& a = args[5];
    if (a == "right") align = ptaRight;
    else if (a == "center") align = ptaCenter;
    else if (a == "balance") align = ptaBalance;
    else if (a != "left") return ToolUsage(usage);
  }
  if (!(height > 0 && height < 1000)) return ToolUsage(usage);
  TPxWStr text{};
  SetPxWStr(text, Utf8ToUtf16(args[1]));
  std::vector<std::u16string> lines;
  ObjTextToLines(text, lines, u"");
  // A generous estimate that leaves room for any angle: height 32 with the one line "Hello" gives
  // 192 + 96 = 288. The length counts UTF-8 bytes, so non-ASCII text gets extra room.
  const int32_t side = int32_t(height * 2 * (lines.size() + 2)) + int32_t(height * 0.6f * args[1].size());
  TBitmap32 bmp(side, side);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) bmp.Pixel(x, y) = 0xFFFFFFFF;
  DrawTextObj(bmp, {side / 2.0f, side / 2.0f}, 0, angle, height, font, 0, 100, 100, align, text);
  std::printf("lines: %zu\nsize: %dx%d\n", lines.size(), side, side);
  if (!SaveToolPicture(args[0], bmp)) {
    std::fprintf(stderr, "brevano-tool: cannot write %s\n", args[0].c_str());
    return 1;
  }
  return 0;
}
