// Moving a file to the desktop's trash, where the program deletes into the
// recycle bin. Follows the freedesktop trash layout: the home trash
// ($XDG_DATA_HOME/Trash) for files on its file system, else the
// "$topdir/.Trash-$uid" folder of the file's own mount; an entry in "info/"
// (original path, deletion time) beside the file in "files/". A file is
// never copied across file systems.
#pragma once
#include <string>

bool MoveToTrash(const std::string& fileName);
// The trash folder a file would go to ("" when there is none).
std::string TrashFolderFor(const std::string& fileName);
