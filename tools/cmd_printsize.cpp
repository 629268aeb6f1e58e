/*
 * Looks up one print size and prints all its measures. A plain non-negative number is taken as the
 * id itself; other text is tried as a file code and then as a short code.
 */
#include <cstdio>
#include <cstdlib>

#include "foundation/text_routines.h"
#include "photos/print_sizes.h"
#include "tools/tool_commands.h"

// One print size by id or by file/short code: its names, sides and pixels.
int CmdPrintSize(const TToolArgs& args) {
  if (args.empty() || args.size() > 2) return ToolUsage("printsize ID|CODE [DPI]");
  int32_t id = ParseIntDef(args[0], -1);
  if (id < 0 || !IsIntText(args[0])) {
    id = SizeIdOfFileCode(args[0]);
    // An answer of ps04x06 is believed only when the text really is 04X06___, in either case.
    // Other text that comes back with that id gets a second try as a short code.
    if (id == xTypes_Photo::ps04x06 && UpperCase(args[0]) != "04X06___") id = SizeIdOfShortCode(args[0]);
  }
  int32_t dpi = args.size() > 1 ? ParseIntDef(args[1], 300) : 300;
  const TPrintSizeRow* row = FindPrintSizeRow(id);
  std::printf("id: %d\nname: %s\n", id, PaperSizeName(id));
  std::printf("file code: %s\nshort code: %s\ndisplay name: %s\n", GetSizeFileCode(id).c_str(),
              GetSizeShortCode(id).c_str(), GetSizeDisplayName(id).c_str());
  if (row) std::printf("mm: %d x %d\n", row->WidthMM, row->HeightMM);
  std::printf("inches: %.4f x %.4f\naspect: %.6f\n", GetSizeInches(id, 0), GetSizeInches(id, 1), GetSizeAspect(id));
  TPoint px = GetSizePixels(id, dpi);
  std::printf("pixels at %d: %d x %d\n", dpi, px.X, px.Y);
  std::printf("album cover: %s\nalbum page: %s\n", IsAlbumCoverSize(id) ? "yes" : "no",
              IsAlbumPageSize(id) ? "yes" : "no");
  return row || id == xTypes_Photo::psAll ? 0 : 1;
}
