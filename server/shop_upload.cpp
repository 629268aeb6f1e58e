/*
 * Runs a small HTTP endpoint on the loopback address that takes multipart uploads, checks their
 * layout byte by byte, stores the file part and logs the outcome; a switchable mode alters the
 * answer or the reading pace. Start opens the socket and a thread for AcceptLoop, which hands
 * accepted connections to detached threads running Serve. Serve spools the body to a temporary
 * file, maps it for CheckUploadBody, renames the stored file into place and then answers. The
 * threads share the mode and the serial number under FLock. Stop must end the accepting before it
 * waits for the connections still active.
 */
#include "server/shop_upload.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

// Serve accepts only this boundary. Inside the body a delimiter is this text with two more dashes
// in front.
const char* const UploadBoundary = "----FormBoundaryAAB3agAAcowAAFUQ";

namespace {

// An unknown word returns false and leaves mode as it was. A new mode needs an entry here and a
// case in WordOfMode.
bool UploadWord(const std::string& word, TUploadMode& mode) {
  static const struct { const char* word; TUploadMode mode; } words[] = {
      {"ok", umOk}, {"fail", umFail}, {"lowercase", umLowerCase}, {"nolength", umNoLength},
      {"blankcode", umBlankCode}, {"slow", umSlow}, {"cut", umCut}, {"partial", umPartial}};
  for (const auto& w : words)
    if (word == w.word) {
      mode = w.mode;
      return true;
    }
  return false;
}

const char* WordOfMode(TUploadMode mode) {
  switch (mode) {
    case umOk: return "ok";
    case umFail: return "fail";
    case umLowerCase: return "lowercase";
    case umNoLength: return "nolength";
    case umBlankCode: return "blankcode";
    case umSlow: return "slow";
    case umCut: return "cut";
    case umPartial: return "partial";
  }
  return "ok";
}

// Value of a header line (name compared ignoring case), trimmed.
bool HeaderValue(const std::string& head, const char* name, std::string& value, bool* exactCase = nullptr) {
  const size_t n = std::strlen(name);
  // Starting at the first line break skips the request line, so that it is not taken for a header.
  size_t pos = head.find("\r\n");
  while (pos != std::string::npos && pos + 2 < head.size()) {
    const size_t start = pos + 2;
    const size_t end = head.find("\r\n", start);
    const std::string line = head.substr(start, (end == std::string::npos ? head.size() : end) - start);
    // The colon must stand right after the name, so a longer header name with the same beginning
    // does not match. The first matching line wins.
    if (line.size() > n && line[n] == ':' && strncasecmp(line.c_str(), name, n) == 0) {
      value = line.substr(n + 1);
      const size_t a = value.find_first_not_of(" \t");
      // For "  42 " the first kept position is 2 and the last is 3, which gives length 2 and "42";
      // a value of blanks only becomes empty.
      value = a == std::string::npos ? std::string() : value.substr(a, value.find_last_not_of(" \t") - a + 1);
      if (exactCase) *exactCase = line.compare(0, n, name) == 0;
      return true;
    }
    pos = end;
  }
  return false;
}

std::string QuotedParam(const std::string& header, const std::string& key) {
  const std::string marker = key + "=\"";
  size_t pos = 0;
  while ((pos = header.find(marker, pos)) != std::string::npos) {
    // Searching for name also hits the tail of filename="a.txt"; there the character before the
    // match is "e", so the search goes on.
    if (pos == 0 || header[pos - 1] == ' ' || header[pos - 1] == ';') {
      const size_t end = header.find('"', pos + marker.size());
      if (end == std::string::npos) return std::string();
      return header.substr(pos + marker.size(), end - pos - marker.size());
    }
    pos += marker.size();
  }
  return std::string();
}

// One safe file name for a client-supplied name: its last path part, with
// only letters, digits, ".", "-" and "_" kept.
std::string SafeName(const std::string& name) {
  // Both kinds of slash count, so "C:\pics\my cat.png" becomes "my_cat.png".
  const size_t cut = name.find_last_of("/\\");
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  std::string out;
  for (unsigned char c : base) out.push_back(std::isalnum(c) || c == '.' || c == '-' || c == '_' ? static_cast<char>(c) : '_');
  while (!out.empty() && out[0] == '.') out.erase(0, 1);
  // A name made only of dots is empty by now and gets the fixed name.
  return out.empty() ? std::string("upload.bin") : out;
}

bool SendAll(int socket, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that would
    // end the process. send may take only part of the data, hence the loop.
    const ssize_t n = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

using TClock = std::chrono::steady_clock;

// rdClosed stands for the client's end of stream as well as for a socket error.
enum TRead { rdBytes, rdClosed, rdLate, rdStopped };

// Reads into buffer what arrives before deadline; waits in short steps so
// that a stopping server is noticed.
TRead ReadSome(int socket, std::string& buffer, size_t maxBytes, TClock::time_point deadline,
               const std::atomic<bool>& stop) {
  for (;;) {
    if (stop) return rdStopped;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    if (left <= 0) return rdLate;
    pollfd p{socket, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 200)));
    if (ready < 0 && errno != EINTR) return rdClosed;
    // A timeout or an interrupted wait goes round again, which checks the stop flag and the
    // deadline anew.
    if (ready <= 0) continue;
    char block[32768];
    const ssize_t n = ::recv(socket, block, std::min(sizeof block, maxBytes), 0);
    if (n <= 0) return rdClosed;
    buffer.append(block, static_cast<size_t>(n));
    return rdBytes;
  }
}

