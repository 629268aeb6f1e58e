// The upload client: sends files or form fields to the shop with HTTP/1.1
// written by hand (a fixed multipart layout with a fixed boundary), over TLS
// when the address is https, and decides success from the "ResultCode:" of
// the shop's answer. Blocking on the GUI thread; messages are pumped during
// every wait.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TUploadSocket;

namespace VCL_WebXfer {

enum TXferType : uint8_t { xtFiles = 0, xtStream = 1, xtPost = 2, xtRaw = 3 };
enum TXferEncoding : uint8_t { xcNone = 0, xcUTF8 = 1 };

struct TXferStatus {
  uint8_t Kind = 0;  // 1 started, 2 progress, 3 sent, 4 retry or re-send, 5 error or answer
  std::string FileName;
  std::string Message;
  int32_t Percent = 0;
  int32_t Speed = 0;      // KB per second
  int32_t Elapsed = 30;   // seconds, at least 1 once figured
  int32_t Remaining = 30;
  int32_t Tries = 0;      // tries made for the current entry
};

// The delimiter line of the multipart layout.
inline constexpr const char* kBoundaryLine = "------FormBoundaryAAB3agAAcowAAFUQ";

// The answer as it arrives: "HTTP/" head, a Content-Length (any case), then
// that many body bytes.
class TXferAnswer final {
public:
  enum TState { asMore, asDone, asFailed };
  TState Feed(const char* data, size_t size);
  // The peer closed the connection: a short answer fails.
  TState Closed();
  TState State() const { return FState; }
  const std::string& Body() const { return FBody; }
  const std::string& Reason() const { return FReason; }
  const std::string& Received() const { return FBuffer; }
  // The status code of the answer's first line once the head is complete;
  // -1 while it is not, or when the line is not "HTTP/x.y NNN ...".
  int Status() const { return FStatus; }

private:
  TState Fail(const std::string& reason);
  TState FState = asMore;
  std::string FBuffer;
  std::string FBody;
  std::string FReason;
  size_t FBodyStart = 0;
  int64_t FLength = -1;
  int FStatus = -1;
};

// Items of an answer body: words split at runs of characters 1..32, a word
// that starts with a double quote runs to its closing quote ("" inside = ").
std::vector<std::string> SplitXferItems(const std::string& text);
// The number after the first item holding "ResultCode:" (any case): -1 with
// no such item, 0 when it is not a number.
int XferResultCode(const std::vector<std::string>& items);
// The text after the first item starting with "ResultMessage:" (any case), with the items behind it.
std::string XferResultMessage(const std::vector<std::string>& items);
// Host [http://|https://]host[:port][/path]: port 80 (443 for https) by default.
struct TXferHost {
  std::string Host;
  int Port = 80;
  std::string Path;
  bool Tls = false;
};
TXferHost ParseXferHost(const std::string& hostText);
// "pw=" values (any case) replaced by asterisks, for log lines.
std::string MaskPassword(const std::string& text);

class TWebXfer final {
public:
  TWebXfer();
  TWebXfer(const TWebXfer&) = delete;
  TWebXfer& operator=(const TWebXfer&) = delete;

  // Sends the whole transfer list; true when every entry was sent (and,
  // with XferCheck, accepted).
  bool Run();

  std::string Host = "127.0.0.1/editor/qfGet.asp?param=upload";
  std::string Agent = "Quillfen";
  TXferType XferType = xtFiles;
  bool XferLog = false;
  TXferEncoding XferEncoding = xcUTF8;
  bool XferCheck = true;
  // Entries of the list may carry fields before the file: "a=1::b=2::file".
  std::vector<std::string> XferFiles;
  std::string XferStream;
  std::vector<std::string> XferParams = {"KeyID=", "uploadType=cart"};
  const std::vector<std::string>& XferResults() const { return FResults; }
  bool XferStatusEvent = true;
  std::string Param_File = "upload";
  std::string Param_Boundary = "----FormBoundaryAAB3agAAcowAAFUQ";
  int Retry_Max = 5;
  int Retry_TimeOut = 60000;
  // Certificates trusted for https besides none: empty = the system's store.
  std::string CAFile;

  std::function<void(const TXferStatus& status)> OnStatus;
  std::function<void(std::vector<std::string>& params)> OnParams;
  std::function<void(std::string& fileName)> OnHeader;

  // False: each entry is one file name as it stands, "::" included.
  bool XferSplitEntries = true;

  // The reason of the last failed try ("" after a success).
  const std::string& LastError() const { return FLastError; }
  const TXferStatus& Status() const { return FStatus; }
  bool Running() const { return FRunning; }

  // The multipart request head (request lines, parameter parts and file part
  // head) and the closing text, as they are sent.
  std::string MultipartHead(const std::vector<std::string>& params, const std::string& fileName,
                            int64_t size, const TXferHost& host) const;
  static std::string ClosingText();
  std::string PostRequest(const std::vector<std::string>& params, const TXferHost& host) const;

private:
  bool SendMultipart(const std::string& entry);
  bool SendPost();
  bool SendRaw();
  bool Connect(const TXferHost& host, const char* failText);
  bool SendStream(const char* data, size_t size, bool fromFile, const std::string& path);
  bool SendBlock(const char* data, size_t size);
  bool EarlyAnswer();
  std::string EntryFileOf(const std::string& entry) const;
  bool ReadAnswer();
  // Whether the answer just read accepts the request: HTTP status 200 and a
  // result code of exactly 1 (exact) or of 0 or more; else FLastError tells why.
  bool AnswerAccepted(bool exact);
  void Fire(uint8_t kind, const std::string& message);
  void Log(const std::string& text) const;
  void Wait(int ms);
  std::string Encode(const std::string& text) const;

  std::vector<std::string> FResults;
  int FAnswerStatus = -1;  // HTTP status of the last answer read
  std::string FLastError;
  TXferStatus FStatus;
  bool FRunning = false;
  bool FFinal = false;  // the last try failed in a way that another try cannot change
  int64_t FSent = 0;
  int64_t FTotal = 0;
  int64_t FStart = 0;  // ms, steady clock
  int FLastPercent = -1;
  ::TUploadSocket* FSocket = nullptr;  // the try's connection
};

// Uploads one file (the transfer list becomes exactly FileName, never split
// at "::") with the given form fields; false when the file does not exist.
bool WebXferUploadFile(TWebXfer& xfer, const std::string& hostURL, const std::string& fileName,
                       const std::vector<std::string>& params);

}  // namespace VCL_WebXfer
