// The program's plain-text log: time-stamped entries with the milliseconds
// since the previous one, aligned continuation lines, a banner whenever the
// log is opened, and a cap that drops the oldest nine tenths of the file.
// The file is opened, appended to and closed for every entry. Every line is
// also added to an optional on-screen list that keeps its newest lines.
// Logging never throws: a file that cannot be written is reported once on
// stderr and otherwise ignored.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/geometry.h"

using TLogViewer = std::vector<std::string>;

void InitializeDebugLog();
void FinalizeDebugLog();

// Local time as a TDateTime; tests fix it. An empty function restores the clock.
void SetDebugLogClock(std::function<TDateTime()> clock);

// FileName becomes the log (created, or appended to), viewer the mirror; an
// empty line and the "### Log Start (" banner are written.
void DebugLogOpen(const std::string& fileName, TLogViewer* viewer);
void DebugLogSetViewer(TLogViewer* viewer);
// The folder of "debug.log", the log used before any DebugLogOpen (and after
// FinalizeDebugLog); created on first use. Empty: the current folder.
void SetDebugLogDefaultFolder(const std::string& folder);
// One entry; before any DebugLogOpen the log is "debug.log" in the default folder.
void DebugLog(const std::string& text);
// Text as DebugLog writes it, then every line of lines as a continuation
// line (empty ones too); nothing when lines is null.
void DebugLogList(const std::string& text, const std::vector<std::string>* lines);
// Cuts at CR LF, CR and LF; keeps the parts that are not blank, untrimmed.
void SplitLogLines(const std::string& text, std::vector<std::string>& list);
// Over limit bytes: with 100 lines or more the first Trunc(count * 0.9) go,
// with fewer the file is emptied.
void TrimLog(const std::string& fileName, int64_t limit);
// The current log file name ("" until opened).
const std::string& DebugLogFileName();
