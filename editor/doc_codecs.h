// The two codecs of the document files: the chunked run-length codec
// (compression type 1) and LZHUF (type 2: LZSS with an adaptive Huffman
// coder, 4,096-byte window, 60-byte look-ahead). Both work on memory.
// Decoders take the capacity the caller expects and refuse damaged input;
// they never write beyond that capacity.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// ---- run-length codec -------------------------------------------------------

// Input bytes per record.
constexpr int32_t RleChunkSize = 65530;

// Room the encoder needs for count input bytes (count + 4 per chunk).
int64_t RleEncodeBound(int64_t count);

// Encodes one chunk (1..RleChunkSize bytes) into dst, which has room for
// count + 2 bytes; returns the encoded chunk's length (without the record's
// length field).
int32_t RleEncodeChunk(const uint8_t* src, uint8_t* dst, int32_t count);

// Decodes one encoded chunk of length bytes into dst (room: capacity bytes).
// Returns the bytes produced, or -1 when the chunk is damaged or would
// produce more than capacity bytes. Bytes of dst past those produced (within
// capacity) may be overwritten.
int32_t RleDecodeChunk(const uint8_t* src, int32_t length, uint8_t* dst, int32_t capacity);

// Encodes count bytes of src as length-prefixed records into dst, which has
// room for RleEncodeBound(count) bytes; returns the bytes written (0 for 0).
int32_t RleEncode(const uint8_t* src, uint8_t* dst, int32_t count);

// Decodes count bytes of records into dst (room: capacity bytes); returns
// the bytes produced, or -1 on a damaged stream or one that would produce
// more than capacity bytes. As with a chunk, room past the result may be
// overwritten.
int32_t RleDecode(const uint8_t* src, int32_t count, uint8_t* dst, int32_t capacity);

// Decodes the records of src into dst up to the first one that is damaged,
// cut off or would pass capacity; returns the bytes the whole records
// produced, whole telling whether every record was decoded.
int32_t RleDecodePrefix(const uint8_t* src, int32_t count, uint8_t* dst, int32_t capacity, bool& whole);

std::vector<uint8_t> RlePack(const uint8_t* src, size_t count);
// False on damaged input or output beyond capacity; out holds what was
// produced only on success.
bool RleUnpack(const uint8_t* src, size_t count, size_t capacity, std::vector<uint8_t>& out);

// ---- LZHUF ------------------------------------------------------------------

class ElzhException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
class ELzrw1Exception : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

extern const char* const LzhMsgNoTables;      // ElzhException
extern const char* const LzhMsgFreeTables;    // ElzhException
extern const char* const LzhMsgNoBuffers;     // ELzrw1Exception
extern const char* const LzhMsgInStream;      // ELzrw1Exception
extern const char* const LzhMsgOutStream;     // ELzrw1Exception
extern const char* const LzhMsgReadError;     // ELzrw1Exception
extern const char* const LzhMsgTooLong;       // ELzrw1Exception

// A growable byte buffer with a position, the streams TLZH reads and writes.
struct TLzhStream {
  std::vector<uint8_t> Data;
  size_t Position = 0;
};

class TLZH final {
public:
  // Owned by the caller; read and written from their positions.
  TLzhStream* InStream = nullptr;
  TLzhStream* OutStream = nullptr;
  int64_t TotalRead = 0;
  int64_t TotalWritten = 0;

  // Packs length bytes of InStream into OutStream (4-byte length first);
  // returns the bytes written. Length 0 writes nothing and returns 0.
  // A short input raises ELzrw1Exception(LzhMsgReadError).
  int32_t Compress(int32_t length);

  // Unpacks one stream; returns the bytes written. A stream that announces
  // more than capacity bytes, a negative length, or that runs out of bits
  // before its announced length raises ELzrw1Exception. An input with no
  // bytes at all is an empty stream (Compress writes nothing for 0 bytes).
  int32_t Decompress(int32_t capacity = INT32_MAX);
};

// Convenience forms over plain buffers; they raise what TLZH raises.
std::vector<uint8_t> LzhPack(const uint8_t* src, size_t count);
std::vector<uint8_t> LzhUnpack(const uint8_t* src, size_t count, int32_t capacity);
// Unpacks into dst (room: capacity bytes) and returns the bytes produced;
// when it raises, dst holds nothing usable.
int32_t LzhUnpackTo(const uint8_t* src, size_t count, uint8_t* dst, int32_t capacity);
// As LzhUnpackTo for a stream that may be cut off: bits past the end of src
// read as zero for the item they cut, and decoding stops there, so fewer
// bytes than announced come out of a cut stream (nothing when not even the
// length field is whole). Raises only for an announced length that is
// negative or above capacity. whole (when given) tells whether the stream
// gave its announced length and ended with the bytes of src.
int32_t LzhUnpackPadded(const uint8_t* src, size_t count, uint8_t* dst, int32_t capacity, bool* whole = nullptr);
