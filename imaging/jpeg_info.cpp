/*
 * Learns a JPEG's properties by stepping from marker segment to marker segment, without decoding
 * pixels. WalkMarkers gathers the EXIF block, profile name, ICC chunks and comment until it meets
 * an acceptable frame header. Only then does it join the profile and run ParseExif, which reads
 * the buffered TIFF directories. ReadJpegInfoFromStream adds a second, nested walk for the
 * embedded thumbnail. The profile goes to the per-thread JpegIccStream, while the library flags
 * and the clock are shared by all threads.
 */
#include "imaging/jpeg_info.h"

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>

#include "imaging/color_management.h"
#include "imaging/picture_limits.h"

// Entries stand in enum order, so an ordinal indexes its own row; ordinals 1 to 8 equal the EXIF
// orientation values.
const TOrientTbl OrientTbl[9] = {
    {jtoAuto, "Auto"}, {jtoNormal, "Normal"}, {jtoMirror, "Mirror"}, {jtoR180, "R180"}, {jtoR180m, "R180m"},
    {jtoL90m, "L90m"}, {jtoR90, "R90"},       {jtoR90m, "R90m"},     {jtoL90, "L90"},
};

thread_local TJpegError JpegLastError;
thread_local int32_t JpegLastKind = 0;
thread_local std::vector<uint8_t> JpegIccStream;
bool JpegColorManage = true;

namespace {

// ---- Message table of the linked build, by symbolic name ----

struct TMsgName {
  int32_t Code;
  const char* Name;
};
// jerror.h expands its message list through JMESSAGE when included again, so this table takes its
// codes and names from the same header the code is compiled with.
#define JMESSAGE(code, string) {code, #code},
const TMsgName kMsgNames[] = {
#include <jerror.h>
};

// ---- Library state ----

struct TLibState {
  bool Loaded = false;
  bool Unavailable = false;
  std::string Folder;
};
TLibState& Lib() {
  static TLibState s;
  return s;
}

TDateTime SystemNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return JpegEncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}
TJpegClock gClock = SystemNow;

// Counts years from March, so the leap day falls at the end of a year and January and February
// belong to the year before. For 1970-01-01: era 4, yoe 369, doy 306 and doe 135080, giving 584388
// + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;  // days since 1970-01-01
}
constexpr int64_t kDelphiEpochOffset = 25569;  // 1970-01-01 - 1899-12-30

