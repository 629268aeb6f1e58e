/*
 * Puts known facts into small JPEG files built in memory and checks that the reader reports them.
 * Segments such as EXIF, XMP, ICC and comments are slipped in behind the SOI of an encoded
 * gradient, and the bytes go as a stream to ReadJpegInfoFromStream, which fills a TJpegTInfo. Two
 * pieces of state live outside that struct: the clock set through SetJpegInfoClock, which supplies
 * the date when a file has no valid one, and JpegIccStream, which holds the profile of the latest
 * read and so must be examined before the next.
 */
#include "imaging/jpeg_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include "tests/imaging/jpeg_fixture.h"
#include "tests/support/test_support.h"

using namespace jpegfixture;
using W = TExifWriter;

namespace {

// A set time lets the date cases compare exactly: a read with no valid date has DateFound false
// and this value as its Date.
TDateTime FixedNow() { return 44000.5; }

// The clock is global, so TearDown passes nullptr after each test; otherwise the fixed time would
// leak into whatever runs next in the process.
class JpegInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { SetJpegInfoClock(FixedNow); }
  void TearDown() override { SetJpegInfoClock(nullptr); }

  // keep decides what a sideways orientation does to the sides: with 0 they are exchanged to the
  // displayed ones, with 1 they stay as in the frame header. Several tests reuse one info, which
  // also shows that facts of an earlier file do not survive.
  static bool Read(const std::string& bytes, TJpegTInfo& info, int32_t keep = 0) {
    TMemoryStream s{std::string_view(bytes)};
    return ReadJpegInfoFromStream(s, info, keep);
  }
};

const std::string& Base() {
  static const std::string jpeg = EncodeGradientJpeg(40, 24);
  return jpeg;
}

TEST_F(JpegInfoTest, FrameSizeAndOrientationSwapOnlyForDisplayedSize) {
  W exif;
  exif.Short(W::dIfd0, 274, 6);
  const std::string file = InsertAfterSoi(Base(), {exif.App1()});
  TJpegTInfo info;
  ASSERT_TRUE(Read(file, info, 0));
  EXPECT_EQ(info.Width, 24);
  EXPECT_EQ(info.Height, 40);
  EXPECT_TRUE(info.OrientFound);
  EXPECT_EQ(info.Orientation, 6);
  ASSERT_TRUE(Read(file, info, 1));
  EXPECT_EQ(info.Width, 40);
  EXPECT_EQ(info.Height, 24);
  EXPECT_EQ(info.FileSize, static_cast<int64_t>(file.size()));
}

TEST_F(JpegInfoTest, OrientPosPointsAtTheValueByteInBothByteOrders) {
  // The values 9 and 0 lie outside 1 to 8 and are reported as 1, yet OrientPos must still lead to
  // the byte that holds the 9 or the 0.
  struct {
    bool little;
    uint16_t value;
    int expectedOrient;
  } cases[] = {{true, 8, 8}, {false, 8, 8}, {false, 3, 3}, {true, 9, 1}, {false, 0, 1}};
  for (const auto& c : cases) {
    W exif(c.little);
    exif.Short(W::dIfd0, 274, c.value);
    const std::string app1 = exif.App1();
    const std::string file = InsertAfterSoi(Base(), {app1});
    TJpegTInfo info;
    ASSERT_TRUE(Read(file, info, 1));
    EXPECT_EQ(info.Orientation, c.expectedOrient);
    // SOI (2) + marker, length (4) + "Exif\0\0" (6) = TIFF header at 12.
    const int32_t expected = 12 + static_cast<int32_t>(exif.ValueFieldOffset(W::dIfd0, 274)) + (c.little ? 0 : 1);
    // A SHORT fills the first two bytes of the entry's value field. Little-endian puts the low
    // byte first, big-endian puts it second, hence the extra 1.
    EXPECT_EQ(info.OrientPos, expected);
    EXPECT_EQ(static_cast<uint8_t>(file[info.OrientPos]), c.value);
  }
}

