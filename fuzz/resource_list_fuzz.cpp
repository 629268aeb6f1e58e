// Resource index and list lines as a shop server could send them.
#include "app/shop/resource_lists.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  // The test is <= so that the text after the last newline counts as a line too: "a\n" gives "a"
  // and an empty line, and an empty input gives one empty line.
  for (size_t pos = 0; pos <= text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  // Whatever address is asked for, the answer is the same input lines and success. They are
  // captured by reference, so lines has to outlive the load below.
  SetResourceFetcher([&](const std::string&, std::vector<std::string>& out) {
    out = lines;
    return true;
  });
  TResourceLists lists;
  LoadResourceIndex("http://s/res/index.txt", lists);
  size_t sink = 0;
  for (const auto& list : lists.Lists)
    for (const auto& line : list) sink += line.size();
  // The range runs one past rkBackGround, so the line reader also meets a kind value beyond that
  // name.
  for (int k = rkNone; k <= rkBackGround + 1; ++k)
    for (const auto& line : lines) {
      std::string stored;
      sink += ResourceListLine(static_cast<TResourceKind>(k), "http://s/", line, stored) ? stored.size() : 0;
    }
  std::vector<std::string> themes;
  CollectResourceThemes(lines, 6, 3, themes);
  sink += themes.size() + ResourceCacheName(text).size();
  volatile size_t keep = sink;
  (void)keep;
  return 0;
}
