// The per-folder thumbnail cache: one append-only file of records (a packed
// head with the browser's entry, then the thumbnail's pixels bottom row
// first). The file is outside input: every record is checked before use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/stored_strings.h"
#include "imaging/bitmap32.h"
#include "photos/folder_listing.h"
#include "photos/img_db.h"
#include "platform/component.h"

extern const char* const CacheMagic;  // 42 characters
constexpr int32_t CacheMaxRecords = 10000;
constexpr int32_t CacheMaxSide = 4096;

#pragma pack(push, 1)
struct TCacheHeader {
  TShortStr<42> Magic;
  int32_t CacheTypeR;
  int32_t Count;
  TShortStr<245> Folder;
};
struct TCacheRecordHead {
  uint32_t RecSize;
  TLenStr<514> Name;
  uint32_t FileTime;
  uint32_t FileSize;
  uint32_t FileAttr;
  int32_t Width;
  int32_t Height;
  int32_t ThumbSize;
  TImgDBEntry Entry;
};
#pragma pack(pop)
static_assert(sizeof(TCacheHeader) == 297);
static_assert(offsetof(TCacheHeader, CacheTypeR) == 43);
static_assert(offsetof(TCacheHeader, Count) == 47);
static_assert(offsetof(TCacheHeader, Folder) == 51);
static_assert(sizeof(TCacheRecordHead) == 1915);
static_assert(offsetof(TCacheRecordHead, FileTime) == 518);
static_assert(offsetof(TCacheRecordHead, Width) == 530);
static_assert(offsetof(TCacheRecordHead, ThumbSize) == 538);
static_assert(offsetof(TCacheRecordHead, Entry) == 542);

struct TCacheFindResult {
  bool Found = false;
  bool FileFound = false;  // the file is there (a regular file): its facts below
  int64_t Offset = 0;
  int32_t Index = -1;
  uint32_t FileTime = 0;
  uint32_t FileSize = 0;
  uint32_t FileAttr = 0;
};

// Why a record was refused ("" for a good one); the reader and the tool share it.
std::string CheckCacheRecord(const TCacheRecordHead& head, int64_t offset, int64_t fileSize);

// The writer keeps a check code of each record's pixels in 8 entry bytes
// the browser does not use (entry bytes 1331..1338: "PXC1", then the CRC-32
// of the pixels). Why the pixels of a record are refused ("" when they match
// their code, or the record has none).
std::string CheckCachePixels(const TCacheRecordHead& head, const uint8_t* pixels, size_t size);

using TOnDbgCache = std::function<void(TComponent* Sender, const std::string& Info)>;

class TCacheDB final : public TComponent {
 public:
  explicit TCacheDB(TComponent* AOwner);
  ~TCacheDB() override;

  bool Active() const { return FActive; }
  void SetActive(bool value);
  int32_t Count() const { return FHeader.Count; }
  int32_t CacheTypeW = 0;
  int32_t CacheTypeR() const { return FHeader.CacheTypeR; }
  // The path in use: the folder's dot name, or the per-user cache for a
  // folder that cannot be written into.
  std::string FileName() const { return FInUse.empty() ? FDotName : FInUse; }
  void SetFileName(const std::string& value);
  bool ForceCreate = false;
  TOnDbgCache OnDbgCache;

  bool DB_Find(const std::string& fileName, int32_t thumbSize, TCacheFindResult& r);
  // The same lookup by facts a listing gave a moment ago: no stat.
  bool DB_FindListed(const TListedFile& file, int32_t thumbSize, TCacheFindResult& r) const;
  bool DB_Read(const std::string& fileName, TBitmap32& bitmap, TImgDBEntry& entry, int32_t thumbSize);
  // The record at offset (as DB_Find gave it), checked. It touches no index
  // and no state, so other threads may read while the owner adds records.
  // A failed read may leave bitmap's pixels changed, never its size.
  bool DB_ReadAt(int64_t offset, TBitmap32& bitmap, TImgDBEntry& entry) const;
  bool DB_Add(const std::string& fileName, const TBitmap32& bitmap, const TImgDBEntry& entry, int32_t thumbSize);
  // The photo folder, with a trailing '/'.
  std::string GetFolder() const;
  // Index lines: the offset in 20 digits, then the key.
  std::vector<std::string> IndexLines() const;

 private:
  void DoDbgCache(const std::string& info);
  std::string PathInUse() const;
  bool DB_IsValid(const std::string& path);
  void DB_Create(int32_t cacheType);
  bool DB_LoadIndex();
  // A record's head as the index takes it: good (checked), its size and key.
  struct TIndexRecord {
    bool Good = false;
    uint32_t RecSize = 0;
    std::string Key;
  };
  static TIndexRecord ReadIndexRecord(int fd, int64_t offset, int64_t fileSize);
  // The records at first + k * step for k = 1 .. count - 1 (slot 0 left
  // empty), read on several threads.
  static std::vector<TIndexRecord> ReadIndexAhead(int fd, int64_t first, uint32_t step, int32_t count,
                                                  int64_t fileSize);
  void Close();
  static std::string Key(const std::string& name, uint32_t time, uint32_t attr, uint32_t size, int32_t thumbSize);
  bool FindKey(const std::string& key, TCacheFindResult& r) const;
  bool WriteAt(int64_t offset, const void* data, size_t size);
  bool ReadAt(int64_t offset, void* data, size_t size);

  bool FActive = false;
  int FFd = -1;
  std::string FFolder;   // the photo folder, with '/'
  std::string FDotName;  // folder + the dot name
  std::string FInUse;
  TCacheHeader FHeader{};
  std::vector<std::pair<int64_t, std::string>> FLines;
  std::unordered_map<std::string, size_t> FFirst;  // key -> line
};
