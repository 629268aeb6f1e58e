// The bundled shop's upload endpoint: a plain socket listener that reads
// each multipart request byte for byte, checks it against the upload layout
// (fixed boundary, field parts, one file part, the closing "submit" part,
// Content-Length equal to the bytes received), streams the body to a
// temporary file, stores the file it carries under its own name and answers
// with a "ResultCode:" body (1 only once the file is stored). The temporary
// files of an upload that does not complete are removed. Switchable faults let tests see
// how the client copes with refusals, odd answers and broken connections.
#pragma once
#include "server/shop_log.h"

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

enum TUploadMode {
  umOk,         // 200, Content-Length, "ResultCode:1 ResultMessage:OK"
  umFail,       // "ResultCode:0 ResultMessage:Fail"
  umLowerCase,  // the length header written as "content-length:"
  umNoLength,   // no length header; the connection is closed after the body
  umBlankCode,  // "ResultCode: 1" (a blank after the colon)
  umSlow,       // the answer only after the delay
  umCut,        // the connection is closed without an answer
  umPartial,    // the request is read in small pieces with pauses
};

bool UploadModeOf(const std::string& word, TUploadMode& mode);

struct TUploadCheck {
  std::vector<std::pair<std::string, std::string>> Fields;  // in order, without the file and submit parts
  std::string FileName;      // as written in the file part
  size_t FileOffset = 0;     // of the file part's bytes in the body
  size_t FileSize = 0;
  bool HasFilePart = false;
  std::string Problem;       // empty when the body follows the layout
};

extern const char* const UploadBoundary;  // as it stands in Content-Type

// Parses a multipart body of the upload layout.
TUploadCheck CheckUploadBody(std::string_view body, const std::string& boundary);

// What an upload may take of the server. Uploads past MaxActive are
// answered 503 at once; a head that is not whole within HeadMs ends in 408,
// and so does a body that falls behind MinPace bytes a second after its
// first GraceMs or is silent for SilenceMs. A body of more than MaxBody
// bytes is refused with 413 before it is read.
struct TUploadLimits {
  int MaxActive = 16;
  int HeadMs = 5000;    // the client writes its head at once
  int GraceMs = 2000;
  size_t MinPace = 32 * 1024;
  int SilenceMs = 5000;
  size_t MaxHead = 64 * 1024;
  size_t MaxBody = 256u * 1024 * 1024;  // a design with its pictures
};

class TUploadRecorder final {
public:
  TUploadRecorder(std::string folder, TShopLog& log, const TUploadLimits& limits = {})
      : FFolder(std::move(folder)), FLog(log), FLimits(limits) {}
  ~TUploadRecorder();
  // Binds 127.0.0.1:port (0 = any free port); returns the port or -1.
  int Start(int port);
  void Stop();
  // The mode applies to the next count requests (0 = until changed).
  void SetMode(TUploadMode mode, int count, int delayMs);

private:
  void AcceptLoop();
  void Serve(int socket);
  TUploadMode TakeMode(int& delayMs);

  std::string FFolder;
  TShopLog& FLog;
  TUploadLimits FLimits;
  int FListen = -1;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::atomic<int> FActive{0};
  std::mutex FLock;
  TUploadMode FMode = umOk;
  int FCount = 0;
  int FDelayMs = 3000;
  int FSerial = 0;
};
