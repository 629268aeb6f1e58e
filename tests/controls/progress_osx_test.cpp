/*
 * Paints a progress bar into its back buffer and checks the result by counting or comparing
 * pixels. The fixture gives the bar a black background picture and a white filled one, both 100
 * pixels wide, so the filled width can be read off row 0. Tests set values, repaint through the
 * fixture and then read the buffer. The last test goes through the static drivers, which show,
 * repaint and hide the bar themselves.
 */
#include "controls/progress_osx.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One byte value goes into all three channels, so v gives a grey: 0x00 is black and 0xFF is white.
// Filling through ScanLine row by row keeps this independent of any row padding.
TBitmap32 Solid24(int w, int h, uint8_t v) {
  TBitmap32 b(w, h, pf24bit);
  for (int y = 0; y < h; ++y) std::memset(b.ScanLine(y), v, static_cast<size_t>(w) * 3);
  return b;
}

uint32_t Px(const TBitmap32& b, int x, int y) {
  const uint8_t* p = b.ScanLine(y) + x * 3;
  return p[0] | (p[1] << 8) | (p[2] << 16);  // $RRGGBB
}

// Columns of row 0 that show the full (white) picture.
int FilledColumns(const TBitmap32& b) {
  int n = 0;
  for (int x = 0; x < b.Width(); ++x) n += Px(b, x, 0) == 0xFFFFFF;
  return n;
}

struct TBarFixture {
  TBarFixture() : Bar(nullptr) {
    Bar.SetBounds(0, 0, 100, 16);
    Bar.SetProgBack(Solid24(100, 16, 0x00));
    Bar.SetProgBar(Solid24(100, 16, 0xFF));
  }
  // The result refers to the bar's own buffer, so a test that paints again must copy it first to
  // keep the old picture.
  const TBitmap32& Show() {
    Bar.Repaint();
    return Bar.BackBuffer();
  }
  TProgressOSX Bar;
};

}  // namespace

TEST(ProgressOSX, FillWidthFollowsProgressAndClamps) {
  struct {
    int max, progress, filled, stored;
  } cases[] = {
      {100, 0, 0, 0}, {100, 50, 50, 50}, {100, 100, 100, 100}, {100, 150, 100, 100},
      {200, 1, 0, 1},   // 0.5 rounds half to even: 0
      {200, 3, 2, 3},   // 1.5 -> 2
      {100, -20, 0, -20},
  };
  for (const auto& c : cases) {
    TBarFixture f;
    // Max goes in first because progress above it is cut when stored: 150 against 100 reads back
    // as 100. A negative value is kept, so -20 reads back as -20 and fills nothing.
    f.Bar.SetMaxValue(c.max);
    f.Bar.SetProgress(c.progress);
    EXPECT_EQ(FilledColumns(f.Show()), c.filled) << c.progress << "/" << c.max;
    EXPECT_EQ(f.Bar.Progress(), c.stored);
  }
}

TEST(ProgressOSX, MaxValueZeroKeepsTheLastPicture) {
  TBarFixture f;
  f.Bar.SetProgress(30);
  const TBitmap32 before = f.Show();
  f.Bar.SetMaxValue(0);
  f.Bar.SetProgress(80);
  const TBitmap32& after = f.Show();
  ASSERT_EQ(after.ByteSize(), before.ByteSize());
  EXPECT_EQ(std::memcmp(after.Bits(), before.Bits(), before.ByteSize()), 0);
  EXPECT_EQ(f.Bar.Progress(), 80);
}

TEST(ProgressOSX, CaptionIsTrimmedAndBlankCaptionsAreNotDrawn) {
  TBarFixture f;
  f.Bar.SetProgress(100);  // all white: black text shows
  const TBitmap32 plain = f.Show();
  f.Bar.SetCaption(" \t\r\n ");
  EXPECT_EQ(f.Bar.Caption(), "");
  const TBitmap32& blank = f.Show();
  EXPECT_EQ(std::memcmp(blank.Bits(), plain.Bits(), plain.ByteSize()), 0);
  f.Bar.SetCaption("  Saving\t");
  EXPECT_EQ(f.Bar.Caption(), "Saving");
  const TBitmap32& text = f.Show();
  // 99 lies past the last row, so the first dark pixel replaces it. A result of at least 1 means
  // the text leaves row 0 clear.
  int dark = 0, minY = 99;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 100; ++x)
      if (Px(text, x, y) == 0x000000) {
        ++dark;
        minY = std::min(minY, y);
      }
  EXPECT_GT(dark, 10);
  EXPECT_GE(minY, 1);
}

TEST(ProgressOSX, OutlineCornersTakeTheColour) {
  TBarFixture f;
  f.Bar.SetProgress(100);
  f.Bar.SetColor(clRed);
  f.Bar.SetDrawOutLine(true);
  const TBitmap32& b = f.Show();
  for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 15}, {99, 15}}) EXPECT_EQ(Px(b, x, y), 0xFF0000u) << x << "," << y;
  // The full bar is white, so black beside the corners comes from the outline.
  EXPECT_EQ(Px(b, 1, 0), 0u);
  EXPECT_EQ(Px(b, 0, 1), 0u);
  EXPECT_EQ(Px(b, 50, 8), 0xFFFFFFu);
}

TEST(ProgressOSX, ControlLargerThanItsPicturesShowsItsColour) {
  TBarFixture f;
  f.Bar.SetBounds(0, 0, 120, 20);
  f.Bar.SetColor(clLime);
  f.Show();
  const TPixelView v = f.Bar.SurfaceView();
  ASSERT_EQ(v.Width, 120);
  // The pictures cover 100 by 16, so both probes lie outside them: (119, 19) on both axes, (110,
  // 5) by its column alone. The mask drops the top byte.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(v.Row(19))[119] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(v.Row(5))[110] & 0xFFFFFF, 0x00FF00u);
}

TEST(ProgressOSX, DriversAreNilSafeAndKeepTheCaption) {
  TProgressOSX::BeginProgress(nullptr, 10, "x");
  TProgressOSX::StepProgress(nullptr, 1, "x");
  TProgressOSX::EndProgress(nullptr);
  TBarFixture f;
  f.Bar.SetVisible(false);
  f.Bar.SetProgress(4);
  TProgressOSX::BeginProgress(&f.Bar, 10, "Loading");
  EXPECT_TRUE(f.Bar.Visible());
  EXPECT_EQ(f.Bar.MaxValue(), 10);
  EXPECT_EQ(f.Bar.Progress(), 4);
  // 5 replaces the stored 4: 5 of 10 fills 50 columns, where adding would give 9 and fill 90. The
  // empty text leaves the caption alone.
  TProgressOSX::StepProgress(&f.Bar, 5, "");
  EXPECT_EQ(f.Bar.Caption(), "Loading");
  EXPECT_EQ(FilledColumns(f.Bar.BackBuffer()), 50) << "Step repaints at once";
  TProgressOSX::EndProgress(&f.Bar);
  EXPECT_FALSE(f.Bar.Visible());
  EXPECT_EQ(f.Bar.Caption(), "...");
}
