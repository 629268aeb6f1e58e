/*
 * Turns JPEG data into bitmaps and bitmaps into JPEG data through libjpeg, and turns JPEG files by
 * whole blocks through the TurboJPEG transform. The file loaders open a stream and hand it to the
 * stream loaders, which end in DecodeJpeg; that scans the header, runs RunDecode under setjmp and
 * then converts the colours. Saving goes through EncodeJpeg into memory first and reaches the disk
 * in one replacing write. The calls share JpegLastError, JpegLastKind and a per-thread pseudo
 * switch, so an outcome must be read before the next decode or encode overwrites it.
 */
#include "imaging/jpeg_codec.h"

#include <csetjmp>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "foundation/save_temp.h"
#include "imaging/color_management.h"
#include "imaging/error_pictures.h"
#include "imaging/picture_file.h"
#include "imaging/picture_limits.h"
#include "imaging/resample.h"

const char* const JpegEncoderComment = "Quillfen Jpeg Optimizer v1.0";
const char* const JpegEncoderCommentPseudo = "Quillfen Jpeg Optimizer v1.0 ColorSpace:PseudoRGBA";

namespace {

// A one-shot request: SetJpegPseudoRGBA sets it and the next EncodeJpeg on the same thread uses it
// up. A DecodeJpeg in between clears it too, so it must be set directly before the encode it is
// meant for.
thread_local bool gPseudoSwitch = false;
constexpr size_t kIoBuffer = 4096;
// Reads in larger pieces: a photo of a few MB takes a few dozen calls.
constexpr size_t kReadChunk = size_t(64) << 10;

int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// ---- Error manager ----
// The library reports through these; fatal errors jump back to the setjmp
// of the operation, which then only destroys the object (never finishes it).

struct TErrorMgr {
  // Must stay the first member: the library hands back a pointer to this part, and ErrorExit and
  // Stop cast it to the whole struct to reach Jump.
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
};

// Keeps the first message of an operation, since later ones are often only its consequences. With
// always set, as for fatal errors, the new message replaces whatever is there. Text made only of
// white space is stored as an empty string, so the code alone then marks the error.
void RecordMessage(j_common_ptr c, bool always) {
  if (!always && (JpegLastError.Code != 0 || !JpegLastError.Msg.empty())) return;
  char text[JMSG_LENGTH_MAX] = {};
  c->err->format_message(c, text);
  std::string msg = text;
  const auto a = msg.find_first_not_of(" \t\r\n");
  const auto b = msg.find_last_not_of(" \t\r\n");
  JpegLastError.Code = c->err->msg_code;
  JpegLastError.Msg = a == std::string::npos ? std::string() : msg.substr(a, b - a + 1);
}

// The library expects this call not to return. The jump skips C++ destructors in between, which is
// why RunDecode and RunEncode keep owning objects out of their own frames.
[[noreturn]] void ErrorExit(j_common_ptr c) {
  RecordMessage(c, true);
  std::longjmp(reinterpret_cast<TErrorMgr*>(c->err)->Jump, 1);
}

// The library's default prints to stderr; here messages are kept in JpegLastError only.
void OutputMessage(j_common_ptr) {}

// Negative levels are warnings about damaged data, the others are traces. At the default trace
// level of 0 the first warning and level 0 traces are recorded; further warnings are merely
// counted. Recording does not stop the decode, the row loop of RunDecode decides that.
void EmitMessage(j_common_ptr c, int level) {
  jpeg_error_mgr* err = c->err;
  if (level < 0) {
    if (err->num_warnings == 0 || err->trace_level >= 3) RecordMessage(c, false);
    err->num_warnings++;
  } else if (err->trace_level >= level) {
    RecordMessage(c, false);
  }
}

// The library calls this when it starts on an image. It leaves JpegLastError alone, so DecodeJpeg
// and EncodeJpeg have to clear that themselves beforehand.
void ResetErrorMgr(j_common_ptr c) {
  c->err->num_warnings = 0;
  c->err->msg_code = 0;
}

// jpeg_std_error comes first because it fills the whole table, including the message formatter
// used by RecordMessage; the four handlers then replace its defaults. The struct must outlive the
// codec object that points to it.
jpeg_error_mgr* InstallErrorMgr(TErrorMgr& e) {
  jpeg_std_error(&e.Pub);
  e.Pub.error_exit = ErrorExit;
  e.Pub.output_message = OutputMessage;
  e.Pub.emit_message = EmitMessage;
  e.Pub.reset_error_mgr = ResetErrorMgr;
  return &e.Pub;
}

// Ends the operation without recording anything (the reason is recorded).
[[noreturn]] void Stop(j_common_ptr c) { std::longjmp(reinterpret_cast<TErrorMgr*>(c->err)->Jump, 1); }

bool ErrorRecorded() { return JpegLastError.Code != 0 || !JpegLastError.Msg.empty(); }
// Tells a real error from a mere warning by the class of the recorded code. Colour pictures
// survive warnings, grey and CMYK ones do not.
bool ErrorClassRecorded() { return ErrorRecorded() && JpegMessageClass(JpegLastError.Code) == jmcError; }

// ---- Source manager ----
// Memory streams are read in place; other streams through a 4 KB buffer.
// The end of the data reads as an end-of-image marker.

const JOCTET kEoi[2] = {0xFF, JPEG_EOI};

// Pub has to come first here as well, because the callbacks cast c->src back to TSource. With its
// 64 KB buffer the struct is allocated on the heap by RunDecode.
struct TSource {
  jpeg_source_mgr Pub;
  TStream* Stream;
  bool InPlace;
  JOCTET Buffer[kReadChunk];
};

// Nothing to do at the start or end: InstallSource has already set the pointers, and the caller
// owns the stream.
void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// Returns TRUE in every case, so the decoder is never suspended. An in-place source was given all
// its bytes at the start, so a call for more means its end; it is treated like an empty or failed
// read. The made-up end marker lets the library finish a truncated picture with a warning instead
// of waiting for data.
boolean FillInput(j_decompress_ptr c) {
  auto* s = reinterpret_cast<TSource*>(c->src);
  int64_t n = 0;
  if (!s->InPlace) {
    try {
      n = s->Stream->Read(s->Buffer, kReadChunk);
    } catch (const std::exception&) {
      n = 0;
    }
  }
  if (n <= 0) {
    s->Pub.next_input_byte = kEoi;
    s->Pub.bytes_in_buffer = 2;
  } else {
    s->Pub.next_input_byte = s->Buffer;
    s->Pub.bytes_in_buffer = static_cast<size_t>(n);
  }
  return TRUE;
}

// Skips across buffer refills. To skip 100,000 bytes with 30,000 buffered, 70,000 remain; a full
// refill of 65,536 leaves 4,464, which are taken off the next one.
void SkipInput(j_decompress_ptr c, long count) {
  if (count <= 0) return;
  auto* s = reinterpret_cast<TSource*>(c->src);
  size_t left = static_cast<size_t>(count);
  while (left > s->Pub.bytes_in_buffer) {
    left -= s->Pub.bytes_in_buffer;
    FillInput(c);
    // Stops with the end marker whole. Skipping on could consume one of its two bytes and leave
    // half a marker for the decoder.
    if (s->Pub.next_input_byte == kEoi) return;
  }
  s->Pub.next_input_byte += left;
  s->Pub.bytes_in_buffer -= left;
}

// Reading begins at the stream's current position, so callers must seek first. The stream, and for
// memory streams its bytes, must stay unchanged until the decoder is destroyed.
void InstallSource(j_decompress_ptr c, TSource& s, TStream& stream) {
  s.Pub.init_source = InitSource;
  s.Pub.fill_input_buffer = FillInput;
  s.Pub.skip_input_data = SkipInput;
  s.Pub.resync_to_restart = jpeg_resync_to_restart;
  s.Pub.term_source = TermSource;
  s.Stream = &stream;
  s.InPlace = false;
  s.Pub.next_input_byte = nullptr;
  s.Pub.bytes_in_buffer = 0;
  const int64_t pos = stream.Position();
  const int64_t size = stream.Size();
  const uint8_t* mem = nullptr;
  if (auto* m = dynamic_cast<TMemoryStream*>(&stream)) mem = m->Memory();
  else if (auto* v = dynamic_cast<TBytesViewStream*>(&stream)) mem = v->Memory();
  // An in-place source leaves the stream's own position where it was. A memory stream standing at
  // its end takes the buffered path instead, where the first read finds no data.
  if (mem && pos < size) {
    s.InPlace = true;
    s.Pub.next_input_byte = mem + pos;
    s.Pub.bytes_in_buffer = static_cast<size_t>(size - pos);
  }
  c->src = &s.Pub;
}

// ---- Destination manager: writes exactly the bytes produced ----

struct TDest {
  jpeg_destination_mgr Pub;
  TStream* Stream;
  JOCTET Buffer[kIoBuffer];
};

void InitDest(j_compress_ptr c) {
  auto* d = reinterpret_cast<TDest*>(c->dest);
  d->Pub.next_output_byte = d->Buffer;
  d->Pub.free_in_buffer = kIoBuffer;
}

// Turns a short write or an exception into false, so that no C++ exception travels through the C
// frames of the library.
bool WriteAll(TStream& s, const void* data, int64_t n) {
  try {
    return s.Write(data, n) == n;
  } catch (const std::exception&) {
    return false;
  }
}

// The whole buffer is written whatever free_in_buffer says, as the library calls this only when
// the buffer is full and does not keep the count current.
boolean EmptyDest(j_compress_ptr c) {
  auto* d = reinterpret_cast<TDest*>(c->dest);
  if (!WriteAll(*d->Stream, d->Buffer, kIoBuffer)) ERREXIT(c, JERR_FILE_WRITE);
  d->Pub.next_output_byte = d->Buffer;
  d->Pub.free_in_buffer = kIoBuffer;
  return TRUE;
}

void TermDest(j_compress_ptr c) {
  auto* d = reinterpret_cast<TDest*>(c->dest);
  // The last, partly filled buffer: with 3,096 bytes free, 1,000 are written. Without this step
  // the end of the file would be lost.
  const int64_t n = static_cast<int64_t>(kIoBuffer - d->Pub.free_in_buffer);
  if (n > 0 && !WriteAll(*d->Stream, d->Buffer, n)) ERREXIT(c, JERR_FILE_WRITE);
}

// ---- Oriented row placement ----

// Stored row y (of w0 x h0 pixels, bpp bytes each) into its place in bmp.
void WriteOrientedRow(TBitmap32& bmp, int32_t y, const uint8_t* row, int32_t w0, int32_t h0, int32_t orient,
                      int32_t bpp) {
  auto put = [&](int32_t x, int32_t tx, int32_t ty) {
    std::memcpy(bmp.ScanLine(ty) + static_cast<size_t>(tx) * bpp, row + static_cast<size_t>(x) * bpp, bpp);
  };
  // For 5 to 8 a stored row becomes a column, and bmp must be h0 wide and w0 high. With w0 = 4, h0
  // = 3 and orientation 6, row 0 goes to column 2 from top to bottom, which is a clockwise quarter
  // turn. Cases 4 and default keep the pixel order within the row, so it is copied in one piece.
  switch (orient) {
    case 2: for (int32_t x = 0; x < w0; ++x) put(x, w0 - 1 - x, y); break;
    case 3: for (int32_t x = 0; x < w0; ++x) put(x, w0 - 1 - x, h0 - 1 - y); break;
    case 4: std::memcpy(bmp.ScanLine(h0 - 1 - y), row, static_cast<size_t>(w0) * bpp); break;
    case 5: for (int32_t x = 0; x < w0; ++x) put(x, y, x); break;
    case 6: for (int32_t x = 0; x < w0; ++x) put(x, h0 - 1 - y, x); break;
    case 7: for (int32_t x = 0; x < w0; ++x) put(x, h0 - 1 - y, w0 - 1 - x); break;
    case 8: for (int32_t x = 0; x < w0; ++x) put(x, y, w0 - 1 - x); break;
    default: std::memcpy(bmp.ScanLine(y), row, static_cast<size_t>(w0) * bpp); break;
  }
}

// ---- Decoding proper ----

enum TOutKind { okFailed = 0, okGrey = 1, okColour = 2, okCmyk = 3 };

// Lives in DecodeJpeg's frame, outside the reach of the jump, so Row is released normally even
// when the decode is aborted.
struct TDecodeJob {
  TStream* Stream;
  TBitmap32* Bmp;
  int32_t Orientation;
  int32_t Scale;
  std::vector<uint8_t> Row;  // sized inside, before any row is read
};

// Bytes left for the entropy-coded data after the header.
int64_t DataLeft(const TSource& s) {
  // For an in-place source the buffer already holds everything left; adding the stream's remainder
  // would count those bytes twice.
  int64_t left = static_cast<int64_t>(s.Pub.bytes_in_buffer);
  if (!s.InPlace) {
    try {
      left += std::max<int64_t>(0, s.Stream->Size() - s.Stream->Position());
    } catch (const std::exception&) {
    }
  }
  return left;
}

// Huffman coding spends at least one bit on every block of every component
// (its DC code), so a file shorter than that cannot hold the frame: it is
// refused before the picture is allocated.
bool DataCanHoldBlocks(const jpeg_decompress_struct& c, const TSource& s) {
  int64_t blocks = 0;
  for (int i = 0; i < c.num_components; ++i)
    blocks += int64_t(c.comp_info[i].width_in_blocks) * c.comp_info[i].height_in_blocks;
  // One bit per block makes blocks / 8 bytes, with 1,024 bytes of slack. A 1600 x 1200 picture
  // with halved chroma has 30,000 + 2 x 7,500 = 45,000 blocks, so at least 5,625 - 1,024 = 4,601
  // bytes must be left.
  return blocks / 8 <= DataLeft(s) + 1024;
}

// Everything between setjmp and the last library call lives here and holds
// no objects with destructors of its own.
TOutKind RunDecode(TDecodeJob& job) {
  jpeg_decompress_struct c;
  // Zeroed so that jpeg_destroy_decompress in the error branch finds null pointers if creating the
  // object fails.
  std::memset(&c, 0, sizeof c);
  TErrorMgr err;
  TSource* src = new (std::nothrow) TSource;
  if (!src) return okFailed;
  c.err = InstallErrorMgr(err);
  // Has to stand before the first library call that can fail. The branch uses only src and c; src
  // is not changed after this point, so its value is still defined after the jump.
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&c);
    delete src;
    return okFailed;
  }
  jpeg_create_decompress(&c);
  InstallSource(&c, *src, *job.Stream);
  // FALSE lets a stream holding only tables return normally; the check below then rejects it as
  // having no image.
  const int headerResult = jpeg_read_header(&c, FALSE);
  if (headerResult != JPEG_HEADER_OK || ErrorClassRecorded()) ERREXIT(&c, JERR_NO_IMAGE);
  if (!JpegFrameAcceptable(c.image_width, c.image_height)) ERREXIT1(&c, JERR_IMAGE_TOO_BIG, 12000);
  // Arithmetic coding can spend less than one bit on a block, so the size test does not apply to
  // it.
  if (!c.arith_code && !DataCanHoldBlocks(c, *src)) ERREXIT(&c, JERR_INPUT_EOF);

  TOutKind kind;
  int32_t bpp;
  // Only the layout is chosen here. YCCK is brought to CMYK by the library, while the step from
  // CMYK to screen colours follows in DecodeJpeg. The BGRA output gets opaque alpha from the
  // library.
  if (c.jpeg_color_space == JCS_GRAYSCALE) {
    c.out_color_space = JCS_GRAYSCALE;
    kind = okGrey;
    bpp = 1;
  } else if (c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK) {
    c.out_color_space = JCS_CMYK;
    kind = okCmyk;
    bpp = 4;
  } else {
    c.out_color_space = JCS_EXT_BGRA;
    kind = okColour;
    bpp = 4;
  }
  c.scale_num = 1;
  // Scale 0 to 3 means 1/1, 1/2, 1/4 and 1/8; values outside are clamped.
  c.scale_denom = 1u << std::clamp(job.Scale, 0, 3);
  c.dct_method = JDCT_IFAST;
  c.do_fancy_upsampling = TRUE;
  c.do_block_smoothing = TRUE;
  jpeg_calc_output_dimensions(&c);
  // Halves further until the output fits the picture limits, down to 1/8 at most. The bitmap can
  // therefore be smaller than Scale asked for, and callers must use its real size.
  while (!PictureSizeAcceptable(c.output_width, c.output_height) && c.scale_denom < 8) {
    c.scale_denom *= 2;
    jpeg_calc_output_dimensions(&c);
  }
  if (!PictureSizeAcceptable(c.output_width, c.output_height)) ERREXIT1(&c, JERR_IMAGE_TOO_BIG, MaxPictureSide);

  jpeg_start_decompress(&c);
  if (ErrorClassRecorded()) Stop(reinterpret_cast<j_common_ptr>(&c));
  const int32_t w0 = static_cast<int32_t>(c.output_width), h0 = static_cast<int32_t>(c.output_height);
  const bool turned = job.Orientation >= 5 && job.Orientation <= 8;
  // The failure is carried out of the try block as a flag, because ERREXIT1 jumps and must not
  // leave a catch handler that way.
  bool allocated = true;
  try {
    // A bitmap of the right size and format is reused: every pixel is
    // written, and a failure replaces it by the error picture anyway.
    const TPixelFormat format = kind == okGrey ? pf8bit : pf32bit;
    const int32_t bw = turned ? h0 : w0, bh = turned ? w0 : h0;
    if (job.Bmp->PixelFormat() != format || job.Bmp->Width() != bw || job.Bmp->Height() != bh) {
      job.Bmp->FreeImage();
      *job.Bmp = TBitmap32::Uninitialized(bw, bh, format);
    }
    if (kind == okGrey) job.Bmp->SetGreyPalette();
    job.Row.resize(static_cast<size_t>(w0) * bpp);
  } catch (const std::bad_alloc&) {
    allocated = false;
  }
  if (!allocated || job.Bmp->Empty()) ERREXIT1(&c, JERR_OUT_OF_MEMORY, 0);

  // Stored order needs no turning, so the library writes straight into the bitmap, up to four rows
  // a call. With 10 rows, a call at row 8 offers only rows 8 and 9. Fewer rows may come back than
  // offered, so the loop goes by output_scanline.
  const bool direct = job.Orientation <= 1 || job.Orientation > 8;
  while (c.output_scanline < c.output_height) {
    const int32_t y = static_cast<int32_t>(c.output_scanline);
    if (direct) {
      JSAMPROW rows[4];
      int n = 0;
      for (; n < 4 && y + n < h0; ++n) rows[n] = job.Bmp->ScanLine(y + n);
      if (jpeg_read_scanlines(&c, rows, static_cast<JDIMENSION>(n)) == 0) Stop(reinterpret_cast<j_common_ptr>(&c));
    } else {
      JSAMPROW row = job.Row.data();
      if (jpeg_read_scanlines(&c, &row, 1) != 1) Stop(reinterpret_cast<j_common_ptr>(&c));
      WriteOrientedRow(*job.Bmp, y, job.Row.data(), w0, h0, job.Orientation, bpp);
    }
    // Grey and CMYK pictures fail on any message; colour ones on errors only.
    if (kind == okColour ? ErrorClassRecorded() : ErrorRecorded()) Stop(reinterpret_cast<j_common_ptr>(&c));
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  delete src;
  // Finishing reads on to the end marker and can still record a warning, so the strict kinds are
  // checked once more.
  if (kind != okColour && ErrorRecorded()) return okFailed;
  return kind;
}

