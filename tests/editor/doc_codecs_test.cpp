/*
 * Pins down the byte formats of a run-length codec and an LZHUF codec, and how both treat damaged
 * input. Hand-written records and bit streams fix the exact encoding, seeded generators feed round
 * trips, and guard bytes of 0xEE after the output show writes past the end. For LZHUF a second,
 * self-contained encoder is kept here, and the packer must give the same bytes as it does. That
 * encoder finds matches with search trees over a ring buffer and sends them through an adaptive
 * Huffman tree, which changes after each symbol.
 */
#include "editor/doc_codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t PageBytes = 1907588;

Bytes Repeat(uint8_t v, size_t n) { return Bytes(n, v); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Values run from 0 to alphabet - 1; a small alphabet gives many short runs and matches. The fixed
// seed makes a failure repeatable.
Bytes RandomBytes(size_t n, uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng() % static_cast<uint32_t>(alphabet));
  return out;
}

// Runs of random length and value mixed with literals, the shape of page
// records and thumbnails.
Bytes StructuredBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < n) {
    const uint32_t kind = rng() % 4;
    // Kind 0 can give a run of up to 69,999 bytes, longer than one 65,530-byte chunk; kind 3 gives
    // up to 39 random literals.
    const size_t len = kind == 0 ? rng() % 70000 : rng() % 40;
    const uint8_t v = static_cast<uint8_t>(rng());
    for (size_t i = 0; i < len && out.size() < n; ++i)
      out.push_back(kind == 3 ? static_cast<uint8_t>(rng()) : v);
  }
  return out;
}

Bytes RleRoundTrip(const Bytes& in) {
  Bytes packed = RlePack(in.data(), in.size());
  Bytes out;
  // The capacity is exactly the input size, so a decoder that needs spare room fails here.
  EXPECT_TRUE(RleUnpack(packed.data(), packed.size(), in.size(), out));
  return out;
}

// ---- run-length --------------------------------------------------------------

TEST(RleCodec, ZeroPageEncodesToThirtyTenByteRecords) {
  // A record is a 16-bit chunk length, then the chunk: a 16-bit table offset D, the data part, and
  // a table of 16-bit entries. Offsets count from the start of the chunk, and an entry points at
  // the count byte of a run, just after its value. The page splits into 29 x 65,530 + 7,218 bytes.
  const Bytes page(PageBytes, 0);
  const Bytes packed = RlePack(page.data(), page.size());
  ASSERT_EQ(packed.size(), 300u);
  // 29 chunks of 65,530 zero bytes: D = 6, byte 0, count 65,529, one entry.
  const Bytes full = {0x08, 0x00, 0x06, 0x00, 0x00, 0x00, 0xF9, 0xFF, 0x03, 0x00};
  for (int r = 0; r < 29; ++r)
    EXPECT_EQ(Bytes(packed.begin() + r * 10, packed.begin() + r * 10 + 10), full) << "record " << r;
  // The 7,218-byte rest: count 7,217.
  const Bytes tail = {0x08, 0x00, 0x06, 0x00, 0x00, 0x00, 0x31, 0x1C, 0x03, 0x00};
  EXPECT_EQ(Bytes(packed.begin() + 290, packed.end()), tail);

  Bytes out;
  ASSERT_TRUE(RleUnpack(packed.data(), packed.size(), PageBytes, out));
  EXPECT_EQ(out, page);
  EXPECT_EQ(RleDecode(packed.data(), static_cast<int32_t>(packed.size()), out.data(), PageBytes), PageBytes);
}

