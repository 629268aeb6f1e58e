/*
 * Obtains the shop's URLs from a configuration download and combines them with the login and
 * design data of the server record into request URLs. ReadServerConfig runs BuildServerURL,
 * FetchConfigLines and ApplyServerConfig in turn; the last stores accepted lines in a
 * TServer_Info, which later BuildServerURL calls read, so the configuration has to be loaded
 * before page URLs are built. Server_Info, ServerSettings and the configuration deadline are
 * globals shared without locks. StartConfigDeadline belongs before the first fetch, because the
 * retry loop and the running GET both test it. Further routines prepare the working folders,
 * download files and read build numbers from file names.
 */
#include "app/shop/server_link.h"

#include "foundation/http_transfer.h"
#include "foundation/save_temp.h"
#include "foundation/text_routines.h"
#include "foundation/tokens.h"
#include "foundation/url_routines.h"
#include "foundation/debug_log.h"
#include "platform/application.h"
#include "platform/timer.h"

#include <QTimer>
#include <chrono>
#include <climits>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>

TServer_Info Server_Info;
TPathWSs PathWSs;
TServerSettings ServerSettings;
const char* const ConfigFolderPath = "/quillsys/_brevanoeditor/config/";

namespace {

// Empty until SetConfigFetcher supplies a function; while it is empty, FetchConfigLines uses
// HttpGetConfig.
TLinesFetcher ConfigFetcher;
bool DeadlineSet = false;
// Meaningful only while DeadlineSet is true. The steady clock keeps the limit intact when the
// system time is changed.
std::chrono::steady_clock::time_point Deadline;

int TimeLeftMs() {
  if (!DeadlineSet) return INT_MAX;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
  // The clamp turns a passed deadline into 0 and keeps a distant one within int. The cast to
  // milliseconds truncates, so 0.9 ms left already counts as 0, which ConfigDeadlinePassed treats
  // as passed.
  return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

// A memory stream that refuses to grow past its cap.
class TCappedStream final : public THttpStream {
public:
  explicit TCappedStream(size_t cap) : FCap(cap) {}
  void Rewind() override { Data.clear(); }
  // The limit is tested before appending, so a refused block leaves Data as it was. With a cap of
  // 100 and 90 bytes held, a block of 10 is accepted and one of 11 is refused.
  bool Write(const char* data, size_t size) override {
    if (Data.size() + size > FCap) return false;
    Data.append(data, size);
    return true;
  }
  std::string Data;

private:
  size_t FCap;
};

// One configuration GET, aborted at the deadline, at termination or past the size cap.
bool HttpGetConfig(const std::string& url, std::vector<std::string>& lines) {
  lines.clear();
  const int left = TimeLeftMs();
  if (left <= 0 || Application.Terminated()) return false;
  TSimpleHTTP http;
  // Without a deadline TimeLeftMs gives INT_MAX, so the minimum holds the connect timeout to
  // 300000; a nearer deadline shortens it further.
  http.SetConnectTimeout(static_cast<uint32_t>(std::min(left, 300000)));
  TCappedStream body(ServerSettings.ConfigMaxBytes);
  QTimer watch;
  watch.setInterval(50);
  // The 50 ms timer stops a GET that is already running, which the check at the top cannot do. It
  // fires only while this thread's event loop is processed. The lambda refers to http, so watch is
  // declared after it and is destroyed first.
  QObject::connect(&watch, &QTimer::timeout, [&http] {
    if (ConfigDeadlinePassed() || Application.Terminated()) http.Abort();
  });
  watch.start();
  bool ok = false;
  try {
    ok = http.Get(url, body) && http.StatusCode() == 200;
  } catch (const std::exception&) {  // the client reports some failures this way
    ok = false;
  }
  // A body is split only after a complete answer with status 200; otherwise lines stays empty from
  // the clear at the start.
  if (ok) lines = SplitHttpLines(body.Data);
  return ok;
}

bool HttpGetText(const std::string& url, std::vector<std::string>& lines) {
  THTTP http;
  http.XferType = xtText;
  http.URL_Request = url;
  // The transfer type and URL have to be in place before activation, and the text and status are
  // read before the object is deactivated.
  http.SetActive(true);
  lines = http.Result_Text;
  const bool ok = http.LastTransferOK();
  http.SetActive(false);
  return ok;
}

std::string Upper(const std::string& s) { return UpperCase(s); }

// The order matters twice: an index here selects the same position in ConfigField, and
// MatchConfigKey takes the first key contained in the text. URL_OrderInfo therefore has to precede
// URL_Order, which is part of it.
const char* const ConfigKeys[] = {"Name", "URL_Version_Brevano", "URL_Version_Remover", "URL_Resources",
                                  "URL_Login", "URL_Home", "URL_Point", "URL_Agent", "URL_OrderInfo",
                                  "URL_Notice", "URL_Order", "URL_Message", "URL_ServiceApp", "URL_Upload"};

// Returns a pointer into info, valid as long as info lives. The index is not checked and must be 0
// to 13, so callers rule out the -1 of MatchConfigKey first.
std::string* ConfigField(TServer_Info& info, int index) {
  std::string* fields[] = {&info.Name, &info.URL_Version_Brevano, &info.URL_Version_Remover, &info.URL_Resources,
                           &info.URL_Login, &info.URL_Home, &info.URL_Point, &info.URL_Agent, &info.URL_OrderInfo,
                           &info.URL_Notice, &info.URL_Order, &info.URL_Message, &info.URL_ServiceApp,
                           &info.URL_Upload};
  return fields[index];
}

std::string ConfigURL() {
  if (!ServerSettings.ConfigURL.empty()) return ServerSettings.ConfigURL;
  // Trailing slashes are removed because ConfigFolderPath begins with one. A full ConfigURL from
  // the settings is returned above without this treatment.
  std::string host = ServerSettings.UseTestServer ? ServerSettings.TestConfigHost : ServerSettings.ConfigHost;
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + ConfigFolderPath;
}

bool IsWebURL(const std::string& url) {
  // Trimming and lower-casing affect the test only; the caller still stores the value as it was
  // received.
  const std::string lower = LowerCase(Trim(url));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

bool IsUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

}  // namespace

std::string PathWSsRoot(const std::string& dataFolder) {
  // An empty dataFolder gets no slash, which gives a path relative to the current directory
  // instead of one at the file system root.
  std::string d = dataFolder;
  if (!d.empty() && d.back() != '/') d += '/';
  return d + "Provider/Brevano/";
}

void InitPathWSs(const std::string& dataFolder, TPathWSs& paths) {
  paths.Root = PathWSsRoot(dataFolder);
  paths.Editor = paths.Root + "Editor/";
  paths.Order = paths.Editor + "Order/";
  paths.Temp = paths.Editor + "Temp/";
  paths.Resource = paths.Root + "Resource/";
  paths.Font = paths.Resource + "Font/";
  paths.Frame = paths.Resource + "Frame/";
  paths.Line = paths.Resource + "Line/";
  paths.Symbol = paths.Resource + "Symbol/";
  paths.Shape = paths.Resource + "Shape/";
  paths.Layout = paths.Resource + "Layout/";
  paths.Product = paths.Resource + "Product/";
  paths.Icon = paths.Resource + "Icon/";
  paths.InfoGraph = paths.Resource + "InfoGraph/";
  paths.Vector = paths.Resource + "Vector/";
  paths.BackGround = paths.Resource + "BackGround/";
  paths.Rmbg = paths.Root + "rmbg/";
  // create_directories also makes missing parents, so Root needs no entry. The error code overload
  // keeps a folder that cannot be created from throwing and stopping the others.
  for (const std::string* folder :
       {&paths.Editor, &paths.Order, &paths.Temp, &paths.Resource, &paths.Font, &paths.Frame, &paths.Line,
        &paths.Symbol, &paths.Shape, &paths.Layout, &paths.Product, &paths.Icon, &paths.InfoGraph, &paths.Vector,
        &paths.BackGround, &paths.Rmbg}) {
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
  }
}

void SetConfigFetcher(TLinesFetcher fetcher) { ConfigFetcher = std::move(fetcher); }

void StartConfigDeadline(int ms) {
  DeadlineSet = true;
  // A negative ms counts as 0, so the deadline has passed at once. Calling this again replaces the
  // earlier deadline.
  Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, ms));
}

