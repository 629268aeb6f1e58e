/*
 * Keeps the thumbnails of one picture folder in a single file: a header with a record count, then
 * records packed end to end, each a fixed head followed by 32-bit pixels. SetFileName picks the
 * file, and SetActive finds or creates it, takes an exclusive lock and loads the index; reads,
 * searches and additions need the descriptor it leaves in FFd. The index lives in memory as FLines
 * (offset and key in file order) and FFirst (key to first line), and both must change together
 * with the file. A key joins name, time, attributes, size and thumbnail size, so a changed picture
 * no longer finds its old record.
 */
#include "photos/cache_db.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include <zlib.h>

#include "foundation/file_format.h"
#include "foundation/file_helpers.h"
#include "foundation/text_routines.h"
#include "imaging/auto_enhance.h"
#include "imaging/bitmap32_ops.h"
#include "photos/folder_listing.h"
#include "photos/photo_types.h"
#include "platform/kept_threads.h"
#include "platform/special_folders.h"

// DB_IsValid compares the header with this text, so changing it makes SetActive replace existing
// cache files with empty ones.
const char* const CacheMagic = "Zaltic Image Cache Database Ver 1.4.0.0c16";

namespace {

// Without ForceCreate, SetActive opens or creates a cache only for a folder that holds a file of
// one of these formats.
constexpr TFormats CachePictureFormats = FormatBit(fmtJpg) | FormatBit(fmtMPO) | FormatBit(fmtBmp) |
                                         FormatBit(fmtPNG) | FormatBit(fmtTif) | FormatBit(fmtPSD) |
                                         FormatBit(fmtQFD);

std::string BareName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Zero padding makes text order equal number order for offsets: 1331 becomes 00000000000000001331.
std::string Digits20(int64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%020lld", static_cast<long long>(v));
  return buf;
}

std::string HashHex(const std::string& s) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// Creating a file in a directory takes both write and search permission, hence the two flags.
bool FolderWritable(const std::string& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

std::string BareLenStr(const TLenStr<514>& s) {
  TLenStr<514> copy = s;
  return BareName(LenStrToStr(copy));
}

}  // namespace

namespace {

// The difference is 88: the mark takes bytes 88 to 91 of Reserved2 and the CRC bytes 92 to 95.
constexpr size_t CheckCodeAt = 1331 - 1243;  // in Reserved2: entry bytes 1331..1338
constexpr char CheckCodeMark[4] = {'P', 'X', 'C', '1'};

uint32_t PixelsCrc(const uint8_t* pixels, size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  for (size_t done = 0; done < size;) {
    // The length parameter of zlib's crc32 is narrower than size_t, so large buffers go in pieces
    // of at most 1 GB; feeding each result into the next call gives the CRC of the whole.
    const uInt n = static_cast<uInt>(std::min<size_t>(size - done, 1u << 30));
    crc = crc32(crc, pixels + done, n);
    done += n;
  }
  return static_cast<uint32_t>(crc);
}

void SetCheckCode(TImgDBEntry& entry, const uint8_t* pixels, size_t size) {
  const uint32_t crc = PixelsCrc(pixels, size);
  std::memcpy(entry.Reserved2 + CheckCodeAt, CheckCodeMark, 4);
  // The lowest byte goes first whatever the processor's byte order, as CheckCachePixels reads it
  // back: 0x11223344 is stored as 44 33 22 11.
  for (int k = 0; k < 4; ++k) entry.Reserved2[CheckCodeAt + 4 + k] = static_cast<uint8_t>(crc >> (8 * k));
}

// The entry as the browser had it: without the check code.
void ClearCheckCode(TImgDBEntry& entry) { std::memset(entry.Reserved2 + CheckCodeAt, 0, 8); }

}  // namespace

// Returns an empty text when the pixels hold, else the reason. A record without the mark passes,
// since it has no code to compare with.
std::string CheckCachePixels(const TCacheRecordHead& head, const uint8_t* pixels, size_t size) {
  const uint8_t* code = head.Entry.Reserved2 + CheckCodeAt;
  if (std::memcmp(code, CheckCodeMark, 4) != 0) return "";
  uint32_t stored = 0;
  for (int k = 0; k < 4; ++k) stored |= static_cast<uint32_t>(code[4 + k]) << (8 * k);
  return PixelsCrc(pixels, size) == stored ? "" : "pixels do not match their check code";
}

// Returns an empty text for a usable head, else the reason. The index walk steps by RecSize, so a
// wrong size here would misplace every later record; that is why it must equal the size computed
// from the sides.
std::string CheckCacheRecord(const TCacheRecordHead& head, int64_t offset, int64_t fileSize) {
  if (head.Width < 1 || head.Width > CacheMaxSide || head.Height < 1 || head.Height > CacheMaxSide)
    return "thumbnail size out of range";
  // The head's 1915 bytes plus four per pixel: a 120 x 90 thumbnail gives 1915 + 43200 = 45115.
  // The sides are checked first, which keeps the product in range.
  int64_t expect = 1915 + int64_t(head.Width) * head.Height * 4;
  if (int64_t(head.RecSize) != expect) return "record size does not match the thumbnail";
  if (offset + expect > fileSize) return "record runs past the end of the file";
  // The length is checked before ReadIndexRecord turns the name into a string.
  if (LenStrLength(head.Name) > 510) return "name too long";
  if (head.Entry.Format > fmtEtc) return "entry format out of range";
  if (head.Entry.PaperSize >= xTypes_Photo::PaperSizeCount) return "entry print size out of range";
  if (head.Entry.Retouch > rtSF9) return "entry retouch out of range";
  return "";
}

TCacheDB::TCacheDB(TComponent* AOwner) : TComponent(AOwner) {}

TCacheDB::~TCacheDB() { Close(); }

void TCacheDB::DoDbgCache(const std::string& info) {
  if (OnDbgCache) OnDbgCache(this, info);
}

// FInUse stays set, because SetActive recreates and reopens the file under that path after
// closing.
void TCacheDB::Close() {
  if (FFd >= 0) ::close(FFd);  // releases the lock
  FFd = -1;
  FActive = false;
  FLines.clear();
  FFirst.clear();
}

// Closes the old file first, since the descriptor and index belong to it. The name gets a leading
// dot if it has none, so thumbs.qfc becomes .thumbs.qfc. An empty value leaves FDotName empty, and
// SetActive then does nothing. FInUse is only worked out again on activation.
void TCacheDB::SetFileName(const std::string& value) {
  if (FFd >= 0) {
    Close();
    DoDbgCache("SetActive , Close");
  }
  FFolder = FolderOfPath(value);
  std::string name = BareName(value);
  if (!name.empty() && name[0] != '.') name = "." + name;
  FDotName = value.empty() ? std::string() : FFolder + name;
  FInUse.clear();
  DoDbgCache("SetDBFileName " + value);
}

std::string TCacheDB::GetFolder() const { return FFolder; }

// The file sits beside the pictures when the folder is writable, or when a writable cache file is
// already there even though the folder is not.
std::string TCacheDB::PathInUse() const {
  std::error_code ec;
  if (FolderWritable(FFolder) || (std::filesystem::exists(FDotName, ec) && ::access(FDotName.c_str(), W_OK) == 0))
    return FDotName;
  // A folder we cannot write into keeps its cache with the user.
  std::string canonical = std::filesystem::weakly_canonical(FFolder, ec).string();
  // The name is a hash of the resolved folder path, so a folder reached through a symbolic link
  // shares one cache file with its real path.
  return XdgCacheHome() + "/brevano/thumbnails/" + HashHex(canonical.empty() ? FFolder : canonical) + ".qfc";
}

// False makes SetActive call DB_Create, which deletes whatever is at the path; SetActive therefore
// checks for a lock held elsewhere before asking.
bool TCacheDB::DB_IsValid(const std::string& path) {
  std::error_code ec;
  if (Trim(FFolder).empty() || !std::filesystem::is_regular_file(path, ec) ||
      std::filesystem::file_size(path, ec) < sizeof(TCacheHeader))
    return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  TCacheHeader h{};
  bool ok = ::pread(fd, &h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
  ::close(fd);
  return ok && Trim(ShortStrToStr(h.Magic)) == CacheMagic;
}

// Writes a file holding just a header with count 0 and leaves it closed; SetActive opens and locks
// it afterwards.
void TCacheDB::DB_Create(int32_t cacheType) {
  std::string path = FInUse;
  DoDbgCache("DB_Create::" + path + "  " + BoolToText(IsOnDesktop(FDotName)));
  // For a folder on the desktop no file is made, so SetActive finds none at the path and stays
  // inactive.
  if (path.empty() || FFolder.empty() || IsOnDesktop(FDotName)) return;
  DoDbgCache(FFd < 0 ? "DB_Create , FDBStream =  nil" : "DB_Create , FDBStream <> nil");
  Close();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  TCacheHeader h{};
  StrToShortStr(CacheMagic, h.Magic);
  h.CacheTypeR = cacheType;
  h.Count = 0;
  StrToShortStr(FFolder, h.Folder);
  bool ok = ::pwrite(fd, &h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
  ::close(fd);
  // A file with an incomplete header is removed, so SetActive does not go on to open it.
  if (!ok) ::unlink(path.c_str());
  DoDbgCache("DB_Create , " + path);
}

void TCacheDB::SetActive(bool value) {
  DoDbgCache("SetActive -------------" + BoolToText(value));
  if (FDotName.empty() || value == FActive) return;
  if (!value) {
    Close();
    DoDbgCache("SetActive , DBStream Free " + FileName());
    DoDbgCache("SetActive : " + Name() + "." + BoolToText(FActive));
    return;
  }
  DoDbgCache("SetActive : Before : File_IsExistsFormat");
  if (!ForceCreate && !File_IsExistsFormat(FFolder, CachePictureFormats)) return;
  DoDbgCache("SetActive : After : File_IsExistsFormat");
  FInUse = PathInUse();
  if (IsFileLocked(FInUse) && std::filesystem::exists(FInUse)) {
    // Held by another browser: never delete its file.
    DoDbgCache("A Sharing violation in cache file");
    DoDbgCache("SetActive : App. used cache files already");
    return;
  }
  if (!DB_IsValid(FInUse)) {
    DoDbgCache("SetActive , DB_Create");
    DB_Create(CacheTypeW);
  }
  std::error_code ec;
  if (!std::filesystem::exists(FInUse, ec)) {
    DoDbgCache("SetActive , " + FInUse + " No Exists");
  } else {
    DoDbgCache("SetActive , " + FInUse + " Exists");
    int fd = ::open(FInUse.c_str(), O_RDWR | O_CLOEXEC);
    // The lock is tried without waiting, so a cache in use elsewhere leaves this object inactive
    // instead of blocking it. It lasts as long as the descriptor stays open.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (fd >= 0) ::close(fd);
      DoDbgCache("SetActive : App. used cache files already");
      return;
    }
    // Set before loading, because DB_LoadIndex reads and repairs through FFd.
    FFd = fd;
    if (!DB_LoadIndex()) {
      // Too many records for the index: start a fresh file.
      Close();
      DB_Create(CacheTypeW);
      fd = ::open(FInUse.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0) ::close(fd);
        return;
      }
      FFd = fd;
      DB_LoadIndex();
    }
    FActive = true;
  }
  DoDbgCache("SetActive : " + Name() + "." + BoolToText(FActive));
}

// A short transfer counts as a failure, here and in WriteAt, so callers never take a partly filled
// buffer for data.
bool TCacheDB::ReadAt(int64_t offset, void* data, size_t size) {
  return ::pread(FFd, data, size, offset) == static_cast<ssize_t>(size);
}

bool TCacheDB::WriteAt(int64_t offset, const void* data, size_t size) {
  return ::pwrite(FFd, data, size, offset) == static_cast<ssize_t>(size);
}

std::string TCacheDB::Key(const std::string& name, uint32_t time, uint32_t attr, uint32_t size, int32_t thumbSize) {
  // Separated, so that no two field splits give one key.
  char numbers[64];
  // The buffer holds the longest case: four separators, three unsigned 32-bit numbers of up to 10
  // digits and a signed one of up to 11 characters, 45 in all. A key looks like
  // a.jpg|100|32|5000|120.
  char* p = numbers;
  char* const end = numbers + sizeof numbers;
  for (const int64_t v : {int64_t(time), int64_t(attr), int64_t(size), int64_t(thumbSize)}) {
    *p++ = '|';
    p = std::to_chars(p, end, v).ptr;
  }
  std::string key;
  key.reserve(name.size() + size_t(p - numbers));
  key.append(name).append(numbers, p);
  return key;
}

// Reads and checks the head only; pixels are checked when DB_ReadAt fetches them. It uses pread
// and no member state, so several threads can call it on one descriptor.
TCacheDB::TIndexRecord TCacheDB::ReadIndexRecord(int fd, int64_t offset, int64_t fileSize) {
  TIndexRecord r;
  TCacheRecordHead head;
  if (offset + int64_t(sizeof head) > fileSize ||
      ::pread(fd, &head, sizeof head, offset) != static_cast<ssize_t>(sizeof head) ||
      !CheckCacheRecord(head, offset, fileSize).empty())
    return r;
  r.Good = true;
  r.RecSize = head.RecSize;
  r.Key = Key(LenStrToStr(head.Name), head.FileTime, head.FileAttr, head.FileSize, head.ThumbSize);
  return r;
}

// Reads the heads at first + k * step. A slot whose head does not pass stays not Good, and the
// walk in DB_LoadIndex stops there.
std::vector<TCacheDB::TIndexRecord> TCacheDB::ReadIndexAhead(int fd, int64_t first, uint32_t step, int32_t count,
                                                             int64_t fileSize) {
  std::vector<TIndexRecord> records(static_cast<size_t>(std::max(count, 0)));
  // Starts at 1 because the walk has already read record 0 to learn the step. Threads claim
  // batches of 32 (1 to 32, 33 to 64, and so on), so each slot is written by one thread.
  std::atomic<size_t> next{1};
  auto work = [&](size_t) {
    constexpr size_t Batch = 32;
    for (size_t k0; (k0 = next.fetch_add(Batch)) < records.size();)
      for (size_t k = k0; k < std::min(k0 + Batch, records.size()); ++k)
        records[k] = ReadIndexRecord(fd, first + int64_t(k) * step, fileSize);
  };
  // One thread more for each 128 records, up to the processor's count: 256 records ask for 3
  // threads, 1000 for 8.
  const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), records.size() / 128 + 1);
  KeptThreads::RunParts(threads, work);
  return records;
}

