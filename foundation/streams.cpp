/*
 * Moves bytes between callers and memory, borrowed bytes or files. The TStream helpers for exact
 * transfers, copying and little-endian numbers are built on the virtual Read, Write and Seek that
 * each concrete stream supplies. Read and Write may move less than asked and give 0 on a system
 * error; ReadBuffer and WriteBuffer repeat them and throw when nothing more moves. The memory,
 * view and buffered streams keep their position in FPos, while TFileStream leaves it to the
 * descriptor.
 */
#include "foundation/streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SysErrorText(int err) { return std::strerror(err); }

// Throws before the caller assigns the result, so a refused seek leaves the old position. With
// size 10, offset -3 from the end gives 7, while offset -5 from position 2 gives -3 and throws; a
// sum too large for 64 bits throws as well.
int64_t ResolveSeek(int64_t offset, TSeekOrigin origin, int64_t pos, int64_t size) {
  int64_t base = origin == soBeginning ? 0 : (origin == soCurrent ? pos : size);
  int64_t result;
  if (__builtin_add_overflow(base, offset, &result) || result < 0)
    throw EStreamError("Stream seek before the beginning");
  return result;
}

}  // namespace

// ---- TStream ----

int64_t TStream::Size() {
  int64_t pos = Seek(0, soCurrent);
  int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

int64_t TStream::Remaining() {
  int64_t left = Size() - Position();
  return left < 0 ? 0 : left;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (!TryReadBuffer(buffer, count)) throw EReadError("Stream read error");
}

bool TStream::TryReadBuffer(void* buffer, int64_t count) {
  if (count < 0) return false;
  auto* p = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const int64_t n = Read(p + done, count - done);
    // No progress must end the loop, or a stream at its end would be asked forever.
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0) throw EWriteError("Stream write error");
  const auto* p = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    int64_t n = Write(p + done, count - done);
    if (n <= 0) throw EWriteError("Stream write error");
    done += n;
  }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (count < 0) throw EReadError("Stream read error");
  uint8_t buf[64 * 1024];
  int64_t left = count;
  while (left > 0) {
    // Pieces of 64 KB keep memory use fixed: 150,000 bytes go as 65,536, 65,536 and 18,928. If the
    // source runs short, the pieces already written stay written.
    int64_t n = std::min<int64_t>(left, sizeof(buf));
    source.ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    left -= n;
  }
  return count;
}

uint8_t TStream::ReadU8() {
  uint8_t b;
  ReadBuffer(&b, 1);
  return b;
}

