#include "foundation/http_transfer.h"
#include "tests/foundation/loopback_server.h"
#include "tests/support/test_support.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

using testsupport::TLoopbackServer;
namespace fs = std::filesystem;

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
  return s;
}

// An HTTP server on 127.0.0.1 with the routes the tests use.
class HttpTransferTest : public ::testing::Test {
protected:
  void SetUp() override {
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    FServer.Get("/lines", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("one\r\ntwo\r\n", "text/plain");
    });
    FServer.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Pattern(100000), "application/octet-stream");
    });
    FServer.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    FServer.Get("/redir", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/lines");
    });
    FServer.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("User-Agent"), "text/plain");
    });
    FServer.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(FMutex);
      FBodies.push_back(req.body);
      FTypes.push_back(req.get_header_value("Content-Type"));
      res.set_content("Y::ok\r\nsecond", "text/plain");
    });
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
  }
  void TearDown() override {
    FServer.stop();
    FThread.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(FPort) + path;
  }

  httplib::Server FServer;
  int FPort = 0;
  std::thread FThread;
  std::mutex FMutex;
  std::vector<std::string> FBodies;
  std::vector<std::string> FTypes;
};

TEST_F(HttpTransferTest, GetToTextFollowsRedirectsAndSendsTheAgent) {
  THTTP http;
  http.URL_Request = Url("/lines");
  http.SetActive(true);
  EXPECT_TRUE(http.LastTransferOK());
  EXPECT_TRUE(http.Active());
  EXPECT_EQ(http.Result_Text, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(http.HTTP().State(), fsNoconnection);

  http.SetActive(false);
  EXPECT_TRUE(http.Result_Text.empty());
  EXPECT_FALSE(http.Active());

  http.URL_Request = Url("/redir");
  http.SetActive(true);
  EXPECT_EQ(http.Result_Text, (std::vector<std::string>{"one", "two"}));

  http.URL_Request = Url("/agent");
  http.SetActive(true);
  EXPECT_EQ(http.Result_Text, (std::vector<std::string>{"Zaltic (wininet)"}));
}

TEST_F(HttpTransferTest, GetToFileAndStreamWithBlockProgress) {
  testsupport::TempDir dir;
  THTTP http;
  http.HTTP().SetBlockSize(4096);
  std::vector<THTTPProgressInfo> events;
  http.XferStatus = [&](THTTP*, const THTTPProgressInfo& p) { events.push_back(p); };
  http.XferType = xtFile;
  http.Result_File = (dir / "out.dat").string();
  http.URL_Request = Url("/big");
  http.SetActive(true);
  http.SetActive(false);
  ASSERT_TRUE(http.LastTransferOK()) << http.HTTP().LastErrorText();
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "out.dat"), Pattern(100000));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

  ASSERT_GE(events.size(), 100000u / 4096 + 2);
  EXPECT_EQ(events.front().Status, 0u);
  EXPECT_EQ(events.front().BytesDone, 0u);
  EXPECT_EQ(events.back().Status, 2u);
  EXPECT_EQ(events.back().BytesDone, 100000u);
  uint32_t previous = 0;
  for (size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].Status, 1u);
    EXPECT_EQ(events[i].BytesTotal, 100000u);
    EXPECT_EQ(events[i].Upload, 0u);
    EXPECT_GT(events[i].BytesDone, previous);
    EXPECT_LE(events[i].BytesDone - previous, 4096u);
    previous = events[i].BytesDone;
  }

  http.XferType = xtStream;
  http.SetActive(true);
  EXPECT_EQ(http.MemStream(), Pattern(100000));
  http.SetActive(false);
  EXPECT_TRUE(http.MemStream().empty());
}

TEST_F(HttpTransferTest, ErrorStatusIsAFailureAndLeavesNoStaleResult) {
  testsupport::TempDir dir;
  THTTP http;
  http.Result_Text = {"stale"};
  http.URL_Request = Url("/missing");
  http.SetActive(true);
  EXPECT_FALSE(http.LastTransferOK());
  EXPECT_TRUE(http.Result_Text.empty());
  EXPECT_EQ(http.HTTP().StatusCode(), 404);
  EXPECT_NE(http.HTTP().LastErrorText().find("404"), std::string::npos);

  testsupport::WriteFileBytes(dir / "old.dat", "old contents");
  http.XferType = xtFile;
  http.Result_File = (dir / "old.dat").string();
  http.SetActive(true);
  EXPECT_FALSE(http.LastTransferOK());
  EXPECT_TRUE(fs::is_empty(dir.Path()));

  http.XferType = xtStream;
  http.SetActive(true);
  EXPECT_FALSE(http.LastTransferOK());
  EXPECT_TRUE(http.MemStream().empty());
}

