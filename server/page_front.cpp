#include "server/page_front.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

struct TWaiting {
  int Fd = -1;
  std::string Bytes;
  size_t HeadEnd = 0;  // 0 until the head is complete; then the offset of the body
  size_t Need = 0;     // head and body
  TClock::time_point Deadline;
};

void SetNonBlocking(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

// A short answer of the front itself, sent as far as the socket takes it at once.
void Refuse(int fd, const char* status) {
  const std::string answer =
      std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(fd);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string TrimmedValue(const std::string& line, size_t colon) {
  size_t a = colon + 1, b = line.size();
  while (a < b && (line[a] == ' ' || line[a] == '\t')) ++a;
  while (b > a && (line[b - 1] == ' ' || line[b - 1] == '\t' || line[b - 1] == '\r')) --b;
  return line.substr(a, b - a);
}

struct THead {
  bool Ok = true;
  const char* Refusal = nullptr;
  size_t BodyLength = 0;
  bool Continue = false;  // "Expect: 100-continue"
  std::string Forward;    // the head as handed on: one request, then the connection closes
};

THead ParseHead(const std::string& head, size_t maxBody) {
  THead h;
  size_t pos = head.find("\r\n");
  h.Forward = head.substr(0, pos + 2);
  bool haveLength = false;
  for (pos += 2; pos < head.size();) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) break;
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
      h.Refusal = "400 Bad Request";
      return h;
    }
    const std::string name = Lower(line.substr(0, colon));
    const std::string value = TrimmedValue(line, colon);
    if (name == "content-length") {
      char* stop = nullptr;
      errno = 0;
      const unsigned long long n = std::strtoull(value.c_str(), &stop, 10);
      if (value.empty() || *stop || errno || (haveLength && n != h.BodyLength) ||
          value.find_first_not_of("0123456789") != std::string::npos) {
        h.Refusal = "400 Bad Request";
        return h;
      }
      if (n > maxBody) {
        h.Refusal = "413 Payload Too Large";
        return h;
      }
      haveLength = true;
      h.BodyLength = static_cast<size_t>(n);
    } else if (name == "transfer-encoding") {
      // Page addresses take small forms of a given length.
      h.Refusal = "411 Length Required";
      return h;
    } else if (name == "expect") {
      if (Lower(value) != "100-continue") {
        h.Refusal = "417 Expectation Failed";
        return h;
      }
      h.Continue = true;
      continue;
    } else if (name == "connection" || name == "keep-alive") {
      continue;
    }
    h.Forward += line + "\r\n";
  }
  h.Forward += "Connection: close\r\n\r\n";
  return h;
}

bool SendAll(int fd, const char* data, size_t size, int stallMs) {
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, stallMs) <= 0) return false;
  }
  return true;
}

// The Content-Length of an answer head; 0 without one.
size_t AnswerLength(const std::string& head) {
  const std::string lower = Lower(head);
  const size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return static_cast<size_t>(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
}

}  // namespace

TPageFront::~TPageFront() { Stop(); }

int TPageFront::Bind(int port) {
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (FListen < 0) return -1;
  const int yes = 1;
  ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(FListen, 512) != 0 ||
      ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(FListen);
    FListen = -1;
    return -1;
  }
  SetNonBlocking(FListen, true);
  return ntohs(addr.sin_port);
}

void TPageFront::Start(int backendPort) {
  if (FListen < 0 || FThread.joinable()) return;
  FBackendPort = backendPort;
  FStop = false;
  FThread = std::thread([this] { Loop(); });
}