// A short answer without a result, sent as far as the socket takes it at once.
void Refuse(int socket, const char* status) {
  // AcceptLoop calls this on its own thread, where a send that waits would hold up new
  // connections; hence MSG_DONTWAIT.
  const std::string answer =
      std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  (void)::send(socket, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

bool UploadModeOf(const std::string& word, TUploadMode& mode) { return UploadWord(word, mode); }

// Accepts field parts, then at most one file part, then the submit part and the closing boundary.
// An empty Problem means the layout held. A missing file part is no problem here; Serve tests for
// it. FileOffset and FileSize point into body, so the file's bytes need no copy.
TUploadCheck CheckUploadBody(std::string_view body, const std::string& boundary) {
  TUploadCheck check;
  const std::string delimiter = "--" + boundary;
  if (body.compare(0, delimiter.size(), delimiter) != 0) {
    check.Problem = "body does not start with the boundary";
    return check;
  }
  size_t pos = delimiter.size();
  bool sawSubmit = false;
  for (;;) {
    // At the top of the loop pos stands just past a delimiter. It may equal body.size() when the
    // body breaks off there; compare then sees an empty piece and the line break test below
    // reports it.
    if (body.compare(pos, 2, "--") == 0) {
      // The closing "--" and its line break must be the last four bytes of the body.
      if (body.size() != pos + 4 || body.compare(pos + 2, 2, "\r\n") != 0) check.Problem = "bytes after the closing boundary";
      else if (!sawSubmit) check.Problem = "no submit part before the closing boundary";
      return check;
    }
    if (sawSubmit) {
      check.Problem = "a part after the submit part";
      return check;
    }
    if (body.compare(pos, 2, "\r\n") != 0) {
      check.Problem = "no line break after a boundary";
      return check;
    }
    pos += 2;
    const size_t headEnd = body.find("\r\n\r\n", pos);
    if (headEnd == std::string::npos) {
      check.Problem = "a part head without its blank line";
      return check;
    }
    const std::string head(body.substr(pos, headEnd - pos));
    const size_t dataStart = headEnd + 4;
    // The line break before a delimiter belongs to the delimiter, so data ending in its own line
    // break keeps it: "abc", two line breaks and the delimiter give "abc" with one line break.
    const size_t dataEnd = body.find(std::string_view("\r\n" + delimiter), dataStart);
    if (dataEnd == std::string::npos) {
      check.Problem = "a part without a following boundary";
      return check;
    }
    const std::string_view data = body.substr(dataStart, dataEnd - dataStart);
    pos = dataEnd + 2 + delimiter.size();
    // 38 is the length of the compared text, so the name's opening quote is included; a change to
    // the text must change the number too.
    if (head.compare(0, 38, "Content-Disposition: form-data; name=\"") != 0) {
      check.Problem = "a part without the form-data disposition";
      return check;
    }
    const std::string name = QuotedParam(head, "name");
    if (head.find("; filename=\"") != std::string::npos) {
      if (check.HasFilePart) {
        check.Problem = "two file parts";
        return check;
      }
      check.HasFilePart = true;
      check.FileName = QuotedParam(head, "filename");
      check.FileOffset = dataStart;
      check.FileSize = data.size();
      // If both tests fail, the message about the type replaces the one about the name.
      if (name != "upload") check.Problem = "the file part is not named upload";
      if (head.find("\r\nContent-Type: text/plain") == std::string::npos) check.Problem = "the file part has no text/plain type";
      if (!check.Problem.empty()) return check;
    } else if (name == "submit") {
      sawSubmit = true;
      if (data != "Submit") {
        check.Problem = "the submit part does not hold Submit";
        return check;
      }
    } else {
      // Fields must come before the file, so only submit may follow it.
      if (check.HasFilePart) {
        check.Problem = "a field part after the file part";
        return check;
      }
      check.Fields.emplace_back(name, std::string(data));
    }
  }
}

TUploadRecorder::~TUploadRecorder() { Stop(); }

// Returns the port in use, or -1 with no socket left open. With port 0 the kernel picks one, and
// getsockname reads it back into addr.
int TUploadRecorder::Start(int port) {
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (FListen < 0) return -1;
  int yes = 1;
  ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t len = sizeof addr;
  if (::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(FListen, 64) != 0 ||
      ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(FListen);
    FListen = -1;
    return -1;
  }
  // The thread starts last, when FListen is already listening, because AcceptLoop uses it at once.
  FThread = std::thread([this] { AcceptLoop(); });
  return ntohs(addr.sin_port);
}

void TUploadRecorder::Stop() {
  // This makes a second call harmless, as when the destructor runs after an explicit Stop.
  if (FListen < 0) return;
  FStop = true;
  ::shutdown(FListen, SHUT_RDWR);
  // Joining first means that no new connection can raise FActive any more. The wait at the end
  // then lets the detached threads finish, since they still use this object.
  if (FThread.joinable()) FThread.join();
  ::close(FListen);
  FListen = -1;
  while (FActive > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void TUploadRecorder::SetMode(TUploadMode mode, int count, int delayMs) {
  std::lock_guard<std::mutex> guard(FLock);
  FMode = mode;
  FCount = count;
  FDelayMs = delayMs;
}

TUploadMode TUploadRecorder::TakeMode(int& delayMs) {
  std::lock_guard<std::mutex> guard(FLock);
  const TUploadMode mode = FMode;
  delayMs = FDelayMs;
  // A count of 2 gives the mode to the next two connections and then returns to umOk; a count of 0
  // keeps it until the next SetMode.
  if (FCount > 0 && --FCount == 0) FMode = umOk;
  return mode;
}

void TUploadRecorder::AcceptLoop() {
  while (!FStop) {
    pollfd p{FListen, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    const int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Only this thread raises FActive and the others only lower it, so the limit cannot be passed
    // between this test and the increment.
    if (FActive >= FLimits.MaxActive) {
      Refuse(client, "503 Service Unavailable");
      ::close(client);
      continue;
    }
    // Counted before the thread exists, so that Stop cannot see zero while a connection is about
    // to be served.
    ++FActive;
    std::thread([this, client] {
      Serve(client);
      ::close(client);
      // This must stay the thread's last use of the object, because once the count is zero Stop
      // returns and the object may be destroyed.
      --FActive;
    }).detach();
  }
}

void TUploadRecorder::Serve(int socket) {
  int delayMs = 0;
  // Taken before anything is read, so a connection that never sends a full request also uses up
  // one of the counted turns.
  const TUploadMode mode = TakeMode(delayMs);
  if (mode == umPartial) {
    // The small receive buffer, together with reads of at most 1000 bytes and the pauses of pace,
    // makes the client's data go out in pieces.
    int small = 2048;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  const auto pace = [&] {
    if (mode == umPartial) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };

  TShopLogEntry entry;
  entry.Extra["mode"] = WordOfMode(mode);
  // A refused body may still be arriving once the answer is out: it is read
  // and dropped for a moment, so that the client gets the answer instead of
  // a reset.
  const auto drain = [&] {
    ::shutdown(socket, SHUT_WR);
    // Lasts two seconds at most and ends sooner when the client closes or the recorder stops.
    const auto until = TClock::now() + std::chrono::seconds(2);
    char sink[32768];
    while (TClock::now() < until && !FStop) {
      pollfd p{socket, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      if (::recv(socket, sink, sizeof sink, 0) <= 0) break;
    }
  };
  // Ends an upload with a status of the server's own and no result.
  const auto refuse = [&](int status, const char* text, const std::string& format) {
    // The entry is written before the answer goes out. Only a 413 drains, since there the client
    // has announced a large body that it may already be sending.
    entry.Status = status;
    entry.Extra["format"] = format;
    FLog.Write(entry);
    Refuse(socket, text);
    if (status == 413) drain();
  };
  std::string buffer;
  size_t headEnd;
  // One deadline covers the whole head, so a client sending single bytes cannot extend it.
  const auto headDeadline = TClock::now() + std::chrono::milliseconds(FLimits.HeadMs);
  while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
    // Tested before a read, so the buffer may pass MaxHead by up to one read.
    if (buffer.size() > FLimits.MaxHead) {
      entry.Method = "?";
      return refuse(431, "431 Request Header Fields Too Large", "the request head is too long");
    }
    const TRead read = ReadSome(socket, buffer, mode == umPartial ? 1000 : 32768, headDeadline, FStop);
    if (read == rdLate) {
      entry.Method = "?";
      return refuse(408, "408 Request Timeout", "the request head came too slowly");
    }
    if (read != rdBytes) {
      entry.Method = "?";
      entry.Extra["format"] = "the request head did not arrive";
      FLog.Write(entry);
      return;
    }
    pace();
  }
  // The line break of the last header line is kept. Bytes that arrived after the blank line are
  // already the start of the body.
  const std::string head = buffer.substr(0, headEnd + 2);
  std::string body = buffer.substr(headEnd + 4);

  const std::string requestLine = head.substr(0, head.find("\r\n"));
  // "POST /up?x=1 HTTP/1.1" is cut at its first and last space, which gives path "/up" and query
  // "x=1".
  const size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
  entry.Method = requestLine.substr(0, sp1);
  const std::string target = sp1 != std::string::npos && sp2 > sp1 ? requestLine.substr(sp1 + 1, sp2 - sp1 - 1) : "";
  const size_t q = target.find('?');
  entry.Path = target.substr(0, q);
  entry.Query = q == std::string::npos ? "" : target.substr(q + 1);

  // Holds the first problem found. It does not end the request: the body is still read, and the
  // client gets status 200 with ResultCode:0.
  std::string problem;
  std::string lengthText, contentType;
  bool exactCase = false;
  // -1 means that no length was given; the body is then not read at all.
  long long declared = -1;
  if (requestLine.compare(0, 5, "POST ") != 0 || requestLine.size() < 9 ||
      requestLine.compare(requestLine.size() - 9, 9, " HTTP/1.1") != 0)
    problem = "the request line is not POST ... HTTP/1.1";
  if (HeaderValue(head, "Content-Length", lengthText, &exactCase)) {
    declared = std::atoll(lengthText.c_str());
  } else if (problem.empty()) {
    problem = "no Content-Length";
  }
  if (!HeaderValue(head, "Content-Type", contentType) ||
      contentType != std::string("multipart/form-data; boundary=") + UploadBoundary) {
    if (problem.empty()) problem = "not the multipart type with the upload boundary";
  }
  int serial;
  {
    std::lock_guard<std::mutex> guard(FLock);
    // Numbers go to requests with a complete head, refused ones included, so stored files may have
    // gaps in their numbering.
    serial = ++FSerial;
  }
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%04d_", serial);
  const std::string uploads = FFolder + "/uploads/";
  // Serial 7 gives ".0007_body.part". The leading dot keeps temporary names apart from stored
  // ones, which begin with a digit.
  const std::string partPath = uploads + "." + prefix + "body.part";
  const std::string storePath = uploads + "." + prefix + "file.part";
  // Removes both temporary files on the early returns too; unlinking a name that is already gone
  // merely fails.
  struct TCleanUp {
    std::string A, B;
    ~TCleanUp() {
      ::unlink(A.c_str());
      ::unlink(B.c_str());
    }
  } cleanUp{partPath, storePath};

  // The body goes to a temporary file as it arrives; an announced length
  // past the limit is refused before any of it is read.
  size_t received = 0;
  if (declared > static_cast<long long>(FLimits.MaxBody)) {
    entry.Extra["declared"] = std::to_string(declared);
    return refuse(413, "413 Payload Too Large",
                  "the body is larger than " + std::to_string(FLimits.MaxBody) + " bytes");
  }
  // After its grace the body must keep up with the pace, counted from the
  // end of the head.
  const auto bodyStart = TClock::now();
  bool late = false, stopped = false;
  if (declared >= 0) {
    const int fd = ::open(partPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (problem.empty()) problem = std::string("the body cannot be kept: ") + std::strerror(errno);
    } else {
      const size_t want = static_cast<size_t>(declared);
      bool written = true;
      for (;;) {
        // The first turn takes what came along with the head, and bytes past the declared length
        // are dropped. A declared length of 0 leaves the loop at once.
        const size_t take = std::min(body.size(), want - received);
        // After a failed write the rest is still read and counted, so the client can finish
        // sending and get its answer.
        if (take > 0) written = written && ::write(fd, body.data(), take) == static_cast<ssize_t>(take);
        received += take;
        body.clear();
        if (received >= want) break;
        // The time allowed grows with what has arrived. If GraceMs were 5000 and MinPace 1000,
        // 20000 received bytes would allow 25000 ms from the start of the body. The silence limit
        // starts anew at each read, and the earlier of the two applies.
        const auto paced = bodyStart + std::chrono::milliseconds(
                                           FLimits.GraceMs + static_cast<long long>(received * 1000 / FLimits.MinPace));
        const auto silent = TClock::now() + std::chrono::milliseconds(FLimits.SilenceMs);
        const TRead read = ReadSome(socket, body, mode == umPartial ? 1000 : 32768, std::min(paced, silent), FStop);
        stopped = read == rdStopped;
        late = read == rdLate;
        // A closed connection sets neither flag and shows up below as a length mismatch.
        if (read != rdBytes) break;
        pace();
      }
      written = ::close(fd) == 0 && written;
      if (!written && problem.empty()) problem = "the body cannot be kept";
    }
  }
  entry.Extra["declared"] = std::to_string(declared);
  entry.Extra["received"] = std::to_string(received);
  // On a stop there is neither an answer nor a log entry; cleanUp removes what was spooled.
  if (stopped) return;
  if (late) return refuse(408, "408 Request Timeout", "the body came too slowly");
  if (problem.empty() && static_cast<long long>(received) != declared)
    problem = "Content-Length differs from the bytes received";

  TUploadCheck check;
  const int fd = problem.empty() ? ::open(partPath.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  void* map = MAP_FAILED;
  // mmap refuses a length of 0, so an empty body stays unmapped.
  if (fd >= 0 && received > 0) map = ::mmap(nullptr, received, PROT_READ, MAP_PRIVATE, fd, 0);
  if (problem.empty()) {
    // Without a mapping the view is empty, and CheckUploadBody reports a missing boundary. An
    // empty problem after this block therefore means that map is valid, which the storing below
    // relies on.
    const std::string_view view(map == MAP_FAILED ? "" : static_cast<const char*>(map), map == MAP_FAILED ? 0 : received);
    check = CheckUploadBody(view, UploadBoundary);
    problem = check.Problem;
    if (problem.empty() && !check.HasFilePart) problem = "no file part";
  }
  // After a failed check this holds the fields read before the problem.
  entry.Form = check.Fields;

  // The file is written beside its final name and renamed into place; a
  // file that cannot be stored is a failed upload.
  if (problem.empty()) {
    entry.Extra["filename"] = check.FileName;
    entry.Extra["size"] = std::to_string(check.FileSize);
    const std::string stored = std::string("uploads/") + prefix + SafeName(check.FileName);
    // The temporary file lies in the same folder as the final one, so rename puts it in place in
    // one step and the final name never shows a half-written file.
    const int out = ::open(storePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    const char* data = static_cast<const char*>(map) + check.FileOffset;
    // write may take less than asked, so done moves on by what it took. An empty file skips the
    // loop and is stored with no bytes.
    for (size_t done = 0; ok && done < check.FileSize;) {
      const ssize_t n = ::write(out, data + done, check.FileSize - done);
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
    // The close stands first so that it also runs after a failed write; an error it reports counts
    // as a failed store.
    if (out >= 0) ok = ::close(out) == 0 && ok;
    if (ok) ok = ::rename(storePath.c_str(), (FFolder + "/" + stored).c_str()) == 0;
    if (ok) entry.Extra["file"] = stored;
    else problem = std::string("the file cannot be stored: ") + std::strerror(errno);
  }
  // Unmapped only now, because data pointed into the mapping while the file was written.
  if (map != MAP_FAILED) ::munmap(map, received);
  if (fd >= 0) ::close(fd);
  ::unlink(partPath.c_str());
  ::unlink(storePath.c_str());
  entry.Extra["format"] = problem.empty() ? "ok" : problem;

  const bool accepted = problem.empty();
  std::string answerBody = accepted ? "ResultCode:1 ResultMessage:OK" : "ResultCode:0 ResultMessage:BadRequest";
  // umFail replaces only the answer: a well-formed file is stored all the same, and the log's
  // format stays "ok".
  if (mode == umFail) answerBody = "ResultCode:0 ResultMessage:Fail";
  if (mode == umBlankCode && accepted) answerBody = "ResultCode: 1 ResultMessage:OK";
  entry.Status = 200;
  // The connection ends without an answer though the file may be stored; status 0 in the log marks
  // this.
  if (mode == umCut) {
    entry.Status = 0;
    FLog.Write(entry);
    return;
  }
  // The file is in place before this sleep, but the log entry comes after it. Stop waits for the
  // sleep too, as the connection still counts as active.
  if (mode == umSlow) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
  // umNoLength matches neither branch, so the client can tell the end of the body only by the end
  // of the connection.
  if (mode == umLowerCase) answer += "content-length: " + std::to_string(answerBody.size()) + "\r\n";
  else if (mode != umNoLength) answer += "Content-Length: " + std::to_string(answerBody.size()) + "\r\n";
  answer += "Connection: close\r\n\r\n" + answerBody;
  FLog.Write(entry);
  SendAll(socket, answer);
  // Shutting down the sending side marks the end of the answer at once, even while the client
  // keeps its side open.
  drain();
}
