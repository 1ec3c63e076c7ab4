#include "graphics/SprCodec.h"

#include <climits>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Log.h"

int64_t SprDecodedSize(const uint8_t *block, int blockLength) {
  if (!block || blockLength < 4) return -1;
  uint32_t n =
      (uint32_t)block[0] | (uint32_t)block[1] << 8 | (uint32_t)block[2] << 16 | (uint32_t)block[3] << 24;
  if (n > (uint32_t)INT_MAX) return -1;
  return n;
}

namespace {

// Output cursor shared by the decoders: writes stop at the declared size while
// the count goes on, so a caller can tell a block that describes too much.
// Write is false when only measuring: the same packet walk, no stores.
template <bool Write>
struct Out {
  uint8_t *dst;
  int64_t size;
  int64_t pos;
};

inline void Store64(uint8_t *p, uint64_t v) { memcpy(p, &v, 8); }

// Hides a loop counter from the vectorizer: these loops run a few words at a
// time, and at -O3 GCC would wrap them in overlap checks and 16-byte versions
// that cost more than they save (and halve LZ5's speed). Emits no instruction.
template <class T>
inline void Opaque(T &v) {
  asm("" : "+r"(v));
}
inline uint64_t Load64(const uint8_t *p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

// Where the output has room for whole words past the run, the run is stored 8
// bytes at a time; the spill past its end lies inside the output and is
// overwritten by the packets that follow.
template <bool Write>
inline void OutRun(Out<Write> &o, uint8_t value, int64_t length) {
  if (Write) {
    if (o.pos + length + 7 <= o.size) {
      uint8_t *d = o.dst + o.pos;
      const uint64_t w = value * 0x0101010101010101ULL;
      for (int64_t k = 0; k < length; k += 8, Opaque(k)) Store64(d + k, w);
    } else if (o.pos < o.size) {
      int64_t n = o.size - o.pos < length ? o.size - o.pos : length;
      memset(o.dst + o.pos, value, (size_t)n);
    }
  }
  o.pos += length;
}

template <bool Write>
inline void OutByte(Out<Write> &o, uint8_t value) {
  if (Write && o.pos < o.size) o.dst[o.pos] = value;
  o.pos++;
}

// A copy overlapping its own output repeats the pattern, as byte by byte would.
// From 8 bytes back or more every source word is complete before it is read,
// so whole words give the same bytes.
template <bool Write>
inline bool OutCopy(Out<Write> &o, int64_t distance, int64_t length) {
  if (distance > o.pos) return false;
  if (Write && o.pos < o.size) {
    uint8_t *d = o.dst + o.pos;
    const uint8_t *s = d - distance;
    if (distance >= 8 && o.pos + length + 7 <= o.size) {
      for (int64_t k = 0; k < length; k += 8, Opaque(k)) Store64(d + k, Load64(s + k));
    } else {
      int64_t n = o.size - o.pos < length ? o.size - o.pos : length;
      for (int64_t i = 0; i < n; i++, Opaque(i)) d[i] = s[i];
    }
  }
  o.pos += length;
  return true;
}

template <bool Write>
int Finish(const Out<Write> &o) {
  return o.pos > INT_MAX ? INT_MAX : (int)o.pos;
}

// Index of the first run marker (a byte 0x40..0x7F) among 8 packet bytes, 8 when none.
inline int FirstRunMarker(uint64_t w) {
  const uint64_t x = (w & 0xC0C0C0C0C0C0C0C0ULL) ^ 0x4040404040404040ULL;  // zero byte: a marker
  const uint64_t z = (x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL;
  return z ? __builtin_ctzll(z) >> 3 : 8;
}

#if defined(__SSE2__)
// Bit i set where byte i of the 64 at s looks like a run marker (0x40..0x7F).
inline uint64_t MarkerMask(const uint8_t *s) {
  const __m128i top = _mm_set1_epi8((char)0xC0), marker = _mm_set1_epi8(0x40);
  uint64_t m = 0;
  for (int i = 0; i < 4; i++) {
    const __m128i v = _mm_loadu_si128((const __m128i *)(s + 16 * i));
    m |= (uint64_t)(uint16_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top), marker)) << (16 * i);
  }
  return m;
}

// RLE8 in 64-byte steps, each starting on a packet. A byte is a run packet's
// first byte when it looks like a marker and is not the value of the run
// before it: in a stretch of marker-looking bytes the runs are every other
// byte from the stretch's start, found for all stretches at once with one
// addition. Between runs the literals are a stretch of input copied whole.
// Stops where the input or the output has less room than a step may use.
inline void Rle8Steps(const uint8_t *block, int len, int *pp, Out<true> &o) {
  const uint64_t even = 0x5555555555555555ULL;
  int p = *pp;
  uint8_t *d = o.dst + o.pos;
  uint8_t *const dEnd = o.dst + o.size - 2100;  // 32 runs of 63 and word spills
  while (p + 72 <= len && d <= dEnd) {
    const uint8_t *c = block + p;
    const uint64_t m = MarkerMask(c);
    const uint64_t fromEven = ((m + (m & ~(m << 1) & even)) ^ m) & m;  // stretches starting on even bytes
    uint64_t runs = (fromEven & even) | (m & ~fromEven & ~even);
    int lit = 0;
    while (runs) {
      const int r = __builtin_ctzll(runs);
      runs &= runs - 1;
      for (int k = 0; k < r - lit || k == 0; k += 8, Opaque(k)) Store64(d + k, Load64(c + lit + k));
      d += r - lit;
      const int n = c[r] & 0x3F;
      const uint64_t w = c[r + 1] * 0x0101010101010101ULL;
      Store64(d, w);
      for (int k = 8; k < n; k += 8, Opaque(k)) Store64(d + k, w);
      d += n;
      lit = r + 2;
    }
    if (lit < 64) {
      for (int k = 0; k < 64 - lit; k += 8, Opaque(k)) Store64(d + k, Load64(c + lit + k));
      d += 64 - lit;
      p += 64;
    } else {
      p += lit;  // a run's value may be the next step's first byte
    }
  }
  o.pos = d - o.dst;
  *pp = p;
}
#endif

template <bool Write>
int Rle8Run(const uint8_t *block, int len, uint8_t *out) {
  int64_t size = SprDecodedSize(block, len);
  if (size < 0) return -1;
  Out<Write> o{out, size, 0};
  int p = 4;
#if defined(__SSE2__)
  if constexpr (Write) {
    if (o.size >= 2100) Rle8Steps(block, len, &p, o);
  }
#endif
  while (p < len) {
    uint8_t b = block[p];
    if ((b & 0xC0) == 0x40) {
      if (p + 1 >= len) break;
      OutRun(o, block[p + 1], b & 0x3F);
      p += 2;
    } else if (Write && p + 8 <= len && o.pos + 8 <= o.size) {
      // Literals go 8 at a time: the word is stored whole and the cursor
      // moves past the literals it starts with (at least this one).
      const uint64_t w = Load64(block + p);
      const int k = FirstRunMarker(w);
      Store64(o.dst + o.pos, w);
      o.pos += k;
      p += k;
    } else {
      OutByte(o, b);
      p++;
    }
  }
  return Finish(o);
}

// Each 5-bit colour in all 8 bytes of a word.
constexpr struct Splat5 {
  uint64_t w[32];
  constexpr Splat5() : w() {
    for (int i = 0; i < 32; i++) w[i] = (uint64_t)i * 0x0101010101010101ULL;
  }
  constexpr uint64_t operator[](int i) const { return w[i]; }
} kSplat5;

template <bool Write>
int Rle5Run(const uint8_t *block, int len, uint8_t *out) {
  int64_t size = SprDecodedSize(block, len);
  if (size < 0) return -1;
  Out<Write> o{out, size, 0};
  int p = 4;
  while (p < len) {
    int runLength = block[p++] + 1;
    if (p >= len) break;
    uint8_t d = block[p++];
    uint8_t colour = 0;
    if (d & 0x80) {
      if (p >= len) break;
      colour = block[p++];
    }
    OutRun(o, colour, runLength);
    int groups = d & 0x7F;
    if (groups > len - p) groups = len - p;
    const uint8_t *g = block + p;
    p += groups;
    // A group is at most 8 pixels: one word store each when the output has room for all.
    if (Write && o.pos + 8 * (int64_t)groups <= o.size) {
      uint8_t *d = o.dst + o.pos;
      for (; groups >= 8; groups -= 8, g += 8) {
        const uint64_t w = Load64(g);
        for (int k = 0; k < 64; k += 8) {
          const unsigned v = (unsigned)(w >> k) & 0xFF;
          Store64(d, kSplat5[v & 0x1F]);
          d += (v >> 5) + 1;
        }
      }
      for (; groups > 0; groups--, g++) {
        const unsigned v = *g;  // read once: the store may alias it as far as the compiler knows
        Store64(d, kSplat5[v & 0x1F]);
        d += (v >> 5) + 1;
      }
      o.pos = d - o.dst;
    }
    for (; groups > 0; groups--, g++) OutRun(o, *g & 0x1F, (*g >> 5) + 1);
  }
  return Finish(o);
}

template <bool Write>
int Lz5Run(const uint8_t *block, int len, uint8_t *out) {
  int64_t size = SprDecodedSize(block, len);
  if (size < 0) return -1;
  Out<Write> o{out, size, 0};
  int p = 4;
  unsigned flags = 0;
  int flagsLeft = 0;
  int shortCopies = 0;
  unsigned recycled = 0;
  while (p < len) {
    if (flagsLeft == 0) {
      flags = block[p++];
      flagsLeft = 8;
      if (p >= len) break;
    }
    unsigned isCopy = flags & 1;
    flags >>= 1;
    flagsLeft--;
    uint8_t b = block[p++];
    if (!isCopy) {
      int length = b >> 5;
      if (length == 0) {
        if (p >= len) break;
        length = block[p++] + 8;
      }
      OutRun(o, b & 0x1F, length);
    } else if (b & 0x3F) {
      int length = (b & 0x3F) + 1;
      recycled = ((recycled << 2) | (b >> 6)) & 0xFF;
      int distance;
      if (++shortCopies == 4) {
        distance = (int)recycled + 1;
        shortCopies = 0;
      } else {
        if (p >= len) break;
        distance = block[p++] + 1;
      }
      if (!OutCopy(o, distance, length)) return -1;
    } else {
      if (p + 1 >= len) break;
      int distance = (((b >> 6) << 8) | block[p]) + 1;
      int length = block[p + 1] + 3;
      p += 2;
      if (!OutCopy(o, distance, length)) return -1;
    }
  }
  return Finish(o);
}

// The one place a kind picks its codec: decoding and measuring walk the same packets.
struct SprCodecEntry {
  int (*decode)(const uint8_t *block, int blockLength, uint8_t *out);
  int (*measure)(const uint8_t *block, int blockLength, uint8_t *out);
};
const SprCodecEntry kCodecs[] = {
    {nullptr, nullptr},
    {nullptr, nullptr},
    {Rle8Run<true>, Rle8Run<false>},
    {Rle5Run<true>, Rle5Run<false>},
    {Lz5Run<true>, Lz5Run<false>},
};
constexpr int kCodecCount = (int)(sizeof kCodecs / sizeof kCodecs[0]);

const SprCodecEntry *CodecOf(int kind) {
  return kind >= 0 && kind < kCodecCount && kCodecs[kind].decode ? &kCodecs[kind] : nullptr;
}

}  // namespace

