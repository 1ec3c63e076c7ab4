#include "graphics/SprCodec.h"

#include <climits>
#include <cstring>

#include "core/Log.h"

const SprDecodeFn SprDecoders[5] = {nullptr, nullptr, Rle8Decode, Rle5Decode, Lz5Decode};

int64_t SprDecodedSize(const uint8_t *block, int blockLength) {
  if (!block || blockLength < 4) return -1;
  uint32_t n = (uint32_t)block[0] | (uint32_t)block[1] << 8 | (uint32_t)block[2] << 16 |
               (uint32_t)block[3] << 24;
  if (n > (uint32_t)INT_MAX) return -1;
  return n;
}

namespace {

// Output cursor shared by the decoders: writes stop at the declared size while
// the count goes on, so a caller can tell a block that describes too much.
struct Out {
  uint8_t *dst;  // NULL when only measuring
  int64_t size;
  int64_t pos;
};

inline void OutRun(Out &o, uint8_t value, int64_t length) {
  if (o.dst && o.pos < o.size) {
    int64_t n = o.size - o.pos < length ? o.size - o.pos : length;
    memset(o.dst + o.pos, value, (size_t)n);
  }
  o.pos += length;
}

inline void OutByte(Out &o, uint8_t value) {
  if (o.dst && o.pos < o.size) o.dst[o.pos] = value;
  o.pos++;
}

// Byte by byte, so a copy overlapping its own output repeats the pattern.
inline bool OutCopy(Out &o, int64_t distance, int64_t length) {
  if (distance > o.pos) return false;
  if (o.dst && o.pos < o.size) {
    int64_t n = o.size - o.pos < length ? o.size - o.pos : length;
    uint8_t *d = o.dst + o.pos;
    const uint8_t *s = d - distance;
    for (int64_t i = 0; i < n; i++) d[i] = s[i];
  }
  o.pos += length;
  return true;
}

int Finish(const Out &o) { return o.pos > INT_MAX ? INT_MAX : (int)o.pos; }

int Rle8Run(const uint8_t *block, int len, uint8_t *out) {
  int64_t size = SprDecodedSize(block, len);
  if (size < 0) return -1;
  Out o{out, size, 0};
  int p = 4;
  while (p < len) {
    uint8_t b = block[p++];
    if ((b & 0xC0) == 0x40) {
      if (p >= len) break;
      OutRun(o, block[p++], b & 0x3F);
    } else {
      OutByte(o, b);
    }
  }
  return Finish(o);
}

int Rle5Run(const uint8_t *block, int len, uint8_t *out) {
  int64_t size = SprDecodedSize(block, len);
  if (size < 0) return -1;
  Out o{out, size, 0};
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
    for (int groups = d & 0x7F; groups > 0 && p < len; groups--) {
      uint8_t g = block[p++];
      OutRun(o, g & 0x1F, (g >> 5) + 1);
    }
  }
  return Finish(o);
}

int Lz5Run(const uint8_t *block, int len, uint8_t *out) {
  int64_t size = SprDecodedSize(block, len);
  if (size < 0) return -1;
  Out o{out, size, 0};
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

}  // namespace

int Rle8Decode(const uint8_t *block, int blockLength, uint8_t *out) {
  return out ? Rle8Run(block, blockLength, out) : -1;
}
int Rle5Decode(const uint8_t *block, int blockLength, uint8_t *out) {
  return out ? Rle5Run(block, blockLength, out) : -1;
}
int Lz5Decode(const uint8_t *block, int blockLength, uint8_t *out) {
  return out ? Lz5Run(block, blockLength, out) : -1;
}

int SprDecode(int kind, const uint8_t *block, int blockLength, uint8_t *out) {
  if (kind < 0 || kind >= 5 || !SprDecoders[kind]) return -1;
  return SprDecoders[kind](block, blockLength, out);
}

int SprDecodeMeasure(int kind, const uint8_t *block, int blockLength) {
  switch (kind) {
    case 2: return Rle8Run(block, blockLength, nullptr);
    case 3: return Rle5Run(block, blockLength, nullptr);
    case 4: return Lz5Run(block, blockLength, nullptr);
    default:
      LogPrintf("SprDecodeMeasure: no decoder for kind %d\n", kind);
      return -1;
  }
}