// The order matters: with colour management off nothing is loaded, and the profile files are
// written only if the profiles are not loaded yet.
bool CmsReady() { return JpegColorManage && (CmsLoaded() || WriteCmsFiles("")); }

// Alpha is filled only after a conversion, for instance from 8-bit grey; a bitmap that is already
// 32-bit keeps its alpha.
void MakeOpaque32(TBitmap32& bmp) {
  if (bmp.PixelFormat() != pf32bit) {
    bmp.SetPixelFormat(pf32bit);
    const size_t n = static_cast<size_t>(bmp.Width()) * bmp.Height();
    for (size_t i = 0; i < n; ++i) bmp.Bits()[i * 4 + 3] = 255;
  }
}

// JpegLastError must be set before the call, since its code and text are drawn into the bitmap.
// After a failed decode bmp thus holds the error picture, not its former content.
bool Fail(TBitmap32& bmp) {
  JpegLastKind = 0;
  gPseudoSwitch = false;
  DrawJpegErrorPicture(bmp, JpegLastError);
  return false;
}

// ---- Encoding ----

bool RunEncode(const TBitmap32& bmp, TStream& stream, int32_t quality, bool pseudo) {
  jpeg_compress_struct c;
  std::memset(&c, 0, sizeof c);
  TErrorMgr err;
  TDest* dest = new (std::nothrow) TDest;
  if (!dest) return false;
  c.err = InstallErrorMgr(err);
  if (setjmp(err.Jump)) {
    jpeg_destroy_compress(&c);
    delete dest;
    return false;
  }
  jpeg_create_compress(&c);
  dest->Stream = &stream;
  dest->Pub.init_destination = InitDest;
  dest->Pub.empty_output_buffer = EmptyDest;
  dest->Pub.term_destination = TermDest;
  c.dest = &dest->Pub;
  c.image_width = static_cast<JDIMENSION>(bmp.Width());
  c.image_height = static_cast<JDIMENSION>(bmp.Height());
  // Input format and component count must be set before jpeg_set_defaults, which derives the
  // stored colour space from them. For pseudo pictures the four bytes of a pixel are declared as
  // CMYK, so they are stored as four channels without colour conversion and alpha survives.
  switch (bmp.PixelFormat()) {
    case pf8bit: c.input_components = 1; c.in_color_space = JCS_GRAYSCALE; break;
    case pf24bit: c.input_components = 3; c.in_color_space = JCS_EXT_BGR; break;
    default: c.input_components = 4; c.in_color_space = pseudo ? JCS_CMYK : JCS_EXT_BGRA; break;
  }
  jpeg_set_defaults(&c);
  if (pseudo) jpeg_set_colorspace(&c, JCS_CMYK);
  // Set after the defaults, which would reset it; unit 1 means dots per inch.
  c.density_unit = 1;
  c.X_density = 300;
  c.Y_density = 300;
  jpeg_set_quality(&c, std::clamp(quality, 0, 100), TRUE);
  jpeg_start_compress(&c, TRUE);
  const char* text = pseudo ? JpegEncoderCommentPseudo : JpegEncoderComment;
  // Markers are allowed only between the start and the first row. The length includes the closing
  // zero byte, so a text of 28 characters takes 29 bytes.
  jpeg_write_marker(&c, JPEG_COM, reinterpret_cast<const JOCTET*>(text), static_cast<unsigned>(std::strlen(text) + 1));
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(bmp.ScanLine(static_cast<int32_t>(c.next_scanline)));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  delete dest;
  return true;
}

