// brevano-tool qfd render: a document's pages rendered as the editor saves
// them (or as its small pictures are drawn) into PNG files.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "document/doc_ops.h"
#include "document/doc_switches.h"
#include "document/doc_units.h"
#include "editor/page_render.h"
#include "editor/qfd_file.h"
#include "foundation/language_texts.h"
#include "tools/tool_commands.h"
#include "tools/tool_pictures.h"

namespace {

constexpr const char* RenderUsage =
    "qfd render FILE OUT [--page N | --all] [--dpi D] [--small] [--dump PREFIX]";

struct TDocFree {
  void operator()(TPxDocRec* d) const { delete d; }
};

bool RenderOne(TPageRenderer& renderer, TPxDocRec& doc, const TObjFileDB& store, int32_t index, float dpi,
               bool small, const std::string& dump, const std::string& out) {
  LoadPageImages(doc, store, index, nullptr);
  TPxPageRec& page = doc.Pages[index];
  TPxView view;
  view.PageDim = page.Dim;
  view.PageAttr = page.Attr;
  TBitmap32 bmp;
  renderer.RenderPageInMode(bmp, nullptr, dump, {!small, true, dpi}, page, view);
  ReleasePageBitmaps(page, 0);
  if (!SaveToolPicture(out, bmp)) {
    std::fprintf(stderr, "error: cannot write %s\n", out.c_str());
    return false;
  }
  std::printf("page %d: %s %dx%d\n", index, out.c_str(), bmp.Width(), bmp.Height());
  return true;
}

}  // namespace

int QfdRender(const TToolArgs& args) {
  if (args.size() < 2) return ToolUsage(RenderUsage);
  const std::string file = args[0], out = args[1];
  int32_t pageNo = 0;
  bool all = false, small = false;
  float dpi = 216.0f;
  std::string dump;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--all") all = true;
    else if (a == "--small") small = true;
    else if (a == "--page" && hasValue && ParseToolInt(args[i + 1], pageNo)) ++i;
    else if (a == "--dpi" && hasValue) {
      dpi = std::strtof(args[++i].c_str(), nullptr);
      if (!(dpi > 0 && dpi <= 1200)) return ToolUsage(RenderUsage);
    } else if (a == "--dump" && hasValue) dump = args[++i];
    else return ToolUsage(RenderUsage);
  }
  InitializeLanguageTexts();
  InitializeDocRecords();
  std::unique_ptr<TPxDocRec, TDocFree> doc(new TPxDocRec);
  InitDocRec(*doc);
  TObjFileDB store(nullptr);
  uint8_t productType = 0;
  TQfdEnv env;
  env.Message = [](int32_t no, const std::string& text, const std::string&) {
    std::fprintf(stderr, "message %d: %s\n", no, text.c_str());
  };
  if (!LoadQfdFile(file, *doc, store, 0, productType, nullptr, nullptr, nullptr, env) && doc->PageCount == 0) {
    std::fprintf(stderr, "error: %s did not load\n", file.c_str());
    return 1;
  }
  RepairDoc(*doc);
  const int32_t pages = DocPageCount(*doc);
  if (!all && (pageNo < 0 || pageNo >= pages)) {
    std::fprintf(stderr, "error: page %d of %d\n", pageNo, pages);
    return 1;
  }
  TPageRenderSettings settings;
  settings.FileDB = &store;
  TPageRenderer renderer(settings);
  if (!all) return RenderOne(renderer, *doc, store, pageNo, dpi, small, dump, out) ? 0 : 1;
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  for (int32_t i = 0; i < pages; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "page%03d.png", i + 1);
    if (!RenderOne(renderer, *doc, store, i, dpi, small, dump, (std::filesystem::path(out) / name).string()))
      return 1;
  }
  return 0;
}
