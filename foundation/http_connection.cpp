/*
 * Keeps the connection state, the last error and the libcurl share handle for a descendant that
 * does the real connecting. State changes go through SetState, which notifies listeners, while
 * failures go through RaiseError, which records a text and throws unless exceptions are silenced.
 * Free functions translate curl results to WinINet codes, word those codes, and keep the event
 * loop running during transfers.
 */
#include "foundation/http_connection.h"

#include "platform/application.h"

#include <curl/curl.h>

namespace {

THttpMessagePump& PumpHook() {
  static THttpMessagePump hook;  // empty: the application's pump
  return hook;
}

// Replaces each "%s" in turn by the next argument.
std::string FillArgs(const std::string& fmt, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == 's') {
      // Missing arguments become empty text and surplus ones are ignored. Inserted text is not
      // scanned again, so a "%s" inside a host name stays as it is.
      out += next < args.size() ? args[next++] : std::string();
      ++i;
    } else {
      out += fmt[i];
    }
  }
  return out;
}

}  // namespace

// Passing an empty function brings back the application's own pump.
void SetHttpMessagePump(THttpMessagePump pump) { PumpHook() = std::move(pump); }

void HttpProcessMessages() {
  if (PumpHook()) {
    PumpHook()();
  } else {
    // Transfers pump after every block: one pass over the event loop a
    // frame keeps the windows live (and Stop heard) without costing each
    // block of a large file a pass of its own.
    Application.ProcessMessagesEvery(10);
  }
}

std::string WinInetErrorText(int code, const std::string& hostName, const std::string& userName) {
  switch (code) {
    case 12002: return FillArgs("Connection to %s timed out", {hostName});
    case 12004: return "Internal WININET error";
    case 12007: return FillArgs("Unable to resolve host name '%s'", {hostName});
    case 12013: return FillArgs("Bad user name: '%s' connecting to %s", {userName, hostName});
    case 12014: return FillArgs("Bad password connecting to %s", {hostName});
    case 12015:
    case 12029: return FillArgs("Unable to connect to %s", {hostName});
    default: return FillArgs("General Connection Error to %s", {hostName});
  }
}

// Several curl results share one code, so the mapping cannot be reversed: a callback abort, an
// empty reply and any unlisted result all read as an aborted connection.
int WinInetCodeOfCurl(int curlCode) {
  switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK: return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return WINERR_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return WINERR_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return WINERR_TIMEOUT;
    case CURLE_LOGIN_DENIED: return WINERR_LOGIN_FAILURE;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return WINERR_CONNECTION_RESET;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_ABORTED_BY_CALLBACK: return WINERR_CONNECTION_ABORTED;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return WINERR_SECURITY_CHANNEL;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_RECURSIVE_API_CALL: return WINERR_INTERNAL;
    default: return WINERR_CONNECTION_ABORTED;
  }
}

TWinInetControl::TWinInetControl() = default;

TWinInetControl::~TWinInetControl() {
  FDestroying = true;
  if (FShare) {
    // Transfers using the share must have ended by now, since libcurl refuses to free a share that
    // is still in use.
    curl_share_cleanup(FShare);
    FShare = nullptr;
  }
}

void TWinInetControl::SetEnableCache(bool value) {
  FEnableCache = value;
  FReloadFlag = !value;
}

void TWinInetControl::SetConnectTimeout(uint32_t value) {
  // Zero is stored as 300000, so it does not mean "no timeout".
  FConnectTimeout = value == 0 ? 300000 : value;
}

// Returns true only when already connected. False also follows a successful setup of the share, so
// it is no sign of failure by itself. If creating the share fails, the next call tries again.
bool TWinInetControl::Connect() {
  if (FState == fsConnected) return true;
  if (!FShare) {
    // The share handle stands for the Internet handle: the cookie engine and
    // the DNS cache live as long as it does, across requests.
    FShare = curl_share_init();
    if (FShare) {
      curl_share_setopt(FShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
      curl_share_setopt(FShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
  }
  return false;  // the descendant decides
}

// Freeing the share drops its cookies and DNS entries; a later Connect starts with a new one.
// OnClose fires only if the state really changed, so a second call in a row stays quiet.
bool TWinInetControl::Disconnect() {
  if (FShare) {
    curl_share_cleanup(FShare);
    FShare = nullptr;
  }
  const bool changed = SetState(fsNoconnection);
  if (changed && !FDestroying && OnClose) OnClose(this);
  return true;
}

void TWinInetControl::NoteError(int code, const std::string& text) {
  FLastError = code;
  FLastErrorText = text;
}

void TWinInetControl::RaiseError(int code) {
  // The state listeners run before the new error is noted, so during their call the error fields
  // still hold the previous one.
  SetState(fsNoconnection);
  NoteError(code, WinInetErrorText(code, HostName, UserName));
  // In silent mode the call returns normally, and callers must stop on their own and read the
  // stored error.
  if (SilentExceptions) return;
  throw EWinInetError(FLastErrorText);
}

// Only these status codes move the state; others, such as progress in between, leave it as it was.
void TWinInetControl::StatusChanged(int status) {
  switch (status) {
    case 10: SetState(fsResolvingName); break;
    case 11: SetState(fsNameResolved); break;
    case 20: SetState(fsConnecting); break;
    case 21: SetState(fsConnected); break;
    case 50: SetState(fsDisconnecting); break;
    case 51: SetState(fsNoconnection); break;
    default: break;
  }
}

bool TWinInetControl::SetState(TWinInetState newState) {
  if (newState == FState) return false;
  // Stored before the callbacks run, because StateText reads FState and has to describe the new
  // state.
  FState = newState;
  if (OnStateChange) OnStateChange(this, newState);
  if (QuickProgress && QuickStatus) QuickStatus(StateText());
  return true;
}

std::string TWinInetControl::StateText() const {
  switch (FState) {
    case fsDisconnecting: return FillArgs("Disconnecting from %s", {HostName});
    case fsNoconnection: return "No connection";
    case fsConnecting: return FillArgs("Connecting to %s", {HostName});
    case fsConnected: return FillArgs("Connected to %s", {HostName});
    case fsResolvingName: return FillArgs("Resolving name %s", {HostName});
    case fsNameResolved: return FillArgs("Resolved name %s", {HostName});
  }
  return "Unknown state!  Contact support ...";
}

std::string TWinInetControl::LastResponseText() const {
  if (FLastResponse.empty()) return "No error description available";
  // Limits the text to its first 2048 bytes, so a long response body cannot flood a message.
  return FLastResponse.substr(0, 2048);
}