TEST_F(JpegInfoTest, CameraTextsNumbersAndGps) {
  W exif(false);
  exif.Ascii(W::dIfd0, 271, "Abc");  // four bytes: stored inside the entry
  exif.Ascii(W::dIfd0, 272, std::string(120, 'M'));
  exif.Ascii(W::dIfd0, 305, "Tool 1.0");
  exif.Rationals(W::dIfd0, 282, {{300, 1}});
  exif.Rationals(W::dExif, 33437, {{28, 10}});
  // The shutter speed is stored as a power of two: 7 stands for 2^7 = 128 and reads as 1/128s.
  exif.Rationals(W::dExif, 37377, {{7, 1}});
  exif.Ascii(W::dGps, 1, "S");
  exif.Rationals(W::dGps, 2, {{37, 1}, {30, 1}, {1234567, 100000}});
  exif.Ascii(W::dGps, 3, "E");
  // The minutes 0/0 must count as 0 and not fail as a division by zero: 127 + 0 + 36/3600 =
  // 127.01.
  exif.Rationals(W::dGps, 4, {{127, 1}, {0, 0}, {36, 1}});
  TJpegTInfo info;
  ASSERT_TRUE(Read(InsertAfterSoi(Base(), {exif.App1()}), info));
  EXPECT_EQ(info.Make, "Abc");
  EXPECT_EQ(info.Model, std::string(80, 'M'));
  EXPECT_EQ(info.Software, "Tool 1.0");
  EXPECT_EQ(info.Resolution, "300.0");
  EXPECT_EQ(info.FNumber, "f/2.8");
  EXPECT_EQ(info.Exposure, "1/128s");
  EXPECT_EQ(info.Gps.LatRef, 'S');
  EXPECT_EQ(info.Gps.LonRef, 'E');
  // A southern latitude stays positive; the hemisphere is told by LatRef alone.
  EXPECT_NEAR(info.Gps.Latitude, 37.0 + 30.0 / 60 + 12.34567 / 3600, 1e-5);
  EXPECT_NEAR(info.Gps.Longitude, 127.01, 1e-5);
}

TEST_F(JpegInfoTest, NumberFormats) {
  struct {
    uint16_t tag;
    std::pair<uint32_t, uint32_t> value;
    std::string expected;
  } cases[] = {
      {33437, {11, 1}, "f/11.0"},
      {33437, {175, 100}, "f/1.75"},
      {37377, {0, 1}, "1/1s"},
      {37377, {999, 1}, "1/53575430359313"},  // cut to the 16-character field
      {37377, {1000, 1}, ""},
  };
  for (const auto& c : cases) {
    W exif;
    exif.Rationals(W::dExif, c.tag, {c.value});
    TJpegTInfo info;
    ASSERT_TRUE(Read(InsertAfterSoi(Base(), {exif.App1()}), info));
    EXPECT_EQ(c.tag == 33437 ? info.FNumber : info.Exposure, c.expected);
  }
}

// The order of preference is 36867, then 306, then 36868: 36867 beats 306 in the second case, and
// 306 beats 36868 in the third. A date that fails the check is passed over for the next one, as
// month 0 is in the fourth.
TEST_F(JpegInfoTest, DatesAreValidatedAndTakenInOrder) {
  // The day is checked strictly, the time is not: 25:61:61 comes out as 01:01:01, the remainders
  // by 24 and 60. The 30th of February, the year 1979 and hyphens for colons are refused, while
  // the 29th of February 2024 passes as a leap day.
  struct {
    std::vector<std::pair<uint16_t, std::string>> dates;  // tag, 19 characters
    bool found;
    TDateTime expected;
  } cases[] = {
      {{{36867, "2021:05:06 07:08:09"}}, true, JpegEncodeDateTime(2021, 5, 6, 7, 8, 9)},
      {{{306, "2020:01:01 00:00:00"}, {36867, "2021:05:06 25:61:61"}}, true, JpegEncodeDateTime(2021, 5, 6, 1, 1, 1)},
      {{{306, "2020:01:01 00:00:00"}, {36868, "2019:01:01 00:00:00"}}, true, JpegEncodeDateTime(2020, 1, 1, 0, 0, 0)},
      {{{36867, "2021:00:06 07:08:09"}, {36868, "2019:02:03 04:05:06"}}, true, JpegEncodeDateTime(2019, 2, 3, 4, 5, 6)},
      {{{36867, "2021:02:30 07:08:09"}}, false, FixedNow()},
      {{{36867, "1979:12:31 23:59:59"}}, false, FixedNow()},
      {{{36867, "2021-05-06 07:08:09"}}, false, FixedNow()},
      {{{36867, "2024:02:29 12:00:00"}}, true, JpegEncodeDateTime(2024, 2, 29, 12, 0, 0)},
      {{}, false, FixedNow()},
  };
  for (const auto& c : cases) {
    W exif;
    for (const auto& [tag, text] : c.dates) exif.Ascii(tag == 306 ? W::dIfd0 : W::dExif, tag, text);
    TJpegTInfo info;
    ASSERT_TRUE(Read(InsertAfterSoi(Base(), {exif.App1()}), info));
    EXPECT_EQ(info.DateFound, c.found) << (c.dates.empty() ? "" : c.dates.back().second);
    EXPECT_DOUBLE_EQ(info.Date, c.expected);
  }
  // A date whose count is not exactly 20 is not a date.
  W exif;
  // These 19 characters reach a count of 20 only with a closing NUL.
  exif.RawAscii(W::dExif, 36867, "2021:05:06 07:08:09");
  TJpegTInfo info;
  ASSERT_TRUE(Read(InsertAfterSoi(Base(), {exif.App1()}), info));
  EXPECT_FALSE(info.DateFound);
}

