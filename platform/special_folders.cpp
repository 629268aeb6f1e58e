/*
 * Works out folder paths afresh at each call from environment variables, the user-dirs.dirs file
 * and the password database. The XDG and temporary folders take their variable when it holds an
 * absolute path, and otherwise a default. The desktop, documents and similar folders go through
 * UserDir, which needs both HomeFolder and XdgConfigHome.
 */
#include "platform/special_folders.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

#ifndef BREVANO_INSTALL_PREFIX
#define BREVANO_INSTALL_PREFIX "/usr/local"
#endif

namespace {

// Unset, empty and relative values all come back as an empty string, which callers take as the cue
// for their default.
std::string EnvPath(const char* name) {
  const char* v = std::getenv(name);
  // XDG base directories ignore relative values.
  return v && v[0] == '/' ? std::string(v) : std::string();
}

// The size test keeps the root folder "/" from being stripped to nothing.
std::string StripSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// XDG_<NAME>_DIR from ~/.config/user-dirs.dirs ("$HOME/..." or absolute).
std::string UserDir(const char* key, const char* fallback) {
  std::string home = HomeFolder();
  std::ifstream in(XdgConfigHome() + "/user-dirs.dirs");
  // The "=" makes the whole key match, so a longer key with the same beginning is not taken.
  std::string line, prefix = std::string(key) + "=";
  while (std::getline(in, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    std::string v = line.substr(prefix.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // With home /home/u, "$HOME/Music" becomes /home/u/Music.
    if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
    // A value that is still not absolute is passed over, and the search goes on with later lines.
    if (!v.empty() && v[0] == '/') return StripSlash(v);
  }
  return home + "/" + fallback;
}

}  // namespace

std::string HomeFolder() {
  std::string h = EnvPath("HOME");
  if (!h.empty()) return StripSlash(h);
  struct passwd pw, *res = nullptr;
  char buf[4096];
  // pw_dir points into buf, so it is copied into a string before returning.
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_dir)
    return StripSlash(res->pw_dir);
  return "/";
}

std::string XdgDataHome() {
  std::string v = EnvPath("XDG_DATA_HOME");
  return v.empty() ? HomeFolder() + "/.local/share" : StripSlash(v);
}

std::string XdgConfigHome() {
  std::string v = EnvPath("XDG_CONFIG_HOME");
  return v.empty() ? HomeFolder() + "/.config" : StripSlash(v);
}

std::string TempFolder() {
  std::string v = EnvPath("TMPDIR");
  return v.empty() ? std::string("/tmp") : StripSlash(v);
}

std::string DesktopFolder() { return UserDir("XDG_DESKTOP_DIR", "Desktop"); }

std::string DocumentsFolder() { return UserDir("XDG_DOCUMENTS_DIR", "Documents"); }
std::string PicturesFolder() { return UserDir("XDG_PICTURES_DIR", "Pictures"); }
std::string MusicFolder() { return UserDir("XDG_MUSIC_DIR", "Music"); }
std::string VideosFolder() { return UserDir("XDG_VIDEOS_DIR", "Videos"); }
std::string DownloadFolder() { return UserDir("XDG_DOWNLOAD_DIR", "Downloads"); }
std::string TemplatesFolder() { return UserDir("XDG_TEMPLATES_DIR", "Templates"); }
std::string PublicShareFolder() { return UserDir("XDG_PUBLICSHARE_DIR", "Public"); }

std::string XdgCacheHome() {
  std::string v = EnvPath("XDG_CACHE_HOME");
  return v.empty() ? HomeFolder() + "/.cache" : StripSlash(v);
}

std::string ExeFileName() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  // readlink writes no terminating zero, so the string is built from the returned length.
  return std::string(buf, static_cast<size_t>(n));
}

std::string InstallPrefix() { return StripSlash(BREVANO_INSTALL_PREFIX); }
