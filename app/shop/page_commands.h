// The page-to-program command protocol: which navigations of the shop's
// pages are commands, whether they come from the shop's own origins, and
// the parsing of their fields into the server record.
#pragma once
#include "app/shop/server_link.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum TWebCommand : uint8_t { wcNone = 0, wcLogin = 1, wcDownload = 2, wcFileSave = 3, wcFileUpload = 4, wcPopupClose = 5 };

// The first of the five markers, in table order and ignoring case, that
// stands in the URL's path (before any "?" or "#") followed by "&" or the
// path's end; wcNone for every other URL.
TWebCommand ClassifyWebCommand(const std::string& url);

// True when url has the scheme, host and port of the configuration URL or
// of one of the configuration's URLs in info.
bool IsShopOrigin(const std::string& url, const TServer_Info& info);
bool IsShopOrigin(const std::string& url);

// The command's parser run on info: 1..5 for a parsed command of that kind
// (Login only when it leaves the user logged in), 0 otherwise.
uint8_t ParseWebCommand(const std::string& url, TServer_Info& info);

// "&Option=t0::t1::t2::t3::t4[::t5]&FileName=URL": the design fields of
// info.QFD, ProductName percent-decoded ("+" a blank) and kept as UTF-8; a
// malformed escape, bytes that are not UTF-8 or a design URL that is not
// http(s) fail the command.
bool ParseDownloadCommand(const std::string& url, TServer_Info& info);
// "&Option=VALUE&NextURL=URL", the URL may hold "&" and "=".
bool ParseFileSaveCommand(const std::string& url, TServer_Info& info);
// "&Option=t0::..::t5&NextURL=URL"; true also with an empty NextURL value,
// false without "NextURL".
bool ParseFileUploadCommand(const std::string& url, TServer_Info& info);

// The local name of a downloaded design: the URL's last path part without
// query or fragment, one safe name of at most 255 bytes.
std::string DesignFileName(const std::string& designURL);

// The save check's verdict: exactly one line of two "::" items whose first,
// trimmed and upper-cased, equals "Y".
bool SaveCheckAllows(const std::vector<std::string>& answerLines);
// Posts the save check (BuildServerURL ukSaveCheck) when logged in and when
// its URL is on a shop origin; false otherwise or when the answer does not allow.
using TSaveCheckPoster = std::function<bool(const std::string& url, std::vector<std::string>& answer)>;
void SetSaveCheckPoster(TSaveCheckPoster poster);
bool ConfirmFileSave();

// Pairs "temporary::final": every temporary file moved to its final name
// (never over an existing file). False with the reason at the first one
// that fails; the temporary files left are then deleted.
bool MoveRenderedFiles(const std::vector<std::string>& pairs, std::string& reason);
void DeleteRenderedFiles(const std::vector<std::string>& pairs);

// "&Option=" + the six upload values of info.QFD joined by "::".
std::string UploadOptionText(const TServer_Info& info);
