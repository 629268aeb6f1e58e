// Measuring and drawing Unicode text on a 32-bit bitmap with anti-aliased
// glyphs at fractional pixel sizes and any angle, for one drawing job.
// Measurements include the padding of the classic string measurement (one
// sixth of the em on each side), so that boxes laid out for stored designs
// keep fitting their text.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "foundation/geometry.h"
#include "platform/canvas.h"

class TBitmap32;
class QImage;

constexpr int32_t TextRenderMaxLines = 1024;
// Horizontal padding of a measured or drawn string, in em.
constexpr double TextRenderPaddingEm = 1.0 / 6.0;

class TText_Render final {
 public:
  // Face, style and colour from font; a face that is not installed (after
  // the substitution table) draws in "Arial", red.
  TText_Render(TBitmap32& bitmap, const TFont& font);
  ~TText_Render();
  TText_Render(const TText_Render&) = delete;
  TText_Render& operator=(const TText_Render&) = delete;

  // Size of prefix + text at the integer part of |height| pixels.
  void MeasureText(const std::u16string& text, const std::u16string& prefix, float height, float charScale,
                   TFPoint& size);
  // Widest and tallest line; fills LineWidths (lines past 1,024 are measured
  // but not recorded).
  void MeasureLines(const std::vector<std::u16string>& lines, const std::u16string& prefix, float height,
                    float charScale, TFPoint& size);
  // Draws prefix + text at |height| pixels turned about pos by minus angle
  // (positive angles turn counter-clockwise) straight into a 32-bit bitmap
  // (others are left as they are); quad is zeroed.
  void DrawText(TPoint pos, const std::u16string& text, const std::u16string& prefix, float height, float charScale,
                float angle, TFQuad& quad);

  bool FaceFound() const { return FFaceFound; }
  const std::string& Family() const { return FFamily; }
  float LineWidths[TextRenderMaxLines] = {};

 private:
  TBitmap32& FBitmap;
  std::unique_ptr<QImage> FImage;  // the measuring device
  std::string FFamily;
  bool FFaceFound = false;
  uint8_t FStyles = 0;
  uint32_t FArgb = 0;
};

// True when the face (after substitution) is an installed family.
bool TextFaceInstalled(const std::string& face);