bool IsLeap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be 1 to 12, since it indexes the table unchecked.
int32_t DaysInMonth(int32_t y, int32_t m) {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// ---- Stream access ----

// Reads up to count bytes at pos; returns the number read.
int64_t ReadAt(TStream& s, int64_t pos, void* buf, int64_t count) {
  // Nothing is read for a negative position or an empty request. Otherwise the stream position
  // moves, and callers that need the old one must restore it.
  if (pos < 0 || count <= 0) return 0;
  s.Seek(pos, soBeginning);
  int64_t done = 0;
  auto* out = static_cast<uint8_t*>(buf);
  // One Read may deliver less than asked, so the loop continues until the count is reached or
  // nothing more comes. Callers recognise a truncated stream by the short result.
  while (done < count) {
    const int64_t n = s.Read(out + done, count - done);
    if (n <= 0) break;
    done += n;
  }
  return done;
}

uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// ---- TIFF directory access over the EXIF block ----

class TTiffBlock {
 public:
  // Keeps a reference to the data, not a copy, so the vector must outlive the block and keep its
  // size.
  TTiffBlock(const std::vector<uint8_t>& data, bool littleEndian) : FData(data), FLittle(littleEndian) {}
  size_t Size() const { return FData.size(); }
  // The subtraction form cannot overflow, whatever offset the file holds. With 100 bytes, offset
  // 96 and length 8 fail because 8 exceeds the 4 that remain.
  bool Has(uint64_t off, uint64_t len) const { return off <= FData.size() && len <= FData.size() - off; }
  // On failure v stays untouched, so callers that start it at zero get zero for a value outside
  // the block.
  bool U16(uint64_t off, uint32_t& v) const {
    if (!Has(off, 2)) return false;
    const uint8_t* p = FData.data() + off;
    v = FLittle ? (p[0] | p[1] << 8) : (p[0] << 8 | p[1]);
    return true;
  }
  bool U32(uint64_t off, uint32_t& v) const {
    if (!Has(off, 4)) return false;
    const uint8_t* p = FData.data() + off;
    v = FLittle ? (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24)
                : (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
    return true;
  }
  // Makes no range check; call Has for the bytes needed first.
  const uint8_t* At(uint64_t off) const { return FData.data() + off; }
  bool Little() const { return FLittle; }

 private:
  const std::vector<uint8_t>& FData;
  bool FLittle;
};

struct TIfdEntry {
  uint32_t Tag = 0, Type = 0, Count = 0;
  uint64_t EntryOff = 0;  // offset of the 12-byte entry
  uint64_t ValueOff = 0;  // where the value lies (inside the entry when it fits)
};

// An unknown type has size 0, which makes ReadIfd treat its value as lying inside the entry.
uint32_t TypeSize(uint32_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

// Reads up to maxEntries entries of the directory at off. Returns the real
// entry count in *count (0 when the directory is not inside the block).
std::vector<TIfdEntry> ReadIfd(const TTiffBlock& t, uint32_t off, uint32_t maxEntries, uint32_t* count) {
  std::vector<TIfdEntry> out;
  uint32_t n = 0;
  if (count) *count = 0;
  if (!t.U16(off, n)) return out;
  if (count) *count = n;
  const uint32_t take = std::min(n, maxEntries);
  for (uint32_t i = 0; i < take; ++i) {
    // A directory is a two-byte count followed by 12-byte entries; with the directory at 8, the
    // third entry starts at 8 + 2 + 24 = 34.
    const uint64_t e = uint64_t(off) + 2 + 12ull * i;
    if (!t.Has(e, 12)) break;
    TIfdEntry en;
    t.U16(e, en.Tag);
    t.U16(e + 2, en.Type);
    t.U32(e + 4, en.Count);
    en.EntryOff = e;
    // Multiplied in 64 bits, because the count comes from the file and could wrap a 32-bit product
    // to a small number.
    const uint64_t bytes = uint64_t(TypeSize(en.Type)) * en.Count;
    if (bytes <= 4) {
      en.ValueOff = e + 8;
    } else {
      uint32_t v = 0;
      t.U32(e + 8, v);
      // This offset counts from the TIFF header and is not checked here; the readers of the value
      // test it against the block.
      en.ValueOff = v;
    }
    out.push_back(en);
  }
  return out;
}

uint32_t IntValue(const TTiffBlock& t, const TIfdEntry& e) {
  uint32_t v = 0;
  // A 16-bit value fills only the first half of the 4-byte field. In a big-endian file the bytes
  // 00 06 00 00 mean 6, but read as 32 bits they would give 393216.
  if (e.Type == 3 || e.Type == 8) t.U16(e.ValueOff, v);
  else t.U32(e.ValueOff, v);
  return v;
}

bool Rational(const TTiffBlock& t, uint64_t off, uint32_t& num, uint32_t& den) {
  return t.U32(off, num) && t.U32(off + 4, den);
}

std::string AsciiValue(const TTiffBlock& t, const TIfdEntry& e, size_t maxRead, size_t cut) {
  // The count is limited before the range test, so an overlong text still yields its beginning.
  // The text ends at the first zero byte or at the limit, whether or not a terminator exists.
  const uint64_t want = std::min<uint64_t>(e.Count, maxRead);
  if (!t.Has(e.ValueOff, want)) return {};
  const char* p = reinterpret_cast<const char*>(t.At(e.ValueOff));
  size_t len = 0;
  while (len < want && p[len] != 0) ++len;
  return std::string(p, std::min(len, cut));
}

// "YYYY:MM:DD HH:MM:SS" plus its terminating zero.
bool ParseExifDate(const TTiffBlock& t, const TIfdEntry& e, TDateTime& out) {
  if (e.Type != 2 || e.Count != 20 || !t.Has(e.ValueOff, 20)) return false;
  const char* p = reinterpret_cast<const char*>(t.At(e.ValueOff));
  for (int i = 0; i < 19; ++i) {
    const bool sep = i == 4 || i == 7 || i == 13 || i == 16;
    if (sep) {
      if (p[i] != ':') return false;
    } else if (i == 10) {
      if (p[i] != ' ') return false;
    } else if (p[i] < '0' || p[i] > '9') {
      return false;
    }
  }
  auto num = [p](int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (p[at + i] - '0');
    return v;
  };
  const int y = num(0, 4), mo = num(5, 2), d = num(8, 2);
  // Times out of range wrap without moving the date: 24:00:00 becomes 00:00:00 of the same day.
  const int h = num(11, 2) % 24, mi = num(14, 2) % 60, s = num(17, 2) % 60;
  // Blank dates made of zeros fail on the year. The month is tested before DaysInMonth uses it as
  // an index.
  if (y < 1980 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo)) return false;
  out = JpegEncodeDateTime(y, mo, d, h, mi, s);
  return true;
}

std::string Cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

void ReadGps(const TTiffBlock& t, uint32_t off, TJpegGps& gps) {
  // The coordinates stay unsigned here; the hemisphere is kept apart as the reference letter in
  // LatRef and LonRef.
  for (const TIfdEntry& e : ReadIfd(t, off, 31, nullptr)) {
    switch (e.Tag) {
      case 1:
      case 3:
        if (t.Has(e.ValueOff, 1)) (e.Tag == 1 ? gps.LatRef : gps.LonRef) = static_cast<char>(*t.At(e.ValueOff));
        break;
      case 2:
      case 4: {
        double parts[3];
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
          uint32_t n = 0, d = 0;
          ok = Rational(t, e.ValueOff + 8ull * i, n, d);
          // Degrees, minutes and seconds are three consecutive 8-byte fractions: 48/1, 30/1 and
          // 36/1 give 48 + 0.5 + 0.01 = 48.51. A zero denominator counts as 1, so an empty 0/0
          // part adds nothing.
          parts[i] = double(n) / double(d == 0 ? 1 : d);
        }
        if (ok) (e.Tag == 2 ? gps.Latitude : gps.Longitude) =
                    static_cast<float>(parts[0] + parts[1] / 60.0 + parts[2] / 3600.0);
        break;
      }
      default:
        break;
    }
  }
}

// Data begins at the TIFF header, so directory offsets index it directly; TiffPos converts them
// back to stream positions.
struct TExifBlock {
  bool Found = false;
  int64_t TiffPos = 0;  // stream offset of the TIFF header
  std::vector<uint8_t> Data;
};

void ParseExif(TStream& stream, const TExifBlock& exif, TJpegTInfo& info, bool frameGaveSize) {
  const std::vector<uint8_t>& d = exif.Data;
  // The TIFF header takes 8 bytes: byte order, the number 42 and the offset of the first
  // directory. A block that fails these tests leaves info as it was.
  if (d.size() < 8) return;
  bool little;
  if (d[0] == 'I' && d[1] == 'I') little = true;
  else if (d[0] == 'M' && d[1] == 'M') little = false;
  else return;
  const TTiffBlock t(d, little);
  uint32_t magic = 0, ifd0 = 0;
  t.U16(2, magic);
  t.U32(4, ifd0);
  if (magic != 42) return;

  uint32_t ifd0Count = 0;
  uint32_t exifIfd = 0, width = 0, height = 0;
  bool haveExifIfd = false;
  bool date306 = false, date36867 = false, date36868 = false;
  TDateTime d306 = 0, d36867 = 0, d36868 = 0;
  for (const TIfdEntry& e : ReadIfd(t, ifd0, 100, &ifd0Count)) {
    switch (e.Tag) {
      case 256: width = IntValue(t, e); break;
      case 257: height = IntValue(t, e); break;
      case 271: info.Make = AsciiValue(t, e, 100, 80); break;
      case 272: info.Model = AsciiValue(t, e, 100, 80); break;
      case 305: info.Software = AsciiValue(t, e, 100, 80); break;
      case 274: {
        uint32_t v = 0;
        if (!t.U16(e.ValueOff, v)) break;
        info.Orientation = v >= 2 && v <= 8 ? static_cast<int32_t>(v) : 1;
        info.OrientFound = true;
        // Points at the low-order byte of the value, the one that holds 1 to 8. With the TIFF
        // header at 12 and the entry at 10, that is 30 in a little-endian file and 31 in a
        // big-endian one.
        const int64_t pos = exif.TiffPos + static_cast<int64_t>(e.EntryOff) + 8 + (little ? 0 : 1);
        info.OrientPos = static_cast<int32_t>(std::min<int64_t>(pos, INT32_MAX));
        break;
      }
      case 282: {
        uint32_t n = 0, den = 0;
        if (Rational(t, e.ValueOff, n, den) && n != 0 && den != 0) {
          char buf[64];
          std::snprintf(buf, sizeof buf, "%4.1f", double(n) / double(den));
          info.Resolution = Cut(buf, 20);
        }
        break;
      }
      // The three possible dates are collected separately, since the choice between them must not
      // depend on the order of tags.
      case 306: date306 = ParseExifDate(t, e, d306); break;
      case 34665: exifIfd = IntValue(t, e); haveExifIfd = true; break;
      case 34853: ReadGps(t, IntValue(t, e), info.Gps); break;
      default: break;
    }
  }
  if (!frameGaveSize && width > 0 && height > 0 && width <= 65535 && height <= 65535) {
    info.Width = static_cast<int32_t>(width);
    info.Height = static_cast<int32_t>(height);
  }

  if (haveExifIfd) {
    for (const TIfdEntry& e : ReadIfd(t, exifIfd, 100, nullptr)) {
      switch (e.Tag) {
        case 33437: {
          uint32_t n = 0, den = 0;
          if (Rational(t, e.ValueOff, n, den) && den != 0) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.2f", double(n) / double(den));
            std::string s = buf;
            // Drops one trailing zero only: 2.80 becomes f/2.8, and 4.00 becomes f/4.0.
            if (!s.empty() && s.back() == '0') s.pop_back();
            info.FNumber = Cut("f/" + s, 16);
          }
          break;
        }
        case 36867: date36867 = ParseExifDate(t, e, d36867); break;
        case 36868: date36868 = ParseExifDate(t, e, d36868); break;
        case 37377: {
          uint32_t n = 0, den = 0;
          if (Rational(t, e.ValueOff, n, den) && den != 0) {
            const double x = double(n) / double(den);
            // The tag stores the exposure as a base-2 logarithm: 697/100 gives 2^6.97, about
            // 125.4, shown as 1/125s. The bound keeps the power finite and its digits, at most
            // 302, within the buffer.
            if (x < 1000) {
              char buf[400];
              std::snprintf(buf, sizeof buf, "1/%.0fs", std::nearbyint(std::pow(2.0, x)));
              info.Exposure = Cut(buf, 16);
            }
          }
          break;
        }
        default: break;
      }
    }
  }
  // Tag 36867 wins over 306, and 306 over 36868. With none of them Date keeps its earlier value,
  // so DateFound must be consulted.
  if (date36867) info.Date = d36867;
  else if (date306) info.Date = d306;
  else if (date36868) info.Date = d36868;
  info.DateFound = date36867 || date306 || date36868;

  // Thumbnail directory: the offset behind the first directory's entries.
  uint32_t ifd1 = 0;
  // Uses the stored entry count rather than the number of entries read, which stops at 100. A
  // directory at 8 with 10 entries has this link at 8 + 2 + 120 = 130.
  if (ifd0Count > 0 && t.U32(uint64_t(ifd0) + 2 + 12ull * ifd0Count, ifd1) && ifd1 != 0) {
    uint32_t compression = 0, off = 0, len = 0;
    for (const TIfdEntry& e : ReadIfd(t, ifd1, 100, nullptr)) {
      if (e.Tag == 259) compression = IntValue(t, e);
      else if (e.Tag == 513) off = IntValue(t, e);
      else if (e.Tag == 514) len = IntValue(t, e);
    }
    // Compression 6 marks a JPEG thumbnail; its offset counts from the TIFF header.
    if (compression == 6 && off != 0 && len != 0) {
      const int64_t pos = exif.TiffPos + off;
      const int64_t size = stream.Size();
      uint8_t head[4];
      // The sums are 64-bit, and the whole thumbnail must lie inside the stream and below the
      // 32-bit limit before its position is narrowed. The first bytes must then look like a JPEG
      // start.
      if (pos + int64_t(len) <= size && pos + int64_t(len) <= INT32_MAX && len >= 4 &&
          ReadAt(stream, pos, head, 4) == 4 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF &&
          head[3] != 0xC4) {
        info.ThumbFound = true;
        info.ThumbPos = static_cast<int32_t>(pos);
        info.ThumbSize = static_cast<int32_t>(len);
      }
    }
  }
}

