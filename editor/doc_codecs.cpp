#include "editor/doc_codecs.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

static_assert(std::endian::native == std::endian::little, "the match finder compares words as little-endian");

namespace {

inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// ---- run-length codec -------------------------------------------------------

int64_t RleEncodeBound(int64_t count) {
  if (count <= 0) return 0;
  const int64_t chunks = (count + RleChunkSize - 1) / RleChunkSize;
  return count + 4 * chunks;
}

int32_t RleEncodeChunk(const uint8_t* src, uint8_t* dst, int32_t count) {
  if (count <= 0 || count > RleChunkSize) return 0;
  // The copy carries a sentinel that differs from the last byte, so that no
  // run reaches past the end and the look-ahead stays inside the copy.
  uint8_t b[RleChunkSize + 1];
  std::memcpy(b, src, static_cast<size_t>(count));
  b[count] = static_cast<uint8_t>(b[count - 1] + 1);

  uint16_t table[RleChunkSize / 5 + 1];
  int32_t runs = 0;
  int32_t out = 2;
  int32_t i = 0;
  while (i < count) {
    const uint8_t v = b[i];
    dst[out++] = v;
    if (b[i + 1] == v && b[i + 2] == v && b[i + 3] == v && b[i + 4] == v) {
      int32_t j = i + 5;
      while (b[j] == v) ++j;
      const int32_t c = j - i - 1;
      table[runs++] = static_cast<uint16_t>(out);
      if (c < 256) {
        dst[out++] = static_cast<uint8_t>(c);
      } else {
        dst[out++] = 0;
        PutU16(dst + out, static_cast<uint32_t>(c));
        out += 2;
      }
      i = j;
    } else {
      ++i;
    }
  }
  PutU16(dst, static_cast<uint32_t>(out));
  for (int32_t k = runs - 1; k >= 0; --k) {
    PutU16(dst + out, table[k]);
    out += 2;
  }
  return out;
}

namespace {

// Short literal stretches and runs are the common case in page records
// (a few bytes between runs of zeros): with room to spare on both sides
// they move as one fixed 16-byte block, which may write past the stretch
// into room the output goes on to fill (or leaves unused).
constexpr int32_t RleShortMove = 16;

inline void CopyLiterals(uint8_t* dst, int32_t dstRoom, const uint8_t* src, int32_t srcRoom, int32_t n) {
  if (n <= RleShortMove && dstRoom >= RleShortMove && srcRoom >= RleShortMove) {
    std::memcpy(dst, src, RleShortMove);
  } else if (n > 0) {
    std::memcpy(dst, src, static_cast<size_t>(n));
  }
}

inline void FillRun(uint8_t* dst, int32_t dstRoom, uint8_t v, int32_t n) {
  if (n <= RleShortMove && dstRoom >= RleShortMove) {
    std::memset(dst, v, RleShortMove);
  } else {
    std::memset(dst, v, static_cast<size_t>(n));
  }
}

// Walks one encoded chunk's run table, from the end of the chunk backwards
// (the first run first), handing each literal stretch (its place and
// length) and each run (its byte and length) on; either hand-over may stop
// the walk by returning false. Returns false too when the table does not
// fit the data part, that is, when the chunk is damaged.
template <class TLiterals, class TRun>
inline bool RleWalkChunk(const uint8_t* src, int32_t length, TLiterals&& literals, TRun&& run) {
  if (length < 2) return false;
  const int32_t d = GetU16(src);
  if (d < 2 || d > length || ((length - d) & 1) != 0) return false;
  int32_t in = 2;
  for (int32_t t = length - 2; t >= d; t -= 2) {
    const int32_t e = GetU16(src + t);
    // The run byte sits at e - 1 (at or after the read position), the count
    // field at e, wholly inside the data part.
    if (e - 1 < in || e >= d) return false;
    if (!literals(in, e - 1 - in)) return false;
    const uint8_t v = src[e - 1];
    int32_t c = src[e];
    in = e + 1;
    if (c == 0) {
      if (e + 3 > d) return false;
      c = GetU16(src + e + 1);
      in = e + 3;
    }
    if (!run(v, c + 1)) return false;
  }
  return literals(in, d - in);
}

}  // namespace

int32_t RleDecodeChunk(const uint8_t* src, int32_t length, uint8_t* dst, int32_t capacity) {
  if (capacity < 0) return -1;
  int32_t out = 0;
  const bool ok = RleWalkChunk(
      src, length,
      [&](int32_t in, int32_t n) {
        if (n > capacity - out) return false;
        CopyLiterals(dst + out, capacity - out, src + in, length - in, n);
        out += n;
        return true;
      },
      [&](uint8_t v, int32_t n) {
        if (n > capacity - out) return false;
        FillRun(dst + out, capacity - out, v, n);
        out += n;
        return true;
      });
  return ok ? out : -1;
}

int32_t RleEncode(const uint8_t* src, uint8_t* dst, int32_t count) {
  int32_t out = 0;
  for (int32_t pos = 0; pos < count; pos += RleChunkSize) {
    const int32_t n = std::min(RleChunkSize, count - pos);
    const int32_t len = RleEncodeChunk(src + pos, dst + out + 2, n);
    PutU16(dst + out, static_cast<uint32_t>(len));
    out += 2 + len;
  }
  return out;
}

int32_t RleDecode(const uint8_t* src, int32_t count, uint8_t* dst, int32_t capacity) {
  if (count < 0 || capacity < 0) return -1;
  int32_t in = 0;
  int32_t out = 0;
  while (in < count) {
    if (count - in < 2) return -1;
    const int32_t len = GetU16(src + in);
    in += 2;
    if (len > count - in) return -1;
    const int32_t got = RleDecodeChunk(src + in, len, dst + out, capacity - out);
    if (got < 0) return -1;
    out += got;
    in += len;
  }
  return out;
}

int32_t RleDecodePrefix(const uint8_t* src, int32_t count, uint8_t* dst, int32_t capacity, bool& whole) {
  whole = false;
  if (count < 0 || capacity < 0) return 0;
  int32_t in = 0;
  int32_t out = 0;
  while (in < count) {
    if (count - in < 2) return out;
    const int32_t len = GetU16(src + in);
    if (len > count - in - 2) return out;
    const int32_t got = RleDecodeChunk(src + in + 2, len, dst + out, capacity - out);
    if (got < 0) return out;
    out += got;
    in += 2 + len;
  }
  whole = true;
  return out;
}

std::vector<uint8_t> RlePack(const uint8_t* src, size_t count) {
  if (count > static_cast<size_t>(INT32_MAX - 4 * (INT32_MAX / RleChunkSize + 1))) throw std::length_error("RLE: input too large");
  std::vector<uint8_t> out(static_cast<size_t>(RleEncodeBound(static_cast<int64_t>(count))));
  const int32_t n = RleEncode(src, out.data(), static_cast<int32_t>(count));
  out.resize(static_cast<size_t>(n));
  return out;
}

namespace {

// The bytes one encoded chunk decodes to, read from its run table alone;
// -1 when the chunk is damaged. What this accepts RleDecodeChunk decodes
// with exactly that room.
int64_t RleChunkOutput(const uint8_t* src, int32_t length) {
  int64_t out = 0;
  const auto count = [&out](auto, int32_t n) {
    out += n;
    return true;
  };
  return RleWalkChunk(src, length, count, count) ? out : -1;
}

}  // namespace

bool RleUnpack(const uint8_t* src, size_t count, size_t capacity, std::vector<uint8_t>& out) {
  if (count > INT32_MAX) return false;
  const size_t cap = std::min<size_t>(capacity, static_cast<size_t>(INT32_MAX));
  // Each record is sized from its run table before it is decoded, so a
  // damaged record, or one that would pass the capacity, fails before any
  // room is made for it, and the room is never more than it produces.
  std::vector<uint8_t> buf;
  size_t in = 0;
  while (in < count) {
    if (count - in < 2) return false;
    const int32_t len = GetU16(src + in);
    in += 2;
    if (static_cast<size_t>(len) > count - in) return false;
    const int64_t need = RleChunkOutput(src + in, len);
    if (need < 0 || static_cast<uint64_t>(need) > cap - buf.size()) return false;
    const size_t at = buf.size();
    buf.resize(at + static_cast<size_t>(need));
    const int32_t got = RleDecodeChunk(src + in, len, buf.data() + at, static_cast<int32_t>(need));
    if (got != need) return false;
    in += static_cast<size_t>(len);
  }
  out = std::move(buf);
  return true;
}

// ---- LZHUF ------------------------------------------------------------------

const char* const LzhMsgNoTables = "LZH : Cannot get memory for dictionary tables";
const char* const LzhMsgFreeTables = "LZH : Error freeing memory for dictionary tables";
const char* const LzhMsgNoBuffers = "LZH (de)compression : Failed to get memory for I/O buffers !";
const char* const LzhMsgInStream = "LZH (de)compression : Failed to initialize input stream !";
const char* const LzhMsgOutStream = "LZH (de)compression : Failed to initialize output stream !";
const char* const LzhMsgReadError = "LZH : Error reading from input stream ! (LZH)";
const char* const LzhMsgTooLong = "LZH : Announced length exceeds the expected size ! (LZH)";

namespace {

// The coder's constants. The published form of the algorithm runs on 16-bit
// integers; its bit buffers, codes and frequencies are kept 16 bits wide here.
constexpr int N = 4096;          // ring buffer
constexpr int F = 60;            // look-ahead
constexpr int THRESHOLD = 2;     // matches of 3..F bytes
constexpr int NIL = N;           // no node
constexpr int N_CHAR = 256 - THRESHOLD + F;  // 314 symbols
constexpr int T = N_CHAR * 2 - 1;            // 627 tree nodes
constexpr int R = T - 1;                     // root
constexpr uint16_t MAX_FREQ = 0x8000;

// Prefix code of the upper 6 bits of a match position: 1 code of 3 bits,
// 3 of 4, 8 of 5, 12 of 6, 24 of 7 and 16 of 8, assigned in ascending order.
struct TPosTables {
  uint8_t PLen[64];
  uint8_t PCode[64];
  uint8_t DCode[256];
  uint8_t DLen[256];
  TPosTables() {
    static const int counts[6][2] = {{3, 1}, {4, 3}, {5, 8}, {6, 12}, {7, 24}, {8, 16}};
    int idx = 0;
    int code = 0;  // as an 8-bit left-aligned value
    for (const auto& c : counts) {
      const int len = c[0];
      for (int k = 0; k < c[1]; ++k, ++idx) {
        PLen[idx] = static_cast<uint8_t>(len);
        PCode[idx] = static_cast<uint8_t>(code);
        for (int b = 0; b < (1 << (8 - len)); ++b) {
          DCode[code + b] = static_cast<uint8_t>(idx);
          DLen[code + b] = static_cast<uint8_t>(len);
        }
        code += 1 << (8 - len);
      }
    }
  }
};

const TPosTables& PosTables() {
  static const TPosTables tables;
  return tables;
}

// Adaptive Huffman tree shared by encoder and decoder.
struct THuff {
  uint16_t Freq[T + 1];
  int16_t Prnt[T + N_CHAR];  // parents; [T..T+N_CHAR-1] locate the leaves
  int16_t Son[T];            // children Son[i] and Son[i] + 1

