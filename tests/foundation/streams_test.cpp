/*
 * Checks the memory, view, file and buffered file streams, then the conversions between UTF-8,
 * UTF-16 and code page 949. The streams share one contract: Read returns a short count at the end,
 * while ReadBuffer and the typed reads throw. The buffered stream is compared step by step with a
 * memory stream over the same bytes. The conversions must not fail on bad input but put a
 * replacement in its place.
 */
#include "foundation/charset.h"
#include "foundation/streams.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

TEST(Streams, MemoryStreamReadWriteSeek) {
  TMemoryStream m;
  m.WriteU32(0x11223344);
  m.WriteU16(0xABCD);
  m.WriteSingle(1.5f);
  EXPECT_EQ(m.Size(), 10);
  EXPECT_EQ(m.Memory()[0], 0x44);  // little-endian
  m.SetPosition(0);
  EXPECT_EQ(m.ReadU32(), 0x11223344u);
  EXPECT_EQ(m.ReadU16(), 0xABCD);
  EXPECT_EQ(m.ReadSingle(), 1.5f);
  EXPECT_EQ(m.Remaining(), 0);
  // A write past the end fills the gap with zeros.
  m.Seek(2, soEnd);
  // The position is 12, two past the ten bytes written, so this byte makes the size 13 and leaves
  // bytes 10 and 11 as the gap.
  m.WriteU8(7);
  EXPECT_EQ(m.Size(), 13);
  EXPECT_EQ(m.Memory()[10], 0);
  EXPECT_EQ(m.Memory()[12], 7);
  EXPECT_THROW(m.Seek(-1, soBeginning), EStreamError);
}

TEST(Streams, ShortReadsAreErrors) {
  TMemoryStream m(std::string_view("abc"));
  char buf[8];
  EXPECT_EQ(m.Read(buf, 8), 3);  // Read moves what there is
  m.SetPosition(1);
  // Only two bytes are left from position 1.
  EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
  m.SetPosition(0);
  EXPECT_THROW(m.ReadU32(), EReadError);
  // A huge count from a hostile file must not allocate.
  m.SetPosition(0);
  EXPECT_THROW(m.ReadBytes(int64_t(1) << 40), EReadError);
  // Succeeds without another seek, so the refused read must not have moved the position.
  EXPECT_EQ(m.ReadBytes(3), "abc");

  TBytesViewStream v(std::string_view("xy"));
  EXPECT_THROW(v.ReadU32(), EReadError);
  EXPECT_THROW(v.WriteU8(1), EWriteError);
}

TEST(Streams, FileStreamRoundTripAndErrors) {
  testsupport::TempDir dir;
  std::string name = (dir / "a.bin").string();
  {
    TFileStream f(name, fmCreate);
    f.WriteBytes("hello world");
    EXPECT_EQ(f.Size(), 11);
  }
  {
    TFileStream f(name, fmOpenRead | fmShareDenyNone);
    f.Seek(6, soBeginning);
    EXPECT_EQ(f.ReadBytes(5), "world");
    char c;
    EXPECT_THROW(f.ReadBuffer(&c, 1), EReadError);
    EXPECT_THROW(f.WriteU8(1), EWriteError);  // opened for reading
  }
  TMemoryStream m;
  m.LoadFromFile(name);
  EXPECT_EQ(m.AsString(), "hello world");
  m.SaveToFile((dir / "b.bin").string());
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "b.bin"), "hello world");

  EXPECT_THROW(TFileStream((dir / "missing").string(), fmOpenRead), EFOpenError);
  // A directory must be refused on opening, not on the first read.
  EXPECT_THROW(TFileStream(dir.Path().string(), fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream((dir / "no/such/dir/x").string(), fmCreate), EFCreateError);
}

