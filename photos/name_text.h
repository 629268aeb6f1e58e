// 1-based string helpers with the class library's clamping: a position or
// count outside the text takes what is there instead of failing. The order
// name code reads names only through these. Letters fold ASCII case only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace NameText {

// Count characters from Index (1-based); an Index below 1 counts from 1,
// beyond the end gives "".
inline std::string Copy(std::string_view s, int64_t index, int64_t count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<int64_t>(s.size())) return {};
  int64_t avail = static_cast<int64_t>(s.size()) - (index - 1);
  return std::string(s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count < avail ? count : avail)));
}
// Everything from Index on.
inline std::string CopyFrom(std::string_view s, int64_t index) {
  return Copy(s, index, static_cast<int64_t>(s.size()) + 1);
}
// 1-based position of sub in s; 0 when absent or sub is empty.
inline int64_t Pos(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  size_t p = s.find(sub);
  return p == std::string_view::npos ? 0 : static_cast<int64_t>(p) + 1;
}
// The character at a 1-based position, '\0' outside the text.
inline char At(std::string_view s, int64_t index) {
  return index >= 1 && index <= static_cast<int64_t>(s.size()) ? s[static_cast<size_t>(index - 1)] : '\0';
}
inline char UpChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
inline std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpChar(c);
  return r;
}
inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpChar(a[i]) != UpChar(b[i])) return false;
  return true;
}
// Copy(s, index, text.size()) equals text, ASCII case folded.
inline bool SameAt(std::string_view s, int64_t index, std::string_view text) {
  return SameText(Copy(s, index, static_cast<int64_t>(text.size())), text);
}
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Four digits and '_' at the start of a name longer than 5 characters.
inline bool HasSequencePrefix(std::string_view s) {
  return s.size() > 5 && IsDigit(s[0]) && IsDigit(s[1]) && IsDigit(s[2]) && IsDigit(s[3]) && s[4] == '_';
}

}  // namespace NameText