  void Start() {
    for (int i = 0; i < N_CHAR; ++i) {
      Freq[i] = 1;
      Son[i] = static_cast<int16_t>(i + T);
      Prnt[i + T] = static_cast<int16_t>(i);
    }
    int i = 0;
    for (int j = N_CHAR; j <= R; ++j, i += 2) {
      Freq[j] = static_cast<uint16_t>(Freq[i] + Freq[i + 1]);
      Son[j] = static_cast<int16_t>(i);
      Prnt[i] = Prnt[i + 1] = static_cast<int16_t>(j);
    }
    Freq[T] = 0xFFFF;
    Prnt[R] = 0;
  }

  void Reconst() {
    int j = 0;
    for (int i = 0; i < T; ++i) {
      if (Son[i] >= T) {
        Freq[j] = static_cast<uint16_t>((Freq[i] + 1) / 2);
        Son[j] = Son[i];
        ++j;
      }
    }
    for (int i = 0, jj = N_CHAR; jj < T; i += 2, ++jj) {
      const uint16_t f = static_cast<uint16_t>(Freq[i] + Freq[i + 1]);
      Freq[jj] = f;
      int k = jj - 1;
      while (f < Freq[k]) --k;
      ++k;
      std::memmove(&Freq[k + 1], &Freq[k], sizeof(Freq[0]) * static_cast<size_t>(jj - k));
      Freq[k] = f;
      std::memmove(&Son[k + 1], &Son[k], sizeof(Son[0]) * static_cast<size_t>(jj - k));
      Son[k] = static_cast<int16_t>(i);
    }
    for (int i = 0; i < T; ++i) {
      const int k = Son[i];
      if (k >= T) {
        Prnt[k] = static_cast<int16_t>(i);
      } else {
        Prnt[k] = Prnt[k + 1] = static_cast<int16_t>(i);
      }
    }
  }

