/*
 * Resolves a colour by its top byte: 0xFF selects the table, anything else is masked to 24 bits.
 * clBtnFace is 0xFF00000F, so index 15 gives RGB(212, 208, 200); an index of 25 or more gives
 * black.
 */
#include "platform/colors.h"

namespace {
// The classic scheme's values of system colours 0..24.
constexpr TColor SystemColors[25] = {
    RGB(212, 208, 200), RGB(58, 110, 165), RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),      RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),  RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),      RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),   RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
};
}  // namespace

TColor ColorToRGB(TColor color) {
  if ((color & 0xFF000000u) == clSystemColor) {
    const uint32_t index = color & 0xFFu;
    return index < 25 ? SystemColors[index] : clBlack;
  }
  // clNone, 0x1FFFFFFF, has no 0xFF on top and so comes out as 0xFFFFFF, white.
  return color & 0x00FFFFFFu;
}
