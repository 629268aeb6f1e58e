/*
 * Sends files, form fields or a ready-made byte string over a socket as hand-written HTTP and
 * judges the result from the answer. Run walks the transfer list and, for each try, goes through
 * SendMultipart, SendPost or SendRaw; these connect, push their bytes through SendStream and
 * SendBlock, then let ReadAnswer feed TXferAnswer and AnswerAccepted judge the items. The methods
 * share the socket, the sent and total byte counts, the last error and the FFinal flag, which ends
 * the retries. Status events are fired along the way, and window messages are pumped between
 * steps, so callbacks can run in the middle of a transfer.
 */
#include "app/shop/upload_client.h"

#include "app/shop/upload_socket.h"
#include "foundation/charset.h"
#include "foundation/debug_log.h"
#include "foundation/http_connection.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace VCL_WebXfer {

namespace {

// SendStream cuts its data into blocks of this size; progress and early answers are looked at
// between blocks, so a larger block makes both coarser.
constexpr size_t kBlockSize = 32768;
constexpr int kStallMs = 1000;             // one send call waits this long for the peer
// Applies only while the blank line that ends the head has not arrived, so a peer that never ends
// its head cannot grow the buffer without limit.
constexpr size_t kMaxHead = 64 * 1024;     // answer head
constexpr int64_t kMaxBody = 1024 * 1024;  // answer body
const std::string kCRLF = "\r\n";

// The steady clock does not jump when the system time is changed, so differences between two calls
// are reliable; a single value has no calendar meaning.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Strips blanks and control characters at both ends; a text made of nothing else becomes empty.
std::string Trim(const std::string& s) {
  // The casts to unsigned char below matter: where char is signed, the bytes of a UTF-8 letter are
  // negative and would be cut off as blanks.
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

// Changes ASCII letters only and keeps the length, so a position found in the lowered copy is
// valid in the original text; MaskPassword and XferResultCode depend on that.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The result has at least one item, even for an empty text, so callers may use back() without a
// check. "a=1::b=2::f.txt" gives "a=1", "b=2" and "f.txt".
std::vector<std::string> SplitColons(const std::string& s) {
  std::vector<std::string> items;
  size_t start = 0;
  for (size_t p; (p = s.find("::", start)) != std::string::npos; start = p + 2) items.push_back(s.substr(start, p - start));
  items.push_back(s.substr(start));
  return items;
}

// The file of a transfer entry: its last "::" item.
std::string EntryFile(const std::string& entry) { return Trim(SplitColons(Trim(entry)).back()); }

// A missing or unreadable file counts as 0 bytes, the same as an empty one; SendMultipart tells
// the two apart by opening the file.
int64_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

// A double quote would end a quoted name in a part header, and a CR or LF would end the header
// line itself.
bool HasHeaderBreakers(const std::string& s) { return s.find_first_of("\"\r\n") != std::string::npos; }

}  // namespace

// ---------------------------------------------------------------------------
// Answer

namespace {

// "HTTP/" digit "." digit, a blank, three digits, then the end or a blank.
int ParseStatusLine(const std::string& line) {
  // Checks the index before reading, so a line that is too short fails the test below instead of
  // being read past its end.
  auto digit = [&](size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; };
  if (line.compare(0, 5, "HTTP/") != 0 || !digit(5) || line.size() < 12 || line[6] != '.' || !digit(7) ||
      line[8] != ' ' || !digit(9) || !digit(10) || !digit(11) || (line.size() > 12 && line[12] != ' '))
    return -1;
  // For "HTTP/1.1 200 OK" the characters at 9 to 11 give 2 * 100 + 0 * 10 + 0 = 200.
  return (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
}

}  // namespace

// A failure is final: Feed and Closed return early from then on. The buffer is kept, so Received
// still shows what came in.
TXferAnswer::TState TXferAnswer::Fail(const std::string& reason) {
  FState = asFailed;
  FReason = reason;
  return FState;
}

// Works in two stages on one growing buffer: first it waits for the whole head and takes the
// length from it, then it waits for that many body bytes. The pieces may be cut anywhere, even
// inside a line end.
TXferAnswer::TState TXferAnswer::Feed(const char* data, size_t size) {
  if (FState != asMore) return FState;
  FBuffer.append(data, size);
  // A negative length means that the head has not been parsed yet; once it is set, later calls go
  // straight to the body check.
  if (FLength < 0) {
    // Rejects a foreign protocol as soon as enough bytes are there, without waiting for a blank
    // line that may never come.
    if (FBuffer.size() > 10 && FBuffer.compare(0, 5, "HTTP/") != 0) return Fail("not an HTTP answer");
    const size_t end = FBuffer.find("\r\n\r\n");
    if (end == std::string::npos) {
      if (FBuffer.size() > kMaxHead) return Fail("answer head too long");
      return asMore;
    }
    // Repeats the test for a head so short that its blank line arrived before the size check above
    // could apply.
    if (FBuffer.compare(0, 5, "HTTP/") != 0) return Fail("not an HTTP answer");
    // A garbled status line does not fail here; the status becomes -1 and AnswerAccepted reports
    // it after the body has been read.
    FStatus = ParseStatusLine(FBuffer.substr(0, FBuffer.find("\r\n")));
    int64_t length = -1;
    // With no header lines the first line end is also the start of the blank line, so this lands
    // beyond end and the loop is skipped.
    size_t lineStart = FBuffer.find("\r\n") + 2;
    while (lineStart < end) {
      // A line end is found for each header line, because the last one is closed by the first half
      // of the blank line at end.
      const size_t lineEnd = FBuffer.find("\r\n", lineStart);
      const std::string line = FBuffer.substr(lineStart, lineEnd - lineStart);
      lineStart = lineEnd + 2;
      const size_t colon = line.find(':');
      if (colon == std::string::npos || Lower(Trim(line.substr(0, colon))) != "content-length") continue;
      const std::string value = Trim(line.substr(colon + 1));
      // Digits only, so a sign is refused; 18 digits fit in 64 bits, so stoll below cannot throw.
      if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos)
        return Fail("malformed Content-Length");
      const int64_t v = std::stoll(value);
      // A repeated header with the same value is accepted; two different values leave the end of
      // the body undecided.
      if (length >= 0 && v != length) return Fail("conflicting Content-Length headers");
      length = v;
    }
    // The length is the sole way this class finds the end of a body, so a chunked answer or one
    // ended by closing the connection is a failure.
    if (length < 0) return Fail("answer without Content-Length");
    if (length == 0) return Fail("empty answer (Content-Length: 0)");
    if (length > kMaxBody) return Fail("answer body too long");
    FLength = length;
    // Skips the four characters of the blank line.
    FBodyStart = end + 4;
  }
  // Bytes past the announced length are left out of the body but remain in Received.
  if (static_cast<int64_t>(FBuffer.size() - FBodyStart) >= FLength) {
    FBody = FBuffer.substr(FBodyStart, static_cast<size_t>(FLength));
    FState = asDone;
  }
  return FState;
}

// Matters only while more was expected; an answer that is already done stays done when the peer
// closes afterwards.
TXferAnswer::TState TXferAnswer::Closed() {
  if (FState != asMore) return FState;
  return Fail(FLength < 0 ? "connection closed before the answer head was complete"
                          : "connection closed: answer shorter than its Content-Length");
}

std::vector<std::string> SplitXferItems(const std::string& text) {
  std::vector<std::string> items;
  size_t i = 0;
  const size_t n = text.size();
  // Takes an unsigned value so that UTF-8 bytes are not seen as gaps. A zero byte is not a gap
  // either and stays in its item.
  auto isGap = [](unsigned char c) { return c >= 1 && c <= 32; };
  while (i < n) {
    while (i < n && isGap(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= n) break;
    std::string item;
    // Only a quote at the start of a word opens a quoted item; one further inside is an ordinary
    // character. The text "say ""hi"" now" in quotes becomes the single item say "hi" now.
    if (text[i] == '"') {
      ++i;
      // Without a closing quote the item runs to the end of the text.
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < n && !isGap(static_cast<unsigned char>(text[i]))) item += text[i++];
    }
    // An empty pair of quotes yields no item.
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

std::string XferResultMessage(const std::vector<std::string>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (Lower(items[i]).rfind("resultmessage:", 0) != 0) continue;
    // 14 is the length of "resultmessage:"; the original item is cut, not the lowered one, so the
    // message keeps its case.
    std::string text = items[i].substr(14);
    // An unquoted message was split at its blanks, so the words are joined again up to the item
    // with the code: "ResultMessage:Login", "failed", "ResultCode:0" gives "Login failed".
    for (size_t k = i + 1; k < items.size() && Lower(items[k]).find("resultcode:") == std::string::npos; ++k)
      text += (text.empty() ? "" : " ") + items[k];
    return text;
  }
  return {};
}

int XferResultCode(const std::vector<std::string>& items) {
  for (const auto& item : items) {
    const std::string lower = Lower(item);
    const size_t at = lower.find("resultcode:");
    if (at == std::string::npos) continue;
    // Removes the 11 characters of the label and keeps what stood on both sides of it.
    std::string rest = item.substr(0, at) + item.substr(at + 11);
    rest = Trim(rest);
    // A quoted item can hold both labels. "ResultCode:1 ResultMessage:ok" has become "1
    // ResultMessage:ok" here, and the cut at the first blank leaves "1".
    if (Lower(rest).find("resultmessage:") != std::string::npos) rest = rest.substr(0, rest.find(' '));
    if (rest.empty()) return 0;
    long long value = 0;
    if (rest[0] == '$') {
      const std::string hex = rest.substr(1);
      // Eight hex digits are the most that fit in 32 bits.
      if (hex.empty() || hex.size() > 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return 0;
      value = std::stoll(hex, nullptr, 16);
      // The 32 bits are read as a signed number, so "$10" is 16 and "$FFFFFFFF" is -1.
      return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(value)));
    }
    const size_t digitsFrom = (rest[0] == '-' || rest[0] == '+') ? 1 : 0;
    const std::string digits = rest.substr(digitsFrom);
    // Ten digits can still exceed 32 bits, so the range is tested after the conversion: 3000000000
    // passes here and gives 0 below.
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
      return 0;
    value = std::stoll(digits);
    if (rest[0] == '-') value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int>(value);
  }
  return -1;
}

// "h:8080/up.asp" gives host "h", port 8080 and path "/up.asp". The path keeps its leading slash;
// when there is none it stays empty, and the request builders write "/" instead.
TXferHost ParseXferHost(const std::string& hostText) {
  TXferHost h;
  std::string s = Trim(hostText);
  const std::string lower = Lower(s);
  if (lower.compare(0, 7, "http://") == 0) {
    s = s.substr(7);
  } else if (lower.compare(0, 8, "https://") == 0) {
    s = s.substr(8);
    h.Tls = true;
  }
  std::string hostPart = s;
  const size_t slash = s.find('/');
  if (slash != std::string::npos) {
    hostPart = s.substr(0, slash);
    h.Path = Trim(s.substr(slash));
  }
  // Set before the port text is looked at, so an empty, non-numeric or overlong port leaves the
  // default in place.
  h.Port = h.Tls ? 443 : 80;
  const size_t colon = hostPart.find(':');
  if (colon != std::string::npos) {
    h.Host = Trim(hostPart.substr(0, colon));
    const std::string port = Trim(hostPart.substr(colon + 1));
    if (!port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos)
      h.Port = std::stoi(port);
  } else {
    h.Host = Trim(hostPart);
  }
  return h;
}

// The asterisks replace the value one for one, so the length does not change: "id=a&pw=abc&x=1"
// becomes "id=a&pw=***&x=1".
std::string MaskPassword(const std::string& text) {
  std::string out = text;
  const std::string lower = Lower(text);
  for (size_t p = lower.find("pw="); p != std::string::npos; p = lower.find("pw=", p + 3)) {
    // A letter, digit or underscore in front means that "pw" is only the tail of a longer field
    // name, which is left readable.
    if (p > 0 && (std::isalnum(static_cast<unsigned char>(lower[p - 1])) || lower[p - 1] == '_')) continue;
    size_t end = p + 3;
    while (end < out.size() && out[end] != '&' && out[end] != '\r' && out[end] != '\n') ++end;
    for (size_t k = p + 3; k < end; ++k) out[k] = '*';
  }
  return out;
}

// ---------------------------------------------------------------------------
// TWebXfer

TWebXfer::TWebXfer() = default;

std::string TWebXfer::Encode(const std::string& text) const {
  // Program strings are UTF-8 already; without the UTF-8 setting the peer
  // gets the single-byte code page.
  return XferEncoding == xcUTF8 ? text : Utf8ToCp949(text);
}

void TWebXfer::Log(const std::string& text) const { DebugLog(text); }

// Keeps the window alive during a pause. Each round sleeps at least 1 ms, so the real pause can be
// clearly longer than ms.
void TWebXfer::Wait(int ms) {
  for (int i = 0; i <= ms; ++i) {
    HttpProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Refreshes all figures from FSent, FTotal and FStart first, so Status() is current even when no
// event goes out.
void TWebXfer::Fire(uint8_t kind, const std::string& message) {
  const int previous = FStatus.Percent;
  const double seconds = (NowMs() - FStart) / 1000.0;
  // At least 1, because the speed below is divided by it.
  FStatus.Elapsed = std::max(1, static_cast<int>(std::nearbyint(seconds)));
  FStatus.Speed = static_cast<int>(std::nearbyint(FSent / 1024.0 / FStatus.Elapsed));
  // The total covers only the payload while FSent also counts heads and closing texts, so the
  // share can pass 100 and is clamped. Form posts and raw sends have a total of 0 and stay at 0
  // percent.
  FStatus.Percent = FTotal == 0 ? 0
                                : std::clamp(static_cast<int>(std::nearbyint(FSent * 100.0 / FTotal)), 0, 100);
  // Below 2 percent an estimate would swing widely, so a fixed 30 seconds is shown. Later the time
  // is scaled up: 10 s for 20 of 100 bytes gives 10 * 100 / 20 - 10 = 40 s.
  if (FSent <= 0 || FStatus.Percent < 2)
    FStatus.Remaining = 30;
  else
    FStatus.Remaining = std::max(
        0, static_cast<int>(std::nearbyint(double(FStatus.Elapsed) * FTotal / FSent - FStatus.Elapsed)));
  if (!OnStatus) return;
  // Progress is reported only when the whole percent changes, which spares the receiver an event
  // for each block of a large file.
  if (kind == 2 && FStatus.Percent == previous) return;
  FStatus.Kind = kind;
  FStatus.Message = message;
  if (XferStatusEvent) OnStatus(FStatus);
}

std::string TWebXfer::MultipartHead(const std::vector<std::string>& params, const std::string& fileName,
                                    int64_t size, const TXferHost& host) const {
  const std::string b = kBoundaryLine;
  std::string parts;
  for (const auto& line : params) {
    // Cut at the first "=", so the value may contain more of them: "note=a=b" is the field "note"
    // with the value "a=b". A line without "=" is dropped.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    parts += b + kCRLF + "Content-Disposition: form-data; name=\"" + Trim(line.substr(0, eq)) + "\"" + kCRLF +
             kCRLF + Encode(Trim(line.substr(eq + 1))) + kCRLF;
  }
  std::string fileHead;
  if (!Trim(fileName).empty())
    fileHead = b + kCRLF + "Content-Disposition: form-data; name=\"" + Param_File + "\"; filename=\"" +
               Encode(fileName) + "\"" + kCRLF + "Content-Type: text/plain" + kCRLF + kCRLF;
  // Counts bytes after encoding, together with the file data and the closing text that
  // SendMultipart sends later. Any change to those texts must go through here, or the peer waits
  // for bytes that never come or stops early.
  const int64_t length = static_cast<int64_t>(parts.size() + fileHead.size()) + size +
                         static_cast<int64_t>(ClosingText().size());
  std::string head;
  head += "POST " + (host.Path.empty() ? std::string("/") : host.Path) + " HTTP/1.1" + kCRLF;
  head += "Accept-Encoding:       deflate" + kCRLF;
  head += "Accept-Language: en" + kCRLF;
  head += "Content-Length: " + std::to_string(length) + kCRLF;
  head += "User-Agent: " + Agent + kCRLF;
  // The boundary here has two dashes fewer than kBoundaryLine, since the multipart format puts
  // "--" before it on each delimiter line. Change both together.
  head += "Content-Type: multipart/form-data; boundary=----FormBoundaryAAB3agAAcowAAFUQ" + kCRLF;
  head += "Accept: */*" + kCRLF;
  head += "Connection: keep-alive" + kCRLF;
  head += "Cache-Control: no-cache" + kCRLF;
  head += "Host: " + host.Host + ":" + std::to_string(host.Port) + kCRLF;
  head += kCRLF;
  return head + parts + fileHead;
}

// The leading line break ends the file data. A last "submit" field follows, and the delimiter with
// "--" behind it ends the whole form.
std::string TWebXfer::ClosingText() {
  const std::string b = kBoundaryLine;
  return kCRLF + b + kCRLF + "Content-Disposition: form-data; name=\"submit\"" + kCRLF + kCRLF + "Submit" +
         kCRLF + b + "--" + kCRLF;
}

std::string TWebXfer::PostRequest(const std::vector<std::string>& params, const TXferHost& host) const {
  std::string body;
  for (const auto& line : params) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (!body.empty()) body += "&";
    body += Trim(line.substr(0, eq)) + "=" + Encode(Trim(line.substr(eq + 1)));
  }
  std::string head;
  head += "POST " + (host.Path.empty() ? std::string("/") : host.Path) + " HTTP/1.1" + kCRLF;
  head += "Accept-Encoding: gzip, deflate" + kCRLF;
  head += "Accept-Language: en" + kCRLF;
  head += "Content-Type: application/x-www-form-urlencoded" + kCRLF;
  // The body is built first because its encoded length has to stand in the head.
  head += "Content-Length: " + std::to_string(body.size()) + kCRLF;
  head += "User-Agent: " + Agent + kCRLF;
  head += "Accept: */*" + kCRLF;
  head += "Connection: keep-alive" + kCRLF;
  head += "Cache-Control: no-cache" + kCRLF;
  head += "Host: " + host.Host + ":" + std::to_string(host.Port) + kCRLF;
  head += kCRLF;
  return head + body;
}

// Starts each try on a fresh socket. FSocket is set even when this returns false, so callers can
// call Close on it in either case.
bool TWebXfer::Connect(const TXferHost& host, const char* failText) {
  delete FSocket;
  FSocket = new TUploadSocket;
  FSocket->Pump = [] { HttpProcessMessages(); };
  HttpProcessMessages();
  if (host.Host.empty()) {
    FLastError = "no upload host";
    Fire(5, failText);
    return false;
  }
  if (FSocket->Open(host.Host, host.Port, host.Tls, Retry_TimeOut, CAFile)) return true;
  const int code = FSocket->LastError();
  Fire(5, "[전송 오류] Err:" + std::to_string(code) + " " + WinSockErrorText(code));
  Fire(5, failText);
  FLastError = "connect to " + host.Host + ":" + std::to_string(host.Port) + " failed: " + WinSockErrorText(code);
  // The detail is added only when it says more than the host name that is already in the message.
  if (!FSocket->LastErrorDetail().empty() && FSocket->LastErrorDetail() != host.Host)
    FLastError += " (" + FSocket->LastErrorDetail() + ")";
  return false;
}

bool TWebXfer::SendBlock(const char* data, size_t size) {
  // Turns a failed send into 0 bytes, so the loop below counts an error as a round without
  // progress.
  auto sendOnce = [&](const char* from, size_t count) -> long {
    const long r = FSocket->Send(from, count, kStallMs);
    if (r < 0) {
      const int code = FSocket->LastError();
      Fire(5, "[전송 오류] Err:" + std::to_string(code) + " " + WinSockErrorText(code));
      return 0;
    }
    return r;
  };
  // A negative result is an error; a count below size means that the peer took only part of the
  // block within the wait.
  long sent = FSocket->Send(data, size, kStallMs);
  if (sent < 0) {
    const int code = FSocket->LastError();
    Fire(5, "[전송 오류] Err:" + std::to_string(code) + " " + WinSockErrorText(code));
    Fire(4, "[전송 오류] 재전송");
    if (XferLog) Log("[Xfer] Stream Send Error , Wait 500[ms]");
    Wait(500);
    sent = sendOnce(data, size);
  }
  size_t done = static_cast<size_t>(sent);
  size_t asked = size;
  // Allows Retry_Max + 1 rounds for the rest of a block, 6 with the default of 5. If 20000 of
  // 32768 bytes were taken, the next round asks for the remaining 12768.
  for (int k = 0; done < size && k < Retry_Max + 1; ++k) {
    const std::string numbers = std::to_string(k) + " Block:" + std::to_string(sent) + "/" + std::to_string(asked);
    // A peer that stopped reading may have answered already.
    if (EarlyAnswer()) return false;
    Fire(4, "[전송 오류] Retry:" + numbers);
    if (XferLog) Log("[Xfer] Stream (Send < Read) , Wait 100[ms]Retry:" + numbers);
    Wait(100);
    asked = size - done;
    sent = sendOnce(data + done, asked);
    done += static_cast<size_t>(sent);
  }
  if (done < size) {
    Fire(5, "[전송 오류]");
    if (XferLog) Log("[Xfer] Stream (Send < Read) , Max Retry , Error");
    FLastError = "the connection took no more data (" + WinSockErrorText(FSocket->LastError()) + ")";
    return false;
  }
  return true;
}

// Run adds up file sizes through this, so it has to pick the same file from an entry as
// SendMultipart does.
std::string TWebXfer::EntryFileOf(const std::string& entry) const {
  return XferSplitEntries ? EntryFile(entry) : entry;
}

// Bytes that arrive while the request is still being sent are the shop's
// early answer (a refusal, such as a body over its limit): the rest is not sent.
bool TWebXfer::EarlyAnswer() {
  char probe[4096];
  // A wait of 0 only peeks; with nothing there, or on a closed or broken connection, sending goes
  // on and meets the error itself.
  long r = FSocket->Receive(probe, sizeof probe, 0);
  if (r <= 0) return false;
  TXferAnswer answer;
  TXferAnswer::TState state = answer.Feed(probe, static_cast<size_t>(r));
  // Gives the rest of the refusal up to 40 waits of 50 ms, about 2 seconds; after that, whatever
  // has arrived is used.
  for (int i = 0; state == TXferAnswer::asMore && i < 40; ++i) {
    r = FSocket->Receive(probe, sizeof probe, 50);
    if (r > 0) state = answer.Feed(probe, static_cast<size_t>(r));
    else if (r == 0) state = answer.Closed();
    else if (r == -1) break;
  }
  FResults = SplitXferItems(state == TXferAnswer::asDone ? answer.Body() : answer.Received());
  std::string message;
  for (const auto& item : FResults)
    if (Lower(item).rfind("resultmessage:", 0) == 0) message = item.substr(14);
  FLastError = "the shop refused the upload before it was sent whole" + (message.empty() ? "" : " (" + message + ")");
  // Another try would send the same request, so Run stops here.
  FFinal = true;
  Fire(5, "[전송 오류] " + FLastError);
  return true;
}

// On failure FSent goes back to its value at the start, so a repeated try does not count the same
// bytes twice. An empty input succeeds without sending anything.
bool TWebXfer::SendStream(const char* data, size_t size, bool fromFile, const std::string& path) {
  const int64_t start = FSent;
  if (XferLog) Log("[Xfer] Stream Size : " + std::to_string(size));
  std::ifstream file;
  if (fromFile) file.open(path, std::ios::binary);
  std::vector<char> block(kBlockSize);
  size_t pos = 0;
  for (;;) {
    size_t n = 0;
    if (fromFile) {
      // Never reads beyond the announced size, so a file that grew meanwhile is sent up to its old
      // length. A size of 70000 goes out as 32768, 32768 and 4464 bytes.
      const size_t want = std::min(kBlockSize, size - pos);
      if (want > 0) file.read(block.data(), static_cast<std::streamsize>(want));
      n = want > 0 ? static_cast<size_t>(file.gcount()) : 0;
      if (n < want) {
        // The file got shorter than the length already announced.
        FLastError = "the file changed while it was sent";
        FSent = start;
        return false;
      }
    } else {
      n = std::min(kBlockSize, size - pos);
      if (n > 0) std::copy(data + pos, data + pos + n, block.begin());
    }
    if (n == 0) return true;
    if (!SendBlock(block.data(), n)) {
      FSent = start;
      return false;
    }
    pos += n;
    FSent += static_cast<int64_t>(n);
    Fire(2, "");
    HttpProcessMessages();
    // Only asked while file data is left. After the last block an answer is the expected one, and
    // its bytes must stay in the socket for ReadAnswer.
    if (fromFile && pos < size && EarlyAnswer()) {
      FSent = start;
      return false;
    }
  }
}

// Works on what ReadAnswer stored, so it must run after it. The HTTP status is judged before the
// code, so an error page is reported as such even if its body holds no items.
bool TWebXfer::AnswerAccepted(bool exact) {
  const int code = XferResultCode(FResults);
  const std::string message = XferResultMessage(FResults);
  const std::string why = message.empty() ? std::string() : " (" + message + ")";
  if (FAnswerStatus != 200) {
    FLastError = (FAnswerStatus < 0 ? std::string("the answer's status line is garbled")
                                    : "the shop answered HTTP " + std::to_string(FAnswerStatus)) + why;
    return false;
  }
  if (code < 0) {
    FLastError = "the answer holds no ResultCode" + why;
    return false;
  }
  // A multipart upload needs exactly 1, so a code of 0 is a refusal there; form posts and raw
  // sends accept 0 as well.
  if (exact ? code != 1 : code < 0) {
    FLastError = "the shop refused the upload (ResultCode " + std::to_string(code) + ")" + why;
    return false;
  }
  return true;
}

bool TWebXfer::ReadAnswer() {
  // Cleared first, so that a try without an answer does not show the items of an earlier one.
  FResults.clear();
  FAnswerStatus = -1;
  TXferAnswer answer;
  int64_t lastArrival = NowMs();
  std::vector<char> buffer(65536);
  for (;;) {
    // The limit runs from the last arrival, not from the start, so a slow answer may take longer
    // in total as long as bytes keep coming.
    const int left = static_cast<int>(std::max<int64_t>(0, Retry_TimeOut - (NowMs() - lastArrival)));
    const long r = FSocket->Receive(buffer.data(), buffer.size(), left);
    TXferAnswer::TState state = TXferAnswer::asMore;
    if (r > 0) {
      lastArrival = NowMs();
      state = answer.Feed(buffer.data(), static_cast<size_t>(r));
    } else if (r == 0) {
      state = answer.Closed();
    } else if (r == -1) {
      const int code = FSocket->LastError();
      Fire(5, "[전송 오류] Err:" + std::to_string(code) + " " + WinSockErrorText(code));
      FLastError = "reading the answer failed: " + WinSockErrorText(code);
      return false;
    } else {
      if (XferLog) Log("[Xfer] Read : Fail (TimeOut)");
      FLastError = "no answer for " + std::to_string(Retry_TimeOut) + " ms";
      return false;
    }
    if (state == TXferAnswer::asMore) {
      HttpProcessMessages();
      continue;
    }
    // A failed answer is split too, from the raw bytes with its head, so the caller can still
    // report what the peer said.
    const std::string& text = state == TXferAnswer::asDone ? answer.Body() : answer.Received();
    FResults = SplitXferItems(text);
    FAnswerStatus = answer.Status();
    // Requests went out in the single-byte code page with this setting, so the answer is taken to
    // be in it and turned into UTF-8.
    if (XferEncoding == xcNone)
      for (auto& item : FResults) item = Cp949ToUtf8(item);
    if (state == TXferAnswer::asFailed) {
      FLastError = answer.Reason();
      return false;
    }
    if (XferLog) {
      std::string items;
      for (const auto& item : FResults) items += " " + item;
      Log("[Xfer] Read Completed" + items);
    }
    return true;
  }
}

bool TWebXfer::SendMultipart(const std::string& rawEntry) {
  const int64_t before = FSent;
  int64_t textsSent = 0;
  std::string entry = Trim(rawEntry);
  std::vector<std::string> params = XferParams;
  if (XferSplitEntries && entry.find("::") != std::string::npos) {
    const std::vector<std::string> items = SplitColons(entry);
    // The fields of an entry are added behind the common ones, for this entry only:
    // "a=1::b=2::f.txt" appends "a=1" and "b=2" and leaves "f.txt" as the file.
    for (size_t i = 0; i + 1 < items.size(); ++i) params.push_back(items[i]);
    entry = Trim(items.back());
  }
  const int64_t size = XferType == xtFiles ? FileSize(entry) : static_cast<int64_t>(XferStream.size());
  const TXferHost host = ParseXferHost(Host);
  bool ok = false;
  // The part names the file only: its folders would tell the customer's user name and layout.
  std::string fileName = XferType == xtFiles ? std::filesystem::path(entry).filename().string() : entry;
  // Both callbacks may change their argument, so they run before the check below and before the
  // length is computed.
  if (OnHeader) OnHeader(fileName);
  if (OnParams) OnParams(params);
  // Quotes and line breaks in a name, or the delimiter inside a value,
  // would change the parts the shop reads: such a request is not sent,
  // and no connection is made for it.
  std::string bad;
  if (HasHeaderBreakers(fileName) || HasHeaderBreakers(Param_File)) bad = "file name";
  for (const auto& line : params) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (HasHeaderBreakers(Trim(line.substr(0, eq))) || line.find(kBoundaryLine) != std::string::npos)
      bad = "form field " + Trim(line.substr(0, eq));
  }
  if (!bad.empty()) {
    FFinal = true;
    FLastError = "the " + bad + " cannot be sent in a form part";
    Fire(5, "[전송 오류] " + FLastError);
    return false;
  }
  if (Connect(host, "[접속 오류] 서버 접속 오류")) {
    // The size announced here was taken before connecting; SendStream fails if the file then
    // delivers less.
    const std::string head = MultipartHead(params, fileName, size, host);
    const std::string closing = ClosingText();
    if (SendStream(head.data(), head.size(), false, {})) {
      textsSent += static_cast<int64_t>(head.size());
      bool dataSent = false;
      if (XferType == xtFiles) {
        // A missing file has size 0, and SendStream accepts size 0 as done, so without this test
        // it would go out as an empty file.
        std::ifstream probe(entry, std::ios::binary);
        if (!probe) {
          FFinal = true;
          FLastError = "the file cannot be opened: " + entry;
          Fire(5, "[파일 오류] 열기 오류");
        } else {
          probe.close();
          dataSent = SendStream(nullptr, static_cast<size_t>(size), true, entry);
        }
      } else {
        dataSent = SendStream(XferStream.data(), XferStream.size(), false, {});
      }
      if (dataSent) {
        for (int i = 0; i < 3; ++i) {
          HttpProcessMessages();
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (SendStream(closing.data(), closing.size(), false, {})) {
          textsSent += static_cast<int64_t>(closing.size());
          // Without the check, success means only that all bytes were handed to the connection.
          if (XferCheck) {
            for (int i = 0; i < 3; ++i) {
              HttpProcessMessages();
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ok = ReadAnswer() && AnswerAccepted(true);
            std::string joined;
            for (size_t i = 0; i < FResults.size(); ++i) joined += (i ? "\n" : "") + FResults[i];
            // The items go out as an event of kind 5 whether the answer accepted the upload or
            // not; kind 5 alone is therefore no sign of failure.
            Fire(5, joined);
          } else {
            ok = true;
          }
        }
      }
    }
  }
  // Covers the case where the file went out whole but the answer refused it: its bytes leave the
  // count before the next try, while the texts stay counted.
  if (!ok) FSent = before + textsSent;
  FSocket->Close();
  return ok;
}

bool TWebXfer::SendPost() {
  const TXferHost host = ParseXferHost(Host);
  if (!Connect(host, "서버 접속 실패")) {
    FSocket->Close();
    return false;
  }
  std::vector<std::string> params = XferParams;
  if (OnParams) OnParams(params);
  const std::string request = PostRequest(params, host);
  // Only the log line is masked; the request itself is sent as built.
  if (XferLog) Log("[Xfer] Post : " + MaskPassword(request));
  if (!SendStream(request.data(), request.size(), false, {})) {
    if (XferLog) Log("[Xfer] Post : Error");
    FSocket->Close();
    return false;
  }
  Log("[Xfer] Post : OK, Before Check");
  bool ok = true;
  if (XferCheck) {
    ok = ReadAnswer() && AnswerAccepted(false);
    std::string items;
    for (const auto& item : FResults) items += " " + item;
    Log(FResults.empty() ? std::string("[Xfer] Post : Result : Null") : "[Xfer] Post : Result" + items);
  }
  FSocket->Close();
  return ok;
}

// Adds no head of its own, so XferStream must already hold everything the peer expects, request
// lines included.
bool TWebXfer::SendRaw() {
  const TXferHost host = ParseXferHost(Host);
  if (!Connect(host, "서버 접속 실패")) {
    FSocket->Close();
    return false;
  }
  if (XferLog) Log("[Xfer] Raw : ");
  bool ok = SendStream(XferStream.data(), XferStream.size(), false, {});
  if (ok && XferCheck) ok = ReadAnswer() && AnswerAccepted(false);
  FSocket->Close();
  return ok;
}

bool TWebXfer::Run() {
  // Messages are pumped during a transfer, so a click can call Run again from inside itself; a
  // second run would replace the socket in use.
  if (FRunning) {
    FLastError = "an upload is already running";
    return false;
  }
  FRunning = true;
  // The destructor runs on each return below, so the socket is freed and the running flag cleared
  // however the transfer ends.
  struct TEnd {
    TWebXfer& X;
    ~TEnd() {
      delete X.FSocket;
      X.FSocket = nullptr;
      X.FRunning = false;
    }
  } end{*this};

  HttpProcessMessages();
  FStart = NowMs();
  FSent = 0;
  FTotal = 0;
  FStatus = TXferStatus{};
  FLastError.clear();

  // A copy, so a callback that changes XferFiles during the transfer does not disturb the loop.
  std::vector<std::string> list = XferFiles;
  switch (XferType) {
    case xtFiles:
      for (const auto& entry : list) FTotal += FileSize(EntryFileOf(entry));
      break;
    case xtStream:
      FTotal = static_cast<int64_t>(XferStream.size());
      // A stream is one transfer: the first entry serves as its name, or "Stream" when the list is
      // empty, and further entries are ignored.
      list = list.empty() ? std::vector<std::string>{"Stream"} : std::vector<std::string>{list.front()};
      break;
    case xtPost: list = {"Post"}; break;
    case xtRaw: list = {"Raw"}; break;
  }
  // Only a file transfer can arrive here with an empty list; having nothing to send counts as
  // success.
  if (list.empty()) return true;

  // At least one try is made, even when Retry_Max is 0 or negative.
  const int tries = std::max(1, Retry_Max);
  const char* kind = XferType == xtPost ? "Post" : XferType == xtRaw ? "Raw" : "Files,Stream";
  for (size_t i = 0; i < list.size(); ++i) {
    bool sent = false;
    for (int t = 1; t <= tries && !sent; ++t) {
      FStatus.FileName = XferType == xtPost ? "Post" : XferType == xtRaw ? "Raw" : list[i];
      FStatus.Tries = t;
      // Cleared for each try, so the text left after Run belongs to the last try and is empty
      // after a success.
      FLastError.clear();
      FFinal = false;
      Fire(1, "전송 시작");
      if (XferLog)
        Log(std::string("[Xfer] ") + kind + " Start (Cnt:" + std::to_string(i) + "/" +
            std::to_string(list.size() - 1) + ")");
      switch (XferType) {
        case xtFiles:
        case xtStream: sent = SendMultipart(list[i]); break;
        case xtPost: sent = SendPost(); break;
        case xtRaw: sent = SendRaw(); break;
      }
      const std::string tryText = "[Xfer] Try " + std::to_string(t) + "/" + std::to_string(tries);
      if (sent) {
        Log(tryText + " : OK");
        Fire(3, "전송 완료");
        if (XferLog) Log("[Xfer] Completed");
        break;
      }
      Log(tryText + " : Failed (" + (FLastError.empty() ? std::string("not sent") : FLastError) + ")");
      HttpProcessMessages();
      if (FFinal) break;
      if (t < tries) {
        const std::string count = std::to_string(t) + "/" + std::to_string(tries);
        Fire(4, "재시도:" + count);
        if (XferLog) Log("[Xfer] Retry : " + count);
      }
    }
    // The first entry that fails ends the run; entries before it have been sent already and are
    // not taken back.
    if (!sent) return false;
  }
  return true;
}

// The settings made here stay in xfer after the call, so a later Run on the same object uses them
// unless they are set again.
bool WebXferUploadFile(TWebXfer& xfer, const std::string& hostURL, const std::string& fileName,
                       const std::vector<std::string>& params) {
  std::error_code ec;
  // Returns before xfer is touched, so LastError does not explain this failure. Folders are
  // refused as well.
  if (!std::filesystem::is_regular_file(fileName, ec)) return false;
  xfer.Host = hostURL;
  xfer.XferType = xtFiles;
  xfer.XferCheck = true;
  xfer.XferParams = params;
  xfer.XferFiles = {fileName};
  xfer.XferSplitEntries = false;
  return xfer.Run();
}

}  // namespace VCL_WebXfer
