/*
 * Draws short error texts onto pictures through a TCanvas. The two functions that take a bitmap
 * skip an empty one, bind a temporary canvas to its pixels and unbind it once the text is drawn.
 * The bitmap form of DrawDocError leaves the drawing to the canvas form, so both centre the text
 * alike.
 */
#include "imaging/error_pictures.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "platform/canvas.h"

namespace {

constexpr TColor kRed = 0x0000FF;  // $00BBGGRR
constexpr TColor kGrey = 0x808080;

// Greedy word wrap by measured width; a word wider than the line stands alone.
std::vector<std::string> WrapWords(TCanvas& canvas, const std::string& text, int32_t width) {
  // Widths come from the canvas's current font, so the font must be set before the call.
  std::vector<std::string> lines;
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) {
    const std::string candidate = line.empty() ? word : line + " " + word;
    // The first word of a line is taken unmeasured; otherwise an overlong word would push an empty
    // line first.
    if (!line.empty() && canvas.TextWidth(candidate) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

void DrawJpegErrorText(TBitmap32& bmp, const std::string& title, const std::string& message) {
  if (bmp.Empty()) return;
  TCanvas canvas(bmp.View());
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = "Arial";
  canvas.Font.Height = 20;
  canvas.Font.Color = kRed;
  canvas.TextOut(15, 20, title);
  canvas.Font.Color = kGrey;
  const TRect box{15, 77, 185, 240};
  int32_t y = box.Top;
  for (const std::string& line : WrapWords(canvas, message, box.Width())) {
    const int32_t h = canvas.TextHeight(line);
    if (y >= box.Bottom) break;
    canvas.TextRect(box, box.Left, y, line);
    y += h;
  }
  canvas.Unbind();
}

void DrawDocError(TCanvas& canvas) {
  static const std::string text = "Doc Error";
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = "Arial";
  canvas.Font.Height = 8;
  canvas.Font.Color = kRed;
  const TRect clip = canvas.ClipRect();
  const TSize size = canvas.TextExtent(text);
  // Text larger than the clip gives a negative offset and overhangs both sides equally.
  const int32_t x = clip.Left + static_cast<int32_t>(std::nearbyint((clip.Width() - size.cx) / 2.0));
  const int32_t y = clip.Top + static_cast<int32_t>(std::nearbyint((clip.Height() - size.cy) / 2.0));
  canvas.TextOut(x, y, text);
}

void DrawDocError(TBitmap32& bmp) {
  if (bmp.Empty()) return;
  TCanvas canvas(bmp.View());
  DrawDocError(canvas);
  canvas.Unbind();
}
