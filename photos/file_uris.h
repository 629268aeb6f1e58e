// Lists of local files as the desktop exchanges them on the clipboard and in
// drags: text/uri-list, GNOME's x-special/gnome-copied-files ("copy"/"cut"
// and URIs) and KDE's cut mark beside the URI list. Names are bytes,
// percent-encoded in URIs. Reading is bounded (MaxUriBytes of input,
// MaxUriItems paths) and yields only absolute paths without NUL bytes.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/clipboard.h"

constexpr size_t MaxUriItems = 10000;
constexpr size_t MaxUriBytes = 1 << 20;

struct TFileUris {
  std::vector<std::string> Paths;
  bool Cut = false;
};

std::string FileUriFromPath(const std::string& path);
// file:///p and file://localhost/p; false for other hosts, schemes, relative
// paths and encoded NUL bytes.
bool PathFromFileUri(const std::string& uri, std::string& path);
// The local files of a text/uri-list (comments and other URIs skipped).
std::vector<std::string> PathsFromUriList(const std::string& data);
// The gnome form wins, then the URI list with KDE's cut mark.
TFileUris ReadFileUris(const TMimeData& data);
// All three forms, and the paths as plain text lines.
TMimeData WriteFileUris(const std::vector<std::string>& paths, bool cut);
