/*
 * Checks the text stamp that can sit at the end of a picture file: a fixed-size record followed by
 * a 14-character tag. Reading finds the record by that tag and limits its lengths and counts, and
 * drawing then places its blocks on a canvas and writes each block's bounds back into the record.
 */
#include "document/meta_tags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imaging/bitmap32.h"
#include "tests/support/test_support.h"

namespace {

std::string RecBytes(const TMetaTagRec& rec) { return std::string(reinterpret_cast<const char*>(&rec), sizeof rec); }

// A line is a length byte followed by its characters, with no terminator. Nothing is checked here,
// so the text must fit the line.
void SetLine(TMetaTagBlock& b, int i, const std::string& s) {
  b.Lines[i][0] = static_cast<uint8_t>(s.size());
  std::memcpy(b.Lines[i] + 1, s.data(), s.size());
}

bool AllZero(const TMetaTagRec& rec) {
  const auto* p = reinterpret_cast<const uint8_t*>(&rec);
  for (size_t i = 0; i < sizeof rec; ++i)
    if (p[i]) return false;
  return true;
}

}  // namespace

TEST(MetaTags, TrailerIsFoundOnlyWhenWholeAndExact) {
  testsupport::TempDir dir;
  // InitMetaTag sets Count to 1, which is why the cases below expect 1 without setting it.
  TMetaTagRec stamp;
  InitMetaTag(stamp);
  SetLine(stamp.Blocks[0], 0, "Hello");
  struct {
    const char* Name;
    std::string Bytes;
    bool Found;
  } cases[] = {
      {"exact", RecBytes(stamp) + "QfdMetaTagText", true},
      {"after a picture", std::string(500, 'j') + RecBytes(stamp) + "QfdMetaTagText", true},
      {"one byte short", RecBytes(stamp).substr(1) + "QfdMetaTagText", false},
      {"tag case", RecBytes(stamp) + "QfdMetatagText", false},
      {"no tag", RecBytes(stamp) + std::string(14, 'x'), false},
  };
  for (const auto& c : cases) {
    testsupport::WriteFileBytes(dir / "p.jpg", c.Bytes);
    TMetaTagRec rec;
    // Filling with 0x5A first proves that a failed read clears the record itself; zeros left over
    // from before would hide it.
    std::memset(&rec, 0x5A, sizeof rec);
    EXPECT_EQ(ReadMetaTag((dir / "p.jpg").string(), rec), c.Found) << c.Name;
    if (c.Found) {
      EXPECT_EQ(int32_t(rec.Count), 1) << c.Name;
      EXPECT_EQ(rec.Blocks[0].Lines[0][0], 5) << c.Name;
    } else {
      EXPECT_TRUE(AllZero(rec)) << c.Name;
    }
  }
  TMetaTagRec rec;
  EXPECT_FALSE(ReadMetaTag((dir / "missing.jpg").string(), rec));
  EXPECT_FALSE(ReadMetaTag(dir.Path().string(), rec));  // a folder is a read error
  EXPECT_TRUE(AllZero(rec));
}

TEST(MetaTags, HostileFieldsAreClamped) {
  TMetaTagRec hostile;
  std::memset(&hostile, 0xFF, sizeof hostile);  // length bytes 255, Size -1
  hostile.Count = 9;
  for (auto& b : hostile.Blocks) b.Size = 2000000000;
  TMetaTagRec rec;
  ASSERT_TRUE(ReadMetaTagBytes(RecBytes(hostile) + "QfdMetaTagText", rec));
  // Each field falls to its own limit: Count 9 to 4, the length bytes 255 to 60 and 160, Size to
  // 1000.
  EXPECT_EQ(int32_t(rec.Count), 4);
  EXPECT_EQ(rec.Blocks[3].FontName[0], 60);
  EXPECT_EQ(rec.Blocks[3].Lines[29][0], 160);
  EXPECT_EQ(int32_t(rec.Blocks[3].Size), 1000);
  TBitmap32 bmp(40, 30);
  TCanvas canvas(bmp.View());
  DrawMetaTags(canvas, TRect{0, 0, 40, 30}, rec);  // reads nothing past the record (ASan)
  canvas.Flush();
}

TEST(MetaTags, DrawingPlacesBlocksAndSetsBounds) {
  TMetaTagRec rec;
  InitMetaTag(rec);
  rec.Count = 2;
  // Positions are thousandths of the target rectangle: 100 of 200 pixels is 20 across, and 500 of
  // 100 pixels is 50 down.
  rec.Blocks[0].X = 100;
  rec.Blocks[0].Y = 500;
  // Red is in the low byte here but in bits 16 to 23 of a bitmap pixel, where it is counted below.
  rec.Blocks[0].Color = 0x0000FF;
  SetLine(rec.Blocks[0], 0, "Ay");
  SetLine(rec.Blocks[0], 2, "Ayyy");
  SetLine(rec.Blocks[0], 3, "   ");
  rec.Blocks[1].X = 500;  // all lines blank
  TBitmap32 bmp(200, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) bmp.Pixel(x, y) = 0xFF000000u;
  TCanvas canvas(bmp.View());
  const TRect r{0, 0, 200, 100};
  DrawMetaTags(canvas, r, rec);
  canvas.Flush();
  const TMetaTagBlock& b = rec.Blocks[0];
  EXPECT_EQ(b.Bounds[0], 20);
  EXPECT_EQ(b.Bounds[1], 50);
  const int32_t lineH = (b.Bounds[3] - b.Bounds[1]) / 3;  // lines 0..2, the blank one does not count
  EXPECT_GT(lineH, 0);
  EXPECT_EQ(b.Bounds[3] - b.Bounds[1], lineH * 3);
  EXPECT_GT(b.Bounds[2] - b.Bounds[0], 0);
  int red = 0;
  for (int y = 50; y < 100; ++y)
    for (int x = 20; x < 200; ++x) red += (bmp.Pixel(x, y) & 0xFF0000) > 0x800000;
  EXPECT_GT(red, 0);
  const TMetaTagBlock& blank = rec.Blocks[1];
  EXPECT_EQ(blank.Bounds[0], 100);
  EXPECT_EQ(blank.Bounds[2], 100);
  // A block without visible text collapses to zero width but stays one line high.
  EXPECT_EQ(blank.Bounds[3] - blank.Bounds[1], lineH);
  EXPECT_EQ(rec.Blocks[2].Bounds[2], 0);  // beyond Count: untouched
}
