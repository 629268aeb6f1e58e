#include "imaging/bitmap32.h"
#include "imaging/bitmap32_ops.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "tests/support/bitmap_support.h"

namespace {
using testsupport::Px;

// Each pixel gets a value naming its position.
void Number(TBitmap32& b) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) b.Pixel(x, y) = uint32_t(y * 1000 + x) | 0xFF000000u;
}
}  // namespace

TEST(Bitmap32, RowsLieBottomUpInOneZeroedBlock) {
  TBitmap32 b(5, 3);
  EXPECT_EQ(b.Stride(), 20);
  EXPECT_EQ(b.ScanLine(2), b.Bits());
  EXPECT_EQ(b.ScanLine(0), b.Bits() + 2 * 20);
  for (size_t i = 0; i < b.ByteSize(); ++i) ASSERT_EQ(b.Bits()[i], 0);
  b.Pixel(1, 2) = 0xAABBCCDDu;  // bottom row: index (H-1-y) * W + x from the block start
  EXPECT_EQ(b.Pixels32()[1], 0xAABBCCDDu);

  const TPixelView v = b.View();
  EXPECT_EQ(v.Bits, b.Bits());
  EXPECT_EQ(v.Width, 5);
  EXPECT_EQ(v.Height, 3);
  EXPECT_EQ(v.Stride, 20);
  EXPECT_EQ(v.Format, TPixelViewFormat::pvBGRA32);
  EXPECT_EQ(v.RowOrder, TPixelRowOrder::roBottomUp);
  EXPECT_EQ(v.Row(0), b.ScanLine(0));
  EXPECT_EQ(v.Row(2), b.ScanLine(2));
}

TEST(Bitmap32, NarrowFormatsPadRowsToFourBytes) {
  TBitmap32 grey(5, 2, pf8bit);
  EXPECT_EQ(grey.Stride(), 8);
  EXPECT_EQ(grey.Palette()[200], 0xFFC8C8C8u);
  EXPECT_EQ(grey.View().Format, TPixelViewFormat::pvGrey8);
  EXPECT_EQ(grey.View().Palette, grey.Palette().data());
  TBitmap32 rgb(5, 2, pf24bit);
  EXPECT_EQ(rgb.Stride(), 16);
  EXPECT_EQ(rgb.View().BytesPerPixel(), 3);
}

TEST(Bitmap32, ResizingKeepsTheTopLeftAndZeroesTheRest) {
  TBitmap32 b(3, 2);
  Number(b);
  b.SetSize(4, 3);
  EXPECT_EQ(b.Pixel(2, 1), 0xFF000000u | 1002u);
  EXPECT_EQ(b.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(b.Pixel(3, 0), 0u);
  EXPECT_EQ(b.Pixel(0, 2), 0u);
  b.SetSize(1, 1);
  EXPECT_EQ(b.Pixel(0, 0), 0xFF000000u);
  b.SetSize(-4, 7);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Bits(), nullptr);
  TBitmap32 kept(2, 2);
  Number(kept);
  EXPECT_THROW(kept.SetSize(70000, 70000), std::bad_alloc);
  EXPECT_EQ(kept.Width(), 2);
  EXPECT_EQ(kept.Pixel(1, 1), 0xFF000000u | 1001u);
}

TEST(Bitmap32, FormatConversions) {
  TBitmap32 b(2, 1);
  b.Pixel(0, 0) = Px(10, 20, 30, 200);
  b.Pixel(1, 0) = Px(255, 255, 255, 255);
  TBitmap32 c = b;
  c.SetPixelFormat(pf24bit);
  EXPECT_EQ(c.ScanLine(0)[3], 255);
  EXPECT_EQ(c.ScanLine(0)[2], 30);
  c.SetPixelFormat(pf32bit);  // the unused fourth byte comes back as 0
  EXPECT_EQ(c.Pixel(0, 0), Px(10, 20, 30, 0));
  b.SetPixelFormat(pf8bit);
  EXPECT_EQ(b.ScanLine(0)[1], 255);
  EXPECT_EQ(b.ScanLine(0)[0], (30 * 77 + 20 * 150 + 10 * 29 + 128) >> 8);
}

