// brevano-shop-server: the bundled shop on 127.0.0.1 for the Quick start and
// the end-to-end tests.
//
//   brevano-shop-server [--port N] [--root DIR] [--upload-port N] [--build N]
//                       [--save-check Y|N|DENY] [--key-seed HEX64] [--tool FILE]
//                       [--test-control]
//
// Port 0 picks a free port. DIR (default: a new temporary folder) receives
// the request log "requests.jsonl", the uploads and "tool_key.pub", the hex
// public key that verifies the tool archive and the offered build (the
// version file, with ".sig" beside it; --build sets its number). When ready it prints
// "upload on http://127.0.0.1:P" and then "listening on http://127.0.0.1:P".
// With --test-control, GET /_shop/set?savecheck=Y|N|DENY&upload=MODE&count=N&delay=MS
// switches the save check and the upload faults while it runs; without it
// that address is not there.
#include "server/page_front.h"
#include "server/shop_content.h"
#include "server/shop_log.h"
#include "server/shop_tool.h"
#include "server/shop_upload.h"

#include <httplib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The page library listens with a queue of 5, fixed inside it, while the
// front connects to it once for every request it hands on (up to
// MaxServing at once): connections past the queue are dropped and come back
// only after the kernel's growing waits, seconds later. The library's
// socket (the one listening on 127.0.0.1:port) gets the longer queue;
// listen on a listening socket sets its queue anew.
bool LengthenListenQueue(int port, int queue) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const std::string name = entry.path().filename().string();
    char* end = nullptr;
    const long fd = std::strtol(name.c_str(), &end, 10);
    if (name.empty() || *end) continue;
    struct stat st{};
    if (::fstat(int(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    int listening = 0;
    socklen_t len = sizeof listening;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) continue;
    sockaddr_in addr{};
    len = sizeof addr;
    if (::getsockname(int(fd), reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET ||
        ntohs(addr.sin_port) != port || addr.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
      continue;
    return ::listen(int(fd), queue) == 0;
  }
  return false;
}


struct TOptions {
  int Port = 8470;
  int UploadPort = 0;
  std::string Root;
  int Build = 1;
  std::string SaveCheck = "Y";
  std::string KeySeed;  // 32 bytes
  std::string Tool = BREVANO_RMBG_TOOL;
  bool TestControl = false;
};

bool ParseHex(const std::string& hex, std::string& bytes) {
  if (hex.size() % 2) return false;
  bytes.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = hex.substr(i, 2);
    const long v = std::strtol(pair.c_str(), &end, 16);
    if (*end) return false;
    bytes.push_back(static_cast<char>(v));
  }
  return true;
}

const char* const UsageText =
    "usage: brevano-shop-server [--port N] [--root DIR] [--upload-port N] [--build N]\n"
    "                           [--save-check Y|N|DENY] [--key-seed HEX64] [--tool FILE]\n"
    "                           [--test-control] [--help]\n"
    "\n"
    "The bundled shop on 127.0.0.1: pages, configuration, resources, designs,\n"
    "save check, uploads and the signed downloads.\n"
    "\n"
    "  --port N           port of the pages (default 8470; 0 picks a free one)\n"
    "  --upload-port N    port of the upload endpoint (default 0: a free one)\n"
    "  --root DIR         folder for the request log, the uploads and tool_key.pub\n"
    "                     (default: a new temporary folder)\n"
    "  --build N          number of the program build offered by the version file\n"
    "                     name /ver/Brevano_bNNNN.exe (default 1)\n"
    "  --save-check W     first answer of the save check: Y, N or DENY (default Y)\n"
    "  --key-seed HEX64   32-byte seed (64 hex digits) of the signing key, so that\n"
    "                     the key stays the same between runs (default: random)\n"
    "  --tool FILE        the background remover packed into /tools/rmbg.7z\n"
    "                     (default: the one of this build)\n"
    "  --test-control     answer GET /_shop/set, which switches the save check and\n"
    "                     the upload faults (for tests)\n"
    "  --help             this text\n";

int Usage() {
  std::fputs(UsageText, stderr);
  return 2;
}

bool ParseArgs(int argc, char** argv, TOptions& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--test-control") {
      o.TestControl = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string v = argv[++i];
    if (a == "--port") o.Port = std::atoi(v.c_str());
    else if (a == "--upload-port") o.UploadPort = std::atoi(v.c_str());
    else if (a == "--root" || a == "--data") o.Root = v;
    else if (a == "--build") o.Build = std::atoi(v.c_str());
    else if (a == "--save-check") o.SaveCheck = v;
    else if (a == "--tool") o.Tool = v;
    else if (a == "--key-seed") {
      if (!ParseHex(v, o.KeySeed) || o.KeySeed.size() != 32) return false;
    } else return false;
  }
  return o.Port >= 0 && o.Port < 65536 && o.UploadPort >= 0 && o.UploadPort < 65536 &&
         (o.SaveCheck == "Y" || o.SaveCheck == "N" || o.SaveCheck == "DENY");
}