uint16_t TStream::ReadU16() {
  uint8_t b[2];
  ReadBuffer(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t TStream::ReadU32() {
  uint8_t b[4];
  ReadBuffer(b, 4);
  // Each byte is widened before its shift, since b[3] as a plain int would reach the sign bit from
  // 0x80 up.
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

uint64_t TStream::ReadU64() {
  // Two statements fix the order, low half first; both calls in one expression could be evaluated
  // either way round.
  uint64_t lo = ReadU32();
  uint64_t hi = ReadU32();
  return lo | (hi << 32);
}

float TStream::ReadSingle() {
  uint32_t u = ReadU32();
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

double TStream::ReadDouble() {
  uint64_t u = ReadU64();
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

std::string TStream::ReadBytes(int64_t count) {
  if (count < 0) throw EReadError("Stream read error");
  // Never trust a count from the input for the allocation: check it against
  // what the stream still holds first.
  if (count > Remaining()) throw EReadError("Stream read error");
  std::string s(static_cast<size_t>(count), '\0');
  ReadBuffer(s.data(), count);
  return s;
}

void TStream::WriteU8(uint8_t v) { WriteBuffer(&v, 1); }

void TStream::WriteU16(uint16_t v) {
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  WriteBuffer(b, 2);
}

void TStream::WriteU32(uint32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  WriteBuffer(b, 4);
}

void TStream::WriteU64(uint64_t v) {
  WriteU32(static_cast<uint32_t>(v));
  WriteU32(static_cast<uint32_t>(v >> 32));
}

void TStream::WriteSingle(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  WriteU32(u);
}

void TStream::WriteDouble(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  WriteU64(u);
}

void TStream::WriteBytes(std::string_view bytes) {
  WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// ---- TMemoryStream ----

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  int64_t size = Size();
  if (count <= 0 || FPos >= size) return 0;
  int64_t n = std::min(count, size - FPos);
  std::memcpy(buffer, FData.data() + FPos, static_cast<size_t>(n));
  FPos += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  int64_t end;
  // An end position beyond 64 bits moves nothing, which WriteBuffer reports as EWriteError.
  if (__builtin_add_overflow(FPos, count, &end)) return 0;
  // Growing fills with zeros, so 2 bytes written at position 10 of a 4-byte stream give size 12
  // with bytes 4 to 9 zero.
  if (end > Size()) FData.resize(static_cast<size_t>(end));
  std::memcpy(FData.data() + FPos, buffer, static_cast<size_t>(count));
  FPos = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  FPos = ResolveSeek(offset, origin, FPos, Size());
  return FPos;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  FData.resize(static_cast<size_t>(newSize));
  if (FPos > newSize) FPos = newSize;
}

std::vector<uint8_t> TMemoryStream::TakeBytes() {
  std::vector<uint8_t> out = std::move(FData);
  // A moved-from vector is valid but its contents are unspecified, so it is emptied explicitly.
  FData.clear();
  FPos = 0;
  return out;
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPos = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(f);
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  int64_t size = source.Size();
  // Reading into a separate vector keeps the old contents and position if the source throws; they
  // are replaced only once all bytes are in.
  std::vector<uint8_t> data(static_cast<size_t>(size));
  source.ReadBuffer(data.data(), size);
  FData = std::move(data);
  FPos = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  TFileStream f(fileName, fmCreate);
  SaveToStream(f);
}

void TMemoryStream::SaveToStream(TStream& dest) const {
  dest.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

// ---- TBytesViewStream ----

int64_t TBytesViewStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPos >= FSize) return 0;
  int64_t n = std::min(count, FSize - FPos);
  std::memcpy(buffer, FData + FPos, static_cast<size_t>(n));
  FPos += n;
  return n;
}

int64_t TBytesViewStream::Seek(int64_t offset, TSeekOrigin origin) {
  FPos = ResolveSeek(offset, origin, FPos, FSize);
  return FPos;
}

void TBytesViewStream::SetSize(int64_t) { throw EWriteError("Stream is read-only"); }

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& fileName, uint32_t mode) : FFileName(fileName) {
  int flags;
  // The high byte decides, so fmCreate combined with a sharing flag, such as 0xFF40, still
  // creates.
  if (mode == fmCreate || (mode & 0xFF00) == fmCreate) {
    flags = O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (mode & 0x3) {
      case fmOpenWrite: flags = O_WRONLY; break;
      case fmOpenReadWrite: flags = O_RDWR; break;
      default: flags = O_RDONLY; break;
    }
  }
  flags |= O_CLOEXEC;
  do {
    FHandle = ::open(fileName.c_str(), flags, 0666);
  } while (FHandle < 0 && errno == EINTR);
  if (FHandle < 0) {
    // Saved at once, because building the message may change errno.
    int err = errno;
    if (flags & O_CREAT)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + SysErrorText(err));
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + SysErrorText(err));
  }
  struct stat st;
  // Opening a folder for reading succeeds on Linux, so it is refused here. The destructor does not
  // run when a constructor throws, so the descriptor has to be closed by hand.
  if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(FHandle);
    FHandle = -1;
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + SysErrorText(EISDIR));
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  ssize_t n;
  do {
    // One call asks for 1 GB at most, and ReadBuffer loops for the rest. An error gives 0, just
    // like the end of the file.
    n = ::read(FHandle, buffer, static_cast<size_t>(std::min<int64_t>(count, 1 << 30)));
  } while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : n;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  ssize_t n;
  do {
    n = ::write(FHandle, buffer, static_cast<size_t>(std::min<int64_t>(count, 1 << 30)));
  } while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : n;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : (origin == soCurrent ? SEEK_CUR : SEEK_END);
  off_t r = ::lseek(FHandle, static_cast<off_t>(offset), whence);
  if (r < 0) throw EStreamError("Stream seek error: " + SysErrorText(errno));
  return r;
}

