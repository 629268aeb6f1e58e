// Opening a folder in the desktop's file manager (the shell's "open").
// Tests set a recorder instead, so that nothing is started.
#pragma once
#include <functional>
#include <string>

using TShellOpenRecorder = std::function<void(const std::string& folder)>;
void SetShellOpenRecorder(TShellOpenRecorder recorder);
// False when the folder does not exist or no file manager takes it.
bool OpenFolderInShell(const std::string& folder);