// Rebuilds the index by walking from record to record, and cuts the file back to the part that
// could be walked. Returns false only when the header claims more records than the limit, which
// makes SetActive start a new file.
bool TCacheDB::DB_LoadIndex() {
  FLines.clear();
  FFirst.clear();
  if (!ReadAt(0, &FHeader, sizeof FHeader)) {
    FHeader = TCacheHeader{};
    return true;
  }
  if (FHeader.Count > CacheMaxRecords) return false;
  struct stat st;
  int64_t fileSize = ::fstat(FFd, &st) == 0 ? st.st_size : 0;
  constexpr int64_t first = sizeof(TCacheHeader);
  int64_t pos = first;
  int32_t good = 0;
  const int32_t count = FHeader.Count;  // a packed field: read, not referred to
  FLines.reserve(static_cast<size_t>(std::max(count, 0)));
  FFirst.reserve(FLines.capacity());
  // A file of records of one size (its length says so) has them at fixed
  // steps: their heads are read ahead on several threads, and the walk takes
  // one wherever it reaches that offset. A head is the same however read.
  std::vector<TIndexRecord> ahead;
  uint32_t step = 0;
  while (good < count) {
    const size_t k = step ? static_cast<size_t>((pos - first) / step) : 0;
    // Slot 0 was never filled, hence k > 0. An offset that is not a whole number of steps from the
    // first record is read directly.
    TIndexRecord r = k > 0 && k < ahead.size() && (pos - first) % step == 0 ? std::move(ahead[k])
                                                                             : ReadIndexRecord(FFd, pos, fileSize);
    if (!r.Good) break;
    // Checked once, after the first record: with 300 records of 45115 bytes the file must be
    // exactly the header plus 13534500 bytes. Below 256 records the heads are read one by one.
    if (good == 0 && count >= 256 && fileSize == first + int64_t(count) * r.RecSize) {
      step = r.RecSize;
      ahead = ReadIndexAhead(FFd, first, step, count, fileSize);
    }
    // The line's number is taken before the line is added, and the key is copied here before the
    // next statement moves it. Of several records with one key, emplace keeps the first.
    FFirst.emplace(r.Key, FLines.size());
    FLines.emplace_back(pos, std::move(r.Key));
    pos += r.RecSize;
    ++good;
  }
  // The walk must use up both the count and the file. Surplus bytes after the last counted record,
  // as left when DB_Add stops before raising the count, are cut off too.
  if (good != count || pos != fileSize) {
    // A damaged tail (a record half-written in a crash): keep the good part.
    DoDbgCache("DB_LoadIndex: kept " + std::to_string(good) + " of " + std::to_string(count) + " records");
    FHeader.Count = good;
    if (::ftruncate(FFd, pos) != 0 || !WriteAt(0, &FHeader, sizeof FHeader)) DoDbgCache("DB_LoadIndex: repair failed");
  }
  return true;
}

