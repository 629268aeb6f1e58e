// Byte streams that the readers and writers work on: an abstract TStream,
// a growable memory stream, a read-only view over bytes owned elsewhere, a
// file stream and a read-only buffered file stream. Read/Write move what
// they can and return the count moved; ReadBuffer/WriteBuffer treat a short
// transfer as an error (EReadError / EWriteError), which is how every reader
// detects truncated input.
// Multi-byte helpers (ReadU16 ...) are little-endian, the byte order of all
// stored formats of the system.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

enum TSeekOrigin : uint8_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class EStreamError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
class EReadError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class TStream {
public:
  virtual ~TStream() = default;

  // Moves up to count bytes; returns the number moved (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Returns the new position; a position past the end is allowed (a later
  // write fills the gap with zeros). A negative result position is refused
  // with EStreamError.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t newSize) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
  int64_t Remaining();  // Size - Position, never below 0

  // Exactly count bytes or EReadError / EWriteError.
  void ReadBuffer(void* buffer, int64_t count);
  // Exactly count bytes, or false (what was read stays read); never throws.
  bool TryReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source's current position; count 0 copies the
  // whole source from its beginning. Short source: EReadError.
  int64_t CopyFrom(TStream& source, int64_t count);

  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
  int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
  uint64_t ReadU64();
  float ReadSingle();
  double ReadDouble();
  std::string ReadBytes(int64_t count);  // exactly count bytes or EReadError

  void WriteU8(uint8_t v);
  void WriteU16(uint16_t v);
  void WriteU32(uint32_t v);
  void WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }
  void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
  void WriteU64(uint64_t v);
  void WriteSingle(float v);
  void WriteDouble(double v);
  void WriteBytes(std::string_view bytes);
};

// Growable in-memory stream.
class TMemoryStream final : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : FData(std::move(bytes)) {}
  explicit TMemoryStream(std::string_view bytes) : FData(bytes.begin(), bytes.end()) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t newSize) override;

  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }
  const std::vector<uint8_t>& Bytes() const { return FData; }
  std::vector<uint8_t> TakeBytes();  // moves the bytes out, leaves the stream empty
  std::string AsString() const { return std::string(FData.begin(), FData.end()); }
  void Clear();

  // The whole file / source (from its beginning) replaces the contents;
  // the position is set to 0. Errors: EFOpenError / EReadError.
  void LoadFromFile(const std::string& fileName);
  void LoadFromStream(TStream& source);
  // Writes the whole contents; EFCreateError / EWriteError.
  void SaveToFile(const std::string& fileName) const;
  void SaveToStream(TStream& dest) const;

private:
  std::vector<uint8_t> FData;
  int64_t FPos = 0;
};

// Read-only stream over bytes owned by someone else (a resource, a mapped
// block, a buffer handed to a decoder). Writes move nothing.
class TBytesViewStream final : public TStream {
public:
  TBytesViewStream(const void* data, size_t size)
      : FData(static_cast<const uint8_t*>(data)), FSize(static_cast<int64_t>(size)) {}
  explicit TBytesViewStream(std::string_view bytes)
      : TBytesViewStream(bytes.data(), bytes.size()) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }
  void SetSize(int64_t) override;  // EWriteError
  const uint8_t* Memory() const { return FData; }

private:
  const uint8_t* FData;
  int64_t FSize;
  int64_t FPos = 0;
};

// File open modes. Sharing flags of the original API have no meaning here
// and are accepted for callers that pass them.
constexpr uint32_t fmOpenRead = 0x0000;
constexpr uint32_t fmOpenWrite = 0x0001;
constexpr uint32_t fmOpenReadWrite = 0x0002;
constexpr uint32_t fmShareDenyNone = 0x0040;
constexpr uint32_t fmShareDenyWrite = 0x0020;
constexpr uint32_t fmCreate = 0xFF00;  // create or truncate, read and write

class TFileStream final : public TStream {
public:
  // EFOpenError (open modes) or EFCreateError (fmCreate) when it fails.
  TFileStream(const std::string& fileName, uint32_t mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;

  const std::string& FileName() const { return FFileName; }
  int Handle() const { return FHandle; }
  // Flushes to the disk (fsync); false when the system refuses.
  bool Flush();

private:
  std::string FFileName;
  int FHandle = -1;
};

// Read-only file stream for readers that take a file in many small pieces
// (a marker walk): reads are served from a block of the file read in one
// call, at the first read (4 KB at most) and again, of blockSize, wherever
// a read leaves the block; a read of a block or more goes straight to the
// file. A short block that reaches the size marks the end of the file. Size
// is the file's size when it was opened. Writes move nothing.
class TBufferedFileStream final : public TStream {
public:
  static constexpr int64_t DefaultBlockSize = 64 * 1024;
  // EFOpenError when the file cannot be opened or is a folder.
  explicit TBufferedFileStream(const std::string& fileName, int64_t blockSize = DefaultBlockSize);
  // Reads a file the caller opened and stat'ed (size); the stream closes it.
  TBufferedFileStream(int fd, int64_t size, int64_t blockSize = DefaultBlockSize);
  ~TBufferedFileStream() override;
  TBufferedFileStream(const TBufferedFileStream&) = delete;
  TBufferedFileStream& operator=(const TBufferedFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }
  void SetSize(int64_t) override;  // EWriteError

private:
  int64_t ReadFileAt(int64_t pos, uint8_t* buffer, int64_t count);

  int FHandle = -1;
  int64_t FSize = 0;
  int64_t FPos = 0;
  static constexpr int64_t FirstBlockSize = 4096;
  int64_t FBlockSize;
  std::unique_ptr<uint8_t[]> FBlock;
  int64_t FBlockAllocated = 0;
  int64_t FBlockPos = 0;
  int64_t FBlockWanted = 0;  // what the read of the block asked for
  int64_t FBlockLength = 0;
};
