/*
 * Opens one TCP connection, optionally wraps it in TLS, and moves bytes through it without
 * blocking for longer than a poll slice at a time. Open resolves the host, tries its addresses in
 * turn and hands the connected descriptor to Handshake when TLS is wanted; Send and Receive then
 * go through FSsl if it is set and through the plain socket otherwise. Each operation is tried
 * first, and WaitFor is entered only when it would block, so Pump runs just while there is nothing
 * to do. Failures go through SetError, and Close leaves that error in place for the caller to
 * read.
 */
#include "app/shop/upload_socket.h"

#include "foundation/fault_hook.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace {

// Longest single poll in milliseconds, and so about the longest gap between two Pump calls while
// waiting.
constexpr int kSliceMs = 20;

using TClock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time can't stretch or cut a time-out.
int ElapsedMs(TClock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - since).count());
}

// Takes the oldest queued OpenSSL error, which is usually the root cause, and drops the rest so
// they can't be mistaken for the result of a later call. An empty queue gives an empty string.
std::string OpenSslError() {
  const unsigned long e = ERR_get_error();
  if (!e) return {};
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  ERR_clear_error();
  return buf;
}

}  // namespace

// Works on the codes that WinSockCodeOfErrno produces: ETIMEDOUT becomes 10060 there and
// "Connection timed out" here. Code 0 has no entry and gives "Unknown Code".
std::string WinSockErrorText(int code) {
  switch (code) {
    case 10004: return "Interrupted system call";
    case 10009: return "Bad file number";
    case 10013: return "Permission denied";
    case 10014: return "Bad address";
    case 10022: return "Invalid argument";
    case 10024: return "No more file descriptors are available";
    case 10035: return "Operation would block";
    case 10036: return "Operation now in progress";
    case 10037: return "Operation already in progress";
    case 10038: return "Socket operation on nonsocket";
    case 10039: return "Destination address required";
    case 10040: return "Message too long";
    case 10041: return "Protocol wrong type for socket";
    case 10042: return "Protocol not available";
    case 10043: return "Protocol not supported";
    case 10044: return "Socket type not supported";
    case 10045: return "Operation not supported on socket";
    case 10046: return "Protocol family not supported";
    case 10047: return "Address family not supported by protocol family";
    case 10048: return "Address already in use";
    case 10049: return "Cannot assign requested address";
    case 10050: return "Network is down";
    case 10051: return "Network is unreachable";
    case 10052: return "Network dropped connection on reset";
    case 10053: return "Software caused connection abort";
    case 10054: return "Connection reset by peer";
    case 10055: return "No buffer space available";
    case 10056: return "Socket is already connected";
    case 10057: return "Socket is not connected";
    case 10058: return "Cannot send after socket shutdown";
    case 10059: return "Too many references";
    case 10060: return "Connection timed out";
    case 10061: return "Connection refused";
    case 10062: return "Too many levels of symbolic links";
    case 10063: return "File name too long";
    case 10064: return "Host is down";
    case 10065: return "No route to host";
    case 10066: return "The directory is not empty";
    case 10067: return "Too many processes";
    case 10068: return "Too many users";
    case 10069: return "The disk quota was exceeded";
    case 10070: return "Stale NFS file handle";
    case 10071: return "Too many levels of remote in path";
    case 10091: return "the network subsystem is unusable";
    case 10092: return "the Windows Sockets DLL cannot support";
    case 10093: return "Winsock not initialized";
    case 10101: return "Disconnect";
    case 11001: return "Host not found";
    default: return "Unknown Code";
  }
}

// An errno without an entry gives 0, as ENOMEM does. Open replaces such a 0 with 10061, but Send
// and Receive store it as it is, so their -1 result, not LastError, is the sign of failure.
int WinSockCodeOfErrno(int err) {
  switch (err) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EMSGSIZE: return 10040;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    // Writing after the peer has gone reports EPIPE, which has no WinSock twin, so it shares the
    // "cannot send after shutdown" code.
    case EPIPE:
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    default: return 0;
  }
}

TUploadSocket::~TUploadSocket() { Close(); }

void TUploadSocket::SetError(int code, const std::string& detail) {
  FLastError = code;
  FDetail = detail;
}

// Can be called repeatedly and on a socket that was not opened, as each handle is tested and then
// reset. The error fields are left alone, which lets Open close a failed connection and still
// report why it failed.
void TUploadSocket::Close() {
  if (FSsl) {
    // Must come before the descriptor is closed, because the TLS closing notice is written through
    // it. There is a single call, so the peer's own notice is not waited for.
    SSL_shutdown(FSsl);
    SSL_free(FSsl);
    FSsl = nullptr;
  }
  if (FCtx) {
    SSL_CTX_free(FCtx);
    FCtx = nullptr;
  }
  if (FFd >= 0) {
    ::close(FFd);
    FFd = -1;
  }
}