  void Update(int c) {
    if (Freq[R] == MAX_FREQ) Reconst();
    c = Prnt[c + T];
    do {
      const uint16_t k = ++Freq[c];
      int l = c + 1;
      if (k > Freq[l]) {
        while (k > Freq[++l]) {
        }
        --l;
        Freq[c] = Freq[l];
        Freq[l] = k;

        const int i = Son[c];
        Prnt[i] = static_cast<int16_t>(l);
        if (i < T) Prnt[i + 1] = static_cast<int16_t>(l);

        const int j = Son[l];
        Son[l] = static_cast<int16_t>(i);
        Prnt[j] = static_cast<int16_t>(c);
        if (j < T) Prnt[j + 1] = static_cast<int16_t>(c);
        Son[c] = static_cast<int16_t>(j);
        c = l;
      }
    } while ((c = Prnt[c]) != 0);
  }
};

class TLzhEncoder {
public:
  explicit TLzhEncoder(std::vector<uint8_t>& out) : FOut(out) {}

  void Run(const uint8_t* src, int32_t length) {
    const TPosTables& pt = PosTables();
    FHuff.Start();
    InitTree();
    int32_t inPos = 0;
    auto getc = [&]() -> int { return inPos < length ? src[inPos++] : -1; };

    int s = 0;
    int r = N - F;
    std::memset(FText, ' ', static_cast<size_t>(r));
    int len = 0;
    int c;
    for (; len < F && (c = getc()) != -1; ++len) FText[r + len] = static_cast<uint8_t>(c);
    for (int i = 1; i <= F; ++i) InsertNode(r - i);
    InsertNode(r);
    do {
      if (FMatchLength > len) FMatchLength = len;
      if (FMatchLength <= THRESHOLD) {
        FMatchLength = 1;
        EncodeChar(FText[r]);
      } else {
        EncodeChar(255 - THRESHOLD + FMatchLength);
        const unsigned pos = static_cast<unsigned>(FMatchPosition);
        const unsigned hi = pos >> 6;
        PutCode(pt.PLen[hi], static_cast<uint16_t>(pt.PCode[hi] << 8));
        PutCode(6, static_cast<uint16_t>((pos & 0x3F) << 10));
      }
      const int lastMatchLength = FMatchLength;
      int i = 0;
      for (; i < lastMatchLength && (c = getc()) != -1; ++i) {
        DeleteNode(s);
        FText[s] = static_cast<uint8_t>(c);
        if (s < F - 1) FText[s + N] = static_cast<uint8_t>(c);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        InsertNode(r);
      }
      while (i++ < lastMatchLength) {
        DeleteNode(s);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        if (--len) InsertNode(r);
      }
    } while (len > 0);
    if (FPutLen) FOut.push_back(static_cast<uint8_t>(FPutBuf >> 8));
  }

private:
  void InitTree() {
    for (int i = N + 1; i <= N + 256; ++i) FRson[i] = NIL;
    for (int i = 0; i < N; ++i) FDad[i] = NIL;
    FLastFull = FLastFullFor = NIL;
  }

