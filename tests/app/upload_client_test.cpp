/*
 * Checks the upload client in two ways: its request builder, address parser, answer reader and
 * password mask get fixed inputs, and whole uploads run against loopback servers whose handlers
 * decide what comes back. The UploadTest fixture prepares a small file, an open log and a transfer
 * object whose status events are collected. A test adjusts the tries or the timeout, runs an
 * upload, then compares the result, the last error, the messages, the log and the bytes the server
 * received. The TLS test at the end adds a certificate made on the spot.
 */
#include "app/shop/upload_client.h"
#include "foundation/debug_log.h"
#include "foundation/fault_hook.h"
#include "tests/foundation/loopback_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>

namespace {

using namespace VCL_WebXfer;
using testsupport::TLoopbackServer;

// The explicit length keeps the zero byte: 4 letters, 3 control bytes, 7 letters and a line end
// make 16. The zero byte and the closing line end would show a sender that treats the file as
// text; tests below use 16 as the file size.
const std::string kData("QFDa\x00\x01\x02payload\r\n", 16);

// Builds a complete answer whose length always fits its body, for example 12 for "ResultCode:1".
// The header name and status line can be replaced, so a test can vary one of them alone.
std::string Answer(const std::string& body, const std::string& lengthHeader = "Content-Length",
                   const std::string& statusLine = "HTTP/1.1 200 OK") {
  return statusLine + "\r\n" + lengthHeader + ": " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// An answer server: every connection gets the same answer after its request.
TLoopbackServer::THandler Answering(const std::string& answer) {
  // The handler keeps its own copy of the answer, because it is called after this function's
  // argument may be gone.
  return [answer](TLoopbackServer&, int fd, const std::string&) { TLoopbackServer::SendAll(fd, answer); };
}

std::string Url(const TLoopbackServer& s, const std::string& path = "/editor/qfGet.asp?param=upload") {
  return "127.0.0.1:" + std::to_string(s.Port()) + path;
}

// Gives each test its own folder, log and transfer object. Tests that install their own OnStatus
// replace the collector, and FStatuses then stays empty.
class UploadTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDebugLog();
    FLog = (FDir / "log.txt").string();
    DebugLogOpen(FLog, nullptr);
    FFile = (FDir / "design.qfd").string();
    testsupport::WriteFileBytes(FFile, kData);
    // Two tries are enough to see one retry message between them; tests that need a single try or
    // more of them set their own value.
    FXfer.Retry_Max = 2;
    FXfer.Retry_TimeOut = 2000;
    FXfer.OnStatus = [this](const TXferStatus& s) { FStatuses.push_back(s); };
  }
  void TearDown() override { FinalizeDebugLog(); }
  // Picks the messages of one kind, in the order they came. As the tests use them, 1 is the start,
  // 3 the completion, 4 a retry and 5 the details or errors. The Korean texts mean "transfer
  // started" (전송 시작), "transfer complete" (전송 완료) and "retry" (재시도).
  std::vector<std::string> Messages(uint8_t kind) const {
    std::vector<std::string> out;
    for (const auto& s : FStatuses)
      if (s.Kind == kind) out.push_back(s.Message);
    return out;
  }

  testsupport::TempDir FDir;
  std::string FLog, FFile;
  TWebXfer FXfer;
  std::vector<TXferStatus> FStatuses;
  // Guards FReceived, which a server handler writes and the test body reads.
  std::mutex FMutex;
  std::string FReceived;
};

TEST(UploadRequest, MultipartBytesMatchTheGolden) {
  TWebXfer xfer;
  const TXferHost host = ParseXferHost("http://shop.test:8080/editor/qfGet.asp?param=upload");
  // The list includes an entry without an equals sign and one with blanks around its name and
  // value; the golden file fixes how both are laid out.
  const std::vector<std::string> params = {"id=kim", "pw=secret", "no field here", " KeyID = 12 ", "a=1", "b=2"};
  const std::string request =
      xfer.MultipartHead(params, "design.qfd", static_cast<int64_t>(kData.size()), host) + kData + TWebXfer::ClosingText();
  EXPECT_EQ(request, testsupport::ReadFileBytes(testsupport::FixturePath("upload_request.golden")));
  // The closing text has a fixed size that counts towards Content-Length, and the length check
  // below relies on this number.
  EXPECT_EQ(TWebXfer::ClosingText().size(), 133u);

  // A file of 0 bytes: the length is the parts, the file head and the closing text.
  const std::string head = xfer.MultipartHead({"a=1"}, "x.qfd", 0, host);
  // The first blank line ends the HTTP head; the 4 skips its two line ends. What remains is sent
  // before the file, so with 0 file bytes the length is that size plus 133.
  const std::string parts = head.substr(head.find("\r\n\r\n") + 4);
  EXPECT_NE(head.find("Content-Length: " + std::to_string(parts.size() + 133) + "\r\n"), std::string::npos);
}