std::vector<std::string> TCacheDB::IndexLines() const {
  std::vector<std::string> lines;
  lines.reserve(FLines.size());
  for (const auto& [offset, key] : FLines) lines.push_back(Digits20(offset) + key);
  return lines;
}

// Looks the file up as it is on disk now. If it cannot be listed, the search uses the default
// time, attributes and size of an empty result.
bool TCacheDB::DB_Find(const std::string& fileName, int32_t thumbSize, TCacheFindResult& r) {
  r = TCacheFindResult{};
  const std::string name = BareName(fileName);
  TListedFile f;
  if (StatListedFile(GetFolder() + name, f)) return DB_FindListed(f, thumbSize, r);
  if (FFd < 0) return false;
  return FindKey(Key(name, r.FileTime, r.FileAttr, r.FileSize, thumbSize), r);
}

bool TCacheDB::DB_FindListed(const TListedFile& file, int32_t thumbSize, TCacheFindResult& r) const {
  r = TCacheFindResult{};
  r.FileFound = true;
  r.FileTime = file.DosTime;
  // Sizes are capped to fit the record's field: a 3 GB file is keyed as 2147483647, the same
  // number when storing and when searching.
  r.FileSize = static_cast<uint32_t>(std::min<int64_t>(file.Size, INT32_MAX));
  r.FileAttr = file.Attr;
  if (FFd < 0) return false;
  return FindKey(Key(file.Name, r.FileTime, r.FileAttr, r.FileSize, thumbSize), r);
}