void TPageFront::Stop() {
  FStop = true;
  if (FThread.joinable()) FThread.join();
  if (FListen >= 0) ::close(FListen);
  FListen = -1;
  const auto end = TClock::now() + std::chrono::milliseconds(3000);
  while (FServing > 0 && TClock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void TPageFront::Loop() {
  std::list<TWaiting> waiting;  // oldest first
  std::vector<pollfd> polled;
  std::vector<std::list<TWaiting>::iterator> order;
  while (!FStop) {
    polled.clear();
    order.clear();
    polled.push_back({FListen, POLLIN, 0});
    auto now = TClock::now();
    int timeout = 200;
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
      polled.push_back({it->Fd, POLLIN, 0});
      order.push_back(it);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->Deadline - now).count();
      timeout = static_cast<int>(std::max<long long>(0, std::min<long long>(timeout, left + 1)));
    }
    if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) break;
    now = TClock::now();

    std::vector<std::list<TWaiting>::iterator> done;
    for (size_t i = 1; i < polled.size(); ++i) {
      auto it = order[i - 1];
      TWaiting& w = *it;
      if (polled[i].revents == 0) {
        if (now >= w.Deadline) {
          Refuse(w.Fd, "408 Request Timeout");
          done.push_back(it);
        }
        continue;
      }
      char buf[16384];
      const ssize_t n = ::recv(w.Fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        ::close(w.Fd);
        done.push_back(it);
        continue;
      }
      if (n < 0) continue;
      const size_t before = w.Bytes.size();
      w.Bytes.append(buf, static_cast<size_t>(n));
      if (w.HeadEnd == 0) {
        const size_t end = w.Bytes.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
        if (end == std::string::npos) {
          if (w.Bytes.size() > FLimits.MaxHead) {
            Refuse(w.Fd, "431 Request Header Fields Too Large");
            done.push_back(it);
          } else if (now >= w.Deadline) {
            Refuse(w.Fd, "408 Request Timeout");
            done.push_back(it);
          }
          continue;
        }
        if (end + 4 > FLimits.MaxHead) {
          Refuse(w.Fd, "431 Request Header Fields Too Large");
          done.push_back(it);
          continue;
        }
        THead head = ParseHead(w.Bytes.substr(0, end + 4), FLimits.MaxBody);
        if (head.Refusal) {
          Refuse(w.Fd, head.Refusal);
          done.push_back(it);
          continue;
        }
        const std::string body = w.Bytes.substr(end + 4);
        w.HeadEnd = head.Forward.size();
        w.Need = w.HeadEnd + head.BodyLength;
        w.Bytes = head.Forward + body;
        w.Deadline = now + std::chrono::milliseconds(FLimits.BodyMs);
        if (head.Continue && w.Bytes.size() < w.Need) {
          static const char cont[] = "HTTP/1.1 100 Continue\r\n\r\n";
          (void)::send(w.Fd, cont, sizeof cont - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
      }
      if (w.Bytes.size() < w.Need) {
        if (now >= w.Deadline) {
          Refuse(w.Fd, "408 Request Timeout");
          done.push_back(it);
        }
        continue;
      }
      // Bytes after this request are not read: the connection ends with its answer.
      w.Bytes.resize(w.Need);
      if (FServing >= FLimits.MaxServing) {
        Refuse(w.Fd, "503 Service Unavailable");
      } else {
        ++FServing;
        std::thread([this, fd = w.Fd, request = std::move(w.Bytes)]() mutable { Serve(fd, std::move(request)); })
            .detach();
      }
      done.push_back(it);
    }
    for (auto it : done) waiting.erase(it);

    if (polled[0].revents & POLLIN) {
      for (;;) {
        const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        if (waiting.size() >= FLimits.MaxWaiting) {
          Refuse(waiting.front().Fd, "408 Request Timeout");
          waiting.pop_front();
        }
        TWaiting w;
        w.Fd = fd;
        w.Deadline = TClock::now() + std::chrono::milliseconds(FLimits.HeadMs);
        waiting.push_back(std::move(w));
      }
    }
  }
  for (TWaiting& w : waiting) ::close(w.Fd);
}

void TPageFront::Serve(int client, std::string request) {
  const int back = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(FBackendPort));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = back >= 0 && ::connect(back, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            SendAll(back, request.data(), request.size(), FLimits.StallMs);
  request.clear();
  request.shrink_to_fit();
  if (!ok) {
    if (back >= 0) ::close(back);
    Refuse(client, "502 Bad Gateway");
    --FServing;
    return;
  }
  char buf[65536];
  // The answer's head tells a large one, which takes one of its own places
  // or, when they are all taken, is refused before anything is sent.
  std::string head;
  bool headOut = false, large = false, refused = false;
  for (;;) {
    pollfd p{back, POLLIN, 0};
    if (::poll(&p, 1, FLimits.StallMs) <= 0) break;
    const ssize_t n = ::recv(back, buf, sizeof buf, 0);
    if (n <= 0) break;
    if (headOut) {
      if (!SendAll(client, buf, static_cast<size_t>(n), FLimits.StallMs)) break;
      continue;
    }
    head.append(buf, static_cast<size_t>(n));
    const size_t end = head.find("\r\n\r\n");
    if (end == std::string::npos && head.size() < FLimits.MaxHead) continue;
    if (AnswerLength(head.substr(0, end)) >= FLimits.LargeBytes) {
      if (++FLarge > FLimits.MaxLarge) {
        --FLarge;
        refused = true;
        break;
      }
      large = true;
    }
    headOut = true;
    const bool sent = SendAll(client, head.data(), head.size(), FLimits.StallMs);
    head.clear();
    if (!sent) break;
  }
  // An answer that ended before its head was whole goes out as it came.
  if (!headOut && !refused && !head.empty()) (void)SendAll(client, head.data(), head.size(), FLimits.StallMs);
  ::close(back);
  if (large) --FLarge;
  if (refused) {
    Refuse(client, "503 Service Unavailable");
    --FServing;
    return;
  }
  // The answer is out; unread bytes of the client's would turn the close
  // into a reset that can overtake it, so they are read away for a moment.
  ::shutdown(client, SHUT_WR);
  const auto end = TClock::now() + std::chrono::milliseconds(1000);
  while (TClock::now() < end) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 100) < 0) break;
    if (p.revents == 0) continue;
    if (::recv(client, buf, sizeof buf, MSG_DONTWAIT) <= 0) break;
  }
  ::close(client);
  --FServing;
}
