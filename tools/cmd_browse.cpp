// brevano-tool browse FOLDER [--thumb N] [--order] [--png OUT]: loads a
// folder into an offscreen photo browser as the windows do (all kinds,
// square thumbnails, the folder's cache), then prints one line per entry
// and the status texts; --png writes the grid as shown.
#include <QImage>
#include <QString>
#include <cstdio>
#include <string>

#include "foundation/file_format.h"
#include "foundation/language_texts.h"
#include "foundation/text_routines.h"
#include "photos/photo_browser.h"
#include "photos/print_sizes.h"
#include "platform/status_bar.h"
#include "tools/tool_commands.h"

using namespace VCL_PhotoBrowser;

int CmdBrowse(const TToolArgs& args) {
  const char* usage = "browse FOLDER [--thumb N] [--order] [--png OUT]";
  if (args.empty()) return ToolUsage(usage);
  int32_t thumb = 80;
  bool order = false;
  std::string png;
  // A --thumb or --png that comes last has no value to take, so it falls through to the usage
  // error like an unknown option.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--thumb" && i + 1 < args.size()) thumb = ParseIntDef(args[++i], 0);
    else if (args[i] == "--order") order = true;
    else if (args[i] == "--png" && i + 1 < args.size()) png = args[++i];
    else return ToolUsage(usage);
  }
  // Text that is no number was turned into 0 above, so this range check refuses it together with
  // sizes outside 16 to 1024.
  if (thumb < 16 || thumb > 1024) return ToolUsage(usage);
  InitializeLanguageTexts();
  TPhoto_Browser b(nullptr);
  b.SetBounds(0, 0, 800, 600);
  b.SetCMYD_Active(false);
  b.ThumbStyle = xTypes_Photo::tsSquare;
  b.SetFilter_Size(xTypes_Photo::psAll);
  b.SetFilter_Paper(xTypes_Photo::pDnCare);
  if (order) b.SetBrowserMode(bmOrder);
  b.SetThumbSize(thumb);
  b.RequestDirectory(args[0]);
  // The load gives no result to test here; a directory still empty after the request is taken as
  // the failure.
  if (b.Directory().empty()) {
    std::fprintf(stderr, "browse: not a folder: %s\n", args[0].c_str());
    return 1;
  }
  std::vector<std::string> files;
  b.GetAllFiles(files);
  const TImgDB& db = b.ImgDB();
  // Database entries count from 1 but the file list from 0, so entry 1 is printed with files[0]
  // and the last entry with files[Count - 1].
  for (int32_t i = 1; i <= db.Count; ++i) {
    const TImgDBEntry& e = db.Items[static_cast<size_t>(i)];
    const TPoint px = e.PixelSize, cell = e.Cell;
    std::printf("%d: %s %s %dx%d %s copies %d cell %d,%d\n", i, files[static_cast<size_t>(i - 1)].c_str(),
                FormatName(static_cast<TFormat>(e.Format)), px.X, px.Y, PaperSizeName(e.PaperSize), e.Copies, cell.X,
                cell.Y);
  }
  // Panels 0 to 2 are printed after the load, so their texts describe the folder just read.
  for (int32_t p = 0; p < 3; ++p) std::printf("status %d: %s\n", p, b.StatusBar()->Panel(p).Text.c_str());
  if (!png.empty()) {
    b.PaintToSurface();
    const TControl::TGrabbedPicture g = b.GrabPicture();
    // This QImage only wraps the grabbed pixels, with rows of Width * 4 bytes; g owns them and
    // must outlive img. A width of 800 gives 3200 bytes a row.
    QImage img(g.Pixels.data(), g.Width, g.Height, g.Width * 4, QImage::Format_ARGB32);
    if (!img.copy().save(QString::fromStdString(png), "PNG")) {
      std::fprintf(stderr, "browse: cannot write %s\n", png.c_str());
      return 1;
    }
    std::printf("%s\n", png.c_str());
  }
  return 0;
}
