// The page port's front: it takes the connections on the public port and
// reads each request's head and body under deadlines and size limits in one
// polling thread, so that clients that send slowly hold no server thread.
// Complete requests are handed to the page server on a private loopback
// port, one request per connection, and the answer is copied back. Large
// answers (downloads) have their own limit below the whole, so that pages
// are still answered while the downloads take every place they may.
#pragma once
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TPageFront final {
public:
  struct TLimits {
    int HeadMs = 10000;                // from the connection to the end of the head
    int BodyMs = 30000;                // from the end of the head to the end of the body
    size_t MaxHead = 64 * 1024;
    size_t MaxLine = 8192;             // request line or header line with its CRLF, as the page server takes them
    size_t MaxBody = 4u * 1024 * 1024;  // page addresses take forms, not files
    size_t MaxWaiting = 1024;          // connections still sending; the oldest gives way
    int MaxServing = 192;              // requests handed on at once
    int MaxLarge = 128;                // of them with answers of LargeBytes or more
    size_t LargeBytes = 1024 * 1024;
    int StallMs = 30000;               // answer copy: longest wait for either side
  };

  TPageFront() = default;
  explicit TPageFront(const TLimits& limits) : FLimits(limits) {}
  // The page server needs as many threads as the front hands requests on.
  const TLimits& Limits() const { return FLimits; }
  ~TPageFront();
  TPageFront(const TPageFront&) = delete;
  TPageFront& operator=(const TPageFront&) = delete;

  // Binds 127.0.0.1:port (0 picks a free port); the port, or -1.
  int Bind(int port);
  // Starts forwarding to the page server on 127.0.0.1:backendPort.
  void Start(int backendPort);
  void Stop();

private:
  void Loop();
  void Serve(int client, std::string request);
  // Hands an answered connection back to the loop, which reads away what
  // the client still sends for a moment and then closes it.
  void Linger(int client);

  TLimits FLimits;
  int FListen = -1;
  int FBackendPort = 0;
  int FWake[2] = {-1, -1};  // a pipe that wakes the loop for lingering connections
  std::mutex FLingerLock;
  std::vector<int> FLingering;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::atomic<int> FServing{0};
  std::atomic<int> FLarge{0};
};
