// The one save path: a file is written to a hidden temporary beside its
// target and renamed over it only when complete. The temporary is locked
// while its save runs, so a later save into the folder, or the program's
// start, can tell a killed save's leftover (no lock) from a running save's
// file and remove only the former.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
  // Writes all of data at the file's position; false on the first failed write.
  bool Write(const void* data, size_t size);
  // Syncs the temporary and renames it over the target (keeping the mode of
  // the file it replaces); false leaves the target as it was. A write made
  // on Fd() elsewhere that failed shows here at the latest.
  bool Commit();
  // The errno of the first failure (of the creation, a write, the sync or
  // the rename); 0 while none. Also kept as the thread's LastSaveError.
  int Error() const { return FError; }

private:
  bool Fail(int err);

  std::string FTarget, FName;
  int FFd = -1;
  int FError = 0;
  int FWriteFault = 0;  // the errno the fault hook gave this save's writes
  bool FCommitted = false;
};

// The one writer of whole files: bytes into a TSaveTemp beside fileName,
// renamed over it once all are written and synced. On false the old file (or
// none) is there, no temporary is left and LastSaveError says why.
bool WriteFileReplacing(const std::string& fileName, const void* data, size_t size);
bool WriteFileReplacing(const std::string& fileName, const std::vector<uint8_t>& bytes);
bool WriteFileReplacing(const std::string& fileName, const std::string& bytes);

// The errno of this thread's last failed save (TSaveTemp, WriteFileReplacing).
int LastSaveError();
void SetLastSaveError(int err);
// Why a file could not be written, in the customer's words (Korean):
// no space, no permission, a read-only folder, an I/O error.
std::string SaveErrorText(int err);

// True for the names TSaveTemp gives: "." + target name + ".saving-" + six characters.
bool IsSaveTempName(const std::string& fileName);
// Removes the temporaries in folder that no running save holds; the number removed.
int32_t RemoveStaleSaveTemps(const std::string& folder);
