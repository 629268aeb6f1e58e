// The splitter and joiner of the "::"-separated lines in which the shop's
// server, the web pages and the print options speak (also used with "=").
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int32_t MaxBpTokens = 180;

struct TbpTokens {
  int32_t Count = 0;
  std::string Items[MaxBpTokens];
};

// Splits Trim(s) at every delim, each part trimmed; empty parts between two
// delimiters are kept, a trailing delimiter adds none. Without delim in s
// (or with an empty delim): Count 1, item 0 = Trim(s), result false.
// Parts beyond the 180th are dropped.
bool SplitBpTokens(std::string_view s, TbpTokens& tokens, std::string_view delim);
// Items 0..Count-1 joined with " :: ".
std::string JoinBpTokens(const TbpTokens& tokens);
