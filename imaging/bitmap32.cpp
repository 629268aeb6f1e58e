#include "imaging/bitmap32.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace {
// 2^31 bytes: far beyond any page the program renders, and keeps every
// row offset inside int32 arithmetic of the callers.
constexpr size_t MaxBitmapBytes = size_t(1) << 31;

// Blocks from this size on are mapped here in whole huge pages: one fault
// and one cleared 2 MB page instead of 512 of each, and fewer misses of the
// address cache when a large picture is sampled.
constexpr size_t BigFrom = size_t(4) << 20;
constexpr size_t HugePage = size_t(2) << 20;

// Freed blocks are kept a while for the next blocks of the same size (a
// run of pages frees and maps the same sizes over and over): pages the
// process has touched lately come back without a fault or the kernel's
// clearing, which on a virtual machine that hands freed memory back to its
// host also means without the host's own faults. A smaller block is cut
// from the head of a kept one; a larger one first gives back kept blocks of
// at least its size. So the blocks mapped plus kept never exceed what they
// would be without keeping; kept ones go back once unused for KeepFor.
struct TBigBlocks {
  using TClock = std::chrono::steady_clock;
  static constexpr auto KeepFor = std::chrono::seconds(10);
  struct TKept {
    void* Block;
    size_t Length;
    TClock::time_point Since;
  };
  std::mutex Lock;
  std::condition_variable Kept;  // a block was kept: the trimming thread looks again
  std::unordered_map<void*, size_t> Mapped;  // block, its length
  std::vector<TKept> Free;                    // oldest first
  bool Trimming = false;

  // Zero-filled when zero says so; null when none is to be had.
  void* Map(size_t bytes, bool zero) {
    const size_t length = (bytes + HugePage - 1) / HugePage * HugePage;
    std::vector<TKept> gone;
    void* block = nullptr;
    {
      std::lock_guard<std::mutex> g(Lock);
      // The smallest kept block that holds it, the newest of those; a
      // larger one gives its head and keeps its tail.
      auto fit = Free.end();
      for (auto k = Free.begin(); k != Free.end(); ++k)
        if (k->Length >= length && (fit == Free.end() || k->Length <= fit->Length)) fit = k;
      if (fit != Free.end()) {
        block = fit->Block;
        if (fit->Length == length) {
          Free.erase(fit);
        } else {
          fit->Block = static_cast<uint8_t*>(block) + length;
          fit->Length -= length;
        }
      } else {
        size_t given = 0;
        while (!Free.empty() && given < length) {
          given += Free.front().Length;
          gone.push_back(Free.front());
          Free.erase(Free.begin());
        }
      }
    }
    for (const TKept& k : gone) munmap(k.Block, k.Length);
    if (block && zero) std::memset(block, 0, length);
    if (!block) block = MapFresh(length);
    if (!block) return nullptr;
    try {
      std::lock_guard<std::mutex> g(Lock);
      Mapped.emplace(block, length);
    } catch (const std::bad_alloc&) {
      munmap(block, length);
      return nullptr;
    }
    return block;
  }

  // A fresh mapping in whole huge pages (zero-filled); null when none is to be had.
  static void* MapFresh(size_t length) {
    void* raw = mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t from = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t at = (from + HugePage - 1) & ~(HugePage - 1);
    if (at > from) munmap(raw, at - from);
    if (const size_t tail = from + HugePage - at) munmap(reinterpret_cast<void*>(at + length), tail);
    void* block = reinterpret_cast<void*>(at);
    madvise(block, length, MADV_HUGEPAGE);
    return block;
  }

  // False for a block not mapped here.
  bool Unmap(void* block) {
    size_t length = 0;
    {
      std::lock_guard<std::mutex> g(Lock);
      const auto it = Mapped.find(block);
      if (it == Mapped.end()) return false;
      length = it->second;
      Mapped.erase(it);
      try {
        Free.push_back({block, length, TClock::now()});
        if (!Trimming) {
          std::thread([this] { Trim(); }).detach();
          Trimming = true;
        }
        Kept.notify_one();
        return true;
      } catch (const std::exception&) {  // no room or no thread: given back at once
        if (!Free.empty() && Free.back().Block == block) Free.pop_back();
      }
    }
    munmap(block, length);
    return true;
  }

