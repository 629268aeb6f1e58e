// brevano-tool qfd view: the page editor's back buffer for one page of a
// document, rendered offscreen as the editor shows it.
#include <cstdio>
#include <string>

#include "document/doc_ops.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
#include "foundation/language_texts.h"
#include "imaging/bitmap32.h"
#include "imaging/bitmap32_ops.h"
#include "tools/tool_commands.h"
#include "tools/tool_pictures.h"

namespace {

constexpr const char* ViewUsage = "qfd view FILE OUT.png [--page N] [--size WxH] [--zoom P] [--select OBJ]";

}  // namespace

int QfdView(const TToolArgs& args) {
  if (args.size() < 2) return ToolUsage(ViewUsage);
  // A zoom of 0 leaves the zoom the page view is set up with, and a negative select means that no
  // object is clicked.
  int32_t pageNo = 0, w = 1000, h = 700, zoom = 0, select = -1;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Each option here takes a value, so a last word standing alone is an error.
    if (i + 1 >= args.size()) return ToolUsage(ViewUsage);
    const std::string& v = args[++i];
    bool ok = true;
    if (a == "--page") ok = ParseToolInt(v, pageNo);
    else if (a == "--zoom") ok = ParseToolInt(v, zoom) && zoom >= 0 && zoom <= 1600;
    else if (a == "--select") ok = ParseToolInt(v, select);
    else if (a == "--size") ok = std::sscanf(v.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 8000 && h <= 8000;
    else ok = false;
    if (!ok) return ToolUsage(ViewUsage);
  }
  InitializeLanguageTexts();
  InitializeDocRecords();
  TObjViewer viewer(nullptr);
  viewer.SetBounds(0, 0, w, h);
  uint8_t productType = 0;
  TQfdEnv env;
  env.Message = [](int32_t no, const std::string& text, const std::string&) {
    std::fprintf(stderr, "message %d: %s\n", no, text.c_str());
  };
  const bool whole = LoadQfdFile(args[0], *PxDoc, *viewer.FileDB, 0, productType, nullptr, nullptr, nullptr, env);
  // A partial load counts as damaged too: the picture is still written, but the command exits with
  // 1.
  const bool damaged = ToolQfdDamaged(args[0]) || !whole;
  if (!whole && PxDoc->PageCount == 0) {
    std::fprintf(stderr, "error: %s did not load\n", args[0].c_str());
    return 1;
  }
  // Repair comes before the page number is checked, so the check and the drawing see the same
  // repaired document.
  RepairDoc(*PxDoc);
  if (pageNo < 0 || pageNo >= DocPageCount(*PxDoc)) {
    std::fprintf(stderr, "error: page %d of %d\n", pageNo, DocPageCount(*PxDoc));
    return 1;
  }
  // The page is made current and its view set up before its images are loaded; zoom follows, and
  // the first Redraw comes last so that it draws all of this.
  PxDoc->CurPage = pageNo;
  viewer.SetupPageView(pageNo);
  LoadPageImages(*PxDoc, *viewer.FileDB, pageNo, nullptr);
  if (zoom > 0) {
    viewer.SetZoomStyle(zsZoomPercent);
    viewer.SetZoom(float(zoom));
  }
  viewer.Redraw(1);
  if (select >= 0) {
    TPxPageRec& page = PxDoc->Pages[pageNo];
    if (!ObjIndexValid(page, select)) {
      std::fprintf(stderr, "error: object %d of %d\n", select, PageObjCount(page));
      return 1;
    }
    TFPoint c{};
    const TFRect b = GetObjBounds(page.Objs[select]);
    // Selection goes through a click at the middle of the object's bounds, turned from the
    // object's own unit into view pixels. Bounds of 10 to 190 both ways give the point 100, 100
    // before conversion.
    DocToViewPt(PxView, page.Objs[select].PtUnit, {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2}, c, 75.0f, false);
    viewer.ClickAt({int32_t(c.X), int32_t(c.Y)});
    // The buffer was drawn before the click, so it needs drawing again to show the selection.
    viewer.Redraw(1);
  }
  // What the screen shows: the back buffer without its alpha.
  TBitmap32 shown;
  if (PxView.BackBuffer) {
    // Works on a copy, so the editor's own buffer keeps its alpha.
    shown = *PxView.BackBuffer;
    SetBitmapAlpha(&shown, 255);
  }
  const TBitmap32* bb = PxView.BackBuffer ? &shown : nullptr;
  if (!bb || !SaveToolPicture(args[1], *bb)) {
    std::fprintf(stderr, "error: cannot write %s: %s\n", args[1].c_str(), ToolWriteReason().c_str());
    return 1;
  }
  std::printf("view: %s %dx%d zoom %.1f\n", args[1].c_str(), bb->Width(), bb->Height(), double(PxView.Zoom));
  return damaged ? 1 : 0;
}
