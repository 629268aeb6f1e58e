// Counts the running instances of the program with locks that the kernel
// releases when a process ends, however it ends: each instance holds an
// flock on its own file "<pid>-<n>.lock" in a shared folder, and the count
// is the number of files whose lock is held. A killed instance therefore
// never leaves the count raised; its file is removed by the next count.
#pragma once
#include <string>

class TInstanceCounter final {
public:
  TInstanceCounter() = default;
  ~TInstanceCounter() { Leave(); }
  TInstanceCounter(const TInstanceCounter&) = delete;
  TInstanceCounter& operator=(const TInstanceCounter&) = delete;

  // Creates folder when missing and joins; returns the count after joining
  // (1 for the first instance), or 0 with Error() set when it cannot join.
  int Join(const std::string& folder);
  void Leave();
  // Live instances in the joined folder; 0 when not joined.
  int Count() const;
  bool Joined() const { return FFd >= 0; }
  const std::string& Error() const { return FError; }

  // Live instances in any folder (the same rule), without joining.
  static int CountIn(const std::string& folder);

private:
  std::string FFolder;
  std::string FFile;
  std::string FError;
  int FFd = -1;
};
