// The QFD file's shared pieces: the version table, the reader's message
// texts and boxes, the progress bar behind IQfdProgress, the inverted bytes
// of the header and the blocks, the BMP file images of the preview and the
// thumbnails, packing, and the trailer check.
#include "editor/qfd_format.h"

#include "controls/progress_osx.h"
#include "editor/doc_codecs.h"
#include "platform/message_box.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

namespace {

// Builds one table row at compile time. The array reference takes exactly four characters plus the
// closing zero, and only the four are copied, so Magic has no terminator and has to be compared by
// length.
constexpr TDocVersionRec Row(const char (&magic)[5], TDocVersion v, uint8_t current, const char* ver,
                             const char* tag, const char* date) {
  TDocVersionRec r{};
  for (int i = 0; i < 4; ++i) r.Magic[i] = magic[i];
  r.Version = v;
  r.Current = current;
  // Fills a length-prefixed string and cuts it at 10 characters. A date such as "2008.07.20" fills
  // all ten, leaving no room for a terminator, so Len alone marks the end.
  auto put = [](TShortStr<10>& s, const char* t) {
    int n = 0;
    while (t[n] && n < 10) {
      s.Data[n] = t[n];
      ++n;
    }
    s.Len = static_cast<uint8_t>(n);
  };
  put(r.VersionText, ver);
  put(r.Tag, tag);
  put(r.Date, date);
  return r;
}

}  // namespace

// Both lookups go through this table: readers find a row by Magic, the writer by Current. Exactly
// one row may have Current set, as GetWriterDocVersion would take the last of several. The first
// magic ends in a carriage return, while its Tag has a space there.
const TDocVersionRec DocVersions[QfdVersionCount] = {
    Row("QFD\r", dvVer_06, 0, "v0.6", "QFD ", "2008.07.20"),
    Row("QFDE", dvVer_08, 0, "v0.8", "QFDE", "2008.08.20"),
    Row("QFD1", dvVer_10, 0, "v1.0", "QFD1", "2008.10.27"),
    Row("QFD2", dvVer_12, 0, "v1.2", "QFD2", "2008.11.01"),
    Row("QFD3", dvVer_14, 0, "v1.4", "QFD3", "2008.11.08"),
    Row("QFD4", dvVer_16, 0, "v1.6", "QFD4", "2009.02.09"),
    Row("QFD5", dvVer_18, 0, "v1.8", "QFD5", "2009.03.27"),
    Row("QFD6", dvVer_20, 0, "v2.0", "QFD6", "2010.01.13"),
    Row("QFD7", dvVer_22, 0, "v2.2", "QFD7", "2010.09.30"),
    Row("QFD8", dvVer_24, 0, "v2.4", "QFD8", "2013.11.10"),
    Row("QFD9", dvVer_26, 0, "v2.6", "QFD9", "2014.02.01"),
    Row("QFDx", dvVer_30, 0, "v3.0", "QFDx", "2022.09.19"),
    Row("QFDa", dvVer_31, 1, "v3.1", "QFDa", "2022.10.25"),
};

const char* const QfdBanner = " Quillfen Document format (qfd) ";
// Starts with the words HasQfdTrailer searches for. The version number after them takes no part in
// that search and is independent of the table's version texts.
const char* const QfdEndBanner = "QFD Document Format Ver 2.2, 2010.10.03 End ";

// Compares all four bytes, case included ("QFDa" is not "QFDA"). The row is cleared first, so an
// unknown magic leaves it zeroed instead of holding an earlier result.
bool FindDocVersionMagic(const uint8_t magic[4], TDocVersionRec& row) {
  row = TDocVersionRec{};
  for (const auto& r : DocVersions) {
    if (std::memcmp(r.Magic, magic, 4) == 0) {
      row = r;
      return true;
    }
  }
  return false;
}

// Reads just the first four bytes, so the version can be told without loading the file. A file
// that cannot be opened or is shorter than four bytes gives False and a zeroed row, the same as an
// unknown magic.
bool FindDocVersion(const std::string& fileName, TDocVersionRec& row) {
  row = TDocVersionRec{};
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t magic[4];
  const ssize_t n = ::read(fd, magic, 4);
  ::close(fd);
  if (n != 4) return false;
  return FindDocVersionMagic(magic, row);
}

void GetWriterDocVersion(TDocVersionRec& row) {
  for (const auto& r : DocVersions)
    if (r.Current) row = r;
}

