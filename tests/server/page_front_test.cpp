// The page port's front with short deadlines in front of a small page
// server: requests that arrive too slowly or too large end with the front's
// own answer, and complete ones reach the server and come back whole.
#include "server/page_front.h"
#include "tests/server/shop_process.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace shoptest;

namespace {

class PageFrontTest : public ::testing::Test {
protected:
  void SetUp() override {
    Backend.Get("/page", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(300000, 'p'), "text/plain");
    });
    // More than the sockets between the client and the server hold.
    Backend.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(size_t{32} << 20, 'b'), "application/octet-stream");
    });
    Backend.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("got " + req.body, "text/plain");
    });
    const int backendPort = Backend.bind_to_any_port("127.0.0.1");
    ASSERT_GT(backendPort, 0);
    Server = std::thread([this] { Backend.listen_after_bind(); });
    TPageFront::TLimits limits;
    limits.HeadMs = 400;
    limits.BodyMs = 400;
    limits.MaxBody = 1000;
    limits.MaxLarge = 1;
    limits.LargeBytes = 100000;
    Front = std::make_unique<TPageFront>(limits);
    Port = Front->Bind(0);
    ASSERT_GT(Port, 0);
    Front->Start(backendPort);
  }
  void TearDown() override {
    Front.reset();
    Backend.stop();
    if (Server.joinable()) Server.join();
  }
  // The answer to request sent in pieces with pauseMs between them.
  std::string SendInPieces(const std::vector<std::string>& pieces, int pauseMs) {
    const int s = ConnectTo("127.0.0.1", Port);
    if (s < 0) return "<refused>";
    for (const std::string& p : pieces) {
      (void)::send(s, p.data(), p.size(), MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    std::string answer;
    for (;;) {
      pollfd p{s, POLLIN, 0};
      if (::poll(&p, 1, 3000) <= 0) break;
      char buf[65536];
      const ssize_t n = ::recv(s, buf, sizeof buf, 0);
      if (n <= 0) break;
      answer.append(buf, static_cast<size_t>(n));
    }
    ::close(s);
    return answer;
  }

  httplib::Server Backend;
  std::thread Server;
  std::unique_ptr<TPageFront> Front;
  int Port = 0;
};

TEST_F(PageFrontTest, SlowOrLargeRequestsEndWithTheFrontsAnswer) {
  const struct {
    std::vector<std::string> pieces;
    int pauseMs;
    const char* status;
  } cases[] = {
      {{"GET /page HTTP/1.1\r\n", "Host: x\r\n", "\r\n"}, 300, "408"},  // head past its deadline
      {{"POST /form HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nab", "cd", "ef", "gh"}, 200, "408"},
      {{"POST /form HTTP/1.1\r\nHost: x\r\nContent-Length: 1001\r\n\r\n"}, 0, "413"},
      {{"GET /page HTTP/1.1\r\nHost: x\r\n", "\r\n"}, 100, "200"},  // within the deadline
  };
  for (const auto& c : cases) {
    const std::string answer = SendInPieces(c.pieces, c.pauseMs);
    EXPECT_EQ(answer.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << c.pieces[0] << answer.substr(0, 200);
  }
}

TEST_F(PageFrontTest, CompleteRequestsComeBackWhole) {
  const THttpAnswer page = HttpFetch("http://127.0.0.1:" + std::to_string(Port) + "/page");
  EXPECT_EQ(page.Status, 200);
  EXPECT_EQ(page.Body, std::string(300000, 'p'));
  const THttpAnswer form = HttpFetch("http://127.0.0.1:" + std::to_string(Port) + "/form", true, "a=1&b=2");
  EXPECT_EQ(form.Status, 200);
  EXPECT_EQ(form.Body, "got a=1&b=2");
  // Bytes after the request are not taken as a second one: the answer ends the connection.
  const std::string two = SendInPieces({"GET /page HTTP/1.1\r\nHost: x\r\n\r\nGET /page HTTP/1.1\r\nHost: x\r\n\r\n"}, 0);
  EXPECT_EQ(two.find("HTTP/1.1 200"), 0u);
  EXPECT_EQ(two.find("HTTP/1.1", 1), std::string::npos);
}

// While the one large answer allowed is still being read, a second is
// refused and small answers go on.
TEST_F(PageFrontTest, LargeAnswersHaveTheirOwnLimit) {
  const int held = ConnectTo("127.0.0.1", Port);
  ASSERT_GE(held, 0);
  const std::string get = "GET /big HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_EQ(::send(held, get.data(), get.size(), MSG_NOSIGNAL), static_cast<ssize_t>(get.size()));
  char first[100];
  pollfd p{held, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 3000), 1);
  ASSERT_GT(::recv(held, first, sizeof first, 0), 12);
  EXPECT_EQ(std::string(first, 12), "HTTP/1.1 200");
  EXPECT_EQ(HttpFetch("http://127.0.0.1:" + std::to_string(Port) + "/big").Status, 503);
  const THttpAnswer form = HttpFetch("http://127.0.0.1:" + std::to_string(Port) + "/form", true, "a=1");
  EXPECT_EQ(form.Status, 200);
  EXPECT_EQ(form.Body, "got a=1");
  ::close(held);
  // Its place is free again once it has ended.
  THttpAnswer again;
  for (int i = 0; i < 50 && again.Status != 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    again = HttpFetch("http://127.0.0.1:" + std::to_string(Port) + "/big");
  }
  EXPECT_EQ(again.Status, 200);
  EXPECT_EQ(again.Body.size(), size_t{32} << 20);
}

}  // namespace

namespace {

// A page server that answers every request with a length and then keeps
// the connection open, as one does while it waits for a next request.
TEST(PageFrontSlots, AnAnsweredRequestFreesItsPlaceWhileThePageServerHoldsOn) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 16), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  std::atomic<bool> stop{false};
  std::vector<int> held;
  std::thread backend([&] {
    while (!stop) {
      pollfd p{listener, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int s = ::accept(listener, nullptr, nullptr);
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
      (void)::send(s, answer.data(), answer.size(), MSG_NOSIGNAL);
      held.push_back(s);
    }
  });
  TPageFront::TLimits limits;
  limits.MaxServing = 2;
  TPageFront front(limits);
  const int port = front.Bind(0);
  ASSERT_GT(port, 0);
  front.Start(ntohs(addr.sin_port));
  // Twice as many requests, one after another, as the front hands on at once.
  for (int i = 0; i < 4; ++i) {
    const THttpAnswer a = HttpFetch("http://127.0.0.1:" + std::to_string(port) + "/page");
    EXPECT_EQ(a.Status, 200) << i;
    EXPECT_EQ(a.Body, "ok") << i;
  }
  front.Stop();
  stop = true;
  backend.join();
  for (int s : held) ::close(s);
  ::close(listener);
}

}  // namespace
