// The upload client's connection: a TCP socket (POSIX, non-blocking, every
// wait a poll in short slices with the message pump in between), with TLS
// through OpenSSL when asked. Errors are kept as WinSock-style codes so that
// the status texts keep their numbers.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

// Text of a WinSock error code ("Connection refused" for 10061), "Unknown Code" otherwise.
std::string WinSockErrorText(int code);
// WinSock-style code of an errno value.
int WinSockCodeOfErrno(int err);

class TUploadSocket final {
public:
  TUploadSocket() = default;
  ~TUploadSocket();
  TUploadSocket(const TUploadSocket&) = delete;
  TUploadSocket& operator=(const TUploadSocket&) = delete;

  // Connects (and shakes hands for TLS, checking the certificate against the
  // system's store or caFile and the host name) within timeoutMs.
  bool Open(const std::string& host, int port, bool tls, int timeoutMs, const std::string& caFile);
  void Close();
  bool IsOpen() const { return FFd >= 0; }

  // Sends what the peer takes: returns when all size bytes went out, or with
  // the count so far once no byte could go for stallMs; -1 on an error.
  long Send(const char* data, size_t size, int stallMs);
  // Waits up to waitMs for bytes: their count, 0 when the peer closed,
  // -1 on an error, -2 when nothing came.
  long Receive(char* buffer, size_t size, int waitMs);

  int LastError() const { return FLastError; }
  const std::string& LastErrorDetail() const { return FDetail; }
  std::function<void()> Pump;  // run between poll slices

private:
  // Waits for the socket to become readable/writable; false on time-out.
  bool WaitFor(short events, int timeoutMs);
  void SetError(int code, const std::string& detail);
  bool Handshake(const std::string& host, int timeoutMs, const std::string& caFile);

  int FFd = -1;
  SSL_CTX* FCtx = nullptr;
  SSL* FSsl = nullptr;
  int FLastError = 0;
  std::string FDetail;
};
