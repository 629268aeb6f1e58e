// Number parsers, the token splitter and the URL-to-file-name helpers on
// arbitrary text (server answers, file names).
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/text_routines.h"
#include "foundation/tokens.h"
#include "foundation/url_routines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  std::string s(reinterpret_cast<const char*>(data), size);
  // Storing into a volatile keeps the parser calls from being dropped as unused work.
  volatile int64_t sink = int64_t(ParseIntDef(s, -7)) + ParseInt(s) + FirstDigitPos(s) + LastDigitPos(s);
  volatile float fsink = ParseFloatDef(s, 1.5f);
  (void)sink;
  (void)fsink;
  std::string gaps = FillDigitGaps(s);
  if (gaps.size() > s.size()) __builtin_trap();

  // The table is static and so carries the tokens of the previous input; SplitBpTokens must set
  // Count anew each time, which the check below relies on.
  static TbpTokens tokens;
  // The lowest bit of the first byte picks the separator: 'a' (0x61) splits at "=", 'b' (0x62) at
  // "::". An empty input uses "::".
  const char* delim = size > 0 && (data[0] & 1) ? "=" : "::";
  SplitBpTokens(s, tokens, delim);
  if (tokens.Count < 1 || tokens.Count > MaxBpTokens) __builtin_trap();
  std::string joined = JoinBpTokens(tokens);
  volatile size_t touched = joined.size();
  (void)touched;

  for (const std::string& name : {UrlToFileName(s, true), UrlToFileName(s, false),
                                  UrlToSafeFileName(s, 0), SafeFileName(s)}) {
    if (name.empty() || name == "." || name == "..") __builtin_trap();
    // The loop variable is unsigned because bytes from 0x80 up, as in UTF-8 names, would be
    // negative in a signed char and trip the c < 0x20 test.
    for (unsigned char c : name)
      if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) __builtin_trap();
  }
  std::string url = s;
  StripUrlQuery(url);
  if (url.size() > s.size()) __builtin_trap();
  std::string base = UrlBasePath(s);
  std::string stripped = File_StripExt(s);
  (void)base;
  (void)stripped;
  return 0;
}
