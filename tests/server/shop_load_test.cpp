// The bundled shop under hostile load on the loopback: oversized heads,
// held and trickling uploads, raw bytes in addresses and its switches
// asked for by any client. Pages are asked for throughout and must answer.
#include "tests/server/shop_process.h"
#include "tests/support/test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

using namespace shoptest;

namespace {

using TClock = std::chrono::steady_clock;

// Asks for the login page every 100 ms while it lives; each answer must be
// whole and come within a second (a generous bound for a loaded machine).
class TPageProbe final {
public:
  explicit TPageProbe(const std::string& base) {
    FThread = std::thread([this, url = base + "/login.html"] {
      while (!FStop) {
        const auto start = TClock::now();
        const THttpAnswer a = HttpFetch(url);
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
        {
          std::lock_guard<std::mutex> guard(FLock);
          ++FCount;
          if (a.Status != 200 || a.Body.find("id=\"login\"") == std::string::npos) ++FFailed;
          FSlowest = std::max(FSlowest, ms);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  ~TPageProbe() { Finish(); }
  // Stops once it has asked at least twice.
  void Finish() {
    for (int wait = 0; wait < 100 && Count() < 2; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    FStop = true;
    if (FThread.joinable()) FThread.join();
  }
  void Expect() {
    Finish();
    EXPECT_GE(FCount, 2);
    EXPECT_EQ(FFailed, 0) << "of " << FCount;
    EXPECT_LT(FSlowest, 1000);
  }

private:
  int Count() {
    std::lock_guard<std::mutex> guard(FLock);
    return FCount;
  }
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::mutex FLock;
  int FCount = 0, FFailed = 0;
  long long FSlowest = 0;
};

void SendText(int s, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(s, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// What has arrived on s within ms (until the server closes).
std::string ReadFor(int s, int ms) {
  std::string answer;
  const auto end = TClock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now()).count();
    if (left <= 0) break;
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[4096];
    const ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  return answer;
}

// Sends request on a fresh connection and closes it as soon as the
// answer's head is there, as a client that has what it wanted does.
std::string AnswerHead(int port, const std::string& request) {
  const int s = ConnectTo("127.0.0.1", port);
  if (s < 0) return "<refused>";
  SendText(s, request);
  std::string answer;
  const auto end = TClock::now() + std::chrono::seconds(3);
  while (answer.find("\r\n\r\n") == std::string::npos && TClock::now() < end) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  ::close(s);
  return answer;
}

std::string UploadHead(int port, size_t length) {
  return "POST /upload/ HTTP/1.1\r\nContent-Length: " + std::to_string(length) +
         "\r\nContent-Type: multipart/form-data; boundary=----FormBoundaryAAB3agAAcowAAFUQ\r\nHost: 127.0.0.1:" +
         std::to_string(port) + "\r\n\r\n";
}

// A body of the upload layout that carries the three bytes "QFD" as fileName.
std::string UploadBody(const std::string& fileName) {
  const std::string b = "------FormBoundaryAAB3agAAcowAAFUQ";
  return b + "\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"" + fileName +
         "\"\r\nContent-Type: text/plain\r\n\r\nQFD\r\n" + b +
         "\r\nContent-Disposition: form-data; name=\"submit\"\r\n\r\nSubmit\r\n" + b + "--\r\n";
}

// The temporary files of uploads under way (named with a leading dot).
int PartialFiles(const std::filesystem::path& root) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(root / "uploads"))
    if (e.path().filename().string()[0] == '.') ++n;
  return n;
}

class ShopLoadTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Shop.Start(Dir.Path())) << "cannot start " << ShopServerPath(); }
  testsupport::TempDir Dir;
  TShopProcess Shop;
};

// 200 requests a second for 2.5 s whose heads the page server would refuse
// (a header line or an address longer than it takes, a method it does not
// know): each is refused at the front, and no page slot stays taken after.
TEST_F(ShopLoadTest, HeadsThePageServerRefusesAreRefusedAtTheFrontAndHoldNoSlot) {
  const struct {
    std::string Request;
    const char* Status;
  } kinds[] = {
      {"GET /home.html HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(9000, 'b') + "\r\n\r\n", "HTTP/1.1 431"},
      {"GET /home.html?" + std::string(9000, 'q') + " HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 414"},
      {"FETCH /home.html HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400"},
  };
  TPageProbe probe(Shop.Base);
  std::atomic<int> wrong{0}, sent{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 8; ++t) {
    senders.emplace_back([&, t] {
      // 25 a second from each of eight senders.
      const auto start = TClock::now();
      for (int i = 0; i < 62; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(40 * i));
        // Mostly oversized header lines, the kind a client sends most easily.
        const auto& kind = kinds[(t + i) % 5 < 3 ? 0 : (t + i) % 5 - 2];
        const std::string answer = AnswerHead(Shop.Port, kind.Request);
        ++sent;
        if (answer.rfind(kind.Status, 0) != 0) ++wrong;
      }
    });
  }
  for (std::thread& s : senders) s.join();
  probe.Expect();
  EXPECT_EQ(wrong, 0) << "of " << sent;
  // A head line of exactly the size the page server takes goes through.
  const std::string fits = "GET /login.html HTTP/1.1\r\nX-Big: " + std::string(8192 - 9, 'b') + "\r\n\r\n";
  EXPECT_EQ(RawExchange(Shop.Port, fits, 3000).substr(0, 12), "HTTP/1.1 200");
}

// Uploads that hold their connections: eight stop in the middle of their
// head and eight after the first bytes of their body. They take the places
// of the upload port, those beyond them are answered 503 at once, and each
// held one ends in 408 with its temporary file removed while its client
// still holds on. Then a real upload is stored, and a body larger than a
// design can be is refused before it is read.
TEST_F(ShopLoadTest, UploadsAreBoundedPacedAndLeaveNoPartialFiles) {
  TPageProbe probe(Shop.Base);
  std::vector<int> heads, bodies, beyond;
  const std::string head = UploadHead(Shop.UploadPort, 10 << 20);
  for (int i = 0; i < 8; ++i) {
    heads.push_back(ConnectTo("127.0.0.1", Shop.UploadPort));
    SendText(heads.back(), head.substr(0, 40));
  }
  for (int i = 0; i < 8; ++i) {
    bodies.push_back(ConnectTo("127.0.0.1", Shop.UploadPort));
    SendText(bodies.back(), head + "------FormBoundaryAAB3agAAcowAAFUQ\r\n" + std::string(100, 'x'));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(PartialFiles(Dir.Path()), 8);
  for (int i = 0; i < 24; ++i) beyond.push_back(ConnectTo("127.0.0.1", Shop.UploadPort));
  int busy = 0;
  for (int s : beyond) busy += ReadFor(s, 1000).rfind("HTTP/1.1 503", 0) == 0;
  EXPECT_EQ(busy, 24);

  int late = 0;
  for (int s : bodies) late += ReadFor(s, 4000).rfind("HTTP/1.1 408", 0) == 0;
  for (int s : heads) late += ReadFor(s, 6000).rfind("HTTP/1.1 408", 0) == 0;
  EXPECT_EQ(late, 16);
  EXPECT_EQ(PartialFiles(Dir.Path()), 0);

  const std::string body = UploadBody("a.qfd");
  const std::string stored = RawExchange(Shop.UploadPort, UploadHead(Shop.UploadPort, body.size()) + body, 3000);
  EXPECT_NE(stored.find("ResultCode:1"), std::string::npos) << stored;
  EXPECT_EQ(testsupport::ReadFileBytes(Dir / "uploads/0009_a.qfd"), "QFD");
  // Its first megabyte is sent all the same; the answer still arrives.
  const std::string large =
      RawExchange(Shop.UploadPort, UploadHead(Shop.UploadPort, size_t{300} << 20) + std::string(1 << 20, 'x'), 3000);
  EXPECT_EQ(large.substr(0, 12), "HTTP/1.1 413") << large;
  EXPECT_EQ(PartialFiles(Dir.Path()), 0);
  probe.Expect();
  for (const auto* list : {&heads, &bodies, &beyond})
    for (int s : *list) ::close(s);
}

// Addresses and upload names with bytes that are not UTF-8 are logged as
// text every line of which parses, the bytes written as \xhh.
TEST_F(ShopLoadTest, EveryLineOfTheRequestLogParsesWhateverBytesTheAddressesHold) {
  TPageProbe probe(Shop.Base);
  const std::vector<std::string> paths = {
      "/res/font/\xc0\xae\xc0\xae/NanumGothic.ttf", "/login.html?q=\xff\xfe", "/\xed\xa0\x80.html",
      "/\xf4\x90\x80\x80/x", "/\xe2\x82", "/caf\xc3\xa9\x80.html"};
  for (int round = 0; round < 50; ++round)
    for (const std::string& path : paths) RawExchange(Shop.Port, "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n", 3000);
  const std::string body = UploadBody("\xc0\xae.qfd");
  RawExchange(Shop.UploadPort, UploadHead(Shop.UploadPort, body.size()) + body, 3000);
  probe.Expect();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto lines = Shop.LogLines();
  EXPECT_GE(lines.size(), paths.size() * 50 + 1);
  std::vector<std::string> logged;
  for (const std::string& line : lines) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
    const QJsonObject o = doc.object();
    logged.push_back(o.value("path").toString().toStdString() + "?" + o.value("query").toString().toStdString());
    if (o.contains("filename")) logged.push_back(o.value("filename").toString().toStdString());
  }
  const auto has = [&](const std::string& text) { return std::find(logged.begin(), logged.end(), text) != logged.end(); };
  EXPECT_TRUE(has("/res/font/\\xc0\\xae\\xc0\\xae/NanumGothic.ttf?"));
  EXPECT_TRUE(has("/login.html?q=\\xff\\xfe"));
  EXPECT_TRUE(has("/\\xed\\xa0\\x80.html?"));  // a surrogate's bytes
  EXPECT_TRUE(has("/\\xf4\\x90\\x80\\x80/x?"));  // past U+10FFFF
  EXPECT_TRUE(has("/\\xe2\\x82?"));  // cut short
  EXPECT_TRUE(has("/caf\xc3\xa9\\x80.html?"));  // well-formed bytes stay as they are
  EXPECT_TRUE(has("\\xc0\\xae.qfd"));
}

// Without --test-control no client can switch the save check or the
// uploads, however often it asks.
TEST_F(ShopLoadTest, SwitchesAreClosedUnlessTheShopIsStartedForTests) {
  TPageProbe probe(Shop.Base);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(HttpFetch(Shop.Base + "/_shop/set?savecheck=DENY").Status, 404);
    EXPECT_EQ(HttpFetch(Shop.Base + "/_shop/set?upload=fail").Status, 404);
  }
  const THttpAnswer check = HttpFetch(Shop.Base + "/savecheck/", true, "id=kim&pw=x");
  EXPECT_EQ(check.Status, 200);
  EXPECT_EQ(check.Body.rfind("Y::", 0), 0u) << check.Body;
  const std::string body = UploadBody("a.qfd");
  const std::string answer = RawExchange(Shop.UploadPort, UploadHead(Shop.UploadPort, body.size()) + body, 3000);
  EXPECT_NE(answer.find("ResultCode:1"), std::string::npos) << answer;
  probe.Expect();

  TShopProcess forTests;
  testsupport::TempDir other;
  ASSERT_TRUE(forTests.Start(other.Path(), {"--test-control"}));
  EXPECT_EQ(HttpFetch(forTests.Base + "/_shop/set?savecheck=DENY").Status, 200);
  EXPECT_EQ(HttpFetch(forTests.Base + "/savecheck/", true, "id=kim&pw=x").Status, 403);
}

}  // namespace
