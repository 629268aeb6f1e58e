// The page-to-program command protocol: which navigations of the shop's
// pages are commands, whether they come from the shop's own origins, and
// their fields, parsed once into a command record and then written into the
// server record.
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

// A page's command URL parsed once: its kind, whether its fields make a
// command of that kind, and the fields that ApplyPageCommand writes into the
// server record. The fields by kind:
// - Login, "&id=<id>&pw=<pw>&NextURL=Y" by position: Id and Pw (percent-
//   decoded) when the URL has any "&" (HasFields); Parsed when neither is
//   empty and NextURL is "Y".
// - Download, "&Option=t0::t1::t2::t3::t4[::t5]&FileName=URL": the design
//   fields of QFD, ProductName percent-decoded ("+" a blank) and kept as
//   UTF-8; a malformed escape, bytes that are not UTF-8 or a design URL that
//   is not http(s) leave it unparsed.
// - FileSave, "&Option=VALUE&NextURL=URL" (the URL may hold "&" and "="):
//   QFD.SaveOption and QFD.SaveNextURL; parsed with a NextURL value.
// - FileUpload, "&Option=t0::..::t5&NextURL=URL": the product fields of QFD
//   and QFD.UploadNextURL; parsed also with an empty NextURL value, not
//   without "NextURL".
// - PopupClose: no fields, always parsed.
struct TPageCommand {
  std::string Url;
  TWebCommand Kind = wcNone;
  bool Parsed = false;
  bool HasFields = false;  // Login: the URL has fields to take
  std::string Id, Pw;
  TServer_QFD QFD;
};
TPageCommand ParsePageCommand(const std::string& url);
// Writes the command's fields into info: Login its Id, Pw and LoggedIn (only
// when HasFields); Download a fresh design record (the save and upload
// fields kept) with its fields; FileSave the save fields; FileUpload its
// fields only when parsed. 1..5 for a parsed command of that kind (Login
// only when it leaves the user logged in), 0 otherwise.
uint8_t ApplyPageCommand(const TPageCommand& command, TServer_Info& info);
// ApplyPageCommand(ParsePageCommand(url), info).
uint8_t ParseWebCommand(const std::string& url, TServer_Info& info);

// The login fields of url whatever its kind, applied to info; sets LoggedIn
// (false when a field is missing or NextURL is not "Y"), nothing without
// any "&".
bool ParseLoginCommand(const std::string& url, TServer_Info& info);
// The login marker anywhere in url, ignoring case.
bool IsLoginCommand(const std::string& url);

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
// (never over an existing file). False at the first one that fails, with
// the reason (for the log), the final name concerned and, when why is given,
// the reason in the customer's words; the temporary files left are then deleted.
bool MoveRenderedFiles(const std::vector<std::string>& pairs, std::string& reason, std::string& failedName,
                       std::string* why = nullptr);
void DeleteRenderedFiles(const std::vector<std::string>& pairs);

// "&Option=" + the six upload values of info.QFD joined by "::".
std::string UploadOptionText(const TServer_Info& info);