// The encoded file goes whole through the one writer: beside the target,
// renamed over it only when complete; the target's permissions are kept.
template <typename Fn>
bool WriteFileSafely(const std::string& fileName, Fn write) {
  // The picture is completed in memory, so a failed encode leaves the target file as it was.
  TMemoryStream bytes;
  bool ok = false;
  try {
    ok = write(static_cast<TStream&>(bytes));
  } catch (const EStreamError&) {
    ok = false;
  }
  // Here no file was touched, so the save error is set to 0.
  if (!ok) SetLastSaveError(0);
  return ok && WriteFileReplacing(fileName, bytes.Memory(), static_cast<size_t>(bytes.Size()));
}

// Uses the overload that does not throw. Links are followed, so the /proc path used by
// WarmJpegDecoder counts as a file; a folder does not.
bool FileExists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

// Collects APP1 and APP2 segments in front of the frame header.
std::string MetadataSegments(const std::vector<uint8_t>& jpeg) {
  std::string out;
  // Starts behind the two bytes of SOI.
  size_t pos = 2;
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
    const uint8_t m = jpeg[pos + 1];
    // The length counts its own two bytes but not the marker: a segment at 2 with length 16 takes
    // 18 bytes, and the next one starts at 20.
    const size_t len = size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
    // Stops at the scan or at a frame header; C4, C8 and CC lie in the same range but are no frame
    // headers. A length below 2 or past the end also stops it, keeping what was collected so far.
    if (m == 0xDA || (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) || len < 2 ||
        pos + 2 + len > jpeg.size())
      break;
    if (m == 0xE1 || m == 0xE2) out.append(reinterpret_cast<const char*>(jpeg.data() + pos), len + 2);
    pos += 2 + len;
  }
  return out;
}