void ClearConfigDeadline() { DeadlineSet = false; }

bool ConfigDeadlinePassed() { return DeadlineSet && TimeLeftMs() <= 0; }

bool FetchConfigLines(const std::string& url, std::vector<std::string>& lines) {
  lines.clear();
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Tested before each attempt, so a deadline that passes during one GET prevents the next. The
    // attempts follow one another without a pause.
    if (ConfigDeadlinePassed() || Application.Terminated()) return false;
    // A fresh list for each attempt keeps partial lines of a failed one out of the result.
    std::vector<std::string> answer;
    const bool got = ConfigFetcher ? ConfigFetcher(url, answer) : HttpGetConfig(url, answer);
    if (!got) continue;
    std::string whole;
    for (const auto& line : answer) whole += line + "\n";
    // An answer counts only when it mentions this key, so an error page sent with status 200 is
    // retried like a failed GET. On failure the caller's list stays empty.
    if (Upper(whole).find("URL_NOTICE") != std::string::npos) {
      lines = std::move(answer);
      return true;
    }
  }
  return false;
}

int MatchConfigKey(const std::string& key) {
  const std::string upper = Upper(key);
  // The search is for a table key inside the given text, so surrounding characters do no harm: "
  // url_orderinfo" matches URL_OrderInfo at index 8 before URL_Order at 10 is tried.
  for (int i = 0; i < 14; ++i)
    if (upper.find(Upper(ConfigKeys[i])) != std::string::npos) return i;
  return -1;
}

