/*
 * Turns a page's URL into a command in two steps and carries out the file work around it.
 * ParsePageCommand classifies the URL and fills a TPageCommand without touching shared state;
 * ApplyPageCommand then copies that record into the server record, and ParseWebCommand chains the
 * two. Neither step looks at the origin, which is the separate question IsShopOrigin answers. The
 * later functions name a downloaded design, ask the server whether a save is allowed, move or
 * delete rendered files, and write the upload values back into option text.
 */
#include "app/shop/page_commands.h"

#include "foundation/file_helpers.h"
#include "foundation/http_transfer.h"
#include "foundation/save_temp.h"
#include "foundation/text_routines.h"
#include "foundation/tokens.h"
#include "foundation/url_routines.h"

#include <QUrl>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

struct TOrigin {
  std::string Scheme, Host;
  int Port = -1;
  bool operator==(const TOrigin&) const = default;
};

bool OriginOf(const std::string& url, TOrigin& origin) {
  const QUrl u = QUrl::fromEncoded(QByteArray::fromStdString(Trim(url)), QUrl::StrictMode);
  if (!u.isValid() || u.host().isEmpty()) return false;
  origin.Scheme = u.scheme().toLower().toStdString();
  if (origin.Scheme != "http" && origin.Scheme != "https") return false;
  origin.Host = u.host().toLower().toStdString();
  // An explicit port wins; otherwise 443 or 80 is filled in, so that URLs with and without the
  // default port give equal origins.
  origin.Port = u.port(origin.Scheme == "https" ? 443 : 80);
  return true;
}

TSaveCheckPoster SaveCheckPoster;

// Fields after the URL's first "&": the first one up to the next "&" and
// the rest behind it; false when there is no first "&".
bool FirstField(const std::string& url, std::string& field, std::string& rest, bool& more) {
  // For "...&Option=A&NextURL=u" the field is "Option=A" and the rest "NextURL=u". With a single
  // "&" the result is still true, but field and rest stay empty and more is false, so OptionValue
  // then turns the command down.
  const size_t amp = url.find('&');
  if (amp == std::string::npos) return false;
  const std::string after = url.substr(amp + 1);
  const size_t next = after.find('&');
  more = next != std::string::npos;
  field = more ? after.substr(0, next) : std::string();
  rest = more ? after.substr(next + 1) : std::string();
  return true;
}

// "Option=VALUE" (name matched ignoring case): the trimmed value.
bool OptionValue(const std::string& field, std::string& value) {
  TbpTokens t;
  SplitBpTokens(field, t, "=");
  // The name only has to contain "OPTION", and the split has to give exactly two items.
  if (t.Count != 2 || UpperCase(t.Items[0]).find("OPTION") == std::string::npos) return false;
  value = Trim(t.Items[1]);
  return !value.empty();
}

// Percent escapes and "+"; false on a malformed escape or bytes that are not UTF-8.
bool DecodeFormText(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') out += ' ';
    else if (c == '%') {
      // Both digits must lie inside the text: "%41" passes, while "%4" at the end is malformed.
      if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        return false;
      // The digits were checked above, so stoi cannot throw here; "%41" becomes the byte 0x41,
      // "A".
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else out += c;
  }
  // Invalid bytes turn into replacement characters in the QString, so the text encoded again
  // differs from the input exactly where it was not proper UTF-8.
  return QString::fromUtf8(out.data(), static_cast<int>(out.size())).toUtf8().toStdString() == out;
}

std::string AfterNextURL(const std::string& rest, bool& found) {
  const size_t at = UpperCase(rest).find("NEXTURL");
  found = at != std::string::npos;
  // Skips the seven letters of "NEXTURL" and the one character behind them, normally "=". When the
  // text ends right after the name, at + 8 lies past the end, and the min keeps substr from
  // throwing; found is then true with an empty value.
  return found ? Trim(rest.substr(std::min(rest.size(), at + 8))) : std::string();
}

bool IsHttpURL(const std::string& url) {
  const std::string lower = LowerCase(url);
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

}  // namespace

