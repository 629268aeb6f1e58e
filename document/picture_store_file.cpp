#include "document/picture_store_file.h"

#include "foundation/streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

// Extents start on page boundaries, so that punching one out frees its
// pages and no other block's.
constexpr int64_t ExtentAlign = 4096;

int64_t Rounded(size_t n) { return (int64_t(n) + ExtentAlign - 1) / ExtentAlign * ExtentAlign; }

class TBlockFile {
public:
  // Never freed: blocks of static objects may go after every other static.
  static TBlockFile& Get() {
    static TBlockFile* file = new TBlockFile;
    return *file;
  }

  // Reserves and writes an extent; False when there is no file or the
  // write fails (the extent is given back).
  bool Append(const uint8_t* data, size_t n, int64_t& at) {
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (!Open()) return false;
      at = FEnd;
      FEnd += Rounded(n);
      FLive += Rounded(n);
    }
    size_t done = 0;
    while (done < n) {
      const ssize_t w = ::pwrite(FFd, data + done, n - done, at + int64_t(done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        Release(at, n);
        return false;
      }
      done += size_t(w);
    }
    return true;
  }

  bool Read(int64_t at, uint8_t* dst, size_t n) const {
    size_t done = 0;
    while (done < n) {
      const ssize_t r = ::pread(FFd, dst + done, n - done, at + int64_t(done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      done += size_t(r);
    }
    return true;
  }

  void Release(int64_t at, size_t n) {
    std::lock_guard<std::mutex> lock(FLock);
    FLive -= Rounded(n);
    if (FLive == 0) {
      // Nothing lives in the file any more: it starts again from nothing.
      if (::ftruncate(FFd, 0) == 0) FEnd = 0;
      return;
    }
    ::fallocate(FFd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at, Rounded(n));
  }

  int64_t Live() {
    std::lock_guard<std::mutex> lock(FLock);
    return FLive;
  }

private:
  bool Open() {
    if (FFd >= 0) return true;
    if (FTried) return false;
    FTried = true;
    std::error_code ec;
    const std::string dir = std::filesystem::temp_directory_path(ec).string();
    if (ec) return false;
    FFd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (FFd < 0) {
      // File systems without unnamed files: a named one, unlinked at once.
      std::string name = dir + "/brevano-pictures-XXXXXX";
      FFd = ::mkostemp(name.data(), O_CLOEXEC);
      if (FFd >= 0) ::unlink(name.c_str());
    }
    return FFd >= 0;
  }

  std::mutex FLock;
  int FFd = -1;
  bool FTried = false;
  int64_t FEnd = 0;
  int64_t FLive = 0;
};

}  // namespace

struct TPictureBlock::TExtent {
  int64_t At = 0;
  size_t Size = 0;
  TExtent(int64_t at, size_t size) : At(at), Size(size) {}
  TExtent(const TExtent&) = delete;
  TExtent& operator=(const TExtent&) = delete;
  ~TExtent() { TBlockFile::Get().Release(At, Size); }
};

TPictureBlock::TPictureBlock(const uint8_t* data, size_t size) : FSize(size) {
  if (size == 0) return;
  int64_t at = 0;
  if (TBlockFile::Get().Append(data, size, at)) {
    FExtent = std::make_shared<const TExtent>(at, size);
  } else {
    FHeap = std::make_shared<const std::vector<uint8_t>>(data, data + size);
  }
}

void TPictureBlock::ReadInto(uint8_t* dst) const {
  if (FHeap) {
    std::memcpy(dst, FHeap->data(), FSize);
  } else if (FExtent && !TBlockFile::Get().Read(FExtent->At, dst, FSize)) {
    throw EReadError("picture block: read error");
  }
}

std::vector<uint8_t> TPictureBlock::Bytes() const {
  std::vector<uint8_t> out(FSize);
  if (FSize) ReadInto(out.data());
  return out;
}

bool TPictureBlock::operator==(const std::vector<uint8_t>& bytes) const {
  if (bytes.size() != FSize) return false;
  return FSize == 0 || Bytes() == bytes;
}

int64_t PictureBlockFileBytes() { return TBlockFile::Get().Live(); }