int32_t RgbProfileCode(const std::string& name) {
  std::string up = name;
  // The cast to unsigned char is required, because toupper is undefined for negative char values
  // other than EOF.
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (up.find("COLORMATCH RGB") != std::string::npos) return jccColorMatchRGB;
  if (up.find("APPLE RGB") != std::string::npos) return jccAppleRGB;
  if (up.find("ADOBE RGB (1998)") != std::string::npos) return jccAdobeRGB;
  // An empty or unknown name counts as sRGB; the ICC profile's own bytes are not consulted.
  return jccSRGB;
}

int32_t CmykProfileCode(const std::string& name) {
  std::string up = name;
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return up.find("MICROSOFT") != std::string::npos ? jccCmykMicroSoft : jccCmyk;
}

std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Huffman baseline, extended and progressive, and their arithmetic-coded
// forms: the frames the decoder reads.
bool DecodableFrameMarker(uint8_t m) { return (m >= 0xC0 && m <= 0xC2) || m == 0xC9 || m == 0xCA; }

bool AcceptFrame(const uint8_t* f, TJpegTInfo& info) {
  // f: precision, height (2), width (2), component count.
  // Only what the decoder takes: 8-bit samples and a non-empty frame.
  const int32_t h = BE16(f + 1), w = BE16(f + 3), nc = f[5];
  // All tests come before the first assignment, so a refused header leaves info unchanged and the
  // walk can go on looking.
  if (f[0] != 8 || w == 0 || h == 0) return false;
  if ((nc != 1 && nc != 3 && nc != 4) || !JpegFrameAcceptable(w, h)) return false;
  info.Width = w;
  info.Height = h;
  info.ColorInfo.Components = nc;
  return true;
}