TWebCommand ClassifyWebCommand(const std::string& url) {
  static const struct { const char* Marker; TWebCommand Kind; } markers[] = {
      {"/PCAPP/CMDTYPE=LOGIN", wcLogin},       {"/PCAPP/CMDTYPE=DOWNLOAD", wcDownload},
      {"/PCAPP/CMDTYPE=FILESAVE", wcFileSave}, {"/PCAPP/CMDTYPE=FILEUPLOAD", wcFileUpload},
      {"/PCAPP/CMDTYPE=POPUPCLOSE", wcPopupClose}};
  // The path: after "scheme://authority", up to the query or fragment.
  std::string path = url;
  const size_t scheme = path.find("://");
  if (scheme != std::string::npos) {
    const size_t slash = path.find('/', scheme + 3);
    // An address without any path gives an empty string, so a marker cannot be found in the host
    // name.
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  // Cutting at the first "?" or "#" keeps a marker that is merely quoted in a query from counting
  // as a command.
  path = UpperCase(path.substr(0, path.find_first_of("?#")));
  for (const auto& m : markers) {
    const std::string marker = m.Marker;
    // A hit with other text behind it is no command, so the search resumes one character further
    // on instead of giving up on this marker.
    for (size_t at = path.find(marker); at != std::string::npos; at = path.find(marker, at + 1)) {
      const size_t end = at + marker.size();
      if (end == path.size() || path[end] == '&') return m.Kind;
    }
  }
  return wcNone;
}

bool IsShopOrigin(const std::string& url, const TServer_Info& info) {
  TOrigin origin;
  // A URL that is not http(s) or has no host is refused before any configuration URL is looked at.
  if (!OriginOf(url, origin)) return false;
  const std::string* urls[] = {&info.URL_Version_Brevano, &info.URL_Version_Remover, &info.URL_Resources,
                               &info.URL_Login, &info.URL_Home, &info.URL_Point, &info.URL_Agent,
                               &info.URL_OrderInfo, &info.URL_Notice, &info.URL_Order, &info.URL_Message,
                               &info.URL_ServiceApp, &info.URL_Upload};
  TOrigin shop;
  if (OriginOf(BuildServerURL(info, ukConfig, 0), shop) && shop == origin) return true;
  for (const std::string* u : urls)
    if (OriginOf(*u, shop) && shop == origin) return true;
  return false;
}

bool IsShopOrigin(const std::string& url) { return IsShopOrigin(url, Server_Info); }

namespace {

// "&id=<id>&pw=<pw>&NextURL=Y" by position; nothing without any "&".
void ReadLoginFields(const std::string& url, TPageCommand& c) {
  size_t amp = url.find('&');
  if (amp == std::string::npos) return;
  std::string rest = url.substr(amp + 1);
  // Takes the text up to the next "&", drops its first three characters unchecked ("id=" or "pw=")
  // and moves rest behind it: "id=bob&pw=x&NextURL=Y" gives "bob" and leaves "pw=x&NextURL=Y".
  // Without a further "&" it gives an empty value and leaves rest as it is.
  const auto field = [&rest]() {
    const size_t next = rest.find('&');
    std::string f = next == std::string::npos ? std::string() : rest.substr(0, next);
    rest = next == std::string::npos ? rest : rest.substr(next + 1);
    return Trim(f.size() > 3 ? f.substr(3) : std::string());
  };
  // Set before the values are known, so a login with empty fields still reaches the server record
  // and clears LoggedIn there.
  c.HasFields = true;
  // Each call of field consumes part of rest, so the id has to be read before the password.
  c.Id = DecodeQueryValue(field());
  c.Pw = DecodeQueryValue(field());
  const size_t next = UpperCase(rest).find("NEXTURL");
  rest = next == std::string::npos ? (rest.size() > 7 ? rest.substr(7) : std::string())
                                   : rest.substr(std::min(rest.size(), next + 8));
  c.Parsed = !c.Id.empty() && !c.Pw.empty() && UpperCase(Trim(rest)) == "Y";
}

bool ReadDownloadFields(const std::string& url, TServer_QFD& q) {
  std::string field, rest, option;
  bool more = false;
  if (!FirstField(url, field, rest, more) || !more || !OptionValue(field, option)) return false;
  TbpTokens items;
  SplitBpTokens(option, items, "::");
  if (items.Count < 5) return false;
  if (!DecodeFormText(items.Items[0], q.ProductName)) return false;
  // Kept whole and undecoded; of the items only ProductName is decoded.
  q.Option = option;
  q.DesignName = items.Items[1];
  q.BasePages = ParseIntDef(Trim(items.Items[2]), 0);
  q.BasePrice = ParseIntDef(Trim(items.Items[3]), 0);
  q.PagePrice = ParseIntDef(Trim(items.Items[4]), 0);
  q.Option5 = items.Count > 5 ? items.Items[5] : std::string();
  TbpTokens file;
  SplitBpTokens(rest, file, "=");
  if (file.Count != 2 || UpperCase(file.Items[0]).find("FILENAME") == std::string::npos) return false;
  q.FileName = Trim(file.Items[1]);
  return !q.FileName.empty() && IsHttpURL(q.FileName);
}

bool ReadFileSaveFields(const std::string& url, TServer_QFD& q) {
  std::string field, rest, option;
  bool more = false;
  if (!FirstField(url, field, rest, more) || !OptionValue(field, option)) return false;
  // Stored before NextURL is checked, so an unparsed save command can still carry its option.
  q.SaveOption = option;
  bool found = false;
  // The rest is not split any further, which lets the next URL keep its own "&" and "=".
  q.SaveNextURL = AfterNextURL(rest, found);
  return found && !q.SaveNextURL.empty();
}

bool ReadFileUploadFields(const std::string& url, TServer_QFD& q) {
  std::string field, rest, option;
  bool more = false;
  if (!FirstField(url, field, rest, more) || !OptionValue(field, option)) return false;
  TbpTokens items;
  SplitBpTokens(option, items, "::");
  // Six items are required because Items[5] is read below without a check of its own, unlike in
  // the download, where the sixth is optional.
  if (items.Count < 6) return false;
  bool found = false;
  const std::string next = AfterNextURL(rest, found);
  if (!found) return false;
  // Every check is done by now, so a refused upload leaves q untouched.
  q.ProductName = items.Items[0];
  q.DesignName = items.Items[1];
  q.BasePages = ParseIntDef(Trim(items.Items[2]), 0);
  q.BasePrice = ParseIntDef(Trim(items.Items[3]), 0);
  q.PagePrice = ParseIntDef(Trim(items.Items[4]), 0);
  q.Option5 = items.Items[5];
  q.UploadNextURL = next;
  return true;
}

}  // namespace

TPageCommand ParsePageCommand(const std::string& url) {
  TPageCommand c;
  c.Url = url;
  c.Kind = ClassifyWebCommand(url);
  switch (c.Kind) {
    case wcLogin: ReadLoginFields(url, c); break;
    case wcDownload: c.Parsed = ReadDownloadFields(url, c.QFD); break;
    case wcFileSave: c.Parsed = ReadFileSaveFields(url, c.QFD); break;
    case wcFileUpload: c.Parsed = ReadFileUploadFields(url, c.QFD); break;
    case wcPopupClose: c.Parsed = true; break;
    case wcNone: break;
  }
  return c;
}

// Parsed decides the result, but not in every case whether info changes: an unparsed Login with
// fields, Download or FileSave still overwrites its part of the record and returns 0.
uint8_t ApplyPageCommand(const TPageCommand& c, TServer_Info& info) {
  TServer_QFD& q = info.QFD;
  switch (c.Kind) {
    case wcLogin:
      if (!c.HasFields) return 0;
      info.Id = c.Id;
      info.Pw = c.Pw;
      // A login that fails to parse therefore also ends an earlier logged-in state.
      info.LoggedIn = c.Parsed;
      break;
    case wcDownload: {
      // Starting from the command's own record drops all values of the previous design. The three
      // fields that belong to the save and upload commands are carried over, or a download would
      // wipe them.
      TServer_QFD fresh = c.QFD;
      fresh.UploadNextURL = q.UploadNextURL;
      fresh.SaveOption = q.SaveOption;
      fresh.SaveNextURL = q.SaveNextURL;
      q = std::move(fresh);
      break;
    }
    case wcFileSave:
      q.SaveOption = c.QFD.SaveOption;
      q.SaveNextURL = c.QFD.SaveNextURL;
      break;
    case wcFileUpload:
      // Without this an incomplete upload would replace the current product values with defaults.
      if (!c.Parsed) return 0;
      q.ProductName = c.QFD.ProductName;
      q.DesignName = c.QFD.DesignName;
      q.BasePages = c.QFD.BasePages;
      q.BasePrice = c.QFD.BasePrice;
      q.PagePrice = c.QFD.PagePrice;
      q.Option5 = c.QFD.Option5;
      q.UploadNextURL = c.QFD.UploadNextURL;
      break;
    case wcPopupClose: break;
    case wcNone: return 0;
  }
  return c.Parsed ? static_cast<uint8_t>(c.Kind) : 0;
}

uint8_t ParseWebCommand(const std::string& url, TServer_Info& info) {
  return ApplyPageCommand(ParsePageCommand(url), info);
}

bool ParseLoginCommand(const std::string& url, TServer_Info& info) {
  TPageCommand c;
  // The kind is set by hand, without classification, so that ApplyPageCommand takes its login
  // branch for any URL.
  c.Kind = wcLogin;
  ReadLoginFields(url, c);
  return ApplyPageCommand(c, info) != 0;
}

bool IsLoginCommand(const std::string& url) {
  // Looser than ClassifyWebCommand: a marker in the query, or one with more text behind it, counts
  // here too.
  return UpperCase(url).find("/PCAPP/CMDTYPE=LOGIN") != std::string::npos;
}

std::string DesignFileName(const std::string& designURL) {
  std::string path = designURL.substr(0, designURL.find_first_of("?#"));
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) path.erase(0, slash + 1);
  std::string name = SafeFileName(path);
  if (name.size() > 255) {
    // Cut before the extension, on a UTF-8 character boundary.
    const std::string ext = ExtractFileExtPart(name).size() < 16 ? ExtractFileExtPart(name) : std::string();
    // With ".zip" the stem gets 251 bytes, so that stem and extension together stay within 255.
    std::string stem = name.substr(0, 255 - ext.size());
    while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
    // The loop above has removed the trailing continuation bytes; their lead byte must go too, or
    // half a character would remain. A stem ending in an ASCII character keeps it.
    if (!stem.empty() && static_cast<unsigned char>(stem.back()) >= 0xC0) stem.pop_back();
    name = stem + ext;
  }
  return name;
}

