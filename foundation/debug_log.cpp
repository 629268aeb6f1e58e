/*
 * Formats log entries, appends them to a file and copies each line to an optional viewer list. An
 * entry goes from DebugLog or DebugLogList to EntryLines, which settles the file name, trims an
 * oversized file and takes the stamp, and then to WriteLines, which does the output. All functions
 * share the one TLogState, so the time of the previous stamp and the write-failure flag carry over
 * from entry to entry and from file to file. Nothing here locks that state.
 */
#include "foundation/debug_log.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr int64_t kTrimLimit = 10240;
constexpr size_t kViewerLimit = 500;
// As wide as a usual stamp, so continuation lines align with the text: 8 for the time, 2 for " +",
// 6 digits and a blank. A gap of 1000000 ms or more has a seventh digit and pushes its first line
// one column further.
const std::string kIndent(17, ' ');

struct TLogState {
  std::string FileName;
  std::string DefaultFolder;
  TLogViewer* Viewer = nullptr;
  // 0 stands for no stamp taken yet.
  TDateTime Previous = 0;
  std::function<TDateTime()> Clock;
  bool Reported = false;
};

// Built on the first call, so logging also works from code that runs before InitializeDebugLog.
TLogState& State() {
  static TLogState state;
  return state;
}

// Days since 1899-12-30 of a civil date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // m is unsigned, so adding -3 wraps around and still yields m - 3 for the months from March on.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 moves the count to 1970-01-01, and 25569 moves it on to the TDateTime origin;
  // CivilFromDays takes both off again.
  return era * 146097 + static_cast<int64_t>(doe) - 719468 + 25569;
}

void CivilFromDays(int64_t days, int& y, int& m, int& d) {
  int64_t z = days - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

TDateTime SystemNow() {
  const auto now = std::chrono::system_clock::now();
  const time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&t, &local);
  const double day = static_cast<double>(DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                                       static_cast<unsigned>(local.tm_mday)));
  return day + (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ms / 1000.0) / 86400.0;
}

TDateTime ClockNow() {
  TLogState& s = State();
  return s.Clock ? s.Clock() : SystemNow();
}

std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// Date and time of a stamp, to the second.
void StampParts(TDateTime now, std::string& date, std::string& time) {
  // Rounding the whole stamp to milliseconds before splitting it lets a time just short of
  // midnight carry into the next day instead of showing hour 24.
  const int64_t ms = static_cast<int64_t>(std::floor(now * kMsPerDay + 0.5));
  int64_t day = ms / 86400000;
  int64_t msOfDay = ms % 86400000;
  // The remainder takes the sign of ms, so a stamp before the origin borrows one day to get a time
  // of day from 0 upward.
  if (msOfDay < 0) {
    msOfDay += 86400000;
    --day;
  }
  int y = 0, m = 0, d = 0;
  CivilFromDays(day, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  date = buf;
  const int secs = static_cast<int>(msOfDay / 1000);
  time = TwoDigits(secs / 3600) + ":" + TwoDigits(secs / 60 % 60) + ":" + TwoDigits(secs % 60);
}

// Takes a stamp: the time of day (with the date when full), the
// milliseconds since the previous stamp in at least six digits, one blank.
std::string TakeStamp(bool full) {
  TLogState& s = State();
  const TDateTime now = ClockNow();
  // When the clock has been set back, the gap is counted as 0 rather than as a negative number.
  if (now < s.Previous) s.Previous = now;
  int64_t delta = 0;
  // Stamps 1.5 seconds apart give 1500, printed as +001500. The first stamp of all shows +000000.
  if (s.Previous != 0) delta = std::llround((now - s.Previous) * kMsPerDay);
  s.Previous = now;
  std::string date, time;
  StampParts(now, date, time);
  char digits[32];
  std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(delta));
  return (full ? date + " " : std::string()) + time + " +" + digits + " ";
}

void Mirror(const std::string& line) {
  TLogViewer* viewer = State().Viewer;
  if (!viewer) return;
  // Once the list holds more than 500 lines, the oldest leaves for each one that comes in.
  if (viewer->size() > kViewerLimit) viewer->erase(viewer->begin());
  viewer->push_back(line);
}

void ReportOnce(const std::string& fileName) {
  TLogState& s = State();
  // The flag is not tied to a file name: after one report, failures on another log file stay
  // silent too, until InitializeDebugLog resets it.
  if (s.Reported) return;
  s.Reported = true;
  std::fprintf(stderr, "brevano: the log file '%s' cannot be written; logging goes on without it\n",
               fileName.c_str());
}

// Appends the lines (each followed by CR LF) and mirrors them.
void WriteLines(const std::vector<std::string>& lines) {
  TLogState& s = State();
  // Binary append mode keeps the CR LF written below as it is.
  std::FILE* f = std::fopen(s.FileName.c_str(), "ab");
  bool ok = f != nullptr;
  for (const auto& line : lines) {
    // ok comes last in the chain, so the writes are still tried after an earlier failure and that
    // failure is not forgotten.
    if (f) ok = std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fwrite("\r\n", 1, 2, f) == 2 && ok;
    Mirror(line);
  }
  // Buffered bytes may reach the disk only at the close, so a full disk can first show up here.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) ReportOnce(s.FileName);
}

