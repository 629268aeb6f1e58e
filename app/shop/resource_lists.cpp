/*
 * Loads the shop's resource lists and turns their lines into palette items with thumbnails.
 * LoadResourceIndex follows each index line to a list file, and LoadResourceList keeps the lines
 * that ResourceListLine accepts, with their file items made absolute. BuildResourceThumbnails
 * later splits those stored lines again and reads them by the same RuleOf table, so item positions
 * must not change between the two. The fetcher is shared by index and list loading and has to be
 * replaced before they run.
 */
#include "app/shop/resource_lists.h"

#include "foundation/file_helpers.h"
#include "foundation/text_routines.h"
#include "foundation/tokens.h"
#include "foundation/url_routines.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/picture_reader.h"
#include "imaging/resample.h"
#include "platform/application.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

TResourceLists* ResourceLists = nullptr;

namespace {

TLinesFetcher ResourceFetcher;

// In the order of TResourceKind from rkFont on: a word's index is its kind minus one, so enum and
// table have to change together.
const char* const KindWords[] = {"Font", "Frame", "Line", "Symbol", "Shape", "Layout",
                                 "Product", "Icon", "InfoGraph", "Vector", "BackGround"};

bool FetchLines(const std::string& url, std::vector<std::string>& lines) {
  lines.clear();
  return ResourceFetcher ? ResourceFetcher(url, lines) : HttpGetLines(url, lines);
}

// Items per kind, the thumbnail picture and resource file items, the name item.
struct TKindRule {
  int Count;       // exact count for thumbnails (and for keeping, unless AtLeast)
  bool AtLeast;    // lines with more items are kept (no thumbnail)
  int Picture;     // -1: none
  int File;
  int Name;
  int Tag;         // -1: 1
};

// Positions count from 0. A Layout line, for example, has exactly 10 items with its name in item 1
// and its tag in item 8. Fonts have no picture and so get no thumbnails; a Count of 0 makes
// ResourceListLine drop the line.
TKindRule RuleOf(TResourceKind kind) {
  switch (kind) {
    case rkFont: return {6, false, -1, 5, -1, -1};
    case rkFrame: return {8, false, 4, 5, 3, -1};
    case rkLine: case rkSymbol: case rkShape: case rkProduct: case rkInfoGraph: case rkVector:
      return {6, true, 4, 5, 3, -1};
    case rkLayout: return {10, false, 4, 5, 1, 8};
    case rkIcon: return {8, false, 5, 6, 3, -1};
    case rkBackGround: return {8, false, 5, 6, 1, -1};
    default: return {0, false, -1, -1, -1, -1};
  }
}

uint64_t UrlHash(const std::string& s) {
  // The hash is part of the cache file names, so a different start value or multiplier would make
  // pictures already cached go unrecognised and be downloaded again.
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

void CreateResourceLists(TResourceLists*& lists) {
  if (!lists) lists = new TResourceLists;
}

void FreeResourceLists(TResourceLists*& lists) {
  delete lists;
  // Reset so that CreateResourceLists, which acts only on a null pointer, can make the lists anew.
  lists = nullptr;
}

TResourceKind ResourceKindOf(const std::string& word) {
  const std::string w = UpperCase(Trim(word));
  for (int i = 0; i < 11; ++i)
    if (w == UpperCase(KindWords[i])) return static_cast<TResourceKind>(i + 1);
  return rkNone;
}

const char* ResourceKindWord(TResourceKind kind) {
  return kind >= rkFont && kind <= rkBackGround ? KindWords[kind - 1] : "";
}

void SetResourceFetcher(TLinesFetcher fetcher) { ResourceFetcher = std::move(fetcher); }

bool LoadResourceIndex(const std::string& indexURL, TResourceLists& lists) {
  if (!IsUrl(indexURL)) return false;
  std::vector<std::string> lines;
  bool ok = FetchLines(indexURL, lines);
  for (const auto& line : lines) {
    TbpTokens t;
    SplitBpTokens(line, t, "::");
    if (t.Count != 2) continue;
    const TResourceKind kind = ResourceKindOf(t.Items[0]);
    // A failed list does not stop the others. A kind named twice keeps only its last list, because
    // LoadResourceList clears the lines first.
    if (kind != rkNone && !LoadResourceList(kind, indexURL, t.Items[1], lists.Of(kind))) ok = false;
  }
  return ok;
}

bool LoadResourceList(TResourceKind kind, const std::string& indexURL, const std::string& path,
                      std::vector<std::string>& lines) {
  lines.clear();
  std::string p = path;
  // "\font\list.txt" becomes "font/list.txt", which is then appended to the index's base path.
  std::replace(p.begin(), p.end(), '\\', '/');
  if (!p.empty() && p[0] == '/') p.erase(0, 1);
  const std::string listURL = UrlBasePath(indexURL) + p;
  // The items' files are relative to the list file, not to the index.
  const std::string base = UrlBasePath(listURL);
  std::vector<std::string> fetched;
  const bool ok = FetchLines(listURL, fetched);
  for (const auto& raw : fetched) {
    std::string stored;
    if (ResourceListLine(kind, base, raw, stored)) lines.push_back(stored);
  }
  return ok;
}

bool ResourceListLine(TResourceKind kind, const std::string& base, const std::string& line, std::string& stored) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed.rfind("//", 0) == 0) return false;
  const TKindRule rule = RuleOf(kind);
  if (rule.Count == 0) return false;
  TbpTokens t;
  SplitBpTokens(trimmed, t, "::");
  // Exact for most kinds; the AtLeast kinds keep longer lines too, though BuildResourceThumbnails
  // skips those.
  if (rule.AtLeast ? t.Count < rule.Count : t.Count != rule.Count) return false;
  std::string prefix = base;
  // Background files lie in a folder named by item 4: "sky" and "a.jpg" give base + "sky/a.jpg".
  if (kind == rkBackGround) prefix += t.Items[4] + "/";
  if (rule.Picture >= 0) t.Items[rule.Picture] = prefix + t.Items[rule.Picture];
  t.Items[rule.File] = prefix + t.Items[rule.File];
  stored.clear();
  for (int i = 0; i < t.Count; ++i) stored += (i ? " :: " : "") + t.Items[i];
  return true;
}

