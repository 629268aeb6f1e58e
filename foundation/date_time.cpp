/*
 * Converts between a TDateTime double, calendar fields, Unix and DOS times, and fixed-width text.
 * DecodeDateTime and TryEncodeDateTime are the centre: nearly every other conversion goes through
 * one of them, and they rest on CivilFromDays and DaysFromCivil, which count days from 1970. The
 * text functions reach the decoder through PartsOrNow, which swaps in the current time for a value
 * that cannot be decoded. The two timers at the end use the steady clock instead, so setting the
 * system time does not disturb them, and both must be started with mode 0 before mode 1 means
 * anything.
 */
#include "foundation/date_time.h"

#include <chrono>
#include <cmath>

#include "foundation/text_routines.h"

namespace {

constexpr double MSecsPerDay = 86400000.0;
// 0001-01-01 and 9999-12-31 as TDateTime day numbers.
constexpr double MinDateTime = -693593.0;
// An exclusive bound: the last day of 9999 is number 2958465, so any time on that day still passes
// the >= test in DecodeDateTime.
constexpr double MaxDateTime = 2958466.0;

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the year before, so a leap day falls at the very end
  // of the shifted year and needs no special case below.
  y -= m <= 2;
  // Division truncates toward zero, so 399 is taken off first to make a negative year round down
  // to its own 400-year era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Months from March on repeat a 153-day pattern every five months. April has index 1 and starts
  // at day (153 + 2) / 5 = 31; January has index 10 and starts at day 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil. For z = 0 the shifted day is 719468: era 4, day 135080 of the era,
// year 369 of the era, day 306 of the March-based year, month index 10. That comes out as day 1,
// month 1, and 1969 + 1 = 1970, because January belongs to the next calendar year.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr int64_t UnixEpochDay = 25569;  // 1970-01-01 as a TDateTime

TDateTimeParts PartsOrNow(TDateTime dt) {
  TDateTimeParts p;
  if (!DecodeDateTime(dt, p)) DecodeDateTime(Now(), p);
  return p;
}

std::string Two(int v) { return ZeroPad(v, 2); }

}  // namespace

TDateTime Now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  time_t secs = static_cast<time_t>(ms / 1000);
  int msPart = static_cast<int>(ms % 1000);
  // Before 1970 the remainder is negative. At -1 ms secs is 0 and msPart -1, which becomes second
  // -1 with 999 ms.
  if (msPart < 0) { msPart += 1000; --secs; }
  struct tm lt;
  localtime_r(&secs, &lt);
  // A leap second arrives as 60, which TryEncodeDateTime would refuse, leaving the result 0; it is
  // held at 59 instead.
  TDateTimeParts p{lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min,
                   lt.tm_sec > 59 ? 59 : lt.tm_sec, msPart};
  TDateTime r = 0;
  TryEncodeDateTime(p, r);
  return r;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  // The month is tested before DaysInMonth is called, since that function indexes its table with
  // it unchecked.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  result = static_cast<double>(DaysFromCivil(year, month, day) + UnixEpochDay);
  return true;
}

bool TryEncodeDateTime(const TDateTimeParts& p, TDateTime& result) {
  TDateTime date;
  if (!TryEncodeDate(p.Year, p.Month, p.Day, date)) return false;
  if (p.Hour < 0 || p.Hour > 23 || p.Minute < 0 || p.Minute > 59 || p.Second < 0 ||
      p.Second > 59 || p.MilliSecond < 0 || p.MilliSecond > 999)
    return false;
  // The time as a fraction of a day: 18:00 is 0.75. On 1899-12-29, day -1, the result is therefore
  // -1.75, not -0.25.
  double t = (((p.Hour * 60.0 + p.Minute) * 60.0 + p.Second) * 1000.0 + p.MilliSecond) / MSecsPerDay;
  // Before 1899-12-30 the fraction counts forward from the day's start
  // while the whole part counts backward, as the stored format has it.
  result = date >= 0 ? date + t : date - t;
  return true;
}

TDateTime MakeDate(uint16_t year, uint16_t month, uint16_t day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r))
    throw EConvertError("Invalid argument to date encode");
  return r;
}

bool DecodeDateTime(TDateTime dt, TDateTimeParts& parts) {
  if (!std::isfinite(dt) || dt < MinDateTime || dt >= MaxDateTime) return false;
  // Truncating rather than flooring mirrors the encoder: -1.75 splits into day -1 and 0.75, which
  // is 18:00 again.
  double whole = std::trunc(dt);
  // Most times have no exact binary fraction, so rounding is needed to get back the millisecond
  // that was encoded; a plain cast could land one too low.
  int64_t ms = static_cast<int64_t>(std::nearbyint(std::fabs(dt - whole) * MSecsPerDay));
  int64_t day = static_cast<int64_t>(whole);
  if (ms >= static_cast<int64_t>(MSecsPerDay)) {  // rounding reached midnight
    ms -= static_cast<int64_t>(MSecsPerDay);
    day += dt >= 0 ? 1 : -1;
  }
  TDateTimeParts p;
  CivilFromDays(day - UnixEpochDay, p.Year, p.Month, p.Day);
  if (p.Year < 1 || p.Year > 9999) return false;
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.MilliSecond = static_cast<int>(ms % 1000);
  // The caller's struct is written only here, after the last test that can fail.
  parts = p;
  return true;
}