// Text 533 is the caption of the message boxes; 534 to 537 are message bodies. Any other number
// gives an empty string.
std::string QfdLangText(int32_t textNo) {
  switch (textNo) {
    case 533: return "오류";
    case 534:
      return "네트워크 오류가 발생하였거나, 잘못된 문서 형식입니다. \n\n재 시도후, 동일 증상이 발생하면, "
             "관리자에게 문의바랍니다.\n";
    case 535: return "문서보안규격에 문제가 발생하였습니다.";
    case 536: return "미리보기가 잘못 구성되어 있습니다.\n\n새버전을 설치하셔서, 다시 사용하셔야 됩니다.";
    case 537: return "페이지가 잘못된 사이즈로 저장되어 있습니다.\n\n새버전을 설치하셔서, 다시 사용하셔야 됩니다.";
  }
  return std::string();
}

void QfdMessage(const TQfdEnv& env, int32_t textNo) {
  const std::string text = QfdLangText(textNo);
  const std::string caption = QfdLangText(533);
  // A callback in env replaces the dialog entirely. It also receives the text number, so a caller
  // can tell messages apart without comparing the Korean text.
  if (env.Message) {
    env.Message(textNo, text, caption);
    return;
  }
  TDialogRequest request;
  request.Text = text;
  request.Caption = caption;
  request.Flags = MB_OK | MB_ICONERROR;
  RunDialog(request);
}

void QfdBox(const TQfdEnv& env, const std::string& text, const std::string& caption) {
  if (env.Message) {
    // Number 0 marks free text that has no entry in QfdLangText.
    env.Message(0, text, caption);
    return;
  }
  TDialogRequest request;
  request.Text = text;
  request.Caption = caption;
  request.Flags = MB_OK | MB_ICONERROR;
  RunDialog(request);
}

void TQfdProgressBar::BeginProgress(int32_t max) {
  FPosition = 0;
  TProgressOSX::BeginProgress(FBar, max, "");
}

void TQfdProgressBar::StepProgress() {
  // Counted before the time check, so steps that are not drawn still move the position on.
  ++FPosition;
  // The bar takes every step; it is drawn (and the event loop run) at most
  // 25 times a second, which on a real display costs more than a step.
  const auto now = std::chrono::steady_clock::now();
  // Without a bar there is nothing to set cheaply, so each step then takes the full path below.
  if (FBar && now - FShown < std::chrono::milliseconds(40)) {
    FBar->SetProgress(FPosition);
    return;
  }
  FShown = now;
  TProgressOSX::StepProgress(FBar, FPosition, "");
}

void TQfdProgressBar::EndProgress() { TProgressOSX::EndProgress(FBar); }

// ---- small pieces --------------------------------------------------------------

void InvertBytes(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(~p[i]);
}

// Bytes before QfdInvertFrom stay readable. Inverting is its own reverse, so the same call encodes
// and decodes; the header is changed in place, and a second call restores it.
void InvertQfdHeader(TQfdHeader& header) {
  InvertBytes(reinterpret_cast<uint8_t*>(&header) + QfdInvertFrom, sizeof(TQfdHeader) - QfdInvertFrom);
}

void InvertBlockHead(uint8_t* block, size_t length, int /*mode*/) {
  // A block shorter than the inverted head is left entirely as it is, never partly inverted.
  // Reader and writer must share this rule for short blocks to survive the round trip.
  if (length < static_cast<size_t>(QfdBlockHeadInvert)) return;
  InvertBytes(block, QfdBlockHeadInvert);
}

