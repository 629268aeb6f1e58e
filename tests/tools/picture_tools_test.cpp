// brevano-tool encode, decode, jpeginfo, jpegturn and size, run as separate
// processes on pictures made here.
#include "tests/support/test_support.h"
#include "tests/foundation/loopback_server.h"
#include "tests/imaging/forged_pictures.h"
#include "tests/tools/tool_fixture.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using toolfixture::ToolPath;
using toolfixture::Q;

// Makes its pictures byte by byte or with QImage, passes them to the tool and checks the exit
// code, the printed lines and the written files. BE16, BE32 and Chunk build a PNG in TestPng, and
// BE16 and BE32 also build the EXIF block that is put into a JPEG the tool itself has encoded.
// Line() picks single values from the tool's "key: value" output. The later tests cover failed
// work, a local HTTP server, stretching and a damaged thumbnail cache.
std::string RunTool(const QStringList& args, int* exitCode = nullptr) {
  QProcess p;
  p.start(ToolPath(), args);
  p.waitForFinished(60000);
  if (exitCode) *exitCode = p.exitCode();
  return p.readAllStandardOutput().toStdString();
}

// Highest byte first, the order of PNG and of EXIF data marked "MM": 64 becomes 00 00 00 40.
std::string BE32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string BE16(uint16_t v) { return {char(v >> 8), char(v)}; }

// The length counts the data alone, while the CRC covers the type and the data. An empty chunk
// such as IEND is therefore 12 bytes long.
std::string Chunk(const std::string& type, const std::string& data) {
  const std::string td = type + data;
  return BE32(uint32_t(data.size())) + td + BE32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(td.data()), td.size())));
}

