/*
 * Makes chosen file and network operations fail on demand, following rules from the BREVANO_FAULTS
 * variable or from SetFaults. Code about to do such an operation asks FaultFor, which returns the
 * kind of failure to act out or nothing, and FaultErrno turns that kind into an errno. The rules
 * and the count of faults met are one shared state, used under its lock.
 */
#include "foundation/fault_hook.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace {

struct TFaults {
  std::mutex Lock;
  bool Read = false;  // the environment was read, or rules were set
  std::vector<TFaultRule> Rules;
  int32_t Met = 0;
};

TFaults& Faults() {
  static TFaults faults;
  return faults;
}

// Under the lock.
void ReadEnvironmentOnce(TFaults& f) {
  if (f.Read) return;
  // Set before parsing, so a malformed text is not parsed again; ParseFaults leaves no rules in
  // that case.
  f.Read = true;
  if (const char* text = std::getenv("BREVANO_FAULTS")) ParseFaults(text, f.Rules);
}

std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(at, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  // The rest after the last separator is a part too, so an empty text yields one empty part.
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

// All or nothing: one bad entry clears the rules already read. Empty entries are skipped, so a
// closing semicolon does no harm.
bool ParseFaults(const std::string& text, std::vector<TFaultRule>& rules) {
  rules.clear();
  static const struct {
    const char* Name;
    TFaultOp Op;
  } ops[] = {{"write", foWrite}, {"rename", foRename}, {"download", foDownload}, {"upload", foUpload}};
  static const struct {
    const char* Name;
    TFaultKind Kind;
  } kinds[] = {{"nospace", fkNoSpace}, {"noperm", fkNoPermission}, {"eio", fkIoError}, {"rofs", fkReadOnly},
               {"404", fkNotFound},    {"cut", fkCutShort},        {"refused", fkRefused}};
  for (const std::string& entry : Split(text, ';')) {
    if (entry.empty()) continue;
    // The match is the rest of the entry: a URL keeps its colons.
    const size_t first = entry.find(':'), second = first == std::string::npos ? first : entry.find(':', first + 1);
    if (second == std::string::npos) return rules.clear(), false;
    // "write:nospace:2:/tmp/a" splits into write, nospace and the rest "2:/tmp/a", from which the
    // count 2 is taken below.
    const std::string opName = entry.substr(0, first), kindName = entry.substr(first + 1, second - first - 1);
    std::string match = entry.substr(second + 1);
    TFaultRule rule;
    bool op = false, kind = false;
    for (const auto& o : ops)
      if (opName == o.Name) rule.Op = o.Op, op = true;
    for (const auto& k : kinds)
      if (kindName == k.Name) rule.Kind = k.Kind, kind = true;
    // A count comes first in the rest, digits followed by a colon.
    const size_t colon = match.find(':');
    if (colon != std::string::npos && colon > 0 &&
        match.find_first_not_of("0123456789") == colon) {
      rule.Times = static_cast<int32_t>(std::strtol(match.substr(0, colon).c_str(), nullptr, 10));
      match = match.substr(colon + 1);
      if (rule.Times <= 0) return rules.clear(), false;
    }
    if (!op || !kind) return rules.clear(), false;
    rule.Match = match;
    rules.push_back(rule);
  }
  return true;
}

void SetFaults(std::vector<TFaultRule> rules) {
  TFaults& f = Faults();
  std::lock_guard<std::mutex> g(f.Lock);
  // Marks the environment as dealt with, so it cannot replace these rules later. ClearFaults comes
  // through here as well.
  f.Read = true;
  f.Rules = std::move(rules);
  f.Met = 0;
}

void ClearFaults() { SetFaults({}); }

std::optional<TFaultKind> FaultFor(TFaultOp op, const std::string& pathOrUrl) {
  TFaults& f = Faults();
  std::lock_guard<std::mutex> g(f.Lock);
  ReadEnvironmentOnce(f);
  for (TFaultRule& r : f.Rules) {
    // The first fitting rule wins, so order matters. A rule whose Times has run down to 0 lets
    // later ones have their turn; a negative Times does not run down.
    if (r.Op != op || r.Times == 0 || pathOrUrl.find(r.Match) == std::string::npos) continue;
    if (r.Times > 0) --r.Times;
    ++f.Met;
    return r.Kind;
  }
  return std::nullopt;
}

int FaultErrno(TFaultKind kind) {
  switch (kind) {
    case fkNoSpace: return ENOSPC;
    case fkNoPermission: return EACCES;
    case fkIoError: return EIO;
    case fkReadOnly: return EROFS;
    // The remaining kinds have no errno here.
    default: return 0;
  }
}

int32_t FaultsMet() {
  TFaults& f = Faults();
  std::lock_guard<std::mutex> g(f.Lock);
  return f.Met;
}