// The walk proper. takeIcc: the profile found replaces JpegIccStream (not
// for the nested read of a thumbnail).
bool WalkMarkers(TStream& s, int64_t start, TJpegTInfo& info, int32_t keepStoredSize, bool takeIcc) {
  uint8_t soi[2];
  if (ReadAt(s, start, soi, 2) != 2 || soi[0] != 0xFF || soi[1] != 0xD8) return false;
  const int64_t size = s.Size();

  TExifBlock exif;
  std::string profileName;
  // Keyed by sequence number, so iterating the map yields the chunks in joining order even when
  // the file holds them shuffled.
  std::map<int, std::vector<uint8_t>> iccChunks;
  int iccCount = 0;
  bool frame = false;

  int64_t pos = start + 2;
  while (pos < size) {
    uint8_t b[10];
    // Ten bytes cover the marker, the length and the six frame header bytes AcceptFrame needs, and
    // also the longest identifier compared below. A shorter rest or a missing FF ends the walk and
    // leads to the fallback search.
    if (ReadAt(s, pos, b, 10) != 10 || b[0] != 0xFF) break;
    const uint8_t m = b[1];
    if (m == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    const uint32_t len = BE16(b + 2);
    const int64_t dataPos = pos + 4;
    // The stored length includes its own two bytes, so a segment of length 16 carries 14 bytes of
    // data.
    const int64_t dataLen = len >= 2 ? len - 2 : 0;
    if (DecodableFrameMarker(m)) {
      if (AcceptFrame(b + 4, info)) {
        frame = true;
        break;
      }
    } else if (m == 0xC3 || (m >= 0xC5 && m <= 0xCF && m != 0xC8 && m != 0xCC)) {
      // C4, C8 and CC lie in the same range but are not frame headers, so they are stepped over
      // like other segments.
      return false;  // lossless and hierarchical frames
    } else if (m == 0xE1) {
      if (std::memcmp(b + 4, "Exif", 4) == 0) {
        // The first EXIF block wins. Its data starts after the six-byte identifier, "Exif" and two
        // zero bytes.
        if (!exif.Found && dataLen > 6) {
          exif.Found = true;
          exif.TiffPos = dataPos + 6;
          exif.Data.resize(static_cast<size_t>(dataLen - 6));
          // Shrinks the buffer to what was really read, so the range checks of TTiffBlock also
          // hold for a truncated file.
          exif.Data.resize(static_cast<size_t>(ReadAt(s, exif.TiffPos, exif.Data.data(), dataLen - 6)));
        }
      } else if (std::memcmp(b + 4, "http:/", 6) == 0) {
        // Only the first 8193 bytes of the packet are searched for the profile name.
        std::string xmp(static_cast<size_t>(std::min<int64_t>(dataLen, 8193)), '\0');
        xmp.resize(static_cast<size_t>(ReadAt(s, dataPos, xmp.data(), static_cast<int64_t>(xmp.size()))));
        const auto at = xmp.find("ICCProfile=\"");
        if (at != std::string::npos) {
          const size_t from = at + 12;
          const auto end = xmp.find('"', from);
          // The name ends at the closing quote, or at the end of the text read if there is none,
          // and never exceeds 101 characters before trimming.
          const size_t n = std::min<size_t>(end == std::string::npos ? xmp.size() - from : end - from, 101);
          profileName = Trim(xmp.substr(from, n));
        }
      }
    } else if (m == 0xE2) {
      if (std::memcmp(b + 4, "ICC_PR", 6) == 0 && dataLen > 14) {
        std::vector<uint8_t> chunk(static_cast<size_t>(dataLen));
        if (ReadAt(s, dataPos, chunk.data(), dataLen) == dataLen) {
          const int seq = chunk[12], count = chunk[13];
          if (iccCount == 0) iccCount = count;
          // A chunk whose total differs from the first one's is ignored, and of two with the same
          // number the first is kept.
          if (count == iccCount && !iccChunks.count(seq))
            iccChunks[seq].assign(chunk.begin() + 14, chunk.end());
        }
      }
    } else if (m == 0xFE) {
      char text[256] = {};
      // At most 255 bytes go into the zeroed 256-byte buffer, which leaves the terminator strstr
      // needs.
      ReadAt(s, dataPos, text, std::min<int64_t>(dataLen, 255));
      if (std::strstr(text, "ColorSpace:PseudoRGBA")) info.PseudoRGBA = true;
    }
    // Moves at least two bytes even for a zero length, so the loop cannot stand still.
    pos += 2 + static_cast<int64_t>(len);
  }

  if (!frame) {
    // Fallback: a 3-component frame header somewhere in the first 4 KB.
    uint8_t buf[4096];
    const int64_t n = ReadAt(s, start, buf, sizeof buf);
    for (int64_t i = 0; i + 10 <= n && !frame; ++i) {
      // The length 00 11 is 17: 8 fixed bytes plus 3 for each of three components. The loop bound
      // keeps the six bytes passed to AcceptFrame inside what was read.
      if (buf[i] == 0xFF && DecodableFrameMarker(buf[i + 1]) && buf[i + 2] == 0x00 && buf[i + 3] == 0x11)
        frame = AcceptFrame(buf + i + 4, info);
    }
    if (!frame) return false;
  }

  // A profile split over several APP2 chunks is joined in sequence order;
  // an incomplete set gives none.
  if (takeIcc) {
    // Cleared even if this picture has no profile, otherwise the previous picture's would remain
    // in use on this thread.
    JpegIccStream.clear();
    std::vector<uint8_t> icc;
    bool complete = iccCount > 0 && static_cast<int>(iccChunks.size()) == iccCount;
    if (iccCount == 1 && iccChunks.size() == 1) complete = true;
    // The number of chunks alone proves nothing: chunks 0, 1 and 2 of a set of three match the
    // count, yet number 3 is absent.
    for (int i = 1; complete && iccCount > 1 && i <= iccCount; ++i)
      if (!iccChunks.count(i)) complete = false;
    if (complete)
      for (auto& [seq, bytes] : iccChunks) icc.insert(icc.end(), bytes.begin(), bytes.end());
    if (icc.size() >= 4) {
      const uint32_t declared = uint32_t(icc[0]) << 24 | uint32_t(icc[1]) << 16 | uint32_t(icc[2]) << 8 | icc[3];
      // A profile states its own size in its first four bytes. Surplus bytes behind it are cut
      // off, and a profile claiming more than was collected is dropped.
      if (declared >= 4 && declared <= icc.size()) {
        icc.resize(declared);
        JpegIccStream = std::move(icc);
        info.ColorInfo.IccSize = static_cast<int32_t>(declared);
      }
    }
  }

  info.ColorInfo.Name = profileName;
  switch (info.ColorInfo.Components) {
    case 1: info.ColorInfo.Code = jccGrey; break;
    case 4: info.ColorInfo.Code = CmykProfileCode(profileName); break;
    default: info.ColorInfo.Code = RgbProfileCode(profileName); break;
  }

  if (exif.Found) ParseExif(s, exif, info, info.Width != 0 && info.Height != 0);

  // Orientations 5 to 8 include a quarter turn, so a stored 4000 x 3000 picture is reported as
  // 3000 x 4000 unless the caller asks for the stored size.
  if (keepStoredSize == 0 && info.OrientFound && info.Orientation >= 5 && info.Orientation <= 8)
    std::swap(info.Width, info.Height);
  return true;
}

}  // namespace