// Splits the wait into slices and calls Pump after each empty one. With timeoutMs 50 the polls
// last about 20, 20 and 10 ms. A timeoutMs of 0 still polls once, so a socket that is already
// ready is noticed.
bool TUploadSocket::WaitFor(short events, int timeoutMs) {
  const auto start = TClock::now();
  for (;;) {
    pollfd p{FFd, events, 0};
    const int left = timeoutMs - ElapsedMs(start);
    // The lower bound matters: a negative time-out would make poll wait without end once the
    // budget is overrun.
    const int r = ::poll(&p, 1, std::max(0, std::min(kSliceMs, left)));
    // Error and hang-up conditions also count as ready here, so true means "try the call again",
    // not "the operation will succeed".
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return true;  // the next call reports it
    if (ElapsedMs(start) >= timeoutMs) return false;
    if (Pump) Pump();
  }
}

// Drops a previous connection and its error first, so the object can be reused. On false the
// socket is closed and LastError and LastErrorDetail hold the cause; on true FFd is connected and,
// with tls set, FSsl is ready for use.
bool TUploadSocket::Open(const std::string& host, int port, bool tls, int timeoutMs, const std::string& caFile) {
  Close();
  SetError(0, {});
  // When the fault hook answers for this "host:port", the call ends as a refused connection before
  // name lookup or any network traffic.
  if (FaultFor(foUpload, host + ":" + std::to_string(port))) {
    SetError(10061, host);  // the shop refuses the connection
    return false;
  }
  addrinfo hints{};
  // Both IPv4 and IPv6 addresses are wanted; the loop below tries them in the order the resolver
  // returns.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list) {
    SetError(11001, host);
    return false;
  }
  // One clock serves all addresses and the handshake. With timeoutMs 3000, an address that fails
  // after 1000 ms leaves 2000 ms for the rest.
  const auto start = TClock::now();
  // Holds the reason of the latest failed address, so after several failures the last one is
  // reported.
  int code = 10061;
  for (addrinfo* a = list; a && FFd < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      code = WinSockCodeOfErrno(errno);
      continue;
    }
    // A non-blocking connect normally returns EINPROGRESS, which means it is under way; other
    // errors rule this address out at once.
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
      code = WinSockCodeOfErrno(errno);
      ::close(fd);
      continue;
    }
    // Set before the outcome is known because WaitFor polls FFd. The failure branches below put it
    // back to -1, which is also what lets the loop go on to the next address.
    FFd = fd;
    if (!WaitFor(POLLOUT, std::max(0, timeoutMs - ElapsedMs(start)))) {
      code = 10060;
      ::close(fd);
      FFd = -1;
      continue;
    }
    // Becoming writable only says that the attempt has ended. SO_ERROR tells how: 0 for connected,
    // otherwise the errno of the failure.
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) {
      code = WinSockCodeOfErrno(err);
      ::close(fd);
      FFd = -1;
    }
  }
  ::freeaddrinfo(list);
  if (FFd < 0) {
    SetError(code ? code : 10061, host);
    return false;
  }
  // Turns off Nagle's algorithm, so small writes go out without waiting for earlier data to be
  // acknowledged.
  int one = 1;
  ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // At least 1 ms is passed on even if connecting used up the budget. Handshake leaves its objects
  // behind on failure, and Close frees them together with the descriptor.
  if (tls && !Handshake(host, std::max(1, timeoutMs - ElapsedMs(start)), caFile)) {
    Close();
    return false;
  }
  return true;
}

// Needs a connected FFd and builds FCtx and FSsl on it. An empty caFile selects OpenSSL's default
// certificate paths, otherwise that file is loaded instead.
bool TUploadSocket::Handshake(const std::string& host, int timeoutMs, const std::string& caFile) {
  FCtx = SSL_CTX_new(TLS_client_method());
  if (!FCtx) {
    SetError(10101, "TLS: " + OpenSslError());
    return false;
  }
  SSL_CTX_set_min_proto_version(FCtx, TLS1_2_VERSION);
  // With peer verification on and no callback, a certificate that fails the checks makes
  // SSL_connect itself fail, so no separate check is needed after success.
  SSL_CTX_set_verify(FCtx, SSL_VERIFY_PEER, nullptr);
  const bool caLoaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(FCtx) == 1
                                       : SSL_CTX_load_verify_locations(FCtx, caFile.c_str(), nullptr) == 1;
  if (!caLoaded) {
    SetError(10101, "TLS: no certificate store: " + OpenSslError());
    return false;
  }
  FSsl = SSL_new(FCtx);
  SSL_set_fd(FSsl, FFd);
  // Partial writes let SSL_write return after part of the data, which Send needs to measure
  // progress. The moving buffer mode allows a retry from another address holding the same bytes.
  SSL_set_mode(FSsl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // Names the host in the first handshake message, so a server with several sites can choose the
  // matching certificate.
  SSL_set_tlsext_host_name(FSsl, host.c_str());
  in6_addr addr6;
  in_addr addr4;
  if (inet_pton(AF_INET, host.c_str(), &addr4) == 1 || inet_pton(AF_INET6, host.c_str(), &addr6) == 1)
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(FSsl), host.c_str());
  else
    SSL_set1_host(FSsl, host.c_str());
  const auto start = TClock::now();
  for (;;) {
    const int r = SSL_connect(FSsl);
    if (r == 1) return true;
    const int e = SSL_get_error(FSsl, r);
    const int left = timeoutMs - ElapsedMs(start);
    // The socket is non-blocking, so SSL_connect stops whenever it needs the peer and has to be
    // called again once the wanted direction is ready.
    if ((e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) && left > 0) {
      WaitFor(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, left);
      continue;
    }
    // Puts the certificate reason first, as in "TLS handshake failed: ...", then the library's own
    // text in brackets. Running out of time gives 10060, other failures 10101.
    const long verify = SSL_get_verify_result(FSsl);
    std::string detail = "TLS handshake failed";
    if (verify != X509_V_OK) detail += std::string(": ") + X509_verify_cert_error_string(verify);
    const std::string ssl = OpenSslError();
    if (!ssl.empty()) detail += " (" + ssl + ")";
    SetError(left > 0 ? 10101 : 10060, detail);
    return false;
  }
}

