/*
 * Checks how picture and document formats are recognised, by file name or by the first bytes of a
 * file or stream. Small made-up files carry just enough of a header to be told apart, including
 * short, misleading and damaged ones. An input that fits no format must yield fmtEtc rather than
 * an error. The stream tests add that probing leaves the read position where it was, and the last
 * test covers file sizes and times.
 */
#include "foundation/date_time.h"
#include "foundation/file_format.h"
#include "tests/support/test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Builds a string from numbers, so it can hold zero bytes, at which a plain literal would end.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// Makes a WebP header of 16 bytes with a little-endian size field, then cuts or pads it to the
// total. A correct field is the total less 8, as in Riff(24, 32).
std::string Riff(uint32_t sizeField, size_t total) {
  std::string s = "RIFF";
  for (int i = 0; i < 4; ++i) s += static_cast<char>((sizeField >> (8 * i)) & 0xFF);
  s += "WEBPVP8 ";
  s.resize(total, '\0');
  return s;
}

}  // namespace

TEST(FileFormat, TableRows) {
  EXPECT_EQ(FormatInfos[0].Format, fmtJpg);
  EXPECT_EQ(FormatInfos[30].Format, fmtEtc);
  EXPECT_EQ(File_FormatInfo(fmtJpgP).Ext, std::string(".jpg"));
  EXPECT_EQ(File_FormatInfo(fmtTif).Magic, 0x4949);
  EXPECT_EQ(File_FormatInfo(fmtZIP).Kind, fkArchive);
  // A value outside the table gets the fmtEtc row instead of reading past the end.
  EXPECT_EQ(File_FormatInfo(static_cast<TFormat>(40)).Format, fmtEtc);
  EXPECT_STREQ(FormatName(fmtHeif), "fmtHeif");
  EXPECT_STREQ(FormatName(fmtEtc), "fmtEtc");
}

// Letter case is ignored, and only a dot after the last slash starts an extension, so "d.v/noext"
// has none. "heic" is not known by name, although the content test below accepts that brand.
TEST(FileFormat, ByName) {
  struct {
    const char* name;
    TFormat f;
  } cases[] = {
      {"photo.JPEG", fmtJpg}, {"a.jpg", fmtJpg},      {"x.mpo", fmtMPO},   {"noext", fmtEtc},
      {"d.v/noext", fmtEtc},  {"t.TIFF", fmtTif},     {"z.zip", fmtZIP},   {"s.pptx", fmtPPT},
      {"q.qfd", fmtQFD},      {"h.heif", fmtHeif},    {"h.heic", fmtEtc},  {"w.webp", fmtWebP},
      {"a.dxf", fmtDXF},      {"", fmtEtc},
  };
  for (const auto& c : cases) EXPECT_EQ(File_Format(c.name, false), c.f) << c.name;
}

TEST(FileFormat, ByContentOnAGeneratedFolder) {
  TempDir dir;
  struct {
    // The names mostly lack an extension, so the result can come only from the bytes. A zip
    // signature yields fmtPPT here, while the name "z.zip" above yields fmtZIP.
    const char* name;
    std::string bytes;
    TFormat f;
  } cases[] = {
      {"a.jpg", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}), fmtJpg},
      {"b.mpo", Bytes({0xFF, 0xD8, 0xFF, 0xE1}), fmtJpg},  // by content only the first JPEG row
      {"c", Bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10}), fmtPNG},
      {"d", "GIF89a..", fmtGIF},
      {"e", "BM......", fmtBmp},
      {"f", Bytes({'I', 'I', 42, 0}), fmtTif},
      {"g", Bytes({'M', 'M', 0, 42}), fmtTif},
      {"h", Riff(24, 32), fmtWebP},
      {"i", Riff(1000, 32), fmtWebP},  // wrong size field: still WebP by "RI"
      {"j", Bytes({0, 0, 0, 0x18}) + "ftypheic" + std::string(12, '\0'), fmtHeif},
      {"k", Bytes({0, 0, 1, 2, 3, 4, 5, 6}), fmtEtc},  // two zero bytes, no "ftyp"
      {"l", Bytes({0, 0, 0, 0x18}) + "ftypmif1", fmtHeif},
      {"k2", Bytes({0, 0, 0, 0x18}) + "ftypisom" + Bytes({0, 0, 2, 0}) + "isommp41", fmtEtc},  // a video
      {"k3", Bytes({0, 0, 0, 0x18}) + "ftypisom" + Bytes({0, 0, 0, 0}) + "mp41heic", fmtHeif},
      {"k4", Bytes({0, 0, 0, 0x08}) + "ftypheic", fmtEtc},  // a box too short for its brand
      {"k5", Bytes({0, 0, 0, 0}) + std::string(12, 'x'), fmtEtc},
      {"m", "QFDa\x01\x03", fmtQFD},
      {"n.zip", "PK\x03\x04", fmtPPT},
      {"o", "%PDF-1.4", fmtPDF},
      {"p", "xx", fmtEtc},
      {"q", "x", fmtEtc},  // too short: no error
      {"r", "", fmtEtc},
  };
  for (const auto& c : cases) WriteFileBytes(dir / c.name, c.bytes);
  for (const auto& c : cases)
    EXPECT_EQ(File_Format((dir / c.name).string(), true), c.f) << c.name;
  EXPECT_EQ(File_Format((dir / "missing.jpg").string(), true), fmtEtc);
  EXPECT_EQ(File_Format(dir.Path().string(), true), fmtEtc);

  EXPECT_TRUE(File_IsExistsFormat(dir.Path().string() + "/", FormatBit(fmtZIP)));
  // The folder does hold a PNG, but under the name "c": this search goes by extension and does not
  // open files. Hidden files do not count either.
  EXPECT_FALSE(File_IsExistsFormat(dir.Path().string() + "/", FormatBit(fmtPNG)));
  WriteFileBytes(dir / ".hidden.png", "");
  EXPECT_FALSE(File_IsExistsFormat(dir.Path().string() + "/", FormatBit(fmtPNG)));
  EXPECT_FALSE(File_IsExistsFormat((dir / "nope/").string(), FormatBit(fmtJpg)));
}

