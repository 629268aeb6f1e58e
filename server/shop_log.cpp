#include "server/shop_log.h"

#include <cctype>
#include <cstdio>

namespace {

std::string Mask(const std::string& text, bool keepLength) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const bool atStart = i == 0 || text[i - 1] == '?' || text[i - 1] == '&' || text[i - 1] == '/';
    if (atStart && i + 3 <= text.size() && std::tolower(static_cast<unsigned char>(text[i])) == 'p' &&
        std::tolower(static_cast<unsigned char>(text[i + 1])) == 'w' && text[i + 2] == '=') {
      out.append(text, i, 3);
      size_t end = text.find('&', i + 3);
      if (end == std::string::npos) end = text.size();
      out.append(keepLength ? end - i - 3 : (end > i + 3 ? 3 : 0), '*');
      i = end;
      continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

}  // namespace

std::string MaskPassword(const std::string& text) { return Mask(text, false); }
std::string MaskPasswordKeepLength(const std::string& text) { return Mask(text, true); }

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

void TShopLog::Write(const TShopLogEntry& entry) {
  std::string line = "{\"method\":" + JsonString(entry.Method) + ",\"path\":" +
                     JsonString(MaskPassword(entry.Path)) + ",\"query\":" +
                     JsonString(MaskPassword(entry.Query)) + ",\"status\":" + std::to_string(entry.Status);
  line += ",\"form\":{";
  bool first = true;
  for (const auto& [name, value] : entry.Form) {
    if (!first) line += ",";
    first = false;
    const bool secret = name == "pw" || name == "PW" || name == "Pw";
    line += JsonString(name) + ":" + JsonString(secret && !value.empty() ? "***" : MaskPassword(value));
  }
  line += "}";
  for (const auto& [name, value] : entry.Extra) line += "," + JsonString(name) + ":" + JsonString(value);
  line += "}\n";
  std::lock_guard<std::mutex> guard(FLock);
  if (std::FILE* f = std::fopen(FFileName.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}
