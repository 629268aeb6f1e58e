// Watching folders for changes made by anyone: inotify on the GUI thread (a
// socket notifier, no thread), one watch per folder, not recursive. Events
// name the folder and the entry: created, removed, moved (old and new paired
// by the kernel's move cookie; a move from or to an unwatched folder arrives
// half, as moved out or moved in), changed (attributes, size, writes) and
// gone (the watched folder itself was removed or moved; its watch ends).
// A mount source, when given, is polled and reports mount points appearing
// and disappearing.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;

enum TFolderEventKind : uint8_t {
  feCreated, feRemoved, feMovedOut, feMovedIn, feMoved, feChanged, feGone, feMounted, feUnmounted
};

struct TFolderEvent {
  TFolderEventKind Kind = feChanged;
  std::string Folder;  // the watched folder (feMounted/feUnmounted: the mount point)
  std::string Name;    // the entry; empty for feGone and mounts
  bool IsFolder = false;
  std::string NewFolder, NewName;  // feMoved: where it went
};

class TFolderWatcher final {
public:
  TFolderWatcher();
  ~TFolderWatcher();
  TFolderWatcher(const TFolderWatcher&) = delete;
  TFolderWatcher& operator=(const TFolderWatcher&) = delete;

  // False when the system refuses the watch (no such folder, no more watches).
  bool Watch(const std::string& folder);
  void Unwatch(const std::string& folder);
  void UnwatchAll();
  bool Watching(const std::string& folder) const;
  std::vector<std::string> Folders() const;

  // Mount points now; polled every intervalMs (0: never). Empty: no polling.
  void SetMountSource(std::function<std::vector<std::string>()> source, int intervalMs);
  void PollMounts();

  // Reads and reports what the kernel queued (the notifier calls it; tests may).
  void ProcessPending();

  std::function<void(const TFolderEvent&)> OnEvent;
  std::function<void(const std::string&)> OnTrace;

private:
  void Emit(const TFolderEvent& e);
  int FFd = -1;
  QSocketNotifier* FNotifier = nullptr;
  QTimer* FMountTimer = nullptr;
  std::map<int, std::string> FByWatch;
  std::map<std::string, int> FByFolder;
  std::function<std::vector<std::string>()> FMountSource;
  std::set<std::string> FMounts;
  bool FMountsKnown = false;
  std::shared_ptr<bool> FAlive;
};
