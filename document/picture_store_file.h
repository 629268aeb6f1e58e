// The picture store's encoded blocks, kept in one unlinked temporary file of
// the process rather than on the heap: a document's photos then cost disk
// and page cache, not resident memory. A block that cannot be written to
// the file stays on the heap. Blocks never change once made; copies share
// their bytes, and the file space goes when the last copy does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TPictureBlock final {
public:
  TPictureBlock() = default;
  TPictureBlock(const uint8_t* data, size_t size);
  explicit TPictureBlock(const std::vector<uint8_t>& bytes) : TPictureBlock(bytes.data(), bytes.size()) {}

  bool empty() const { return FSize == 0; }
  size_t size() const { return FSize; }
  // A copy of the bytes; EReadError when the file does not give them back.
  std::vector<uint8_t> Bytes() const;
  // size() bytes into dst; EReadError as Bytes.
  void ReadInto(uint8_t* dst) const;
  // Whether the block sits in the file (False: on the heap, or empty).
  bool InFile() const { return FExtent != nullptr; }

  bool operator==(const std::vector<uint8_t>& bytes) const;

private:
  struct TExtent;
  std::shared_ptr<const TExtent> FExtent;
  std::shared_ptr<const std::vector<uint8_t>> FHeap;
  size_t FSize = 0;
};

// Bytes the process' block file holds for live blocks (its space on disk,
// holes left out).
int64_t PictureBlockFileBytes();
