// brevano-tool stamp FILE [OUT.png]: prints the text stamp at the end of a
// picture file and, with OUT.png, draws its blocks on a 600 x 400 grey field.
#include <QImage>
#include <cstdio>
#include <string>

#include "document/meta_tags.h"
#include "foundation/charset.h"
#include "imaging/bitmap32.h"
#include "tools/tool_commands.h"

int CmdStamp(const TToolArgs& args) {
  if (args.empty() || args.size() > 2) return ToolUsage("stamp FILE [OUT.png]");
  TMetaTagRec rec;
  if (!ReadMetaTag(args[0], rec)) {
    std::fprintf(stderr, "no text stamp in %s\n", args[0].c_str());
    return 1;
  }
  std::printf("blocks: %d\n", rec.Count);
  for (int32_t k = 0; k < rec.Count; ++k) {
    const TMetaTagBlock& b = rec.Blocks[k];
    // Strings in the record carry their length in byte 0 and their text from byte 1, so the bytes
    // 3, 'A', 'b', 'c' give "Abc".
    const std::string font(reinterpret_cast<const char*>(b.FontName + 1), b.FontName[0]);
    std::printf("block %d: at %d,%d (1/1000) font \"%s\" size %d colour %06X style %u\n", k, b.X, b.Y,
                Cp949ToUtf8(font).c_str(), b.Size, b.Color & 0xFFFFFF, b.Style);
    for (int i = 0; i < 30; ++i)
      if (b.Lines[i][0])
        std::printf("  %2d: %s\n", i,
                    Cp949ToUtf8(std::string(reinterpret_cast<const char*>(b.Lines[i] + 1), b.Lines[i][0])).c_str());
  }
  if (args.size() == 2) {
    TBitmap32 bmp(600, 400, pf32bit);
    for (int32_t y = 0; y < 400; ++y)
      for (int32_t x = 0; x < 600; ++x) bmp.Pixel(x, y) = 0xFF606060u;
    TCanvas c(bmp.View());
    DrawMetaTags(c, TRect{0, 0, 600, 400}, rec);
    // Must come before the pixels are copied below, so that the canvas has finished drawing into
    // bmp.
    c.Flush();
    QImage img(600, 400, QImage::Format_RGB32);
    // The image format is RGB32, so the top byte of each pixel has no effect on the PNG.
    for (int32_t y = 0; y < 400; ++y)
      for (int32_t x = 0; x < 600; ++x) img.setPixel(x, y, bmp.Pixel(x, y));
    if (!img.save(QString::fromStdString(args[1]), "PNG")) return 1;
  }
  return 0;
}
