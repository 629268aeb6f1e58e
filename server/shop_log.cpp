/*
 * Turns one answered request into a line of JSON and appends it to the log file. Write passes the
 * path, query and form values through the password masking first and then through JsonString,
 * which escapes them and uses Utf8Length to tell real UTF-8 from stray bytes. The line is built
 * from the caller's entry alone, so the lock is needed only around the file append.
 */
#include "server/shop_log.h"

#include <cctype>
#include <cstdio>

namespace {

// Copies text, replacing what follows "pw=" up to the next "&" or the end. The name is matched in
// either case and only at a parameter start, so "xpw=1" stays. With keepLength false,
// "a=1&pw=abcd" gives "a=1&pw=***"; with true it gives four asterisks. An empty value stays empty
// in both modes.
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

namespace {

// The length of the well-formed UTF-8 sequence at text[i], or 0.
size_t Utf8Length(const std::string& text, size_t i) {
  // Reads past the end give 0, which fails each range and tail test below, so a sequence cut off
  // at the end of the text counts as malformed.
  const auto at = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
  const unsigned c = at(0);
  const auto tail = [&](size_t k) { return (at(k) & 0xC0) == 0x80; };
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return tail(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;  // no overlongs, no surrogates
    return at(1) >= lo && at(1) <= hi && tail(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;  // up to U+10FFFF
    return at(1) >= lo && at(1) <= hi && tail(2) && tail(3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = Utf8Length(text, i);
    if (n == 0) {
      char buf[8];
      // The doubled backslash makes a JSON reader see the plain text \xff for byte FF. Only this
      // one byte is consumed, so decoding can resume at the next.
      std::snprintf(buf, sizeof buf, "\\\\x%02x", c);
      out += buf;
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(text, i, n);
      i += n;
      continue;
    }
    ++i;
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
    // A form value arrives without its "pw=" prefix, so masking by pattern would miss it; the
    // field name decides instead.
    const bool secret = name == "pw" || name == "PW" || name == "Pw";
    line += JsonString(name) + ":" + JsonString(secret && !value.empty() ? "***" : MaskPassword(value));
  }
  line += "}";
  for (const auto& [name, value] : entry.Extra) line += "," + JsonString(name) + ":" + JsonString(value);
  line += "}\n";
  std::lock_guard<std::mutex> guard(FLock);
  // Opened and closed for each entry in append mode; if the file cannot be opened, the entry is
  // dropped silently.
  if (std::FILE* f = std::fopen(FFileName.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}
