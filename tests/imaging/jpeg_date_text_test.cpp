/*
 * Writes small JPEGs with, without and with broken headers, and checks that the EXIF date comes
 * back as dotted text or, failing that, as an empty string.
 */
#include "imaging/jpeg_date_text.h"
#include "tests/imaging/jpeg_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace jpegfixture;

TEST(JpegDateText, ExifDateAsText) {
  testsupport::TempDir dir;
  std::string plain = EncodeGradientJpeg(16, 16);
  TExifWriter exif;
  // Tag 36867 is the time the photo was taken; its colons must become dots.
  exif.Ascii(TExifWriter::dExif, 36867, "2024:03:05 07:08:09");
  testsupport::WriteFileBytes(dir / "dated.jpg", InsertAfterSoi(plain, {exif.App1()}));
  testsupport::WriteFileBytes(dir / "plain.jpg", plain);
  testsupport::WriteFileBytes(dir / "broken.jpg", "\xFF\xD8garbage");

  std::string dated = (dir / "dated.jpg").string();
  EXPECT_EQ(GetJpegDateText(dated, 0), "2024.03.05 07.08.09");
  EXPECT_EQ(GetJpegDateText(dated, 1), "2024.03.05");
  // Formats 0 and 1 give text; 2 gives none.
  EXPECT_EQ(GetJpegDateText(dated, 2), "");
  EXPECT_EQ(GetJpegDateText((dir / "plain.jpg").string(), 0), "");
  EXPECT_EQ(GetJpegDateText((dir / "broken.jpg").string(), 1), "");
  EXPECT_EQ(GetJpegDateText((dir / "missing.jpg").string(), 1), "");
}