// The component count comes before the profile name: one component is grey even when the XMP says
// Adobe RGB, and four are CMYK, with the name choosing the Microsoft variant. With three, the name
// selects the code, and a file without XMP counts as sRGB.
TEST_F(JpegInfoTest, ColourCodesFromXmpAndComponents) {
  auto xmp = [](const std::string& name) {
    return Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                             "<x:xmpmeta><rdf:Description photoshop:ICCProfile=\"" + name + "\"/></x:xmpmeta>");
  };
  struct {
    int components;
    std::string profile;  // empty: no XMP
    int32_t code;
  } cases[] = {
      {3, "Adobe RGB (1998)", jccAdobeRGB}, {3, " Apple RGB ", jccAppleRGB}, {3, "ColorMatch RGB", jccColorMatchRGB},
      {3, "sRGB IEC61966-2.1", jccSRGB},    {3, "", jccSRGB},               {4, "", jccCmyk},
      {4, "Microsoft CMYK", jccCmykMicroSoft}, {1, "Adobe RGB (1998)", jccGrey},
  };
  for (const auto& c : cases) {
    std::string file = EncodeGradientJpeg(8, 8, c.components);
    if (!c.profile.empty()) file = InsertAfterSoi(file, {xmp(c.profile)});
    TJpegTInfo info;
    ASSERT_TRUE(Read(file, info));
    EXPECT_EQ(info.ColorInfo.Code, c.code) << c.profile;
    EXPECT_EQ(info.ColorInfo.Components, c.components);
  }
  TJpegTInfo info;
  ASSERT_TRUE(Read(InsertAfterSoi(Base(), {xmp("  Apple RGB  ")}), info));
  EXPECT_EQ(info.ColorInfo.Name, "Apple RGB");
}

// An APP2 chunk starts with a 12-byte signature, NUL included, then its sequence number, counted
// from 1, and the total. Both numbers are needed to join the parts and to notice that one is
// absent.
std::string IccChunk(int seq, int count, const std::string& bytes) {
  return Segment(0xE2, std::string("ICC_PROFILE\0", 12) + char(seq) + char(count) + bytes);
}

TEST_F(JpegInfoTest, IccProfileSingleAndSplitOverChunks) {
  std::string profile(300, 'p');
  profile[0] = 0; profile[1] = 0; profile[2] = 0x01; profile[3] = 0x2C;  // declared size 300
  TJpegTInfo info;
  ASSERT_TRUE(Read(InsertAfterSoi(Base(), {IccChunk(1, 1, profile)}), info));
  EXPECT_EQ(info.ColorInfo.IccSize, 300);
  EXPECT_EQ(std::string(JpegIccStream.begin(), JpegIccStream.end()), profile);

  ASSERT_TRUE(Read(InsertAfterSoi(Base(), {IccChunk(1, 2, profile.substr(0, 100)), IccChunk(2, 2, profile.substr(100))}), info));
  EXPECT_EQ(info.ColorInfo.IccSize, 300);
  EXPECT_EQ(std::string(JpegIccStream.begin(), JpegIccStream.end()), profile);

  // A missing chunk or a declared size beyond the data gives no profile.
  ASSERT_TRUE(Read(InsertAfterSoi(Base(), {IccChunk(1, 2, profile.substr(0, 100))}), info));
  EXPECT_EQ(info.ColorInfo.IccSize, 0);
  // The read before filled JpegIccStream, so this also shows that an incomplete profile empties
  // it.
  EXPECT_TRUE(JpegIccStream.empty());
  ASSERT_TRUE(Read(InsertAfterSoi(Base(), {IccChunk(1, 1, profile.substr(0, 299))}), info));
  EXPECT_EQ(info.ColorInfo.IccSize, 0);
}