TEST(FileFormat, StreamTestsKeepThePosition) {
  std::string webp = Riff(24, 32);
  TMemoryStream m(webp);
  // An odd start position shows that the WebP test reads from the beginning of the stream and then
  // puts the position back.
  m.SetPosition(5);
  EXPECT_TRUE(Stream_IsWebP(m));
  EXPECT_EQ(m.Position(), 5);
  EXPECT_FALSE(Stream_IsHeif(m));
  EXPECT_EQ(Stream_Format(m, true), fmtWebP);  // WebP/HEIF look at the start
  EXPECT_EQ(m.Position(), 5);

  // No prefix shorter than the 16-byte header passes, and none makes the test read past the end.
  for (size_t len = 2; len < 16; ++len) {
    TMemoryStream s(webp.substr(0, len));
    EXPECT_FALSE(Stream_IsWebP(s)) << len;
  }

  // From the current position: a PNG embedded behind 3 bytes.
  TMemoryStream e(std::string("abc") + "\x89PNG");
  e.SetPosition(3);
  EXPECT_EQ(Stream_Format(e, true), fmtPNG);
  EXPECT_EQ(e.Position(), 3);
  EXPECT_EQ(Stream_Format(e, false), fmtEtc);
  EXPECT_EQ(e.Position(), 3);
  // The stream has 7 bytes, so one is left here, too few for a two-byte signature.
  e.SetPosition(6);
  EXPECT_EQ(Stream_Format(e, true), fmtEtc);  // one byte left
}

TEST(FileFormat, SizeAndInfo) {
  TempDir dir;
  auto name = (dir / "f.bin").string();
  WriteFileBytes(name, std::string(1234, 'x'));
  // 2024-03-05 07:08:10 local time.
  struct tm lt = {};
  // Years count from 1900 and months from 0; the -1 below lets mktime find out about daylight
  // saving itself.
  lt.tm_year = 124; lt.tm_mon = 2; lt.tm_mday = 5; lt.tm_hour = 7; lt.tm_min = 8; lt.tm_sec = 10;
  lt.tm_isdst = -1;
  time_t t = mktime(&lt);
  struct utimbuf ut{t, t};
  ASSERT_EQ(utime(name.c_str(), &ut), 0);

  EXPECT_EQ(File_Size(name), 1234);
  EXPECT_EQ(File_Size((dir / "none").string()), -1);
  // The size starts at 99 to show that a failed call sets it to 0, whereas File_Size reports a
  // missing file as -1.
  int32_t size = 99;
  EXPECT_FALSE(File_GetSize((dir / "none").string(), size));
  EXPECT_EQ(size, 0);
  EXPECT_TRUE(File_GetSize(name, size));
  EXPECT_EQ(size, 1234);

  TFileInfo info;
  info.Size = 5;
  EXPECT_FALSE(File_GetInfo((dir / "none").string(), info));
  EXPECT_EQ(info.Size, 0);
  ASSERT_TRUE(File_GetInfo(name, info));
  EXPECT_EQ(info.FileName, name);
  EXPECT_EQ(info.Size, 1234);
  EXPECT_EQ(DateTimeText(".", info.Modified), "2024.03.05 07.08.10");
  // The date is in the high half: years since 1980 (44), month, day. The low half has hours,
  // minutes and seconds halved, so 10 becomes 5.
  EXPECT_EQ(info.DosTime, ((44u << 9 | 3u << 5 | 5u) << 16) | (7u << 11 | 8u << 5 | 5u));
}
