/*
 * Tells what kind of file something is, from its name or from its first bytes, and looks up size
 * and modification time. One table drives both ways of detection: the first row that fits wins, so
 * the order of rows is part of the result. Content detection runs the WebP and HEIF tests before
 * the table and puts the stream position back when done. Failures come back as fmtEtc, false or
 * -1, and a stream error while opening a file is turned into fmtEtc.
 */
#include "foundation/file_format.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "foundation/date_time.h"
#include "foundation/text_routines.h"
#include "foundation/url_routines.h"

// The first matching row decides. By content, 0xD0CF gives fmtPPT although the fmtXLS and fmtHWP
// rows carry it too, and 0x2550 gives fmtPDF, not fmtAI; by name those kinds stay apart. A format
// may have several rows, one for each pair of extension and magic. The fmtEtc row has to stay
// last, because File_FormatInfo falls back to the last row.
const TFormatInfo FormatInfos[FormatInfoCount] = {
    {fmtJpg, ".jpg", 0xFFD8, fkPicture},     {fmtJpg, ".jpeg", 0xFFD8, fkPicture},
    {fmtJpgP, ".jpg", 0xFFD8, fkPicture},    {fmtMPO, ".mpo", 0xFFD8, fkPicture},
    {fmtBmp, ".bmp", 0x424D, fkPicture},     {fmtPNG, ".png", 0x8950, fkPicture},
    {fmtSVG, ".svg", 0x3C3F, fkPicture},     {fmtGIF, ".gif", 0x4749, fkPicture},
    {fmtTif, ".tif", 0x4949, fkPicture},     {fmtTif, ".tif", 0x4D4D, fkPicture},
    {fmtTif, ".tiff", 0x4949, fkPicture},    {fmtTif, ".tiff", 0x4D4D, fkPicture},
    {fmtPSD, ".psd", 0x3842, fkPicture},     {fmtRAW, ".raw", 0x4452, fkPicture},
    {fmtWebP, ".webp", 0x5249, fkPicture},   {fmtHeif, ".heif", 0x0000, fkPicture},
    {fmtPDF, ".pdf", 0x2550, fkDocument},    {fmtPS, ".ps", 0x2521, fkDocument},
    {fmtEPS, ".eps", 0xC5D0, fkDocument},    {fmtAI, ".ai", 0x2550, fkDocument},
    {fmtIndd, ".indd", 0x0606, fkDocument},  {fmtPPT, ".ppt", 0xD0CF, fkDocument},
    {fmtPPT, ".pptx", 0x504B, fkDocument},   {fmtXLS, ".xls", 0xD0CF, fkDocument},
    {fmtXLS, ".xlsx", 0x504B, fkDocument},   {fmtQFD, ".qfd", 0x5146, fkDocument},
    {fmtHWP, ".hwp", 0xD0CF, fkDocument},    {fmtZIP, ".zip", 0x504B, fkArchive},
    {fmtPLT, ".plt", 0x0000, fkDrawing},     {fmtDXF, ".dxf", 0x0000, fkDrawing},
    {fmtEtc, "", 0x0000, fkOther},
};

const char* FormatName(TFormat f) {
  // Indexed by the enumeration value, so the names must stand in the order of TFormat, with fmtEtc
  // as its highest value.
  static const char* const names[] = {
      "fmtJpg",  "fmtJpgP", "fmtMPO", "fmtBmp", "fmtPNG", "fmtSVG",  "fmtGIF",
      "fmtTif",  "fmtPSD",  "fmtRAW", "fmtWebP", "fmtHeif", "fmtPDF", "fmtPS",
      "fmtEPS",  "fmtAI",   "fmtIndd", "fmtPPT", "fmtXLS", "fmtQFD", "fmtHWP",
      "fmtZIP",  "fmtPLT",  "fmtDXF", "fmtEtc"};
  return f <= fmtEtc ? names[f] : "";
}

TFormatInfo File_FormatInfo(TFormat f) {
  for (const auto& row : FormatInfos)
    if (row.Format == f) return row;
  return FormatInfos[FormatInfoCount - 1];
}

namespace {

// Reads up to count bytes at offset; returns how many were read. The
// position is left for the caller to restore.
int64_t PeekAt(TStream& stream, int64_t offset, uint8_t* buf, int64_t count) {
  stream.SetPosition(offset);
  int64_t done = 0;
  // Read may deliver less than was asked for, so it is repeated until the count is reached or
  // nothing more comes.
  while (done < count) {
    int64_t n = stream.Read(buf + done, count - done);
    if (n <= 0) break;
    done += n;
  }
  return done;
}

}  // namespace

