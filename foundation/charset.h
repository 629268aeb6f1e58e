// Text conversion between UTF-8 (the program's strings), UTF-16LE (the wide
// text of stored records) and code page 949 (the single-byte "ANSI" text of
// files written on Windows). Every such conversion in the program goes
// through these routines; they never throw.
// Bad input is replaced, not dropped: undecodable bytes or unpaired
// surrogates become U+FFFD in UTF-8/UTF-16 results, and characters that
// code page 949 cannot hold become '?' (as the Windows conversion does).
#pragma once
#include <string>
#include <string_view>

std::string Cp949ToUtf8(std::string_view ansi);
std::string Utf8ToCp949(std::string_view utf8);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view wide);

std::u16string Cp949ToUtf16(std::string_view ansi);
std::string Utf16ToCp949(std::u16string_view wide);

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Number of code points, counting each undecodable byte as one.
size_t Utf8Length(std::string_view text);