  // The published insertion, with two savings. The tree is ordered, so every
  // string below the current node lies between the nearest nodes the walk
  // went right and left from, and shares with the key at least the shorter
  // of their common prefixes with it; the comparison starts there. And a
  // full-length match continuing the last one is taken without the walk.
  // The matches found and the tree are those of the published form.
  void InsertNode(int r) {
    const uint8_t* key = &FText[r];
    FRson[r] = FLson[r] = NIL;
    // The keys in the tree differ from each other, so a node holding the
    // whole key is the one the walk would end at, with the match it would
    // report. Repeating data finds it one past the node that held the whole
    // key of r - 1, and agrees with the key up to its last byte.
    if (FLastFull != NIL && FLastFullFor == ((r - 1) & (N - 1))) {
      const int q = (FLastFull + 1) & (N - 1);
      if (q != r && FDad[q] != NIL && key[F - 1] == FText[q + F - 1]) {
        FMatchLength = F;
        FMatchPosition = ((r - q) & (N - 1)) - 1;
        ReplaceNode(q, r);
        FLastFull = q;
        FLastFullFor = r;
        return;
      }
    }
    FLastFull = NIL;
    int cmp = 1;
    int p = N + 1 + key[0];
    FMatchLength = 0;
    int lcpBelow = 1;  // with the nearest smaller node passed (the first byte is the root's)
    int lcpAbove = 1;  // with the nearest larger one
    for (;;) {
      if (cmp >= 0) {
        if (FRson[p] != NIL) {
          p = FRson[p];
        } else {
          FRson[p] = static_cast<int16_t>(r);
          FDad[r] = static_cast<int16_t>(p);
          return;
        }
      } else {
        if (FLson[p] != NIL) {
          p = FLson[p];
        } else {
          FLson[p] = static_cast<int16_t>(r);
          FDad[r] = static_cast<int16_t>(p);
          return;
        }
      }
      const int i = FirstDifference(key, &FText[p], std::min(lcpBelow, lcpAbove));
      cmp = i < F ? key[i] - FText[p + i] : 0;
      if (cmp >= 0)
        lcpBelow = i;
      else
        lcpAbove = i;
      if (i > THRESHOLD) {
        if (i > FMatchLength) {
          FMatchPosition = ((r - p) & (N - 1)) - 1;
          if ((FMatchLength = i) >= F) break;
        }
        if (i == FMatchLength) {
          // Among equally long matches the nearest one.
          const int c = ((r - p) & (N - 1)) - 1;
          if (c < FMatchPosition) FMatchPosition = c;
        }
      }
    }
    FLastFull = p;
    FLastFullFor = r;
    ReplaceNode(p, r);
  }