  // The thread that gives back blocks kept longer than KeepFor.
  void Trim() {
    std::unique_lock<std::mutex> g(Lock);
    for (;;) {
      if (Free.empty()) {
        Kept.wait(g);
        continue;
      }
      const auto due = Free.front().Since + KeepFor;
      if (TClock::now() < due) {
        Kept.wait_until(g, due);
        continue;
      }
      const TKept k = Free.front();
      Free.erase(Free.begin());
      g.unlock();
      munmap(k.Block, k.Length);
      g.lock();
    }
  }
};

TBigBlocks& Big() {
  static TBigBlocks* big = new TBigBlocks;  // bitmaps of static objects may outlive any order
  return *big;
}

uint8_t GreyOf(uint8_t b, uint8_t g, uint8_t r) {
  return static_cast<uint8_t>((r * 77u + g * 150u + b * 29u + 128u) >> 8);
}
}  // namespace

TBitmap32::TPalette TBitmap32::GreyPalette() {
  TPalette p{};
  for (uint32_t i = 0; i < 256; ++i) p[i] = 0xFF000000u | (i << 16) | (i << 8) | i;
  return p;
}

int32_t TBitmap32::StrideFor(int32_t width, TPixelFormat format) {
  const int64_t bpp = format == pf8bit ? 1 : (format == pf24bit ? 3 : 4);
  const int64_t raw = static_cast<int64_t>(width) * bpp;
  return static_cast<int32_t>((raw + 3) & ~int64_t(3));
}

TBitmap32::TBitmap32(int32_t width, int32_t height, TPixelFormat format) {
  Allocate(width, height, format);
}

TBitmap32 TBitmap32::Uninitialized(int32_t width, int32_t height, TPixelFormat format) {
  TBitmap32 b;
  b.Allocate(width, height, format, false);
  return b;
}

size_t TBitmap32::BytesFor(int32_t width, int32_t height, TPixelFormat format) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<size_t>(StrideFor(width, format)) * static_cast<size_t>(height);
}

TBitmap32 TBitmap32::InKeptMemory(int32_t width, int32_t height, TPixelFormat format, uint8_t* bits,
                                  std::shared_ptr<void> keeper) {
  TBitmap32 b;
  b.FFormat = format;
  if (width <= 0 || height <= 0 || !bits) return b;
  b.FBits = bits;
  b.FKeeper = std::move(keeper);
  b.FWidth = width;
  b.FHeight = height;
  b.FStride = StrideFor(width, format);
  return b;
}

void TBitmap32::ReleaseBits() {
  if (FKeeper) FKeeper.reset();
  else if (FBits && !(ByteSize() >= BigFrom && Big().Unmap(FBits))) std::free(FBits);
  FBits = nullptr;
}

TBitmap32::TBitmap32(const TBitmap32& other)
    : FFormat(other.FFormat), FPalette(other.FPalette) {
  Allocate(other.FWidth, other.FHeight, other.FFormat, false);
  if (FBits) std::memcpy(FBits, other.FBits, ByteSize());
}

TBitmap32::TBitmap32(TBitmap32&& other) noexcept
    : FBits(std::exchange(other.FBits, nullptr)),
      FKeeper(std::move(other.FKeeper)),
      FWidth(std::exchange(other.FWidth, 0)),
      FHeight(std::exchange(other.FHeight, 0)),
      FStride(std::exchange(other.FStride, 0)),
      FFormat(other.FFormat),
      FPalette(other.FPalette) {}

TBitmap32& TBitmap32::operator=(const TBitmap32& other) {
  if (this == &other) return *this;
  if (FWidth != other.FWidth || FHeight != other.FHeight || FFormat != other.FFormat)
    Allocate(other.FWidth, other.FHeight, other.FFormat, false);
  if (FBits) std::memcpy(FBits, other.FBits, ByteSize());
  FPalette = other.FPalette;
  return *this;
}