TEST(UploadRequest, HostParsing) {
  // The rows fix the defaults: port 80 without a scheme or with http, 443 with https, and the
  // default port when the port text is not a number. The scheme ignores case, outer blanks are
  // dropped, the query stays in the path, and an absent path stays empty.
  const struct {
    const char* Text;
    const char* Host;
    int Port;
    const char* Path;
    bool Tls;
  } cases[] = {
      {"shop.test:8080/editor/qfGet.asp?param=upload", "shop.test", 8080, "/editor/qfGet.asp?param=upload", false},
      {"HTTP://shop.test/up", "shop.test", 80, "/up", false},
      {" https://shop.test/up ", "shop.test", 443, "/up", true},
      {"https://shop.test:8443", "shop.test", 8443, "", true},
      {"shop.test", "shop.test", 80, "", false},
      {"shop.test:x/p", "shop.test", 80, "/p", false},
  };
  for (const auto& c : cases) {
    const TXferHost h = ParseXferHost(c.Text);
    EXPECT_EQ(h.Host, c.Host) << c.Text;
    EXPECT_EQ(h.Port, c.Port) << c.Text;
    EXPECT_EQ(h.Path, c.Path) << c.Text;
    EXPECT_EQ(h.Tls, c.Tls) << c.Text;
  }
  TWebXfer xfer;
  // The parser leaves the path empty, so the slash in the request line comes from MultipartHead.
  // The Host header names the port even when it is the default 80.
  const std::string head = xfer.MultipartHead({}, "f", 0, ParseXferHost("shop.test"));
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST / HTTP/1.1");
  EXPECT_NE(head.find("\r\nHost: shop.test:80\r\n"), std::string::npos);
}

