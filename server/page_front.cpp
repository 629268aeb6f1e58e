/*
 * Relays HTTP requests from a loopback port to a page server on another one. One loop thread polls
 * the listener, a wake pipe, the connections still sending and the answered ones being drained.
 * When a request is whole, the loop starts a detached thread that runs Serve; this copies the
 * answer and gives the socket back through FLingering and the pipe. FServing and FLarge are atomic
 * counts that bound those threads, and FLingerLock guards FLingering. The calls go Bind, Start,
 * Stop, and Start does nothing without a listening socket.
 */
#include "server/page_front.h"

#include <algorithm>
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

// A connection whose request is not whole yet; the loop owns its descriptor until it is refused,
// closed or handed to Serve.
struct TWaiting {
  int Fd = -1;
  // The bytes as received until the head is complete, then the rewritten head followed by the
  // body.
  std::string Bytes;
  size_t HeadEnd = 0;  // 0 until the head is complete; then the offset of the body
  size_t Need = 0;     // head and body
  // Ends the head at first; set anew for the body once the head is accepted.
  TClock::time_point Deadline;
};

// An answered connection whose input is thrown away until the client closes or the deadline
// passes.
struct TLingering {
  int Fd = -1;
  TClock::time_point Deadline;
};

void SetNonBlocking(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

// A short answer of the front itself, sent as far as the socket takes it at once.
void Refuse(int fd, const char* status) {
  // The descriptor is closed in every case, so callers drop it and must not close it again.
  const std::string answer =
      std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(fd);
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values, hence the cast for bytes from 0x80 up.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string TrimmedValue(const std::string& line, size_t colon) {
  // For "Expect: 100-continue" the colon is at 6, a moves from 7 to 8 and b stays at 20. A value
  // of blanks only gives an empty string, as the two ends meet.
  size_t a = colon + 1, b = line.size();
  while (a < b && (line[a] == ' ' || line[a] == '\t')) ++a;
  while (b > a && (line[b - 1] == ' ' || line[b - 1] == '\t' || line[b - 1] == '\r')) --b;
  return line.substr(a, b - a);
}

struct THead {
  bool Ok = true;
  // Null means accepted. Otherwise it is the status text for Refuse, and the other fields are not
  // to be used.
  const char* Refusal = nullptr;
  size_t BodyLength = 0;
  bool Continue = false;  // "Expect: 100-continue"
  std::string Forward;    // the head as handed on: one request, then the connection closes
};

// The page server's form of a request line: method, target and version
// between single blanks, a method it knows and HTTP/1.0 or 1.1.
bool RequestLineOk(const std::string& line) {
  static const char* const methods[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"};
  const size_t sp1 = line.find(' ');
  const size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
  // "GET / HTTP/1.1" has its blanks at 3 and 5. Two adjacent blanks mean an empty target, and a
  // third blank is refused too. A missing first blank carries npos into sp2, so this test covers
  // it as well.
  if (sp2 == std::string::npos || sp2 == sp1 + 1 || line.find(' ', sp2 + 1) != std::string::npos) return false;
  if (line.find('\0') != std::string::npos) return false;
  const std::string method = line.substr(0, sp1), version = line.substr(sp2 + 1);
  return std::any_of(std::begin(methods), std::end(methods), [&](const char* m) { return method == m; }) &&
         (version == "HTTP/1.1" || version == "HTTP/1.0");
}

// Refuses here whatever the page server would refuse: it answers those
// without reading the connection's end and holds it for its keep-alive wait.
THead ParseHead(const std::string& head, size_t maxBody, size_t maxLine) {
  THead h;
  // The loop passes a head that ends in an empty line, so a CRLF is always found here.
  size_t pos = head.find("\r\n");
  // The CRLF counts: with a limit of 8192 the longest request line has 8190 characters.
  if (pos + 2 > maxLine) {
    h.Refusal = "414 URI Too Long";
    return h;
  }
  if (!RequestLineOk(head.substr(0, pos))) {
    h.Refusal = "400 Bad Request";
    return h;
  }
  h.Forward = head.substr(0, pos + 2);
  bool haveLength = false;
  for (pos += 2; pos < head.size();) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) break;
    if (line.size() + 2 > maxLine) {
      h.Refusal = "431 Request Header Fields Too Large";
      return h;
    }
    if (line.find('\0') != std::string::npos) {
      h.Refusal = "400 Bad Request";
      return h;
    }
    const size_t colon = line.find(':');
    // A header line needs a name of at least one character before its colon.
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
      // strtoull alone would accept a sign or leading blanks, so only digits are let through;
      // errno catches a number too large for it. A repeated length passes if it is equal, and a
      // differing one is refused.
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
      // Noted but not forwarded, since the loop sends the 100 answer itself.
      h.Continue = true;
      continue;
    } else if (name == "connection" || name == "keep-alive") {
      // Dropped, because the forwarded head gets its own Connection line at the end.
      continue;
    }
    h.Forward += line + "\r\n";
  }
  // The loop above stops before copying the empty line, so it is added here. Asking for a close
  // lets Serve take the end of the connection as the end of an answer without a length.
  h.Forward += "Connection: close\r\n\r\n";
  return h;
}