TEST(RleCodec, ShortInputsEncodeToTheirRecords) {
  // Counts are stored less one. Five 7s become value 7 and count 4 at offsets 2 and 3, so D is 4
  // and the entry is 3. A count byte of 0 announces a 16-bit count: 300 equal bytes store 299,
  // which is 0x012B, as 2B 01.
  struct Case {
    const char* what;
    Bytes input;
    Bytes record;
  } cases[] = {
      {"one byte", {0x41}, {0x03, 0x00, 0x03, 0x00, 0x41}},
      {"four equal bytes stay literal", Repeat(7, 4), {0x06, 0x00, 0x06, 0x00, 7, 7, 7, 7}},
      {"five equal bytes make a run", Repeat(7, 5), {0x06, 0x00, 0x04, 0x00, 7, 4, 0x03, 0x00}},
      {"256 equal bytes: one-byte count 255", Repeat(9, 256), {0x06, 0x00, 0x04, 0x00, 9, 0xFF, 0x03, 0x00}},
      {"257 equal bytes: count 256 as 0 + two bytes", Repeat(9, 257),
       {0x08, 0x00, 0x06, 0x00, 9, 0x00, 0x00, 0x01, 0x03, 0x00}},
      {"300 equal bytes", Repeat(9, 300), {0x08, 0x00, 0x06, 0x00, 9, 0x00, 0x2B, 0x01, 0x03, 0x00}},
      {"run of $FF at the end stops at the last byte", Concat({{1}, Repeat(0xFF, 5)}),
       {0x07, 0x00, 0x05, 0x00, 1, 0xFF, 4, 0x04, 0x00}},
      {"two runs: table holds the last run first", Concat({Repeat(5, 5), {1}, Repeat(6, 6)}),
       {0x0B, 0x00, 0x07, 0x00, 5, 4, 1, 6, 5, 0x06, 0x00, 0x03, 0x00}},
      {"run after literals", Concat({{1, 2}, Repeat(0, 6), {3}}),
       {0x09, 0x00, 0x07, 0x00, 1, 2, 0, 5, 3, 0x05, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes packed = RlePack(c.input.data(), c.input.size());
    EXPECT_EQ(packed, c.record);
    EXPECT_EQ(RleRoundTrip(c.input), c.input);
  }
  EXPECT_EQ(RleEncode(nullptr, nullptr, 0), 0);
}

TEST(RleCodec, RoundTripsAcrossChunkBoundaries) {
  // The sizes sit on both sides of one chunk (65,530) and of two (131,060), where an off-by-one in
  // the splitting would show.
  const size_t sizes[] = {1, 2, 5, 65529, 65530, 65531, 65535, 131060, 131061, 300000};
  for (size_t n : sizes) {
    SCOPED_TRACE(n);
    const Bytes random = RandomBytes(n, static_cast<uint32_t>(n));
    const Bytes few = RandomBytes(n, static_cast<uint32_t>(n) + 1, 2);  // many short runs
    const Bytes structured = StructuredBytes(n, static_cast<uint32_t>(n) + 2);
    for (const Bytes* in : {&random, &few, &structured}) {
      const Bytes packed = RlePack(in->data(), in->size());
      EXPECT_LE(static_cast<int64_t>(packed.size()), RleEncodeBound(static_cast<int64_t>(in->size())));
      EXPECT_EQ(RleRoundTrip(*in), *in);
      // Decoded into exactly its room: nothing written past it.
      Bytes out(in->size() + 32, 0xEE);
      ASSERT_EQ(RleDecode(packed.data(), static_cast<int32_t>(packed.size()), out.data(),
                          static_cast<int32_t>(in->size())),
                static_cast<int32_t>(in->size()));
      EXPECT_TRUE(std::equal(in->begin(), in->end(), out.begin()));
      for (size_t i = in->size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
    }
  }
  // A run that spans the chunk boundary is split into one run per chunk.
  const Bytes longRun = Concat({{1}, Repeat(0xAA, 70000)});
  EXPECT_EQ(RleRoundTrip(longRun), longRun);
}

TEST(RleCodec, DecoderRefusesDamagedRecords) {
  const Bytes good = {0x06, 0x00, 0x04, 0x00, 7, 4, 0x03, 0x00};  // five 7s
  // Each stream breaks one rule of the format or exceeds the capacity. In "entries out of order"
  // the table lists 3 before 5, though the last run must come first; in "two-byte count cut off"
  // the data part ends after one byte of the 16-bit count.
  struct Case {
    const char* what;
    Bytes stream;
    int32_t capacity;
  } cases[] = {
      {"record longer than the input", {0x09, 0x00, 0x04, 0x00, 7, 4, 0x03, 0x00}, 100},
      {"lone byte after a record", Concat({good, {0x01}}), 100},
      {"record too short for its table offset", {0x01, 0x00, 0x02}, 100},
      {"table offset below 2", {0x04, 0x00, 0x01, 0x00, 7, 7}, 100},
      {"table offset beyond the chunk", {0x04, 0x00, 0x09, 0x00, 7, 7}, 100},
      {"odd table length", {0x05, 0x00, 0x02, 0x00, 7, 7, 7}, 100},
      {"entry outside the data part", {0x06, 0x00, 0x04, 0x00, 7, 4, 0x04, 0x00}, 100},
      {"entry pointing at the offset field", {0x06, 0x00, 0x04, 0x00, 7, 4, 0x01, 0x00}, 100},
      {"entries out of order",
       {0x0C, 0x00, 0x08, 0x00, 5, 4, 6, 4, 1, 2, 0x03, 0x00, 0x05, 0x00}, 100},
      {"two-byte count cut off", {0x07, 0x00, 0x05, 0x00, 7, 0, 1, 0x03, 0x00}, 100},
      {"output beyond capacity (run)", good, 4},
      {"output beyond capacity (literals)", {0x05, 0x00, 0x05, 0x00, 1, 2, 3}, 2},
      {"output beyond capacity (second record)", Concat({good, good}), 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The 16 bytes after the capacity must stay 0xEE even when decoding fails halfway.
    Bytes out(static_cast<size_t>(c.capacity) + 16, 0xEE);
    EXPECT_EQ(RleDecode(c.stream.data(), static_cast<int32_t>(c.stream.size()), out.data(), c.capacity), -1);
    for (size_t i = static_cast<size_t>(c.capacity); i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
    Bytes unpacked;
    EXPECT_FALSE(RleUnpack(c.stream.data(), c.stream.size(), static_cast<size_t>(c.capacity), unpacked));
  }
  Bytes out(5);
  EXPECT_EQ(RleDecode(good.data(), static_cast<int32_t>(good.size()), out.data(), 5), 5);
  EXPECT_EQ(out, Repeat(7, 5));

  // An empty chunk fits a capacity of 0 (no copy into the empty buffer).
  const Bytes empty = {0x02, 0x00, 0x02, 0x00};
  // Starts with one byte in it, so the test sees that unpacking clears old contents.
  Bytes none = {1};
  EXPECT_TRUE(RleUnpack(empty.data(), empty.size(), 0, none));
  EXPECT_TRUE(none.empty());
}

TEST(RleCodec, UnpackGrowsWithWhatItDecodes) {
  // A generous capacity costs nothing: one zero page, 1 GiB allowed.
  const Bytes page(PageBytes, 0);
  const Bytes packed = RlePack(page.data(), page.size());
  Bytes out;
  ASSERT_TRUE(RleUnpack(packed.data(), packed.size(), size_t{1} << 30, out));
  EXPECT_EQ(out, page);
  // Fewer than four pages of storage shows that the buffer was not reserved from the 1 GiB limit.
  EXPECT_LT(out.capacity(), size_t{4} * PageBytes);
  // A run record far beyond one chunk still decodes when the capacity allows.
  const Bytes big = {0x08, 0x00, 0x06, 0x00, 9, 0x00, 0xFF, 0xFF, 0x03, 0x00};  // 65,536 nines
  // Two such records give 2 x 65,536 = 131,072 bytes, so a limit one byte lower must make the
  // second fail.
  const Bytes twice = Concat({big, big});
  ASSERT_TRUE(RleUnpack(twice.data(), twice.size(), 131072, out));
  EXPECT_EQ(out, Repeat(9, 131072));
  EXPECT_FALSE(RleUnpack(twice.data(), twice.size(), 131071, out));
}

// ---- LZHUF -------------------------------------------------------------------

Bytes Lzh(const std::string& text) {
  return LzhPack(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(LzhCodec, ShortStreamsMatchHandCheckedBits) {
  // Codes from the initial tree (all 314 leaves weight 1): 'A' = 111001101,
  // 'B' (after 'A' updated the tree) = 111001110, match symbol 256 (length 3)
  // = 10001100; position 0 = 000 + 000000. Bits MSB first, zero padded.
  struct Case {
    // The stream starts with the unpacked length in four bytes, low byte first. For "AB" the bits
    // 111001101 111001110 group as 11100110 11110011 10, giving E6 F3 80.
    std::string text;
    Bytes stream;
  } cases[] = {
      {"A", {0x01, 0x00, 0x00, 0x00, 0xE6, 0x80}},
      {"AB", {0x02, 0x00, 0x00, 0x00, 0xE6, 0xF3, 0x80}},
      // The ring buffer starts with blanks, so three blanks are one match.
      {"   ", {0x03, 0x00, 0x00, 0x00, 0x8C, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Lzh(c.text), c.stream);
    const Bytes back = LzhUnpack(c.stream.data(), c.stream.size(), 100);
    EXPECT_EQ(std::string(back.begin(), back.end()), c.text);
  }
}

TEST(LzhCodec, EmptyDataIsNoBytesAtAll) {
  EXPECT_TRUE(Lzh("").empty());
  TLzhStream in, out;
  TLZH lzh;
  lzh.InStream = &in;
  lzh.OutStream = &out;
  EXPECT_EQ(lzh.Compress(0), 0);
  // Input with no bytes at all counts as empty data and does not raise, unlike a length field that
  // is cut off.
  EXPECT_EQ(lzh.Decompress(), 0);
  EXPECT_TRUE(out.Data.empty());
  // A length of zero is also valid: the four bytes are consumed and nothing is written.
  in.Data = {0, 0, 0, 0};
  EXPECT_EQ(lzh.Decompress(), 0);
  EXPECT_TRUE(out.Data.empty());
  EXPECT_EQ(in.Position, 4u);
}

TEST(LzhCodec, RoundTrips) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "Page " + std::to_string(i % 37) + " holds a frame and a caption. ";
  const Bytes inputs[] = {
      Bytes(PageBytes, 0),
      RandomBytes(200000, 1),      // enough symbols to rebuild the tree several times
      RandomBytes(100000, 2, 3),   // short matches everywhere
      StructuredBytes(500000, 3),
      Bytes(text.begin(), text.end()),
      Repeat(' ', 5000),
      Bytes{0x20, 0x20, 0x41},
  };
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.size());
    const Bytes packed = LzhPack(in.data(), in.size());
    ASSERT_GE(packed.size(), 4u);
    // The copy takes the length field in host byte order, so it expects a little-endian machine.
    int32_t announced;
    std::memcpy(&announced, packed.data(), 4);
    EXPECT_EQ(announced, static_cast<int32_t>(in.size()));
    EXPECT_EQ(LzhUnpack(packed.data(), packed.size(), static_cast<int32_t>(in.size())), in);
  }
  // Every byte value after every other keeps all literal codes in play.
  Bytes all;
  // b steps by 17, so each first byte meets 16 second bytes from 0 to 255: 256 x 16 x 2 = 8,192
  // bytes.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; b += 17) all.insert(all.end(), {static_cast<uint8_t>(a), static_cast<uint8_t>(b)});
  // The packed temporary lives until the end of the whole expression, so its data pointer stays
  // valid during the unpacking.
  EXPECT_EQ(LzhUnpack(LzhPack(all.data(), all.size()).data(), LzhPack(all.data(), all.size()).size(), INT32_MAX), all);
}

TEST(LzhCodec, StreamsKeepTheirPositions) {
  const Bytes a = StructuredBytes(70000, 11);
  const Bytes b = RandomBytes(3000, 12);
  TLzhStream src, packed, unpacked;
  src.Data = Concat({a, b});
  TLZH lzh;
  lzh.InStream = &src;
  lzh.OutStream = &packed;
  // Two blocks go one after the other through the same object; the return values are per block,
  // while TotalRead and TotalWritten add up over both.
  const int32_t na = lzh.Compress(static_cast<int32_t>(a.size()));
  const int32_t nb = lzh.Compress(static_cast<int32_t>(b.size()));
  EXPECT_EQ(packed.Data.size(), static_cast<size_t>(na + nb));
  EXPECT_EQ(lzh.TotalRead, static_cast<int64_t>(a.size() + b.size()));
  EXPECT_EQ(lzh.TotalWritten, na + nb);

  packed.Position = 0;
  TLZH back;
  back.InStream = &packed;
  back.OutStream = &unpacked;
  EXPECT_EQ(back.Decompress(), static_cast<int32_t>(a.size()));
  // The decoder must stop exactly at the end of the first block. Reading ahead would make the
  // second call take its length field from the wrong place.
  EXPECT_EQ(packed.Position, static_cast<size_t>(na));
  EXPECT_EQ(back.Decompress(), static_cast<int32_t>(b.size()));
  EXPECT_EQ(unpacked.Data, src.Data);
}

// A cut stream reads zero bits only for the item the cut falls in: the
// bytes its own bits can code come out, not the announced length.
TEST(LzhCodec, CutStreamsEndWithTheirBits) {
  const Bytes in = RandomBytes(5000, 11, 4);
  const Bytes packed = LzhPack(in.data(), in.size());
  Bytes out(in.size(), 0xEE);
  EXPECT_EQ(LzhUnpackPadded(packed.data(), packed.size(), out.data(), 5000), 5000);
  EXPECT_EQ(out, in);
  const struct {
    const char* what;
    Bytes stream;
  } cases[] = {
      {"stream cut after 200 bytes", Bytes(packed.begin(), packed.begin() + 200)},
      {"a page announced by one byte of bits", {0x84, 0x1B, 0x1D, 0x00, 0x00}},
      {"the length field alone", {0x84, 0x1B, 0x1D, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes page(PageBytes, 0xEE);
    // The limits are 196 x 8 x 60 = 94,080 bytes for the 200-byte stream, 480 for the single byte
    // of bits and 0 for the length field alone. All are below the announced 1,907,588, so got
    // stays a valid index into the page.
    const int32_t got = LzhUnpackPadded(c.stream.data(), c.stream.size(), page.data(), PageBytes);
    // Every item begun takes at least one bit of the input and gives at most 60 bytes.
    EXPECT_LE(got, static_cast<int32_t>(c.stream.size() - 4) * 8 * 60);
    EXPECT_EQ(page[static_cast<size_t>(got)], 0xEE);
    if (c.stream.size() == 200) {
      // The item the cut falls in may differ; those before it are the data.
      ASSERT_GT(got, 60);
      EXPECT_TRUE(std::equal(page.begin(), page.begin() + got - 60, in.begin()));
    }
  }
}

TEST(LzhCodec, DamagedStreamsRaise) {
  const Bytes good = LzhPack(RandomBytes(5000, 7).data(), 5000);
  Bytes huge(20, 0x55);
  // The length becomes 0x7F000000, the largest positive one with zero low bytes, with 16 bytes of
  // bits behind it.
  huge[0] = 0x00, huge[1] = 0x00, huge[2] = 0x00, huge[3] = 0x80 - 1;  // about 2 GB
  Bytes negative = good;
  // Setting the top byte to 0xFF sets the sign bit of the 32-bit length.
  negative[3] = 0xFF;
  struct Case {
    const char* what;
    Bytes stream;
    int32_t capacity;
    const char* message;
  } cases[] = {
      {"length field cut off", {0x05, 0x00}, 100, LzhMsgReadError},
      {"2 GB announced by 20 bytes", huge, INT32_MAX, LzhMsgTooLong},
      {"above the caller's capacity", good, 4999, LzhMsgTooLong},
      {"negative length", negative, INT32_MAX, LzhMsgTooLong},
      {"bit stream cut off", Bytes(good.begin(), good.begin() + 2000), 5000, LzhMsgReadError},
      {"nothing after the length", {0x10, 0x00, 0x00, 0x00}, 100, LzhMsgTooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the codec's own exception type is caught; any other escapes and fails the test. The
    // message must match and start with "LZH".
    try {
      LzhUnpack(c.stream.data(), c.stream.size(), c.capacity);
      ADD_FAILURE() << "no exception";
    } catch (const ELzrw1Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(std::string(e.what()).rfind("LZH", 0), 0u);
    }
  }
  // No streams are set yet, and this must raise as well.
  TLZH lzh;
  EXPECT_THROW(lzh.Decompress(), ELzrw1Exception);
  TLzhStream in;
  in.Data = {1, 2, 3};
  TLzhStream out;
  lzh.InStream = &in;
  lzh.OutStream = &out;
  EXPECT_THROW(lzh.Compress(4), ELzrw1Exception);  // fewer bytes than asked
}

// The published LZHUF encoder as written, with the file format's
// parameters (N 4096, F 60, THRESHOLD 2, 16-bit bit buffer, nearest of
// equally long matches): the reference for LzhPack's bytes.
class TClassicLzhuf {
public:
  // Each round codes the string at r as a literal or a match, then slides the window by the number
  // of bytes coded. s is the oldest slot, about to be overwritten, and len counts the real bytes
  // still waiting at r.
  Bytes Encode(const Bytes& in) {
    Bytes out;
    if (in.empty()) return out;
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(in.size() >> (8 * k)));
    Out = &out;
    MakeTables();
    StartHuff();
    // Marks all 256 search trees as empty. A dad of NIL means that a ring position is in no tree.
    for (int i = N + 1; i <= N + 256; ++i) rson[i] = NIL;
    for (int i = 0; i < N; ++i) dad[i] = NIL;
    size_t at = 0;
    int s = 0, r = N - F, len = 0, c = 0;
    // The 4,036 slots before the first string hold blanks, which the decoder must assume too; text
    // at the start can therefore match them.
    for (int i = s; i < r; ++i) text[i] = ' ';
    for (len = 0; len < F && at < in.size(); ++len) text[r + len] = in[at++];
    // The 60 blank-filled positions before r go in first. r must be last, because the match fields
    // keep the result of the latest insertion.
    for (int i = 1; i <= F; ++i) InsertNode(r - i);
    InsertNode(r);
    do {
      // Near the end of the input a match can run on into stale ring bytes, so it is cut to what
      // is really left.
      if (matchLength > len) matchLength = len;
      if (matchLength <= THRESHOLD) {
        matchLength = 1;
        EncodeChar(text[r]);
      } else {
        // Lengths 3 to 60 become symbols 256 to 313, following the 256 literals.
        EncodeChar(255 - THRESHOLD + matchLength);
        const unsigned i = static_cast<unsigned>(matchPosition);
        // The upper six bits of the position use a variable code and the lower six go out as they
        // are, both left-aligned in 16 bits. Position 100 is 1 x 64 + 36: code 0010, then 100100.
        Putcode(pLen[i >> 6], static_cast<unsigned>(pCode[i >> 6]) << 8);
        Putcode(6, (i & 0x3f) << 10);
      }
      const int last = matchLength;
      int i = 0;
      for (; i < last && at < in.size(); ++i) {
        c = in[at++];
        // The old string must leave its tree before its first byte is overwritten.
        DeleteNode(s);
        text[s] = static_cast<uint8_t>(c);
        // The first 59 bytes are repeated behind the ring, so comparing 60 bytes from any position
        // needs no wrap-around.
        if (s < F - 1) text[s + N] = static_cast<uint8_t>(c);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        InsertNode(r);
      }
      // With the input used up the window still moves on, but len shrinks. For len = 3 and last =
      // 3, two strings are inserted and the third step ends the loop.
      while (i++ < last) {
        DeleteNode(s);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        if (--len) InsertNode(r);
      }
    } while (len > 0);
    // Up to seven bits can be left in the upper byte; the bits below them are zero.
    if (putlen) out.push_back(static_cast<uint8_t>(putbuf >> 8));
    return out;
  }

private:
  // NIL is 4096, one past the ring. The link arrays have a slot for it, so writing through a NIL
  // link is harmless.
  static constexpr int N = 4096, F = 60, THRESHOLD = 2, NIL = N;
  // This gives 314 symbols, 627 tree nodes and root 626.
  static constexpr int N_CHAR = 256 - THRESHOLD + F, T = N_CHAR * 2 - 1, R = T - 1, MAX_FREQ = 0x8000;
  uint8_t text[N + F - 1] = {};
  // rson has 256 extra entries, at 4097 to 4352: one tree root for each possible first byte.
  int lson[N + 1] = {}, rson[N + 257] = {}, dad[N + 1] = {};
  int matchPosition = 0, matchLength = 0;
  unsigned freq[T + 1] = {};
  int prnt[T + N_CHAR] = {}, son[T] = {};
  unsigned putbuf = 0;
  int putlen = 0;
  uint8_t pLen[64] = {}, pCode[64] = {};
  Bytes* Out = nullptr;

  void MakeTables() {
    // Pairs of code length and number of codes. The 64 codes fill the 8-bit space exactly: 32 + 48
    // + 64 + 48 + 48 + 16 = 256.
    const int counts[6][2] = {{3, 1}, {4, 3}, {5, 8}, {6, 12}, {7, 24}, {8, 16}};
    int idx = 0, code = 0;
    for (const auto& c : counts)
      for (int k = 0; k < c[1]; ++k, ++idx) {
        pLen[idx] = static_cast<uint8_t>(c[0]);
        pCode[idx] = static_cast<uint8_t>(code);
        code += 1 << (8 - c[0]);
      }
  }
  // Walks down the tree for the first byte of the string at r, noting the best match on the way,
  // and hangs r on the first free link. cmp starts at 1 because a root has a right link only.
  void InsertNode(int r) {
    int i, p, cmp = 1;
    const uint8_t* key = &text[r];
    p = N + 1 + key[0];
    rson[r] = lson[r] = NIL;
    matchLength = 0;
    for (;;) {
      if (cmp >= 0) {
        if (rson[p] != NIL) p = rson[p];
        else { rson[p] = r; dad[r] = p; return; }
      } else {
        if (lson[p] != NIL) p = lson[p];
        else { lson[p] = r; dad[r] = p; return; }
      }
      for (i = 1; i < F; ++i)
        if ((cmp = key[i] - text[p + i]) != 0) break;
      if (i > THRESHOLD) {
        if (i > matchLength) {
          // Positions are stored as distance less one, modulo the ring: r = 10 and p = 4090 are 16
          // apart and give 15.
          matchPosition = ((r - p) & (N - 1)) - 1;
          if ((matchLength = i) >= F) break;
        }
        // Among equally long matches the nearest wins; its smaller position never has a longer
        // code.
        if (i == matchLength) {
          const int c = ((r - p) & (N - 1)) - 1;
          if (c < matchPosition) matchPosition = c;
        }
      }
    }
    // All 60 bytes are equal, so r takes over p's place in the tree and p drops out. The newer
    // string stays in the ring longer, and a later DeleteNode(p) returns at once.
    dad[r] = dad[p];
    lson[r] = lson[p];
    rson[r] = rson[p];
    dad[lson[p]] = r;
    dad[rson[p]] = r;
    if (rson[dad[p]] == p) rson[dad[p]] = r;
    else lson[dad[p]] = r;
    dad[p] = NIL;
  }
  void DeleteNode(int p) {
    int q;
    if (dad[p] == NIL) return;
    if (rson[p] == NIL) q = lson[p];
    else if (lson[p] == NIL) q = rson[p];
    else {
      // With two children, p is replaced by the rightmost node of its left subtree, which keeps
      // the sort order.
      q = lson[p];
      if (rson[q] != NIL) {
        do { q = rson[q]; } while (rson[q] != NIL);
        rson[dad[q]] = lson[q];
        dad[lson[q]] = dad[q];
        lson[q] = lson[p];
        dad[lson[p]] = q;
      }
      rson[q] = rson[p];
      dad[rson[p]] = q;
    }
    dad[q] = dad[p];
    if (rson[dad[p]] == p) rson[dad[p]] = q;
    else lson[dad[p]] = q;
    dad[p] = NIL;
  }
  // c holds its l bits left-aligned in 16 bits, and putlen bits are already waiting. Coding "AB":
  // 0xE680 with 9 bits sends E6 and leaves one bit; 0xE700 shifted by one joins it as 0xF380,
  // sends F3 and leaves two. The masks keep the wider unsigned type at 16 bits.
  void Putcode(int l, unsigned c) {
    putbuf = (putbuf | (c >> putlen)) & 0xFFFF;
    if ((putlen += l) >= 8) {
      Out->push_back(static_cast<uint8_t>(putbuf >> 8));
      if ((putlen -= 8) >= 8) {
        Out->push_back(static_cast<uint8_t>(putbuf));
        putlen -= 8;
        putbuf = (c << (l - putlen)) & 0xFFFF;
      } else {
        putbuf = (putbuf << 8) & 0xFFFF;
      }
    }
  }
  // Gives all symbols weight 1 and pairs nodes upwards to the root. A son of T or more marks a
  // leaf and holds the symbol plus T; for inner nodes it is the first of two adjacent children.
  void StartHuff() {
    int i, j;
    for (i = 0; i < N_CHAR; ++i) {
      freq[i] = 1;
      son[i] = i + T;
      prnt[i + T] = i;
    }
    i = 0;
    j = N_CHAR;
    while (j <= R) {
      freq[j] = freq[i] + freq[i + 1];
      son[j] = i;
      prnt[i] = prnt[i + 1] = j;
      i += 2;
      ++j;
    }
    // The sentinel above the root stops the weight search in Update, and the root's parent of 0
    // ends its climb.
    freq[T] = 0xffff;
    prnt[R] = 0;
  }
  // Halves the leaf weights, rounding up so that none becomes 0, then rebuilds the inner nodes.
  // Each new one is moved down to its place by weight, because Update relies on ascending order.
  void Reconst() {
    int i, j, k;
    unsigned f, l;
    j = 0;
    for (i = 0; i < T; ++i)
      if (son[i] >= T) {
        freq[j] = (freq[i] + 1) / 2;
        son[j] = son[i];
        ++j;
      }
    for (i = 0, j = N_CHAR; j < T; i += 2, ++j) {
      k = i + 1;
      f = freq[j] = freq[i] + freq[k];
      for (k = j - 1; f < freq[k]; --k) {
      }
      ++k;
      l = static_cast<unsigned>(j - k);
      std::memmove(&freq[k + 1], &freq[k], l * sizeof freq[0]);
      freq[k] = f;
      std::memmove(&son[k + 1], &son[k], l * sizeof son[0]);
      son[k] = i;
    }
    // The parent links are derived last, once the nodes have stopped moving.
    for (i = 0; i < T; ++i)
      if ((k = son[i]) >= T) prnt[k] = i;
      else prnt[k] = prnt[k + 1] = i;
  }
  // Adds one to the weight of each node from the leaf to the root. A node that outgrows its right
  // neighbour first swaps with the last lighter node. After the first 'A', leaf 65 has weight 2
  // and moves to 313, since node 314 also weighs 2.
  void Update(int c) {
    int i, j, l;
    unsigned k;
    if (freq[R] == MAX_FREQ) Reconst();
    c = prnt[c + T];
    do {
      k = ++freq[c];
      if (k > freq[l = c + 1]) {
        while (k > freq[++l]) {
        }
        --l;
        freq[c] = freq[l];
        freq[l] = k;
        i = son[c];
        prnt[i] = l;
        if (i < T) prnt[i + 1] = l;
        j = son[l];
        son[l] = i;
        prnt[j] = c;
        if (j < T) prnt[j + 1] = c;
        son[c] = j;
        c = l;
      }
    } while ((c = prnt[c]) != 0);
  }
  // Climbs from leaf to root and puts each new bit on top, so the code reads from the root down.
  // In the initial tree 'A' passes nodes 65, 346, 487, 557, 592, 610, 619, 623 and 625; odd ones
  // give 1, which makes 111001101. The tree is updated after sending, as the decoder can do so
  // only once it knows the symbol.
  void EncodeChar(int c) {
    unsigned i = 0;
    int j = 0, k = prnt[c + T];
    do {
      i >>= 1;
      if (k & 1) i += 0x8000;
      ++j;
    } while ((k = prnt[k]) != R);
    Putcode(j, i);
    Update(c);
  }
};

// Page-like records: mostly zero, fixed-size object and slot records with
// a few fields set, the shapes whose matches tie and reach far back.
Bytes PageLikeBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n, 0);
  // The loop condition keeps all writes, at most 67 bytes into a record, inside the buffer.
  for (size_t at = 188; at + 136 <= n; at += 136) {
    if (rng() % 3 == 0) continue;
    for (int k = 0; k < 4; ++k) out[at + k] = 0xFF;  // no picture
    if (rng() % 5 == 0) out[at + 8 + rng() % 60] = static_cast<uint8_t>(rng());
  }
  return out;
}

// Repeats of every period, from one byte to nearly the ring, long and
// short, cut by stray bytes and by a change of period in the middle of an
// item, and copies of earlier stretches: the shapes a repeat shortcut of
// the match search takes and must stop at.
Bytes RepeatBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  // 59 to 61 lie around the longest match of 60, and the largest periods lie around N - F = 4036.
  // Period 1 is listed three times to come up more often.
  static const int periods[] = {1, 1, 1, 2, 3, 4, 7, 59, 60, 61, 64, 500, 2000, 4000, 4030, 4034, 4040};
  Bytes out;
  while (out.size() < n) {
    switch (rng() % 4) {
      case 0:
      case 1: {
        const int d = periods[rng() % std::size(periods)];
        Bytes unit(static_cast<size_t>(d));
        const bool zeros = rng() % 2 == 0;
        for (auto& b : unit) b = zeros ? 0 : static_cast<uint8_t>(rng() % 3 == 0 ? rng() : 0x20);
        const size_t len = rng() % 3 == 0 ? rng() % 200 : rng() % 12000;
        for (size_t k = 0; k < len; ++k) out.push_back(unit[k % unit.size()]);
        break;
      }
      case 2:
        for (int k = 1 + static_cast<int>(rng() % 6); k > 0; --k) out.push_back(static_cast<uint8_t>(rng()));
        break;
      default:
        if (out.size() > 100) {
          // The distance can be as large as 5,000, beyond the 4,096-byte ring, so some copies are
          // out of the match search's reach.
          const size_t back = 1 + rng() % std::min<size_t>(out.size() - 1, 5000);
          const size_t len = rng() % 400;
          // The source moves along with the growing end, so a distance shorter than len repeats
          // the bytes just written.
          for (size_t k = 0; k < len; ++k) out.push_back(out[out.size() - back]);
        }
    }
  }
  out.resize(n);
  return out;
}

TEST(LzhCodec, PacksAsThePublishedEncoder) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "Page " + std::to_string(i % 37) + " holds a frame and a caption. ";
  const Bytes inputs[] = {
      Bytes(300000, 0),
      PageLikeBytes(400000, 1),
      RandomBytes(100000, 2),
      RandomBytes(150000, 3, 3),
      StructuredBytes(300000, 4),
      Bytes(text.begin(), text.end()),
      Repeat(' ', 70),
      Repeat(' ', 20000),
      Repeat(0xFF, 4096 * 3 + 17),
      RepeatBytes(400000, 5),
      RepeatBytes(400000, 6),
      RepeatBytes(250000, 7),
      Bytes{0x20, 0x20, 0x41},
      Bytes{7},
  };
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.size());
    // A new encoder for each input: Encode does not reset putbuf and putlen, so leftover bits
    // would spill into the next stream.
    TClassicLzhuf classic;
    EXPECT_EQ(LzhPack(in.data(), in.size()), classic.Encode(in));
  }
}

}  // namespace