TBitmap32& TBitmap32::operator=(TBitmap32&& other) noexcept {
  if (this == &other) return *this;
  ReleaseBits();
  FBits = std::exchange(other.FBits, nullptr);
  FKeeper = std::move(other.FKeeper);
  FWidth = std::exchange(other.FWidth, 0);
  FHeight = std::exchange(other.FHeight, 0);
  FStride = std::exchange(other.FStride, 0);
  FFormat = other.FFormat;
  FPalette = other.FPalette;
  return *this;
}

TBitmap32::~TBitmap32() { ReleaseBits(); }

void TBitmap32::Allocate(int32_t width, int32_t height, TPixelFormat format, bool zero) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  uint8_t* bits = nullptr;
  int32_t stride = 0;
  if (width > 0 && height > 0) {
    const int64_t s = static_cast<int64_t>(width) * (format == pf8bit ? 1 : (format == pf24bit ? 3 : 4));
    if (s > int64_t(MaxBitmapBytes)) throw std::bad_alloc();
    stride = StrideFor(width, format);
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    if (bytes / static_cast<size_t>(height) != static_cast<size_t>(stride) || bytes > MaxBitmapBytes)
      throw std::bad_alloc();
    if (bytes >= BigFrom) bits = static_cast<uint8_t*>(Big().Map(bytes, zero));
    else bits = static_cast<uint8_t*>(zero ? std::calloc(bytes, 1) : std::malloc(bytes));
    if (!bits) throw std::bad_alloc();
  } else {
    width = 0;
    height = 0;
  }
  ReleaseBits();
  FBits = bits;
  FWidth = width;
  FHeight = height;
  FStride = stride;
  FFormat = format;
}

void TBitmap32::SetSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == 0 || height == 0) {
    if (!Empty()) FreeImage();
    return;
  }
  if (width == FWidth && height == FHeight) return;
  // Allocated first: when memory runs out the bitmap stays as it was.
  TBitmap32 sized(width, height, FFormat);
  sized.FPalette = FPalette;
  const int32_t rows = std::min(height, FHeight);
  const size_t rowBytes = static_cast<size_t>(std::min(width, FWidth)) * BytesPerPixel();
  for (int32_t y = 0; y < rows; ++y) std::memcpy(sized.ScanLine(y), ScanLine(y), rowBytes);
  *this = std::move(sized);
}

void TBitmap32::SetPixelFormat(TPixelFormat format) {
  if (format == FFormat) return;
  if (Empty()) {
    FFormat = format;
    FStride = 0;
    if (format == pf8bit) SetGreyPalette();
    return;
  }
  *this = Converted(format);
}

TBitmap32 TBitmap32::Converted(TPixelFormat format) const {
  if (format == FFormat || Empty()) {
    TBitmap32 same(*this);
    if (format != FFormat) same.SetPixelFormat(format);
    return same;
  }
  TBitmap32 out(FWidth, FHeight, format);
  out.FPalette = FPalette;
  if (format == pf8bit) out.SetGreyPalette();
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* s = ScanLine(y);
    uint8_t* d = out.ScanLine(y);
    if (FFormat == pf32bit && format == pf24bit) {
      PackRow24(s, d, FWidth);
      continue;
    }
    if (FFormat == pf24bit && format == pf32bit) {
      UnpackRow24(s, d, FWidth, false);
      continue;
    }
    for (int32_t x = 0; x < FWidth; ++x) {
      uint8_t b, g, r;
      switch (FFormat) {
        case pf8bit: {
          const uint32_t c = FPalette[s[x]];
          b = uint8_t(c); g = uint8_t(c >> 8); r = uint8_t(c >> 16);
          break;
        }
        case pf24bit: b = s[3 * x]; g = s[3 * x + 1]; r = s[3 * x + 2]; break;
        default: b = s[4 * x]; g = s[4 * x + 1]; r = s[4 * x + 2]; break;
      }
      switch (format) {
        case pf8bit: d[x] = GreyOf(b, g, r); break;
        case pf24bit: d[3 * x] = b; d[3 * x + 1] = g; d[3 * x + 2] = r; break;
        default: d[4 * x] = b; d[4 * x + 1] = g; d[4 * x + 2] = r; d[4 * x + 3] = 0; break;
      }
    }
  }
  return out;
}

