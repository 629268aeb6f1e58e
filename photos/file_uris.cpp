/*
 * Translates between local paths and the clipboard forms of a file list. Reading splits the data
 * into bounded lines, decodes each as a file URI and drops those that don't give a local path;
 * ReadFileUris picks the form and finds out whether the files were cut. WriteFileUris goes the
 * other way and fills all forms from one list, so that different desktops can each read theirs.
 */
#include "photos/file_uris.h"

#include <algorithm>

namespace {

const char* const UriListType = "text/uri-list";
const char* const GnomeType = "x-special/gnome-copied-files";
const char* const KdeCutType = "application/x-kde-cutselection";

// The slash is included so that the separators of a path stay readable in the URI.
bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Lines of at most MaxUriBytes of input; a line cut by the limit is dropped.
std::vector<std::string> BoundedLines(const std::string& data) {
  std::vector<std::string> lines;
  const size_t size = std::min(data.size(), MaxUriBytes);
  size_t pos = 0;
  while (pos < size && lines.size() <= MaxUriItems + 1) {
    size_t end = data.find('\n', pos);
    // The search runs over the whole data, so a line feed past the limit counts as none. A line
    // cut by the limit is dropped because a shortened URI could name another file; a last line
    // that merely lacks its line feed is kept.
    if (end == std::string::npos || end >= size) {
      if (size < data.size()) break;
      end = size;
    }
    std::string line = data.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  return lines;
}

std::vector<std::string> PathsFromLines(const std::vector<std::string>& lines, size_t first) {
  std::vector<std::string> paths;
  // Only accepted paths count towards MaxUriItems. The start index lets the GNOME form skip its
  // "copy" or "cut" line.
  for (size_t i = first; i < lines.size() && paths.size() < MaxUriItems; ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] == '#') continue;
    std::string path;
    if (PathFromFileUri(line, path)) paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace

std::string FileUriFromPath(const std::string& path) {
  static const char* const hex = "0123456789ABCDEF";
  std::string uri = "file://";
  // Works on bytes, unsigned so that the shift gives an index from 0 to 15: a space becomes "%20",
  // and "ü" in UTF-8 becomes "%C3%BC".
  for (unsigned char c : path) {
    if (Unreserved(c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

bool PathFromFileUri(const std::string& uri, std::string& path) {
  std::string rest;
  if (uri.compare(0, 8, "file:///") == 0) rest = uri.substr(7);
  else if (uri.compare(0, 17, "file://localhost/") == 0) rest = uri.substr(16);
  else return false;
  // Cut before decoding, so an encoded "%3F" or "%23" remains part of the name.
  const size_t cut = rest.find_first_of("?#");
  if (cut != std::string::npos) rest.resize(cut);
  std::string out;
  out.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '%') {
      if (i + 2 >= rest.size()) return false;
      const int hi = HexValue(rest[i + 1]), lo = HexValue(rest[i + 2]);
      if (hi < 0 || lo < 0) return false;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    // A NUL would end the name early in system calls and so address a different file.
    if (c == '\0') return false;
    out += c;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (out.empty() || out[0] != '/') return false;
  // Assigned only on success; after false the caller's string is unchanged.
  path = std::move(out);
  return true;
}

std::vector<std::string> PathsFromUriList(const std::string& data) { return PathsFromLines(BoundedLines(data), 0); }

TFileUris ReadFileUris(const TMimeData& data) {
  TFileUris result;
  if (data.Has(GnomeType)) {
    const std::vector<std::string> lines = BoundedLines(data.Get(GnomeType));
    // Any other first line falls through to the URI list below.
    if (!lines.empty() && (lines[0] == "copy" || lines[0] == "cut")) {
      result.Cut = lines[0] == "cut";
      result.Paths = PathsFromLines(lines, 1);
      return result;
    }
  }
  if (data.Has(UriListType)) {
    result.Paths = PathsFromUriList(data.Get(UriListType));
    const std::string kde = data.Get(KdeCutType);
    result.Cut = !kde.empty() && kde[0] == '1';
  }
  return result;
}

TMimeData WriteFileUris(const std::vector<std::string>& paths, bool cut) {
  std::string list, gnome = cut ? "cut" : "copy", plain;
  for (const std::string& p : paths) {
    const std::string uri = FileUriFromPath(p);
    list += uri + "\r\n";
    gnome += "\n" + uri;
    if (!plain.empty()) plain += '\n';
    plain += p;
  }
  TMimeData d;
  d.Set(UriListType, list);
  d.Set(GnomeType, gnome);
  d.Set(KdeCutType, cut ? "1" : "0");
  d.Set("text/plain", plain);
  return d;
}