  // Full-length match: r takes p's place in the tree.
  void ReplaceNode(int p, int r) {
    FDad[r] = FDad[p];
    FLson[r] = FLson[p];
    FRson[r] = FRson[p];
    FDad[FLson[p]] = static_cast<int16_t>(r);
    FDad[FRson[p]] = static_cast<int16_t>(r);
    if (FRson[FDad[p]] == p)
      FRson[FDad[p]] = static_cast<int16_t>(r);
    else
      FLson[FDad[p]] = static_cast<int16_t>(r);
    FDad[p] = NIL;
  }

  // Index of the first byte in from..F-1 where a and b differ (the bytes
  // before from are known to agree), F when none does; compares eight bytes
  // at a time (the text buffer has room past its end).
  static int FirstDifference(const uint8_t* a, const uint8_t* b, int from) {
    for (int i = from; i < F; i += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) {
        const int at = i + (std::countr_zero(x ^ y) >> 3);
        return at < F ? at : F;
      }
    }
    return F;
  }

  void DeleteNode(int p) {
    if (FDad[p] == NIL) return;
    int q;
    if (FRson[p] == NIL) {
      q = FLson[p];
    } else if (FLson[p] == NIL) {
      q = FRson[p];
    } else {
      q = FLson[p];
      if (FRson[q] != NIL) {
        do {
          q = FRson[q];
        } while (FRson[q] != NIL);
        FRson[FDad[q]] = FLson[q];
        FDad[FLson[q]] = FDad[q];
        FLson[q] = FLson[p];
        FDad[FLson[p]] = static_cast<int16_t>(q);
      }
      FRson[q] = FRson[p];
      FDad[FRson[p]] = static_cast<int16_t>(q);
    }
    FDad[q] = FDad[p];
    if (FRson[FDad[p]] == p)
      FRson[FDad[p]] = static_cast<int16_t>(q);
    else
      FLson[FDad[p]] = static_cast<int16_t>(q);
    FDad[p] = NIL;
  }

  // Appends the l leading bits of c (left-aligned in 16 bits), exactly as the
  // 16-bit published form does.
  void PutCode(int l, uint16_t c) {
    FPutBuf = static_cast<uint16_t>(FPutBuf | (c >> FPutLen));
    if ((FPutLen += l) >= 8) {
      FOut.push_back(static_cast<uint8_t>(FPutBuf >> 8));
      if ((FPutLen -= 8) >= 8) {
        FOut.push_back(static_cast<uint8_t>(FPutBuf));
        FPutLen -= 8;
        FPutBuf = static_cast<uint16_t>(static_cast<uint32_t>(c) << (l - FPutLen));
      } else {
        FPutBuf = static_cast<uint16_t>(FPutBuf << 8);
      }
    }
  }

