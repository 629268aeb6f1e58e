// The bundled shop's request log: one JSON object per line, written as each
// request is answered. Password values ("pw=") never reach it.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct TShopLogEntry {
  std::string Method;
  std::string Path;   // raw, as requested
  std::string Query;  // raw, without "?"
  int Status = 0;
  std::vector<std::pair<std::string, std::string>> Form;
  std::map<std::string, std::string> Extra;  // further string fields
};

// Replaces the value of every "pw" parameter (after the start, "?", "&" or
// "/") with "***".
std::string MaskPassword(const std::string& text);
// The same with as many asterisks as the value has bytes, for copies whose
// lengths must stay as received.
std::string MaskPasswordKeepLength(const std::string& text);

// A JSON string literal of text; a byte that is not part of well-formed
// UTF-8 is written as the text \xhh, so that every line parses.
std::string JsonString(const std::string& text);

class TShopLog final {
public:
  explicit TShopLog(std::string fileName) : FFileName(std::move(fileName)) {}
  void Write(const TShopLogEntry& entry);
private:
  std::mutex FLock;
  std::string FFileName;
};