TEST(HttpTransferRaw, BodyShorterThanContentLengthFails) {
  TLoopbackServer server([](TLoopbackServer&, int fd, const std::string&) {
    TLoopbackServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(50, 'x'));
  });
  testsupport::TempDir dir;
  THTTP http;
  http.XferType = xtFile;
  http.Result_File = (dir / "cut.dat").string();
  http.URL_Request = "http://127.0.0.1:" + std::to_string(server.Port()) + "/cut";
  http.SetActive(true);
  EXPECT_FALSE(http.LastTransferOK());
  EXPECT_TRUE(fs::is_empty(dir.Path()));
  EXPECT_EQ(http.HTTP().LastError(), WINERR_CONNECTION_ABORTED);
}

TEST(HttpTransferRaw, BrokenAnswersFailAndLeaveNoFile) {
  const struct {
    const char* what;
    std::string answer;
    bool ok;
  } cases[] = {
      {"whole", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true},
      {"cut inside the headers", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n", false},
      {"cut after the status line", "HTTP/1.1 200 OK\r\n", false},
      {"cut inside the status line", "HTTP/1.1 200", false},
      {"Content-Length not a number", "HTTP/1.1 200 OK\r\nContent-Length: five\r\n\r\nhello", false},
      {"Content-Length with a tail", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", false},
      {"two Content-Lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\nhello", false},
      {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello", false},
      {"error status", "HTTP/1.1 500 Oops\r\nContent-Length: 5\r\n\r\nhello", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = c.answer;
    TLoopbackServer server([answer](TLoopbackServer&, int fd, const std::string&) {
      TLoopbackServer::SendAll(fd, answer);
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/x";
    testsupport::TempDir dir;
    THTTP http;
    http.XferType = xtFile;
    http.Result_File = (dir / "got.dat").string();
    http.URL_Request = url;
    http.SetActive(true);
    EXPECT_EQ(http.LastTransferOK(), c.ok);
    if (c.ok) EXPECT_EQ(testsupport::ReadFileBytes(dir / "got.dat"), "hello");
    else EXPECT_TRUE(fs::is_empty(dir.Path()));
    http.XferType = xtText;
    http.SetActive(true);
    EXPECT_EQ(http.LastTransferOK(), c.ok);
    EXPECT_EQ(http.Result_Text.empty(), !c.ok);
  }
}

TEST(HttpTransferRaw, SilentServerTimesOut) {
  TLoopbackServer server([](TLoopbackServer& s, int, const std::string&) { s.Wait(5000); });
  THTTP http;
  http.HTTP().SetConnectTimeout(1000);
  http.URL_Request = "http://127.0.0.1:" + std::to_string(server.Port()) + "/silent";
  const auto start = std::chrono::steady_clock::now();
  http.SetActive(true);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(http.LastTransferOK());
  EXPECT_EQ(http.HTTP().LastError(), WINERR_TIMEOUT);
  EXPECT_EQ(http.HTTP().LastErrorText(), "Connection to 127.0.0.1 timed out");
  EXPECT_LT(seconds, 4.0);
  EXPECT_EQ(http.HTTP().ConnectTries(), 1);  // the connect itself succeeded: no retry
}

TEST(HttpTransferRaw, RefusedConnectIsRetriedConnectRetriesTimes) {
  const int port = testsupport::ClosedLoopbackPort();
  for (uint32_t retries : {3u, 1u}) {
    THTTP http;
    int errors = 0;
    http.XferError = [&](THTTP*, TXferErr e) { errors += e == xeConnectErr; };
    http.HTTP().SetConnectRetries(retries);
    http.URL_Request = "http://127.0.0.1:" + std::to_string(port) + "/";
    http.SetActive(true);
    EXPECT_FALSE(http.LastTransferOK());
    EXPECT_EQ(http.HTTP().ConnectTries(), static_cast<int>(retries));
    EXPECT_EQ(http.HTTP().LastError(), WINERR_CANNOT_CONNECT);
    EXPECT_EQ(errors, 1);
  }
}

TEST_F(HttpTransferTest, PostBodiesAreExact) {
  TSimpleHTTP h;
  THttpMemoryStream answer;
  const struct {
    std::vector<std::string> Lines;
    const char* Body;
  } cases[] = {{{"x=1"}, "x=1"}, {{"a", "b"}, "a\r\nb"}, {{}, ""}};
  for (const auto& c : cases) {
    h.PostData = c.Lines;
    ASSERT_TRUE(h.SendRequest(Url("/echo"), "POST"));
    ASSERT_TRUE(h.ReceiveResponse(answer));
    EXPECT_EQ(answer.Data, "Y::ok\r\nsecond");
  }

  THTTP http;
  std::vector<std::string> lines;
  ASSERT_TRUE(http.PostForm(Url("/echo"), {"a=1", "b=2", "name=x&y=z"}, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"Y::ok", "second"}));
  EXPECT_TRUE(http.HTTP().OptionalHeaders.empty());
  ASSERT_TRUE(http.PostForm(Url("/echo"), {}, lines));

  std::lock_guard<std::mutex> lock(FMutex);
  EXPECT_EQ(FBodies, (std::vector<std::string>{"x=1", "a\r\nb", "", "a=1&b=2&name=x%26y%3Dz&", ""}));
  EXPECT_EQ(FTypes[3], "application/x-www-form-urlencoded");
}

TEST_F(HttpTransferTest, UploadProgressCountsTheBody) {
  TSimpleHTTP h;
  h.SetBlockSize(1000);
  std::vector<THTTPProgressInfo> events;
  h.OnTransferProgress = [&](TSimpleHTTP*, const THTTPProgressInfo& p) {
    if (p.Upload) events.push_back(p);
  };
  THttpMemoryStream answer;
  ASSERT_TRUE(h.PostStream(Url("/echo"), Pattern(5500), answer));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().BytesDone, 5500u);
  EXPECT_EQ(events.back().BytesTotal, 5500u);
  std::lock_guard<std::mutex> lock(FMutex);
  EXPECT_EQ(FBodies.back(), Pattern(5500));
}

TEST_F(HttpTransferTest, AbortEndsAfterTheBlockAndDoesNotLinger) {
  TSimpleHTTP h;
  h.SilentExceptions = true;
  h.SetBlockSize(1024);
  std::vector<uint32_t> statuses;
  h.OnTransferProgress = [&](TSimpleHTTP* sender, const THTTPProgressInfo& p) {
    statuses.push_back(p.Status);
    if (p.Status == 1) sender->Abort();
  };
  THttpMemoryStream body;
  EXPECT_FALSE(h.Get(Url("/big"), body));
  EXPECT_EQ(statuses, (std::vector<uint32_t>{0, 1, 3}));
  EXPECT_EQ(body.Data.size(), 1024u);
  EXPECT_EQ(h.State(), fsNoconnection);

  h.OnTransferProgress = nullptr;
  EXPECT_TRUE(h.Get(Url("/big"), body));  // Get clears the flag
  EXPECT_EQ(body.Data, Pattern(100000));

  h.Abort();  // a stale Abort must not end the next POST either
  EXPECT_TRUE(h.PostStream(Url("/echo"), "p=1", body));
  EXPECT_EQ(body.Data, "Y::ok\r\nsecond");
}

TEST_F(HttpTransferTest, SecondRequestWhileOneRunsIsRefused) {
  THTTP http;
  http.HTTP().SetBlockSize(4096);
  bool tried = false;
  bool innerResult = true;
  std::string innerError;
  http.XferStatus = [&](THTTP* sender, const THTTPProgressInfo& p) {
    if (p.Status == 1 && !tried) {
      tried = true;
      THttpMemoryStream s;
      innerResult = sender->HTTP().Get(Url("/lines"), s);
      innerError = sender->HTTP().LastErrorText();
    }
  };
  http.XferType = xtStream;
  http.URL_Request = Url("/big");
  http.SetActive(true);
  EXPECT_TRUE(tried);
  EXPECT_FALSE(innerResult);
  EXPECT_NE(innerError.find("already running"), std::string::npos);
  EXPECT_TRUE(http.LastTransferOK());
  EXPECT_EQ(http.MemStream(), Pattern(100000));
}

TEST(HttpTransferRaw, CredentialsStayWithTheirHost) {
  TLoopbackServer other([](TLoopbackServer&, int fd, const std::string&) {
    TLoopbackServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  });
  const std::string target = "http://localhost:" + std::to_string(other.Port()) + "/landing";
  TLoopbackServer first([&](TLoopbackServer&, int fd, const std::string&) {
    TLoopbackServer::SendAll(fd, "HTTP/1.1 302 Found\r\nLocation: " + target +
                                     "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  });
  THTTP http;
  http.URL_Request = "http://kim:secret@127.0.0.1:" + std::to_string(first.Port()) + "/start";
  http.SetActive(true);
  ASSERT_TRUE(http.LastTransferOK()) << http.HTTP().LastErrorText();
  EXPECT_EQ(http.Result_Text, (std::vector<std::string>{"ok"}));
  ASSERT_EQ(first.Requests().size(), 1u);
  ASSERT_EQ(other.Requests().size(), 1u);
  EXPECT_NE(first.Requests()[0].find("Authorization: Basic"), std::string::npos);
  EXPECT_EQ(other.Requests()[0].find("Authorization"), std::string::npos);
}

TEST(HttpTransferRaw, NonSilentSendFailureRaises) {
  TSimpleHTTP h;
  h.SetConnectRetries(1);
  THttpMemoryStream s;
  EXPECT_THROW(h.Get("http://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/", s),
               ESimpleHTTPError);
  EXPECT_EQ(h.State(), fsNoconnection);
}

}  // namespace
