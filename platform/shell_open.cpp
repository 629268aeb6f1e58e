/*
 * Opens an existing folder through Qt's desktop services, or passes its name to the installed
 * recorder, which replaces the launch and counts as success.
 */
#include "platform/shell_open.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <filesystem>

namespace {
TShellOpenRecorder Recorder;
}

void SetShellOpenRecorder(TShellOpenRecorder recorder) { Recorder = std::move(recorder); }

bool OpenFolderInShell(const std::string& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return false;
  if (Recorder) {
    Recorder(folder);
    return true;
  }
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}