// Once the pixels are turned, the old tag would make viewers turn them again. Only the value byte
// is overwritten, so all segment lengths and offsets stay valid.
void ResetOrientation(std::vector<uint8_t>& jpeg) {
  TBytesViewStream view(jpeg.data(), jpeg.size());
  TJpegTInfo info;
  if (ReadJpegInfoFromStream(view, info, 1) && info.OrientFound && info.Orientation != 1 && info.OrientPos > 0 &&
      static_cast<size_t>(info.OrientPos) < jpeg.size())
    jpeg[static_cast<size_t>(info.OrientPos)] = 1;
}

}  // namespace

// ---- Error picture ----

const TBitmap32& JpegErrorPicture() {
  // Built once on first use and then shared; DrawJpegErrorPicture works on a copy.
  static const TBitmap32 picture = [] {
    TBitmap32 b(JpegErrorPictureWidth, JpegErrorPictureHeight);
    for (int32_t y = 0; y < b.Height(); ++y)
      for (int32_t x = 0; x < b.Width(); ++x) {
        const bool border = x < 2 || y < 2 || x >= b.Width() - 2 || y >= b.Height() - 2;
        const bool band = y >= 60 && y < 64 && x >= 15 && x < b.Width() - 15;  // rule under the title
        b.Pixel(x, y) = border ? 0xFFB4B4B4u : (band ? 0xFFE0C8C8u : 0xFFF6F6F6u);
      }
    return b;
  }();
  return picture;
}