// On a miss the file's time, size and attributes stay in r; DB_Add writes them into the new head.
bool TCacheDB::FindKey(const std::string& key, TCacheFindResult& r) const {
  auto it = FFirst.find(key);
  if (it == FFirst.end()) return false;
  r.Found = true;
  r.Index = static_cast<int32_t>(it->second);
  r.Offset = FLines[it->second].first;
  return true;
}

bool TCacheDB::DB_Read(const std::string& fileName, TBitmap32& bitmap, TImgDBEntry& entry, int32_t thumbSize) {
  TCacheFindResult r;
  if (FFd < 0 || !DB_Find(fileName, thumbSize, r)) return false;
  return DB_ReadAt(r.Offset, bitmap, entry);
}

bool TCacheDB::DB_ReadAt(int64_t offset, TBitmap32& bitmap, TImgDBEntry& entry) const {
  // One read brings the head and, when the record has the bitmap's size
  // (that of the record read into it last, mostly), the pixels too; else a
  // second read brings them. The record is checked as if the file went on
  // past it, then must come whole: a short read runs past the end.
  TCacheRecordHead head;
  // Only a 32-bit bitmap can take the pixels directly, since records store four bytes per pixel.
  const bool guess = !bitmap.Empty() && bitmap.PixelFormat() == pf32bit;
  iovec parts[2] = {{&head, sizeof head}, {guess ? bitmap.Bits() : nullptr, guess ? bitmap.ByteSize() : 0}};
  const ssize_t got = FFd < 0 ? -1 : ::preadv(FFd, parts, guess ? 2 : 1, offset);
  const auto fail = [&] {
    // If no more than the head arrived, the caller's bitmap was not touched and is kept.
    if (guess && got > static_cast<ssize_t>(sizeof head)) bitmap = TBitmap32();  // no half-read pixels left
    return false;
  };
  if (got < static_cast<ssize_t>(sizeof head) || !CheckCacheRecord(head, offset, INT64_MAX).empty()) return fail();
  // Both sides must match, not just the byte count: 120 x 90 and 90 x 120 take equally many bytes.
  // After a wrong guess the buffer holds pixels of another shape, and is either replaced below or
  // emptied by fail.
  if (guess && bitmap.Width() == head.Width && bitmap.Height() == head.Height) {
    if (got != static_cast<ssize_t>(sizeof head + bitmap.ByteSize())) return fail();
  } else {
    TBitmap32 pixels = TBitmap32::Uninitialized(head.Width, head.Height, pf32bit);
    const ssize_t want = static_cast<ssize_t>(pixels.ByteSize());
    if (::pread(FFd, pixels.Bits(), pixels.ByteSize(), offset + int64_t(sizeof head)) != want) return fail();
    bitmap = std::move(pixels);
  }
  // Pixels that are not what was written (a lost disk block) are no thumbnail.
  if (!CheckCachePixels(head, bitmap.Bits(), bitmap.ByteSize()).empty()) {
    bitmap = TBitmap32();
    return false;
  }
  entry = head.Entry;
  ClearCheckCode(entry);
  return true;
}