  void EncodeChar(int c) {
    uint16_t code = 0;
    int len = 0;
    int k = FHuff.Prnt[c + T];
    do {
      code = static_cast<uint16_t>(code >> 1);
      if (k & 1) code = static_cast<uint16_t>(code + 0x8000);
      ++len;
    } while ((k = FHuff.Prnt[k]) != R);
    PutCode(len, code);
    FHuff.Update(c);
  }

  std::vector<uint8_t>& FOut;
  THuff FHuff;
  // Zeroed like the published form's static tables: the look-ahead compares
  // bytes past a short input, and the chosen match may depend on them.
  uint8_t FText[N + F - 1 + 8] = {};  // 8 bytes of slack for FirstDifference
  int16_t FLson[N + 1] = {};
  int16_t FRson[N + 257] = {};
  int16_t FDad[N + 1] = {};
  int FMatchPosition = 0;
  int FMatchLength = 0;
  int FLastFull = NIL;     // the node of the last full-length match
  int FLastFullFor = NIL;  // the key it was found for
  uint16_t FPutBuf = 0;
  int FPutLen = 0;
};

class TLzhDecoder {
public:
  // padded: bits past the end of src read as zero for the item they cut
  // off; no item is begun once every bit of src is taken.
  TLzhDecoder(const uint8_t* src, size_t count, bool padded = false) : FSrc(src), FCount(count), FPadded(padded) {}

  // Produces exactly length bytes (padded: at most that many, see
  // Produced); false when the bit stream is used up before that. With out
  // given the bytes are appended to it, which grows as they are produced,
  // so a stream that announces much and holds little never claims the
  // announced memory; else dst has room for length bytes.
  bool Run(int32_t length, std::vector<uint8_t>* out, uint8_t* dst) {
    const TPosTables& pt = PosTables();
    FHuff.Start();
    std::memset(FText, ' ', N - F);
    int r = N - F;
    size_t base = 0;
    int32_t room = length;
    if (out) {
      base = out->size();
      room = std::min<int32_t>(length, 1 << 16);
      out->resize(base + static_cast<size_t>(room));
      dst = out->data() + base;
    }
    // The bit reader lives in locals: input bytes most significant bit
    // first, zero bytes past the end; bits counts the bits taken.
    const uint8_t* const src = FSrc;
    const size_t srcCount = FCount;
    size_t fetched = 0;
    uint64_t bitBuf = 0;  // unread bits, left-aligned
    int bitLen = 0;
    auto refill = [&] {
      while (bitLen <= 56) {
        const uint64_t b = fetched < srcCount ? src[fetched] : 0u;
        ++fetched;
        bitBuf |= b << (56 - bitLen);
        bitLen += 8;
      }
    };
    auto getBit = [&]() -> int {
      if (bitLen == 0) refill();
      const int bit = static_cast<int>(bitBuf >> 63);
      bitBuf <<= 1;
      --bitLen;
      return bit;
    };
    auto getByte = [&]() -> unsigned {
      if (bitLen < 8) refill();
      const unsigned v = static_cast<unsigned>(bitBuf >> 56);
      bitBuf <<= 8;
      bitLen -= 8;
      return v;
    };
    const size_t srcBits = srcCount * 8;
    int32_t count = 0;
    bool ok = true;
    while (count < length) {
      // Zero bits alone would go on to the announced length whatever the
      // input held: a cut stream ends with its last begun item.
      if (FPadded && fetched * 8 - static_cast<size_t>(bitLen) >= srcBits) break;
      if (room - count < F && room < length) {
        room = static_cast<int32_t>(std::min<int64_t>(length, int64_t(room) * 2));
        out->resize(base + static_cast<size_t>(room));
        dst = out->data() + base;
      }
      int c = FHuff.Son[R];
      while (c < T) {
        c += getBit();
        c = FHuff.Son[c];
      }
      c -= T;
      FHuff.Update(c);
      if (c < 256) {
        dst[count++] = static_cast<uint8_t>(c);
        // The ring is read only for matches that reach before the output.
        if (count <= N) {
          FText[r++] = static_cast<uint8_t>(c);
          r &= N - 1;
        }
      } else {
        unsigned i = getByte();
        const unsigned hi = static_cast<unsigned>(pt.DCode[i]) << 6;
        int j = pt.DLen[i] - 2;
        while (j--) i = (i << 1) + static_cast<unsigned>(getBit());
        const int dist = static_cast<int>(hi | (i & 0x3F)) + 1;
        const int n = std::min(c - 255 + THRESHOLD, length - count);
        CopyMatch(dst, count, r, dist, n);
        if (count < N) r = (r + n) & (N - 1);
        count += n;
      }
      // Bits taken beyond the input's last byte mean a cut-off stream.
      if (!FPadded && fetched * 8 - static_cast<size_t>(bitLen) > srcBits) {
        ok = false;
        break;
      }
    }
    FTaken = fetched * 8 - static_cast<size_t>(bitLen);
    FProduced = count;
    return ok;
  }

