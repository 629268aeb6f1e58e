// A raw TCP server on 127.0.0.1 for client tests that need answers no
// well-behaved HTTP server gives: cut bodies, silence, partial reads.
// Each connection is handed to the handler on the server's thread.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class TLoopbackServer final {
public:
  // The handler gets the connection and the request read so far (head and,
  // when readRequest is set, a body of its Content-Length).
  using THandler = std::function<void(TLoopbackServer& server, int fd, const std::string& request)>;

  explicit TLoopbackServer(THandler handler, bool readRequest = true)
      : FHandler(std::move(handler)), FReadRequest(readRequest) {
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(FListen, 16);
    socklen_t len = sizeof addr;
    ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len);
    FPort = ntohs(addr.sin_port);
    FThread = std::thread([this] { Loop(); });
  }

  ~TLoopbackServer() {
    FStop = true;
    FThread.join();
    ::close(FListen);
  }

  int Port() const { return FPort; }
  bool Stopping() const { return FStop; }
  int Connections() const { return FConnections; }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FRequests;
  }

  // Sleeps up to ms, ending early when the server stops.
  void Wait(int ms) {
    for (int i = 0; i < ms / 10 && !FStop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  static bool SendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads a request head and, by its Content-Length, its body (up to 5 s).
  std::string ReadRequest(int fd) {
    std::string data;
    size_t need = std::string::npos;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!FStop && std::chrono::steady_clock::now() < deadline) {
      if (need != std::string::npos && data.size() >= need) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buf[65536];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      data.append(buf, static_cast<size_t>(n));
      const size_t headEnd = data.find("\r\n\r\n");
      if (need == std::string::npos && headEnd != std::string::npos) {
        std::string head = data.substr(0, headEnd);
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const size_t cl = head.find("content-length:");
        const size_t length = cl == std::string::npos ? 0 : std::stoul(head.substr(cl + 15));
        need = headEnd + 4 + length;
      }
    }
    return data;
  }

private:
  void Loop() {
    while (!FStop) {
      pollfd p{FListen, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept(FListen, nullptr, nullptr);
      if (fd < 0) continue;
      ++FConnections;
      const std::string request = FReadRequest ? ReadRequest(fd) : std::string();
      {
        std::lock_guard<std::mutex> lock(FMutex);
        FRequests.push_back(request);
      }
      FHandler(*this, fd, request);
      ::close(fd);
    }
  }

  THandler FHandler;
  bool FReadRequest;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<int> FConnections{0};
  std::mutex FMutex;
  std::vector<std::string> FRequests;
  std::thread FThread;
};

// A port on 127.0.0.1 that nothing listens on.
inline int ClosedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace testsupport