TEST(Streams, BufferedFileStreamReadsAsTheFileDoes) {
  testsupport::TempDir dir;
  std::string bytes(20000, '\0');
  // i * 7 alone would repeat every 256 bytes. The second term shifts each run by one, so byte 0 is
  // 0 and byte 256 is 1, and data taken from the wrong block shows up.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  const std::string name = (dir / "a.bin").string();
  testsupport::WriteFileBytes(name, bytes);
  // (seek, count): inside a block, across blocks (the first one is 4 KB at
  // most), longer than a block, past the end.
  const std::pair<int64_t, int64_t> reads[] = {
      {0, 2},      {0, 10},  {4090, 20}, {4096, 1},    {60, 70},     {3, 19997}, {19990, 50}, {20000, 1},
      {30000, 5},  {0, 20000}, {19999, 1}, {10, 0},    {64, 64},     {9000, 12000}, {4095, 10001}, {12000, 9000}};
  // Runs from a block of one byte to one larger than the whole file.
  for (int64_t block : {int64_t(1), int64_t(7), int64_t(64), int64_t(4096), int64_t(10000), int64_t(65536)}) {
    SCOPED_TRACE(block);
    TBufferedFileStream f(name, block);
    TMemoryStream m{std::string_view(bytes)};
    EXPECT_EQ(f.Size(), 20000);
    for (const auto& [at, count] : reads) {
      SCOPED_TRACE(at);
      // Both buffers start with the same filler, so the comparison also shows that nothing is
      // written beyond a short read's count.
      std::string got(size_t(count), '?'), want(size_t(count), '?');
      // Seeking past the end, as to 30000, is allowed; the read there must then match the memory
      // stream's.
      EXPECT_EQ(f.Seek(at, soBeginning), m.Seek(at, soBeginning));
      ASSERT_EQ(f.Read(got.data(), count), m.Read(want.data(), count));
      EXPECT_EQ(got, want);
      EXPECT_EQ(f.Position(), m.Position());
    }
    // Reads go on from where the last one ended.
    f.SetPosition(250);
    m.SetPosition(250);
    EXPECT_EQ(f.ReadU32(), m.ReadU32());
    EXPECT_EQ(f.ReadBytes(5000), m.ReadBytes(5000));
    EXPECT_EQ(f.Seek(-3, soEnd), 19997);
    // Three bytes are left and four are needed.
    EXPECT_THROW(f.ReadU32(), EReadError);
    EXPECT_THROW(f.Seek(-1, soBeginning), EStreamError);
    // Write reports zero bytes moved, while SetSize throws.
    EXPECT_EQ(f.Write("x", 1), 0);
    EXPECT_THROW(f.SetSize(1), EWriteError);
  }
  testsupport::WriteFileBytes((dir / "empty").string(), "");
  TBufferedFileStream empty((dir / "empty").string());
  char c;
  EXPECT_EQ(empty.Size(), 0);
  EXPECT_EQ(empty.Read(&c, 1), 0);
  EXPECT_THROW(TBufferedFileStream((dir / "missing").string()), EFOpenError);
  EXPECT_THROW(TBufferedFileStream(dir.Path().string()), EFOpenError);
}

TEST(Streams, CopyFromWholeAndPart) {
  TMemoryStream src(std::string_view("0123456789"));
  TMemoryStream dst;
  src.SetPosition(5);
  EXPECT_EQ(dst.CopyFrom(src, 0), 10);  // 0 = whole source from its start
  EXPECT_EQ(dst.AsString(), "0123456789");
  src.SetPosition(8);
  // From position 8 only two of the five bytes exist; an explicit count starts at the current
  // position and must be met in full.
  EXPECT_THROW(dst.CopyFrom(src, 5), EReadError);
}

TEST(Charset, RoundTripsKoreanText) {
  const std::string utf8 = "\xED\x95\x9C\xEA\xB8\x80 abc";  // "한글 abc"
  const std::string cp949 = "\xC7\xD1\xB1\xDB abc";
  EXPECT_EQ(Utf8ToCp949(utf8), cp949);
  EXPECT_EQ(Cp949ToUtf8(cp949), utf8);
  EXPECT_EQ(Utf8ToUtf16(utf8), u"한글 abc");
  EXPECT_EQ(Utf16ToUtf8(u"한글 abc"), utf8);
  EXPECT_EQ(Cp949ToUtf16(cp949), u"한글 abc");
  EXPECT_EQ(Utf16ToCp949(u"한글 abc"), cp949);
  // Characters outside the basic plane survive UTF-8 <-> UTF-16.
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");
}

TEST(Charset, BadInputIsReplaced) {
  // Some literals are split because a hex escape takes in every hex digit that follows: "\x81b"
  // would be read as one escape.
  struct {
    std::string in;
    std::string out;
  } utf8ToCp949[] = {
      {"a\xE0\xB8\x81" "b", "a?b"},  // Thai letter: not in code page 949
      {"\xF0\x9F\x98\x80", "?"},     // one '?' per character, not per byte
      {"x\xFF" "y", "x?y"},
  };
  for (const auto& c : utf8ToCp949) EXPECT_EQ(Utf8ToCp949(c.in), c.out) << c.in;

  EXPECT_EQ(Cp949ToUtf8("a\xC7"), "a\xEF\xBF\xBD");  // truncated lead byte
  // An unmapped pair (A2 E8) is replaced once; the bytes around it stay.
  struct {
    std::string in;
    std::string out;
  } cp949ToUtf8[] = {
      {"\xA2\xE8", "\xEF\xBF\xBD"},
      {"C\xA2\xE8", "C\xEF\xBF\xBD"},
      {"\xA2\xE8" "A", "\xEF\xBF\xBD" "A"},
      {".AC\xA2\xE8" "\xB0\xA1", ".AC\xEF\xBF\xBD\xEA\xB0\x80"},
  };
  // The last row shows that decoding stays in step after a bad pair: B0 A1 still becomes one
  // Korean character.
  for (const auto& c : cp949ToUtf8) EXPECT_EQ(Cp949ToUtf8(c.in), c.out) << c.in;
  EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
  // Each bad byte gets its own replacement, which with a and b makes four units.
  EXPECT_EQ(Utf8ToUtf16("a\xC0\xAF" "b").size(), 4u);  // overlong form: two bad bytes
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // encoded surrogate
  EXPECT_TRUE(IsValidUtf8("\xED\x95\x9C"));
  // Counts characters, not bytes: the three-byte Korean one, the a, and the bad byte as one.
  EXPECT_EQ(Utf8Length("\xED\x95\x9C" "a\xFF"), 3u);
}