// Four pixels at a time as three 32-bit words (little-endian B, G, R
// bytes), the rest byte by byte; the loops vectorise.
static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

void PackRow24(const uint8_t* __restrict bgra, uint8_t* __restrict bgr, int32_t width) {
  const size_t n = width > 0 ? size_t(width) : 0, groups = n / 4;
  for (size_t i = 0; i < groups; ++i) {
    uint32_t p[4], w[3];
    std::memcpy(p, bgra + 16 * i, 16);
    w[0] = (p[0] & 0xFFFFFFu) | (p[1] << 24);
    w[1] = ((p[1] >> 8) & 0xFFFFu) | (p[2] << 16);
    w[2] = ((p[2] >> 16) & 0xFFu) | (p[3] << 8);
    std::memcpy(bgr + 12 * i, w, 12);
  }
  for (size_t x = 4 * groups; x < n; ++x) {
    bgr[3 * x] = bgra[4 * x];
    bgr[3 * x + 1] = bgra[4 * x + 1];
    bgr[3 * x + 2] = bgra[4 * x + 2];
  }
}

namespace {
template <bool KeepAlpha>
void Unpack24(const uint8_t* __restrict bgr, uint8_t* __restrict bgra, size_t n) {
  const size_t groups = n / 4;
  for (size_t i = 0; i < groups; ++i) {
    uint32_t w[3], p[4] = {0, 0, 0, 0};
    std::memcpy(w, bgr + 12 * i, 12);
    if constexpr (KeepAlpha) {
      std::memcpy(p, bgra + 16 * i, 16);
      for (uint32_t& v : p) v &= 0xFF000000u;
    }
    p[0] |= w[0] & 0xFFFFFFu;
    p[1] |= (w[0] >> 24) | ((w[1] & 0xFFFFu) << 8);
    p[2] |= (w[1] >> 16) | ((w[2] & 0xFFu) << 16);
    p[3] |= w[2] >> 8;
    std::memcpy(bgra + 16 * i, p, 16);
  }
  for (size_t x = 4 * groups; x < n; ++x) {
    bgra[4 * x] = bgr[3 * x];
    bgra[4 * x + 1] = bgr[3 * x + 1];
    bgra[4 * x + 2] = bgr[3 * x + 2];
    if constexpr (!KeepAlpha) bgra[4 * x + 3] = 0;
  }
}
}  // namespace

void UnpackRow24(const uint8_t* bgr, uint8_t* bgra, int32_t width, bool keepAlpha) {
  const size_t n = width > 0 ? size_t(width) : 0;
  if (keepAlpha) Unpack24<true>(bgr, bgra, n);
  else Unpack24<false>(bgr, bgra, n);
}

uint8_t* TBitmap32::ScanLine(int32_t y) {
  assert(y >= 0 && y < FHeight);
  return FBits + static_cast<ptrdiff_t>(FHeight - 1 - y) * FStride;
}

const uint8_t* TBitmap32::ScanLine(int32_t y) const {
  assert(y >= 0 && y < FHeight);
  return FBits + static_cast<ptrdiff_t>(FHeight - 1 - y) * FStride;
}

void TBitmap32::SetGreyPalette() { FPalette = GreyPalette(); }

void TBitmap32::FreeImage() {
  ReleaseBits();
  FWidth = FHeight = FStride = 0;
}

void TBitmap32::FillZero() {
  if (FBits) std::memset(FBits, 0, ByteSize());
}

TPixelView TBitmap32::View() {
  TPixelView v;
  v.Bits = FBits;
  v.Width = FWidth;
  v.Height = FHeight;
  v.Stride = FStride;
  v.Format = FFormat == pf8bit ? TPixelViewFormat::pvGrey8
             : FFormat == pf24bit ? TPixelViewFormat::pvBGR24 : TPixelViewFormat::pvBGRA32;
  v.RowOrder = TPixelRowOrder::roBottomUp;
  v.Palette = FFormat == pf8bit ? FPalette.data() : nullptr;
  return v;
}

TPixelView TBitmap32::View() const { return const_cast<TBitmap32*>(this)->View(); }
