/*
 * Builds three square tile bitmaps on first need, keeps ownership of them in one array and hands
 * out references; slot 0 stands for all three.
 */
#include "document/doc_patterns.h"

#include "imaging/bitmap32.h"

namespace {

TBitmap32* GPatterns[3] = {nullptr, nullptr, nullptr};

// White, opaque; cells (c, r) with c + r even in color ($00BBGGRR).
TBitmap32* MakeChecker(int size, int cell, uint32_t color) {
  auto* bmp = new TBitmap32(size, size, pf32bit);
  // Swaps red and blue and sets full alpha: 0x0000FF becomes 0xFFFF0000.
  uint32_t px = 0xFF000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      bmp->Pixel(x, y) = ((x / cell + y / cell) % 2 == 0) ? px : 0xFFFFFFFFu;
  return bmp;
}

const TBitmap32& Pattern(int i) {
  if (!GPatterns[0]) CreatePxPatterns();
  return *GPatterns[i];
}

}  // namespace

const TBitmap32& PxCheckerPattern() { return Pattern(0); }
const TBitmap32& PxFineCheckerPattern() { return Pattern(1); }
const TBitmap32& PxWhitePattern() { return Pattern(2); }

void CreatePxPatterns() {
  if (GPatterns[0]) return;
  // 64 / 8 gives an even 8 cells per side, so repeated tiles join seamlessly.
  GPatterns[0] = MakeChecker(64, 8, 0xCFCFCF);
  GPatterns[1] = MakeChecker(24, 3, 0xCFCFCF);
  GPatterns[2] = MakeChecker(64, 8, 0xFFFFFF);
}

// References handed out earlier dangle afterwards; the nulls let a later request rebuild.
void FreePxPatterns() {
  for (TBitmap32*& p : GPatterns) {
    delete p;
    p = nullptr;
  }
}