// Sends everything or returns false. The limit applies to each wait for room, not to the whole
// transfer, so a slow peer that keeps reading may take longer than stallMs in total.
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

// Searching with the CRLF in front ties the match to the start of a line, so "X-Content-Length:"
// does not count.
bool HasLength(const std::string& head) { return Lower(head).find("\r\ncontent-length:") != std::string::npos; }

// The Content-Length of an answer head; 0 without one.
size_t AnswerLength(const std::string& head) {
  const std::string lower = Lower(head);
  const size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  // 17 is the length of the searched text: 2 for the CRLF and 15 for "content-length:". strtoull
  // skips the blank after it.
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
  // With port 0 the system picks the port, and getsockname reads back which one for the return
  // value.
  if (::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(FListen, 512) != 0 ||
      ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(FListen);
    FListen = -1;
    return -1;
  }
  // The loop accepts until nothing is left, which must end in an error return and not in a wait.
  SetNonBlocking(FListen, true);
  return ntohs(addr.sin_port);
}

void TPageFront::Start(int backendPort) {
  if (FListen < 0 || FThread.joinable()) return;
  FBackendPort = backendPort;
  FStop = false;
  // Without a pipe the front still works: poll ignores a negative descriptor, and Linger closes
  // connections at once.
  if (::pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0) FWake[0] = FWake[1] = -1;
  FThread = std::thread([this] { Loop(); });
}