TDateTime UnixToDateTime(time_t t) {
  struct tm lt;
  if (!localtime_r(&t, &lt)) return 0;
  TDateTimeParts p{lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min,
                   lt.tm_sec > 59 ? 59 : lt.tm_sec, 0};
  TDateTime r = 0;
  TryEncodeDateTime(p, r);
  return r;
}

time_t DateTimeToUnix(TDateTime dt) {
  TDateTimeParts p;
  if (!DecodeDateTime(dt, p)) return 0;
  struct tm lt = {};
  lt.tm_year = p.Year - 1900;
  lt.tm_mon = p.Month - 1;
  lt.tm_mday = p.Day;
  lt.tm_hour = p.Hour;
  lt.tm_min = p.Minute;
  lt.tm_sec = p.Second;
  // A negative value makes mktime work out itself whether daylight saving applied at that local
  // time.
  lt.tm_isdst = -1;
  return mktime(&lt);
}

uint32_t DateTimeToDosTime(TDateTime dt) {
  TDateTimeParts p;
  if (!DecodeDateTime(dt, p) || p.Year < 1980 || p.Year > 2107) return 0;
  uint32_t date = (uint32_t(p.Year - 1980) << 9) | (uint32_t(p.Month) << 5) | uint32_t(p.Day);
  // Five bits hold the seconds in steps of two, so an odd second comes back one lower: 9 is stored
  // as 4 and read as 8.
  uint32_t time = (uint32_t(p.Hour) << 11) | (uint32_t(p.Minute) << 5) | uint32_t(p.Second / 2);
  return (date << 16) | time;
}

TDateTime DosTimeToDateTime(uint32_t dosTime) {
  uint32_t date = dosTime >> 16, time = dosTime & 0xFFFF;
  TDateTimeParts p{int(date >> 9) + 1980, int((date >> 5) & 15), int(date & 31),
                   int(time >> 11), int((time >> 5) & 63), int((time & 31) * 2), 0};
  TDateTime r = 0;
  // The fields are not checked while unpacking. A packed 0 has month 0 and day 0, which the
  // encoder refuses.
  return TryEncodeDateTime(p, r) ? r : 0;
}

double DateTimeToNumber(TDateTime dt) {
  TDateTimeParts p = PartsOrNow(dt);
  // 2024-03-05 14:07:09 gives 20240305140709. Fourteen digits stay below 2^53, so the double holds
  // the number exactly.
  return p.Year * 1e10 + p.Month * 1e8 + p.Day * 1e6 + p.Hour * 1e4 + p.Minute * 100.0 + p.Second;
}

std::string ShortDateText(std::string_view sep, TDateTime dt) {
  TDateTimeParts p = PartsOrNow(dt);
  std::string s(sep);
  return Two(p.Year % 100) + s + Two(p.Month) + s + Two(p.Day);
}

std::string DateText(std::string_view sep, TDateTime dt) {
  TDateTimeParts p = PartsOrNow(dt);
  std::string s(sep);
  return ZeroPad(p.Year, 4) + s + Two(p.Month) + s + Two(p.Day);
}

std::string TimeText(std::string_view sep, TDateTime dt) {
  TDateTimeParts p = PartsOrNow(dt);
  std::string s(sep);
  return Two(p.Hour) + s + Two(p.Minute) + s + Two(p.Second);
}

std::string DateTimeText(std::string_view sep, TDateTime dt) {
  TDateTimeParts p;
  if (!DecodeDateTime(dt, p)) dt = Now();  // one moment for both halves
  return DateText(sep, dt) + " " + TimeText(sep, dt);
}

std::string NowTimeText() {
  TDateTimeParts p = PartsOrNow(Now());
  return Two(p.Hour) + ":" + Two(p.Minute) + ":" + Two(p.Second) + " " + Two(p.MilliSecond / 10);
}

std::string NowStampText() {
  TDateTimeParts p = PartsOrNow(Now());
  return Two(p.Month) + Two(p.Day) + "_" + Two(p.Hour) + Two(p.Minute) + Two(p.Second);
}

float HiResTimer(THiResTimer& t, uint8_t mode) {
  auto counter = [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  if (mode == 0) {
    t.Frequency = 1000000000;
    t.Start = counter();
    return 0;
  }
  if (mode != 1) return 0;
  t.Stop = counter();
  int64_t diff = t.Stop - t.Start;
  if (diff <= 0 || t.Frequency <= 0) return 0;
  return static_cast<float>(static_cast<double>(diff) / static_cast<double>(t.Frequency) * 1000.0);
}

namespace {
// One start time shared by all callers: a new mode 0 restarts the measurement for everyone.
std::chrono::steady_clock::time_point StopWatchStart;
}

int32_t StopWatchMs(uint8_t mode) {
  using namespace std::chrono;
  if (mode == 0) {
    StopWatchStart = steady_clock::now();
    return 0;
  }
  if (mode != 1) return 0;
  int64_t ms = duration_cast<milliseconds>(steady_clock::now() - StopWatchStart).count();
  // The remainder also keeps the value within int32_t: 90000000 ms, or 25 hours, returns 3600000.
  return static_cast<int32_t>(ms % 86400000);
}
