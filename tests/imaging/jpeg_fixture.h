// Builders of small JPEG files for the imaging tests: pictures encoded with
// libjpeg, segments spliced in behind SOI, and hand-built EXIF blocks.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace jpegfixture {

// Pixel source: (x, y, channel) -> byte.
using TPixelFn = std::function<uint8_t(int x, int y, int c)>;

// A baseline JPEG of components 1 (grey), 3 (RGB) or 4 (CMYK, stored as
// given, with an Adobe marker so that it reads as inverted CMYK); Huffman or
// arithmetic coding.
std::string EncodeJpeg(int width, int height, int components, const TPixelFn& pixel, int quality = 95,
                       bool arithmetic = false);
// Smooth colour gradient, handy default.
std::string EncodeGradientJpeg(int width, int height, int components = 3);

// FF marker, 16-bit length, data.
std::string Segment(uint8_t marker, const std::string& data);
// Inserts the segments right behind the SOI marker.
std::string InsertAfterSoi(const std::string& jpeg, const std::vector<std::string>& segments);

class TExifWriter {
 public:
  explicit TExifWriter(bool littleEndian = true) : FLittle(littleEndian) {}
  enum TDir { dIfd0, dExif, dGps, dIfd1 };
  void Short(TDir dir, uint16_t tag, uint16_t value);
  void Long(TDir dir, uint16_t tag, uint32_t value);
  void Ascii(TDir dir, uint16_t tag, const std::string& text);  // count includes the zero
  // count bytes of type ASCII exactly as given (no zero added).
  void RawAscii(TDir dir, uint16_t tag, const std::string& bytes);
  void Rationals(TDir dir, uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& values);
  // Thumbnail JPEG placed behind the directories; IFD1 gets 259 = compression,
  // 513 and 514.
  void Thumbnail(const std::string& jpeg, uint16_t compression = 6);

  std::string TiffBlock() const;
  // The APP1 segment: "Exif\0\0" + TIFF block.
  std::string App1() const;
  // Offset inside the TIFF block of the orientation entry's value field
  // (valid after TiffBlock).
  uint32_t ValueFieldOffset(TDir dir, uint16_t tag) const;

 private:
  struct TEntry {
    uint16_t Tag, Type;
    uint32_t Count;
    std::string Data;  // value bytes in file order
  };
  std::string U16(uint16_t v) const;
  std::string U32(uint32_t v) const;
  bool FLittle;
  std::vector<TEntry> FDirs[4];
  std::string FThumb;
  uint16_t FThumbCompression = 6;
  mutable std::vector<std::pair<uint32_t, uint32_t>> FValueFields[4];  // (tag, offset)
};

}  // namespace jpegfixture
