// Failures made to happen: the few functions that own file writes, renames
// and transfers ask here whether this call is to fail, and fail it the way
// the system would (an errno, an HTTP answer, a cut body). Rules come from
// SetFaults (tests) or from BREVANO_FAULTS, read once at the first question;
// without either nothing ever fails here.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum TFaultOp : uint8_t { foWrite, foRename, foDownload, foUpload };
enum TFaultKind : uint8_t {
  fkNoSpace,       // ENOSPC
  fkNoPermission,  // EACCES
  fkIoError,       // EIO
  fkReadOnly,      // EROFS
  fkNotFound,      // a download answered 404
  fkCutShort,      // a download that ends after half its body
  fkRefused,       // an upload the shop refuses
};

struct TFaultRule {
  TFaultOp Op = foWrite;
  TFaultKind Kind = fkNoSpace;
  std::string Match;   // a substring of the path or URL; empty matches every call
  int32_t Times = -1;  // the calls it still fails; -1 every one
};

// "op:kind:[times:]match" entries separated by ';', with op write, rename,
// download or upload, kind nospace, noperm, eio, rofs, 404, cut or refused,
// and match the rest of the entry (colons included); false (and no rules)
// on anything else.
bool ParseFaults(const std::string& text, std::vector<TFaultRule>& rules);
// Replaces the rules, those of the environment included.
void SetFaults(std::vector<TFaultRule> rules);
void ClearFaults();
// The kind this call fails with, the rule's count taken; none for most calls.
std::optional<TFaultKind> FaultFor(TFaultOp op, const std::string& pathOrUrl);
// The errno a file fault stands for; 0 for the transfer kinds.
int FaultErrno(TFaultKind kind);
// The calls failed here since the rules were last set.
int32_t FaultsMet();