void DrawJpegErrorPicture(TBitmap32& bmp, const TJpegError& error) {
  bmp = JpegErrorPicture();
  DrawJpegErrorText(bmp, "Jpeg Err #" + std::to_string(error.Code), error.Msg);
}

// ---- Decoding ----

bool DecodeJpeg(TBitmap32& bmp, TStream& stream, int32_t orientation, int32_t scale) {
  JpegLastKind = 0;
  if (!LoadJpegLibrary()) {
    JpegLastError = {-1000, "Not Jpeg File"};
    return Fail(bmp);
  }
  TJpegTInfo info;
  // A failed header scan is not final: if the stream still looks like a JPEG, the decode goes on
  // with the default info.
  if (!ReadJpegInfoFromStream(stream, info, 0) && !IsJpegStream(stream)) {
    JpegLastError = {-1000, "Not Jpeg File"};
    return Fail(bmp);
  }
  // Automatic orientation also overrules the caller's scale for long sides from 7001: 12000 pixels
  // decode at 1/2 to 6000, and 16000 at 1/4 to 4000. Up to 7000 the given scale stays.
  if (orientation == jtoAuto) {
    const int32_t m = std::max(info.Width, info.Height);
    if (m >= 7001 && m <= 14000) scale = 1;
    else if (m >= 14001 && m <= 21000) scale = 2;
    else if (m >= 21001 && m <= 99999) scale = 3;
    orientation = info.OrientFound ? info.Orientation : 1;
  }
  // Must be cleared before RunDecode, which would take an old message for one of its own.
  JpegLastError = TJpegError{};
  TDecodeJob job{&stream, &bmp, orientation, scale, {}};
  TOutKind kind;
  try {
    // The header scan has moved the position, and the source starts reading wherever the stream
    // stands.
    stream.Seek(0, soBeginning);
    kind = RunDecode(job);
  } catch (const std::exception&) {
    kind = okFailed;
  }
  if (kind == okFailed) {
    if (!ErrorRecorded()) JpegLastError = {JERR_NO_IMAGE, "JPEG datastream contains no image"};
    return Fail(bmp);
  }
  if (kind == okGrey) {
    JpegLastKind = 1;
  } else if (kind == okCmyk) {
    // Pseudo pictures keep their four channels as stored; a CMYK conversion would destroy them.
    if (info.PseudoRGBA) {
      JpegLastKind = 3;
    } else {
      if (CmsReady()) CmsCmykToSrgb(bmp, info.ColorInfo.Code == jccCmykMicroSoft ? cmsIdxCmykMicroSoft : cmsIdxCmykSwop);
      else CmykToBgraNaive(bmp);
      JpegLastKind = 2;
    }
  } else {
    if (CmsReady()) {
      // An embedded profile is used only if the shared profile buffer has exactly the size found
      // in this header. The other colour spaces are mapped by their distance from jccAdobeRGB, so
      // the jcc and cmsIdx lists must keep the same order.
      const TJpegTColorInfo& ci = info.ColorInfo;
      if (ci.Code == jccSRGB && ci.IccSize != 0 && static_cast<size_t>(ci.IccSize) == JpegIccStream.size())
        CmsEmbeddedToSrgb(bmp, JpegIccStream.data(), JpegIccStream.size());
      else if (ci.Code >= jccAdobeRGB && ci.Code <= jccColorMatchRGB)
        CmsProfileToSrgb(bmp, ci.Code - jccAdobeRGB + cmsIdxAdobeRGB);
    }
    JpegLastKind = 2;
  }
  gPseudoSwitch = false;
  return true;
}

