// The one save path: a file is written to a hidden temporary beside its
// target and renamed over it only when complete. The temporary is locked
// while its save runs, so a later save into the folder, or the program's
// start, can tell a killed save's leftover (no lock) from a running save's
// file and remove only the former.
#pragma once
#include <cstdint>
#include <string>

class TSaveTemp final {
public:
  // Removes the folder's stale temporaries, then creates this save's own;
  // Valid() is false when it could not be made.
  explicit TSaveTemp(const std::string& target);
  // An uncommitted temporary is removed.
  ~TSaveTemp();
  TSaveTemp(const TSaveTemp&) = delete;
  TSaveTemp& operator=(const TSaveTemp&) = delete;

  bool Valid() const { return FFd >= 0; }
  // Open for writing from the start; it stays open (and locked) until
  // Commit or the end of the object.
  int Fd() const { return FFd; }
  const std::string& Name() const { return FName; }
  // Syncs the temporary and renames it over the target (keeping the mode of
  // the file it replaces); false leaves the target as it was.
  bool Commit();

private:
  std::string FTarget, FName;
  int FFd = -1;
  bool FCommitted = false;
};

// True for the names TSaveTemp gives: "." + target name + ".saving-" + six characters.
bool IsSaveTempName(const std::string& fileName);
// Removes the temporaries in folder that no running save holds; the number removed.
int32_t RemoveStaleSaveTemps(const std::string& folder);