void TPageFront::Stop() {
  // The loop looks at this at least every 200 ms, the longest its poll may sleep.
  FStop = true;
  if (FThread.joinable()) FThread.join();
  if (FListen >= 0) ::close(FListen);
  FListen = -1;
  // Serve threads are detached and use this object, so they cannot be joined; their count is
  // watched instead.
  const auto end = TClock::now() + std::chrono::milliseconds(3000);
  while (FServing > 0 && TClock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::lock_guard<std::mutex> guard(FLingerLock);
  // Connections handed over after the loop had ended are closed here.
  for (int fd : FLingering) ::close(fd);
  FLingering.clear();
  // The pipe stays open while a Serve thread is counted, since that thread may still write to it.
  if (FServing == 0)
    for (int& fd : FWake)
      if (fd >= 0) ::close(fd), fd = -1;
}

void TPageFront::Loop() {
  // A list, so that the iterators kept in order and done stay valid when other entries are erased.
  std::list<TWaiting> waiting;  // oldest first
  std::vector<TLingering> lingering;  // oldest first
  std::vector<pollfd> polled;
  std::vector<std::list<TWaiting>::iterator> order;
  while (!FStop) {
    polled.clear();
    order.clear();
    // Slots 0 and 1 are fixed; the waiting connections follow from slot 2, then the lingering
    // ones. The code below finds entries by these positions.
    polled.push_back({FListen, POLLIN, 0});
    polled.push_back({FWake[0], POLLIN, 0});
    auto now = TClock::now();
    int timeout = 200;
    const auto until = [&](TClock::time_point deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      // The cast to milliseconds cuts the fraction, so one is added: 12.7 ms left gives 13, and
      // the poll does not wake just short of the deadline. The floor of 0 matters because poll
      // takes a negative timeout as no limit.
      timeout = static_cast<int>(std::max<long long>(0, std::min<long long>(timeout, left + 1)));
    };
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
      polled.push_back({it->Fd, POLLIN, 0});
      order.push_back(it);
      until(it->Deadline);
    }
    for (const TLingering& l : lingering) {
      polled.push_back({l.Fd, POLLIN, 0});
      until(l.Deadline);
    }
    if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) break;
    now = TClock::now();

    // Answered connections: what the client still sends is dropped until
    // it closes or its moment is over.
    const size_t lingerFrom = 2 + order.size();
    for (size_t i = lingerFrom, k = 0; i < polled.size(); ++i, ++k) {
      TLingering& l = lingering[k];
      bool end = now >= l.Deadline;
      if (polled[i].revents) {
        char sink[16384];
        const ssize_t n = ::recv(l.Fd, sink, sizeof sink, MSG_DONTWAIT);
        end = end || n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
      }
      if (end) {
        ::close(l.Fd);
        // Only marked here and erased after the loop, so that k keeps matching the polled slots.
        l.Fd = -1;
      }
    }
    lingering.erase(std::remove_if(lingering.begin(), lingering.end(), [](const TLingering& l) { return l.Fd < 0; }),
                    lingering.end());
    if (polled[1].revents & POLLIN) {
      char drained[256];
      // The pipe is emptied before the list is taken. Linger adds to the list before it writes, so
      // a descriptor whose byte is read here is already in the list, and a later byte wakes the
      // next round.
      while (::read(FWake[0], drained, sizeof drained) > 0) {
      }
      std::vector<int> handed;
      {
        std::lock_guard<std::mutex> guard(FLingerLock);
        handed.swap(FLingering);
      }
      for (int fd : handed) {
        if (lingering.size() >= FLimits.MaxWaiting) {
          ::close(lingering.front().Fd);
          lingering.erase(lingering.begin());
        }
        lingering.push_back({fd, now + std::chrono::milliseconds(1000)});
      }
    }

    std::vector<std::list<TWaiting>::iterator> done;
    for (size_t i = 2; i < lingerFrom; ++i) {
      auto it = order[i - 2];
      TWaiting& w = *it;
      // Nothing arrived, so only the deadline can end this connection.
      if (polled[i].revents == 0) {
        if (now >= w.Deadline) {
          Refuse(w.Fd, "408 Request Timeout");
          done.push_back(it);
        }
        continue;
      }
      char buf[16384];
      // One read per connection and round, so that a fast sender does not hold up the others.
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
        // The end mark may be split between reads, so the search starts 3 bytes back: with 100
        // bytes held before, it starts at 97.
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
        THead head = ParseHead(w.Bytes.substr(0, end + 4), FLimits.MaxBody, FLimits.MaxLine);
        if (head.Refusal) {
          Refuse(w.Fd, head.Refusal);
          done.push_back(it);
          continue;
        }
        const std::string body = w.Bytes.substr(end + 4);
        // Measured on the rewritten head, which replaces the received one in Bytes and may differ
        // in length.
        w.HeadEnd = head.Forward.size();
        w.Need = w.HeadEnd + head.BodyLength;
        w.Bytes = head.Forward + body;
        w.Deadline = now + std::chrono::milliseconds(FLimits.BodyMs);
        // Skipped when the whole body has already come along with the head.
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
      // Only this thread raises the count and Serve threads only lower it, so it cannot pass the
      // limit between test and increment.
      if (FServing >= FLimits.MaxServing) {
        Refuse(w.Fd, "503 Service Unavailable");
      } else {
        // Raised before the thread exists, so that Stop does not see 0 while a request is on its
        // way.
        ++FServing;
        std::thread([this, fd = w.Fd, request = std::move(w.Bytes)]() mutable { Serve(fd, std::move(request)); })
            .detach();
      }
      done.push_back(it);
    }
    for (auto it : done) waiting.erase(it);

    // New connections come last: places freed above count again, and removing the oldest can no
    // longer upset the iterators in order.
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
  for (TLingering& l : lingering) ::close(l.Fd);
}

