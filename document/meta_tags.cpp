/*
 * Finds a fixed-size stamp at the end of a file, brings its fields into range and draws its text
 * blocks over a picture. The file reader loads just the tail and hands it to the byte reader,
 * which checks the marker before copying the record. Drawing scales positions and font sizes from
 * thousandths of the target and writes the covered area back into each block.
 */
#include "document/meta_tags.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "foundation/charset.h"

namespace {

// Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// Writes a length byte and then the text, cut to capacity; field needs capacity + 1 bytes, and
// bytes after the text keep their old values.
void SetShort(uint8_t* field, size_t capacity, const std::string& ansi) {
  const size_t n = std::min(ansi.size(), capacity);
  field[0] = static_cast<uint8_t>(n);
  std::memcpy(field + 1, ansi.data(), n);
}

std::string ShortText(const uint8_t* field, size_t capacity) {
  const size_t n = std::min<size_t>(field[0], capacity);
  return Cp949ToUtf8(std::string_view(reinterpret_cast<const char*>(field + 1), n));
}

// Everything the drawing trusts is brought inside the record.
void Clamp(TMetaTagRec& rec) {
  // Packed fields are copied out first: std::clamp binds references.
  const int32_t count = rec.Count;
  rec.Count = std::clamp(count, 0, 4);
  for (TMetaTagBlock& b : rec.Blocks) {
    b.FontName[0] = std::min<uint8_t>(b.FontName[0], 60);
    for (auto& line : b.Lines) line[0] = std::min<uint8_t>(line[0], 160);
    const int32_t size = b.Size;
    b.Size = std::clamp(size, 0, 1000);
  }
}

bool IsBlank(const std::string& s) {
  // The unsigned cast keeps UTF-8 bytes from 0x80 up from comparing as negative and passing for
  // blanks.
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

bool InitMetaTag(TMetaTagRec& Rec) {
  std::memset(&Rec, 0, sizeof Rec);
  Rec.Count = 1;
  // All four blocks get defaults although Count is 1, so raising Count later shows usable blocks.
  for (TMetaTagBlock& b : Rec.Blocks) {
    SetShort(b.FontName, 60, "Arial");
    b.Size = 40;
    b.Color = 0xFFFFFF;
    b.Style = 1;
  }
  return true;
}

bool ReadMetaTagBytes(const std::string& bytes, TMetaTagRec& Rec) {
  std::memset(&Rec, 0, sizeof Rec);
  if (bytes.size() < MetaTagTrailerSize) return false;
  // The marker is compared without its terminating zero, hence 14 bytes.
  if (bytes.compare(bytes.size() - 14, 14, MetaTagText) != 0) return false;
  std::memcpy(&Rec, bytes.data() + bytes.size() - MetaTagTrailerSize, sizeof Rec);
  Clamp(Rec);
  return true;
}

bool ReadMetaTag(const std::string& FileName, TMetaTagRec& Rec) {
  std::memset(&Rec, 0, sizeof Rec);
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // A failed tellg gives -1 and is rejected here together with files shorter than the trailer.
  if (!in || size < static_cast<std::streamoff>(MetaTagTrailerSize)) return false;
  std::string tail(MetaTagTrailerSize, '\0');
  in.seekg(size - static_cast<std::streamoff>(MetaTagTrailerSize));
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  if (!in || in.gcount() != static_cast<std::streamsize>(tail.size())) return false;
  return ReadMetaTagBytes(tail, Rec);
}

void DrawMetaTags(TCanvas& Canvas, const TRect& Rect, TMetaTagRec& Rec) {
  // Clamped again because the caller may have changed the record since it was read or initialized.
  Clamp(Rec);
  const int32_t w = std::abs(Rect.Right - Rect.Left), h = std::abs(Rect.Bottom - Rect.Top);
  for (int32_t k = 0; k < Rec.Count; ++k) {
    TMetaTagBlock& b = Rec.Blocks[k];
    Canvas.Brush.Style = bsClear;
    TFont font;
    font.Name = ShortText(b.FontName, 60);
    // A cell height of N points at 96 pixels per inch.
    const int32_t points = RoundHalfEven(static_cast<double>(h) * b.Size / 1000.0);
    font.Height = RoundHalfEven(points * 96.0 / 72.0);
    font.Color = b.Color & 0xFFFFFF;
    font.Style = b.Style & 0x0F;
    Canvas.Font = font;
    const int32_t lineHeight = Canvas.TextHeight("Ay");
    const TPoint p{RoundHalfEven(static_cast<double>(w) * b.X / 1000.0) + Rect.Left,
                   RoundHalfEven(static_cast<double>(h) * b.Y / 1000.0) + Rect.Top};
    int32_t widest = 0, last = 0;
    for (int32_t i = 0; i < 30; ++i) {
      const std::string text = ShortText(b.Lines[i], 160);
      // An empty line draws nothing but keeps its row, since the vertical position comes from i.
      if (text.empty()) continue;
      Canvas.TextRect(Rect, p.X, p.Y + lineHeight * i, text);
      widest = std::max(widest, Canvas.TextWidth(text));
      // Lines of blanks can widen the bounds but do not extend them downwards; with no visible
      // text the height is still one line.
      if (!IsBlank(text)) last = i;
    }
    b.Bounds[0] = p.X;
    b.Bounds[1] = p.Y;
    b.Bounds[2] = p.X + widest;
    b.Bounds[3] = p.Y + lineHeight * (last + 1);
  }
  Canvas.Brush.Style = bsSolid;
}