bool ApplyServerConfig(const std::vector<std::string>& lines, TServer_Info& info) {
  for (const auto& line : lines) {
    TbpTokens tokens;
    SplitBpTokens(line, tokens, "::");
    // A line has to split into exactly a key and a value. Lines without "::" and lines with
    // further parts are skipped, as are unknown keys below.
    if (tokens.Count != 2) continue;
    const int index = MatchConfigKey(tokens.Items[0]);
    if (index < 0) continue;
    // Index 0 is Name, which is no URL and is exempt. An empty value passes and overwrites the
    // field, while a dropped URL leaves the field's former value in place.
    if (index >= 1 && !Trim(tokens.Items[1]).empty() && !IsWebURL(tokens.Items[1])) {
      DebugLog("[Err] App Config: " + std::string(ConfigKeys[index]) + " is no http or https URL, dropped");
      continue;
    }
    *ConfigField(info, index) = tokens.Items[1];
  }
  for (int i = 1; i < 14; ++i)
    if (i != 4 && ConfigField(info, i)->empty()) return false;
  return true;
}

bool ReadServerConfig(TServer_Info& info) {
  std::vector<std::string> lines;
  FetchConfigLines(BuildServerURL(info, ukConfig, 0), lines);
  return ApplyServerConfig(lines, info);
}

bool LoadServerConfig(TServer_Info& info) { return ReadServerConfig(info); }

std::string FillPlaceholder(const std::string& url, const std::string& placeholder, const std::string& value) {
  // An empty search text would be found at every position, and the loop would not end.
  if (placeholder.empty()) return url;
  std::string out = url;
  const std::string key = Upper(placeholder);
  size_t pos = 0;
  for (;;) {
    // The position found in the upper-cased copy is used in the original, so Upper has to keep
    // byte positions unchanged.
    const size_t at = Upper(out).find(key, pos);
    if (at == std::string::npos) break;
    out.insert(at + placeholder.size(), value);
    // Continuing behind the inserted value keeps a value that contains the placeholder from being
    // filled again. "a?id=&x=1" with "id=" and "bob" becomes "a?id=bob&x=1".
    pos = at + placeholder.size() + value.size();
  }
  return out;
}