TEST_F(JpegInfoTest, CommentMarksPseudoRgba) {
  TJpegTInfo info;
  ASSERT_TRUE(Read(InsertAfterSoi(Base(), {Segment(0xFE, std::string("Quillfen Jpeg Optimizer v1.0 ColorSpace:PseudoRGBA\0", 51))}), info));
  EXPECT_TRUE(info.PseudoRGBA);
  ASSERT_TRUE(Read(InsertAfterSoi(Base(), {Segment(0xFE, std::string("Quillfen Jpeg Optimizer v1.0\0", 29))}), info));
  EXPECT_FALSE(info.PseudoRGBA);
}

TEST_F(JpegInfoTest, ThumbnailPositionSizeAndFrame) {
  const std::string thumb = EncodeGradientJpeg(16, 12);
  W exif;
  exif.Short(W::dIfd0, 274, 1);
  exif.Thumbnail(thumb);
  const std::string file = InsertAfterSoi(Base(), {exif.App1()});
  TJpegTInfo info;
  ASSERT_TRUE(Read(file, info));
  ASSERT_TRUE(info.ThumbFound);
  EXPECT_EQ(info.ThumbSize, static_cast<int32_t>(thumb.size()));
  // ThumbPos counts from the start of the file, not of the EXIF block, so the substring must equal
  // the encoded thumbnail.
  EXPECT_EQ(file.substr(info.ThumbPos, info.ThumbSize), thumb);
  EXPECT_EQ(info.ThumbWidth, 16);
  EXPECT_EQ(info.ThumbHeight, 12);
  EXPECT_EQ(info.Width, 40);  // the main frame, not the thumbnail's

  W notJpeg;
  notJpeg.Thumbnail(thumb, 1);
  ASSERT_TRUE(Read(InsertAfterSoi(Base(), {notJpeg.App1()}), info));
  EXPECT_FALSE(info.ThumbFound);
}

TEST_F(JpegInfoTest, RefusedAndBrokenFiles) {
  TJpegTInfo info;
  EXPECT_FALSE(Read("not a jpeg at all", info));
  EXPECT_FALSE(Read("", info));
  // Only an SOF5 frame header.
  const std::string sof5 = std::string("\xFF\xD8", 2) + Segment(0xC5, std::string("\x08\x00\x10\x00\x10\x03", 6) + std::string(9, '\0'));
  EXPECT_FALSE(Read(sof5, info));
  // No frame at all.
  EXPECT_FALSE(Read(std::string("\xFF\xD8", 2) + Segment(0xFE, "hello"), info));
  // Both sides 12000 or more: refused frame, so no frame.
  EXPECT_FALSE(Read(std::string("\xFF\xD8", 2) + Segment(0xC0, std::string("\x08\x2E\xE0\x2E\xE0\x03", 6)), info));
  // Just one side reaches 12000 (0x2EE0), so the frame is accepted. JPEG stores the height first,
  // hence Height 12000 and Width 16.
  EXPECT_TRUE(Read(std::string("\xFF\xD8", 2) + Segment(0xC0, std::string("\x08\x2E\xE0\x00\x10\x03", 6)), info));
  EXPECT_EQ(info.Height, 12000);
  EXPECT_EQ(info.Width, 16);
}

TEST_F(JpegInfoTest, FallbackScanFindsAFrameBehindGarbage) {
  // The walk stops at the garbage byte; the scan finds the 3-component SOF0.
  const std::string frame = std::string("\xFF\xC0\x00\x11\x08\x00\x20\x00\x30\x03", 10) + std::string(9, '\x01');
  TJpegTInfo info;
  ASSERT_TRUE(Read(std::string("\xFF\xD8", 2) + "garbage" + frame, info));
  EXPECT_EQ(info.Width, 48);
  EXPECT_EQ(info.Height, 32);
}

