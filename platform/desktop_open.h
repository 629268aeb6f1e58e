// Hands a file or folder to the desktop's opener (xdg-open), as the shell's
// default verb does: the file manager for folders, the associated program for
// files. Started detached with an argument list; false when it cannot start.
#pragma once
#include <string>

bool OpenWithDesktop(const std::string& path);