// 64 x 48 RGBA: left half opaque red-ish, right half translucent blue-ish.
std::string TestPng() {
  std::string raw;
  for (int y = 0; y < 48; ++y) {
    // A PNG row starts with its filter type, 0 for none. A row is 1 + 64 * 4 = 257 bytes and the
    // picture 48 * 257 = 12,336.
    raw += '\0';
    for (int x = 0; x < 64; ++x) raw += x < 32 ? std::string{char(220), char(40), char(30), char(255)}
                                               : std::string{char(30), char(60), char(200), char(90)};
  }
  // compressBound gives the largest size the result can have. compress then sets n to the real
  // size, and z is cut to it; without that, unused zero bytes would end up in the IDAT chunk.
  uLongf n = compressBound(raw.size());
  std::string z(n, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  z.resize(n);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", BE32(64) + BE32(48) + "\x08\x06" + std::string(3, '\0')) +
         Chunk("IDAT", z) + Chunk("IEND", "");
}

// Big-endian EXIF: orientation 6, a capture date, a GPS latitude and the
// given thumbnail.
std::string ExifApp1(const std::string& thumb) {
  // A directory entry is 12 bytes: tag, type, count and a 4-byte value. Shorter values are filled
  // up on the right, so a 16-bit number sits in the first two bytes. The value must not be longer
  // than four bytes, or the padding length would wrap around; longer data is stored elsewhere and
  // the entry holds its offset.
  auto entry = [](uint16_t tag, uint16_t type, uint32_t count, const std::string& value) {
    return BE16(tag) + BE16(type) + BE32(count) + value + std::string(4 - value.size(), '\0');
  };
  // Offsets count from the "MM". A directory takes 2 bytes for its count, 12 for each entry and 4
  // for the link to the next. That gives exif 50, date 68, gps 88, gpsData 118, ifd1 142 and
  // thumbAt 184. The parts below must be appended in just this order and size.
  const uint32_t ifd0 = 8, exif = ifd0 + 2 + 3 * 12 + 4, date = exif + 2 + 12 + 4, gps = date + 20,
                 gpsData = gps + 2 + 2 * 12 + 4, ifd1 = gpsData + 24, thumbAt = ifd1 + 2 + 3 * 12 + 4;
  std::string t = "MM" + BE16(42) + BE32(ifd0);
  t += BE16(3) + entry(274, 3, 1, BE16(6)) + entry(34665, 4, 1, BE32(exif)) + entry(34853, 4, 1, BE32(gps)) + BE32(ifd1);
  t += BE16(1) + entry(36867, 2, 20, BE32(date)) + BE32(0);
  // 19 characters and the closing zero make the 20 bytes that the entry declares.
  t += std::string("2022:03:04 05:06:07\0", 20);
  t += BE16(2) + entry(1, 2, 2, "N") + entry(2, 5, 3, BE32(gpsData)) + BE32(0);
  // Three fractions for degrees, minutes and seconds: 37/1, 30/1 and 0/1, which is 37.5 degrees.
  t += BE32(37) + BE32(1) + BE32(30) + BE32(1) + BE32(0) + BE32(1);
  t += BE16(3) + entry(259, 3, 1, BE16(6)) + entry(513, 4, 1, BE32(thumbAt)) + entry(514, 4, 1, BE32(uint32_t(thumb.size()))) +
       BE32(0);
  t += thumb;
  const std::string data = std::string("Exif\0\0", 6) + t;
  // The segment length includes its own two bytes and has 16 bits, so the data may be 65,533 bytes
  // at most. After 6 bytes of "Exif" mark and 184 of directories, 65,343 remain for the thumbnail.
  return "\xFF\xE1" + BE16(uint16_t(data.size() + 2)) + data;
}

// Takes the first place where the key is followed by ": ", so "orientation" does not match
// "orientation position: ". The match may also lie inside a longer key. A missing key gives a text
// that fails the comparison instead of throwing.
std::string Line(const std::string& out, const std::string& key) {
  const auto at = out.find(key + ": ");
  if (at == std::string::npos) return "<missing>";
  const auto from = at + key.size() + 2;
  return out.substr(from, out.find('\n', from) - from);
}

TEST(PictureTools, EncodeJpegInfoDecodeAndTurn) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "in.png", TestPng());
  int rc = -1;
  RunTool({"encode", Q(dir / "in.png"), Q(dir / "plain.jpg"), "--quality", "90"}, &rc);
  ASSERT_EQ(rc, 0);
  const std::string plain = testsupport::ReadFileBytes(dir / "plain.jpg");
  // The length of 29 includes the zero behind the 28 characters, so the terminator must be in the
  // file as well.
  EXPECT_NE(plain.find(std::string("Quillfen Jpeg Optimizer v1.0\0", 29)), std::string::npos);

  const std::string app1 = ExifApp1(plain);
  // The EXIF segment goes right behind the two-byte start marker. The thumbnail in it is the plain
  // JPEG itself, hence the same length and a width of 64 below.
  testsupport::WriteFileBytes(dir / "exif.jpg", plain.substr(0, 2) + app1 + plain.substr(2));
  const std::string info = RunTool({"jpeginfo", Q(dir / "exif.jpg")}, &rc);
  ASSERT_EQ(rc, 0) << info;
  EXPECT_EQ(Line(info, "width"), "64");
  EXPECT_EQ(Line(info, "height"), "48");
  EXPECT_EQ(Line(info, "orientation"), "6");
  // 12 is the start marker, the segment's marker and length and the "Exif" mark (2 + 2 + 2 + 6).
  // Then come 8 bytes of TIFF header, 2 of entry count, 8 up to the value of the first entry and 1
  // to its low byte: 31.
  EXPECT_EQ(Line(info, "orientation position"), std::to_string(12 + 8 + 2 + 8 + 1));  // value's second byte
  EXPECT_EQ(Line(info, "date"), "2022-03-04 05:06:07");
  // The EXIF block has no longitude, which is reported as 0.
  EXPECT_EQ(Line(info, "gps"), "N 37.500000 - 0.000000");
  EXPECT_EQ(Line(info, "colour code"), "1");
  EXPECT_EQ(Line(info, "thumbnail found"), "yes");
  EXPECT_EQ(Line(info, "thumbnail length"), std::to_string(plain.size()));
  EXPECT_EQ(Line(info, "thumbnail width"), "64");

  // EXIF orientation 6 decodes upright (turned); the turn resets it to 1.
  std::string out = RunTool({"decode", Q(dir / "exif.jpg"), Q(dir / "upright.png")}, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(Line(out, "size"), "48 64");
  out = RunTool({"decode", Q(dir / "exif.jpg"), Q(dir / "thumb.png"), "--exif-thumb"}, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(Line(out, "size"), "48 64");  // the embedded 64 x 48 thumbnail, turned like the photo
  // The plain JPEG has no EXIF thumbnail, and asking for one is a failure; the whole picture is
  // not used in its place.
  RunTool({"decode", Q(dir / "plain.jpg"), Q(dir / "none.png"), "--exif-thumb"}, &rc);
  EXPECT_EQ(rc, 1);
  RunTool({"jpegturn", Q(dir / "exif.jpg"), Q(dir / "turned.jpg"), "1"}, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(RunTool({"size", Q(dir / "turned.jpg")}), "48 64\n");
  EXPECT_EQ(Line(RunTool({"jpeginfo", Q(dir / "turned.jpg")}), "orientation"), "1");

  // Four-channel JPEG: the alpha channel comes back.
  RunTool({"encode", Q(dir / "in.png"), Q(dir / "alpha.jpg"), "--quality", "95", "--alpha"}, &rc);
  ASSERT_EQ(rc, 0);
  out = RunTool({"decode", Q(dir / "alpha.jpg"), Q(dir / "alpha.png")}, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(Line(out, "kind"), "3");
  QImage back(Q(dir / "alpha.png"));
  ASSERT_EQ(back.width(), 64);
  // x = 10 lies in the opaque left half and x = 50 in the right half with alpha 90. JPEG is lossy,
  // so small differences are allowed.
  EXPECT_NEAR(qAlpha(back.pixel(10, 10)), 255, 3);
  EXPECT_NEAR(qAlpha(back.pixel(50, 10)), 90, 3);
  EXPECT_NEAR(qRed(back.pixel(10, 10)), 220, 6);

  // Scaled decode and a PNG decoded back unchanged.
  out = RunTool({"decode", Q(dir / "plain.jpg"), Q(dir / "half.png"), "--scale", "2"}, &rc);
  EXPECT_EQ(Line(out, "size"), "32 24");
  RunTool({"decode", Q(dir / "in.png"), Q(dir / "same.png")}, &rc);
  ASSERT_EQ(rc, 0);
  QImage same(Q(dir / "same.png"));
  // PNG is lossless, so here the pixel must match exactly.
  EXPECT_EQ(same.pixel(50, 10), qRgba(30, 60, 200, 90));
}

TEST(PictureTools, RefusalsExitNonZero) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "junk.jpg", "junk");
  int rc = 0;
  RunTool({"jpeginfo", Q(dir / "junk.jpg")}, &rc);
  EXPECT_EQ(rc, 1);
  RunTool({"size", Q(dir / "junk.jpg")}, &rc);
  EXPECT_EQ(rc, 1);
  RunTool({"decode", Q(dir / "junk.jpg"), Q(dir / "x.png")}, &rc);
  EXPECT_EQ(rc, 1);
  // The file is junk here too, yet the code is 2 and not 1: the turn value 7 is refused before the
  // picture's content matters.
  RunTool({"jpegturn", Q(dir / "junk.jpg"), Q(dir / "y.jpg"), "7"}, &rc);
  EXPECT_EQ(rc, 2);
}

TEST(PictureTools, WorkThatFailsExitsNonZero) {
  testsupport::TempDir dir;
  int rc = 0;
  const std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/res/index.txt";
  RunTool({"resources", QString::fromStdString(closed)}, &rc);
  EXPECT_EQ(rc, 1);
  {
    // An answer that names no list is no index; an index whose one list is empty is.
    testsupport::TLoopbackServer server([](testsupport::TLoopbackServer&, int fd, const std::string& request) {
      // Skips "GET " and takes the text up to the next space: "GET /ok/index.txt HTTP/1.1" gives
      // "/ok/index.txt".
      const std::string path = request.substr(4, request.find(' ', 4) - 4);
      // Any path not named here, such as that of font.txt, gets a list with nothing but a comment
      // line. That is how the /ok index comes to hold one empty list.
      const std::string body = path == "/html/index.txt" ? "<!DOCTYPE html>\n<html><body><p>Not here</p></body></html>\n"
                               : path == "/text/index.txt" ? "fonts and frames\nlive elsewhere now\n"
                               : path == "/ok/index.txt"   ? "Font::font.txt\n"
                                                           : "// no fonts this week\n";
      testsupport::TLoopbackServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                                    "\r\nConnection: close\r\n\r\n" + body);
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    for (const char* folder : {"/html", "/text", "/ok"}) {
      SCOPED_TRACE(folder);
      QProcess p;
      p.start(ToolPath(), {"resources", QString::fromStdString(base + folder + "/index.txt")});
      ASSERT_TRUE(p.waitForFinished(60000));
      const std::string out = p.readAllStandardOutput().toStdString();
      const std::string err = p.readAllStandardError().toStdString();
      // The printed count is 0 in all three cases, so the exit code and the error text are what
      // tell an empty list from a page that is no index.
      EXPECT_NE(out.find("Font: 0\n"), std::string::npos) << out;
      if (std::string(folder) == "/ok") {
        EXPECT_EQ(p.exitCode(), 0) << err;
      } else {
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_NE(err.find("is no resource index"), std::string::npos) << err;
      }
    }
  }
  // A folder with one picture that cannot be read: the others are written.
  std::filesystem::create_directories(dir / "in");
  testsupport::WriteFileBytes(dir / "in" / "good.png", TestPng());
  testsupport::WriteFileBytes(dir / "in" / "forged.png", forged::Png(24000, 24000));
  const std::string out = RunTool({"thumbs", Q(dir / "in"), Q(dir / "out")}, &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(out.find("forged.png: unreadable"), std::string::npos) << out;
  // The output keeps the full source name and adds .png, hence good.png.png.
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "good.png.png"));
  std::filesystem::remove(dir / "in" / "forged.png");
  // The same folder without the forged picture gives 0, so that picture alone caused the failure
  // above.
  RunTool({"thumbs", Q(dir / "in"), Q(dir / "out")}, &rc);
  EXPECT_EQ(rc, 0);
  RunTool({"thumbs", Q(dir / "missing"), Q(dir / "out")}, &rc);
  EXPECT_EQ(rc, 1);
}

}  // namespace