// Adds a thumbnail unless a readable one with the same key exists. A damaged record is overwritten
// if the new one has the same length; otherwise it is retired and the new one appended.
bool TCacheDB::DB_Add(const std::string& fileName, const TBitmap32& bitmap, const TImgDBEntry& entry,
                      int32_t thumbSize) {
  if (FFd < 0) {
    DoDbgCache("DB_Add:nil , Now Exit");
    return false;
  }
  TCacheFindResult r;
  int64_t replace = -1;  // a damaged record of the same key and size, written over
  // Also fills r with the file's time, size and attributes, which the new head needs even when no
  // record is found.
  if (DB_Find(fileName, thumbSize, r)) {
    TBitmap32 old;
    TImgDBEntry oldEntry;
    if (DB_ReadAt(r.Offset, old, oldEntry)) {
      DoDbgCache("  Record Exists ");
      return false;
    }
    // The record found does not hold: the new one takes its place.
    DoDbgCache("DB_Add: replaces the damaged record at " + std::to_string(r.Offset));
    TCacheRecordHead oldHead;
    if (!ReadAt(r.Offset, &oldHead, sizeof oldHead)) return false;
    // Only the record's length has to match, since the head is rewritten along with the pixels; a
    // longer or shorter record would break the walk to the next one.
    if (int64_t(oldHead.RecSize) == 1915 + int64_t(bitmap.Width()) * bitmap.Height() * 4) {
      replace = r.Offset;
    } else {
      // Another size: its key is retired (no thumbnail size asks for -1).
      const int32_t retired = -1;
      // Only the thumbnail size in the head changes. The record keeps its place and length, so the
      // offsets of the records after it still hold.
      if (!WriteAt(r.Offset + int64_t(offsetof(TCacheRecordHead, ThumbSize)), &retired, sizeof retired))
        return false;
      const std::string key = FLines[size_t(r.Index)].second;
      FFirst.erase(key);
      FLines[size_t(r.Index)].second = Key(LenStrToStr(oldHead.Name), oldHead.FileTime, oldHead.FileAttr,
                                           oldHead.FileSize, retired);
      // FFirst pointed at the retired line, so the next line with the same key, if there is one,
      // takes over as the first.
      for (size_t i = size_t(r.Index) + 1; i < FLines.size(); ++i)
        if (FLines[i].second == key) {
          FFirst.emplace(key, i);
          break;
        }
      if (DB_Find(fileName, thumbSize, r)) return false;  // an older record of the key holds
    }
  }
  // The same limits as in CheckCacheRecord, so that a stored record is accepted when the index is
  // next loaded.
  if (bitmap.Width() < 1 || bitmap.Width() > CacheMaxSide || bitmap.Height() < 1 || bitmap.Height() > CacheMaxSide)
    return false;
  TBitmap32 pixels = bitmap;
  if (pixels.PixelFormat() != pf32bit) {
    pixels.SetPixelFormat(pf32bit);
    SetBitmapAlpha(&pixels, 255);
  }
  TCacheRecordHead head;
  // Clears the whole head, so that bytes not set below go into the file as zeros and not as
  // leftover memory.
  std::memset(static_cast<void*>(&head), 0, sizeof head);
  std::string name = BareName(fileName);
  StrToLenStr(name, head.Name);
  head.FileTime = r.FileTime;
  head.FileSize = r.FileSize;
  head.FileAttr = r.FileAttr;
  head.Width = pixels.Width();
  head.Height = pixels.Height();
  head.ThumbSize = thumbSize;
  head.RecSize = static_cast<uint32_t>(1915 + int64_t(head.Width) * head.Height * 4);
  head.Entry = entry;
  // Path and SourceName are stored without their folder.
  StrToLenStr(BareLenStr(entry.Path), head.Entry.Path);
  StrToLenStr(BareLenStr(entry.SourceName), head.Entry.SourceName);
  // Must follow the copy of the entry, which would overwrite the code in Reserved2.
  SetCheckCode(head.Entry, pixels.Bits(), pixels.ByteSize());

  if (replace >= 0) {
    // In place: the index and the count stay.
    return WriteAt(replace + int64_t(sizeof head), pixels.Bits(), pixels.ByteSize()) &&
           WriteAt(replace, &head, sizeof head);
  }
  struct stat st;
  if (::fstat(FFd, &st) != 0) return false;
  int64_t offset = st.st_size;
  // A failed write is cut off again, so the file still ends at its last whole record and the next
  // addition starts there.
  if (!WriteAt(offset, &head, sizeof head) || !WriteAt(offset + int64_t(sizeof head), pixels.Bits(), pixels.ByteSize())) {
    if (::ftruncate(FFd, offset) != 0) DoDbgCache("DB_Add: could not cut the file back");
    return false;
  }
  DoDbgCache("DB_Add::FDBStream::" + std::to_string(offset + int64_t(head.RecSize)));
  // The count is raised only once the record is whole. If the program stops before that, the next
  // load finds bytes beyond the counted records and removes them.
  ++FHeader.Count;
  if (!WriteAt(0, &FHeader, sizeof FHeader)) {
    --FHeader.Count;
    if (::ftruncate(FFd, offset) != 0) DoDbgCache("DB_Add: could not cut the file back");
    return false;
  }
  std::string key = Key(name, head.FileTime, head.FileAttr, head.FileSize, thumbSize);
  // The memory index follows only after the file and its header are written, so it never lists a
  // record the file does not count.
  FFirst.emplace(key, FLines.size());
  FLines.emplace_back(offset, key);
  return true;
}