namespace {

void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// ---- BMP images -------------------------------------------------------------------

std::vector<uint8_t> BmpImageFromBitmap(const TBitmap32& src) {
  TBitmap32 bmp32;
  const TBitmap32* bmp = &src;
  if (src.PixelFormat() != pf32bit) {
    bmp32 = src;
    // 24-bit and grey pictures become opaque 32-bit ones.
    bmp32.SetPixelFormat(pf32bit);
    uint32_t* px = bmp32.Pixels32();
    // The top byte of each pixel is its alpha. A source that is already 32-bit skips this branch
    // and keeps its own alpha values.
    for (size_t i = 0, n = static_cast<size_t>(bmp32.Width()) * static_cast<size_t>(bmp32.Height()); i < n; ++i)
      px[i] |= 0xFF000000u;
    bmp = &bmp32;
  }
  const uint32_t w = static_cast<uint32_t>(std::max(0, bmp->Width()));
  const uint32_t h = static_cast<uint32_t>(std::max(0, bmp->Height()));
  const uint32_t pixels = w * h * 4;
  // 54 bytes are the 14-byte file header plus the 40-byte info header. A 2 x 3 picture has 24
  // pixel bytes and gives 78 in all. Rows of four-byte pixels need no padding.
  std::vector<uint8_t> out(54 + static_cast<size_t>(pixels), 0);
  out[0] = 'B';
  out[1] = 'M';
  PutLE32(&out[2], 54 + pixels);
  PutLE32(&out[10], 54);
  PutLE32(&out[14], 40);
  PutLE32(&out[18], w);
  PutLE32(&out[22], h);  // positive: bottom-up rows
  out[26] = 1;           // planes
  out[28] = 32;          // bits per pixel
  PutLE32(&out[34], pixels);
  if (pixels) std::memcpy(&out[54], bmp->Bits(), pixels);  // bottom row first, as stored
  return out;
}

// Accepts uncompressed 24-bit and 32-bit images up to 16384 pixels a side. The picture is built in
// a local bitmap and moved out at the end, so bmp is unchanged whenever the result is False.
bool BitmapFromBmpImage(const uint8_t* data, size_t size, TBitmap32& bmp) {
  if (size < 54 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t offBits = GetLE32(data + 10);
  const uint32_t infoSize = GetLE32(data + 14);
  const int32_t w = static_cast<int32_t>(GetLE32(data + 18));
  const int32_t hRaw = static_cast<int32_t>(GetLE32(data + 22));
  const uint16_t bpp = GetLE16(data + 28);
  const uint32_t compression = GetLE32(data + 30);
  if (infoSize < 40 || (bpp != 32 && bpp != 24) || compression != 0) return false;
  // A negative height means top-down rows. INT32_MIN is refused because it has no positive
  // counterpart and negating it below would overflow.
  if (w <= 0 || hRaw == 0 || hRaw == INT32_MIN || w > 16384) return false;
  const bool bottomUp = hRaw > 0;
  const int32_t h = bottomUp ? hRaw : -hRaw;
  if (h > 16384) return false;
  // 24-bit rows are padded to a multiple of four: a width of 5 gives 15 bytes, stored as 16.
  const size_t stride = bpp == 32 ? static_cast<size_t>(w) * 4 : (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  // The offset is compared with size before the subtraction, which would otherwise wrap around.
  // Dividing by the stride counts the whole rows present, so the last row needs its padding too.
  if (offBits < 14 + infoSize || offBits > size || (size - offBits) / stride < static_cast<size_t>(h)) return false;
  TBitmap32 out(w, h, pf32bit);
  for (int32_t row = 0; row < h; ++row) {
    const uint8_t* src = data + offBits + static_cast<size_t>(row) * stride;
    uint8_t* dst = out.ScanLine(bottomUp ? h - 1 - row : row);
    if (bpp == 32) {
      std::memcpy(dst, src, static_cast<size_t>(w) * 4);
    } else {
      for (int32_t x = 0; x < w; ++x) {
        dst[4 * x] = src[3 * x];
        dst[4 * x + 1] = src[3 * x + 1];
        dst[4 * x + 2] = src[3 * x + 2];
        dst[4 * x + 3] = 255;
      }
    }
  }
  bmp = std::move(out);
  return true;
}

// ---- packing ------------------------------------------------------------------------

std::vector<uint8_t> QfdPack(const uint8_t* data, size_t size, uint8_t compression) {
  switch (compression) {
    case qcRle: return RlePack(data, size);
    case qcLzh: return LzhPack(data, size);
    default: return std::vector<uint8_t>(data, data + size);
  }
}

// Capacity is the most the caller can take, not an exact size: a stored block may come back
// shorter, so callers needing a full record check the length themselves. Failures surface as
// EQfdFormatError.
std::vector<uint8_t> QfdUnpack(const uint8_t* data, size_t size, uint8_t compression, size_t capacity) {
  switch (compression) {
    case qcNone:
      if (size > capacity) throw EQfdFormatError("block longer than its record");
      return std::vector<uint8_t>(data, data + size);
    case qcRle: {
      std::vector<uint8_t> out;
      if (!RleUnpack(data, size, capacity, out)) throw EQfdFormatError("damaged run-length block");
      return out;
    }
    case qcLzh:
      // The codec's own exception types are translated here, so callers need to catch only one.
      // Capacity is clamped because the unpacker takes a signed 32-bit limit.
      try {
        return LzhUnpack(data, size, static_cast<int32_t>(std::min<size_t>(capacity, INT32_MAX)));
      } catch (const ELzrw1Exception& e) {
        throw EQfdFormatError(e.what());
      } catch (const ElzhException& e) {
        throw EQfdFormatError(e.what());
      }
  }
  throw EQfdFormatError("unknown compression");
}

// Looks anywhere in the last 1024 bytes, so the trailer text need not sit at a fixed offset. A
// stream of 1024 bytes or fewer gives False unread. The caller's position is put back after the
// read, so the check can be made midway through parsing.
bool HasQfdTrailer(TStream& s) {
  const int64_t pos = s.Position();
  const int64_t size = s.Size();
  if (size <= 1024) return false;
  std::string last(1024, '\0');
  s.SetPosition(size - 1024);
  s.ReadBuffer(last.data(), 1024);
  s.SetPosition(pos);
  return last.find("QFD Document Format Ver ") != std::string::npos;
}
