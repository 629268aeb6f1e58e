// The drawing surface of controls and pictures: pens, brushes, fonts and the
// GDI-style operations the controls rely on, over QPainter. A canvas draws on
// a raw pixel view (any format or row order; a bottom-up or non-32-bit view is
// drawn on a top-down copy that Flush() writes back) or on a control's screen
// surface.
//
// GDI rules kept: Rectangle/FillRect/Ellipse exclude the right and bottom
// edge; LineTo does not draw its end point; shapes are not antialiased;
// TextOut's point is the top-left of the text cell.
// Alpha rule (one place: FinishPixel in canvas.cpp): pen, brush and text
// drawing composes the colour over the pixel (source over); an opaque picture
// stays opaque. Draw/CopyRect/StretchDraw copy all four bytes; XOR drawing
// and focus rectangles change the colour bytes only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base_types.h"
#include "platform/colors.h"
#include "platform/pixel_view.h"

class QImage;
class QPainter;
class QFont;
class QBrush;

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode : uint8_t { pmCopy, pmXor, pmNot, pmNotXor };
enum TBrushStyle : uint8_t { bsSolid, bsClear };

using TFontStyles = uint8_t;
constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

struct TPen {
  TColor Color = clBlack;
  int32_t Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
};

// With a Bitmap the brush paints that picture tiled from the surface's
// origin (the system's pattern brush); the view must outlive its use.
struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  TPixelView Bitmap;
};

// Height < 0: character (em) height in pixels; Height > 0: cell height in
// pixels; Height 0: from Size in points at 96 dpi. PixelHeight > 0 overrides
// both with a fractional em height. Names go through the font substitution
// table (platform/fonts.h).
struct TFont {
  std::string Name = "Tahoma";
  int32_t Height = -11;
  int32_t Size = 0;
  float PixelHeight = 0;
  TColor Color = clWindowText;
  TFontStyles Style = 0;
  int32_t Orientation = 0;  // tenths of a degree, counter-clockwise
  float CharSpacing = 0;    // extra pixels after each character
  bool Antialias = true;

  void SetSize(int32_t points) { Size = points; Height = 0; PixelHeight = 0; }
};

// DrawEdge edges and flags, with the system's values.
constexpr uint32_t BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8;
constexpr uint32_t EDGE_RAISED = 0x5, EDGE_SUNKEN = 0xA, EDGE_ETCHED = 0x6, EDGE_BUMP = 0x9;
constexpr uint32_t BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF;
constexpr uint32_t BF_MIDDLE = 0x800, BF_FLAT = 0x4000, BF_ADJUST = 0x2000;
// DrawText flags (single-line subset).
constexpr uint32_t DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8;
constexpr uint32_t DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_END_ELLIPSIS = 0x8000;
// DrawFrameControl push button states.
constexpr uint32_t DFCS_BUTTONPUSH = 0x10, DFCS_PUSHED = 0x200, DFCS_INACTIVE = 0x100, DFCS_FLAT = 0x4000;

class TCanvas final {
public:
  TCanvas();
  explicit TCanvas(const TPixelView& view);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // Draw on a raw view until the next Bind/Unbind (which flush).
  void Bind(const TPixelView& view);
  // Draw on a top-down 32-bit QImage (a control's screen surface).
  void BindImage(QImage* image);
  void Unbind();
  bool Bound() const;
  // Writes pending drawing back into the bound view; the canvas stays bound.
  void Flush();
  int32_t Width() const;
  int32_t Height() const;

  TPen Pen;
  TBrush Brush;
  TFont Font;

  // Clipping: every operation stays inside ClipRect (the whole surface by default).
  void SetClipRect(const TRect& r);
  void ResetClip();
  TRect ClipRect() const;

  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  TPoint PenPos() const { return FPenPos; }
  void Rectangle(const TRect& r);
  void Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) { Rectangle(TRect{l, t, r, b}); }
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);  // one pixel in the brush colour
  void Ellipse(const TRect& r);
  void RoundRect(const TRect& r, int32_t cornerW, int32_t cornerH);
  void Polygon(const std::vector<TPoint>& points);  // pen psClear: fill only
  void Polyline(const std::vector<TPoint>& points);
  // Two-colour checker (the system's dither brush of face and highlight).
  void FillRectDither(const TRect& r, TColor c1, TColor c2);

  TColor Pixel(int32_t x, int32_t y) const;  // clBlack outside
  void SetPixel(int32_t x, int32_t y, TColor color);

  void TextOut(int32_t x, int32_t y, const std::string& text);
  // Clipped to r; the brush fills r first unless bsClear.
  void TextRect(const TRect& r, int32_t x, int32_t y, const std::string& text);
  TSize TextExtent(const std::string& text);
  int32_t TextWidth(const std::string& text) { return TextExtent(text).cx; }
  int32_t TextHeight(const std::string& text) { return TextExtent(text).cy; }
  // Single-line DrawText; with DT_CALCRECT only measures into r.
  void DrawText(const std::string& text, TRect& r, uint32_t flags);

  // Text as an outline path: stroked with the pen, filled with the brush
  // (either may be clear), as a path of the text stroked and filled.
  void TextPathOut(int32_t x, int32_t y, const std::string& text);

  void DrawFocusRect(const TRect& r);  // dotted, XOR: drawing twice removes it
  void DrawEdge(TRect r, uint32_t edge, uint32_t flags);
  void DrawFrameControlButton(const TRect& r, uint32_t state);

  // Plain copies of pictures (all four bytes; 24- and 8-bit sources become opaque).
  void Draw(int32_t x, int32_t y, const TPixelView& src);
  void CopyRect(const TRect& dest, const TPixelView& src, const TRect& srcRect);
  void StretchDraw(const TRect& dest, const TPixelView& src);

private:
  QPainter& Painter();
  void EndPainter();
  void ApplyPen(QPainter& p) const;
  void ApplyBrush(QPainter& p) const;
  QBrush FillBrush() const;
  void XorPixels(const QImage& mask, TColor color);
  QImage* Target() const;

  struct TState;
  std::unique_ptr<TState> F;
  TPoint FPenPos;
};

// The font Qt draws for a canvas font, after substitution and size rules.
QFont QtFontFor(const TFont& font);
