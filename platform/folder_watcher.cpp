/*
 * Reports changes in watched folders through OnEvent, reading one inotify descriptor whenever its
 * notifier fires on the event loop. Two maps, folder to watch number and back, are changed
 * together. ProcessPending first drains the descriptor into a list, joining the halves of a move,
 * and calls handlers afterwards, so they never run while the maps are being walked. Mount points
 * come from a polled callback whose results are compared as sets. Both delivery loops check before
 * each event that the watcher still exists.
 */
#include "platform/folder_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// IN_ONLYDIR is not an event: it makes the kernel refuse a path that is no directory.
constexpr uint32_t WatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY |
                               IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
}

TFolderWatcher::TFolderWatcher() : FAlive(std::make_shared<bool>(true)) {
  // Non-blocking mode lets ProcessPending read until nothing is left; otherwise its last read
  // would hang the GUI thread.
  FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (FFd >= 0) {
    FNotifier = new QSocketNotifier(FFd, QSocketNotifier::Read);
    QObject::connect(FNotifier, &QSocketNotifier::activated, FNotifier, [this] { ProcessPending(); });
  }
}

TFolderWatcher::~TFolderWatcher() {
  *FAlive = false;
  delete FMountTimer;
  // The notifier goes before the descriptor is closed, as it must not watch a closed number.
  delete FNotifier;
  if (FFd >= 0) close(FFd);
}

bool TFolderWatcher::Watch(const std::string& folder) {
  if (FByFolder.count(folder)) return true;
  if (FFd < 0) return false;
  const int wd = inotify_add_watch(FFd, folder.c_str(), WatchMask);
  if (wd < 0) {
    if (OnTrace) OnTrace("watch refused: " + folder + ": " + std::strerror(errno));
    return false;
  }
  // Two names of one folder (links) share the kernel's watch: the last wins.
  auto old = FByWatch.find(wd);
  // If "/a" and its link "/b" both yield watch 3, watching "/b" drops "/a", which keeps the two
  // maps one to one.
  if (old != FByWatch.end()) FByFolder.erase(old->second);
  FByWatch[wd] = folder;
  FByFolder[folder] = wd;
  return true;
}

void TFolderWatcher::Unwatch(const std::string& folder) {
  auto it = FByFolder.find(folder);
  if (it == FByFolder.end()) return;
  // The kernel answers with IN_IGNORED, but the number is gone from FByWatch by then, so an
  // Unwatch produces no feGone.
  inotify_rm_watch(FFd, it->second);
  FByWatch.erase(it->second);
  FByFolder.erase(it);
}

void TFolderWatcher::UnwatchAll() {
  while (!FByFolder.empty()) Unwatch(FByFolder.begin()->first);
}

bool TFolderWatcher::Watching(const std::string& folder) const { return FByFolder.count(folder) != 0; }

std::vector<std::string> TFolderWatcher::Folders() const {
  std::vector<std::string> out;
  for (const auto& f : FByFolder) out.push_back(f.first);
  return out;
}

void TFolderWatcher::Emit(const TFolderEvent& e) {
  if (OnEvent) OnEvent(e);
}

