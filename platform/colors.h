// Colour constants of the class library and the system colours
// ($FF000000 + index), resolved from a fixed table of the classic defaults.
#pragma once
#include <cstdint>

#include "platform/base_types.h"

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080;
constexpr TColor clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;

constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clScrollBar = clSystemColor | 0, clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2, clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4, clWindow = clSystemColor | 5, clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7, clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9, clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11, clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13, clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15, clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17, clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19, clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21, cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23, clInfoBk = clSystemColor | 24;

// System colours become their RGB value; other values keep their low 24 bits.
TColor ColorToRGB(TColor color);

// Metrics the controls ask the system for.
constexpr int SM_CXEDGE_VALUE = 2;     // width of a 3-D edge
constexpr int SM_CXHTHUMB_VALUE = 17;  // width of a scroll-bar thumb
