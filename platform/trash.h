// Moving a file to the desktop's trash (freedesktop trash specification),
// where the program deletes into the recycle bin.
#pragma once
#include <string>

bool MoveToTrash(const std::string& fileName);