void TFolderWatcher::ProcessPending() {
  if (FFd < 0) return;
  std::vector<TFolderEvent> events;
  struct TPendingMove {
    uint32_t Cookie;
    size_t Index;
  };
  std::vector<TPendingMove> moves;
  alignas(inotify_event) char buf[64 * 1024];
  for (;;) {
    const ssize_t n = read(FFd, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
      // A record is a 16-byte header plus ev->len bytes of name. Stepping on before any "continue"
      // keeps skipped records from looping forever.
      off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      auto w = FByWatch.find(ev->wd);
      if (w == FByWatch.end()) continue;
      // A copy, because the branch for a vanished folder erases the map entry it comes from.
      const std::string folder = w->second;
      const std::string name = ev->len ? std::string(ev->name, strnlen(ev->name, ev->len)) : std::string();
      const bool dir = (ev->mask & IN_ISDIR) != 0;
      TFolderEvent e;
      e.Folder = folder;
      e.Name = name;
      e.IsFolder = dir;
      if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        e.Kind = feGone;
        e.Name.clear();
        FByFolder.erase(folder);
        FByWatch.erase(w);
        // IN_IGNORED says the kernel has already dropped the watch. A moved folder would otherwise
        // stay watched under its old name.
        if (!(ev->mask & IN_IGNORED)) inotify_rm_watch(FFd, ev->wd);
        if (std::none_of(events.begin(), events.end(),
                         [&](const TFolderEvent& o) { return o.Kind == feGone && o.Folder == folder; }))
          events.push_back(e);
        continue;
      }
      if (ev->mask & IN_MOVED_FROM) {
        e.Kind = feMovedOut;
        // An index is kept, not a pointer, since events may reallocate as it grows.
        moves.push_back({ev->cookie, events.size()});
        events.push_back(e);
        continue;
      }
      if (ev->mask & IN_MOVED_TO) {
        // Renaming a to b with cookie 7 first stores feMovedOut for a; the second half finds 7 and
        // turns that same event into feMoved with NewName b. Halves are paired within one call, as
        // moves is local.
        auto m = std::find_if(moves.begin(), moves.end(), [&](const TPendingMove& p) { return p.Cookie == ev->cookie; });
        if (m != moves.end()) {
          TFolderEvent& from = events[m->Index];
          from.Kind = feMoved;
          from.NewFolder = folder;
          from.NewName = name;
          moves.erase(m);
          continue;
        }
        e.Kind = feMovedIn;
        events.push_back(e);
        continue;
      }
      // Attribute changes, writes and closes all end as feChanged, so saving one file can report
      // several.
      if (ev->mask & IN_CREATE) e.Kind = feCreated;
      else if (ev->mask & IN_DELETE) e.Kind = feRemoved;
      else e.Kind = feChanged;
      events.push_back(e);
    }
  }
  std::weak_ptr<bool> alive = FAlive;
  for (const TFolderEvent& e : events) {
    if (alive.expired()) return;  // a handler freed the watcher
    Emit(e);
  }
}

void TFolderWatcher::SetMountSource(std::function<std::vector<std::string>()> source, int intervalMs) {
  FMountSource = std::move(source);
  FMountsKnown = false;
  delete FMountTimer;
  FMountTimer = nullptr;
  // The first poll just records the list, so mounts already present are not reported.
  if (FMountSource) PollMounts();
  if (FMountSource && intervalMs > 0) {
    FMountTimer = new QTimer;
    QObject::connect(FMountTimer, &QTimer::timeout, FMountTimer, [this] { PollMounts(); });
    FMountTimer->start(intervalMs);
  }
}

void TFolderWatcher::PollMounts() {
  if (!FMountSource) return;
  const std::vector<std::string> list = FMountSource();
  std::set<std::string> now(list.begin(), list.end());
  if (FMountsKnown) {
    std::vector<TFolderEvent> events;
    for (const std::string& m : now)
      if (!FMounts.count(m)) events.push_back(TFolderEvent{feMounted, m, "", true, "", ""});
    for (const std::string& m : FMounts)
      if (!now.count(m)) events.push_back(TFolderEvent{feUnmounted, m, "", true, "", ""});
    // The new list is stored before handlers run, so one that calls PollMounts does not get the
    // same changes again. Going from {"/", "/a"} to {"/", "/b"} reports "/b" mounted, then "/a"
    // unmounted.
    FMounts = std::move(now);
    std::weak_ptr<bool> alive = FAlive;
    for (const TFolderEvent& e : events) {
      if (alive.expired()) return;
      Emit(e);
    }
    return;
  }
  FMounts = std::move(now);
  FMountsKnown = true;
}
