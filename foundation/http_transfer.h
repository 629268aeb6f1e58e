// HTTP transfers on libcurl: TSimpleHTTP runs one GET or POST at a time on
// the GUI thread, reading the answer in blocks with a progress event and a
// message pump after each block; THTTP is the set-URL-then-Active style
// front with text, file and memory results, proxy styles and form POSTs.
#pragma once
#include "foundation/http_connection.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

typedef void CURL;
typedef void CURLM;

class ESimpleHTTPError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct THTTPProgressInfo {
  uint32_t BytesDone = 0;
  uint32_t BytesTotal = 0;  // 0 when the length is not known
  uint32_t Status = 0;      // 0 started, 1 receiving, 2 complete, 3 aborted
  std::string Text1, Text2, Text3, Text4, Text5;  // left empty
  uint32_t Reserved = 0;
  uint32_t Upload = 0;  // 1 while posting a body
  // Figures of the running transfer.
  uint32_t Speed = 0;      // KB per second
  uint32_t Remaining = 0;  // estimated seconds left, 0 when unknown
};

enum TXferErr { xeNone, xeConnectErr };

// Where an answer body goes. Write returns false when the bytes could not be stored.
class THttpStream {
public:
  virtual ~THttpStream() = default;
  virtual void Rewind() = 0;
  virtual bool Write(const char* data, size_t size) = 0;
};

class THttpMemoryStream final : public THttpStream {
public:
  void Rewind() override { Data.clear(); }
  bool Write(const char* data, size_t size) override {
    Data.append(data, size);
    return true;
  }
  std::string Data;
};

class THttpFileStream final : public THttpStream {
public:
  explicit THttpFileStream(std::FILE* file) : FFile(file) {}
  void Rewind() override;
  bool Write(const char* data, size_t size) override;
private:
  std::FILE* FFile;
};

class TSimpleHTTP : public TWinInetControl {
public:
  TSimpleHTTP();
  ~TSimpleHTTP() override;

  int BlockSize() const { return FBlockSize; }
  void SetBlockSize(int value);  // kept within 1..16384
  bool EnableSSL = false;
  std::vector<std::string> OptionalHeaders;
  std::vector<std::string> PostData;
  std::string Referrer;
  std::function<void(TSimpleHTTP* sender, const THTTPProgressInfo& info)> OnTransferProgress;
  std::function<void(TSimpleHTTP* sender, TXferErr error)> XferError;

  bool SplitUrl(std::string& url);
  bool Connect() override;
  bool Disconnect() override;
  bool SendRequest(std::string url, const std::string& verb);
  bool Get(const std::string& url, THttpStream& response);
  bool BeginPost(std::string url, int64_t bodySize);
  bool SendBody(const std::string& body);
  bool PostStream(const std::string& url, const std::string& body, THttpStream& response);
  bool ReceiveResponse(THttpStream& response);
  void Abort() { FAbort = true; }
  bool AbortRequested() const { return FAbort; }
  int64_t ContentLength();

  // The answer of the last request: HTTP status (0 when none) and the
  // attempts its connect took.
  long StatusCode() const { return FStatusCode; }
  int ConnectTries() const { return FConnectTries; }
  bool Busy() const { return FBusy; }
  const THTTPProgressInfo& Progress() const { return FProgress; }

protected:
  void UpdateProgressBar() override;

private:
  bool PrepareRequest(std::string url, const std::string& verb, bool post, int64_t bodySize);
  bool RunUntilAnswer();
  bool StartTransfer();
  void StepTransfer(int timeoutMs);
  void EndTransfer();
  void Fail(int code, const std::string& text);
  bool FailSend(bool fireEvent);
  void FireProgress();
  bool RefuseBusy();
  // Get and PostStream: steps (which sets FBusy while the answer is read);
  // the transfer ends and the state drops to fsNoconnection after it, also
  // when it throws.
  bool RunTransfer(const std::function<bool()>& steps);
  std::string RequestUrl(const std::string& objectPath) const;