// Flattens a result to one line, so that reads of the same file through different streams compare
// as single strings. The profile size comes from the global JpegIccStream, so call this before
// another read. The texts are appended outside the 512-byte buffer, where snprintf would cut a
// long one such as the 9000-character Software.
std::string Facts(bool ok, const TJpegTInfo& i) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%d %lld %dx%d d%d %.6f o%d %d@%d t%d %d+%d %dx%d c%d/%d/%d icc%zu gps%d/%.4f/%d/%.4f p%d",
                ok, static_cast<long long>(i.FileSize), i.Width, i.Height, i.DateFound, i.Date, i.OrientFound,
                i.Orientation, i.OrientPos, i.ThumbFound, i.ThumbPos, i.ThumbSize, i.ThumbWidth, i.ThumbHeight,
                i.ColorInfo.Code, i.ColorInfo.Components, i.ColorInfo.IccSize, JpegIccStream.size(), i.Gps.LatRef,
                i.Gps.Latitude, i.Gps.LonRef, i.Gps.Longitude, i.PseudoRGBA);
  return buf + ("|" + i.Make + "|" + i.Model + "|" + i.Software + "|" + i.Resolution + "|" + i.FNumber + "|" +
                i.Exposure + "|" + i.ColorInfo.Name);
}

// The answer must not depend on how the bytes arrive: a plain file stream sets the standard, and
// the read by name and the buffered streams must give the same facts, failures included.
TEST_F(JpegInfoTest, FilesReadInBlocksGiveWhatTheFileGives) {
  W exif;
  exif.Ascii(W::dIfd0, 271, "Camera");
  exif.Ascii(W::dIfd0, 305, std::string(9000, 's'));  // a long block
  exif.Short(W::dIfd0, 274, 6);
  exif.Ascii(W::dExif, 36867, "2021:03:04 05:06:07");
  exif.Rationals(W::dGps, 2, {{52, 1}, {30, 1}, {0, 1}});
  exif.Thumbnail(EncodeGradientJpeg(16, 12));
  std::string profile(300, 'p');
  profile[0] = 0; profile[1] = 0; profile[2] = 0x01; profile[3] = 0x2C;
  const std::string icc = Segment(0xE2, std::string("ICC_PROFILE\0\1\1", 14) + profile);
  const std::string pad(60000, 'x'), small = InsertAfterSoi(Base(), {exif.App1(), icc});
  // The EXIF segment starts at 2 + 4 + 60000 = 60006, and its 9000-character text carries it past
  // 65536.
  const std::string across = InsertAfterSoi(Base(), {Segment(0xE0, pad), exif.App1(), icc});
  // A frame header in the first 4 KB, which the search finds when the walk ends short.
  const std::string frame = Segment(0xE3, std::string("\xFF\xC0\x00\x11\x08\x00\x20\x00\x30\x03", 10) + std::string(9, '\x01'));
  // Here the EXIF starts 23 bytes later, at 60029, and the file ends at 68536, inside that
  // segment.
  const std::string cut = InsertAfterSoi(Base(), {frame, Segment(0xE0, pad), exif.App1()}).substr(0, 65536 + 3000);
  const std::pair<const char*, std::string> files[] = {
      {"small", small},
      {"exif across the head's end", across},
      {"exif past the head", InsertAfterSoi(Base(), {Segment(0xE0, pad), Segment(0xE0, pad), exif.App1()})},
      {"frame past the head", InsertAfterSoi(Base(), {exif.App1(), Segment(0xE0, pad), Segment(0xE0, pad)})},
      {"cut in the exif", cut},
      {"cut before the exif", across.substr(0, 60100)},
      {"cut in the frame", small.substr(0, small.size() - Base().size() + 30)},
      {"not a jpeg", "\x89PNG\r\n" + pad + pad},
      {"empty", ""},
  };
  testsupport::TempDir dir;
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    const std::string name = (dir / "f.jpg").string();
    testsupport::WriteFileBytes(name, bytes);
    TJpegTInfo info;
    bool ok;
    {
      TFileStream plain(name, fmOpenRead);
      ok = ReadJpegInfoFromStream(plain, info, 0);
    }
    const std::string want = Facts(ok, info);
    // The whole files and the one cut in its EXIF give EXIF facts.
    if (&bytes <= &files[4].second) {
      // bytes is a reference into the array, so comparing addresses picks the first five entries.
      EXPECT_NE(want.find("|Camera|"), std::string::npos) << want;
    }
    ok = ReadJpegInfo(name, info, 0);
    EXPECT_EQ(Facts(ok, info), want);
    // Blocks of 10 bytes are shorter than one 12-byte directory entry, so structures are bound to
    // straddle them.
    for (int64_t block : {int64_t(10), int64_t(4096)}) {
      TBufferedFileStream f(name, block);
      ok = ReadJpegInfoFromStream(f, info, 0);
      EXPECT_EQ(Facts(ok, info), want) << block;
    }
  }
}

