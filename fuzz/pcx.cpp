// PCX images from arbitrary bytes, with and without a palette.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Stream.h"
#include "graphics/Palette.h"
#include "graphics/Pcx.h"
#include "graphics/Sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A cut image decodes to its full size by design; keep the sizes the header
  // asks for within the fuzzer's memory limit.
  if (size >= 128) {
    const int64_t w = (data[8] | data[9] << 8) - (data[4] | data[5] << 8) + 1;
    const int64_t h = (data[10] | data[11] << 8) - (data[6] | data[7] << 8) + 1;
    if (w * h * 3 > (16 << 20)) return 0;
  }
  uint8_t *copy = (uint8_t *)malloc(size ? size : 1);
  memcpy(copy, data, size);
  MFstream *s = MFstreamOpenMem(copy, (int)size);
  if (s) {
    SpriteSet *set = PcxLoadSet(s);
    if (set) {
      Sprite *sp = SprSetFindSprite(set, 0, 0);
      if (sp && sp->paletteSlot >= 0) SprSetPaletteAt(set, sp->paletteSlot);
      SprSetFree(set);
    }
    int w, h, d, n;
    uint8_t *px = PcxDecode(s, &w, &h, &d, &n, nullptr);
    free(px);
    MFstreamClose(s);
  }
  free(copy);
  return 0;
}
