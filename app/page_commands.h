// The page-to-program command protocol: which navigations of the shop's
// pages are commands, whether they come from the shop's own origins, and
// the parsing of their fields into the server record.
#pragma once
#include "app/server_link.h"

#include <cstdint>
#include <string>

enum TWebCommand : uint8_t { wcNone = 0, wcLogin = 1, wcDownload = 2, wcFileSave = 3, wcFileUpload = 4, wcPopupClose = 5 };

// The first of the five markers, in table order and ignoring case, that
// stands in the URL's path (before any "?" or "#") followed by "&" or the
// path's end; wcNone for every other URL.
TWebCommand ClassifyWebCommand(const std::string& url);

// True when url has the scheme, host and port of the configuration URL or
// of one of the configuration's URLs in info.
bool IsShopOrigin(const std::string& url, const TServer_Info& info);
bool IsShopOrigin(const std::string& url);
