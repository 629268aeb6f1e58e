// Number texts and small string helpers. The parsers read text typed by
// users or sent by the shop's server; they never throw and fall back to the
// caller's default for anything that is not a number of their kind. The
// decimal separator is always '.', whatever the locale.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/geometry.h"

// Removes characters up to ' ' (blanks and control characters) at both ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string UpperCase(std::string_view s);  // ASCII letters only
std::string LowerCase(std::string_view s);  // ASCII letters only

// Every character of s itself (blanks included) a digit or '-'; false when
// Trim(s) is empty.
bool IsIntText(std::string_view s);
bool IsFloatText(std::string_view s);
// Mode 0: '+', '-' or digit; 1: digit; 2: '-' or digit; 3: '+', '-', digit
// or '.'; other modes: false.
bool IsNumberChar(uint8_t mode, char ch);
bool IsNumberText(uint8_t mode, std::string_view s);  // empty text: true
bool IsAsciiText(std::string_view s);                  // no byte above 127

int32_t ParseInt(std::string_view s);
// Decimal, or hexadecimal after a leading '$' (up to 8 digits, $FFFFFFFF
// is -1). Anything else, overflow included, gives def.
int32_t ParseIntDef(std::string_view s, int32_t def);
// '-' alone reads as 0; anything that is not a number, or does not fit a
// Single, gives def.
float ParseFloatDef(std::string_view s, float def);

int32_t FirstDigitPos(std::string_view s);  // 1-based; -1 when none
int32_t LastDigitPos(std::string_view s);   // 1-based; -1 when none
// Trim(s) with every non-digit character between the first and the last
// digit replaced by '0' ("12x34" -> "12034").
std::string FillDigitGaps(std::string_view s);
// Decimal value padded on the left with '0' to width; never cut. A negative
// value is padded in front of its sign (-5 to width 4 gives "00-5").
std::string ZeroPad(int32_t value, int32_t width);
std::string BoolToText(bool b);
std::string IfThenStr(bool cond, std::string_view trueText, std::string_view falseText);
char UnitLetter(TUnit u);  // 'p', 'c', 'i', 'm'
std::string RemoveSpaces(std::string_view s);  // drops ' ' only
