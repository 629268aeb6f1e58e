/*
 * Classifies a PNG by walking its chunk headers, then has libpng decode the picture into 32-bit
 * rows and picks up two private chunks. LoadPngEx runs the steps in order: the scan goes first and
 * puts the stream back where it was, the decoder starts from that same position, and the private
 * chunks are then read at the positions the scan noted. The mask chunk is itself a PNG and passes
 * through the same decoder from memory. Inside the decoder an error travels by longjmp to the
 * setjmp in ReadPngImage, so the read callback turns stream exceptions into libpng errors.
 */
#include "imaging/png_reader.h"

#include <png.h>

#include <cstring>
#include <csetjmp>

#include "foundation/charset.h"
#include "imaging/picture_limits.h"

namespace {

uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Letter case is ignored, so a chunk named "exta" matches "ExtA" as well.
bool TypeIs(const uint8_t* t, const char* name) {
  for (int i = 0; i < 4; ++i)
    if (std::tolower(t[i]) != std::tolower(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Returns the bytes actually read, which is less than n when the stream ends early, so callers
// compare the result with n.
int64_t ReadAt(TStream& s, int64_t pos, void* buf, int64_t n) {
  s.Seek(pos, soBeginning);
  int64_t done = 0;
  while (done < n) {
    const int64_t got = s.Read(static_cast<uint8_t*>(buf) + done, n - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

// ---- libpng glue: errors jump back to the reader's setjmp ----

[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Takes the place of libpng's default handler, which would print warnings to stderr.
void PngWarning(png_structp, png_const_charp) {}

// Ancillary chunks above this are refused (libpng only warns about them and
// then allocates their declared length). Critical chunks (IDAT and the
// private ExtA/ExtS) are only held to the bytes the stream has left.
constexpr int64_t kMaxAncillaryChunk = int64_t(8) << 20;

// libpng reads sequentially: the signature, then per chunk its 8-byte
// header, the data and the CRC. Each header is checked before libpng acts
// on its length.
struct TPngSource {
  TStream* Stream;
  int64_t NextChunk;  // stream position of the next chunk header
  // An absolute stream position, not a length counted from the start of the PNG.
  int64_t End;
};

// libpng has no way to be told of a partial read: the callback delivers all the bytes asked for or
// raises an error.
void PngRead(png_structp png, png_bytep data, size_t length) {
  auto* src = static_cast<TPngSource*>(png_get_io_ptr(png));
  size_t done = 0;
  // The failure is only noted here and raised after the catch block, because png_error leaves by
  // longjmp and would skip the end of the exception handling.
  bool failed = false;
  int64_t at = 0;
  try {
    at = src->Stream->Position();
    while (done < length) {
      const int64_t n = src->Stream->Read(data + done, static_cast<int64_t>(length - done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  } catch (const std::exception&) {
    failed = true;
  }
  if (failed || done != length) png_error(png, "short read");
  // The signature is also read as 8 bytes, but it starts before NextChunk and so is not taken for
  // a chunk header.
  if (at == src->NextChunk && length == 8) {
    const int64_t len = BE32(data);
    // PNG marks ancillary chunks by a lower-case first letter, which is this bit: 'z' (0x7A) has
    // it, 'I' (0x49) does not.
    const bool ancillary = (data[4] & 0x20) != 0;
    // The 12 bytes are the length, type and CRC around the data. With a header at 33 and the end
    // at 100, a length of 55 still passes and 56 is refused.
    if (len > src->End - at - 12) png_error(png, "chunk beyond the end of the file");
    if (ancillary && len > kMaxAncillaryChunk) png_error(png, "chunk too large");
    src->NextChunk = at + 12 + len;
  }
}

// The private chunks are critical by their names; libpng would refuse the
// file for them. Any other unknown chunk gets libpng's default handling.
int PngUserChunk(png_structp, png_unknown_chunkp chunk) {
  const auto* name = reinterpret_cast<const uint8_t*>(chunk->name);
  // A positive value tells libpng the chunk has been dealt with; 0 hands it back.
  return TypeIs(name, "ExtA") || TypeIs(name, "ExtS") ? 1 : 0;
}

}  // namespace

// Seeks from header to header without checking a CRC or decoding. When a chunk type occurs twice,
// the later one's position and length replace the earlier.
TPngChunkScan ScanPngChunks(TStream& stream) {
  TPngChunkScan r;
  try {
    const int64_t keep = stream.Position();
    const int64_t size = stream.Size();
    uint8_t sig[8];
    if (ReadAt(stream, keep, sig, 8) == 8 && sig[0] == 0x89 &&
        !(sig[1] != 'P' && sig[2] != 'N' && sig[3] != 'G') && sig[4] == 0x0D && sig[5] == 0x0A && sig[6] == 0x1A &&
        sig[7] == 0x0A) {
      int64_t pos = keep + 8;
      int32_t kind = 0;
      bool cut = false;
      for (int i = 0; i < 30; ++i) {
        if (size - pos < 9) break;
        uint8_t head[8];
        if (ReadAt(stream, pos, head, 8) != 8) break;
        const int64_t len = BE32(head);
        // A chunk running past the end stops the walk. It turns an otherwise plain file into kind
        // 0, but a special chunk found before it keeps its kind.
        if (pos + 8 + len + 4 > size) {
          cut = true;
          break;
        }
        if (TypeIs(head + 4, "ExtA")) {
          kind = 3;
          r.ExtAPos = pos + 8;
          r.ExtALen = len;
        } else if (TypeIs(head + 4, "ExtS")) {
          kind = 3;
          r.ExtSPos = pos + 8;
          r.ExtSLen = len;
        } else if (TypeIs(head + 4, "zTXt")) {
          // The last special chunk decides: ExtA followed by zTXt gives kind 2, and LoadPngEx then
          // does not read the mask.
          kind = 2;
        }
        pos += 12 + len;
      }
      r.Kind = kind == 0 && !cut ? 1 : kind;
    }
    stream.Seek(keep, soBeginning);
  } catch (const EStreamError&) {
    // Drops positions already noted, so that kind 0 comes with no chunk data.
    r = TPngChunkScan{};
  }
  return r;
}

// The result is built in img and moved to out only at the end, so a refused file leaves out as it
// was.
bool ReadPngImage(TStream& stream, TPngImage& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  TPngImage img;
  std::vector<png_bytep> rows;
  // Set after setjmp and read after an error jumps back, so it must be volatile to keep its value.
  volatile bool imageDone = false;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (!imageDone) return false;
    out = std::move(img);
    return true;
  }
  TPngSource source{&stream, 0, 0};
  try {
    source.NextChunk = stream.Position() + 8;
    source.End = stream.Size();
  } catch (const EStreamError&) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, PngRead);
  png_set_read_user_chunk_fn(png, nullptr, PngUserChunk);
  png_set_user_limits(png, MaxPictureSide, MaxPictureSide);
  png_set_chunk_malloc_max(png, 8u << 20);  // bounds zTXt inflation
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
  if (!PictureSizeAcceptable(w, h)) png_error(png, "size");
  {
    // The rest of the file must be able to inflate to the rows it declares.
    const int channels = colorType == PNG_COLOR_TYPE_RGB         ? 3
                         : colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                  : 1;
    // The added byte is the filter type PNG stores before each row: 10 pixels of 1-bit grey take 2
    // + 1 = 3 bytes.
    const int64_t rowBytes = (int64_t(w) * depth * channels + 7) / 8 + 1;
    int64_t left = 0;
    try {
      left = source.End - stream.Position();
    } catch (const EStreamError&) {
      png_error(png, "stream");
    }
    // Stops a small file that declares a huge picture before memory is taken for its rows.
    if (!PackedDataCanHold(rowBytes * h, left, DeflateMaxRatio)) png_error(png, "size beyond data");
  }
  img.Width = static_cast<int32_t>(w);
  img.Height = static_cast<int32_t>(h);
  img.ColorType = colorType;
  img.BitDepth = depth;
  // The transforms bring each colour type to four 8-bit samples in B, G, R, A order. ColorType and
  // BitDepth above still describe the file, not Pixels.
  if (depth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (!(colorType & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The row pointers below are spaced exactly w * 4 bytes apart, so another row length would write
  // into the neighbouring row.
  if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "row layout");
  bool allocated = true;
  try {
    img.Pixels.resize(size_t(w) * h * 4);
    rows.resize(h);
  } catch (const std::bad_alloc&) {
    allocated = false;
  }
  if (!allocated) png_error(png, "memory");
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = img.Pixels.data() + size_t(y) * w * 4;
  png_read_image(png, rows.data());
  // Palette transparency is not used: only the alpha colour types keep alpha.
  if (!(colorType & PNG_COLOR_MASK_ALPHA))
    for (size_t i = 3; i < img.Pixels.size(); i += 4) img.Pixels[i] = 255;
  // Grey files of 1, 2, 4 or 16 bits leave Grey empty, which is how LoadPngEx tells that they are
  // no mask.
  if (colorType == PNG_COLOR_TYPE_GRAY && depth == 8) {
    img.Grey.resize(size_t(w) * h);
    for (size_t i = 0; i < img.Grey.size(); ++i) img.Grey[i] = img.Pixels[i * 4];
  }
  // From here an error no longer costs the picture: a damaged tail only loses the texts, and the
  // setjmp branch returns true.
  imageDone = true;
  png_read_end(png, info);
  png_textp texts = nullptr;
  int count = 0;
  png_get_text(png, info, &texts, &count);
  for (int i = 0; i < count; ++i)
    if (texts[i].compression == PNG_TEXT_COMPRESSION_zTXt)
      img.ZTexts.emplace_back(Cp949ToUtf8(texts[i].key ? texts[i].key : ""),
                              Cp949ToUtf8(std::string_view(texts[i].text ? texts[i].text : "", texts[i].text_length)));
  png_destroy_read_struct(&png, &info, nullptr);
  out = std::move(img);
  return true;
}

void PngToBitmap32(TBitmap32& bmp, const TPngImage& png) {
  TBitmap32 result(png.Width, png.Height, pf32bit);
  for (int32_t y = 0; y < png.Height; ++y)
    std::memcpy(result.ScanLine(y), png.Pixels.data() + size_t(y) * png.Width * 4, size_t(png.Width) * 4);
  bmp = std::move(result);
}

// An empty line is kept, but a final line break adds none: "a", CR LF, LF, "b" gives "a", "" and
// "b". Code page 949 has no CR or LF as a second byte, so splitting before the conversion cannot
// cut a character.
std::vector<std::string> SplitAnsiLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(Cp949ToUtf8(line));
      line.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(Cp949ToUtf8(line));
  return lines;
}

int32_t LoadPngEx(TBitmap32& bmp, TStream& stream, std::vector<std::string>* lines, TBitmap32* mask) {
  const TPngChunkScan scan = ScanPngChunks(stream);
  if (lines) lines->clear();
  if (scan.Kind == 0) return 0;
  TPngImage png;
  try {
    if (!ReadPngImage(stream, png)) return 0;
    PngToBitmap32(bmp, png);
    if (scan.Kind != 3) {
      if (lines)
        for (const auto& [key, text] : png.ZTexts) lines->push_back(key + " : " + text);
      return scan.Kind;
    }
    // A mask that cannot be read or does not fit leaves *mask alone and does not fail the picture;
    // the result is still 3.
    if (mask && scan.ExtAPos >= 0) {
      std::string data(static_cast<size_t>(scan.ExtALen), '\0');
      if (ReadAt(stream, scan.ExtAPos, data.data(), scan.ExtALen) == scan.ExtALen) {
        TBytesViewStream inner(data);
        TPngImage m;
        // Only an 8-bit grey picture of the main picture's size is a mask.
        if (ReadPngImage(inner, m) && !m.Grey.empty() && m.Width == png.Width && m.Height == png.Height) {
          TBitmap32 result(m.Width, m.Height, pf8bit);
          result.SetGreyPalette();
          for (int32_t y = 0; y < m.Height; ++y)
            std::memcpy(result.ScanLine(y), m.Grey.data() + size_t(y) * m.Width, size_t(m.Width));
          *mask = std::move(result);
        }
      }
    }
    if (lines && scan.ExtSPos >= 0) {
      std::string data(static_cast<size_t>(scan.ExtSLen), '\0');
      if (ReadAt(stream, scan.ExtSPos, data.data(), scan.ExtSLen) == scan.ExtSLen) *lines = SplitAnsiLines(data);
    }
  } catch (const std::exception&) {
    return 0;
  }
  return scan.Kind;
}

int32_t LoadPngExFile(TBitmap32& bmp, const std::string& fileName, std::vector<std::string>* lines, TBitmap32* mask) {
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    return LoadPngEx(bmp, file, lines, mask);
  } catch (const EStreamError&) {
    return 0;
  }
}