// Takes over the client socket and one place in FServing; each way out gives both back, by
// closing, refusing or lingering.
void TPageFront::Serve(int client, std::string request) {
  // A HEAD answer has no body whatever its length says.
  const bool headOnly = request.compare(0, 5, "HEAD ") == 0;
  const int back = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(FBackendPort));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = back >= 0 && ::connect(back, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            SendAll(back, request.data(), request.size(), FLimits.StallMs);
  // The request can be megabytes long and is freed before an answer that may take much longer to
  // copy.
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
  // or, when they are all taken, is refused before anything is sent. The
  // answer ends with the bytes its length gives, or with the page server's
  // close when it gives none; a client that goes away ends it too.
  std::string head;
  bool headOut = false, large = false, refused = false, gone = false;
  size_t left = 0;
  bool counted = false;  // left holds the body bytes still to come
  for (;;) {
    // Tested at the top, so that a body that came whole with its head, or a HEAD answer, ends
    // without another wait.
    if (headOut && counted && left == 0) break;
    pollfd p[2] = {{back, POLLIN, 0}, {client, POLLIN | POLLRDHUP, 0}};
    if (::poll(p, 2, FLimits.StallMs) <= 0) break;
    if (p[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) {
      gone = true;
      break;
    }
    if (p[1].revents & POLLIN) {
      // Bytes after the request are not taken; they are dropped.
      char sink[16384];
      (void)::recv(client, sink, sizeof sink, MSG_DONTWAIT);
    }
    if (!p[0].revents) continue;
    const ssize_t n = ::recv(back, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n <= 0) break;
    if (headOut) {
      // Bytes beyond the announced length are not passed on.
      const size_t take = counted ? std::min(left, static_cast<size_t>(n)) : static_cast<size_t>(n);
      if (counted) left -= take;
      if (!SendAll(client, buf, take, FLimits.StallMs)) {
        gone = true;
        break;
      }
      continue;
    }
    head.append(buf, static_cast<size_t>(n));
    const size_t end = head.find("\r\n\r\n");
    // A head that reaches MaxHead without its end goes on as it is, uncounted, until the page
    // server closes.
    if (end == std::string::npos && head.size() < FLimits.MaxHead) continue;
    const std::string answerHead = head.substr(0, end);
    const size_t length = AnswerLength(answerHead);
    if (length >= FLimits.LargeBytes) {
      // Incremented first and then compared, so two threads cannot both take the last place: with
      // a limit of 128 the next one reads 129, takes its count back and is refused.
      if (++FLarge > FLimits.MaxLarge) {
        --FLarge;
        refused = true;
        break;
      }
      large = true;
    }
    if (end != std::string::npos && (headOnly || HasLength(answerHead))) {
      counted = true;
      const size_t body = headOnly ? 0 : length;
      // With end at 150 and a length of 1000 the answer has 1154 bytes: if 500 are here, 654 are
      // left; if 1200 are here, 46 are cut off.
      const size_t whole = std::min(head.size(), end + 4 + body);
      left = end + 4 + body - whole;
      head.resize(whole);
    }
    headOut = true;
    const bool sent = SendAll(client, head.data(), head.size(), FLimits.StallMs);
    head.clear();
    if (!sent) {
      gone = true;
      break;
    }
  }
  // An answer that ended before its head was whole goes out as it came.
  if (!headOut && !refused && !gone && !head.empty()) (void)SendAll(client, head.data(), head.size(), FLimits.StallMs);
  ::close(back);
  if (large) --FLarge;
  if (refused) {
    Refuse(client, "503 Service Unavailable");
    --FServing;
    return;
  }
  if (gone) {
    ::close(client);
    --FServing;
    return;
  }
  // The answer is out; unread bytes of the client's would turn the close
  // into a reset that can overtake it, so the loop reads them away for a moment.
  ::shutdown(client, SHUT_WR);
  Linger(client);
  // Lowered after Linger, so that the write to the pipe is over before Stop may close it.
  --FServing;
}

void TPageFront::Linger(int client) {
  if (FWake[1] < 0) {
    ::close(client);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(FLingerLock);
    FLingering.push_back(client);
  }
  const char wake = 1;
  (void)!::write(FWake[1], &wake, 1);
}