namespace {

// Fresh memory costs a page fault per page when first written: a few ms for
// a photo's bitmap. This faults a heap block in ahead and gives it back, and
// the allocator keeps it for the next blocks up to that size: the first block
// freed above the mmap threshold raises that threshold (and the trim
// threshold to twice it), so the second comes from the heap's top and stays
// there once freed.
void FaultInHeapBlock(size_t bytes) {
  void* mapped = std::malloc(bytes);
  if (!mapped) return;
  static_cast<volatile char*>(mapped)[0] = 0;
  std::free(mapped);
  auto* block = static_cast<volatile char*>(std::malloc(bytes));
  if (!block) return;
  // One write per 4096-byte page is enough to fault it in; 4 MB take 1,024 writes. The volatile
  // access keeps the compiler from dropping writes to memory that is freed right after.
  for (size_t i = 0; i < bytes; i += 4096) block[i] = 0;
  std::free(const_cast<char*>(block));
}

constexpr size_t kWarmHeapBytes = size_t(4) << 20;

}  // namespace

void WarmJpegDecoder() {
  if (!LoadJpegLibrary()) return;
  // The trial runs overwrite the shared results, so these are saved here and put back at the end;
  // a caller's last error and pending pseudo request survive.
  const TJpegError error = JpegLastError;
  const int32_t kind = JpegLastKind;
  const bool pseudo = gPseudoSwitch;
  // Left on, it would make the trial encode store four raw channels, and the decodes would then
  // exercise the CMYK path.
  gPseudoSwitch = false;
  // The heap first: the decodes below then run in memory already there.
  FaultInHeapBlock(kWarmHeapBytes);
  try {
    // Every reduction runs its own inverse DCT code.
    TBitmap32 small(64, 48, pf32bit);
    // The factors keep each channel within a byte: 63 x 4 = 252 and 47 x 5 = 235.
    for (int32_t y = 0; y < small.Height(); ++y)
      for (int32_t x = 0; x < small.Width(); ++x) small.Pixel(x, y) = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5);
    TMemoryStream stream;
    if (EncodeJpeg(small, stream, 90)) {
      TBitmap32 decoded;
      for (int32_t scale = 0; scale <= 3; ++scale) {
        stream.Seek(0, soBeginning);
        DecodeJpeg(decoded, stream, 1, scale);
      }
      // And once from a file, as photos come: an unnamed one in memory.
      const int fd = ::memfd_create("warm-jpeg", MFD_CLOEXEC);
      if (fd >= 0) {
        const auto size = static_cast<size_t>(stream.Size());
        // pwrite leaves the file offset alone, and opening the /proc path gives the loader a
        // handle of its own that starts at 0.
        if (::pwrite(fd, stream.Memory(), size, 0) == static_cast<ssize_t>(size))
          LoadJpegFile(decoded, "/proc/self/fd/" + std::to_string(fd), 1, 1);
        ::close(fd);
      }
    }
  } catch (const std::exception&) {
  }
  JpegLastError = error;
  JpegLastKind = kind;
  gPseudoSwitch = pseudo;
}

// A missing or unopenable file returns false with bmp and JpegLastError unchanged; the error
// picture appears only when the decode itself fails.
bool LoadJpegFile(TBitmap32& bmp, const std::string& fileName, int32_t orientation, int32_t scale) {
  if (!FileExists(fileName)) return false;
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    return DecodeJpeg(bmp, file, orientation, scale);
  } catch (const std::exception&) {
    return false;
  }
}

bool LoadJpegStreamScaled(TBitmap32& bmp, TStream& stream, int32_t size, int32_t orientation) {
  TJpegTInfo info;
  ReadJpegInfoFromStream(stream, info, 0);
  const int32_t m = std::max(info.Width, info.Height);
  if (size == m) return DecodeJpeg(bmp, stream, jtoAuto, 0);
  // Picks the strongest reduction whose long side is still at least size, so that resampling only
  // has to shrink. With m = 4000 and size = 900 the limits are 500, 1000 and 2000: scale 2 decodes
  // to 1000, which is resampled to 900. A size above m decodes in full and is enlarged.
  const int32_t d8 = m / 8, d4 = m / 4, d2 = m / 2;
  int32_t scale;
  if (size <= d8) scale = 3;
  else if (size <= d4) scale = 2;
  else if (size <= d2) scale = 1;
  else scale = 0;
  TBitmap32 t;
  // A failed decode leaves the error picture in t. It is resampled like a photo, so bmp shows the
  // error at the wanted size while the result is false.
  const bool ok = DecodeJpeg(t, stream, orientation, scale);
  MakeOpaque32(t);
  if (t.Empty() || size < 1) return false;
  int32_t w, h;
  // Uses the decoded bitmap rather than the header, because orientation may have swapped the
  // sides. A 1000 x 750 bitmap with size 900 becomes 900 x 675.
  if (t.Height() > t.Width()) {
    h = size;
    w = RoundHalfEven(double(size) * t.Width() / t.Height());
  } else {
    w = size;
    h = RoundHalfEven(double(t.Height()) / t.Width() * size);
  }
  TBitmap32 out;
  out.SetPixelFormat(pf32bit);
  // A very narrow picture could round to 0 pixels, so each side is kept at 1 or more.
  ResampleBilinear(t, std::max(w, 1), std::max(h, 1), out);
  bmp = std::move(out);
  return ok;
}

bool LoadJpegFileScaled(TBitmap32& bmp, const std::string& fileName, int32_t size, int32_t orientation) {
  if (!FileExists(fileName)) return false;
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    return LoadJpegStreamScaled(bmp, file, size, orientation);
  } catch (const std::exception&) {
    return false;
  }
}

bool LoadJpegStreamSquareThumb(TBitmap32& bmp, TStream& stream, int32_t size) {
  if (size < 1) return false;
  TJpegTInfo info;
  ReadJpegInfoFromStream(stream, info, 0);
  // The lower bound of 1 avoids a division by zero when the header gave no size.
  const int32_t lo = std::max(1, std::min(info.Width, info.Height)), hi = std::max(info.Width, info.Height);
  // Makes the shorter side fill the square: 4000 x 3000 with size 200 gives a longer side of 267,
  // so the scaled bitmap is 267 x 200.
  const int32_t longer = RoundHalfEven(double(size) * hi / lo);
  if (!LoadJpegStreamScaled(bmp, stream, longer, jtoAuto)) return false;
  TBitmap32 square(size, size);
  // Centres the bitmap; a negative offset crops. For 267 pixels in 200, ox is -34, so columns 34
  // to 233 are copied.
  const int32_t ox = RoundHalfEven((size - bmp.Width()) / 2.0), oy = RoundHalfEven((size - bmp.Height()) / 2.0);
  for (int32_t y = 0; y < size; ++y) {
    const int32_t sy = y - oy;
    // Rounding can leave the bitmap slightly short of the square; rows and columns it does not
    // cover keep the new bitmap's initial content.
    if (sy < 0 || sy >= bmp.Height()) continue;
    const int32_t x0 = std::max(0, ox), x1 = std::min(size, ox + bmp.Width());
    if (x1 > x0)
      std::memcpy(square.ScanLine(y) + size_t(x0) * 4, bmp.ScanLine(sy) + size_t(x0 - ox) * 4, size_t(x1 - x0) * 4);
  }
  bmp = std::move(square);
  return true;
}

