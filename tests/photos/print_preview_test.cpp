/*
 * Renders print previews through TDSP_Effect::RenderPreview and checks the pixels, the crop window
 * and the values the call hands back. TOptions carries a borderless 4x6 setup from which a test
 * changes a field or two, Render makes the call, and TRender collects the results. SamePixels,
 * AllOpaque and CountIn then judge the bitmap, so the expectations rest on positions relative to
 * Inner rather than on stored pictures. The source is either a bitmap of one colour or two, or a
 * small dated JPEG written to a temporary folder.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "photos/dsp_effect.h"
#include "tests/imaging/jpeg_fixture.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/test_support.h"

using namespace xTypes_Photo;
using testsupport::Flat;
using testsupport::Px;

namespace {

constexpr uint32_t Red = 0xFFFF0000, White = 0xFFFFFFFF, Silver = 0xFFC0C0C0;
// A TColor holds blue in its high byte and red in its low one, the reverse of a pixel. This grey
// has three equal bytes, so the order doesn't show here, but it does for BorderColor.
constexpr TColor Background = 0x00E0E0E0;  // as a pixel: FFE0E0E0
constexpr uint32_t BackgroundPx = 0xFFE0E0E0;

// The starting values are markers that a real layout is unlikely to produce. A call that leaves an
// output alone is recognised by the marker still being there, such as Cursor 123.
struct TRender {
  TBitmap32 Preview;
  int32_t Dpi = 300;
  int16_t Cursor = 123;
  TRect Cut{1, 2, 3, 4}, Inner{5, 6, 7, 8};
  TImgDBEntry Entry;
};

struct TOptions {
  int32_t Side = 240;
  int32_t Size = ps04x06;
  TBorderStyle Border = bsBorderNo;
  int32_t Width = 5;
  TColor BorderColor = 0x00123456;
  TFullStyle Fit = fsPaper;
  TRatio Center;
  TPhoto_Date Date = dtDateOff;
};

// With a bitmap the entry gets the bitmap's size and the input count is 1. With a null bitmap the
// count is 0, the file is the source, and the entry starts from pixelSize, by default 0 by 0.
TRender Render(const TBitmap32* bmp, const std::string& file, const TOptions& o, TPoint pixelSize = {0, 0}) {
  TDSP_Effect dsp(nullptr);
  TRender r;
  ClearEntry(r.Entry);
  r.Entry.PixelSize = bmp ? TPoint{bmp->Width(), bmp->Height()} : pixelSize;
  TMetaTagRec stamps{};
  dsp.RenderPreview(TDSP_Effect::MakeInput(bmp ? 1 : 0, bmp, file), r.Preview, rtNone, o.Date, o.Side, o.Size,
                    o.Border, o.Width, o.BorderColor, o.Fit, o.Center, r.Dpi, r.Entry, r.Cursor, r.Cut, r.Inner, 0, 0,
                    Background, stamps, true);
  return r;
}

bool SamePixels(const TBitmap32& a, const TBitmap32& b) {
  // The sizes are compared first, and && stops there if they differ, so memcmp runs only over
  // buffers of the same dimensions.
  return a.Width() == b.Width() && a.Height() == b.Height() && std::memcmp(a.Bits(), b.Bits(), a.ByteSize()) == 0;
}

bool AllOpaque(const TBitmap32& b) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x)
      if ((b.Pixel(x, y) >> 24) != 255) return false;
  return true;
}

// Right and Bottom are exclusive. The rectangle is clamped to the bitmap, so parts outside it add
// nothing and an empty or inverted one counts 0.
int32_t CountIn(const TBitmap32& b, const TRect& r, uint32_t value) {
  int32_t n = 0;
  for (int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, b.Height()); ++y)
    for (int32_t x = std::max(r.Left, 0); x < std::min(r.Right, b.Width()); ++x) n += b.Pixel(x, y) == value;
  return n;
}

// Orientation 0 leaves the tag out altogether instead of writing a zero. The file name is fixed,
// so a second call with the same folder replaces the first photo.
std::string DatedJpeg(const testsupport::TempDir& dir, int w, int h, int orientation) {
  jpegfixture::TExifWriter exif;
  if (orientation) exif.Short(jpegfixture::TExifWriter::dIfd0, 274, static_cast<uint16_t>(orientation));
  exif.Ascii(jpegfixture::TExifWriter::dExif, 36867, "2024:05:06 07:08:09");
  std::string path = (dir / "photo.jpg").string();
  testsupport::WriteFileBytes(path, jpegfixture::InsertAfterSoi(jpegfixture::EncodeGradientJpeg(w, h), {exif.App1()}));
  return path;
}

}  // namespace

// Size 0 must draw exactly like ps04x06, and without a border a width of 0 must draw like the 5
// that TOptions starts with.
TEST(PrintPreview, SizeZeroAndBorderlessWidthDrawAsTheirDefaults) {
  TBitmap32 photo = Flat(300, 300, Px(40, 80, 120, 255));
  TOptions o;
  o.Size = 0;
  TRender zero = Render(&photo, "", o);
  o.Size = ps04x06;
  TRender four = Render(&photo, "", o);
  EXPECT_TRUE(SamePixels(zero.Preview, four.Preview));
  EXPECT_EQ(zero.Inner, four.Inner);

  o.Width = 0;
  TRender noWidth = Render(&photo, "", o);
  EXPECT_TRUE(SamePixels(four.Preview, noWidth.Preview));
  EXPECT_EQ(four.Dpi, noWidth.Dpi);
}

TEST(PrintPreview, PaperFitWithACutAgainstImageFit) {
  // A photo less wide than 4x6 paper: the paper cuts it top and bottom.
  const uint32_t photoPx = Px(64, 64, 64, 255);
  // 400 by 320 is a ratio of 1.25, while the paper's 152 by 102 mm is about 1.49. Filling the
  // paper uses the full width, so Cut.Right is 0 and only Cut.Bottom grows.
  TBitmap32 photo = Flat(400, 320, photoPx);
  TOptions o;
  TRender paper = Render(&photo, "", o);
  EXPECT_EQ(paper.Cursor, -22);
  EXPECT_EQ(paper.Cut.Right, 0);
  EXPECT_GT(paper.Cut.Bottom, 0);
  EXPECT_EQ(paper.Preview.Width(), 240);
  EXPECT_TRUE(AllOpaque(paper.Preview));
  // Hatch lines only in what is cut off; the crop window shows the photo.
  const TRect& in = paper.Inner;
  EXPECT_EQ(CountIn(paper.Preview, in, Silver), 0);
  // The red outline lies on the outermost pixels of Inner, so the rectangle shrinks by one on each
  // side. A count equal to its area means that no other colour occurs inside.
  TRect inside{in.Left + 1, in.Top + 1, in.Right - 1, in.Bottom - 1};
  EXPECT_EQ(CountIn(paper.Preview, inside, photoPx), inside.Width() * inside.Height());
  TRect above{in.Left, 0, in.Right, in.Top - 1};
  EXPECT_GT(CountIn(paper.Preview, above, Silver), 0);
  EXPECT_EQ(paper.Preview.Pixel(0, 0), BackgroundPx);
  // Without a border the window is outlined in red.
  EXPECT_EQ(paper.Preview.Pixel(in.Left, (in.Top + in.Bottom) / 2), Red);
  EXPECT_EQ(paper.Preview.Pixel(in.Right - 1, (in.Top + in.Bottom) / 2), Red);

  // Now the whole photo has to fit on the paper. Being narrower than the paper it leaves margins
  // left and right, which is why the pixel just inside the left frame is white and the cut is
  // zero.
  o.Fit = fsImage;
  TRender image = Render(&photo, "", o);
  EXPECT_EQ(image.Cursor, 0);
  EXPECT_EQ(image.Cut, (TRect{0, 0, 0, 0}));
  EXPECT_EQ(CountIn(image.Preview, TRect{0, 0, 240, 240}, Silver), 0);
  // Borderless paper is white, framed in red (right and bottom edges excluded).
  int32_t midY = (image.Inner.Top + image.Inner.Bottom) / 2;
  EXPECT_EQ(image.Preview.Pixel(image.Inner.Left, midY), Red);
  EXPECT_EQ(image.Preview.Pixel(image.Inner.Right - 1, midY), Red);
  EXPECT_EQ(image.Preview.Pixel(image.Inner.Left + 1, midY), White);
  int32_t midX = (image.Inner.Left + image.Inner.Right) / 2;
  EXPECT_EQ(image.Preview.Pixel(midX, image.Inner.Bottom - 1), Red);
  EXPECT_EQ(image.Preview.Pixel(midX, image.Inner.Bottom), BackgroundPx);
  EXPECT_TRUE(AllOpaque(image.Preview));
}

TEST(PrintPreview, BorderColourAroundTheWindow) {
  TBitmap32 photo = Flat(400, 320, Px(64, 64, 64, 255));
  TOptions o;
  o.Border = bsBorderYes;
  o.Width = 10;
  TRender r = Render(&photo, "", o);
  // Stops the test before the pixel two columns left of the window would be read outside the
  // bitmap.
  ASSERT_GT(r.Inner.Left, 2);
  int32_t midY = (r.Inner.Top + r.Inner.Bottom) / 2;
  // The border lies outside Inner. BorderColor 0x00123456 means blue 0x12, green 0x34 and red
  // 0x56, and Px takes its arguments in that same order, blue first.
  EXPECT_EQ(r.Preview.Pixel(r.Inner.Left - 2, midY), Px(0x12, 0x34, 0x56, 255));
}

TEST(PrintPreview, CentreMovesTheWindowAcrossTheCut) {
  // Red top half, blue bottom half.
  TBitmap32 photo = Flat(400, 320, Px(0, 0, 255, 255));
  for (int32_t y = 160; y < 320; ++y)
    for (int32_t x = 0; x < 400; ++x) photo.Pixel(x, y) = Px(255, 0, 0, 255);
  TOptions o;
  // A row colour of 0 means that this edge isn't checked. The case with C 0.0 has to stay first,
  // because it sets the base the others are measured from.
  struct {
    double C;
    uint32_t TopRow, BottomRow;
  } cases[] = {{0.0, Px(0, 0, 255, 255), 0}, {0.5, 0, 0}, {1.0, 0, Px(255, 0, 0, 255)}};
  TRect base;
  for (const auto& c : cases) {
    o.Center = TRatio{c.C, c.C};
    TRender r = Render(&photo, "", o);
    if (c.C == 0.0) base = r.Inner;
    // Cut.Bottom is the full height cut off, in preview pixels, and the centre picks a share of
    // it, rounded down. With a cut of 31, 0.5 would move the window 15 rows and 1.0 all 31.
    EXPECT_EQ(r.Inner.Top, base.Top + static_cast<int32_t>(r.Cut.Bottom * c.C)) << c.C;
    EXPECT_EQ(r.Inner.Left, base.Left) << c.C;
    int32_t midX = (r.Inner.Left + r.Inner.Right) / 2;
    if (c.TopRow) {
      EXPECT_EQ(r.Preview.Pixel(midX, r.Inner.Top + 1), c.TopRow) << c.C;
    }
    if (c.BottomRow) {
      // Bottom - 1 is the red outline, so Bottom - 2 is the lowest row that shows the photo.
      EXPECT_EQ(r.Preview.Pixel(midX, r.Inner.Bottom - 2), c.BottomRow) << c.C;
    }
  }
}

TEST(PrintPreview, NoResizeDateAndEmptyPicture) {
  testsupport::TempDir dir;
  std::string file = DatedJpeg(dir, 300, 200, 0);
  TOptions o;
  // Without resizing, the date switch makes no difference to the preview, Dpi becomes 10 and the
  // cursor keeps its marker. With fsImage below, the same switch must change the pixels.
  o.Fit = fsNoResize;
  o.Date = dtDateOn;
  TRender on = Render(nullptr, file, o);
  EXPECT_EQ(on.Dpi, 10);
  EXPECT_EQ(on.Cursor, 123);
  o.Date = dtDateOff;
  TRender off = Render(nullptr, file, o);
  EXPECT_TRUE(SamePixels(on.Preview, off.Preview));
  EXPECT_TRUE(AllOpaque(on.Preview));

  o.Fit = fsImage;
  o.Date = dtDateOn;
  TRender imageOn = Render(nullptr, file, o);
  o.Date = dtDateOff;
  TRender imageOff = Render(nullptr, file, o);
  EXPECT_FALSE(SamePixels(imageOn.Preview, imageOff.Preview));
  // The entry started at 0 by 0, so this width was read from the file. The unary plus hands the
  // macro a value instead of a reference to the field.
  EXPECT_EQ(+imageOn.Entry.PixelSize.X, 300);

  // A picture of no size: nothing is written.
  TRender none;
  // RenderPreview is called directly because Render begins with a blank Preview, which couldn't
  // show that a bitmap was left untouched.
  none.Preview = Flat(5, 5, 7);
  TDSP_Effect dsp(nullptr);
  ClearEntry(none.Entry);
  TBitmap32 empty;
  TMetaTagRec stamps{};
  dsp.RenderPreview(TDSP_Effect::MakeInput(1, &empty, ""), none.Preview, rtNone, dtDateOn, 240, ps04x06, bsBorderNo,
                    0, 0, fsPaper, TRatio{}, none.Dpi, none.Entry, none.Cursor, none.Cut, none.Inner, 0, 0, 0, stamps,
                    true);
  EXPECT_TRUE(SamePixels(none.Preview, Flat(5, 5, 7)));
  EXPECT_EQ(none.Dpi, 300);
  EXPECT_EQ(none.Cursor, 123);
  EXPECT_EQ(none.Cut, (TRect{1, 2, 3, 4}));
  EXPECT_EQ(none.Inner, (TRect{5, 6, 7, 8}));
}

TEST(PrintPreview, TurnedPortraitIsLaidOutUpright) {
  testsupport::TempDir dir;
  std::string file = DatedJpeg(dir, 300, 200, 6);  // stored landscape, shown portrait
  TOptions o;
  o.Fit = fsImage;
  TRender r = Render(nullptr, file, o);
  // Orientation 6 is a quarter turn, so the stored 300 by 200 is reported as 200 by 300, and the
  // paper window turns upright with it.
  EXPECT_EQ(+r.Entry.PixelSize.X, 200);
  EXPECT_EQ(+r.Entry.PixelSize.Y, 300);
  EXPECT_GT(r.Inner.Height(), r.Inner.Width());
}