// The 24-bit repack works four pixels at a time: widths around a group,
// every byte distinct, the row padding and the neighbouring rows untouched.
TEST(Bitmap32, RepackTo24BitsAndBackKeepsEveryByte) {
  for (int32_t w : {1, 3, 4, 5, 7, 8, 9, 13}) {
    SCOPED_TRACE(w);
    TBitmap32 b(w, 3);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < w; ++x)
        b.Pixel(x, y) = Px(uint8_t(7 * x + y), uint8_t(100 + x), uint8_t(200 - 3 * x - y), uint8_t(40 + x));
    const TBitmap32 packed = b.Converted(pf24bit);
    ASSERT_EQ(packed.PixelFormat(), pf24bit);
    ASSERT_EQ(b.PixelFormat(), pf32bit);
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(packed.ScanLine(y)[3 * x + c], b.ScanLine(y)[4 * x + c]) << x;
      for (int32_t i = 3 * w; i < packed.Stride(); ++i) EXPECT_EQ(packed.ScanLine(y)[i], 0);
    }

    const TBitmap32 plain = packed.Converted(pf32bit);
    TBitmap32 kept(w, 3);
    kept.Bits()[0] = 0x11;  // a colour byte that the unpack overwrites
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < w; ++x) kept.ScanLine(y)[4 * x + 3] = uint8_t(9 + x + y);
    for (int32_t y = 0; y < 3; ++y) UnpackRow24(packed.ScanLine(y), kept.ScanLine(y), w, true);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < w; ++x) {
        ASSERT_EQ(plain.Pixel(x, y), b.Pixel(x, y) & 0x00FFFFFFu) << x;
        ASSERT_EQ(kept.Pixel(x, y), (b.Pixel(x, y) & 0x00FFFFFFu) | uint32_t(9 + x + y) << 24) << x;
      }
  }
}

TEST(Bitmap32, CopiesAreDeepAndMovesEmptyTheSource) {
  TBitmap32 a(2, 2);
  Number(a);
  TBitmap32 b = a;
  b.Pixel(0, 0) = 0;
  EXPECT_NE(a.Pixel(0, 0), 0u);
  TBitmap32 c = std::move(a);
  EXPECT_TRUE(a.Empty());
  EXPECT_EQ(c.Pixel(1, 1), 0xFF000000u | 1001u);
  b.Assign(c);
  EXPECT_EQ(0, std::memcmp(b.Bits(), c.Bits(), c.ByteSize()));
}

namespace {
// The process's mapped bytes (VmSize).
size_t MappedBytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long pages = 0;
  if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
  std::fclose(f);
  return pages * 4096;
}
}  // namespace

// Sizes on both sides of where blocks are mapped on their own: zeroed, kept
// through resizes, copies and moves, and given back whole.
TEST(Bitmap32, LargeBitmapsBehaveAsSmallOnesAndGiveTheirMemoryBack) {
  struct TCase {
    int32_t W, H;
    TPixelFormat Format;
  };
  for (const TCase c : {TCase{1023, 1024, pf32bit}, TCase{1024, 1024, pf32bit}, TCase{1500, 1001, pf32bit},
                        TCase{3001, 1999, pf24bit}, TCase{4099, 1025, pf8bit}}) {
    SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
    TBitmap32 dirty(c.W, c.H, c.Format);
    std::memset(dirty.Bits(), 0xAB, dirty.ByteSize());
    dirty.FreeImage();
    TBitmap32 b(c.W, c.H, c.Format);
    const uint8_t* bits = b.Bits();
    for (size_t i = 0; i < b.ByteSize(); i += 997) ASSERT_EQ(bits[i], 0) << i;
    ASSERT_EQ(bits[b.ByteSize() - 1], 0);
    std::memset(b.Bits(), 0x5C, b.ByteSize());
    TBitmap32 copy = b;
    EXPECT_EQ(0, std::memcmp(copy.Bits(), b.Bits(), b.ByteSize()));
    TBitmap32 moved = std::move(copy);
    EXPECT_TRUE(copy.Empty());
    moved.SetSize(c.W + 700, c.H + 3);
    EXPECT_EQ(moved.ScanLine(c.H - 1)[0], 0x5C);
    EXPECT_EQ(moved.ScanLine(c.H + 2)[0], 0);
    moved.SetSize(c.W / 2, c.H / 2);
    EXPECT_EQ(moved.ScanLine(c.H / 2 - 1)[0], 0x5C);
  }
  const size_t before = MappedBytes();
  for (int round = 0; round < 40; ++round) {
    TBitmap32 big(6000, 2800);  // 67 MB
    big.Pixel(5999, 2799) = 1;
    TBitmap32 other = TBitmap32::Uninitialized(4000, 3000);
    other.Pixel(0, 0) = 2;
  }
  EXPECT_LT(MappedBytes(), before + (size_t(256) << 20)) << "blocks of freed bitmaps stay mapped";
}

