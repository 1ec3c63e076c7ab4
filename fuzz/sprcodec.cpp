// The sprite decoders on arbitrary blocks: the first byte picks the codec, the
// rest is the block (u32 decoded size, then packets).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/SprCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 5) return 0;
  const int kind = 2 + data[0] % 3;
  const uint8_t *block = data + 1;
  const int len = (int)(size - 1);
  const int64_t n = SprDecodedSize(block, len);
  if (n < 0 || n > (16 << 20)) return 0;
  // Exactly the declared size, so any write past it is caught.
  uint8_t *out = (uint8_t *)malloc(n ? (size_t)n : 1);
  const int got = SprDecode(kind, block, len, out);
  if (got != SprDecodeMeasure(kind, block, len)) abort();
  free(out);
  return 0;
}
