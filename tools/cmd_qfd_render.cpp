// brevano-tool qfd render / thumb / check: a document opened in an offscreen
// page editor as the editor window opens it; its pages rendered as the
// editor saves them (or as its small pictures are drawn), a page thumbnail
// as the page strip gets it, and the order check of every page.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "document/doc_ops.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
#include "foundation/language_texts.h"
#include "imaging/bitmap32_ops.h"
#include "tools/tool_commands.h"
#include "tools/tool_pictures.h"

namespace {

constexpr const char* RenderUsage =
    "qfd render FILE OUT [--page N | --all] [--dpi D] [--small] [--dump PREFIX]";
constexpr const char* ThumbUsage = "qfd thumb FILE OUT.png [--page N] [--max N]";
constexpr const char* CheckUsage = "qfd check FILE";

// The document opened into viewer; false (with a message) when it did not
// load. damaged: it loaded only in part (the command still does its work,
// then exits non-zero).
bool OpenInViewer(TObjViewer& viewer, const std::string& file, bool& damaged) {
  viewer.SetBounds(0, 0, 1000, 700);
  viewer.QfdEnv.Message = [](int32_t no, const std::string& text, const std::string&) {
    std::fprintf(stderr, "message %d: %s\n", no, text.c_str());
  };
  viewer.NewDocument(false);
  // A refused file leaves the document alone; one without its trailer loads
  // and reports False.
  PxDoc->PageCount = 0;
  const bool whole = viewer.LoadFromFile(file, nullptr, nullptr, nullptr, 0);
  damaged = ToolQfdDamaged(file) || !whole;
  if (whole) return true;
  if (PxDoc->PageCount == 0) {
    std::fprintf(stderr, "error: %s did not load\n", file.c_str());
    return false;
  }
  RepairDoc(*PxDoc);
  return true;
}

bool PageInRange(int32_t page) {
  if (page >= 0 && page < DocPageCount(*PxDoc)) return true;
  std::fprintf(stderr, "error: page %d of %d\n", page, DocPageCount(*PxDoc));
  return false;
}

bool RenderOne(TObjViewer& viewer, int32_t index, float dpi, bool small, const std::string& dump,
               const std::string& out) {
  viewer.GoToPage(index, false, nullptr, nullptr, 1);
  TBitmap32 bmp;
  if (small)
    viewer.MakeRenderer().RenderPageInMode(bmp, nullptr, dump, {false, true, dpi}, PxDoc->Pages[index], PxView);
  else
    viewer.RenderPage(index, nullptr, dpi, bmp, dump);
  // A page is opaque, as its page images are: the alpha the renderer uses
  // for clipping (a frame's outline within its square) is no part of it.
  SetBitmapAlpha(&bmp, 255);
  if (!SaveToolPicture(out, bmp)) {
    std::fprintf(stderr, "error: cannot write %s: %s\n", out.c_str(), ToolWriteReason().c_str());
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
  TObjViewer viewer(nullptr);
  bool damaged = false;
  if (!OpenInViewer(viewer, file, damaged)) return 1;
  if (!all) return PageInRange(pageNo) && RenderOne(viewer, pageNo, dpi, small, dump, out) && !damaged ? 0 : 1;
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  for (int32_t i = 0; i < DocPageCount(*PxDoc); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "page%03d.png", i + 1);
    if (!RenderOne(viewer, i, dpi, small, dump, (std::filesystem::path(out) / name).string())) return 1;
  }
  return damaged ? 1 : 0;
}

int QfdThumb(const TToolArgs& args) {
  if (args.size() < 2) return ToolUsage(ThumbUsage);
  int32_t pageNo = 0, maxSide = 300;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (i + 1 >= args.size()) return ToolUsage(ThumbUsage);
    const std::string& v = args[++i];
    bool ok = false;
    if (a == "--page") ok = ParseToolInt(v, pageNo);
    else if (a == "--max") ok = ParseToolInt(v, maxSide) && maxSide > 0 && maxSide <= 4000;
    if (!ok) return ToolUsage(ThumbUsage);
  }
  InitializeLanguageTexts();
  InitializeDocRecords();
  TObjViewer viewer(nullptr);
  bool damaged = false;
  if (!OpenInViewer(viewer, args[0], damaged) || !PageInRange(pageNo)) return 1;
  viewer.GoToPage(pageNo, false, nullptr, nullptr, 1);
  TBitmap32 bmp;
  viewer.RenderPageThumb(TPoint{maxSide, maxSide}, bmp);
  SetBitmapAlpha(&bmp, 255);
  if (!SaveToolPicture(args[1], bmp)) {
    std::fprintf(stderr, "error: cannot write %s: %s\n", args[1].c_str(), ToolWriteReason().c_str());
    return 1;
  }
  std::printf("thumb: %s %dx%d\n", args[1].c_str(), bmp.Width(), bmp.Height());
  return damaged ? 1 : 0;
}

int QfdCheck(const TToolArgs& args) {
  if (args.size() != 1) return ToolUsage(CheckUsage);
  InitializeLanguageTexts();
  InitializeDocRecords();
  TObjViewer viewer(nullptr);
  bool damaged = false;
  if (!OpenInViewer(viewer, args[0], damaged)) return 1;
  auto check = std::make_unique<TFrameCheck>();
  const bool ok = viewer.CheckFrames(*check, 6);
  for (int32_t i = 0; i < check->PageCount && i < PxMaxPages; ++i)
    std::printf("page %d: empty %d missing %d\n", i, check->Pages[i].Empty, check->Pages[i].Missing);
  std::printf("pages with empty places: %d, with missing pictures: %d\n", check->EmptyPages, check->MissingPages);
  for (int style = 0; style < 2; ++style) {
    std::string text;
    viewer.GetOrderSummary(*check, 6, style, text);
    std::printf("summary %d: %s\n", style, text.c_str());
  }
  // A design the file did not give whole is never complete.
  std::printf("complete: %s\n", ok && !damaged ? "yes" : "no");
  return damaged ? 1 : 0;
}