int Rle8Decode(const uint8_t *block, int blockLength, uint8_t *out) {
  return SprDecode(2, block, blockLength, out);
}
int Rle5Decode(const uint8_t *block, int blockLength, uint8_t *out) {
  return SprDecode(3, block, blockLength, out);
}
int Lz5Decode(const uint8_t *block, int blockLength, uint8_t *out) {
  return SprDecode(4, block, blockLength, out);
}

// The entry points by kind for outside callers; the choice itself is made by kCodecs.
const SprDecodeFn SprDecoders[5] = {nullptr, nullptr, Rle8Decode, Rle5Decode, Lz5Decode};
static_assert(sizeof SprDecoders / sizeof SprDecoders[0] == kCodecCount, "one entry point per codec slot");

int SprDecodeHas(int kind) { return CodecOf(kind) != nullptr; }

int SprDecode(int kind, const uint8_t *block, int blockLength, uint8_t *out) {
  const SprCodecEntry *c = CodecOf(kind);
  if (!c || !out) return -1;
  return c->decode(block, blockLength, out);
}

int SprDecodeMeasure(int kind, const uint8_t *block, int blockLength) {
  const SprCodecEntry *c = CodecOf(kind);
  if (!c) {
    LogPrintf("SprDecodeMeasure: no decoder for kind %d\n", kind);
    return -1;
  }
  return c->measure(block, blockLength, nullptr);
}
