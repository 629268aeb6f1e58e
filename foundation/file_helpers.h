// Folder, file and MPO helpers of the application windows and components:
// well-known folders, copy / move / rename / delete with the attribute
// handling the program needs, and splitting a two-picture MPO file.
// Folders end with '/' unless they are empty. Moves never overwrite
// (renameat2 with RENAME_NOREPLACE); copies go through a temporary file in
// the target folder and never touch their source.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/streams.h"

// 0 Windows and 1 system folder: empty; 2 the install prefix; 3 temporary;
// 4 desktop; 5 documents; 6 folder of the executable; 7 the per-user data
// root (XDG data home); other kinds empty.
std::string GetSpecialFolder(uint8_t kind);
std::string GetLocalAppDataLowFolder();  // XDG data home with '/'
// Code page 65001 gives UTF-8, any other the ANSI code page 949.
std::string WideToAnsiCP(const std::u16string& w, int32_t codePage);

std::string FolderOfPath(const std::string& path);  // trimmed, with '/'; "" stays ""
// 0: the file name; n >= 1: the n-th folder name counted upwards from the
// file (1 = the folder holding it); "" when there are not that many.
std::string NthFolderName(const std::string& path, int32_t n);
bool EnsureDir(const std::string& folder);

// Read-only means: no write permission for the owner.
bool ClearReadOnly(const std::string& fileName);
// True at once for equal names; never replaces an existing newName.
bool RenameFileTo(const std::string& oldName, const std::string& newName);
// Replaces dst; the copy keeps src's time unless stampNow, and is writable.
bool CopyFileTo(const std::string& src, const std::string& dst, bool stampNow);
// Fails when dst exists; across file systems copies, then deletes src.
bool MoveFileTo(const std::string& src, const std::string& dst, bool stampNow);
// True when the file does not exist. Mode 0: into the trash; 1: deleted;
// other modes: nothing, true.
bool RemoveFile(const std::string& fileName, uint8_t mode);
// The file exists and cannot be opened for writing, or another process
// holds a lock on it.
bool IsFileLocked(const std::string& fileName);
bool IsOnDesktop(const std::string& fileName);
// Writes desktop + linkName + ".desktop" starting target in its folder.
bool CreateDesktopShortcut(const std::string& target, const std::string& linkName);

// A ".mpo" file that starts with FF D8 FF E1, split at its second picture:
// first gets the bytes before it, second the rest (either may be null).
// The second picture is found through the MP index of the first, else by a
// scan for the next SOI + APP1 after the first picture's header segments.
bool SplitMpoFile(const std::string& fileName, TMemoryStream* first, TMemoryStream* second);
// The split offset of MPO bytes; 0 when there is no second picture.
int64_t FindMpoSecondImage(const uint8_t* data, int64_t size);