bool SaveCheckAllows(const std::vector<std::string>& answerLines) {
  if (answerLines.size() != 1) return false;
  TbpTokens items;
  SplitBpTokens(answerLines[0], items, "::");
  // "y::ok" allows the save; a lone "Y" is one item and does not.
  return items.Count == 2 && UpperCase(Trim(items.Items[0])) == "Y";
}

// An empty poster brings back the THTTP client in ConfirmFileSave.
void SetSaveCheckPoster(TSaveCheckPoster poster) { SaveCheckPoster = std::move(poster); }

bool ConfirmFileSave() {
  if (!IsLoggedIn()) return false;
  // The check URL carries the id and password: it goes to the shop only.
  const std::string url = BuildServerURL(ukSaveCheck, 0);
  if (url.empty() || !IsShopOrigin(url)) return false;
  std::vector<std::string> answer;
  bool posted = false;
  try {
    if (SaveCheckPoster) {
      posted = SaveCheckPoster(url, answer);
    } else {
      THTTP http;
      posted = http.PostForm(url, {}, answer);
    }
  } catch (const std::exception&) {  // the client reports some failures this way
    // A failure thrown as an exception counts as a refusal, even if some answer lines have already
    // arrived.
    posted = false;
  }
  return posted && SaveCheckAllows(answer);
}