// A null clock restores the system clock.
void SetJpegInfoClock(TJpegClock clock) { gClock = clock ? clock : SystemNow; }

TDateTime JpegEncodeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                             int32_t second) {
  // Whole days form the integer part and the time of day the fraction: 1970-01-01 12:00 gives
  // 25569.5.
  const int64_t days = DaysFromCivil(year, month, day) + kDelphiEpochOffset;
  return static_cast<double>(days) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

std::string JpegFormatDateTime(TDateTime value) {
  // Rounded to whole seconds first, because a day fraction is seldom exact in binary and
  // truncation could show one second too few.
  const int64_t totalSeconds = std::llround(value * 86400.0);
  int64_t days = totalSeconds / 86400;
  int64_t secs = totalSeconds % 86400;
  // Division truncates towards zero, so negative values need a borrow: -0.25 is -21600 seconds,
  // which becomes day -1 and 64800 seconds, 18:00 on 1899-12-29.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  // Civil date from days since 1970-01-01.
  int64_t z = days - kDelphiEpochOffset + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // Months count from March as 0, so 10 and 11 are January and February, and the year below goes
  // up by one for them.
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(secs / 3600),
                static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
  return buf;
}

void InitJpegInfo(TJpegTInfo& info) {
  info = TJpegTInfo{};
  info.Width = JpegErrorPictureWidth * 3;
  info.Height = JpegErrorPictureHeight * 3;
  info.Date = gClock();
}

bool ReadJpegMarkers(TStream& stream, TJpegTInfo& info, int32_t keepStoredSize) {
  try {
    // Starts from the record as the caller passes it: fields the walk does not find keep their
    // values, and the file size and thumbnail dimensions are not filled.
    return WalkMarkers(stream, stream.Position(), info, keepStoredSize, true);
  } catch (const EStreamError&) {
    return false;
  }
}

bool ReadJpegInfoFromStream(TStream& stream, TJpegTInfo& info, int32_t keepStoredSize) {
  try {
    InitJpegInfo(info);
    info.FileSize = stream.Size();
    if (!WalkMarkers(stream, 0, info, keepStoredSize, true)) return false;
    if (info.ThumbFound) {
      // A separate record keeps the thumbnail's own header values out of info, and the last
      // argument protects the photo's ICC profile. If this walk fails, ThumbFound stays set with
      // both dimensions zero.
      TJpegTInfo thumb;
      InitJpegInfo(thumb);
      if (WalkMarkers(stream, info.ThumbPos, thumb, 1, false)) {
        info.ThumbWidth = thumb.Width;
        info.ThumbHeight = thumb.Height;
      }
    }
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

bool ReadJpegInfo(const std::string& fileName, TJpegTInfo& info, int32_t keepStoredSize) {
  // Done before opening, so a file that cannot be opened still leaves a record of defaults.
  InitJpegInfo(info);
  try {
    TBufferedFileStream file(fileName);
    return ReadJpegInfoFromStream(file, info, keepStoredSize);
  } catch (const EStreamError&) {
    return false;
  }
}

bool IsJpegStream(TStream& stream) {
  try {
    const int64_t keep = stream.Position();
    const int64_t size = stream.Size();
    uint8_t head[2] = {}, tail[2] = {};
    // The minimum of four bytes keeps the start and end markers from overlapping.
    const bool ok = size >= 4 && ReadAt(stream, 0, head, 2) == 2 && ReadAt(stream, size - 2, tail, 2) == 2 &&
                    head[0] == 0xFF && head[1] == 0xD8 && tail[0] == 0xFF && tail[1] == 0xD9;
    stream.Seek(keep, soBeginning);
    return ok;
  } catch (const EStreamError&) {
    return false;
  }
}

bool LoadJpegLibrary() {
  TLibState& s = Lib();
  if (s.Loaded) return true;
  if (s.Unavailable) return false;
  // Set before the set-up call, so later calls return at once until UnloadJpegLibrary clears it.
  s.Loaded = true;
  if (JpegColorManage) WriteCmsFilesLater(s.Folder);
  return true;
}

void UnloadJpegLibrary() {
  // The next load runs the colour set-up again. The folder and the unavailable flag persist, and
  // only the calling thread's last error is reset.
  Lib().Loaded = false;
  JpegLastError = TJpegError{};
}

void JpegSetUnavailableForTest(bool unavailable) {
  Lib().Unavailable = unavailable;
  // LoadJpegLibrary tests Loaded first, so without this an already loaded library would still
  // report success.
  if (unavailable) Lib().Loaded = false;
}

// The folder is read when the library loads, so set it beforehand; a change afterwards waits for
// the next load.
void SetJpegLibraryFolder(const std::string& folder) { Lib().Folder = folder; }

int32_t JpegMessageClass(int32_t code) {
  for (const TMsgName& m : kMsgNames) {
    if (m.Code != code) continue;
    if (std::strncmp(m.Name, "JERR_", 5) == 0) return jmcError;
    if (std::strncmp(m.Name, "JWRN_", 5) == 0) return jmcWarning;
    if (std::strncmp(m.Name, "JTRC_", 5) == 0) return jmcTrace;
    // A known code with none of the three prefixes, such as JMSG_NOMESSAGE, has no class.
    return jmcNone;
  }
  return jmcError;
}