std::string ResourceCacheName(const std::string& pictureURL) {
  const std::string flat = UrlToSafeFileName(pictureURL);
  std::string ext = ExtractFileExtPart(flat);
  // An overlong extension is not lost; it stays part of the stem and may be cut with it.
  if (ext.size() > 10) ext.clear();
  std::string stem = flat.substr(0, flat.size() - ext.size());
  char hash[20];
  std::snprintf(hash, sizeof hash, "_%016llx", static_cast<unsigned long long>(UrlHash(pictureURL)));
  // The 17 bytes are "_" and 16 hex digits, so ".png" leaves 255 - 4 - 17 = 234 bytes for the
  // stem. The hash keeps URLs apart whose stems become equal by flattening or cutting.
  const size_t room = 255 - ext.size() - 17;
  if (stem.size() > room) {
    stem.resize(room);
    while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
    if (!stem.empty() && static_cast<unsigned char>(stem.back()) >= 0xC0) stem.pop_back();
  }
  return stem + hash + ext;
}

void BuildResourceThumbnails(TResourceKind kind, const TResourceItemSink& add, const std::string& folder,
                             const std::function<void(const std::string&)>& progress, uint32_t frameColor,
                             int32_t thumbHeight, const std::vector<std::string>& lines) {
  const TKindRule rule = RuleOf(kind);
  if (lines.empty() || rule.Picture < 0 || thumbHeight <= 0) return;
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  for (size_t i = 0; i < lines.size(); ++i) {
    TbpTokens t;
    SplitBpTokens(lines[i], t, "::");
    if (progress) progress("Gen Resource " + std::to_string(i + 1) + "/" + std::to_string(lines.size()));
    if (t.Count != rule.Count) continue;
    const std::string local = dir + ResourceCacheName(t.Items[rule.Picture]);
    std::error_code ec;
    if (!EnsureDir(dir)) continue;
    // A cached file is used as it is, without asking the server again.
    if (!std::filesystem::exists(local, ec) && !DownloadToFile(t.Items[rule.Picture], local)) continue;
    // Large pictures are read reduced; one that does not decode leaves the cache.
    TBitmap32 picture;
    TPoint size{};
    const bool large = GetImageFileSize(local, size) && std::max(size.X, size.Y) > 1024;
    if (!LoadImageFile(local, picture, large ? 1024 : 0) || picture.Width() <= 0 || picture.Height() <= 0) {
      // Left in place, the undecodable file would be found by the exists test next time and never
      // be fetched again.
      std::filesystem::remove(local, ec);
      continue;
    }
    ForceBitmap32(&picture);
    TResourceItem item;
    ResampleToHeight(&picture, &item.Picture, thumbHeight);
    const int32_t w = item.Picture.Width(), h = item.Picture.Height();
    if (w > 0 && h > 0) {
      // Swaps the lowest and third bytes and makes the colour opaque: 0x0000FF becomes 0xFFFF0000.
      const uint32_t c = 0xFF000000u | ((frameColor & 0xFF) << 16) | (frameColor & 0xFF00) | ((frameColor >> 16) & 0xFF);
      // FillRect32 leaves out the right and bottom edges.
      FillRect32(&item.Picture, TRect{0, 0, w, 1}, c);
      FillRect32(&item.Picture, TRect{0, h - 1, w, h}, c);
      FillRect32(&item.Picture, TRect{0, 0, 1, h}, c);
      FillRect32(&item.Picture, TRect{w - 1, 0, w, h}, c);
    }
    item.Name = rule.Name >= 0 ? t.Items[rule.Name] : std::string();
    item.Number = ParseIntDef(Trim(t.Items[2]), 0);
    std::string file = t.Items[rule.File];
    // The query is cut for the title only; Value below keeps the full URL.
    file = file.substr(0, file.find('?'));
    item.Title = UrlToFileName(file, true);
    item.Value = t.Items[rule.File];
    item.Tag = rule.Tag >= 0 ? ParseIntDef(Trim(t.Items[rule.Tag]), 0) : 1;
    if (add) add(item);
    // Pending messages are handled between items, so other program code can run here. The loop
    // reads lines by reference, and nothing run from here may change or free them.
    Application.ProcessMessages();
  }
}

bool ListHasText(const std::vector<std::string>& list, const std::string& text) {
  const std::string want = UpperCase(Trim(text));
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return UpperCase(Trim(s)) == want; });
}

void CollectResourceThemes(const std::vector<std::string>& lines, int itemCount, int column,
                           std::vector<std::string>& result) {
  // Cleared before lines is read, so the two must not be the same vector.
  result.clear();
  for (const auto& line : lines) {
    TbpTokens t;
    SplitBpTokens(line, t, "::");
    if (t.Count != itemCount || column < 0 || column >= t.Count) continue;
    // ListHasText ignores case and outer blanks, so after "Sky" a later "SKY" is not added.
    if (!ListHasText(result, t.Items[column])) result.push_back(t.Items[column]);
  }
  // Comparing upper-cased copies puts "apple" before "Bird", which a plain byte comparison would
  // not.
  std::stable_sort(result.begin(), result.end(),
                   [](const std::string& a, const std::string& b) { return UpperCase(a) < UpperCase(b); });
}