int64_t TFileStream::Size() {
  struct stat st;
  // Asks the system on every call, so growth of the file shows, and the position does not move as
  // it does in TStream::Size.
  if (::fstat(FHandle, &st) != 0) return 0;
  return st.st_size;
}

void TFileStream::SetSize(int64_t newSize) {
  if (newSize < 0 || ::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0)
    throw EWriteError("Cannot set size of \"" + FFileName + "\"");
  // ftruncate leaves the file offset where it was; without this step a later write could leave a
  // gap of zeros.
  if (Position() > newSize) SetPosition(newSize);
}

bool TFileStream::Flush() { return ::fsync(FHandle) == 0; }

// ---- TBufferedFileStream ----

TBufferedFileStream::TBufferedFileStream(const std::string& fileName, int64_t blockSize)
    : FBlockSize(std::max<int64_t>(blockSize, 1)) {
  do {
    FHandle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  } while (FHandle < 0 && errno == EINTR);
  if (FHandle < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + SysErrorText(errno));
  struct stat st;
  const int err = ::fstat(FHandle, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (err != 0) {
    ::close(FHandle);
    FHandle = -1;
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + SysErrorText(err));
  }
  FSize = st.st_size;
}

TBufferedFileStream::TBufferedFileStream(int fd, int64_t size, int64_t blockSize)
    : FHandle(fd), FSize(std::max<int64_t>(size, 0)), FBlockSize(std::max<int64_t>(blockSize, 1)) {}

TBufferedFileStream::~TBufferedFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TBufferedFileStream::ReadFileAt(int64_t pos, uint8_t* buffer, int64_t count) {
  ssize_t n;
  do {
    // pread takes the offset as an argument and leaves the descriptor's own alone, so FPos is the
    // only position that counts.
    n = ::pread(FHandle, buffer, static_cast<size_t>(std::min<int64_t>(count, 1 << 30)), static_cast<off_t>(pos));
  } while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : n;
}

// Each round copies from the block, reads straight into the caller's buffer, or loads a new block
// and goes round again. In a 10,000-byte file, a first read of 100 bytes loads 4,096 and copies
// 100. A small read at 4,096 then asks for 65,536 and gets 5,904, and a read at 10,000 ends at
// once, because that block was short and reached the size.
int64_t TBufferedFileStream::Read(void* buffer, int64_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const int64_t at = FPos + done, blockEnd = FBlockPos + FBlockLength;
    if (at >= FBlockPos && at < blockEnd) {
      const int64_t n = std::min(count - done, blockEnd - at);
      std::memcpy(out + done, FBlock.get() + (at - FBlockPos), static_cast<size_t>(n));
      done += n;
      continue;
    }
    // A short block that reached the size is the end of the file.
    if (at == blockEnd && FBlockLength > 0 && FBlockLength < FBlockWanted && at >= FSize) break;
    // A small first block: many files tell what they are in their first bytes.
    const int64_t wanted = FBlock ? FBlockSize : std::min(FBlockSize, FirstBlockSize);
    if (count - done >= wanted) {
      const int64_t n = ReadFileAt(at, out + done, count - done);
      if (n <= 0) break;
      done += n;
      continue;
    }
    if (FBlockAllocated < wanted) {
      FBlock.reset(new uint8_t[static_cast<size_t>(wanted)]);
      FBlockAllocated = wanted;
    }
    // Position, wanted size and length must change together: the range test and the end test above
    // rely on them describing the same block.
    FBlockPos = at;
    FBlockWanted = wanted;
    FBlockLength = ReadFileAt(at, FBlock.get(), wanted);
    if (FBlockLength <= 0) {
      // Length 0 makes the block's range empty, so leftover bytes in the buffer cannot be served
      // as file data.
      FBlockLength = 0;
      break;
    }
  }
  FPos += done;
  return done;
}

int64_t TBufferedFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  // The block stays loaded, so moving back inside it needs no file read.
  FPos = ResolveSeek(offset, origin, FPos, FSize);
  return FPos;
}

void TBufferedFileStream::SetSize(int64_t) { throw EWriteError("Stream is read-only"); }