// Broken EXIF must cost nothing but its own facts: the read still succeeds and gives the frame's
// size. The fourth case also checks that a directory pointing at itself does not loop.
TEST_F(JpegInfoTest, HostileExifStaysInsideTheSegment) {
  auto withTiff = [](const std::string& tiff) {
    return InsertAfterSoi(Base(), {Segment(0xE1, std::string("Exif\0\0", 6) + tiff)});
  };
  const std::string le = std::string("II\x2A\x00", 4);
  const std::string cases[] = {
      le + std::string("\xF0\xFF\xFF\xFF", 4),                          // first directory far outside
      le + std::string("\x08\x00\x00\x00", 4) + std::string("\xFF\xFF", 2),  // 65535 entries, none there
      // One ASCII entry whose value offset points past the block.
      le + std::string("\x08\x00\x00\x00", 4) + std::string("\x01\x00\x0F\x01\x02\x00\x50\x00\x00\x00\xF0\xFF\x00\x00", 14),
      // The EXIF directory pointer refers back to the first directory; the
      // thumbnail pointer lies beyond the block.
      le + std::string("\x08\x00\x00\x00", 4) +
          std::string("\x01\x00\x69\x87\x04\x00\x01\x00\x00\x00\x08\x00\x00\x00\xFF\xFF\xFF\x7F", 18),
      std::string("XX\x2A\x00\x08\x00\x00\x00", 8),  // bad byte order
      std::string("II", 2),                           // too short
  };
  for (const auto& tiff : cases) {
    TJpegTInfo info;
    ASSERT_TRUE(Read(withTiff(tiff), info));
    EXPECT_EQ(info.Width, 40);
    // The third case declares tag 271 with 80 characters at offset 0xFFF0, far past its 22-byte
    // block; following that offset unchecked would put stray bytes into Make.
    EXPECT_TRUE(info.Make.empty());
    EXPECT_FALSE(info.ThumbFound);
  }
}

// The class follows the prefix of the name. The numbers behind the names depend on the libjpeg
// build, so the cases use names; codes below 0 or past the last message count as errors.
TEST(JpegMessageClassTest, ClassesComeFromTheSymbolicNames) {
  struct {
    int32_t code;
    int32_t cls;
  } cases[] = {
      {JERR_NO_SOI, jmcError},          {JERR_UNKNOWN_MARKER, jmcError}, {JERR_BAD_DROP_SAMPLING, jmcError},
      {JWRN_JPEG_EOF, jmcWarning},      {JWRN_BOGUS_ICC, jmcWarning},    {JTRC_EOI, jmcTrace},
      {JMSG_COPYRIGHT, jmcNone},        {JMSG_NOMESSAGE, jmcNone},       {JMSG_LASTMSGCODE + 5, jmcError},
      {-1, jmcError},
  };
  for (const auto& c : cases) EXPECT_EQ(JpegMessageClass(c.code), c.cls) << c.code;
}

// The check looks for FF D8 at the start and FF D9 at the end and needs no picture between: the
// bare four bytes pass, while a full JPEG without its last byte fails.
TEST(JpegStreamTest, IsJpegStreamNeedsBothEnds) {
  struct {
    std::string bytes;
    bool expected;
  } cases[] = {
      {std::string("\xFF\xD8\xFF\xD9", 4), true}, {std::string("\xFF\xD8\xFF", 3), false},
      {std::string("\xFF\xD8\x00\x00", 4), false}, {Base(), true}, {Base().substr(0, Base().size() - 1), false},
  };
  for (const auto& c : cases) {
    TMemoryStream s{std::string_view(c.bytes)};
    EXPECT_EQ(IsJpegStream(s), c.expected);
  }
}

}  // namespace