TEST(UploadAnswer, ItemsAndResultCodes) {
  EXPECT_EQ(SplitXferItems("ResultCode:1 ResultMessage:OK\r\n"),
            (std::vector<std::string>{"ResultCode:1", "ResultMessage:OK"}));
  // Quotes keep blanks inside one item, and a doubled quote within them stands for a single one,
  // so the second item becomes say "hi". Runs of blanks and tabs between items produce no empty
  // ones.
  EXPECT_EQ(SplitXferItems("\t\"a b\"  \"say \"\"hi\"\"\" x"),
            (std::vector<std::string>{"a b", "say \"hi\"", "x"}));
  EXPECT_TRUE(SplitXferItems(" \r\n ").empty());

  // -1 is the result without a ResultCode item and 0 the result when its number cannot be read, as
  // with "1x". A dollar sign marks hexadecimal: $1F is 1 * 16 + 15 = 31. A body quoted as a whole
  // is one item, yet its code still ends at the blank.
  const struct {
    const char* Body;
    int Code;
  } cases[] = {
      {"ResultCode:1 ResultMessage:OK", 1},
      {"resultcode:7", 7},
      {"ResultCode: 1", 0},  // a blank after the colon: the number is lost
      {"ResultCode:-3", -3},
      {"ResultCode:$1F", 31},
      {"ResultCode:1x", 0},
      {"\"ResultCode:5 ResultMessage:fine\"", 5},
      {"nothing here", -1},
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(XferResultCode(SplitXferItems(c.Body)), c.Code) << c.Body;
}

TEST(UploadAnswer, ReaderStates) {
  // An answer is done once the stated length has arrived, and further bytes are ignored: length 3
  // with "abcdef" gives "abc". No length, zero, "1e3" or two different lengths fail. An unfinished
  // head or body asks for more, and its body reads as empty until it is whole.
  const struct {
    std::string Bytes;
    TXferAnswer::TState State;
    const char* Body;
  } cases[] = {
      {Answer("ResultCode:1"), TXferAnswer::asDone, "ResultCode:1"},
      {Answer("ResultCode:1", "content-length"), TXferAnswer::asDone, "ResultCode:1"},
      {"HTTP/1.1 200 OK\r\nContent-Length:12\r\n\r\nResultCode:1", TXferAnswer::asDone, "ResultCode:1"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", TXferAnswer::asDone, "abc"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", TXferAnswer::asMore, ""},
      {"HTTP/1.1 200 OK\r\n\r\nResultCode:1", TXferAnswer::asFailed, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", TXferAnswer::asFailed, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1e3\r\n\r\n", TXferAnswer::asFailed, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nab", TXferAnswer::asFailed, ""},
      {"ResultCode:1 but no head", TXferAnswer::asFailed, ""},
      {"HTTP/1.1 2", TXferAnswer::asMore, ""},
  };
  for (const auto& c : cases) {
    // The same bytes are fed once in one piece and once byte by byte, because a socket may split
    // an answer anywhere. Both readers must end in the same state, including when bytes arrive
    // after the answer is already done or failed.
    TXferAnswer one, bytewise;
    EXPECT_EQ(one.Feed(c.Bytes.data(), c.Bytes.size()), c.State) << c.Bytes;
    for (char ch : c.Bytes) bytewise.Feed(&ch, 1);
    EXPECT_EQ(bytewise.State(), c.State) << c.Bytes;
    EXPECT_EQ(one.Body(), c.Body) << c.Bytes;
  }
  TXferAnswer cut;
  const std::string partial = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc";
  cut.Feed(partial.data(), partial.size());
  // Seven of the ten promised bytes are still to come, so the reader is waiting; the closed
  // connection turns that wait into a failure.
  EXPECT_EQ(cut.Closed(), TXferAnswer::asFailed);
}

// The name must be exactly pw, in either case, so newpw is left alone. The value is covered up to
// the next ampersand or line end, with one star per character in these examples: six for "secret",
// three for "abc".
TEST(UploadLog, PasswordsAreMasked) {
  EXPECT_EQ(MaskPassword("id=kim&pw=secret&x=1"), "id=kim&pw=******&x=1");
  EXPECT_EQ(MaskPassword("PW=abc\r\nnext"), "PW=***\r\nnext");
  EXPECT_EQ(MaskPassword("newpw=keep"), "newpw=keep");
}

TEST_F(UploadTest, AcceptedUploadSendsTheLayoutAndReportsProgress) {
  TLoopbackServer server(Answering(Answer("ResultCode:1 ResultMessage:OK")));
  FXfer.XferLog = true;
  FXfer.OnHeader = [](std::string& name) { name = "design.qfd"; };
  ASSERT_TRUE(WebXferUploadFile(FXfer, Url(server), FFile, {"id=kim", "pw=secret", "KeyID=12"}))
      << FXfer.LastError();
  EXPECT_EQ(FXfer.XferResults(), (std::vector<std::string>{"ResultCode:1", "ResultMessage:OK"}));
  ASSERT_EQ(server.Requests().size(), 1u);
  const TXferHost host = ParseXferHost(Url(server));
  // The received bytes must equal the head built for the same fields, the file and the closing
  // text, with nothing before, between or after them.
  EXPECT_EQ(server.Requests()[0],
            FXfer.MultipartHead({"id=kim", "pw=secret", "KeyID=12"}, "design.qfd", 16, host) + kData +
                TWebXfer::ClosingText());
  EXPECT_EQ(Messages(1), (std::vector<std::string>{"전송 시작"}));
  EXPECT_EQ(Messages(3), (std::vector<std::string>{"전송 완료"}));
  EXPECT_EQ(Messages(5), (std::vector<std::string>{"ResultCode:1\nResultMessage:OK"}));
  EXPECT_EQ(FStatuses.back().Percent, 100);
  EXPECT_EQ(FStatuses.back().Tries, 1);
  const std::string log = testsupport::ReadFileBytes(FLog);
  EXPECT_NE(log.find("[Xfer] Files,Stream Start (Cnt:0/0)"), std::string::npos);
  EXPECT_NE(log.find("[Xfer] Completed"), std::string::npos);
  // Logging was switched on for this upload, so this shows that the password is kept out of the
  // log even then.
  EXPECT_EQ(log.find("secret"), std::string::npos);
}

// The fault switch refuses the shop's connection: every try fails, nothing
// reaches the shop, and the next upload without the fault goes through.
TEST_F(UploadTest, RefusedConnectionFailsEveryTry) {
  TLoopbackServer server(Answering(Answer("ResultCode:1 ResultMessage:OK")));
  // The fault names the address and port of this server, so it applies to connections made to it.
  SetFaults({{foUpload, fkRefused, "127.0.0.1:" + std::to_string(server.Port())}});
  EXPECT_FALSE(WebXferUploadFile(FXfer, Url(server), FFile, {"id=kim"}));
  // One fault is met per try, which shows that each try really attempted to connect.
  EXPECT_EQ(FaultsMet(), FStatuses.back().Tries);
  ClearFaults();
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_NE(FXfer.LastError().find("Connection refused"), std::string::npos) << FXfer.LastError();
  // The same transfer object is used again, so a failed run must leave nothing behind that blocks
  // the next one.
  EXPECT_TRUE(WebXferUploadFile(FXfer, Url(server), FFile, {"id=kim"})) << FXfer.LastError();
}

TEST_F(UploadTest, AnUploadStartedFromItsOwnStatusEventIsRefused) {
  TLoopbackServer server(Answering(Answer("ResultCode:1")));
  // Starts as true, so the test also fails if the start event never comes and the inner call is
  // never made.
  bool inner = true;
  std::string reason;
  FXfer.OnStatus = [&](const TXferStatus& s) {
    if (s.Kind == 1) {
      // Called from inside the running upload. The reason is copied at once, because the outer
      // upload goes on using the same object and its last error.
      inner = FXfer.Run();
      reason = FXfer.LastError();
    }
  };
  EXPECT_TRUE(WebXferUploadFile(FXfer, Url(server), FFile, {}));
  EXPECT_FALSE(inner);
  EXPECT_EQ(reason, "an upload is already running");
  EXPECT_EQ(server.Connections(), 1);
}

TEST_F(UploadTest, EntryFieldsGoBeforeTheFilePart) {
  TLoopbackServer server(Answering(Answer("ResultCode:1")));
  FXfer.Host = Url(server);
  FXfer.XferParams = {"id=kim"};
  // In a direct entry "::" separates form fields from the file, which comes last: here the fields
  // a and b and then the path.
  FXfer.XferFiles = {"a=1::b=2::" + FFile};
  ASSERT_TRUE(FXfer.Run()) << FXfer.LastError();
  const std::string request = server.Requests().at(0);
  // The pattern includes the blank line and the value, so it finds the whole part and not just the
  // name.
  const size_t a = request.find("name=\"a\"\r\n\r\n1\r\n");
  const size_t b = request.find("name=\"b\"\r\n\r\n2\r\n");
  const size_t file = request.find("filename=\"design.qfd\"");
  EXPECT_EQ(request.find(FDir.Path().string()), std::string::npos);  // the base name only
  EXPECT_LT(request.find("name=\"id\""), a);
  EXPECT_LT(a, b);
  EXPECT_LT(b, file);
  // npos is the largest size, so the order check before this would pass even if the file part were
  // not found.
  EXPECT_NE(file, std::string::npos);
}

TEST_F(UploadTest, RefusedAnswersFailAfterAllTries) {
  // Three groups of refusals: a body whose ResultCode is not 1, an answer whose framing is broken,
  // and an HTTP status outside success, which outweighs a ResultCode of 1 in the body. One garbled
  // status line has the letter O in place of a zero; another has four digits.
  const struct {
    std::string Answer;
    const char* Reason;
  } cases[] = {
      {Answer("ResultCode:0 ResultMessage:NO"), "ResultCode 0"},
      {Answer("ResultCode: 1"), "ResultCode 0"},
      {Answer("ResultMessage:OK"), "no ResultCode"},
      {"HTTP/1.1 200 OK\r\n\r\nResultCode:1", "without Content-Length"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nResultCode:1", "shorter than its Content-Length"},
      {"<html>ResultCode:1</html>", "not an HTTP answer"},
      {Answer("ResultCode:7 ResultMessage:Later"), "ResultCode 7) (Later)"},
      {Answer("ResultCode:1 ResultMessage:disk full", "Content-Length", "HTTP/1.1 500 Internal Server Error"),
       "HTTP 500 (disk full)"},
      {Answer("ResultCode:1", "Content-Length", "HTTP/1.1 404 Not Found"), "HTTP 404"},
      {Answer("ResultCode:1", "Content-Length", "HTTP/1.1 403 Forbidden"), "HTTP 403"},
      {Answer("ResultCode:1", "Content-Length", "HTTP/1.1 302 Found"), "HTTP 302"},
      {Answer("ResultCode:1", "Content-Length", "HTTP/1.1 20O OK"), "status line is garbled"},
      {Answer("ResultCode:1", "Content-Length", "HTTP/1.1"), "status line is garbled"},
      {Answer("ResultCode:1", "Content-Length", "HTTP/1.1 2000 OK"), "status line is garbled"},
  };
  for (const auto& c : cases) {
    // The fixture collects events across uploads, so the list is emptied to leave just those of
    // this case. The server is new for the same reason: its connection count starts at zero.
    FStatuses.clear();
    TLoopbackServer server(Answering(c.Answer));
    EXPECT_FALSE(WebXferUploadFile(FXfer, Url(server), FFile, {"id=kim"})) << c.Answer;
    EXPECT_NE(FXfer.LastError().find(c.Reason), std::string::npos) << c.Answer << " -> " << FXfer.LastError();
    // Both allowed tries connect, and the single retry message between them reads 1/2.
    EXPECT_EQ(server.Connections(), 2) << c.Answer;
    EXPECT_EQ(Messages(4), (std::vector<std::string>{"재시도:1/2"})) << c.Answer;
    EXPECT_EQ(FStatuses.back().Tries, 2);
  }
  const std::string log = testsupport::ReadFileBytes(FLog);
  EXPECT_NE(log.find("[Xfer] Try 1/2 : Failed (the shop refused the upload (ResultCode 0))"), std::string::npos);
}

TEST_F(UploadTest, AFileNameWithColonsIsOneFile) {
  // "x::secret.txt" names that file: no field is split off, and "secret.txt"
  // of the current folder is not sent.
  TLoopbackServer server(Answering(Answer("ResultCode:1")));
  // WebXferUploadFile takes its path as one name, unlike an entry put directly into XferFiles,
  // where "::" separates fields.
  const std::string named = (FDir / "x::secret.txt").string();
  testsupport::WriteFileBytes(named, "NAMED FILE");
  ASSERT_TRUE(WebXferUploadFile(FXfer, Url(server), named, {})) << FXfer.LastError();
  const std::string request = server.Requests().at(0);
  EXPECT_NE(request.find("filename=\"x::secret.txt\""), std::string::npos);
  EXPECT_NE(request.find("NAMED FILE"), std::string::npos);
  // No file of this name exists. The call must fail without connecting rather than fall back to
  // the part after the colons, so the count stays at 1.
  EXPECT_FALSE(WebXferUploadFile(FXfer, Url(server), (FDir / "y::design.qfd").string(), {}));
  EXPECT_EQ(server.Connections(), 1);
}

TEST_F(UploadTest, RefusalsThatATryCannotChangeEndTheTries) {
  TLoopbackServer server(Answering(Answer("ResultCode:1")));
  FXfer.Retry_Max = 3;
  // A quote would end the quoted field name in the part header. This is found before connecting
  // and would be the same on each try, so just one of the three is used.
  EXPECT_FALSE(WebXferUploadFile(FXfer, Url(server), FFile, {"bad\"name=1"}));
  EXPECT_NE(FXfer.LastError().find("form field"), std::string::npos) << FXfer.LastError();
  EXPECT_EQ(FStatuses.back().Tries, 1);
  EXPECT_TRUE(Messages(4).empty());
  EXPECT_EQ(server.Connections(), 0);

  // The shop refuses a body while it arrives (and reads no more of it): the
  // rest is not sent, the reason is the shop's, and no further try is made.
  TLoopbackServer early([](TLoopbackServer&, int fd, const std::string&) {
    // Answers at once without reading the body, then keeps the connection open for a while, so the
    // client has to notice the answer while it is still sending. The false argument hands over the
    // connection with the request unread.
    TLoopbackServer::SendAll(fd, Answer("ResultCode:0 ResultMessage:TooLarge"));
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  }, false);
  // 32 MiB is far more than socket buffers usually hold, so the client cannot finish sending
  // before the refusal arrives.
  testsupport::WriteFileBytes(FFile, std::string(32 << 20, 'q'));
  FStatuses.clear();
  EXPECT_FALSE(WebXferUploadFile(FXfer, Url(early), FFile, {}));
  EXPECT_NE(FXfer.LastError().find("refused the upload before it was sent whole (TooLarge)"), std::string::npos)
      << FXfer.LastError();
  // Three tries are still allowed here, so a single connection proves that the refusal ended them.
  EXPECT_EQ(early.Connections(), 1);
}

// HTTP header names ignore case; this checks it over a whole upload, not just in the answer
// reader.
TEST_F(UploadTest, LowerCaseContentLengthIsAccepted) {
  TLoopbackServer server(Answering(Answer("ResultCode:1", "content-length")));
  EXPECT_TRUE(WebXferUploadFile(FXfer, Url(server), FFile, {})) << FXfer.LastError();
}

TEST_F(UploadTest, SilenceEndsTheTryAfterRetryTimeOut) {
  TLoopbackServer server([](TLoopbackServer& s, int, const std::string&) { s.Wait(3000); });
  // With a single try the run lasts about one timeout, which keeps the time limit below
  // meaningful.
  FXfer.Retry_Max = 1;
  FXfer.Retry_TimeOut = 300;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WebXferUploadFile(FXfer, Url(server), FFile, {}));
  // The server stays silent for 3 seconds, so ending within 2 shows that the client's own 300 ms
  // limit ended the try and not the server closing.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_NE(FXfer.LastError().find("no answer for 300 ms"), std::string::npos) << FXfer.LastError();
}

TEST_F(UploadTest, ConnectionCutWhileSendingFails) {
  // Reads a little of the request, then closes with data unread (a reset).
  TLoopbackServer server(
      [](TLoopbackServer&, int fd, const std::string&) {
        char buf[100];
        ::recv(fd, buf, sizeof buf, 0);
      },
      false);
  // 4 MiB does not fit into the 100 bytes the server reads plus usual socket buffers, so the
  // connection breaks while sending is still under way.
  std::string big(4 << 20, 'q');
  testsupport::WriteFileBytes(FFile, big);
  FXfer.Retry_Max = 1;
  EXPECT_FALSE(WebXferUploadFile(FXfer, Url(server), FFile, {}));
  EXPECT_FALSE(Messages(5).empty());
}

TEST_F(UploadTest, RefusedConnectReportsTheSocketError) {
  FXfer.Retry_Max = 1;
  EXPECT_FALSE(WebXferUploadFile(FXfer, "127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/u",
                                 FFile, {}));
  // 10061 is the Winsock number for a refused connection, reported in place of the local errno.
  // The first message is a transfer error (전송 오류) with the socket's reason, the second a server
  // connection error (접속 오류).
  EXPECT_EQ(Messages(5), (std::vector<std::string>{"[전송 오류] Err:10061 Connection refused",
                                                   "[접속 오류] 서버 접속 오류"}));
  EXPECT_FALSE(WebXferUploadFile(FXfer, "127.0.0.1/u", FDir.Path().string() + "/missing.qfd", {}));
}

TEST_F(UploadTest, TwoUploadsInARowSendOnlyTheirOwnFile) {
  TLoopbackServer server(Answering(Answer("ResultCode:1")));
  const std::string second = (FDir / "second.qfd").string();
  testsupport::WriteFileBytes(second, "SECOND");
  ASSERT_TRUE(WebXferUploadFile(FXfer, Url(server), FFile, {}));
  // The second call reuses the object, so it must replace the file list of the first upload and
  // not add to it.
  ASSERT_TRUE(WebXferUploadFile(FXfer, Url(server), second, {}));
  const auto requests = server.Requests();
  // A fatal check, because the lines after it index the second request.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].find("filename=\"second.qfd\""), std::string::npos);
  EXPECT_EQ(requests[1].find("design.qfd"), std::string::npos);
  EXPECT_NE(requests[1].find("SECOND"), std::string::npos);
}

TEST_F(UploadTest, FieldsThatWouldBreakThePartsAreNotSent) {
  TLoopbackServer server(Answering(Answer("ResultCode:1")));
  FXfer.Retry_Max = 1;
  EXPECT_FALSE(WebXferUploadFile(FXfer, Url(server), FFile, {"bad\"name=1"}));
  // A boundary line inside a value would end its part early and let the rest of the value pass as
  // a new part header.
  EXPECT_FALSE(WebXferUploadFile(FXfer, Url(server), FFile,
                                 {std::string("v=x\r\n") + kBoundaryLine + "\r\nContent-Disposition: evil"}));
  // Holds both when nothing was sent at all and when a request went out without the injected
  // header.
  for (const auto& request : server.Requests()) EXPECT_TRUE(request.empty() || request.find("evil") == std::string::npos);
}

TEST_F(UploadTest, PostLogsWithoutThePassword) {
  TLoopbackServer server(Answering(Answer("ResultCode:0")));
  FXfer.XferLog = true;
  FXfer.XferType = xtPost;
  FXfer.Host = Url(server, "/check");
  FXfer.XferParams = {"id=kim", "pw=secret"};
  EXPECT_TRUE(FXfer.Run()) << FXfer.LastError();  // a POST takes 0 as an answer
  const std::string request = server.Requests().at(0);
  // A POST sends the fields as one body joined with an ampersand, here 6 + 1 + 9 = 16 bytes, which
  // is the Content-Length checked next.
  EXPECT_NE(request.find("\r\n\r\nid=kim&pw=secret"), std::string::npos);
  EXPECT_NE(request.find("Accept-Encoding: gzip, deflate\r\nAccept-Language: en\r\n"
                         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 16\r\n"),
            std::string::npos);
  const std::string log = testsupport::ReadFileBytes(FLog);
  EXPECT_EQ(log.find("secret"), std::string::npos);
  // The field itself is still logged with its value covered, so the log shows that a password was
  // sent without showing which.
  EXPECT_NE(log.find("pw=******"), std::string::npos);
  EXPECT_NE(log.find("[Xfer] Post : Result ResultCode:0"), std::string::npos);
}

TEST_F(UploadTest, StalledReaderGetsTheRestOfABlockInFurtherSends) {
  // A reader that pauses mid-upload until the buffers are full: sends come
  // back short and the rest of the block follows in further sends, in order.
  std::string big;
  // 2,097,152 numbered lines of 8 bytes make 16 MiB. Because each line is different, a lost,
  // repeated or swapped block would break the comparison at the end.
  for (int i = 0; i < (16 << 20) / 8; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "%07d\n", i);
    big += line;
  }
  testsupport::WriteFileBytes(FFile, big);
  TLoopbackServer server(
      [&](TLoopbackServer& s, int fd, const std::string&) {
        std::string got;
        static char buf[65536];
        bool paused = false;
        // The limit leaves room for the head and closing text around the file. The loop normally
        // ends at the closing boundary; Stopping lets the handler leave when the server shuts
        // down.
        while (got.size() < big.size() + 2000 && !s.Stopping()) {
          const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
          if (n <= 0) break;
          got.append(buf, static_cast<size_t>(n));
          // Stops reading once, after 1 MiB, so that the buffers fill up. The pause of 1500 ms is
          // shorter than the fixture's timeout of 2000 ms, so it should delay the try without
          // ending it.
          if (!paused && got.size() > (1 << 20)) {
            paused = true;
            s.Wait(1500);
          }
          const std::string end = kBoundaryLine + std::string("--\r\n");
          if (got.size() >= end.size() && got.compare(got.size() - end.size(), end.size(), end) == 0) break;
        }
        std::lock_guard<std::mutex> lock(FMutex);
        // Stored before the answer goes out, so the data is in place by the time the upload
        // returns.
        FReceived = got;
        TLoopbackServer::SendAll(fd, Answer("ResultCode:1"));
      },
      false);
  FXfer.Retry_Max = 5;
  ASSERT_TRUE(WebXferUploadFile(FXfer, Url(server), FFile, {})) << FXfer.LastError();
  std::lock_guard<std::mutex> lock(FMutex);
  EXPECT_NE(FReceived.find(big), std::string::npos);
  bool retried = false;
  // Looks for a retry message that begins with this text, which shows that a block really was
  // continued. Without it the test could pass although every send went through whole.
  for (const auto& m : Messages(4)) retried = retried || m.rfind("[전송 오류] Retry:0 Block:", 0) == 0;
  EXPECT_TRUE(retried);
}

// ---------------------------------------------------------------------------
// TLS

struct TTlsIdentity {
  // Paths of the PEM files, because both the server context and the client's CAFile take file
  // names.
  std::string CertFile, KeyFile;
};

TTlsIdentity MakeSelfSigned(const std::filesystem::path& folder) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // The start lies a minute in the past, so the certificate is already valid when the handshake
  // compares it with the clock.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name, as a self-signed certificate requires.
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  // The client connects to an IP address, and such a peer is matched against the address entries
  // of this extension.
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
  X509_add_ext(cert, san, -1);
  // X509_add_ext stores a copy, so the local extension still has to be freed here.
  X509_EXTENSION_free(san);
  // Marks the certificate as an authority, so that it can serve as the trusted root in CAFile and
  // vouch for itself.
  X509_EXTENSION* bc = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE");
  X509_add_ext(cert, bc, -1);
  X509_EXTENSION_free(bc);
  // Signing comes last because the signature covers the fields and extensions set above; a later
  // change would invalidate it.
  X509_sign(cert, key, EVP_sha256());
  TTlsIdentity id{(folder / "cert.pem").string(), (folder / "key.pem").string()};
  FILE* f = std::fopen(id.CertFile.c_str(), "wb");
  PEM_write_X509(f, cert);
  std::fclose(f);
  f = std::fopen(id.KeyFile.c_str(), "wb");
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  X509_free(cert);
  EVP_PKEY_free(key);
  return id;
}

TEST_F(UploadTest, HttpsUploadsOverTlsAndChecksTheCertificate) {
  const TTlsIdentity id = MakeSelfSigned(FDir.Path());
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  ASSERT_EQ(SSL_CTX_use_certificate_file(ctx, id.CertFile.c_str(), SSL_FILETYPE_PEM), 1);
  ASSERT_EQ(SSL_CTX_use_PrivateKey_file(ctx, id.KeyFile.c_str(), SSL_FILETYPE_PEM), 1);
  std::string received;
  std::mutex mutex;
  TLoopbackServer server(
      [&](TLoopbackServer&, int fd, const std::string&) {
        // The server passes on the connection unread, since its first bytes are the TLS handshake,
        // which SSL_accept has to see.
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        // If the client rejects the certificate and the handshake fails, nothing is read or
        // answered, and the session is freed all the same.
        if (SSL_accept(ssl) == 1) {
          std::string got;
          char buf[4096];
          // The client keeps the connection open while it waits for its answer, so the end is
          // recognised by the closing boundary. The whole text is searched each time because the
          // boundary may be split over two reads.
          while (got.find(kBoundaryLine + std::string("--\r\n")) == std::string::npos) {
            const int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
          }
          const std::string answer = Answer("ResultCode:1");
          SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
          SSL_shutdown(ssl);
          std::lock_guard<std::mutex> lock(mutex);
          received = got;
        }
        SSL_free(ssl);
      },
      false);
  FXfer.Retry_Max = 1;
  // The server's own certificate is the trusted root for this upload, so the check can succeed
  // without the system's store.
  FXfer.CAFile = id.CertFile;
  const std::string url = "https://" + Url(server, "/up");
  ASSERT_TRUE(WebXferUploadFile(FXfer, url, FFile, {"id=kim"})) << FXfer.LastError();
  {
    std::lock_guard<std::mutex> lock(mutex);
    // After decryption the bytes are the same layout as over plain HTTP, with the head built for
    // the https address.
    EXPECT_EQ(received, FXfer.MultipartHead({"id=kim"}, "design.qfd", 16, ParseXferHost(url)) + kData +
                            TWebXfer::ClosingText());
  }
  FXfer.CAFile.clear();  // the system's store does not know this certificate
  EXPECT_FALSE(WebXferUploadFile(FXfer, url, FFile, {"id=kim"}));
  // The error has to name TLS, so that a failure for some other reason does not count as a
  // rejected certificate.
  EXPECT_NE(FXfer.LastError().find("TLS"), std::string::npos) << FXfer.LastError();
  SSL_CTX_free(ctx);
}

}  // namespace
