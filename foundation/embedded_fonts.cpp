/*
 * Unpacks font files from 7z archives, registers them with the running process and builds the list
 * of face names to offer. InstallEmbeddedFonts starts the list afresh and takes each table row
 * through InstallFontFrom7z, which loads the archive, to InstallFontFromArchive, which does the
 * work on disk. AddInstalledFontNames only adds to a list, so it belongs after that call. A row
 * that fails is skipped and the rest go on; only failures that left a save error are reported to
 * the caller.
 */
#include "foundation/embedded_fonts.h"

#include <QString>
#include <filesystem>
#include <fstream>

#include "foundation/charset.h"
#include "foundation/save_temp.h"
#include "platform/fonts.h"
#include "platform/resources.h"

namespace fs = std::filesystem;

namespace {

void Log(TFontLog* log, const std::string& line) {
  if (log) log->push_back(line);
}

// The form in which names are compared: outer blanks and letter case do not matter, so " arial"
// equals "Arial".
QString Key(const std::string& s) { return QString::fromUtf8(s.c_str()).trimmed().toCaseFolded(); }

bool Listed(const std::vector<std::string>& list, const std::string& name) {
  const QString k = Key(name);
  for (const auto& s : list)
    if (Key(s) == k) return true;
  return false;
}

// "Double-byte lead byte": a Hangul, Kana or CJK ideograph in the name.
bool HasDoubleByteText(const std::string& name) {
  // The test runs over UTF-16 units. Ideographs beyond U+FFFF come as surrogate pairs, which lie
  // outside these ranges and do not count.
  for (const char16_t c : Utf8ToUtf16(name))
    if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3130 && c <= 0x318F) ||
        (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
        (c >= 0xF900 && c <= 0xFAFF))
      return true;
  return false;
}

int64_t ArchivedSize(const std::string& archive, const std::string& fileName) {
  std::vector<TArchiveEntry> entries;
  if (!TComp7z::ListEntries(archive, entries)) return -1;
  for (const auto& e : entries)
    if (fs::path(e.Name).filename() == fileName) return e.Size;
  return -1;
}

}  // namespace

// ResName also names the archive copy on disk, and FileName must match the file inside the
// archive, since it is used to find the size and the unpacked font. Keep the blank before Bold: B
// is a hex digit and would otherwise be read as part of the escape in front of it.
const std::vector<TEmbeddedFontRow>& EmbeddedFontTable() {
  static const std::vector<TEmbeddedFontRow> rows = {
      {"Font_Embed_Brevano_01", "\xeb\x82\x98\xeb\x88\x94\xea\xb3\xa0\xeb\x94\x95", "NanumGothic.ttf"},  // 나눔고딕
      {"Font_Embed_Brevano_02", "\xeb\x82\x98\xeb\x88\x94\xea\xb3\xa0\xeb\x94\x95 Bold", "NanumGothicBold.ttf"},
      {"Font_Embed_Brevano_03", "\xeb\x82\x98\xeb\x88\x94\xeb\xaa\x85\xec\xa1\xb0", "NanumMyeongjo.ttf"},  // 나눔명조
      {"Font_Embed_Brevano_04", "\xeb\x82\x98\xeb\x88\x94\xeb\xaa\x85\xec\xa1\xb0 Bold", "NanumMyeongjoBold.ttf"},
      {"Font_Embed_Brevano_05", "\xeb\x82\x98\xeb\x88\x94\xeb\xb0\x94\xeb\xa5\xb8\xea\xb3\xa0\xeb\x94\x95",
       "NanumBarunGothic.ttf"},  // 나눔바른고딕
      {"Font_Embed_Brevano_06", "\xeb\x82\x98\xeb\x88\x94\xeb\xb0\x94\xeb\xa5\xb8\xea\xb3\xa0\xeb\x94\x95 Bold",
       "NanumBarunGothicBold.ttf"},
      {"Font_Embed_Brevano_07", "\xeb\x82\x98\xeb\x88\x94\xec\x8a\xa4\xed\x80\x98\xec\x96\xb4",
       "NanumSquareR.ttf"},  // 나눔스퀘어
      {"Font_Embed_Brevano_08", "\xeb\x82\x98\xeb\x88\x94\xec\x8a\xa4\xed\x80\x98\xec\x96\xb4 Bold", "NanumSquareB.ttf"},
      {"Font_Embed_Brevano_09",
       "\xeb\x82\x98\xeb\x88\x94\xec\x8a\xa4\xed\x80\x98\xec\x96\xb4\xeb\x9d\xbc\xec\x9a\xb4\xeb\x93\x9c",
       "NanumSquareRoundR.ttf"},  // 나눔스퀘어라운드
      {"Font_Embed_Brevano_10",
       "\xeb\x82\x98\xeb\x88\x94\xec\x8a\xa4\xed\x80\x98\xec\x96\xb4\xeb\x9d\xbc\xec\x9a\xb4\xeb\x93\x9c Bold",
       "NanumSquareRoundB.ttf"},
      {"Font_Embed_Brevano_11", "\xeb\x82\x98\xeb\x88\x94\xea\xb3\xa0\xeb\x94\x95\xec\xbd\x94\xeb\x94\xa9",
       "NanumGothicCoding.ttf"},  // 나눔고딕코딩
  };
  return rows;
}

const std::vector<std::string>& StandardFaceNames() {
  static const std::vector<std::string> names = {
      "\xea\xb5\xb4\xeb\xa6\xbc", "\xea\xb6\x81\xec\x84\x9c", "\xeb\x8f\x8b\xec\x9b\x80", "\xeb\xb0\x94\xed\x83\x95",
      "Arial", "Tahoma", "Verdana", "Comic Sans MS", "Courier New", "Georgia", "Times New Roman", "MS Gothic",
      "MS UI Gothic", "Impact", "Symbol", "Webdings", "Wingdings",
  };
  return names;
}

