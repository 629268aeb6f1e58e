// The shop's resource index and its per-category list files, read into
// eleven line lists, and the thumbnails of a list, downloaded into a local
// cache folder and handed to a palette.
#pragma once
#include "app/shop/server_link.h"
#include "imaging/bitmap32.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum TResourceKind : uint8_t {
  rkNone = 0, rkFont, rkFrame, rkLine, rkSymbol, rkShape, rkLayout, rkProduct, rkIcon, rkInfoGraph, rkVector,
  rkBackGround
};

// One list per kind from rkFont to rkBackGround; each stored line joins its
// items with " :: ", file items made absolute URLs.
struct TResourceLists {
  std::array<std::vector<std::string>, 11> Lists;
  std::vector<std::string>& Of(TResourceKind kind) { return Lists[static_cast<size_t>(kind) - 1]; }
};

// The program's lists, made and freed from main.
extern TResourceLists* ResourceLists;
void CreateResourceLists(TResourceLists*& lists);
void FreeResourceLists(TResourceLists*& lists);

// The trimmed word against each category word, ignoring case.
TResourceKind ResourceKindOf(const std::string& word);
const char* ResourceKindWord(TResourceKind kind);

// Fetches the lines of an index or list; the default is HttpGetLines. Tests replace it.
void SetResourceFetcher(TLinesFetcher fetcher);

// False when the index or one of its lists could not be fetched (what was
// fetched is kept).
bool LoadResourceIndex(const std::string& indexURL, TResourceLists& lists);
bool LoadResourceList(TResourceKind kind, const std::string& indexURL, const std::string& path,
                      std::vector<std::string>& lines);
// The line's items by the kind's count and prefix rule, joined with " :: ";
// false when the line is dropped.
bool ResourceListLine(TResourceKind kind, const std::string& base, const std::string& line, std::string& stored);

// One palette item made from a list line (the arguments of TImgList.AddItem).
struct TResourceItem {
  uint8_t ItemKind = 1;
  std::string Name;
  int32_t Number = 0;
  std::string Title;
  std::string Value;  // the resource file's URL
  TBitmap32 Picture;  // the thumbnail, ThumbHeight high with a 1-pixel frame
  int32_t Tag = 1;
};
using TResourceItemSink = std::function<void(const TResourceItem& item)>;

// The cache name of a picture URL: its flat name, cut to fit, plus a short
// hash of the whole URL; at most 255 bytes.
std::string ResourceCacheName(const std::string& pictureURL);

// Downloads each line's thumbnail picture into folder once (a cached file
// that does not decode is deleted, so the next start fetches it again),
// scales it and hands the item to add. progress receives "Gen Resource i/n".
void BuildResourceThumbnails(TResourceKind kind, const TResourceItemSink& add, const std::string& folder,
                             const std::function<void(const std::string&)>& progress, uint32_t frameColor,
                             int32_t thumbHeight, const std::vector<std::string>& lines);

// Distinct values of one column over the lines of itemCount items, first
// spelling kept, sorted ignoring case.
void CollectResourceThemes(const std::vector<std::string>& lines, int itemCount, int column,
                           std::vector<std::string>& result);
bool ListHasText(const std::vector<std::string>& list, const std::string& text);
