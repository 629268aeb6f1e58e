/*
 * Drives one HTTP request at a time through a libcurl easy handle attached to a multi handle, and
 * wraps that in a front end that delivers the answer as lines, a file or a memory stream.
 * PrepareRequest sets the handle up, RunUntilAnswer starts it and retries failed connects, and
 * ReceiveResponse moves the body from FPending to the caller's stream. libcurl's callbacks fill
 * FPending, and the loops run the message pump, so events and pumped code can re-enter the object.
 * FBusy refuses a second transfer then, and FAbort ends the running one. EndTransfer must detach
 * the easy handle before it is prepared or added again.
 */
#include "foundation/http_transfer.h"

#include "foundation/fault_hook.h"
#include "foundation/save_temp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes kept between libcurl and the block loop before libcurl is paused.
constexpr size_t kPendingLimit = 64 * 1024;
// Longest single wait for the network. The message pump and FAbort therefore get a turn about 20
// times a second even when no data arrives.
constexpr int kPollMs = 50;

// Cuts spaces and control characters at both ends. The unsigned casts keep bytes from 0x80 up, as
// in UTF-8 text, from counting as negative and being cut.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

// Each %d prints code, the first %s takes a and the second b; a further %s prints nothing.
// Inserted text is not scanned again, so a percent sign inside a URL is copied as it is.
std::string Format(const char* fmt, int code, const std::string& a, const std::string& b = {}) {
  std::string out;
  const std::string args[] = {a, b};
  size_t next = 0;
  for (const char* p = fmt; *p; ++p) {
    if (p[0] == '%' && p[1] == 'd') {
      out += std::to_string(code);
      ++p;
    } else if (p[0] == '%' && p[1] == 's') {
      if (next < 2) out += args[next++];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// Holds the busy flag for one scope, also when an exception leaves it. It clears the flag without
// regard to its earlier value, so FBusy must be tested before a guard is made, and a caller that
// wants to stay busy must set it again afterwards.
class TTransferGuard {
public:
  explicit TTransferGuard(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TTransferGuard() { FFlag = false; }
private:
  bool& FFlag;
};

// A part that the URL lacks comes back as an empty string. The text is allocated by libcurl and
// must be released with curl_free, which accepts null.
std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  std::string out;
  if (curl_url_get(url, part, &text, flags) == CURLUE_OK && text) out = text;
  curl_free(text);
  return out;
}

}  // namespace

void THttpFileStream::Rewind() {
  if (FFile) std::fseek(FFile, 0, SEEK_SET);
}

// A short write counts as a failure and makes ReceiveResponse give up. Since stdio buffers, a full
// disk may show only when GetToFile flushes and closes the file.
bool THttpFileStream::Write(const char* data, size_t size) {
  return FFile && std::fwrite(data, 1, size, FFile) == size;
}

// Accepts CR LF, a lone CR and a lone LF as line ends. Empty lines inside the text are kept, but a
// final line break adds none: "a\r\nb\n\nc\n" gives "a", "b", "" and "c".
std::vector<std::string> SplitHttpLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// ---------------------------------------------------------------------------
// TSimpleHTTP

TSimpleHTTP::TSimpleHTTP() {
  // Reverses the base class default: used directly, this class throws on failure. THTTP switches
  // the silence back on for its own instance.
  SilentExceptions = false;
  Port = 80;
  FErrorBuffer.assign(CURL_ERROR_SIZE + 1, '\0');
}

// The easy handle has to leave the multi handle before either is freed, and the header list goes
// last because the easy handle refers to it.
TSimpleHTTP::~TSimpleHTTP() {
  FDestroying = true;
  EndTransfer();
  if (FEasy) curl_easy_cleanup(FEasy);
  if (FMulti) curl_multi_cleanup(FMulti);
  if (FHeaders) curl_slist_free_all(FHeaders);
}

// The lower bound matters: with a block size of 0, ReceiveResponse would take its empty block for
// the end of the transfer and ReadCallback would report the end of the body.
void TSimpleHTTP::SetBlockSize(int value) { FBlockSize = std::clamp(value, 1, 16384); }

// Moves host, port, credentials and SSL choice from a full URL into the fields and shortens url to
// path and query. For an https URL without a port that ends in "/a?b=1", Port becomes 443 and url
// becomes "/a?b=1". Text without "://" returns false and changes nothing, so the fields of the
// previous request stay in force. A URL that cannot be parsed is noted as an error, and thrown
// unless SilentExceptions.
bool TSimpleHTTP::SplitUrl(std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return false;
  CURLU* parsed = curl_url();
  const CURLUcode rc = curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) {
    curl_url_cleanup(parsed);
    const std::string text = Format("Error %d (%s) cracking URL %s", rc, curl_url_strerror(rc), url);
    NoteError(WINERR_INTERNAL, text);
    if (!SilentExceptions) throw ESimpleHTTPError(text);
    return false;
  }
  const std::string schemeName = UrlPart(parsed, CURLUPART_SCHEME);
  // CURLU_DEFAULT_PORT supplies the scheme's usual port when the URL names none; a scheme without
  // a known one yields 0.
  Port = std::atoi(UrlPart(parsed, CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str());
  if (schemeName == "http") EnableSSL = false;
  if (schemeName == "https") EnableSSL = true;
  HostName = UrlPart(parsed, CURLUPART_HOST);
  // Credentials belong to this URL only; a later URL without them must not
  // carry the previous host's.
  UserName = UrlPart(parsed, CURLUPART_USER, CURLU_URLDECODE);
  Password = UrlPart(parsed, CURLUPART_PASSWORD, CURLU_URLDECODE);
  // The search starts behind "://" so that its slashes do not count. A URL with neither path nor
  // query stays whole, and RequestUrl passes it through unchanged.
  if (url.find_first_of("/?", scheme + 3) != std::string::npos) {
    std::string path = UrlPart(parsed, CURLUPART_PATH);
    const std::string query = UrlPart(parsed, CURLUPART_QUERY);
    if (!query.empty()) path += "?" + query;
    url = path;
  }
  curl_url_cleanup(parsed);
  return true;
}

// Readies the handles only; the network connection is made later, inside curl_multi_perform.
// Existing handles are reused, which lets libcurl keep connections open between requests.
bool TSimpleHTTP::Connect() {
  if (State() == fsConnected && FEasy && FMulti) return true;
  TWinInetControl::Connect();
  if (!FMulti) FMulti = curl_multi_init();
  if (!FEasy) FEasy = curl_easy_init();
  if (!InternetOpen() || !FMulti || !FEasy) {
    RaiseError(WINERR_INTERNAL);
    return false;
  }
  if (HostName.empty()) {
    // RaiseError throws unless SilentExceptions, so the disconnect has to come before it.
    TWinInetControl::Disconnect();
    RaiseError(WINERR_NAME_NOT_RESOLVED);
    return false;
  }
  return true;
}

// The easy handle uses the share handle owned by the base class, so it is freed before the base
// disconnects. Both pointers become null, which makes the next Connect create new handles.
bool TSimpleHTTP::Disconnect() {
  try {
    EndTransfer();
    if (FEasy) curl_easy_cleanup(FEasy);
    FEasy = nullptr;
    if (FMulti) curl_multi_cleanup(FMulti);
    FMulti = nullptr;
    return TWinInetControl::Disconnect();
  } catch (const std::exception&) {
    return false;
  }
}

// Accepts a full URL as it is, or builds one from the fields: HostName "h", Port 8080 and "a/b"
// give "h:8080/a/b" behind the scheme. Credentials stay out of the text because PrepareRequest
// passes them as options.
std::string TSimpleHTTP::RequestUrl(const std::string& objectPath) const {
  if (objectPath.find("://") != std::string::npos) return objectPath;
  std::string url = EnableSSL ? "https://" : "http://";
  url += HostName + ":" + std::to_string(Port);
  if (objectPath.empty() || objectPath[0] != '/') url += "/";
  return url + objectPath;
}

// Reached when an event handler or the message pump starts a request while another is running.
// FBusy is left alone because it belongs to the running transfer.
bool TSimpleHTTP::RefuseBusy() {
  const std::string text = "A transfer of this client is already running";
  NoteError(WINERR_INTERNAL, text);
  if (!SilentExceptions) throw ESimpleHTTPError(text);
  return false;
}

// Can be called at any time and repeatedly. Body bytes not yet delivered are dropped, while
// FResult keeps its last value, so FResult has meaning only while FDone is set.
void TSimpleHTTP::EndTransfer() {
  if (FRunning && FMulti && FEasy) curl_multi_remove_handle(FMulti, FEasy);
  FRunning = false;
  FDone = false;
  FPaused = false;
  FPending.clear();
}

void TSimpleHTTP::Fail(int code, const std::string& text) {
  // libcurl's own message is more exact and wins when there is one. The buffer must therefore be
  // emptied before each try, or an old message would be shown for a new failure.
  SetLastResponse(FErrorBuffer.c_str()[0] ? std::string(FErrorBuffer.c_str()) : text);
  NoteError(code, text);
}

// Sets up the easy handle for one request without sending anything. SplitUrl has to run before
// Connect, which refuses an empty HostName, and RequestUrl after it, because it uses the fields
// just filled.
bool TSimpleHTTP::PrepareRequest(std::string url, const std::string& verb, bool post,
                                 int64_t bodySize) {
  EndTransfer();
  FStatusCode = 0;
  FHeadEnded = false;
  FHeadLength = -1;
  FHeadLengthBad = false;
  FConnectTries = 0;
  FSendFailed = false;
  FErrorBuffer.assign(CURL_ERROR_SIZE + 1, '\0');
  SplitUrl(url);  // an unsplittable text is used as the object path
  if (!Connect()) return false;
  const std::string target = RequestUrl(url);

  // Clears the options of the previous request but keeps cookies and open connections. Every
  // option a request needs must therefore be set again below.
  curl_easy_reset(FEasy);
  curl_easy_setopt(FEasy, CURLOPT_URL, target.c_str());
  curl_easy_setopt(FEasy, CURLOPT_ERRORBUFFER, FErrorBuffer.data());
  curl_easy_setopt(FEasy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(FEasy, CURLOPT_SHARE, Share());
  curl_easy_setopt(FEasy, CURLOPT_COOKIEFILE, "");  // in-memory cookie engine
  curl_easy_setopt(FEasy, CURLOPT_USERAGENT, AgentName.c_str());
  if (!Referrer.empty()) curl_easy_setopt(FEasy, CURLOPT_REFERER, Referrer.c_str());
  // Browser-like: follow redirects over http(s) only, never from https down
  // to http, and check certificates.
  curl_easy_setopt(FEasy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(FEasy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(FEasy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(FEasy, CURLOPT_REDIR_PROTOCOLS_STR, EnableSSL ? "https" : "http,https");
  curl_easy_setopt(FEasy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(FEasy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(FEasy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout()));
  // A stalled answer ends after the same time as a connect that never completes.
  curl_easy_setopt(FEasy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Whole seconds, rounded up and at least 1: a time-out of 1500 ms gives 2, the default of 300000
  // ms gives 300.
  curl_easy_setopt(FEasy, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(std::max<uint32_t>(1, (ConnectTimeout() + 999) / 1000)));
  switch (ResolveNames()) {
    // An empty proxy string switches proxies off, including those named in the environment;
    // leaving the option unset, as for rnPreConfig, would let them apply.
    case rnLocal: curl_easy_setopt(FEasy, CURLOPT_PROXY, ""); break;
    case rnPreConfig: break;  // libcurl reads the environment's proxy settings
    case rnProxy: curl_easy_setopt(FEasy, CURLOPT_PROXY, ProxyName.c_str()); break;
  }
  if (!ProxyBypassList().empty()) {
    std::string bypass;
    // libcurl wants one comma-separated string: the entries " a" and "b " become "a,b".
    for (const auto& host : ProxyBypassList()) bypass += (bypass.empty() ? "" : ",") + Trim(host);
    curl_easy_setopt(FEasy, CURLOPT_NOPROXY, bypass.c_str());
  }
  if (!UserName.empty()) {
    // libcurl sends these only to the host they were given for, also on redirects.
    curl_easy_setopt(FEasy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(FEasy, CURLOPT_USERNAME, UserName.c_str());
    curl_easy_setopt(FEasy, CURLOPT_PASSWORD, Password.c_str());
  }
  // The old list may be freed only now: until the reset above, the handle still pointed at it.
  if (FHeaders) curl_slist_free_all(FHeaders);
  FHeaders = nullptr;
  for (const auto& line : OptionalHeaders) {
    if (Trim(line).empty()) continue;
    curl_slist* next = curl_slist_append(FHeaders, line.c_str());
    // A failed append returns null and leaves the list as it was. Keeping the result in next first
    // means FHeaders still owns the earlier entries and they are freed later.
    if (!next) {
      const std::string text = Format("Error %d (%s) adding post headers", WINERR_INTERNAL, "out of memory");
      Fail(WINERR_INTERNAL, text);
      if (!SilentExceptions) throw ESimpleHTTPError(text);
      return false;
    }
    FHeaders = next;
  }
  // A header name with nothing after the colon removes that header. Without this, libcurl may
  // announce a large body with "Expect: 100-continue" and wait for the server's go-ahead before
  // sending it.
  FHeaders = curl_slist_append(FHeaders, "Expect:");
  curl_easy_setopt(FEasy, CURLOPT_HTTPHEADER, FHeaders);

  // libcurl calls these static functions from inside curl_multi_perform or curl_easy_pause and
  // hands this back as self, so the object must not move while the handle exists.
  curl_easy_setopt(FEasy, CURLOPT_WRITEFUNCTION, &TSimpleHTTP::WriteCallback);
  curl_easy_setopt(FEasy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(FEasy, CURLOPT_HEADERFUNCTION, &TSimpleHTTP::HeaderCallback);
  curl_easy_setopt(FEasy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(FEasy, CURLOPT_SOCKOPTFUNCTION, &TSimpleHTTP::SockOptCallback);
  curl_easy_setopt(FEasy, CURLOPT_SOCKOPTDATA, this);
  curl_easy_setopt(FEasy, CURLOPT_PREREQFUNCTION, &TSimpleHTTP::PrereqCallback);
  curl_easy_setopt(FEasy, CURLOPT_PREREQDATA, this);

  FPost = post;
  if (post) {
    curl_easy_setopt(FEasy, CURLOPT_POST, 1L);
    // Sent as the Content-Length, so ReadCallback has to deliver exactly this many bytes.
    curl_easy_setopt(FEasy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize));
    curl_easy_setopt(FEasy, CURLOPT_READFUNCTION, &TSimpleHTTP::ReadCallback);
    curl_easy_setopt(FEasy, CURLOPT_READDATA, this);
    // PUT takes the same upload path as POST; only the verb in the request line is replaced.
    if (verb != "POST") curl_easy_setopt(FEasy, CURLOPT_CUSTOMREQUEST, verb.c_str());
  } else if (verb == "HEAD") {
    // NOBODY also tells libcurl not to wait for a body, which replacing the verb alone would not
    // do.
    curl_easy_setopt(FEasy, CURLOPT_NOBODY, 1L);
  } else if (verb != "GET") {
    curl_easy_setopt(FEasy, CURLOPT_CUSTOMREQUEST, verb.c_str());
  }
  return true;
}

// Begins one try with the options already set. The body position goes back to 0, so that a retry
// sends the body from its start.
bool TSimpleHTTP::StartTransfer() {
  EndTransfer();
  FBodyPos = 0;
  if (FBodyProgress) FProgress.BytesDone = 0;
  StatusChanged(10);
  if (curl_multi_add_handle(FMulti, FEasy) != CURLM_OK) return false;
  FRunning = true;
  return true;
}

// Lets libcurl do what it can without blocking, then waits up to timeoutMs for socket activity.
// The callbacks run inside this call. The wait is skipped once the transfer has ended or body
// bytes are ready, so that the caller gets them without delay.
void TSimpleHTTP::StepTransfer(int timeoutMs) {
  if (!FRunning || FDone) return;
  int running = 0;
  curl_multi_perform(FMulti, &running);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(FMulti, &queued)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == FEasy) {
      FDone = true;
      FResult = msg->data.result;
    }
  }
  if (!FDone && FPending.empty()) curl_multi_poll(FMulti, nullptr, 0, timeoutMs, nullptr);
}

// Runs the request until the answer starts (or the transfer ends), retrying
// a connect that failed before anything was sent.
bool TSimpleHTTP::RunUntilAnswer() {
  // Counts tries, not repeats: the default of 3 means three attempts in all, and 0 still allows
  // one.
  const int maxTries = static_cast<int>(std::max<uint32_t>(1, ConnectRetries()));
  for (FConnectTries = 1;; ++FConnectTries) {
    if (!StartTransfer()) {
      Fail(WINERR_INTERNAL, WinInetErrorText(WINERR_INTERNAL, HostName, UserName));
      return false;
    }
    // Ends at the first body bytes, or at the end of the transfer if the answer has no body. An
    // upload is sent completely within this loop, through ReadCallback.
    while (!FDone && FPending.empty() && !FPaused && !FAbort) {
      StepTransfer(kPollMs);
      if (!FDone && FPending.empty()) HttpProcessMessages();
    }
    // An abort before the transfer has ended leads to a true result below; ReceiveResponse then
    // sees FAbort and reports the failure.
    if (FAbort || !FDone || FResult == CURLE_OK) break;
    curl_off_t connectTime = 0;
    curl_easy_getinfo(FEasy, CURLINFO_CONNECT_TIME_T, &connectTime);
    // A time-out is retried only if no connection was ever made. After that the server may already
    // have acted on the request, and sending a POST again could do its work twice.
    const bool connectFailed = FResult == CURLE_COULDNT_CONNECT ||
                               FResult == CURLE_COULDNT_RESOLVE_HOST ||
                               (FResult == CURLE_OPERATION_TIMEDOUT && connectTime == 0);
    if (!connectFailed || FConnectTries >= maxTries) break;
    FErrorBuffer.assign(CURL_ERROR_SIZE + 1, '\0');
  }
  if (FDone && FResult != CURLE_OK) {
    const int code = WinInetCodeOfCurl(FResult);
    Fail(code, WinInetErrorText(code, HostName, UserName));
    FStatusCode = 0;
    return false;
  }
  curl_easy_getinfo(FEasy, CURLINFO_RESPONSE_CODE, &FStatusCode);
  return true;
}

// Common end of a failed send: throws, or returns false when SilentExceptions is on. FSendFailed
// makes SendBody refuse until PrepareRequest clears it. Only SendRequest asks for the XferError
// event.
bool TSimpleHTTP::FailSend(bool fireEvent) {
  FSendFailed = true;
  SetState(fsConnected);
  if (SilentExceptions) {
    if (fireEvent && XferError) XferError(this, xeConnectErr);
    return false;
  }
  throw ESimpleHTTPError(Format("Unable to send request to %s (%s)", 0, HostName, LastResponseText()));
}

// Sends the request and returns once the answer has begun; the body must then be fetched with
// ReceiveResponse. The guard has cleared FBusy by then, although the transfer is still attached.
bool TSimpleHTTP::SendRequest(std::string url, const std::string& verb) {
  if (FBusy) return RefuseBusy();
  TTransferGuard guard(FBusy);
  const bool post = verb == "POST" || verb == "PUT";
  std::string body;
  if (post) {
    // The list's text (every line followed by CR LF) less its final line break.
    for (const auto& line : PostData) body += line + "\r\n";
    // The lines "a=1" and "b=2" give "a=1\r\nb=2", 8 bytes. An empty list gives an empty body.
    if (body.size() >= 2) body.resize(body.size() - 2);
  }
  if (!PrepareRequest(url, verb, post, static_cast<int64_t>(body.size()))) return FailSend(true);
  FBody = body;
  FBodyProgress = false;
  if (!RunUntilAnswer()) return FailSend(true);
  if (OnConnected) OnConnected(this);
  SetState(fsConnected);
  return true;
}

// Frame around a send and receive pair. The steps set FBusy themselves; whatever the outcome, it
// ends up false and the state fsNoconnection.
bool TSimpleHTTP::RunTransfer(const std::function<bool()>& steps) {
  if (FBusy) return RefuseBusy();
  FAbort = false;  // an earlier Abort must not end this transfer
  bool ok = false;
  try {
    ok = steps();
  } catch (...) {
    FBusy = false;
    // An exception, for instance from an event handler, can leave the easy handle attached and
    // bytes pending, so both are cleared before it is passed on.
    EndTransfer();
    SetState(fsNoconnection);
    throw;
  }
  FBusy = false;
  SetState(fsNoconnection);
  return ok;
}

bool TSimpleHTTP::Get(const std::string& url, THttpStream& response) {
  const auto fault = FaultFor(foDownload, url);
  if (fault && *fault == fkNotFound) {
    // The shop's answer to a file it does not have, taken as a real one is.
    if (FBusy) return RefuseBusy();
    response.Rewind();
    FStatusCode = 404;
    Fail(WINERR_INTERNAL, "HTTP status 404 from " + HostName);
    return false;
  }
  if (fault && *fault == fkCutShort) {
    // The connection ends after half of the body: what came is handed on,
    // and the transfer fails as a cut one does.
    THttpMemoryStream whole;
    const bool got = RunTransfer([&] {
      FBusy = SendRequest(url, "GET");
      return FBusy && ReceiveResponse(whole);
    });
    response.Rewind();
    // Half is rounded down, so of 5 bytes 2 are written. If the real request failed, the stream is
    // only rewound.
    if (got) response.Write(whole.Data.data(), whole.Data.size() / 2);
    return false;
  }
  return RunTransfer([&] {
    // The guard in SendRequest has cleared FBusy by the time its result is assigned. Setting it
    // again keeps other requests out until the answer is read, and makes ReceiveResponse leave the
    // release to RunTransfer.
    FBusy = SendRequest(url, "GET");
    return FBusy && ReceiveResponse(response);
  });
}

// First half of a POST in two steps: it prepares the request and announces bodySize, while
// SendBody does the sending. The body given there must have exactly that size.
bool TSimpleHTTP::BeginPost(std::string url, int64_t bodySize) {
  if (FBusy) return RefuseBusy();
  TTransferGuard guard(FBusy);
  if (!PrepareRequest(url, "POST", true, bodySize)) return FailSend(false);
  FBody.clear();
  if (OnConnected) OnConnected(this);
  SetState(fsConnected);
  return true;
}

bool TSimpleHTTP::SendBody(const std::string& body) {
  if (FBusy) return RefuseBusy();
  TTransferGuard guard(FBusy);
  if (!FEasy || FSendFailed) return false;
  FProgress = THTTPProgressInfo{};
  FProgress.Upload = 1;
  // The progress fields are 32 bits wide, so a larger body is shown as 4294967295 bytes; sending
  // is not affected.
  FProgress.BytesTotal = static_cast<uint32_t>(std::min<size_t>(body.size(), UINT32_MAX));
  FStart = std::chrono::steady_clock::now();
  FBody = body;
  FBodyProgress = true;
  const bool ok = RunUntilAnswer();
  FBodyProgress = false;
  if (ok) return true;
  curl_off_t connectTime = 0;
  curl_easy_getinfo(FEasy, CURLINFO_CONNECT_TIME_T, &connectTime);
  // A connect time of 0 tells a failed start from a broken upload. The first follows
  // SilentExceptions, but the second throws EWinInetError even when it is on, so callers of
  // PostStream must be ready to catch.
  if (connectTime == 0) return FailSend(false);  // nothing went out: a failed start
  FSendFailed = true;
  throw EWinInetError(Format("Error %d (%s) posting to URL", LastError(), LastResponseText()));
}

bool TSimpleHTTP::PostStream(const std::string& url, const std::string& body, THttpStream& response) {
  return RunTransfer([&] {
    if (!BeginPost(url, static_cast<int64_t>(body.size())) || !SendBody(body)) return false;
    FBusy = true;
    return ReceiveResponse(response);
  });
}

// Returns 0 for an unknown length as well as for an empty body, and when no transfer is attached.
// That is enough for a progress total, but ReceiveResponse needs the raw value to judge whether an
// answer is complete.
int64_t TSimpleHTTP::ContentLength() {
  if (!FEasy || !FRunning) return 0;
  curl_off_t length = -1;
  if (curl_easy_getinfo(FEasy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) {
    if (!SilentExceptions)
      throw ESimpleHTTPError(Format("Error %d (%s) querying HTTP response header", WINERR_INTERNAL,
                                    LastResponseText()));
    return 0;
  }
  return length < 0 ? 0 : static_cast<int64_t>(length);
}

// Speed is in units of 1024 bytes per second and Remaining in seconds, both from the average since
// FStart. With 1 MiB of 4 MiB done after 2 s, Speed is 512 and Remaining is 2 * 3 / 1 = 6. The
// comparison keeps the unsigned subtraction from wrapping and the division away from 0.
void TSimpleHTTP::FireProgress() {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
  if (elapsed > 0) FProgress.Speed = static_cast<uint32_t>(FProgress.BytesDone / 1024.0 / elapsed);
  FProgress.Remaining = 0;
  if (FProgress.BytesTotal > FProgress.BytesDone && FProgress.BytesDone > 0)
    FProgress.Remaining = static_cast<uint32_t>(
        std::lround(elapsed * (FProgress.BytesTotal - FProgress.BytesDone) / FProgress.BytesDone));
  if (OnTransferProgress) OnTransferProgress(this, FProgress);
}

void TSimpleHTTP::UpdateProgressBar() {
  if (!QuickProgressMinor) return;
  int position = 0;
  // Without a known total the bar stays at 0. Halves round to the even number in the default
  // rounding mode: 1 of 8 bytes is 12.5 percent and shows as 12.
  if (FProgress.BytesTotal > 0)
    position = static_cast<int>(std::nearbyint(double(FProgress.BytesDone) / FProgress.BytesTotal * 100));
  QuickProgressMinor(100, position);
}

// Delivers the body in blocks of at most FBlockSize and decides whether the answer is good. The
// stream is filled before the verdict is known, so after false it may hold a partial body or an
// error page that the caller has to discard.
bool TSimpleHTTP::ReceiveResponse(THttpStream& response) {
  // True when called directly after SendRequest or SendBody; within RunTransfer the flag is
  // already held. TRelease gives back only what was taken here, also when a handler throws.
  const bool outer = !FBusy;
  if (outer) FBusy = true;
  struct TRelease {
    bool& Flag;
    bool Outer;
    ~TRelease() { if (Outer) Flag = false; }
  } release{FBusy, outer};

  FProgress = THTTPProgressInfo{};
  FProgress.BytesTotal = static_cast<uint32_t>(std::min<int64_t>(ContentLength(), UINT32_MAX));
  FProgress.Status = 0;
  FStart = std::chrono::steady_clock::now();
  FireProgress();
  response.Rewind();
  if (!FRunning) return false;

  bool aborted = false;
  bool writeFailed = false;
  for (;;) {
    while (FPending.empty() && !FDone && !FAbort) {
      if (FPaused) {
        // Cleared before the call because curl_easy_pause may deliver data at once, and
        // WriteCallback may then set it again.
        FPaused = false;
        curl_easy_pause(FEasy, CURLPAUSE_CONT);
      }
      StepTransfer(kPollMs);
      if (FPending.empty() && !FDone) HttpProcessMessages();
    }
    if (FAbort) {
      aborted = true;
      break;
    }
    const size_t n = std::min(static_cast<size_t>(FBlockSize), FPending.size());
    // The inner loop ends without bytes only when FDone is set or on an abort, which was handled
    // above.
    if (n == 0) break;  // the transfer has ended
    if (!response.Write(FPending.data(), n)) {
      writeFailed = true;
      break;
    }
    FPending.erase(0, n);
    FProgress.BytesDone += static_cast<uint32_t>(n);
    if (OnTransferProgress) {
      FProgress.Status = 1;
      FireProgress();
    }
    if (QuickProgress) UpdateProgressBar();
    HttpProcessMessages();
    if (FPaused && FPending.size() < kPendingLimit) {
      FPaused = false;
      curl_easy_pause(FEasy, CURLPAUSE_CONT);
    }
    // A handler or the message pump may have called for an abort during this block.
    if (FAbort) {
      aborted = true;
      break;
    }
  }

  bool ok = !aborted;
  if (aborted) {
    Fail(WINERR_CONNECTION_ABORTED, "Transfer aborted");
  } else if (writeFailed) {
    Fail(WINERR_INTERNAL, "Unable to store the answer");
    ok = false;
  } else if (FResult != CURLE_OK) {
    const int code = WinInetCodeOfCurl(FResult);
    Fail(code, WinInetErrorText(code, HostName, UserName));
    ok = false;
  } else {
    curl_easy_getinfo(FEasy, CURLINFO_RESPONSE_CODE, &FStatusCode);
    curl_off_t length = -1;
    curl_easy_getinfo(FEasy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // The length read by HeaderCallback takes precedence over libcurl's; both are -1 when the
    // server sent none.
    if (FHeadLength >= 0) length = FHeadLength;
    if (!FHeadEnded) {
      Fail(WINERR_CONNECTION_ABORTED, "Answer ended inside its headers");
      ok = false;
    } else if (FHeadLengthBad) {
      Fail(WINERR_INTERNAL, "Answer with an unreadable Content-Length");
      ok = false;
    } else if (FStatusCode < 200 || FStatusCode > 299) {
      Fail(WINERR_INTERNAL, "HTTP status " + std::to_string(FStatusCode) + " from " + HostName);
      ok = false;
    } else if (length >= 0 && static_cast<curl_off_t>(FProgress.BytesDone) < length) {
      Fail(WINERR_CONNECTION_ABORTED, "Answer shorter than its Content-Length");
      ok = false;
    }
  }
  // 3 stands for an abort and 2 for every other end, failures included, so a handler cannot read
  // success from it. The transfer is detached only after this last event, which lets ContentLength
  // still answer inside the handler.
  FProgress.Status = aborted ? 3 : 2;
  FireProgress();
  EndTransfer();
  return ok;
}

size_t TSimpleHTTP::WriteCallback(char* data, size_t size, size_t count, void* self) {
  auto* http = static_cast<TSimpleHTTP*>(self);
  // Accepting fewer bytes than offered makes libcurl end the transfer with a write error.
  if (http->FAbort) return 0;
  // A refused chunk is kept by libcurl and offered again after the resume, so it must not be
  // stored here. The test comes before the append, so FPending can pass the limit by one chunk:
  // 65535 bytes plus 16384 make 81919.
  if (http->FPending.size() >= kPendingLimit) {
    http->FPaused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  http->FPending.append(data, size * count);
  return size * count;
}

// Gives libcurl the next piece of FBody; 0 means the end of the body. With a block size of 4096
// and enough room in data, 5000 bytes go out as 4096 and 904. The inner min keeps left from
// wrapping below 0.
size_t TSimpleHTTP::ReadCallback(char* data, size_t size, size_t count, void* self) {
  auto* http = static_cast<TSimpleHTTP*>(self);
  if (http->FAbort) return CURL_READFUNC_ABORT;
  const size_t left = http->FBody.size() - std::min(http->FBodyPos, http->FBody.size());
  const size_t n = std::min({size * count, static_cast<size_t>(http->FBlockSize), left});
  std::memcpy(data, http->FBody.data() + http->FBodyPos, n);
  http->FBodyPos += n;
  if (http->FBodyProgress && n > 0) {
    http->FProgress.BytesDone += static_cast<uint32_t>(n);
    http->FireProgress();
    if (http->QuickProgress) http->UpdateProgressBar();
  }
  return n;
}

// Called once per header line, including the blank line that ends a head. Each status line starts
// afresh, so after redirects or interim answers only the last head counts. Returning anything but
// n would make libcurl fail the transfer.
size_t TSimpleHTTP::HeaderCallback(char* data, size_t size, size_t count, void* self) {
  auto* http = static_cast<TSimpleHTTP*>(self);
  const size_t n = size * count;
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.compare(0, 5, "HTTP/") == 0) {
    // A new head: an interim answer (100 Continue) or a proxy's comes first.
    http->FHeadEnded = false;
    http->FHeadLength = -1;
    http->FHeadLengthBad = false;
  } else if (line.empty()) {
    http->FHeadEnded = true;
  } else {
    const size_t colon = line.find(':');
    std::string name = colon == std::string::npos ? std::string() : Trim(line.substr(0, colon));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "content-length") {
      const std::string value = Trim(line.substr(colon + 1));
      // Up to 18 digits fit in 64 bits, so stoll cannot throw an exception through libcurl's C
      // code. Signs, lists such as "5, 5" and empty values are marked bad.
      if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos) {
        http->FHeadLengthBad = true;
      } else {
        const int64_t v = std::stoll(value);
        // The same length given twice is accepted; two different ones leave the end of the body in
        // doubt and fail the answer.
        if (http->FHeadLength >= 0 && v != http->FHeadLength) http->FHeadLengthBad = true;
        http->FHeadLength = v;
      }
    }
  }
  return n;
}

// Called when a new socket has been created and is about to connect, so a request on a reused
// connection does not report these two steps.
int TSimpleHTTP::SockOptCallback(void* self, int, int) {
  auto* http = static_cast<TSimpleHTTP*>(self);
  http->StatusChanged(11);
  http->StatusChanged(20);
  return CURL_SOCKOPT_OK;
}

// Runs when the connection stands and the request is about to be sent, also on a reused
// connection.
int TSimpleHTTP::PrereqCallback(void* self, char*, char*, int, int) {
  static_cast<TSimpleHTTP*>(self)->StatusChanged(21);
  return CURL_PREREQFUNC_OK;
}

// ---------------------------------------------------------------------------
// THTTP

bool ParseProxyText(const std::string& text, std::string& host, int& port) {
  // Takes "host:port" or a list by scheme: "http=p:8080;https=q:8443" gives "p" and 8080. A text
  // without a colon returns false and leaves host and port untouched.
  std::string s = text;
  // A text that mentions the local address anywhere counts as no proxy.
  if (Trim(s).empty() || s.find("127.0.0.1") != std::string::npos) return false;
  const size_t http = s.find("http=");
  if (http != std::string::npos) {
    s = s.substr(http + 5);
    const size_t semi = s.find(';');
    if (semi != std::string::npos) s.resize(semi);
  }
  const size_t colon = s.find(':');
  if (colon == std::string::npos) return false;
  host = s.substr(0, colon);
  const std::string digits = s.substr(colon + 1);
  char* end = nullptr;
  const long value = std::strtol(digits.c_str(), &end, 10);
  // Any trailing non-digit turns the port into 0, but the result is still true: "p:80x" gives "p"
  // and 0.
  port = (!digits.empty() && end && *end == '\0') ? static_cast<int>(value) : 0;
  return true;
}

// The lower-case variable wins unless it is unset or empty. Scheme, credentials and path are cut
// off, leaving for instance "p:3128". The scheme must go first, or the search for the path would
// stop at its slashes.
bool GetSystemProxy(std::string& host, int& port) {
  const char* env = std::getenv("http_proxy");
  if (!env || !*env) env = std::getenv("HTTP_PROXY");
  if (!env) return false;
  std::string text = Trim(env);
  const size_t scheme = text.find("://");
  if (scheme != std::string::npos) text = text.substr(scheme + 3);
  // The last '@' is used because a password may contain one itself.
  const size_t at = text.rfind('@');
  if (at != std::string::npos) text = text.substr(at + 1);
  const size_t slash = text.find('/');
  if (slash != std::string::npos) text.resize(slash);
  return ParseProxyText(text, host, port);
}

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes: "a b&é" turns
// into "a+b%26%C3%A9".
std::string UrlEncodeFormValue(const std::string& value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

THTTP::THTTP() : FHttp(std::make_unique<TSimpleHTTP>()) {
  FHttp->SetEnableCache(false);
  // Failures come back as false instead of exceptions, apart from an upload that breaks after
  // connecting. The two handlers below keep this, so they hold only while the object stays at its
  // address.
  FHttp->SilentExceptions = true;
  FHttp->OnTransferProgress = [this](TSimpleHTTP*, const THTTPProgressInfo& info) {
    if (XferStatus) XferStatus(this, info);
  };
  FHttp->XferError = [this](TSimpleHTTP*, TXferErr error) {
    if (XferError) XferError(this, error);
  };
}

THTTP::~THTTP() = default;

// psAuto and psNone overwrite ProxyServer and ProxyPort; psProxy uses what the caller has put
// there.
void THTTP::SetProxyStyle(TProxyStyle value) {
  FProxyStyle = value;
  switch (value) {
    case psAuto: {
      std::string host;
      int port = 0;
      if (GetSystemProxy(host, port)) {
        ProxyServer = host;
        ProxyPort = port;
        FProxyUsed = true;
      } else {
        ProxyServer.clear();
        ProxyPort = 0;
        FProxyUsed = false;
      }
      break;
    }
    case psNone:
      ProxyServer.clear();
      ProxyPort = 0;
      FProxyUsed = false;
      break;
    case psProxy: FProxyUsed = true; break;
  }
}

// Runs before each request, so under psAuto a change of the environment takes effect without
// setting the style again.
void THTTP::ApplyProxy() {
  TSimpleHTTP& http = *FHttp;
  auto useProxy = [&](const std::string& host, int port) {
    http.SetResolveNames(rnProxy);
    http.ProxyName = host + ":" + std::to_string(port);
  };
  switch (FProxyStyle) {
    case psNone: http.SetResolveNames(rnLocal); break;
    case psProxy: useProxy(ProxyServer, ProxyPort); break;
    case psAuto: {
      std::string host;
      int port = 0;
      if (GetSystemProxy(host, port)) {
        ProxyServer = host;
        ProxyPort = port;
        useProxy(host, port);
        // Hosts the environment exempts from the proxy.
        std::vector<std::string> bypass;
        const char* noProxy = std::getenv("no_proxy");
        if (!noProxy) noProxy = std::getenv("NO_PROXY");
        if (noProxy) {
          std::string list = noProxy;
          size_t start = 0;
          // Splits at commas, with the last piece added after the loop. Spaces around a name stay
          // for now; PrepareRequest trims them.
          for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
            bypass.push_back(list.substr(start, comma - start));
          bypass.push_back(list.substr(start));
        }
        http.SetProxyBypassList(bypass);
      } else {
        http.SetResolveNames(rnLocal);
      }
      break;
    }
  }
}

bool THTTP::GetToFile() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (Result_File.empty()) return false;
  // The answer goes to the save path's temporary beside the target, which
  // replaces the target only when complete; a failed download leaves no file at all.
  TSaveTemp temp(Result_File);
  // fclose closes the descriptor it was given, while temp still needs its own for Commit, so the
  // stream works on a duplicate. CLOEXEC keeps it out of programs started meanwhile.
  const int copy = temp.Valid() ? ::fcntl(temp.Fd(), F_DUPFD_CLOEXEC, 0) : -1;
  std::FILE* file = copy >= 0 ? fdopen(copy, "wb") : nullptr;
  if (!file) {
    // Until fdopen succeeds no FILE owns the duplicate, so it has to be closed by hand.
    if (copy >= 0) ::close(copy);
    fs::remove(Result_File, ec);
    return false;
  }
  bool ok = false;
  if (!Trim(URL_Request).empty()) {
    THttpFileStream stream(file);
    try {
      ok = FHttp->Get(URL_Request, stream);
    } catch (...) {
      // Swallowed so that the file is still closed and the failure is handled below like any
      // other.
      ok = false;
    }
  }
  // Both calls must come before Commit: buffered bytes reach the file only here, and a full disk
  // may be noticed only now.
  if (std::fflush(file) != 0) ok = false;
  if (std::fclose(file) != 0) ok = false;
  ok = ok && temp.Commit();
  // Also removes a file left by an earlier download, so a file at this path after the call means
  // that this download succeeded.
  if (!ok) fs::remove(Result_File, ec);
  return ok;
}

// Writing True runs the whole transfer before returning. FActive becomes true even if it failed,
// so success has to be read from FLastOK. Writing False empties the lines or the memory stream of
// those modes but leaves a downloaded file in place.
void THTTP::SetActive(bool value) {
  ApplyProxy();
  if (value) FLastOK = false;  // writing False runs no transfer
  switch (XferType) {
    case xtText: {
      THttpMemoryStream stream;
      bool ok = true;
      FActive = false;
      // With a blank URL nothing is sent: ok stays true, the lines come out empty and FLastOK
      // stays false.
      if (value && !Trim(URL_Request).empty()) {
        ok = FHttp->Get(URL_Request, stream);
        FLastOK = ok;
      }
      // A failed transfer leaves no lines: old lines would read as the new answer.
      Result_Text = ok ? SplitHttpLines(stream.Data) : std::vector<std::string>{};
      FActive = value;
      break;
    }
    case xtFile:
      if (FActive) {
        FActive = false;
        HttpProcessMessages();
      }
      if (value) {
        FLastOK = GetToFile();
        FActive = true;
      }
      break;
    case xtStream:
      if (FActive) {
        FActive = false;
        HttpProcessMessages();
      }
      FMemStream.Data.clear();
      if (value) {
        if (!Trim(URL_Request).empty()) {
          FLastOK = FHttp->Get(URL_Request, FMemStream);
          // Drops a partial body or error page, so that the stream holds a complete answer or
          // nothing.
          if (!FLastOK) FMemStream.Data.clear();
        }
        FActive = true;
      }
      break;
  }
}

// Posts "name=value" items as a form and returns the answer as lines. The items "a=1&2" and "b"
// give the body "a=1%262&b&"; only the first '=' separates name from value.
bool THTTP::PostForm(const std::string& url, const std::vector<std::string>& items,
                     std::vector<std::string>& answer) {
  ApplyProxy();
  std::string body;
  for (const auto& item : items) {
    // Names are sent as given; values are encoded so that '&' or '=' in a
    // value cannot start another field.
    const size_t eq = item.find('=');
    if (eq == std::string::npos)
      body += item;
    else
      body += item.substr(0, eq + 1) + UrlEncodeFormValue(item.substr(eq + 1));
    body += '&';
  }
  // Replaces whatever headers were set before. They are cleared again after the call so that the
  // form's content type does not go out with a later request.
  FHttp->OptionalHeaders.clear();
  FHttp->OptionalHeaders.push_back("Content-Type: application/x-www-form-urlencoded");
  THttpMemoryStream response;
  bool ok = false;
  try {
    ok = FHttp->PostStream(url, body, response);
  } catch (const std::exception&) {
    ok = false;  // LastErrorText keeps the reason
  }
  FHttp->OptionalHeaders.clear();
  // The caller's previous lines are replaced on failure too, by an empty list.
  answer = ok ? SplitHttpLines(response.Data) : std::vector<std::string>{};
  FLastOK = ok;
  return ok;
}
