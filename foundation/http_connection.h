// Connection base of the HTTP client: the "Internet handle" (a libcurl share
// handle carrying cookies and DNS cache), connect retries and time-out,
// proxy mode, the six-state connection machine and the error texts.
// The requests themselves live in http_transfer.h.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

typedef void CURLSH;

// Connection failures when SilentExceptions is off.
class EWinInetError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum TResolveNames { rnLocal, rnPreConfig, rnProxy };

enum TWinInetState {
  fsDisconnecting,
  fsNoconnection,
  fsConnecting,
  fsConnected,
  fsResolvingName,
  fsNameResolved
};

// Error codes kept from the original client; libcurl results map onto them.
enum : int {
  WINERR_TIMEOUT = 12002,
  WINERR_INTERNAL = 12004,
  WINERR_NAME_NOT_RESOLVED = 12007,
  WINERR_INCORRECT_USER_NAME = 12013,
  WINERR_LOGIN_FAILURE = 12014,
  WINERR_CANNOT_CONNECT_15 = 12015,
  WINERR_CANNOT_CONNECT = 12029,
  WINERR_CONNECTION_ABORTED = 12030,
  WINERR_CONNECTION_RESET = 12031,
  WINERR_SECURITY_CHANNEL = 12157,
};

// The message pump run between blocks of a transfer and during every wait
// for the network. The default is Application.ProcessMessages at most once
// every 10 ms (ProcessMessagesEvery).
using THttpMessagePump = std::function<void()>;
void SetHttpMessagePump(THttpMessagePump pump);
void HttpProcessMessages();

// Message of an error code, "%s" filled with the host (and the user for 12013).
std::string WinInetErrorText(int code, const std::string& hostName, const std::string& userName);
// WinInet-style code of a libcurl result.
int WinInetCodeOfCurl(int curlCode);

class TWinInetControl {
public:
  TWinInetControl();
  virtual ~TWinInetControl();
  TWinInetControl(const TWinInetControl&) = delete;
  TWinInetControl& operator=(const TWinInetControl&) = delete;

  bool EnableCache() const { return FEnableCache; }
  void SetEnableCache(bool value);
  uint32_t ConnectRetries() const { return FConnectRetries; }
  void SetConnectRetries(uint32_t value) { FConnectRetries = value; }
  uint32_t ConnectTimeout() const { return FConnectTimeout; }
  void SetConnectTimeout(uint32_t value);  // 0 means 300000
  TResolveNames ResolveNames() const { return FResolveNames; }
  void SetResolveNames(TResolveNames value) { FResolveNames = value; }
  void SetProxyBypassList(const std::vector<std::string>& list) { FProxyBypassList = list; }
  const std::vector<std::string>& ProxyBypassList() const { return FProxyBypassList; }

  std::string HostName;
  std::string UserName;
  std::string Password;
  std::string AgentName = "Zaltic (wininet)";
  int Port = 0;
  std::string ProxyName;  // host:port, used only with rnProxy
  bool SilentExceptions = true;
  bool QuickProgress = false;
  std::function<void(int maximum, int position)> QuickProgressMinor;
  std::function<void(const std::string& text)> QuickStatus;

  std::function<void(TWinInetControl* sender)> OnConnected;
  std::function<void(TWinInetControl* sender, TWinInetState newState)> OnStateChange;
  std::function<void(TWinInetControl* sender)> OnClose;

  virtual bool Connect();
  virtual bool Disconnect();
  // Sets fsNoconnection and remembers code and text; throws EWinInetError
  // unless SilentExceptions.
  virtual void RaiseError(int code);
  // WinInet status codes 10, 11, 20, 21, 50, 51 move the state; others are ignored.
  virtual void StatusChanged(int status);

  bool SetState(TWinInetState newState);
  TWinInetState State() const { return FState; }
  std::string StateText() const;
  std::string LastResponseText() const;

  // The last failure: WinInet-style code (0 none) and its message.
  int LastError() const { return FLastError; }
  const std::string& LastErrorText() const { return FLastErrorText; }

protected:
  virtual void UpdateProgressBar() {}
  // Records a failure without throwing or changing the state.
  void NoteError(int code, const std::string& text);
  void SetLastResponse(const std::string& text) { FLastResponse = text; }
  bool InternetOpen() const { return FShare != nullptr; }
  CURLSH* Share() const { return FShare; }
  bool FReloadFlag = true;  // libcurl keeps no cache; kept as the setting's state
  bool FDestroying = false;

private:
  CURLSH* FShare = nullptr;
  bool FEnableCache = false;
  uint32_t FConnectRetries = 3;
  uint32_t FConnectTimeout = 300000;
  TResolveNames FResolveNames = rnLocal;
  std::vector<std::string> FProxyBypassList;
  TWinInetState FState = fsNoconnection;
  int FLastError = 0;
  std::string FLastErrorText;
  std::string FLastResponse;
};