namespace {

TEST(LegStretchTool, StretchesBetweenTheLinesAndReportsThem) {
  testsupport::TempDir dir;
  QImage img(20, 1000, QImage::Format_RGB32);
  img.fill(Qt::gray);
  ASSERT_TRUE(img.save(Q(dir / "in.png"), "PNG"));
  int code = -1;
  const std::string out = RunTool({"legstretch", Q(dir / "in.png"), Q(dir / "out.png"), "0.5", "0.9", "1.0"}, &code);
  EXPECT_EQ(code, 0);
  // The lines at 0.5 and 0.9 are rows 500 and 900. The 400 rows between them become 500, so the
  // height is 1100, and the lines now lie at 500 / 1100 = 0.4545 and 1000 / 1100 = 0.9091.
  EXPECT_EQ(out, "size: 20x1100\nlines: 0.4545 0.9091\n");
  EXPECT_EQ(QImage(Q(dir / "out.png")).height(), 1100);
  RunTool({"legstretch", Q(dir / "in.png"), Q(dir / "o2.png"), "0.9", "0.5", "1.0"}, &code);
  EXPECT_EQ(code, 2) << "upper line below the lower one";
}

// A folder cache with one zeroed 4 KB disk block inside a record's pixels:
// thumbcache calls the file damaged, the next browse of the folder makes
// that thumbnail anew (the others come from the cache), and the one after
// finds the cache whole again.
TEST(PictureTools, ThumbnailCacheWithAZeroedBlockIsDamagedAndMadeAnew) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "photos");
  for (int k = 0; k < 3; ++k) {
    QImage img(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) img.setPixel(x, y, qRgb((x * 7 + k * 50) & 255, (y * 3) & 255, (x ^ y) & 255));
    ASSERT_TRUE(img.save(Q(dir / "photos" / ("p" + std::to_string(k) + ".png")), "PNG"));
  }
  int code = -1;
  std::string out = RunTool({"thumbs", Q(dir / "photos"), Q(dir / "t1"), "--cache"}, &code);
  ASSERT_EQ(code, 0) << out;
  const auto cacheFile = dir / "photos" / ".quillfen.qfc";
  out = RunTool({"thumbcache", Q(cacheFile)}, &code);
  ASSERT_EQ(code, 0) << out;
  EXPECT_NE(out.find("file: valid"), std::string::npos) << out;
  // Records of 145 x 97 pixels from offset 297: the second record's pixels
  // hold the disk block at 61,440.
  std::string bytes = testsupport::ReadFileBytes(cacheFile);
  // A record is 1915 bytes and 145 * 97 * 4 = 56,260 bytes of pixels, 58,175 in all. The second
  // one starts at 58,472 and its pixels at 60,387.
  const size_t record = 1915 + 145 * 97 * 4, second = 297 + record;
  ASSERT_EQ(bytes.size(), 297 + 3 * record);
  // These checks keep the zeros, bytes 61,440 to 65,535, inside the second record's pixels. If the
  // record layout changed, they would stop the test before it damaged some other part.
  ASSERT_LT(second + 1915, 61440u);
  ASSERT_GT(second + record, 61440u + 4096);
  std::fill_n(bytes.begin() + 61440, 4096, '\0');
  testsupport::WriteFileBytes(cacheFile, bytes);

  out = RunTool({"thumbcache", Q(cacheFile)}, &code);
  EXPECT_EQ(code, 1);
  // Records are numbered from 0, so the second one is record 1.
  EXPECT_NE(out.find("record 1 at " + std::to_string(second) + ": damaged"), std::string::npos) << out;
  EXPECT_NE(out.find("file: damaged"), std::string::npos) << out;

  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  out = RunTool({"thumbs", Q(dir / "photos"), Q(dir / "t2"), "--cache"}, &code);
  ASSERT_EQ(code, 0) << out;
  // Just the damaged record is decoded from its picture again; the two others still come from the
  // cache.
  EXPECT_EQ(count(out, ": decoded "), 1u) << out;
  EXPECT_EQ(count(out, ": cache "), 2u) << out;
  // The thumbnail made anew is whole: no transparent band.
  for (int k = 0; k < 3; ++k) {
    const QImage t(Q(dir / "t2" / ("p" + std::to_string(k) + ".png.png")));
    ASSERT_FALSE(t.isNull()) << k;
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x) ASSERT_EQ(qAlpha(t.pixel(x, y)), 255) << k << " " << x << "," << y;
  }
  out = RunTool({"thumbs", Q(dir / "photos"), Q(dir / "t3"), "--cache"}, &code);
  // Three hits show that the run before also wrote the new thumbnail back to the cache.
  EXPECT_EQ(count(out, ": cache "), 3u) << out;
  out = RunTool({"thumbcache", Q(cacheFile)}, &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(std::filesystem::file_size(cacheFile), 297 + 3 * record) << "the record was made anew in its place";
}

}  // namespace