// A freed large block serves the next bitmap of its size (its old pixels
// left only where the bitmap is uninitialized) or a smaller one from its
// head; a larger one first gives back what is kept: keeping never maps
// more than not.
TEST(Bitmap32, FreedLargeBlocksServeTheNextOfTheirSizeWithoutMappingMore) {
  const uint8_t* first = nullptr;
  {
    TBitmap32 a = TBitmap32::Uninitialized(8000, 2500);  // 80 MB (sizes no other test here frees)
    std::memset(a.Bits(), 0xAB, a.ByteSize());
    first = a.Bits();
  }
  {
    TBitmap32 again = TBitmap32::Uninitialized(8000, 2500);
    EXPECT_EQ(again.Bits(), first);
    EXPECT_EQ(again.Bits()[again.ByteSize() - 1], 0xAB);
  }
  {
    TBitmap32 zeroed(8000, 2500);
    EXPECT_EQ(zeroed.Bits(), first);
    for (size_t i = 0; i < zeroed.ByteSize(); i += 4093) ASSERT_EQ(zeroed.Bits()[i], 0) << i;
  }
  const size_t keeping = MappedBytes();
  {
    TBitmap32 smaller = TBitmap32::Uninitialized(6000, 3000);  // 72 MB, cut from the kept block
    smaller.Pixel(5999, 2999) = 1;
    EXPECT_EQ(smaller.Bits(), first);
    EXPECT_LE(MappedBytes(), keeping);
  }
  {
    TBitmap32 larger = TBitmap32::Uninitialized(9000, 4000);  // 144 MB
    larger.Pixel(8999, 3999) = 1;
    // The 80 MB kept (the smaller bitmap's and the tail) went back first.
    EXPECT_LE(MappedBytes(), keeping + (size_t(144 - 80 + 2) << 20));
  }
}

TEST(Bitmap32, KeptMemoryIsHeldUntilTheLastOwnerGoes) {
  auto block = std::make_shared<std::vector<uint8_t>>(TBitmap32::BytesFor(3, 2, pf32bit));
  std::weak_ptr<std::vector<uint8_t>> watch = block;
  TBitmap32 kept = TBitmap32::InKeptMemory(3, 2, pf32bit, block->data(), block);
  block.reset();
  kept.Pixel(2, 0) = 7;
  TBitmap32 copy = kept;  // a copy has pixels of its own
  copy.Pixel(2, 0) = 9;
  EXPECT_EQ(kept.Pixel(2, 0), 7u);
  TBitmap32 moved = std::move(kept);
  EXPECT_TRUE(kept.Empty());
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(moved.Pixel(2, 0), 7u);
  moved.SetSize(5, 5);  // new pixels of its own; the block is let go
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(moved.Pixel(2, 0), 7u);
  EXPECT_EQ(moved.Pixel(4, 4), 0u);
}