bool InstallFontFromArchive(TComp7z& Comp, const std::string& Folder, const std::string& ResName,
                            const std::string& archive, TFontLog* LogLines, std::vector<std::string>& List,
                            const std::string& DisplayName, const std::string& FileName) {
  Log(LogLines, "ResFontInstallFromC7z----------------");
  std::error_code ec;
  fs::create_directories(Folder, ec);
  // The error of create_directories is not looked at; what counts is whether the folder is there
  // now.
  if (!fs::is_directory(Folder, ec)) return false;
  Log(LogLines, "DirectoryExists");
  const fs::path font = fs::path(Folder) / FileName;
  // The size the unpacked file must have. If the archive lists 4000000 bytes and the folder holds
  // a file of 1200000 left by a broken run, the font is unpacked again. With -1, any file that is
  // not empty will do.
  const int64_t wanted = archive.empty() ? -1 : ArchivedSize(archive, FileName);
  const bool present = fs::is_regular_file(font, ec);
  const auto size = present ? static_cast<int64_t>(fs::file_size(font, ec)) : -1;
  // Intact only at the archived size; without an archive a present file stays.
  const bool intact = present && (wanted < 0 ? size > 0 : size == wanted);
  if (!intact && !archive.empty()) {
    Log(LogLines, "\xed\x8f\xb0\xed\x8a\xb8 \xec\x9b\x90\xeb\xb3\xb8 \xec\x9c\xa0\xeb\xac\xb4");  // 폰트 원본 유무
    // The copy is named after the resource, so the archives of different rows do not overwrite
    // each other.
    const fs::path arc = fs::path(Folder) / (ResName + ".7z");
    // A copy that cannot be written whole leaves no cut one behind.
    const bool copied = WriteFileReplacing(arc.string(), archive);
    Log(LogLines, "\xed\x8f\xb0\xed\x8a\xb8:" + arc.string());  // 폰트:
    if (!copied || !fs::exists(arc, ec)) return false;
    Log(LogLines, "No File Exists " + arc.string());
    // Success is judged by the test below, which looks for the font file itself.
    Comp.ExtractAll(arc.string(), Folder);
  }
  if (!fs::is_regular_file(font, ec)) {
    Log(LogLines, "Font File Not Found:" + font.string());
    return false;
  }
  Log(LogLines, "Add Font Resource " + font.string());
  // The family name comes from the font and may differ from DisplayName, so the substitution ties
  // the listed name to that family and to the weight of this file. That is how a Bold row can be
  // offered as a face of its own.
  const std::string family = AddApplicationFont(font.string());
  if (family.empty()) return false;
  AddFontSubstitution(DisplayName, family, FontFileWeight(font.string()));
  // Added last, so the list holds no embedded face that failed to register.
  List.push_back(DisplayName);
  return true;
}

bool InstallFontFrom7z(TComp7z& Comp, const std::string& Folder, const std::string& ResName, TFontLog* LogLines,
                       std::vector<std::string>& List, const std::string& DisplayName, const std::string& FileName) {
  std::string archive;
  // If nothing is loaded, archive stays empty, and a font file already in the folder can still be
  // registered.
  LoadResourceData("Res_Font", ResName, archive);
  return InstallFontFromArchive(Comp, Folder, ResName, archive, LogLines, List, DisplayName, FileName);
}

TFontWriteFailure InstallEmbeddedFonts(uint8_t Edition, const std::string& Folder, std::vector<std::string>& List,
                                       TFontLog* LogLines) {
  TFontWriteFailure failure;
  List.clear();
  // Other editions get the standard faces alone, and the folder is not touched.
  if (Edition == 3) {
    TComp7z comp;
    comp.LoadDLL();
    Log(LogLines, "FPath:" + Folder);
    for (const auto& row : EmbeddedFontTable()) {
      // Cleared for each row, so that an error read after a failure belongs to this font and not
      // to an earlier one.
      SetLastSaveError(0);
      if (InstallFontFrom7z(comp, Folder, row.ResName, LogLines, List, row.DisplayName, row.FileName)) continue;
      const int err = LastSaveError();
      // The font failed for some reason other than writing, such as a missing resource, and is not
      // counted.
      if (err == 0) continue;
      // The count goes up for each failure, but File and Error keep the first.
      if (failure.Count++ == 0) {
        failure.File = (fs::path(Folder) / row.FileName).string();
        failure.Error = err;
      }
    }
  }
  // Appended whatever happened above, so the list is not empty even when no font could be
  // installed.
  for (const auto& s : StandardFaceNames()) List.push_back(s);
  return failure;
}

void AddInstalledFontNames(std::vector<std::string>& List) {
  for (const std::string& f : InstalledFontFamilies()) {
    const std::string name = QString::fromUtf8(f.c_str()).trimmed().toUtf8().toStdString();
    // The test for an empty name must come before name[0]. Since List grows during the loop, a
    // family reported twice is added once.
    if (name.empty() || name[0] == '@' || !HasDoubleByteText(name) || Listed(List, name)) continue;
    List.push_back(name);
  }
}

// Asks the installed families afresh on each call, with the same loose comparison as the list.
bool IsFontInstalled(const std::string& Name) {
  const QString k = Key(Name);
  for (const std::string& f : InstalledFontFamilies())
    if (Key(f) == k) return true;
  return false;
}
