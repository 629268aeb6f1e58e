/*
 * Reads single facts from Linux and Qt, each on its own; the address look-up alone builds on
 * another probe, the host name.
 */
#include "platform/host_probes.h"

#include <QGuiApplication>
#include <QScreen>
#include <arpa/inet.h>
#include <fstream>
#include <netdb.h>
#include <sys/sysinfo.h>
#include <unistd.h>

std::string HostNameText() {
  char buf[256] = {};
  // One byte is held back from the call, so that the zeroed buffer still ends the text when a long
  // name is cut.
  if (gethostname(buf, sizeof buf - 1) != 0) return std::string();
  return buf;
}

std::string HostAddressText() {
  std::string host = HostNameText();
  if (host.empty()) return std::string();
  addrinfo hints = {};
  // IPv4 only, which the cast to sockaddr_in below relies on.
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return std::string();
  std::string last;
  for (addrinfo* a = res; a; a = a->ai_next) {
    char text[INET_ADDRSTRLEN] = {};
    auto* sin = reinterpret_cast<sockaddr_in*>(a->ai_addr);
    if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) last = text;
  }
  freeaddrinfo(res);
  return last;
}

std::string ProcessorName() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 10, "model name") != 0) continue;
    size_t p = line.find(':');
    if (p == std::string::npos) continue;
    size_t b = line.find_first_not_of(" \t", p + 1);
    return b == std::string::npos ? std::string() : line.substr(b);
  }
  return std::string();
}

uint64_t PhysicalMemoryBytes() {
  struct sysinfo si;
  if (sysinfo(&si) != 0) return 0;
  // totalram counts blocks of mem_unit bytes: 4194304 blocks of 4096 make 16 GiB. The cast widens
  // before the product.
  return static_cast<uint64_t>(si.totalram) * si.mem_unit;
}

int32_t ScreenColorDepth() {
  // Screens need a GUI application object; a plain QCoreApplication, or none, gives 0.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->depth() : 0;
}