TEST(BitmapOps, FitAspectRect) {
  struct {
    TPoint area, aspect;
    int32_t margin;
    TRect want;
  } cases[] = {
      {{100, 50}, {4, 3}, 0, {17, 0, 83, 50}},  // 16.67 and 83.33 to the nearest
      {{50, 100}, {4, 3}, 5, {5, 35, 45, 65}},
      {{200, 200}, {1, 1}, 10, {10, 10, 190, 190}},
      {{101, 50}, {1, 1}, 0, {26, 0, 76, 50}},  // 25.5 and 75.5: halves to even
      {{103, 50}, {1, 1}, 0, {26, 0, 76, 50}},  // 26.5 and 76.5
  };
  for (const auto& c : cases) EXPECT_EQ(FitAspectRect(c.area, c.aspect, c.margin), c.want);
}

TEST(BitmapOps, SwapRBAndDim70) {
  EXPECT_EQ(SwapRB(0xFF102030u), 0xFF302010u);
  EXPECT_EQ(SwapRB(SwapRB(0x12345678u)), 0x12345678u);
  EXPECT_EQ(Dim70Table[10], 7);
  EXPECT_EQ(Dim70Table[1], 0);
  EXPECT_EQ(Dim70Table[255], 178);
}

TEST(BitmapOps, CreationAndSizing) {
  std::unique_ptr<TBitmap32> b;
  NewBitmap32Default(b);
  EXPECT_EQ(b->Width(), 12);
  EXPECT_EQ(b->PixelFormat(), pf32bit);
  NewBitmap32Filled(b, 3, 2, 0x11223344u);
  EXPECT_EQ(b->Pixel(2, 1), 0x11223344u);
  ResetBitmap32(b.get(), 4, 4, 7);
  EXPECT_EQ(b->Pixel(3, 3), 7u);
  TBitmap32 grey(2, 2, pf8bit);
  EXPECT_TRUE(ForceBitmap32(&grey));
  EXPECT_EQ(grey.PixelFormat(), pf32bit);
  EXPECT_FALSE(ForceBitmap32(nullptr));
  SetGreyPalette8(&grey, 5, 6);
  EXPECT_EQ(grey.PixelFormat(), pf8bit);
  EXPECT_EQ(grey.Width(), 5);
  FreeBitmap(b);
  EXPECT_EQ(b, nullptr);
  // nil is ignored everywhere
  SetBitmap32Size(nullptr, 1, 1);
  ResetBitmap32(nullptr, 1, 1, 0);
  SetBitmapAlpha(nullptr, 0);
  ColorizeMask(nullptr, 0);
  DarkenBorder(nullptr);
  FillRect32(nullptr, TRect{0, 0, 1, 1}, 0);
  BlendColorRect(nullptr, TRect{0, 0, 1, 1}, 0);
  DrawBitmapAlpha(nullptr, 0, 0, &grey, 255);
}

TEST(BitmapOps, CropCopiesTheRectangleAndLeavesOutsideZero) {
  TBitmap32 src(4, 3);
  Number(src);
  TBitmap32 dst;
  CropBitmap(&src, TRect{2, 1, 6, 3}, &dst);
  ASSERT_EQ(dst.Width(), 4);
  ASSERT_EQ(dst.Height(), 2);
  EXPECT_EQ(dst.Pixel(0, 0), src.Pixel(2, 1));
  EXPECT_EQ(dst.Pixel(1, 1), src.Pixel(3, 2));
  EXPECT_EQ(dst.Pixel(2, 0), 0u);
  TBitmap32 keep(1, 1);
  keep.Pixel(0, 0) = 5;
  CropBitmap(&src, TRect{2, 2, 2, 5}, &keep);  // no width: nothing
  EXPECT_EQ(keep.Pixel(0, 0), 5u);
  CropBitmap(&src, TRect{1, 1, 3, 2}, &src);  // in place
  EXPECT_EQ(src.Width(), 2);
  EXPECT_EQ(src.Pixel(0, 0), 0xFF000000u | 1001u);
}