bool LoadJpegFileSquareThumb(TBitmap32& bmp, const std::string& fileName, int32_t size, int32_t) {
  if (!FileExists(fileName)) return false;
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    return LoadJpegStreamSquareThumb(bmp, file, size);
  } catch (const std::exception&) {
    return false;
  }
}

// Returns 1 and replaces bmp only on success. The thumbnail is decoded into a bitmap of its own,
// so the error picture of a bad one does not reach the caller.
int32_t LoadJpegExifThumbStream(TStream& stream, TJpegTInfo& info, TBitmap32& bmp, int32_t orientation) {
  // The thumbnail lies inside the one APP1 segment of the EXIF block.
  constexpr int32_t kMaxThumbBytes = 65535;
  try {
    if (!ReadJpegInfoFromStream(stream, info, 0) || !info.ThumbFound || info.ThumbSize < 4 ||
        info.ThumbSize > kMaxThumbBytes)
      return 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(info.ThumbSize));
    stream.Seek(info.ThumbPos, soBeginning);
    if (!stream.TryReadBuffer(bytes.data(), info.ThumbSize)) return 0;
    TMemoryStream thumb(std::move(bytes));
    // Resolved here from the main picture's tag; passed on as automatic, it would be looked up in
    // the thumbnail's own header.
    if (orientation == jtoAuto) orientation = info.OrientFound ? info.Orientation : jtoNormal;
    TBitmap32 t;
    if (!DecodeJpeg(t, thumb, orientation, 0) || t.Empty()) return 0;
    bmp = std::move(t);
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

int32_t LoadJpegExifThumbFile(const std::string& fileName, TJpegTInfo& info, TBitmap32& bmp, int32_t orientation) {
  // Gives info defined values even if the file cannot be read.
  InitJpegInfo(info);
  int32_t result = 0;
  ReadPictureFile(fileName, [&](TStream& file) {
    result = LoadJpegExifThumbStream(file, info, bmp, orientation);
    return result == 1;
  });
  return result;
}

// ---- Encoding ----

void SetJpegPseudoRGBA() { gPseudoSwitch = true; }

bool EncodeJpeg(const TBitmap32& bmp, TStream& stream, int32_t quality) {
  // The request takes effect only for 32-bit bitmaps, yet it is used up by any call, including one
  // that fails, so it cannot leak into a later picture.
  const bool pseudo = gPseudoSwitch && bmp.PixelFormat() == pf32bit;
  gPseudoSwitch = false;
  if (bmp.Empty() || !LoadJpegLibrary()) return false;
  try {
    stream.Seek(0, soBeginning);
    JpegLastError = TJpegError{};
    if (!RunEncode(bmp, stream, quality, pseudo)) return false;
    // Cuts off what an earlier, longer content left behind: after 30,000 new bytes over 50,000 old
    // ones, the last 20,000 go. A failed encode skips this and can leave partial data in the
    // stream.
    stream.SetSize(stream.Position());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool SaveJpegFile(const TBitmap32* bmp, const std::string& fileName, int32_t quality) {
  if (!bmp) return false;
  return WriteFileSafely(fileName, [&](TStream& s) { return EncodeJpeg(*bmp, s, quality); });
}

bool ReencodeJpegScaled(TStream& src, TStream& dst, int32_t size, int32_t orientation) {
  TBitmap32 bmp;
  if (!LoadJpegStreamScaled(bmp, src, size, orientation)) return false;
  return EncodeJpeg(bmp, dst, 98);
}

bool ReencodeJpegFileScaled(const std::string& fileName, TStream& dst, int32_t size, int32_t orientation) {
  if (!FileExists(fileName)) return false;
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    return ReencodeJpegScaled(file, dst, size, orientation);
  } catch (const std::exception&) {
    return false;
  }
}

// ---- Lossless turns ----

namespace {

// The eight lossless operations as 2 x 2 matrices on centred pixel
// coordinates (y down), in TJXOP order.
struct TTurnMatrix {
  // A point moves to x' = A x + B y and y' = C x + D y. For ROT90 that is x' = -y, y' = x: with y
  // down, the top edge becomes the right edge.
  int A, B, C, D;
  bool operator==(const TTurnMatrix&) const = default;
};
// Indexed directly by TJXOP values, so the rows must keep that order.
constexpr TTurnMatrix TurnOps[8] = {
    {1, 0, 0, 1},    // TJXOP_NONE
    {-1, 0, 0, 1},   // TJXOP_HFLIP
    {1, 0, 0, -1},   // TJXOP_VFLIP
    {0, 1, 1, 0},    // TJXOP_TRANSPOSE
    {0, -1, -1, 0},  // TJXOP_TRANSVERSE
    {0, -1, 1, 0},   // TJXOP_ROT90
    {-1, 0, 0, -1},  // TJXOP_ROT180
    {0, 1, -1, 0},   // TJXOP_ROT270
};

// The operation that shows a picture stored with EXIF orientation o upright.
int UprightOp(int32_t o) {
  // Index 0 is a filler, as EXIF orientations run from 1 to 8; 6, for example, needs ROT90.
  static constexpr int ops[9] = {TJXOP_NONE, TJXOP_NONE,       TJXOP_HFLIP, TJXOP_ROT180, TJXOP_VFLIP,
                                 TJXOP_TRANSPOSE, TJXOP_ROT90, TJXOP_TRANSVERSE, TJXOP_ROT270};
  return o >= 1 && o <= 8 ? ops[o] : TJXOP_NONE;
}

// second after first, as one operation.
int ComposeOps(int first, int second) {
  const TTurnMatrix& f = TurnOps[first];
  const TTurnMatrix& s = TurnOps[second];
  // The matrix product with second on the left. ROT90 after ROT90 gives {-1, 0, 0, -1}, which is
  // found as ROT180. Products of these eight are again among the eight, so the search succeeds for
  // valid operations.
  const TTurnMatrix m{s.A * f.A + s.B * f.C, s.A * f.B + s.B * f.D, s.C * f.A + s.D * f.C, s.C * f.B + s.D * f.D};
  for (int i = 0; i < 8; ++i)
    if (TurnOps[i] == m) return i;
  return second;
}

// Reads through a separate view, so the position of src does not move. Without a tag the answer is
// 1, upright.
int32_t StoredOrientation(TMemoryStream& src) {
  TBytesViewStream view(src.Memory(), static_cast<size_t>(src.Size()));
  TJpegTInfo info;
  if (!ReadJpegInfoFromStream(view, info, 1) || !info.OrientFound) return 1;
  return info.Orientation;
}

}  // namespace

bool TranscodeJpeg(TMemoryStream& src, TStream& dst, int32_t mode) {
  // Indexed by mode, as is kTurns in the fallback below; both must change together.
  static constexpr int kOps[3] = {TJXOP_ROT270, TJXOP_ROT90, TJXOP_ROT180};
  const bool shown = (mode & JpegTurnAsShown) != 0;
  if (shown) mode &= ~JpegTurnAsShown;
  if (mode < 0 || mode > 2 || src.Size() < 4 || !LoadJpegLibrary()) return false;
  const int32_t stored = shown ? StoredOrientation(src) : 1;
  tjhandle h = tjInitTransform();
  if (!h) return false;
  tjtransform xf;
  std::memset(&xf, 0, sizeof xf);
  // With JpegTurnAsShown the turn applies to the picture as a viewer sees it: orientation 6 and
  // mode 1 combine ROT90 with ROT90 into a single ROT180. Otherwise the stored pixels are turned
  // and the tag is ignored.
  xf.op = shown ? ComposeOps(UprightOp(stored), kOps[mode]) : kOps[mode];
  // Makes the transform fail if partial edge blocks could not be moved exactly; an empty result
  // then leads to the fallback.
  xf.options = TJXOPT_PERFECT;
  // Null lets the library allocate the output, which must go back through tjFree; the bytes are
  // copied into result before that.
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  const int rc = tjTransform(h, src.Memory(), static_cast<unsigned long>(src.Size()), 1, &out, &outSize, &xf, 0);
  std::vector<uint8_t> result;
  if (rc == 0 && out) result.assign(out, out + outSize);
  if (out) tjFree(out);
  tjDestroy(h);

  if (result.empty()) {
    // Edge blocks that cannot be turned in place: decode, turn, encode.
    TBitmap32 bmp;
    src.Seek(0, soBeginning);
    // Decoding with the stored orientation makes the picture upright first, so only the requested
    // turn is left to do.
    if (!DecodeJpeg(bmp, src, shown ? stored : jtoNormal, 0)) return false;
    static constexpr uint8_t kTurns[3] = {3, 1, 2};
    RotateBitmap(&bmp, kTurns[mode]);
    TMemoryStream encoded;
    if (!EncodeJpeg(bmp, encoded, 98)) return false;
    const std::string meta = MetadataSegments(src.Bytes());
    const std::vector<uint8_t>& e = encoded.Bytes();
    // Behind SOI and the encoder's JFIF segment.
    size_t at = 2;
    // The encoder's first segment runs to 4 plus its length: with length 16 that is 20. The
    // source's metadata goes in there, keeping JFIF directly behind SOI.
    if (e.size() > 6 && e[2] == 0xFF && e[3] == 0xE0) at = 4 + (size_t(e[4]) << 8 | e[5]);
    result.assign(e.begin(), e.begin() + static_cast<ptrdiff_t>(at));
    result.insert(result.end(), meta.begin(), meta.end());
    result.insert(result.end(), e.begin() + static_cast<ptrdiff_t>(at), e.end());
  }
  // Needed on both paths, since each carries the source's EXIF data into the result.
  ResetOrientation(result);
  try {
    return dst.Write(result.data(), static_cast<int64_t>(result.size())) == static_cast<int64_t>(result.size());
  } catch (const std::exception&) {
    return false;
  }
}

// The source is fully in memory before anything is written, so both names may denote the same
// file.
bool TranscodeJpegFile(const std::string& srcName, const std::string& dstName, int32_t mode) {
  TMemoryStream src;
  try {
    src.LoadFromFile(srcName);
  } catch (const EStreamError&) {
    return false;
  }
  return WriteFileSafely(dstName, [&](TStream& s) { return TranscodeJpeg(src, s, mode); });
}

bool MakeReducedJpegCopy(const std::string& srcName, std::string& dstName, int32_t maxSide, int32_t maxBytes) {
  TJpegTInfo info;
  if (!ReadJpegInfo(srcName, info, 0)) return false;
  std::error_code ec;
  // Pictures in these colour spaces get a re-encoded copy whatever their size, and the limits
  // below are not consulted.
  if (info.ColorInfo.Code >= jccAdobeRGB && info.ColorInfo.Code <= jccCmykMicroSoft) {
    TBitmap32 bmp;
    return LoadJpegFile(bmp, srcName, jtoAuto, 0) && SaveJpegFile(&bmp, dstName, 98);
  }
  const bool large = std::max(info.Width, info.Height) > maxSide || info.FileSize > maxBytes;
  const bool camera = !info.Model.empty() || info.DateFound;
  // False here also means that no copy was needed, not only that something failed.
  if (!large || !camera) return false;
  const std::filesystem::path folder = std::filesystem::path(dstName).parent_path();
  // A failure is not examined here; without the folder the write below fails and returns false.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  return WriteFileSafely(dstName, [&](TStream& s) { return ReencodeJpegFileScaled(srcName, s, 3000, jtoAuto); });
}