  static size_t WriteCallback(char* data, size_t size, size_t count, void* self);
  static size_t ReadCallback(char* data, size_t size, size_t count, void* self);
  static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
  static int SockOptCallback(void* self, int fd, int purpose);
  static int PrereqCallback(void* self, char*, char*, int, int);

  CURL* FEasy = nullptr;
  CURLM* FMulti = nullptr;
  struct curl_slist* FHeaders = nullptr;
  bool FAbort = false;
  bool FBusy = false;
  bool FRunning = false;  // easy handle added to the multi handle
  bool FDone = false;
  int FResult = 0;  // CURLcode of a finished transfer
  bool FPaused = false;
  bool FPost = false;
  bool FSendFailed = false;
  std::string FPending;   // received, not yet handed to the stream
  std::string FBody;      // body of the running request
  size_t FBodyPos = 0;
  bool FBodyProgress = false;
  long FStatusCode = 0;
  // The answer head as the header lines arrive: whether its blank line came,
  // its Content-Length (-1 none) and whether one was not a plain number.
  bool FHeadEnded = false;
  int64_t FHeadLength = -1;
  bool FHeadLengthBad = false;
  int FConnectTries = 0;
  int FBlockSize = 8192;
  std::string FErrorBuffer;
  THTTPProgressInfo FProgress;
  std::chrono::steady_clock::time_point FStart;
};

enum TXferType { xtText, xtFile, xtStream };
enum TProxyStyle { psAuto, psNone, psProxy };

// A proxy setting in the system's text form ("host:port" or
// "http=host:port;https=..."): host and port of the HTTP proxy.
bool ParseProxyText(const std::string& text, std::string& host, int& port);
// The system's per-user proxy (http_proxy / HTTP_PROXY of the environment).
bool GetSystemProxy(std::string& host, int& port);
// application/x-www-form-urlencoded form of one value.
std::string UrlEncodeFormValue(const std::string& value);

class THTTP {
public:
  THTTP();
  ~THTTP();
  THTTP(const THTTP&) = delete;
  THTTP& operator=(const THTTP&) = delete;

  TSimpleHTTP& HTTP() { return *FHttp; }
  bool Active() const { return FActive; }
  void SetActive(bool value);
  TProxyStyle ProxyStyle() const { return FProxyStyle; }
  void SetProxyStyle(TProxyStyle value);
  bool ProxyUsed() const { return FProxyUsed; }
  std::string AgentName() const { return FHttp->AgentName; }
  void SetAgentName(const std::string& value) { FHttp->AgentName = value; }
  const std::string& MemStream() const { return FMemStream.Data; }
  void Abort() { FHttp->Abort(); }
  // Posts Items as a URL-encoded form ("name=value" lines, values encoded,
  // each pair followed by '&'); Answer receives the answer's lines.
  bool PostForm(const std::string& url, const std::vector<std::string>& items,
                std::vector<std::string>& answer);

  // Whether the last transfer delivered a complete 2xx answer.
  bool LastTransferOK() const { return FLastOK; }

  std::string URL_Request;
  std::vector<std::string> Result_Text;
  std::string Result_File;
  TXferType XferType = xtText;
  std::string ProxyServer;
  int ProxyPort = 8080;
  std::function<void(THTTP* sender, TXferErr error)> XferError;
  std::function<void(THTTP* sender, const THTTPProgressInfo& states)> XferStatus;

private:
  void ApplyProxy();
  bool GetToFile();
  std::unique_ptr<TSimpleHTTP> FHttp;
  THttpMemoryStream FMemStream;
  bool FActive = false;
  bool FLastOK = false;
  bool FProxyUsed = false;
  TProxyStyle FProxyStyle = psAuto;
};

// Splits a body into lines at CR LF, LF or CR.
std::vector<std::string> SplitHttpLines(const std::string& text);
