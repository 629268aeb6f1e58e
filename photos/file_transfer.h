// Copying or moving files and folders into a folder, as a paste or a drop
// does. Nothing is ever replaced: a name already in the target asks whether
// to skip the item or keep both (the new one numbered). A folder never goes
// into itself or below itself; links are copied as links; a move across file
// systems copies fully before it deletes its source. Failures are reported
// once, in one box, at the end.
#pragma once
#include <string>
#include <vector>

class TControl;

struct TTransferResult {
  int Done = 0;
  int Skipped = 0;
  int Failed = 0;
  bool Refused = false;                // a folder into itself: nothing done
  std::vector<std::string> Created;    // target paths made
};

TTransferResult TransferFiles(const std::vector<std::string>& sources, const std::string& targetFolder, bool move,
                              TControl* owner);
// True when child is folder itself or lies below it (lexically and after
// resolving links).
bool IsSameOrBelow(const std::string& folder, const std::string& child);
// "name (n).ext" for the first n >= 2 not present in folder.
std::string NumberedName(const std::string& folder, const std::string& name);