std::vector<std::pair<std::string, std::string>> FormFields(const httplib::Request& req) {
  std::vector<std::pair<std::string, std::string>> fields;
  if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) return fields;
  httplib::Params params;
  httplib::detail::parse_query_text(req.body, params);
  for (const auto& p : params) fields.emplace_back(p.first, p.second);
  return fields;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(UsageText, stdout);
      return 0;
    }
  TOptions options;
  if (!ParseArgs(argc, argv, options)) return Usage();
  if (options.Root.empty()) {
    char pattern[] = "/tmp/brevano-shop-XXXXXX";
    if (!mkdtemp(pattern)) {
      std::perror("brevano-shop-server: temporary folder");
      return 1;
    }
    options.Root = pattern;
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(options.Root) / "uploads", ec);
  if (ec) {
    std::fprintf(stderr, "brevano-shop-server: cannot make %s: %s\n", options.Root.c_str(), ec.message().c_str());
    return 1;
  }

  // Signals are taken by one thread that stops the server.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  TShopLog log(options.Root + "/requests.jsonl");
  TUploadRecorder uploads(options.Root, log);
  const int uploadPort = uploads.Start(options.UploadPort);
  if (uploadPort < 0) {
    std::fprintf(stderr, "brevano-shop-server: cannot listen for uploads on port %d\n", options.UploadPort);
    return 1;
  }

  // The pages are served behind a front that reads whole requests under
  // deadlines; the page server itself listens on a private port.
  TPageFront front;
  const int port = front.Bind(options.Port);
  httplib::Server server;
  const int backendPort = server.bind_to_any_port("127.0.0.1");
  if (port <= 0 || backendPort <= 0) {
    std::fprintf(stderr, "brevano-shop-server: cannot listen on port %d\n", options.Port);
    return 1;
  }
  if (!LengthenListenQueue(backendPort, 2 * front.Limits().MaxServing))
    std::fprintf(stderr, "brevano-shop-server: the page server's listen queue stays short\n");
  server.set_payload_max_length(front.Limits().MaxBody);
  // A thread for every request the front hands on, so that pages never
  // queue behind downloads that go at their clients' pace.
  const size_t threads = static_cast<size_t>(front.Limits().MaxServing);
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };

  TShopSite site;
  site.Base = "http://127.0.0.1:" + std::to_string(port);
  site.UploadBase = "http://127.0.0.1:" + std::to_string(uploadPort);
  site.Build = options.Build;
  site.Folder = options.Root;
  BuildShopSite(site);
  for (const auto& note : site.Notes) std::fprintf(stderr, "brevano-shop-server: %s\n", note.c_str());

  TShopTool tool;
  std::string error;
  std::string remover;
  {
    std::ifstream in(options.Tool, std::ios::binary);
    remover.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (remover.empty()) std::fprintf(stderr, "brevano-shop-server: cannot read the remover %s\n", options.Tool.c_str());
  }
  if (MakeShopTool(options.KeySeed, options.Build, remover, tool, error)) {
    site.Assets["/tools/rmbg.7z"] = {"application/x-7z-compressed", tool.Archive, ""};
    site.Assets["/tools/rmbg.7z.sig"] = {"application/octet-stream", tool.Signature, ""};
    char version[64];
    std::snprintf(version, sizeof version, "/ver/Brevano_b%04d.exe", options.Build);
    site.Assets[version] = {"application/octet-stream", tool.Build, ""};
    site.Assets[std::string(version) + ".sig"] = {"application/octet-stream", tool.BuildSignature, ""};
    std::ofstream(options.Root + "/tool_key.pub") << HexOf(tool.PublicKey) << "\n";
  } else {
    std::fprintf(stderr, "brevano-shop-server: no tool archive: %s\n", error.c_str());
  }

  std::mutex stateLock;
  std::mutex documentLock;
  std::mutex fileLock;
  std::map<std::string, std::shared_ptr<const std::string>> files;
  std::string saveCheck = options.SaveCheck;

  server.set_logger([&](const httplib::Request& req, const httplib::Response& res) {
    TShopLogEntry entry;
    entry.Method = req.method;
    const size_t q = req.target.find('?');
    entry.Path = req.target.substr(0, q);
    entry.Query = q == std::string::npos ? "" : req.target.substr(q + 1);
    entry.Status = res.status;
    entry.Form = FormFields(req);
    log.Write(entry);
  });

  server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    const size_t q = req.target.find('?');
    const std::string rawQuery = q == std::string::npos ? "" : req.target.substr(q + 1);
    if (req.path == "/_shop/set" && options.TestControl) {
      std::lock_guard<std::mutex> guard(stateLock);
      if (req.has_param("savecheck")) {
        const std::string v = req.get_param_value("savecheck");
        if (v != "Y" && v != "N" && v != "DENY") return void(res.status = 400);
        saveCheck = v;
      }
      if (req.has_param("upload")) {
        TUploadMode mode;
        if (!UploadModeOf(req.get_param_value("upload"), mode)) return void(res.status = 400);
        const int count = req.has_param("count") ? std::atoi(req.get_param_value("count").c_str()) : 0;
        const int delay = req.has_param("delay") ? std::atoi(req.get_param_value("delay").c_str()) : 3000;
        uploads.SetMode(mode, count, delay);
      }
      res.set_content("OK\n", "text/plain");
      return;
    }
    // The layout list names the same layout documents as the template server.
    std::string path = req.path;
    if (path.rfind("/res/layout/p", 0) == 0 && path.size() > 4 && path.compare(path.size() - 4, 4, ".qfd") == 0)
      path = "/template_layout/" + path.substr(12);
    auto it = site.Assets.find(path);
    if (it != site.Assets.end()) {
      if (it->second.Document) {
        std::lock_guard<std::mutex> guard(documentLock);
        TShopAsset& asset = it->second;
        std::string error;
        if (asset.Body.empty() && !MakeShopDocument(asset.Plan, site.Folder, asset.Body, error)) {
          std::fprintf(stderr, "brevano-shop-server: %s: %s\n", req.path.c_str(), error.c_str());
          res.status = 500;
          return;
        }
        res.set_content(asset.Body, asset.ContentType.c_str());
        return;
      }
      if (!it->second.FilePath.empty()) {
        // Read once and shared by every download of it, which takes it in
        // pieces as its client reads.
        std::shared_ptr<const std::string> bytes;
        {
          std::lock_guard<std::mutex> guard(fileLock);
          std::shared_ptr<const std::string>& kept = files[it->second.FilePath];
          if (!kept) {
            std::ifstream in(it->second.FilePath, std::ios::binary);
            kept = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                       std::istreambuf_iterator<char>());
          }
          bytes = kept;
        }
        res.set_content_provider(bytes->size(), it->second.ContentType.c_str(),
                                 [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                                   return sink.write(bytes->data() + offset, std::min<size_t>(length, 65536));
                                 });
      } else {
        res.set_content(it->second.Body, it->second.ContentType.c_str());
      }
      return;
    }
    std::string name = req.path.substr(1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0) {
      name.resize(name.size() - 5);
      std::multimap<std::string, std::string> params(req.params.begin(), req.params.end());
      std::string html;
      if (RenderShopPage(site, name, params, rawQuery, html)) {
        res.set_content(html, "text/html; charset=utf-8");
        return;
      }
    }
    std::string html;
    if (req.path.rfind("/PCApp/CmdType=Login", 0) == 0 && RenderShopPage(site, "login-again", {}, "", html)) {
      res.set_content(html, "text/html; charset=utf-8");
      return;
    }
    res.status = 404;
    res.set_content("404 Not Found\n", "text/plain");
  });

  // The save check: one line whose first "::" item holds "Y" allows the save.
  server.Post("/savecheck/", [&](const httplib::Request& req, httplib::Response& res) {
    std::string answer;
    {
      std::lock_guard<std::mutex> guard(stateLock);
      answer = saveCheck;
    }
    if (req.get_param_value("id").empty() || req.get_param_value("pw").empty()) answer = "N";
    if (answer == "Y") res.set_content("Y::저장 가능 / save allowed\r\n", "text/plain; charset=utf-8");
    else if (answer == "N") res.set_content("N::저장 불가 / save refused\r\n", "text/plain; charset=utf-8");
    else {
      res.status = 403;
      res.set_content("DENY\r\n", "text/plain");
    }
  });

  std::thread stopper([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    server.stop();
  });
  stopper.detach();

  front.Start(backendPort);
  std::printf("upload on %s\n", site.UploadBase.c_str());
  std::printf("listening on %s\n", site.Base.c_str());
  std::fflush(stdout);
  server.listen_after_bind();
  front.Stop();
  uploads.Stop();
  return 0;
}