// Works in two passes, first checking all final names and then moving, so that a name clash is
// found while every temporary file is still in place. Lines without exactly two items are skipped,
// and a list with no usable line succeeds. After a failure neither moved pages nor temporary files
// are meant to remain.
bool MoveRenderedFiles(const std::vector<std::string>& pairs, std::string& reason, std::string& failedName,
                       std::string* why) {
  reason.clear();
  failedName.clear();
  if (why) why->clear();
  std::vector<std::pair<std::string, std::string>> moves;
  for (const auto& line : pairs) {
    TbpTokens items;
    SplitBpTokens(line, items, "::");
    if (items.Count == 2) moves.emplace_back(items.Items[0], items.Items[1]);
  }
  // A taken final name stops the save before any file is moved.
  std::error_code ec;
  for (const auto& [temp, final] : moves)
    if (std::filesystem::exists(final, ec)) {
      reason = final + " exists already";
      failedName = final;
      if (why) *why = SaveErrorText(EEXIST);
      DeleteRenderedFiles(pairs);
      return false;
    }
  for (size_t i = 0; i < moves.size(); ++i) {
    if (MoveFileTo(moves[i].first, moves[i].second, true)) continue;
    // Read at once, since the string work below may change errno.
    const int err = errno;
    reason = "cannot move " + moves[i].first + " to " + moves[i].second + ": " + std::strerror(err);
    failedName = moves[i].second;
    if (why) *why = SaveErrorText(err);
    // The pages moved so far are no save of their own.
    for (size_t j = 0; j < i; ++j) RemoveFile(moves[j].second, 1);
    DeleteRenderedFiles(pairs);
    return false;
  }
  return true;
}

// Takes the same "temporary::final" lines as MoveRenderedFiles but touches only the first name of
// each, never the final file.
void DeleteRenderedFiles(const std::vector<std::string>& pairs) {
  for (const auto& line : pairs) {
    TbpTokens items;
    SplitBpTokens(line, items, "::");
    if (items.Count == 2) RemoveFile(items.Items[0], 1);
  }
}

// Writes the item order that ReadFileUploadFields reads, with the values as they stand and no
// percent encoding: "&Option=Book::D1::20::9000::300::" when Option5 is empty. A change of order
// has to be made in both.
std::string UploadOptionText(const TServer_Info& info) {
  const TServer_QFD& q = info.QFD;
  return "&Option=" + q.ProductName + "::" + q.DesignName + "::" + std::to_string(q.BasePages) + "::" +
         std::to_string(q.BasePrice) + "::" + std::to_string(q.PagePrice) + "::" + q.Option5;
}