// The entry lines of a text: one stamped line, or a stamped first line and
// indented further lines when the text holds two or more non-blank lines.
std::vector<std::string> EntryLines(const std::string& text) {
  TLogState& s = State();
  std::error_code ec;
  if (s.FileName.empty()) {
    // The name is kept in the state, so a later change of the default folder has no effect until
    // the name is cleared.
    s.FileName = s.DefaultFolder + "debug.log";
    if (!s.DefaultFolder.empty()) std::filesystem::create_directories(s.DefaultFolder, ec);
  }
  // Trimming comes before the append, so the new entry itself is not cut away.
  if (std::filesystem::exists(s.FileName, ec)) TrimLog(s.FileName, kTrimLimit);
  std::vector<std::string> parts;
  SplitLogLines(text, parts);
  const std::string stamp = TakeStamp(false);
  std::vector<std::string> lines;
  if (parts.size() >= 2) {
    lines.push_back(stamp + parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) lines.push_back(kIndent + parts[i]);
  } else {
    // The text is used as it came, not parts[0], because a blank text has no parts and still gets
    // its stamped line.
    lines.push_back(stamp + text);
  }
  return lines;
}

// Unlike SplitLogLines this keeps blank lines, so they count in TrimLog and survive in the part
// that is kept.
std::vector<std::string> FileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      lines.push_back(bytes.substr(start, i - start));
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

}  // namespace

// A clock set through SetDebugLogClock stays in force.
void InitializeDebugLog() {
  TLogState& s = State();
  s.FileName.clear();
  s.DefaultFolder.clear();
  s.Viewer = nullptr;
  s.Previous = 0;
  s.Reported = false;
}

// The default folder and the previous stamp remain, so a later DebugLog goes on in the default
// log.
void FinalizeDebugLog() {
  State().FileName.clear();
  State().Viewer = nullptr;
}

void SetDebugLogDefaultFolder(const std::string& folder) {
  std::string f = folder;
  if (!f.empty() && f.back() != '/') f += '/';
  State().DefaultFolder = f;
}

void SetDebugLogClock(std::function<TDateTime()> clock) { State().Clock = std::move(clock); }

const std::string& DebugLogFileName() { return State().FileName; }

void DebugLogOpen(const std::string& fileName, TLogViewer* viewer) {
  TLogState& s = State();
  s.FileName = fileName;
  s.Viewer = viewer;
  // Setting the previous stamp first makes the banner's gap start at this opening, not at the last
  // entry of the earlier log.
  s.Previous = ClockNow();
  const std::string banner = "### Log Start (" + TakeStamp(true) + ")  ##################";
  WriteLines({std::string(), banner});
}

void DebugLogSetViewer(TLogViewer* viewer) { State().Viewer = viewer; }

void DebugLog(const std::string& text) { WriteLines(EntryLines(text)); }

void DebugLogList(const std::string& text, const std::vector<std::string>* lines) {
  // Leaving before EntryLines means no stamp is taken, so the gap shown by the next entry is
  // unaffected.
  if (!lines) return;
  std::vector<std::string> out = EntryLines(text);
  for (const auto& line : *lines) out.push_back(kIndent + line);
  WriteLines(out);
}

void SplitLogLines(const std::string& text, std::vector<std::string>& list) {
  list.clear();
  size_t start = 0;
  auto add = [&](size_t end) {
    const std::string part = text.substr(start, end - start);
    bool blank = true;
    // Control characters and blanks count as blank. The unsigned type matters: as negative chars,
    // the bytes of UTF-8 text would pass for blank as well.
    for (unsigned char c : part) blank = blank && c <= ' ';
    if (!blank)
      list.push_back(part);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      add(i);
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) add(text.size());
}

void TrimLog(const std::string& fileName, int64_t limit) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) return;
  const auto size = std::filesystem::file_size(fileName, ec);
  if (ec || static_cast<int64_t>(size) <= limit) return;
  std::ifstream in(fileName, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Closed before the same file is opened again for writing.
  in.close();
  std::vector<std::string> lines = FileLines(bytes);
  std::string kept;
  if (lines.size() >= 100) {
    // Of 250 lines the first 225 go and 25 stay. Below 100 lines kept stays empty, and opening
    // with "wb" empties the file.
    const size_t drop = static_cast<size_t>(std::trunc(static_cast<double>(lines.size()) * 0.9));
    for (size_t i = drop; i < lines.size(); ++i) kept += lines[i] + "\r\n";
  }
  std::FILE* f = std::fopen(fileName.c_str(), "wb");
  if (!f) {
    ReportOnce(fileName);
    return;
  }
  const bool ok = std::fwrite(kept.data(), 1, kept.size(), f) == kept.size();
  if (std::fclose(f) != 0 || !ok) ReportOnce(fileName);
}
