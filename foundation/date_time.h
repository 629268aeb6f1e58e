// TDateTime (days since 1899-12-30, local time, as a double) and the date
// and time texts in the fixed digit layouts the program writes into file
// names and logs. Texts never fail: a date-time that cannot be decoded
// (NaN, infinite, outside the years 1..9999) is replaced by the current time.
#pragma once
#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/geometry.h"

class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TDateTimeParts {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

TDateTime Now();  // local time
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeDateTime(const TDateTimeParts& parts, TDateTime& result);
// Midnight of that day; an impossible date raises EConvertError.
TDateTime MakeDate(uint16_t year, uint16_t month, uint16_t day);
// False for a value that can not be decoded (parts untouched).
bool DecodeDateTime(TDateTime dt, TDateTimeParts& parts);

// Seconds since 1970-01-01 UTC <-> local TDateTime.
TDateTime UnixToDateTime(time_t t);
time_t DateTimeToUnix(TDateTime dt);
// Packed DOS date-time: date in the high word ((year-1980) << 9 | month << 5
// | day), time in the low word (hour << 11 | minute << 5 | second / 2).
// Dates outside 1980..2107 give 0.
uint32_t DateTimeToDosTime(TDateTime dt);
TDateTime DosTimeToDateTime(uint32_t dosTime);  // 0 when the fields are impossible

// YYYYMMDDHHMMSS as a number.
double DateTimeToNumber(TDateTime dt);
std::string ShortDateText(std::string_view sep, TDateTime dt);  // YY sep MM sep DD
std::string DateText(std::string_view sep, TDateTime dt);       // YYYY sep MM sep DD
std::string TimeText(std::string_view sep, TDateTime dt);       // HH sep MM sep SS
std::string DateTimeText(std::string_view sep, TDateTime dt);   // date, blank, time
std::string NowTimeText();   // HH:MM:SS cc (cc = milliseconds div 10)
std::string NowStampText();  // MMDD_HHMMSS

struct THiResTimer {
  int64_t Start = 0;
  int64_t Stop = 0;
  int64_t Frequency = 0;
};

// Mode 0 starts (returns 0); mode 1 stops and returns the milliseconds
// between, 0 when the difference or the frequency is not positive.
float HiResTimer(THiResTimer& t, uint8_t mode);
// Mode 0 remembers now and returns 0; mode 1 returns the milliseconds since
// then with whole days dropped. Other modes: 0.
int32_t StopWatchMs(uint8_t mode);
