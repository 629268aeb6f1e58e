/*
 * Splits a delimited line into a fixed-size table of trimmed parts, and joins such a table back
 * into one line.
 */
#include "foundation/tokens.h"

#include "foundation/text_routines.h"

bool SplitBpTokens(std::string_view s, TbpTokens& tokens, std::string_view delim) {
  tokens.Count = 0;
  // Clears the whole table, so a reused record keeps no parts beyond the new Count.
  for (auto& item : tokens.Items) item.clear();
  std::string rest = Trim(s);
  if (delim.empty() || rest.find(delim) == std::string::npos) {
    tokens.Count = 1;
    tokens.Items[0] = rest;
    return false;
  }
  std::string_view view = rest;
  while (!view.empty() && tokens.Count < MaxBpTokens) {
    size_t b = 0;
    while (b < view.size() && static_cast<unsigned char>(view[b]) <= ' ') ++b;
    view.remove_prefix(b);
    if (view.empty()) break;
    size_t p = view.find(delim);
    if (p == std::string_view::npos) {
      tokens.Items[tokens.Count++] = Trim(view);
      view = {};
    } else {
      // "a::::b::" yields "a", "" and "b"; after the last delimiter the view is empty and the loop
      // ends.
      tokens.Items[tokens.Count++] = Trim(view.substr(0, p));
      view.remove_prefix(p + delim.size());
    }
  }
  return true;
}

std::string JoinBpTokens(const TbpTokens& tokens) {
  std::string out;
  // Count is a public field, so it is clamped to the array before use.
  int32_t n = tokens.Count < 0 ? 0 : (tokens.Count > MaxBpTokens ? MaxBpTokens : tokens.Count);
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) out += " :: ";
    out += tokens.Items[i];
  }
  return out;
}
