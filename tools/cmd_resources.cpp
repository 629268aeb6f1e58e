#include "app/shop/resource_lists.h"
#include "app/shop/server_link.h"
#include "foundation/tokens.h"
#include "tools/tool_commands.h"
#include "tools/tool_pictures.h"

#include <cstdio>
#include <filesystem>

// resources INDEX_URL [FOLDER]: reads the shop's resource index and lists,
// prints each kind's line count and lines; with FOLDER the thumbnails are
// built there (cache) and written as FOLDER/thumbs/<kind>_<n>.png.
int CmdResources(const TToolArgs& args) {
  if (args.empty() || args.size() > 2) return ToolUsage("resources INDEX_URL [FOLDER]");
  TResourceLists lists;
  // The index answer is looked at on its way in: a page that names no list
  // (an HTML page, any other text) is no index, which is a failure too.
  bool fetched = false;
  int listed = 0;
  SetResourceFetcher([&](const std::string& url, std::vector<std::string>& lines) {
    const bool got = HttpGetLines(url, lines);
    if (!fetched && url == args[0]) {
      fetched = got;
      for (const auto& line : lines) {
        TbpTokens t;
        SplitBpTokens(line, t, "::");
        if (t.Count == 2 && ResourceKindOf(t.Items[0]) != rkNone) ++listed;
      }
    }
    return got;
  });
  bool ok = LoadResourceIndex(args[0], lists);
  SetResourceFetcher({});
  if (!ok) {
    std::fprintf(stderr, "resources: the index or a list could not be fetched from %s\n", args[0].c_str());
  } else if (fetched && listed == 0) {
    std::fprintf(stderr, "resources: %s is no resource index (no line names a category and its list)\n",
                 args[0].c_str());
    ok = false;
  }
  for (int k = rkFont; k <= rkBackGround; ++k) {
    const auto kind = static_cast<TResourceKind>(k);
    const auto& lines = lists.Of(kind);
    std::printf("%s: %zu\n", ResourceKindWord(kind), lines.size());
    for (const auto& line : lines) std::printf("  %s\n", line.c_str());
    if (args.size() < 2) continue;
    const std::string folder = args[1] + "/" + ResourceKindWord(kind) + "/";
    std::error_code ec;
    std::filesystem::create_directories(args[1] + "/thumbs", ec);
    int n = 0;
    BuildResourceThumbnails(kind, [&](const TResourceItem& item) {
      const std::string png = args[1] + "/thumbs/" + ResourceKindWord(kind) + "_" + std::to_string(++n) + ".png";
      if (!SaveToolPicture(png, item.Picture)) {
        std::fprintf(stderr, "resources: cannot write %s\n", png.c_str());
        ok = false;
      }
      std::printf("  thumb %s: %s #%d %s (%dx%d)\n", png.c_str(), item.Name.c_str(), item.Number, item.Title.c_str(),
                  item.Picture.Width(), item.Picture.Height());
    }, folder, {}, 0x00D9D9D9, 80, lines);
  }
  return ok ? 0 : 1;
}
