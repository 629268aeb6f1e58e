// Test helpers around the bundled shop server: start it on a free port with
// its own folder, read its request log, and talk to it over libcurl and
// plain sockets.
#pragma once
#include <QProcess>
#include <QStringList>

#include <arpa/inet.h>
#include <chrono>
#include <curl/curl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace shoptest {

inline std::string ShopServerPath() { return std::string(BREVANO_BINARY_DIR) + "/server/brevano-shop-server"; }

class TShopProcess final {
public:
  ~TShopProcess() { Stop(); }

  // Starts the server on port 0 with root as its folder; false when it did
  // not report its address within a few seconds.
  bool Start(const std::filesystem::path& root, const QStringList& extra = {}) {
    FRoot = root;
    QStringList args{"--port", "0", "--root", QString::fromStdString(root.string())};
    args += extra;
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    FProcess.start(QString::fromStdString(ShopServerPath()), args);
    if (!FProcess.waitForStarted(5000)) return false;
    std::string out;
    // A sanitized shop on a loaded machine takes seconds to listen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      FProcess.waitForReadyRead(100);
      out += FProcess.readAllStandardOutput().toStdString();
      const size_t at = out.find("listening on ");
      if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
        Base = out.substr(at + 13, out.find('\n', at) - at - 13);
        const size_t up = out.find("upload on ");
        UploadBase = out.substr(up + 10, out.find('\n', up) - up - 10);
        Port = std::stoi(Base.substr(Base.rfind(':') + 1));
        UploadPort = std::stoi(UploadBase.substr(UploadBase.rfind(':') + 1));
        return true;
      }
      if (FProcess.state() == QProcess::NotRunning) return false;
    }
    return false;
  }

  void Stop() {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.terminate();
      if (!FProcess.waitForFinished(3000)) FProcess.kill();
      FProcess.waitForFinished(1000);
    }
  }

  // The request log, one JSON object per line.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(FRoot / "requests.jsonl");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string Base, UploadBase;
  int Port = 0, UploadPort = 0;

private:
  std::filesystem::path FRoot;
  QProcess FProcess;
};

struct THttpAnswer {
  long Status = 0;
  std::string Body;
  std::string Headers;
};

inline size_t CurlAppend(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// GET, or a form POST of body when post is set.
inline THttpAnswer HttpFetch(const std::string& url, bool post = false, const std::string& body = {}) {
  THttpAnswer answer;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlAppend);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.Body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CurlAppend);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.Headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_slist* headers = nullptr;
  if (post) {
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.Status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

// Connects to address:port; -1 when refused.
inline int ConnectTo(const char* address, int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, address, &addr.sin_addr);
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// Sends request on a fresh connection, half-closes nothing, and reads until
// the server closes or timeoutMs pass without bytes.
inline std::string RawExchange(int port, const std::string& request, int timeoutMs = 8000, bool closeWrite = false) {
  const int s = ConnectTo("127.0.0.1", port);
  if (s < 0) return "<refused>";
  size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = ::send(s, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  if (closeWrite) ::shutdown(s, SHUT_WR);
  std::string answer;
  for (;;) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) break;
    char buf[4096];
    const ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  ::close(s);
  return answer;
}

}  // namespace shoptest