bool Stream_IsWebP(TStream& stream) {
  int64_t pos = stream.Position();
  uint8_t b[16];
  int64_t n = PeekAt(stream, 0, b, 16);
  int64_t size = stream.Size();
  // Restored before the first return, so a stream that is too short keeps its position as well.
  stream.SetPosition(pos);
  if (n < 16) return false;
  // The size field is little-endian and leaves out the 8 bytes before its end: a stream of 1000
  // bytes must hold 992 here, stored as E0 03 00 00.
  uint32_t riffSize = uint32_t(b[4]) | (uint32_t(b[5]) << 8) | (uint32_t(b[6]) << 16) |
                      (uint32_t(b[7]) << 24);
  return std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0 &&
         int64_t(riffSize) + 8 == size;
}

// An ISO media file whose "ftyp" box names a HEIF brand, as major brand or
// among the compatible ones (other ftyp files are videos and the like).
bool Stream_IsHeif(TStream& stream) {
  int64_t pos = stream.Position();
  uint8_t b[64];
  int64_t n = PeekAt(stream, 0, b, sizeof b);
  stream.SetPosition(pos);
  if (n < 12 || std::memcmp(b + 4, "ftyp", 4) != 0) return false;
  const int64_t box = int64_t(b[0]) << 24 | int64_t(b[1]) << 16 | int64_t(b[2]) << 8 | b[3];
  // 16 bytes are the length, "ftyp", the major brand and the minor version; compatible brands
  // follow in steps of four.
  if (box < 16 || box % 4 != 0) return false;
  static const char* const kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs",
                                        "mif1", "msf1", "mif2", "avif", "avis"};
  auto isHeifBrand = [](const uint8_t* p) {
    for (const char* brand : kBrands)
      if (std::memcmp(p, brand, 4) == 0) return true;
    return false;
  };
  if (isHeifBrand(b + 8)) return true;
  // Stops at the end of the box, of the bytes read or of the buffer, whichever comes first. A box
  // of 24 bytes has compatible brands at 16 and 20; bytes 12 to 15 are the minor version and are
  // skipped.
  const int64_t end = std::min<int64_t>(std::min<int64_t>(box, n), sizeof b);
  for (int64_t at = 16; at + 4 <= end; at += 4)
    if (isHeifBrand(b + at)) return true;
  return false;
}

TFormat Stream_Format(TStream& stream, bool fromCurrent) {
  int64_t entry = stream.Position();
  int64_t at = fromCurrent ? entry : 0;
  uint8_t b[2];
  int64_t n = PeekAt(stream, at, b, 2);
  stream.SetPosition(entry);
  if (n < 2) return fmtEtc;
  // Must come before the table, whose fmtWebP row would accept two bytes alone, and whose HEIF row
  // has no magic to match.
  if (Stream_IsWebP(stream)) return fmtWebP;
  if (Stream_IsHeif(stream)) return fmtHeif;
  // First byte high, as in the table: 89 50 becomes 0x8950 and finds fmtPNG.
  uint16_t magic = static_cast<uint16_t>((b[0] << 8) | b[1]);
  // Rows without a magic (HEIF, the drawings, the rest) are never matched
  // by content: two zero bytes are no format.
  for (const auto& row : FormatInfos)
    if (row.Magic != 0 && row.Magic == magic) return row.Format;
  return fmtEtc;
}

TFormat File_Format(const std::string& fileName, bool checkContent) {
  if (!checkContent) {
    // The file is not opened here, so it need not exist. A ".jpg" name gives fmtJpg, since that
    // row stands before fmtJpgP.
    std::string ext = LowerCase(ExtractFileExtPart(fileName));
    for (const auto& row : FormatInfos)
      if (ext == row.Ext) return row.Format;
    return fmtEtc;
  }
  try {
    TFileStream f(fileName, fmOpenRead | fmShareDenyNone);
    return Stream_Format(f, false);
  } catch (const EStreamError&) {
    return fmtEtc;
  }
}

bool File_IsExistsFormat(const std::string& folder, TFormats formats) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return false;
  // The error_code overloads keep a folder that cannot be read from throwing; an error ends the
  // loop and the answer is false.
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // hidden
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    if (InFormats(formats, File_Format(name, false))) return true;
  }
  return false;
}

int64_t File_Size(const std::string& fileName) {
  struct stat st;
  if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0) return -1;
  // Keeps the low 32 bits as a signed number, so a size of 3 GiB comes out as -1073741824.
  return static_cast<int32_t>(static_cast<uint32_t>(st.st_size));
}

bool File_GetSize(const std::string& fileName, int32_t& size) {
  int64_t s = File_Size(fileName);
  // A missing file sets size to 0, so the caller needs the returned flag to tell it from an empty
  // file.
  size = s == -1 ? 0 : static_cast<int32_t>(s);
  return s != -1;
}

bool File_GetInfo(const std::string& fileName, TFileInfo& info) {
  info = TFileInfo{};
  struct stat st;
  if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0) return false;
  info.Found = true;
  info.FileName = fileName;
  info.Size = static_cast<int32_t>(static_cast<uint32_t>(st.st_size));
  info.Modified = UnixToDateTime(st.st_mtime);
  // Derived from Modified, so both fields describe the same moment.
  info.DosTime = DateTimeToDosTime(info.Modified);
  return true;
}
