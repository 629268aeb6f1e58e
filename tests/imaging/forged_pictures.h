// Small picture files whose headers declare far more pixels than their data
// can hold (a few hundred bytes each), for the reader and thumbnail tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace forged {

inline std::string BE16(uint32_t v) { return {char(v >> 8), char(v)}; }
inline std::string BE32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
inline std::string LE16(uint32_t v) { return {char(v), char(v >> 8)}; }
inline std::string LE32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

inline uint32_t Crc32(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// A zlib stream of one stored block.
inline std::string StoredZlib(const std::string& data) {
  uint32_t a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  const uint16_t n = uint16_t(data.size());
  return std::string("\x78\x01\x01", 3) + LE16(n) + LE16(uint16_t(~n)) + data + BE32(b << 16 | a);
}

inline std::string Chunk(const std::string& type, const std::string& data) {
  return BE32(uint32_t(data.size())) + type + data + BE32(Crc32(type + data));
}

// A PNG of the given colour type (8 bits) with a valid header and CRCs and a
// few bytes of image data.
inline std::string Png(uint32_t w, uint32_t h, uint8_t colorType = 2) {
  const std::string ihdr = BE32(w) + BE32(h) + std::string{char(8), char(colorType), 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", StoredZlib(std::string(16, '\0'))) +
         Chunk("IEND", "");
}

// The frame header of a real JPEG (from a small encoded one) given new sides.
inline std::string PatchJpegSides(std::string jpeg, uint16_t w, uint16_t h) {
  const size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos) return jpeg;
  jpeg.replace(sof + 5, 4, BE16(h) + BE16(w));
  return jpeg;
}

// A GIF with a 2-colour table whose image descriptor declares w x h and
// whose data ends after one byte.
inline std::string Gif(uint16_t w, uint16_t h) {
  return "GIF89a" + LE16(w) + LE16(h) + std::string("\x80\x00\x00", 3) + std::string("\0\0\0\xFF\xFF\xFF", 6) + "," +
         LE16(0) + LE16(0) + LE16(w) + LE16(h) + std::string("\x00\x02\x01\x44\x00\x3B", 6);
}

// A little-endian grey TIFF with one strip of 16 bytes (compression 1 none or
// 8 deflate).
inline std::string Tiff(uint32_t w, uint32_t h, uint16_t compression) {
  struct TEntry { uint16_t tag, type; uint32_t value; };
  const std::vector<TEntry> entries = {{256, 4, w},   {257, 4, h},           {258, 3, 8}, {259, 3, compression},
                                       {262, 3, 1},   {273, 4, 0},           {277, 3, 1}, {278, 4, h},
                                       {279, 4, 16}};
  const uint32_t data = 8 + 2 + uint32_t(entries.size()) * 12 + 4;
  std::string ifd = LE16(uint16_t(entries.size()));
  for (const auto& e : entries) {
    const uint32_t v = e.tag == 273 ? data : e.value;
    ifd += LE16(e.tag) + LE16(e.type) + LE32(1) + (e.type == 3 ? LE16(uint16_t(v)) + LE16(0) : LE32(v));
  }
  const std::string strip = compression == 8 ? StoredZlib(std::string(5, '\0')) : std::string(16, '\0');
  return std::string("II*\0", 4) + LE32(8) + ifd + LE32(0) + strip.substr(0, 16) + std::string(16 - std::min<size_t>(16, strip.size()), '\0');
}

// A raw RGB PSD (compression 0) declaring w x h with 12 bytes of pixels.
inline std::string Psd(uint32_t w, uint32_t h) {
  return "8BPS" + BE16(1) + std::string(6, '\0') + BE16(3) + BE32(h) + BE32(w) + BE16(8) + BE16(3) + BE32(0) +
         BE32(0) + BE32(0) + BE16(0) + std::string(12, '\x40');
}

// WebP: a RIFF file of the given chunks, each payload padded to even length.
inline std::string RiffChunk(const std::string& fourcc, const std::string& payload) {
  return fourcc + LE32(uint32_t(payload.size())) + payload + std::string(payload.size() % 2, '\0');
}
inline std::string WebP(const std::string& chunks) {
  return "RIFF" + LE32(uint32_t(4 + chunks.size())) + "WEBP" + chunks;
}

// A lossy key frame declaring w x h whose first partition is 200 zero bytes
// (modes for a few hundred macroblocks), with one short token partition.
inline std::string Vp8Frame(uint16_t w, uint16_t h) {
  const uint32_t partition = 200, tag = 1u << 4 | partition << 5;  // key frame, shown
  return std::string{char(tag), char(tag >> 8), char(tag >> 16)} + "\x9d\x01\x2a" + LE16(w) + LE16(h) +
         std::string(partition, '\0') + std::string(8, '\0');
}
inline std::string WebPLossy(uint16_t w, uint16_t h) { return WebP(RiffChunk("VP8 ", Vp8Frame(w, h))); }

// The same frame in an extended file with an alpha chunk (raw, 16 bytes).
inline std::string WebPExtended(uint32_t w, uint32_t h) {
  const std::string vp8x = std::string("\x10\0\0\0", 4) + LE32(w - 1).substr(0, 3) + LE32(h - 1).substr(0, 3);
  return WebP(RiffChunk("VP8X", vp8x) + RiffChunk("ALPH", std::string(17, '\0')) +
              RiffChunk("VP8 ", Vp8Frame(uint16_t(w), uint16_t(h))));
}

// A lossless picture declaring w x h whose green code has two symbols (a bit
// a pixel) and whose pixel data ends after 32 bytes; with subImages, after
// predictor, colour transform and code images of a quarter of each side
// coded in no bits at all (libwebp decodes those whole first).
inline std::string WebPLossless(uint32_t w, uint32_t h, bool subImages = false) {
  std::string bits;  // least significant bit first
  uint32_t acc = 0;
  int n = 0;
  auto put = [&](uint32_t v, int count) {
    for (int i = 0; i < count; ++i, v >>= 1) {
      acc |= (v & 1) << n;
      if (++n == 8) bits += char(acc), acc = 0, n = 0;
    }
  };
  put(w - 1, 14), put(h - 1, 14), put(0, 4);  // no alpha, version 0
  auto oneSymbolCodes = [&] {                 // no colour cache, five codes of symbol 0
    put(0, 1);
    for (int i = 0; i < 5; ++i) put(1, 1), put(0, 1), put(0, 1), put(0, 1);
  };
  if (subImages) {
    put(1, 1), put(0, 2), put(0, 3), oneSymbolCodes();  // predictor transform, 4 x 4 blocks
    put(1, 1), put(1, 2), put(0, 3), oneSymbolCodes();  // colour transform, 4 x 4 blocks
    put(0, 1), put(0, 1);                               // no more transforms, no colour cache
    put(1, 1), put(0, 3), oneSymbolCodes();             // meta codes, 4 x 4 blocks
  } else {
    put(0, 1), put(0, 1), put(0, 1);  // no transform, colour cache or meta codes
  }
  put(1, 1), put(1, 1), put(1, 1), put(0, 8), put(1, 8);                   // green: simple code of symbols 0 and 1
  for (int i = 0; i < 4; ++i) put(1, 1), put(0, 1), put(0, 1), put(0, 1);  // red, blue, alpha, distance: one symbol
  for (int i = 0; i < 32 * 8; ++i) put(i & 1, 1);
  if (n) bits += char(acc);
  return WebP(RiffChunk("VP8L", "\x2F" + bits));
}

// HEIF: an ISO box and a full box (version, flags).
inline std::string Box(const std::string& type, const std::string& body) {
  return BE32(uint32_t(8 + body.size())) + type + body;
}
inline std::string FullBox(const std::string& type, uint8_t version, const std::string& body) {
  return Box(type, std::string{char(version), 0, 0, 0} + body);
}

// A HEIF whose primary image is a grid of w x h (in its ispe and grid data)
// made of one HEVC tile (64 x 64 unless given) of a few bytes that holds no
// parameter sets.
inline std::string HeifGrid(uint16_t w, uint16_t h, uint32_t tileSide = 64) {
  const std::string ftyp = Box("ftyp", "heic" + BE32(0) + "mif1heic");
  const std::string infe1 = FullBox("infe", 2, BE16(1) + BE16(0) + "grid" + std::string(1, '\0'));
  const std::string infe2 = FullBox("infe", 2, BE16(2) + BE16(0) + "hvc1" + std::string(1, '\0'));
  const std::string grid = std::string("\0\0\0\0", 4) + BE16(w) + BE16(h);  // one row, one column
  const std::string hvcc =
      Box("hvcC", std::string("\x01\x01\x60\0\0\0\x90\0\0\0\0\0\x5d\xf0\0\xfc\xfd\xf8\xf8\0\0\x0f\0", 23));
  const std::string ispe = FullBox("ispe", 0, BE32(w) + BE32(h));
  const std::string tileIspe = FullBox("ispe", 0, BE32(tileSide) + BE32(tileSide));
  const std::string ipma = FullBox("ipma", 0, BE32(2) + BE16(1) + "\x01\x82" + BE16(2) + "\x02\x81\x83");
  const std::string iprp = Box("iprp", Box("ipco", hvcc + ispe + tileIspe) + ipma);
  const std::string tile = BE32(8) + std::string("\x26\x01\xaf\x00\x00\x00\x00\x00", 8);
  // iloc: 4-byte offsets and lengths; the grid in idat, the tile in mdat.
  auto iloc = [&](uint32_t tileAt) {
    return FullBox("iloc", 1,
                   std::string("\x44\x00", 2) + BE16(2) + BE16(1) + BE16(1) + BE16(0) + BE16(1) + BE32(0) +
                       BE32(uint32_t(grid.size())) + BE16(2) + BE16(0) + BE16(0) + BE16(1) + BE32(tileAt) +
                       BE32(uint32_t(tile.size())));
  };
  auto meta = [&](uint32_t tileAt) {
    return FullBox("meta", 0,
                   FullBox("hdlr", 0, BE32(0) + "pict" + std::string(13, '\0')) + FullBox("pitm", 0, BE16(1)) +
                       FullBox("iinf", 0, BE16(2) + infe1 + infe2) + iloc(tileAt) + Box("idat", grid) +
                       FullBox("iref", 0, Box("dimg", BE16(1) + BE16(1) + BE16(2))) + iprp);
  };
  const uint32_t tileAt = uint32_t(ftyp.size() + meta(0).size() + 8);
  return ftyp + meta(tileAt) + Box("mdat", tile);
}

// HEVC NAL units: bits most significant first, exp-Golomb codes, and the
// emulation prevention bytes added when the unit is taken.
class TNalWriter {
 public:
  void Put(uint32_t v, int n) {
    while (n-- > 0) {
      FAcc = uint8_t(FAcc << 1 | (v >> n & 1));
      if (++FCount == 8) FBytes += char(FAcc), FAcc = 0, FCount = 0;
    }
  }
  void Ue(uint32_t v) {
    int len = 0;
    for (uint32_t t = v + 1; t > 1; t >>= 1) ++len;
    Put(0, len);
    Put(v + 1, len + 1);
  }
  // Main profile, level 4, as the parameter sets carry it (96 bits).
  void ProfileTierLevel() { Put(1, 8), Put(0x60000000, 32), Put(9, 4), Put(0, 32), Put(0, 12), Put(120, 8); }
  // The unit of the given type: the bits with their stop bit, then tail.
  std::string Take(uint8_t type, const std::string& tail = "") {
    Put(1, 1);
    while (FCount) Put(0, 1);
    const std::string rbsp = FBytes + tail;
    std::string out{char(type << 1), 1};
    int zeros = 0;
    for (char c : rbsp) {
      if (zeros >= 2 && uint8_t(c) <= 3) out += '\3', zeros = 0;
      out += c;
      zeros = c == 0 ? zeros + 1 : 0;
    }
    FBytes.clear();
    return out;
  }

 private:
  std::string FBytes;
  uint8_t FAcc = 0;
  int FCount = 0;
};

// The parameter sets (VPS, SPS, PPS) of an intra HEVC stream of w x h
// (4:2:0, 8 bits, 64 x 64 coding tree blocks) in an hvcC box.
inline std::string HvccBox(uint32_t w, uint32_t h) {
  TNalWriter b;
  b.Put(0, 4), b.Put(3, 2), b.Put(0, 6), b.Put(0, 3), b.Put(1, 1), b.Put(0xFFFF, 16), b.ProfileTierLevel();
  b.Put(1, 1), b.Ue(0), b.Ue(0), b.Ue(0), b.Put(0, 6), b.Ue(0), b.Put(0, 2);
  const std::string vps = b.Take(32);
  b.Put(0, 4), b.Put(0, 3), b.Put(1, 1), b.ProfileTierLevel();
  b.Ue(0), b.Ue(1), b.Ue(w), b.Ue(h), b.Put(0, 1), b.Ue(0), b.Ue(0), b.Ue(4);
  b.Put(1, 1), b.Ue(0), b.Ue(0), b.Ue(0);
  b.Ue(0), b.Ue(3), b.Ue(0), b.Ue(3), b.Ue(0), b.Ue(0);  // coding blocks 8..64, transforms 4..32
  b.Put(0, 4), b.Ue(0), b.Put(0, 5);                     // no scaling lists, AMP, SAO, PCM, references, VUI
  const std::string sps = b.Take(33);
  b.Ue(0), b.Ue(0), b.Put(0, 7), b.Ue(0), b.Ue(0), b.Ue(0), b.Put(0, 3), b.Ue(0), b.Ue(0);
  b.Put(0, 11), b.Ue(0), b.Put(0, 2);
  const std::string pps = b.Take(34);
  std::string arrays;
  for (const std::string* nal : {&vps, &sps, &pps})
    arrays += char(0x80 | (uint8_t((*nal)[0]) >> 1)) + BE16(1) + BE16(uint32_t(nal->size())) + *nal;
  return Box("hvcC",
             std::string("\x01\x01\x60\0\0\0\x90\0\0\0\0\0\x78\xf0\0\xfc\xfd\xf8\xf8\0\0\x0f\x03", 23) + arrays);
}

// A HEIF whose primary image is an HEVC picture of w x h in its parameter
// sets (and in its ispe unless given) whose one intra slice holds 16 bytes
// of coded data. Libde265 decodes such a stream to a whole picture.
inline std::string HeifHevc(uint32_t w, uint32_t h, uint32_t ispeSide = 0) {
  TNalWriter b;
  b.Put(1, 1), b.Put(0, 1), b.Ue(0), b.Ue(2), b.Ue(0);  // first slice, I, QP delta 0
  const std::string slice = b.Take(19, std::string(16, '\x5a'));
  const std::string data = BE32(uint32_t(slice.size())) + slice;
  const std::string ftyp = Box("ftyp", "heic" + BE32(0) + "mif1heic");
  const std::string iprp = Box(
      "iprp",
      Box("ipco", HvccBox(w, h) + FullBox("ispe", 0, ispeSide ? BE32(ispeSide) + BE32(ispeSide) : BE32(w) + BE32(h))) +
          FullBox("ipma", 0, BE32(1) + BE16(1) + "\x02\x81\x02"));
  auto meta = [&](uint32_t dataAt) {
    return FullBox(
        "meta", 0,
        FullBox("hdlr", 0, BE32(0) + "pict" + std::string(13, '\0')) + FullBox("pitm", 0, BE16(1)) +
            FullBox("iinf", 0, BE16(1) + FullBox("infe", 2, BE16(1) + BE16(0) + "hvc1" + std::string(1, '\0'))) +
            FullBox("iloc", 1,
                    std::string("\x44\x00", 2) + BE16(1) + BE16(1) + BE16(0) + BE16(0) + BE16(1) + BE32(dataAt) +
                        BE32(uint32_t(data.size()))) +
            iprp);
  };
  const uint32_t dataAt = uint32_t(ftyp.size() + meta(0).size() + 8);
  return ftyp + meta(dataAt) + Box("mdat", data);
}

}  // namespace forged