TEST(BitmapOps, FillAlphaAndColorize) {
  TBitmap32 b(4, 3);
  FillRect32(&b, TRect{1, 1, 10, 10}, 0x80FFFFFFu);
  EXPECT_EQ(b.Pixel(0, 0), 0u);
  EXPECT_EQ(b.Pixel(1, 1), 0x80FFFFFFu);
  EXPECT_EQ(b.Pixel(3, 2), 0x80FFFFFFu);  // clipped to the last column and row
  FillRect32(&b, TRect{-5, -5, 0, 0}, 1);  // empty after clipping
  EXPECT_EQ(b.Pixel(0, 0), 0u);

  SetBitmapAlpha(&b, 9);
  EXPECT_EQ(b.Pixel(0, 0), 0x09000000u);
  EXPECT_EQ(b.Pixel(3, 2), 0x09FFFFFFu);

  TBitmap32 text(2, 1);
  text.Pixel(0, 0) = Px(0, 0, 0, 255);
  text.Pixel(1, 0) = Px(255, 255, 255, 0);
  ColorizeMask(&text, SwapRB(0x0000FFu));  // red text
  EXPECT_EQ(text.Pixel(0, 0), Px(0, 0, 255, 0));
  EXPECT_EQ(text.Pixel(1, 0), Px(0, 0, 255, 255));
}

TEST(BitmapOps, DarkenBorderTouchesTheFrameOnce) {
  for (int32_t size : {1, 2, 3}) {
    TBitmap32 b(size, size);
    for (int32_t y = 0; y < size; ++y)
      for (int32_t x = 0; x < size; ++x) b.Pixel(x, y) = Px(255, 100, 10, 77);
    DarkenBorder(&b);
    for (int32_t y = 0; y < size; ++y)
      for (int32_t x = 0; x < size; ++x) {
        const bool frame = x == 0 || y == 0 || x == size - 1 || y == size - 1;
        EXPECT_EQ(b.Pixel(x, y), frame ? Px(178, 70, 7, 77) : Px(255, 100, 10, 77)) << size << " " << x << "," << y;
      }
  }
}

TEST(BitmapOps, DrawBitmapAlphaClipsAtEveryEdge) {
  TBitmap32 src(3, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) src.Pixel(x, y) = Px(uint8_t(100 + 10 * x), uint8_t(100 + 10 * y), 0, 255);
  src.Pixel(1, 1) = 0;  // transparent: left alone
  struct {
    int32_t x, y;
  } offsets[] = {{-1, -1}, {3, 2}, {0, 0}, {-2, 3}, {5, 5}, {-3, 0}};
  for (const auto& o : offsets) {
    TBitmap32 dst(5, 5);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 5; ++x) dst.Pixel(x, y) = Px(1, 2, 3, 4);
    DrawBitmapAlpha(&dst, o.x, o.y, &src, 255);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 5; ++x) {
        const int32_t sx = x - o.x, sy = y - o.y;
        uint32_t want = Px(1, 2, 3, 4);
        if (sx >= 0 && sx < 3 && sy >= 0 && sy < 3 && src.Pixel(sx, sy) != 0) {
          const uint32_t s = src.Pixel(sx, sy);  // a = 255: (S * 255 + D) shr 8
          want = 0;
          for (int sh = 0; sh < 32; sh += 8)
            want |= ((((s >> sh) & 255) * 255 + ((Px(1, 2, 3, 4) >> sh) & 255)) >> 8) << sh;
        }
        ASSERT_EQ(dst.Pixel(x, y), want) << o.x << "," << o.y << " at " << x << "," << y;
      }
  }
}

TEST(BitmapOps, BlendColorRectShadesTheWholeClipRectangle) {
  TBitmap32 b(3, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) b.Pixel(x, y) = Px(0, 100, 255, 9);
  BlendColorRect(&b, TRect{0, 0, 3, 2}, 0x808080);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(b.Pixel(x, y), Px(64, 114, 191, 9)) << x << "," << y;
  TBitmap32 c(3, 2);
  BlendColorRect(&c, TRect{1, 1, 2, 2}, 0xFEFEFE);
  EXPECT_EQ(c.Pixel(1, 1), Px(127, 127, 127, 0));
  EXPECT_EQ(c.Pixel(2, 1), 0u);
  EXPECT_EQ(c.Pixel(1, 0), 0u);
}