  int32_t Produced() const { return FProduced; }

  // Whole bytes holding the bits taken (the look-ahead is not counted).
  size_t Consumed() const { return std::min((FTaken + 7) / 8, FCount); }

private:
  // Copies the n bytes of a match dist back to dst[count...]. Within the
  // output they are copied from it in whole blocks (a match longer than
  // its distance repeats its first dist bytes); before the output they come
  // from the ring, which is kept only until the output fills it (r is its
  // write position).
  void CopyMatch(uint8_t* dst, int32_t count, int r, int dist, int n) {
    uint8_t* d = dst + count;
    if (count < dist) {
      const int from = (r - dist) & (N - 1);
      for (int k = 0; k < n; ++k) {
        const uint8_t v = FText[(from + k) & (N - 1)];
        d[k] = v;
        FText[(r + k) & (N - 1)] = v;
      }
      return;
    }
    if (dist >= n) {
      std::memcpy(d, d - dist, static_cast<size_t>(n));
    } else if (dist == 1) {
      std::memset(d, d[-1], static_cast<size_t>(n));
    } else {
      std::memcpy(d, d - dist, static_cast<size_t>(dist));
      for (int k = dist; k < n;) {
        const int part = std::min(k, n - k);  // k is a multiple of dist
        std::memcpy(d + k, d, static_cast<size_t>(part));
        k += part;
      }
    }
    if (count < N) {
      const int toEnd = std::min(n, N - r);
      std::memcpy(FText + r, d, static_cast<size_t>(toEnd));
      std::memcpy(FText, d + toEnd, static_cast<size_t>(n - toEnd));
    }
  }

  const uint8_t* FSrc;
  size_t FCount;
  bool FPadded;
  size_t FTaken = 0;
  int32_t FProduced = 0;
  THuff FHuff;
  uint8_t FText[N] = {};
};

// Appends the packed form of src (length field first; nothing for 0 bytes).
void PackInto(const uint8_t* src, int32_t length, std::vector<uint8_t>& out) {
  if (length <= 0) return;
  std::unique_ptr<TLzhEncoder> encoder;
  try {
    out.reserve(out.size() + static_cast<size_t>(length) / 8 + 64);
    encoder = std::make_unique<TLzhEncoder>(out);
  } catch (const std::bad_alloc&) {
    throw ElzhException(LzhMsgNoTables);
  }
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(length) >> (8 * k)));
  encoder->Run(src, length);
}

// Unpacks one stream at src, appended to out or (out null) into dst with
// room for capacity bytes; returns the bytes of src it took and sets
// produced.
size_t UnpackInto(const uint8_t* src, size_t count, int32_t capacity, std::vector<uint8_t>* out, uint8_t* dst,
                  int32_t& produced, bool padded = false) {
  produced = 0;
  if (count == 0) return 0;  // an empty input is the packed form of no bytes
  if (count < 4) {
    if (padded) return count;
    throw ELzrw1Exception(LzhMsgReadError);
  }
  const int32_t length = static_cast<int32_t>(static_cast<uint32_t>(src[0]) | (static_cast<uint32_t>(src[1]) << 8) |
                                              (static_cast<uint32_t>(src[2]) << 16) |
                                              (static_cast<uint32_t>(src[3]) << 24));
  if (length < 0 || length > capacity) throw ELzrw1Exception(LzhMsgTooLong);
  if (length == 0) return 4;
  // Every coded item takes at least one bit and yields at most F bytes, so a
  // stream cannot announce more than that; refuse before any work.
  // (A padded stream is bounded by the capacity alone.)
  if (!padded && static_cast<uint64_t>(length) > static_cast<uint64_t>(count - 4) * 8 * F)
    throw ELzrw1Exception(LzhMsgTooLong);
  std::unique_ptr<TLzhDecoder> decoder;
  try {
    decoder = std::make_unique<TLzhDecoder>(src + 4, count - 4, padded);
  } catch (const std::bad_alloc&) {
    throw ELzrw1Exception(LzhMsgNoBuffers);
  }
  const size_t before = out ? out->size() : 0;
  if (!decoder->Run(length, out, dst)) {
    if (out) out->resize(before);
    throw ELzrw1Exception(LzhMsgReadError);
  }
  produced = decoder->Produced();
  return 4 + decoder->Consumed();
}