// stallMs limits the time without progress, not the whole call: with 5000, a slow peer that takes
// some bytes every second keeps the transfer going. A result below size means a stall, and the
// caller can continue from that offset.
long TUploadSocket::Send(const char* data, size_t size, int stallMs) {
  if (FFd < 0) {
    SetError(10057, {});
    return -1;
  }
  size_t done = 0;
  auto lastProgress = TClock::now();
  while (done < size) {
    long n = 0;
    bool wantRead = false;
    if (FSsl) {
      // The length parameter is an int, so one call is capped at 1 GiB and the loop sends the
      // remainder.
      const int r = SSL_write(FSsl, data + done, static_cast<int>(std::min<size_t>(size - done, 1 << 30)));
      if (r > 0) {
        n = r;
      } else {
        const int e = SSL_get_error(FSsl, r);
        if (e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ) {
          // TLS may have to read protocol data before it can write. Waiting for POLLOUT in that
          // case would return at once and spin.
          wantRead = e == SSL_ERROR_WANT_READ;
        } else {
          SetError(e == SSL_ERROR_SYSCALL && errno ? WinSockCodeOfErrno(errno) : 10054, OpenSslError());
          return -1;
        }
      }
    } else {
      // MSG_NOSIGNAL turns a closed peer into an EPIPE error; without it the SIGPIPE signal would
      // end the process by default.
      const ssize_t r = ::send(FFd, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (r >= 0) {
        n = r;
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        SetError(WinSockCodeOfErrno(errno), std::strerror(errno));
        return -1;
      }
    }
    if (n > 0) {
      done += static_cast<size_t>(n);
      lastProgress = TClock::now();
      continue;
    }
    const int left = stallMs - ElapsedMs(lastProgress);
    if (left <= 0 || !WaitFor(wantRead ? POLLIN : POLLOUT, left)) break;
  }
  return static_cast<long>(done);
}

// The wait counts from entry and isn't renewed, so waitMs 0 makes a single attempt. It returns as
// soon as some bytes are there, which may be fewer than size.
long TUploadSocket::Receive(char* buffer, size_t size, int waitMs) {
  if (FFd < 0) {
    SetError(10057, {});
    return -1;
  }
  const auto start = TClock::now();
  for (;;) {
    if (FSsl) {
      // Reads before polling because OpenSSL may already hold decrypted bytes that poll on the
      // descriptor can't see.
      const int r = SSL_read(FSsl, buffer, static_cast<int>(std::min<size_t>(size, 1 << 30)));
      if (r > 0) return r;
      const int e = SSL_get_error(FSsl, r);
      if (e == SSL_ERROR_ZERO_RETURN) return 0;
      if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
        if (e == SSL_ERROR_SYSCALL && errno == 0) return 0;  // closed without close_notify
        SetError(e == SSL_ERROR_SYSCALL ? WinSockCodeOfErrno(errno) : 10054, OpenSslError());
        return -1;
      }
      const int left = waitMs - ElapsedMs(start);
      // An incomplete TLS record also ends up here: the socket had bytes, but none can be handed
      // out yet, so the loop waits for the rest.
      if (left <= 0 || !WaitFor(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, left)) return -2;
    } else {
      const ssize_t r = ::recv(FFd, buffer, size, MSG_DONTWAIT);
      if (r >= 0) return static_cast<long>(r);
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        SetError(WinSockCodeOfErrno(errno), std::strerror(errno));
        return -1;
      }
      const int left = waitMs - ElapsedMs(start);
      if (left <= 0 || !WaitFor(POLLIN, left)) return -2;
    }
  }
}