std::string EncodeQueryValue(const std::string& value) {
  std::string out;
  // Reading bytes as unsigned keeps those above 127 at two hex digits, which with the percent sign
  // and the terminator fill the four-byte buffer. "a&b" becomes "a%26b".
  for (unsigned char c : value) {
    if (IsUnreserved(c)) out.push_back(static_cast<char>(c));
    else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string DecodeQueryValue(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // An incomplete or non-hex sequence such as "%4" or "%zz" is copied as it stands. "+" also
    // stays a plus, matching EncodeQueryValue, which writes a blank as "%20".
    if (value[i] == '%' && i + 2 < value.size() && std::isxdigit(static_cast<unsigned char>(value[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(value[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

std::string EncodeOptionTokens(const std::string& text) {
  TbpTokens tokens;
  SplitBpTokens(text, tokens, "::");
  std::string out;
  for (int i = 0; i < tokens.Count; ++i) {
    const std::string& item = tokens.Items[i];
    if (i) out += "::";
    // The choice is made per item, so one text can mix both forms: "A 4::é 1" becomes "A
    // 4::%C3%A9+1", with the blank kept in the first item and turned into a plus in the second.
    if (IsAsciiText(item)) {
      out += item;
      continue;
    }
    for (unsigned char c : item) {
      if (std::isalnum(c) || std::strchr("!$'()*-.@_", c)) out.push_back(static_cast<char>(c));
      else if (c == ' ') out.push_back('+');
      else {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        out += buf;
      }
    }
  }
  return out;
}

std::string BuildServerURL(const TServer_Info& info, TServerURLKind kind, int number) {
  // The id and password are percent-encoded: raw, characters such as "&",
  // "#" or a blank would break the URL or add parameters.
  const std::string id = EncodeQueryValue(info.Id), pw = EncodeQueryValue(info.Pw);
  // Fills the id first, then the password. An encoded id contains no "=", so the second pass
  // cannot mistake part of it for "pw=".
  const auto user = [&](const std::string& url) { return FillPlaceholder(FillPlaceholder(url, "id=", id), "pw=", pw); };
  const TServer_QFD& q = info.QFD;
  switch (kind) {
    case ukConfig: return ConfigURL();
    case ukVersion: return info.URL_Version_Brevano;
    case ukRemover: return info.URL_Version_Remover;
    case ukResources: return info.URL_Resources;
    case ukLogin: return info.URL_Login;
    case ukHome: return info.URL_Home.empty() ? "" : user(info.URL_Home);
    case ukPoint: return info.URL_Point.empty() ? "" : user(info.URL_Point);
    case ukAgent: return info.URL_Agent.empty() ? "" : user(info.URL_Agent);
    case ukNotice: return info.URL_Notice;
    // The only kind that uses number, which goes in after "totalpage=".
    case ukOrder:
      if (info.URL_Order.empty()) return "";
      return FillPlaceholder(FillPlaceholder(user(info.URL_Order), "option=", EncodeOptionTokens(q.Option)),
                             "totalpage=", std::to_string(number));
    case ukOrderInfo: return info.URL_OrderInfo.empty() ? "" : user(info.URL_OrderInfo);
    case ukMessage: return info.URL_Message.empty() ? "" : user(info.URL_Message);
    case ukServiceApp:
      return info.URL_ServiceApp.empty() ? "" : FillPlaceholder(user(info.URL_ServiceApp), "option=", "unknown");
    case ukUpload:
      if (info.URL_Upload.empty()) return "";
      return FillPlaceholder(user(info.URL_Upload), "option=",
                             q.ProductName + "::" + q.DesignName + "::" + std::to_string(q.BasePages) + "::" +
                                 std::to_string(q.BasePrice) + "::" + std::to_string(q.PagePrice) + "::" + q.Option5);
    // This URL comes from the design record, not from the configuration table.
    case ukSaveCheck:
      return q.SaveNextURL.empty() ? "" : FillPlaceholder(user(q.SaveNextURL), "Option=", q.SaveOption);
  }
  return "";
}

std::string BuildServerURL(TServerURLKind kind, int number) { return BuildServerURL(Server_Info, kind, number); }

std::string MaskPasswordInUrl(const std::string& url) {
  std::string out = url;
  const std::string upper = Upper(url);
  size_t pos = 0;
  std::string result;
  while (pos < out.size()) {
    const size_t at = upper.find("PW=", pos);
    if (at == std::string::npos) break;
    // The value runs to the next "&" or to the end of the URL. "a?pw=abc&b=1" becomes
    // "a?pw=***&b=1"; an empty value gets no asterisks.
    size_t end = out.find('&', at + 3);
    if (end == std::string::npos) end = out.size();
    result += out.substr(pos, at + 3 - pos);
    if (end > at + 3) result += "***";
    pos = end;
  }
  return result + out.substr(std::min(pos, out.size()));
}

bool HttpGetLines(const std::string& url, std::vector<std::string>& lines) {
  lines.clear();
  // The transfer's own result is not consulted; the presence of lines decides.
  HttpGetText(url, lines);
  return !lines.empty();
}

bool DownloadToFile(const std::string& url, const std::string& fileName, std::string* reason) {
  TSimpleHTTP http;
  THttpMemoryStream body;
  bool got = false;
  try {
    got = http.Get(url, body);
  } catch (const std::exception&) {  // the client reports some failures this way
    got = false;
  }
  const long status = http.StatusCode();
  // Nothing is written before the whole body is in memory with status 200, so a failed download
  // leaves an existing file alone. Status 200 without success means the transfer broke off after
  // the answer had begun.
  if (!got || status != 200) {
    if (reason) {
      if (status == 200) *reason = "내려받는 중에 연결이 끊겼습니다.";
      else if (status > 0) *reason = "쇼핑몰 서버 응답: HTTP " + std::to_string(status);
      else *reason = "쇼핑몰 서버에 연결하지 못했습니다.";
    }
    return false;
  }
  if (!WriteFileReplacing(fileName, body.Data)) {
    if (reason) *reason = SaveErrorText(LastSaveError());
    return false;
  }
  return true;
}

void SetWebSchedule(TTimer* timer, uint8_t on, const std::string& url) {
  // The URL is stored before the timer starts and cleared after it stops, so an enabled timer
  // finds it set. Values of on other than 0 and 1 change nothing, and a null timer still updates
  // the URL.
  if (on == 1) {
    Server_Info.Schedule.URL = url;
    if (timer) timer->SetEnabled(true);
  } else if (on == 0) {
    if (timer) timer->SetEnabled(false);
    Server_Info.Schedule.URL.clear();
  }
}

bool IsLoggedIn() { return Server_Info.LoggedIn; }

bool ReadServerBuild(const std::string& versionURL, int32_t& build) {
  std::string name = UrlToFileName(versionURL, true);
  const size_t q = name.find('?');
  if (q != std::string::npos) name.resize(q);
  // The first "_B" decides: "Setup_b123.exe?x=1" gives 123, but "My_Build_b12.zip" fails because
  // "uild_b12" is not a number.
  const size_t marker = Upper(name).find("_B");
  if (marker == std::string::npos) return false;
  name.erase(0, marker + 2);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  // Nine digits at most keep std::stoi within int32_t, as 999999999 is below 2147483647. On false,
  // build is left unchanged.
  if (name.empty() || name.size() > 9) return false;
  for (char c : name)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  build = std::stoi(name);
  return true;
}
