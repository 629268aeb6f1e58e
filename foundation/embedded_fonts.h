// The program's own Korean display faces: 7z archives in the resources (type
// "Res_Font"), one font file each, unpacked once into a font folder,
// registered for the running process under their Korean display names, and
// listed before the standard faces and the installed double-byte faces.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/archive_extract.h"

struct TEmbeddedFontRow {
  const char* ResName;
  const char* DisplayName;
  const char* FileName;
};
// Edition 3: eleven Nanum faces (all TrueType).
const std::vector<TEmbeddedFontRow>& EmbeddedFontTable();
// The 17 standard faces appended after the embedded ones.
const std::vector<std::string>& StandardFaceNames();

using TFontLog = std::vector<std::string>;

// The fonts whose files could not be written (a full or read-only folder):
// how many, the first one and its errno.
struct TFontWriteFailure {
  int32_t Count = 0;
  std::string File;
  int Error = 0;
};

// Empties List, installs the edition's fonts, then appends the standard faces.
TFontWriteFailure InstallEmbeddedFonts(uint8_t Edition, const std::string& Folder, std::vector<std::string>& List,
                                       TFontLog* Log);
// One face from its resource; DisplayName is appended when it registered.
bool InstallFontFrom7z(TComp7z& Comp, const std::string& Folder, const std::string& ResName, TFontLog* Log,
                       std::vector<std::string>& List, const std::string& DisplayName, const std::string& FileName);
// The same with the archive's bytes given (the resource's content). A font
// file already in the folder is kept only when its size equals the size
// stored in the archive.
bool InstallFontFromArchive(TComp7z& Comp, const std::string& Folder, const std::string& ResName,
                            const std::string& archive, TFontLog* Log, std::vector<std::string>& List,
                            const std::string& DisplayName, const std::string& FileName);
// Appends installed faces with Hangul, Kana or CJK names not yet listed
// (never "@" names).
void AddInstalledFontNames(std::vector<std::string>& List);
bool IsFontInstalled(const std::string& Name);