void WriteAt(TLzhStream& out, const std::vector<uint8_t>& bytes) {
  if (out.Position > out.Data.size()) out.Data.resize(out.Position);
  const size_t end = out.Position + bytes.size();
  if (end > out.Data.size()) out.Data.resize(end);
  if (!bytes.empty()) std::memcpy(out.Data.data() + out.Position, bytes.data(), bytes.size());
  out.Position = end;
}

}  // namespace

int32_t TLZH::Compress(int32_t length) {
  if (!InStream) throw ELzrw1Exception(LzhMsgInStream);
  if (!OutStream) throw ELzrw1Exception(LzhMsgOutStream);
  if (length <= 0) return 0;
  TLzhStream& in = *InStream;
  if (in.Position > in.Data.size() || in.Data.size() - in.Position < static_cast<size_t>(length))
    throw ELzrw1Exception(LzhMsgReadError);
  std::vector<uint8_t> packed;
  PackInto(in.Data.data() + in.Position, length, packed);
  if (packed.size() > static_cast<size_t>(INT32_MAX)) throw ELzrw1Exception(LzhMsgNoBuffers);
  in.Position += static_cast<size_t>(length);
  TotalRead += length;
  WriteAt(*OutStream, packed);
  TotalWritten += static_cast<int64_t>(packed.size());
  return static_cast<int32_t>(packed.size());
}

int32_t TLZH::Decompress(int32_t capacity) {
  if (!InStream) throw ELzrw1Exception(LzhMsgInStream);
  if (!OutStream) throw ELzrw1Exception(LzhMsgOutStream);
  TLzhStream& in = *InStream;
  const size_t avail = in.Position < in.Data.size() ? in.Data.size() - in.Position : 0;
  std::vector<uint8_t> unpacked;
  int32_t produced = 0;
  const size_t used = UnpackInto(in.Data.data() + in.Position, avail, capacity, &unpacked, nullptr, produced);
  in.Position += used;
  TotalRead += static_cast<int64_t>(used);
  WriteAt(*OutStream, unpacked);
  TotalWritten += static_cast<int64_t>(unpacked.size());
  return static_cast<int32_t>(unpacked.size());
}

std::vector<uint8_t> LzhPack(const uint8_t* src, size_t count) {
  if (count > static_cast<size_t>(INT32_MAX)) throw ELzrw1Exception(LzhMsgNoBuffers);
  std::vector<uint8_t> out;
  PackInto(src, static_cast<int32_t>(count), out);
  return out;
}

std::vector<uint8_t> LzhUnpack(const uint8_t* src, size_t count, int32_t capacity) {
  std::vector<uint8_t> out;
  int32_t produced = 0;
  UnpackInto(src, count, capacity, &out, nullptr, produced);
  return out;
}

int32_t LzhUnpackTo(const uint8_t* src, size_t count, uint8_t* dst, int32_t capacity) {
  int32_t produced = 0;
  UnpackInto(src, count, capacity, nullptr, dst, produced);
  return produced;
}

int32_t LzhUnpackPadded(const uint8_t* src, size_t count, uint8_t* dst, int32_t capacity, bool* whole) {
  int32_t produced = 0;
  const size_t used = UnpackInto(src, count, capacity, nullptr, dst, produced, true);
  if (whole) {
    const int32_t announced = count < 4 ? -1
                                        : static_cast<int32_t>(static_cast<uint32_t>(src[0]) |
                                                               (static_cast<uint32_t>(src[1]) << 8) |
                                                               (static_cast<uint32_t>(src[2]) << 16) |
                                                               (static_cast<uint32_t>(src[3]) << 24));
    *whole = (count == 0 && produced == 0) || (announced == produced && used == count);
  }
  return produced;
}
